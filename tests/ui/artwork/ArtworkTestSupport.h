#pragma once

#include "store/EditingTestSupport.h"
#include "platform/InterfaceTime.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

// A real store on a temporary data folder with one project holding artworks A, B and C
// (no images), the interface clock driven by the test.
class ArtworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        interfaceTime::setManual(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Works")));
        projectId = store->project().id;
        test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
            s.artworks.images = {makeArtwork(QStringLiteral("A"), QStringLiteral("Alpha")),
                                 makeArtwork(QStringLiteral("B"), QStringLiteral("Beta")),
                                 makeArtwork(QStringLiteral("C"), QStringLiteral("Gamma"))};
        });
    }
    void TearDown() override
    {
        widgets.clear();
        interfaceTime::setManual(false);
        store.reset();
    }

    // Shows `widget` in a window of its own (kept until the test ends).
    template <class W>
    W* showInWindow(W* widget, QSize size = {360, 900})
    {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(widget, 1);
        outside = new QLineEdit(window.get());
        outside->setObjectName(QStringLiteral("outside"));
        layout->addWidget(outside);
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        widgets.push_back(std::move(window));
        settle();
        return widget;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    Artwork artwork(const QString& id) const { return artworkIn(store->snapshot(), id); }
    // The artwork `id` of `snapshot`; an empty one when it has none.
    static Artwork artworkIn(const StudioSnapshot& snapshot, const QString& id)
    {
        for (const Artwork& a : snapshot.artworks.images) {
            if (a.id == id)
                return a;
        }
        return {};
    }

    // Adds artworks with these images and returns their ids in order.
    QStringList addImages(const QList<QByteArray>& images)
    {
        const int before = store->snapshot().artworks.images.size();
        EXPECT_TRUE(runAndWait([&](auto done) { store->addArtworkImageData(images, done); }));
        QStringList ids;
        const auto& all = store->snapshot().artworks.images;
        for (int i = before; i < all.size(); ++i)
            ids.append(all.at(i).id);
        return ids;
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString projectId;
    QLineEdit* outside = nullptr;
    std::vector<std::unique_ptr<QWidget>> widgets;
};

// A solid-colour image of the size.
inline QByteArray colourImage(int width, int height, QColor colour, const char* suffix = ".png")
{
    ensureImageLibrary();
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                             .linear({1.0, 1.0, 1.0}, {double(colour.red()), double(colour.green()), double(colour.blue())})
                             .cast(VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size);
    QByteArray out(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    return out;
}

}  // namespace quorvane::test
