/*
 * Fixture for tests that drive the works tab against a real store. SetUp opens a project, and a
 * test then calls openView() when it wants the tab, so artworks can be put in place before or
 * after the view exists. View and import queue are both reached through model(), which ties them
 * to the one store. Imports and saves finish later, so tests alternate an action with settle() for
 * queued events or waitIdle() for background work. stored() reads the result back from disk.
 */
#pragma once

#include "common/SnapshotEdits.h"
#include "platform/InterfaceTime.h"
#include "store/StoreTestSupport.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"
#include "ui/works/import/WorksImportQueue.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

// A real store on a temporary data folder with one portfolio, and the works tab on it.
class WorksViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }
    // Also runs when SetUp failed, hence the check for a store. The view goes before the store it
    // reads, and manual time is switched off so that it does not leak into the next test.
    void TearDown() override
    {
        if (store) {
            waitIdle();
            // Thumbnail loads end before the store does.
            waitUntil([] { return ArtworkThumbnailCache::shared().loadsInFlight() == 0; });
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
        view.reset();
        interfaceTime::setManual(false);
        store.reset();
    }

    WorksViewModel& model() { return WorksViewModel::forStore(*store); }
    WorksImportQueue& queue() { return model().importQueue(); }

    void openView(QSize size = {1200, 800})
    {
        view = std::make_unique<WorksView>(model());
        view->resize(size);
        view->show();
        settle();
    }

    // Works before openView() too. The second round of events delivers what the refresh itself has
    // posted.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        if (view) {
            view->refreshNow();
            QCoreApplication::processEvents();
        }
    }

    bool waitIdle()
    {
        return waitUntil([&] { return !queue().isBusy() && store->runningImagePreparations() == 0; });
    }

    // A PNG of its own size (so byte counts tell files apart).
    QString image(const QString& name, int w = 40, int h = 60, QColor color = Qt::darkCyan)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        const QString path = files.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // `n` artworks with images, added through the store.
    void addArtworks(int n)
    {
        QList<QByteArray> images;
        for (int i = 0; i < n; ++i)
            images.append(bytesOf(image(QStringLiteral("seed%1.png").arg(i), 20 + i, 30)));
        // Counted first, so the helper also works on a portfolio that already has artworks.
        const qsizetype before = store->snapshot().artworks.images.size();
        store->addArtworkImageData(images);
        ASSERT_TRUE(waitUntil([&] { return store->snapshot().artworks.images.size() == before + n; }));
        settle();
    }

    // Artworks without image, straight into the snapshot (for counts only).
    void putArtworks(int n)
    {
        // Bypasses the store's limit of 15. Ids start at plain0 in each call, while sortIndex goes
        // on from the current size: 13 for the first one added to 13.
        probe(*store).publishSnapshot([&](StudioSnapshot& s) {
            for (int i = 0; i < n; ++i) {
                Artwork a = makeArtwork(QStringLiteral("plain%1").arg(i), QStringLiteral("Plain %1").arg(i));
                a.sortIndex = s.artworks.images.size();
                s.artworks.images.append(a);
            }
        });
        settle();
    }

    QStringList order() const
    {
        QStringList ids;
        for (const Artwork& a : store->snapshot().artworks.images)
            ids.append(a.id);
        return ids;
    }

    // Flushes and waits before reloading, so the result shows what was saved and not what is in
    // memory.
    StudioSnapshot stored(const QString& id)
    {
        store->flushPendingSaves(true);
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return env.reloadedSnapshot(id);
    }

    template <class W = QWidget>
    W* find(const QString& name) const
    {
        return view->findChild<W*>(name);
    }
    // Needs openView() first. A widget that does not exist counts as not shown.
    bool shown(const QString& name) const
    {
        QWidget* w = find(name);
        return w && w->isVisibleTo(view.get());
    }

    // Members are destroyed in reverse order, so the data folder and the image files outlive the
    // store and the view.
    StoreEnvironment env;
    QTemporaryDir files;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<WorksView> view;
    QString projectId;
};

}  // namespace quorvane::test
