// The works tab's smaller states: banners and labels, the regenerate button with its
// stored marker, the hover card, and the cover-thumbnail prefetch.

#include "WorksTestSupport.h"
#include "store/Thumbnails.h"

#include "ui/works/ArtworkThumbnailCache.h"
#include "store/BackupReminders.h"
#include "common/ServiceProbes.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QLabel>
#include <QProgressBar>

using namespace quorvane;
using namespace quorvane::test;

TEST_F(WorksViewTest, BannersFollowTheStoreAndBlankTitlesReadAsPositions)
{
    putArtworks(3);
    store->updateArtwork(QStringLiteral("plain2"), [](Artwork& a) { a.title = QStringLiteral("  "); });
    openView();
    EXPECT_EQ(view->grid()->card(QStringLiteral("plain2"))->accessibleName(), QStringLiteral("Artwork 3"));

    // A project with room shows any warning.
    probe(*store).setImageSizeWarning(QStringLiteral("Limit reached: 15 artworks."));
    settle();
    EXPECT_TRUE(shown(QStringLiteral("works.imageSizeWarning")));

    ImportFinalizationStatus status;
    status.done = 0;
    status.total = 4;
    status.isPaused = true;
    probe(*store).setImportFinalizationStatus(status);
    settle();
    auto* section = find(QStringLiteral("works.finalizationProgress"));
    ASSERT_TRUE(section->isVisibleTo(view.get()));
    EXPECT_FALSE(section->findChild<QProgressBar*>()->isVisibleTo(view.get()));
    auto labels = section->findChildren<QLabel*>();
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("Import complete. Web optimization deferred."));

    status.done = 3;
    status.total = 10;
    status.message = QStringLiteral("Optimization paused to protect your device.");
    probe(*store).setImportFinalizationStatus(status);
    settle();
    EXPECT_TRUE(section->findChild<QProgressBar*>()->isVisibleTo(view.get()));
    EXPECT_EQ(section->findChild<QProgressBar*>()->value(), 3);
    EXPECT_EQ(labels.at(0)->text(), QStringLiteral("Finalizing images 3/10"));
    EXPECT_TRUE(labels.at(1)->isVisibleTo(view.get()));
    probe(*store).setImportFinalizationStatus(std::nullopt);
    settle();
    EXPECT_FALSE(section->isVisibleTo(view.get()));

    // A catalogue: no limit, plain pill, the add row always (but not in selection mode).
    Project p = store->project();
    p.kind = ProjectKind::catalogue;
    probe(*store).setProject(p);
    settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("works.capacity"))->text(), QStringLiteral("3 artworks"));
    EXPECT_TRUE(shown(QStringLiteral("works.addRow")));
    view->enterSelectionMode();
    EXPECT_FALSE(shown(QStringLiteral("works.addRow")));
}

TEST_F(WorksViewTest, RegenerateThumbnailsIsOfferedUntilARunForTheCurrentImportEnds)
{
    addArtworks(1);
    openView();
    auto* regenerate = find<QAbstractButton>(QStringLiteral("works.regenerateThumbnails"));
    ASSERT_TRUE(regenerate->isVisibleTo(view.get()));
    QTest::mouseClick(regenerate, Qt::LeftButton);
    EXPECT_TRUE(view->isRegeneratingThumbnails());
    EXPECT_FALSE(regenerate->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !view->isRegeneratingThumbnails(); }));
    settle();
    EXPECT_FALSE(regenerate->isVisibleTo(view.get()));
    EXPECT_EQ(env.defaults->stringValue(QStringLiteral("quorvane.works.thumbnailsRegenImportMarker")),
              QStringLiteral("no-import"));

    // A project import changes the marker: offered again.
    store->backups().markProjectDataImported(Instant::fromSecondsSince1970(1700000000));
    settle();
    EXPECT_EQ(view->thumbnailsImportMarker(), QStringLiteral("import-1700000000.0"));
    EXPECT_TRUE(regenerate->isVisibleTo(view.get()));
}

TEST_F(WorksViewTest, HoverShowsTheMetadataCardBelowTheCardAndOnlyItsOwnEndHidesIt)
{
    putArtworks(3);
    openView();
    WorksDesktopGrid* grid = view->grid();
    auto* first = grid->card(QStringLiteral("plain0"));
    auto* second = grid->card(QStringLiteral("plain1"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(first, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(second, &leave);  // a late end from another card
    settle();
    QWidget* card = grid->hoverMetaCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_GT(card->geometry().top(), first->geometry().bottom());
    EXPECT_LT(card->geometry().top(), first->geometry().bottom() + 16);
    const QStringList texts = [&] {
        QStringList out;
        for (QLabel* l : card->findChildren<QLabel*>())
            out.append(l->text());
        return out;
    }();
    EXPECT_EQ(texts, (QStringList{"Plain 0", "20 x 10 cm", "2020"}));
    QCoreApplication::sendEvent(first, &leave);
    settle();
    EXPECT_FALSE(card->isVisible());

    // Selection mode reports no hover at all.
    view->enterSelectionMode();
    QCoreApplication::sendEvent(first, &enter);
    settle();
    EXPECT_FALSE(grid->hoverMetaCard()->isVisible());
}

TEST_F(WorksViewTest, PrefetchLoadsTheFirstTwelveCoverThumbnailsOncePerKeyForTheCards)
{
    addArtworks(13);
    // Page thumbnails land first: their versions are part of the cache keys checked below.
    // The store's thumbnail delays run on the environment's manual clock.
    ASSERT_TRUE(waitUntil([&] {
        env.clock->advanceMs(500);
        return store->artworkPdfThumbVersionByID().size() == 13;
    }, 60000));
    ArtworkThumbnailCache::shared().removeAll();
    // Small enough that the last rows are never painted, so only the prefetch loads them.
    openView({700, 600});
    const QList<Artwork> images = store->snapshot().artworks.images;
    auto cached = [&](int i) {
        return ArtworkThumbnailCache::shared()
            .object(ArtworkThumbnailCache::cacheKey(images.at(i), *store, works::kCardThumbPixels))
            .has_value();
    };
    ASSERT_TRUE(waitUntil([&] { return cached(11); }));
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(cached(i)) << i;
    EXPECT_FALSE(cached(12));
    EXPECT_EQ(view->lastPrefetchedThumbnailKey(), works::thumbnailPrefetchKey(images));

    // A card that comes into view finds its prefetched picture: shown at once, not decoded.
    CoverThumbSource& twelfth = view->grid()->card(images.at(11).id)->thumb();
    ASSERT_FALSE(twelfth.isActive());
    const qint64 decodes = ArtworkThumbnailCache::decodeCount;
    twelfth.setActive(true);
    EXPECT_FALSE(twelfth.image().isNull());
    EXPECT_EQ(ArtworkThumbnailCache::decodeCount, decodes);

    // A title edit keeps the key: nothing is loaded again. The loads the view started come
    // back first, or one of them would fill the emptied cache.
    auto loadsEnded = [] { return ArtworkThumbnailCache::shared().loadsInFlight() == 0; };
    ASSERT_TRUE(waitUntil(loadsEnded));
    ArtworkThumbnailCache::shared().removeAll();
    store->updateArtwork(images.at(0).id, [](Artwork& a) { a.title = QStringLiteral("Renamed"); });
    view->hide();
    view->show();
    settle();
    ASSERT_TRUE(waitUntil(loadsEnded));
    EXPECT_FALSE(cached(0));
}

// The image a card shows while its page thumbnail is still to come stands in for it only
// until the store has made it: a run lost to a project switch is asked for again when the
// artwork is shown again, and the page thumbnail then takes the image's place.
TEST_F(WorksViewTest, AnImageShownForAMissingPageThumbnailStillLetsTheStoreMakeIt)
{
    // 20 x 30: the image and a page thumbnail tell themselves apart by size
    ASSERT_NO_FATAL_FAILURE(addArtworks(1));
    const QString id = order().first();
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ArtworkThumbnailCache::shared().removeAll();
    auto load = [&] {
        std::optional<std::optional<QImage>> got;
        ArtworkThumbnailCache::shared()
            .loadImage(store->snapshot().artworks.images.first(), *store, works::kCardThumbPixels)
            .then(store.get(), [&](const std::optional<QImage>& image) { got = image; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(std::nullopt).value_or(QImage());
    };
    // Each time, the artwork's run comes due while another project is open and finds
    // nothing to draw.
    auto loseTheRun = [&] {
        ASSERT_TRUE(store->openProject(beta));
        env.clock->advanceMs(5000);
        ASSERT_TRUE(waitUntil([&] { return probe(store->thumbnails()).standalonePdfThumbTasks().isEmpty(); }));
        ASSERT_TRUE(store->openProject(projectId));
    };
    ASSERT_NO_FATAL_FAILURE(loseTheRun());
    EXPECT_EQ(load().width(), 20);
    ASSERT_TRUE(probe(store->thumbnails()).standalonePdfThumbTasks().contains(id));
    ASSERT_NO_FATAL_FAILURE(loseTheRun());
    EXPECT_EQ(store->artworkPdfThumbVersionByID().value(id, 0), 0);

    EXPECT_EQ(load().width(), 20);
    EXPECT_TRUE(probe(store->thumbnails()).standalonePdfThumbTasks().contains(id));
    ASSERT_TRUE(waitUntil([&] {
        env.clock->advanceMs(500);
        return store->artworkPdfThumbVersionByID().value(id, 0) == 1;
    }, 60000));
    EXPECT_GT(load().width(), 100);
}
