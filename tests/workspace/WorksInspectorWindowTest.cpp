// The works tab of the real window with the inspector beside the grid: what the inspector
// shows of the selected artwork is what is stored, the preview its page thumbnail as the
// file holds it now and the description field every line of its text, up to its limit.

#include "ShellTestSupport.h"
#include "store/EditingTestSupport.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksLogic.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class WorksInspectorWindow : public ShellTest {
protected:
    // Adds artworks with these images and returns their ids in order.
    QStringList addImages(const QList<QByteArray>& images)
    {
        const qsizetype before = store().snapshot().artworks.images.size();
        EXPECT_TRUE(runAndWait([&](auto done) { store().addArtworkImageData(images, done); }));
        QStringList ids;
        const auto& all = store().snapshot().artworks.images;
        for (qsizetype i = before; i < all.size(); ++i)
            ids.append(all.at(i).id);
        return ids;
    }
    void clickCard(const QString& id)
    {
        auto* works = find<WorksView>(QStringLiteral("screen.works"));
        ASSERT_NE(works, nullptr);
        works->refreshNow();
        settle();
        QWidget* card = works->grid()->card(id);
        ASSERT_NE(card, nullptr) << id.toStdString();
        QTest::mouseClick(card, Qt::LeftButton);
        settle();
    }
    WorksInspectorArtworkPreview* preview() { return find<WorksInspectorArtworkPreview>(QStringLiteral("works.inspector.preview")); }

    // The page thumbnail file of the artwork decoded as the preview decodes what it shows;
    // a null image while there is none.
    QImage thumbnailFile(const QString& id)
    {
        QFile file(booted.storage.mediaStore->pdfThumbnailPath(id));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (bytes != m_decodedBytes) {
            std::optional<std::optional<QImage>> got;
            const int maxPixel = int(std::ceil(WorksInspectorArtworkEditor::inspectorPreviewHeight));
            decodeDisplayImageAsync(bytes, maxPixel).then(window.get(), [&](const std::optional<QImage>& image) { got = image; });
            if (!waitUntil([&] { return got.has_value(); }))
                return {};
            m_decodedBytes = bytes;
            m_decoded = got->value_or(QImage());
        }
        return m_decoded;
    }
    qint64 thumbnailVersion(const QString& id) { return store().artworkPdfThumbVersionByID().value(id, 0); }
    // Whether the preview shows the artwork's page thumbnail as its file holds it now, once a
    // thumbnail newer than `version` is there.
    bool showsThumbnailNewerThan(const QString& id, qint64 version)
    {
        return waitUntil([&] {
            if (thumbnailVersion(id) <= version || !preview())
                return false;
            const QImage file = thumbnailFile(id);
            return !file.isNull() && preview()->image() == file;
        });
    }

    QByteArray m_decodedBytes;
    QImage m_decoded;
};

// The first page thumbnail, then the one of a new title and the one of a new image, each
// take the place of what the preview showed while the card stays selected.
TEST_F(WorksInspectorWindow, ThePreviewShowsEachNewPageThumbnailOfTheSelectedArtwork)
{
    ScriptedFileDialogs dialogs;
    const QString id = addImages({makeImage(300, 200, ".png")}).value(0);
    ASSERT_FALSE(id.isEmpty());
    click(QStringLiteral("sidebar.works"));
    ASSERT_NO_FATAL_FAILURE(clickCard(id));
    ASSERT_NE(preview(), nullptr);
    ASSERT_TRUE(preview()->isVisible());
    EXPECT_TRUE(showsThumbnailNewerThan(id, 0)) << "the first page thumbnail";

    // A new title: typed, then Return.
    qint64 version = thumbnailVersion(id);
    auto* title = find<QLineEdit>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClicks(title, QStringLiteral("Harbour at dusk"));
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    ASSERT_EQ(store().snapshot().artworks.images.value(0).title, QStringLiteral("Harbour at dusk"));
    EXPECT_TRUE(showsThumbnailNewerThan(id, version)) << "the page of the new title";

    // A new image, picked through the Replace button.
    version = thumbnailVersion(id);
    const QString picked = dir.filePath(QStringLiteral("replacement.jpg"));
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(makeImage(180, 320, ".jpg"));
    }
    click(QStringLiteral("works.inspector.replace"));
    dialogs.answer(picked);
    ASSERT_TRUE(waitUntil([&] { return store().snapshot().artworks.images.value(0).width == 180; }));
    EXPECT_TRUE(showsThumbnailNewerThan(id, version)) << "the page of the new image";
}

// The card's picture on screen is the page thumbnail as its file holds it now: the first one
// and the one of a new title, each once its page is written, with the card selected and
// without leaving the tab. Fades run as the artist sees them.
TEST_F(WorksInspectorWindow, TheGridCardShowsEachNewPageThumbnailOfItsArtwork)
{
    setReduceMotion(false);
    const QString id = addImages({makeImage(300, 200, ".png")}).value(0);
    ASSERT_FALSE(id.isEmpty());
    click(QStringLiteral("sidebar.works"));
    auto* works = find<WorksView>(QStringLiteral("screen.works"));
    ASSERT_NE(works, nullptr);
    works->refreshNow();
    settle();
    WorksDesktopGridCard* card = works->grid()->card(id);
    ASSERT_NE(card, nullptr);
    // The picture of the card: what the window shows there, and what the card paints from the
    // page thumbnail file (the card's own picture decoded as the card decodes it).
    const auto picture = [&](const QImage& image) {
        const QRect thumb(0, 0, card->width(), int(card->width() / works::kA4PortraitRatio));
        return image.copy(thumb.adjusted(12, 12, -12, -12)).convertToFormat(QImage::Format_RGB32);
    };
    const auto showsThumbnailNewerThan = [&](qint64 version) {
        return waitUntil([&] {
            if (thumbnailVersion(id) <= version)
                return false;
            QFile file(booted.storage.mediaStore->pdfThumbnailPath(id));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const std::optional<QImage> decoded =
                ArtworkThumbnailCache::decodeThumbnail(file.readAll(), works::kCardThumbPixels);
            if (!decoded || card->thumb().image() != *decoded)
                return false;
            const QRect onScreen(card->mapTo(window.get(), QPoint(0, 0)), card->size());
            const QImage shown = window->screen()->grabWindow(window->winId()).toImage().copy(onScreen);
            return picture(shown) == picture(card->grab().toImage());
        });
    };
    EXPECT_TRUE(showsThumbnailNewerThan(0)) << "the first page thumbnail";

    ASSERT_NO_FATAL_FAILURE(clickCard(id));
    for (const QString& typed : {QStringLiteral("Harbour at dusk"), QStringLiteral(" II")}) {
        const qint64 version = thumbnailVersion(id);
        auto* title = find<QLineEdit>(QStringLiteral("title"));
        ASSERT_NE(title, nullptr);
        QTest::mouseClick(title, Qt::LeftButton);
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, typed);
        QTest::keyClick(title, Qt::Key_Return);
        settle();
        EXPECT_TRUE(showsThumbnailNewerThan(version)) << "the page of the title " << title->text().toStdString();
    }
}

// A long description shows every line it has up to the field's limit, all of each line, in
// a window of the real size: counted as the editor lays the text out at the width it is
// shown at, against what of the editor is not cut off by the field and the inspector around it.
// Typing at its end keeps the caret's line in sight.
TEST_F(WorksInspectorWindow, TheDescriptionFieldShowsTheLinesOfItsTextAtItsWidth)
{
    window->resize(1680, 1050);
    settle();
    const QStringList ids = addImages({makeImage(300, 200, ".png"), makeImage(200, 300, ".png")});
    ASSERT_EQ(ids.size(), 2);
    QStringList words;
    for (int i = 0; i < 100; ++i)
        words.append(QStringLiteral("word%1").arg(i % 7 == 0 ? QStringLiteral("longer") : QString()));
    for (const QString& id : ids)
        store().updateArtwork(id, [&](Artwork& a) { a.artworkText = words.join(QLatin1Char(' ')); });
    store().setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    click(QStringLiteral("sidebar.works"));

    const auto shownEditor = [&] {
        QPlainTextEdit* edit = nullptr;  // an editor left behind may await its deletion
        for (auto* candidate : window->findChildren<QPlainTextEdit*>(QStringLiteral("artworkText")))
            edit = candidate->isVisible() ? candidate : edit;
        return edit;
    };
    const auto lineHeight = [&](QPlainTextEdit* edit) {
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(edit->document()->documentLayout());
        layout->ensureBlockLayout(edit->document()->begin());
        return edit->document()->begin().layout()->lineAt(0).height();
    };
    // What of the editor's page is in sight: its viewport less what its parents cut off.
    const auto inSight = [&](QPlainTextEdit* edit) { return edit->viewport()->visibleRegion().boundingRect(); };
    const auto check = [&](const char* when) {
        QPlainTextEdit* edit = shownEditor();
        ASSERT_NE(edit, nullptr) << when;
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(edit->document()->documentLayout());
        int total = 0;
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
            layout->ensureBlockLayout(block);
            total += block.layout()->lineCount();
        }
        ASSERT_GT(total, 7) << when;
        const int shown = int(inSight(edit).height() / lineHeight(edit));
        EXPECT_EQ(shown, 7) << when << ": " << shown << " of " << total << " lines";
        // No line shows cut: what is left under the last whole line is a small margin.
        EXPECT_LT(inSight(edit).height() - shown * lineHeight(edit), lineHeight(edit) / 4) << when;
    };
    ASSERT_NO_FATAL_FAILURE(clickCard(ids.at(0)));
    check("first card");
    ASSERT_NO_FATAL_FAILURE(clickCard(ids.at(1)));
    check("second card");
    // Another tab drops the selection: the card is selected again.
    click(QStringLiteral("sidebar.studio"));
    click(QStringLiteral("sidebar.works"));
    ASSERT_NO_FATAL_FAILURE(clickCard(ids.at(0)));
    check("after the studio and back");

    // Typing at the end: each new line comes into sight.
    QPlainTextEdit* edit = shownEditor();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClicks(edit, QStringLiteral(" more"));
        settle();
        const QRect caret = edit->cursorRect();
        EXPECT_TRUE(inSight(edit).contains(caret)) << "word " << i << ": caret at " << caret.y() << ", in sight "
                                                   << inSight(edit).y() << " to " << inSight(edit).bottom();
    }
    check("after typing");
}

// The artwork's and the project's delete buttons, as the window shows them in both
// appearances: a white label on the system red at 0.78 over what lies below, reading at
// 4.5:1 or more.
TEST_F(WorksInspectorWindow, EveryRedButtonHasAWhiteLabelOnTheSystemRedInBothAppearances)
{
    const QString id = addImages({makeImage(300, 200, ".png")}).value(0);
    ASSERT_FALSE(id.isEmpty());
    const auto checkButton = [&](const QString& name, Appearance appearance) {
        SCOPED_TRACE(name.toStdString() + (appearance == Appearance::dark ? " dark" : " light"));
        QWidget* button = shown(name);
        ASSERT_NE(button, nullptr);
        const QRect box(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        // What lies below: the card or panel beside the button.
        const QImage shot = window->grab(box.adjusted(0, 0, 4, 0)).toImage();
        const QColor below = shot.pixelColor(shot.width() - 1, shot.height() / 2);
        const QColor fill = shot.pixelColor(12, shot.height() / 2);
        // The system red, darker in light, where white on the platform's #FF3B30 reads at 2.9:1.
        const QColor red(appearance == Appearance::dark ? 0xFF453A : 0xC4000F);
        const auto blend = [](int top, int bottom) { return qRound(0.78 * top + 0.22 * bottom); };
        const QColor expected(blend(red.red(), below.red()), blend(red.green(), below.green()),
                              blend(red.blue(), below.blue()));
        EXPECT_LE(std::abs(fill.red() - expected.red()) + std::abs(fill.green() - expected.green())
                      + std::abs(fill.blue() - expected.blue()),
                  6)
            << fill.name().toStdString() << " for " << expected.name().toStdString();
        // The label: the pixel of the button that stands out most from the fill.
        QColor label = fill;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (AppPalette::contrastRatio(c, fill) > AppPalette::contrastRatio(label, fill))
                    label = c;
            }
        }
        EXPECT_GE(std::min({label.red(), label.green(), label.blue()}), 235) << label.name().toStdString();
        EXPECT_GE(AppPalette::contrastRatio(label, fill), 4.5) << label.name().toStdString() << " on "
                                                              << fill.name().toStdString();
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        store().setThemeMode(appearance == Appearance::dark ? ThemeMode::dark : ThemeMode::light);
        click(QStringLiteral("sidebar.works"));
        ASSERT_NO_FATAL_FAILURE(clickCard(id));
        checkButton(QStringLiteral("works.inspector.delete"), appearance);
        click(QStringLiteral("sidebar.studio"));
        checkButton(QStringLiteral("studio.inspector.delete"), appearance);
    }
}

}  // namespace
