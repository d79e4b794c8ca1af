// Artwork and document thumbnails on a real store: debounced refreshes, runs overtaken by
// edits, the two permits, the loaders and the files they read.
#include "RenderTestSupport.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"
#include "RenderingTestImages.h"
#include "common/SnapshotEdits.h"

#include "store/ThumbnailRuns.h"
#include "storage/FilesMediaStore.h"
#include "store/SaveScheduler.h"
#include "common/ServiceProbes.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Bytes = std::optional<QByteArray>;

QByteArray fileBytes(const QString& path)
{
    return FilesMediaStore::readFileData(path).value_or(QByteArray());
}

// Mean absolute difference of two decoded images of equal size.
double meanDifference(const QByteArray& a, const QByteArray& b)
{
    const vips::VImage x = decode(a);
    const vips::VImage y = decode(b);
    EXPECT_EQ(x.width(), y.width());
    EXPECT_EQ(x.height(), y.height());
    return (x.cast(VIPS_FORMAT_DOUBLE) - y.cast(VIPS_FORMAT_DOUBLE)).abs().avg();
}

qint64 artworkVersion(const AppStore& s, const QString& id)
{
    return s.artworkPdfThumbVersionByID().value(id, 0);
}

qint64 documentVersion(const AppStore& s, SaveSection section)
{
    return s.documentPdfThumbVersionBySection().value(section, 0);
}

QString thumbPath(const RenderFixture& f, const QString& id)
{
    return f.env.media->pdfThumbnailPath(id);
}

}  // namespace

TEST(ArtworkThumbnails, EditMakesANewThumbnailAfterItsDelay)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    const QString id = QStringLiteral("art-0");

    s.thumbnails().enqueueArtworkThumbnailRefresh(id, QStringLiteral("add_image"));
    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] { return artworkVersion(s, id) == 1; }));
    EXPECT_EQ(s.artworkPdfThumbGeneratedSignatureByID().value(id), s.thumbnails().currentArtworkThumbnailSignature(id, PdfFormat::a4));
    const QString path = thumbPath(f, id);
    ASSERT_TRUE(QFile::exists(path));
    const QByteArray before = fileBytes(path);
    const vips::VImage page = decode(before);
    EXPECT_EQ(page.width(), 595);  // an A4 page, not enlarged to 600
    EXPECT_EQ(page.height(), 842);
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty(); }));

    s.updateArtwork(id, [](Artwork& a) { a.title = QStringLiteral("An entirely different and much longer title"); });
    ASSERT_TRUE(probe(s.thumbnails()).standalonePdfThumbTasks().contains(id));
    // The run takes its permit when the metadata delay ends, not a moment before.
    f.env.clock->advanceMs(kArtworkMetadataThumbnailDelayMs - 1);
    EXPECT_EQ(probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits(), 2);
    f.env.clock->advanceMs(1);
    EXPECT_EQ(probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits(), 1);
    ASSERT_TRUE(waitUntil([&] { return artworkVersion(s, id) == 2; }));
    const QByteArray after = fileBytes(thumbPath(f, id));
    EXPECT_NE(before, after);
    EXPECT_GT(meanDifference(before, after), 0.0);
    EXPECT_EQ(s.artworkPdfThumbGeneratedSignatureByID().value(id), s.thumbnails().currentArtworkThumbnailSignature(id, PdfFormat::a4));

    // A field outside the signature leaves the thumbnail current.
    const QString signature = *s.thumbnails().currentArtworkThumbnailSignature(id, PdfFormat::a4);
    s.updateArtwork(id, [](Artwork& a) { a.priceCents = 120000; });
    EXPECT_EQ(s.thumbnails().currentArtworkThumbnailSignature(id, PdfFormat::a4), signature);
}

TEST(ArtworkThumbnails, EditDuringARunAbandonsItAndTheNextRunLands)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);
    const QString id = QStringLiteral("art-0");

    s.thumbnails().enqueueArtworkThumbnailRefresh(id, QStringLiteral("add_image"));
    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 1; }));
    EXPECT_EQ(renderer.name(0), QStringLiteral("renderStandaloneArtworkPDFData"));
    EXPECT_EQ(probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits(), 1);

    // The edit cancels the running job and asks for a new one.
    s.updateArtwork(id, [](Artwork& a) { a.title = QStringLiteral("Renamed while rendering"); });
    renderer.finish(0);
    // The abandoned run gives its permit back without writing or publishing anything.
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits() == 2; }));
    spin(300);
    EXPECT_EQ(artworkVersion(s, id), 0);
    EXPECT_FALSE(s.artworkPdfThumbGeneratedSignatureByID().contains(id));
    EXPECT_FALSE(QFile::exists(thumbPath(f, id)));

    // The new run waits out the edit's delay, after the abandoned one gave its permit back.
    f.env.clock->advanceMs(kArtworkMetadataThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
    renderer.finish(1);
    ASSERT_TRUE(waitUntil([&] { return artworkVersion(s, id) == 1; }));
    EXPECT_EQ(s.artworkPdfThumbGeneratedSignatureByID().value(id), s.thumbnails().currentArtworkThumbnailSignature(id, PdfFormat::a4));
    EXPECT_TRUE(QFile::exists(thumbPath(f, id)));
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty(); }));
}

// An image optimization that ends while a run renders changes the artwork's image without
// asking for a run of its own: the stale run is dropped and the job starts the next one,
// so that the card does not keep its older picture.
TEST(ArtworkThumbnails, AnImageChangeWithoutARunOfItsOwnDuringARunStartsTheNextRun)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);
    const QString id = QStringLiteral("art-0");

    s.thumbnails().enqueueArtworkThumbnailRefresh(id, QStringLiteral("add_image"));
    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 1; }));
    // As the optimization's result lands: a new derivative, no refresh asked for.
    probe(s).publishSnapshot([&](StudioSnapshot& snapshot) {
        Artwork& a = snapshot.artworks.images[0];
        a.imageByteSize = a.imageByteSize.value_or(0) + 1;
        a.width = a.width.value_or(0) / 2;
    });
    renderer.finish(0);
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits() == 2; }));
    EXPECT_EQ(artworkVersion(s, id), 0);
    ASSERT_TRUE(probe(s.thumbnails()).standalonePdfThumbTasks().contains(id));

    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
    renderer.finish(1);
    ASSERT_TRUE(waitUntil([&] { return artworkVersion(s, id) == 1; }));
    EXPECT_EQ(s.artworkPdfThumbGeneratedSignatureByID().value(id),
              s.thumbnails().currentArtworkThumbnailSignature(id, PdfFormat::a4));
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty(); }));
    EXPECT_EQ(renderer.count(), 2);  // an accepted run starts no other
}

TEST(ArtworkThumbnails, RegenerationReportsARunOvertakenByAnEdit)
{
    RenderFixture f;
    populate(f, 2);
    AppStore& s = *f.store;

    // Empty list, unknown ids, and one id twice.
    EXPECT_FALSE(await(s.thumbnails().regenerateArtworkThumbnails({}, QStringLiteral("manual_regenerate_thumbnails"))));
    EXPECT_TRUE(await(s.thumbnails().regenerateArtworkThumbnails({QStringLiteral("nobody")}, QStringLiteral("m"))));
    EXPECT_TRUE(await(s.thumbnails().regenerateArtworkThumbnails({QStringLiteral("art-1"), QStringLiteral("art-1")},
                                                    QStringLiteral("manual_regenerate_thumbnails"))));
    EXPECT_EQ(probe(s.renders()).debugPdfWorkerRunCounts().value(QStringLiteral("renderStandaloneArtworkPDFData")), 1);
    EXPECT_EQ(artworkVersion(s, QStringLiteral("art-1")), 1);
    EXPECT_TRUE(probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty());  // no job, no permit

    ManualRenderer renderer;
    renderer.install(s);
    auto result = s.thumbnails().regenerateArtworkThumbnails({QStringLiteral("art-0"), QStringLiteral("art-1")},
                                                QStringLiteral("manual_regenerate_thumbnails"));
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 1; }));
    // The edit overtakes the uncancellable run: its signature check ends it.
    s.updateArtwork(QStringLiteral("art-0"), [](Artwork& a) { a.year = QStringLiteral("1999"); });
    renderer.finish(0);
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
    renderer.finish(1);
    EXPECT_FALSE(await(result));
    EXPECT_EQ(artworkVersion(s, QStringLiteral("art-0")), 0);
    EXPECT_EQ(artworkVersion(s, QStringLiteral("art-1")), 2);
}

TEST(ArtworkThumbnails, AFailedWriteLeavesSignatureAndVersion)
{
    RenderFixture f;
    populate(f, 1);
    AppStore& s = *f.store;
    // A file where the thumbnail folder belongs: the folder cannot be made again.
    const QString folder = f.env.media->pdfThumbDirectory();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(await(s.thumbnails().runArtworkThumbnailPipeline(QStringLiteral("art-0"), QStringLiteral("add_image"))));
    EXPECT_EQ(artworkVersion(s, QStringLiteral("art-0")), 0);
    EXPECT_TRUE(s.artworkPdfThumbGeneratedSignatureByID().isEmpty());
}

TEST(ThumbnailPermits, AtMostTwoJobsRunAndWaitersGoInArrivalOrder)
{
    RenderFixture f;
    populate(f, 5);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);
    QStringList published;
    QObject::connect(&s, &AppStore::artworkPdfThumbVersionByIDChanged, [&] {
        for (auto it = s.artworkPdfThumbVersionByID().cbegin(); it != s.artworkPdfThumbVersionByID().cend(); ++it) {
            if (!published.contains(it.key()))
                published.append(it.key());
        }
    });

    s.setArtworksUnit(UnitSystem::in);  // one request per artwork, 180 ms each
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
    // A document job queues behind the artworks: the permits count across both kinds.
    s.thumbnails().enqueueDocumentThumbnailRefresh(SaveSection::cv, QStringLiteral("export_format_changed"));
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbLimiter()->waiterCount() == 4; }));
    EXPECT_EQ(probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits(), 0);

    const int total = 6;
    for (int finished = 0; finished < total; ++finished) {
        spin(250);
        // Never more than two renders asked for beyond those finished.
        EXPECT_EQ(renderer.count(), std::min(finished + 2, total)) << "after " << finished << " finished";
        renderer.finish(finished);
        if (finished + 2 < total) {
            ASSERT_TRUE(waitUntil([&] { return renderer.count() == finished + 3; }));
        }
    }
    EXPECT_EQ(renderer.name(5), QStringLiteral("renderCvPDF"));
    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::cv) == 1 && published.size() == 5; }));
    // The first two held the permits together (their image loads may finish in either
    // order); the waiters followed one by one in the order they asked.
    EXPECT_EQ(QSet<QString>(published.cbegin(), published.cbegin() + 2),
              (QSet<QString>{QStringLiteral("art-0"), QStringLiteral("art-1")}));
    EXPECT_EQ(published.mid(2), (QStringList{QStringLiteral("art-2"), QStringLiteral("art-3"), QStringLiteral("art-4")}));
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbLimiter()->availablePermits() == 2; }));
    EXPECT_EQ(probe(s.thumbnails()).standalonePdfThumbLimiter()->waiterCount(), 0);
    EXPECT_TRUE(probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty());
    EXPECT_TRUE(probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty());
}

TEST(ThumbnailPermits, ABurstOfRequestsEndsInOneRun)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    for (int i = 0; i < 5; ++i) {
        s.thumbnails().enqueueDocumentThumbnailRefresh(SaveSection::bio, QStringLiteral("pdf_labels_changed"));
        s.thumbnails().enqueueArtworkThumbnailRefresh(QStringLiteral("art-0"), QStringLiteral("add_image"));
        f.env.clock->advanceMs(40);
    }
    s.thumbnails().enqueueDocumentThumbnailRefresh(SaveSection::details, QStringLiteral("autosave_commit"));
    EXPECT_FALSE(probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().contains(SaveSection::details));
    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] {
        return documentVersion(s, SaveSection::bio) == 1 && artworkVersion(s, QStringLiteral("art-0")) == 1;
    }, 20000));
    // Past every delay an overtaken request could still be waiting out.
    f.env.clock->advanceMs(kArtworkMetadataThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] {
        return probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty() && probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty();
    }));
    EXPECT_EQ(probe(s.renders()).debugPdfWorkerRunCounts().value(QStringLiteral("renderBiographyPDF")), 1);
    EXPECT_EQ(probe(s.renders()).debugPdfWorkerRunCounts().value(QStringLiteral("renderStandaloneArtworkPDFData")), 1);
    EXPECT_EQ(documentVersion(s, SaveSection::bio), 1);
}

// Typed while no page is on show: each keystroke's load asks again, and the page is made once,
// of the text the typing paused on, not of a text already gone.
TEST(DocumentThumbnails, TypingBeforeThePageIsMadeRendersOnlyTheTextItPausedOn)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 0);
    AppStore& s = *f.store;
    const QString typed = QStringLiteral("Born in Lyon");
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        s.setBiography(typed.left(i));
        EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::bio)).has_value());
        f.env.clock->advanceMs(kDefaultThumbnailDelayMs / 2);
    }
    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] {
        return documentVersion(s, SaveSection::bio) == 1 && probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty();
    }, 20000));
    EXPECT_EQ(probe(s.renders()).debugPdfWorkerRunCounts().value(QStringLiteral("renderBiographyPDF")), 1);
    EXPECT_EQ(s.documentPdfThumbGeneratedSignatureBySection().value(SaveSection::bio),
              s.renders().documentRenderKey(SaveSection::bio));
    EXPECT_TRUE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::bio)).has_value());
}

TEST(DocumentThumbnails, FollowASaveALanguageChangeAndAPaperFormatChange)
{
    RenderFixture f;
    populate(f, 0);
    AppStore& s = *f.store;

    // A section save asks for the thumbnail once the write is done (900 ms later).
    s.setBiography(QStringLiteral("A saved biography of the artist."));
    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::bio) == 1; }));
    EXPECT_EQ(s.documentPdfThumbGeneratedSignatureBySection().value(SaveSection::bio), s.renders().documentRenderKey(SaveSection::bio));
    const QString path = f.env.media->pdfThumbnailPath(documentKey(SaveSection::bio));
    ASSERT_TRUE(QFile::exists(path));
    const QByteArray english = fileBytes(path);
    EXPECT_EQ(decode(english).width(), 595);

    ExportOptions options = s.exportOptions();
    options.exportLocale = QStringLiteral("fr");
    s.setExportOptions(options);
    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::bio) == 2; }));
    EXPECT_EQ(s.documentPdfThumbGeneratedSignatureBySection().value(SaveSection::bio), s.renders().documentRenderKey(SaveSection::bio));
    const QByteArray french = fileBytes(f.env.media->pdfThumbnailPath(documentKey(SaveSection::bio)));
    EXPECT_GT(meanDifference(english, french), 0.0);  // the title is in French now

    options.format = PdfFormat::letter;
    s.setExportOptions(options);
    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::bio) == 3; }));
    const vips::VImage letter = decode(fileBytes(f.env.media->pdfThumbnailPath(documentKey(SaveSection::bio))));
    EXPECT_EQ(letter.width(), 600);
    EXPECT_EQ(letter.height(), 776);
    EXPECT_EQ(s.documentPdfThumbGeneratedSignatureBySection().value(SaveSection::bio), s.renders().documentRenderKey(SaveSection::bio));
    // The same requests keep the CV and the statement in step.
    EXPECT_TRUE(waitUntil([&] {
        const auto& signatures = s.documentPdfThumbGeneratedSignatureBySection();
        return signatures.value(SaveSection::cv) == s.renders().documentRenderKey(SaveSection::cv) &&
               signatures.value(SaveSection::statement) == s.renders().documentRenderKey(SaveSection::statement);
    }, 20000));
}

TEST(DocumentThumbnails, AChangeWhileThePdfRendersKeepsTheVersion)
{
    RenderFixture f;
    populate(f, 0);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);

    auto run = s.thumbnails().runDocumentThumbnailPipeline(SaveSection::bio, QStringLiteral("pdf_labels_changed"));
    ASSERT_EQ(renderer.count(), 1);
    s.setBiography(QStringLiteral("Changed meanwhile."));
    renderer.finish(0);
    EXPECT_FALSE(await(run));
    EXPECT_EQ(documentVersion(s, SaveSection::bio), 0);
    EXPECT_FALSE(QFile::exists(f.env.media->pdfThumbnailPath(documentKey(SaveSection::bio))));
}

// One file serves every project: a run whose content went back (a switch back to the
// project before) while its file was written leaves its page on disk, and that page is
// never read as the page of the content now open.
TEST(DocumentThumbnails, AWriteThatLandsAfterTheContentWentBackIsNotReadAsItsPage)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 0);
    AppStore& s = *f.store;
    Thumbnails& thumbs = s.thumbnails();
    const QString oneLine = QStringLiteral("One line.");
    s.setBiography(oneLine);
    ASSERT_TRUE(await(thumbs.runDocumentThumbnailPipeline(SaveSection::bio, QStringLiteral("bootstrap_on_load"))));
    const QString oneLineKey = s.renders().documentRenderKey(SaveSection::bio);
    const Bytes oneLinePage = await(thumbs.loadDocumentThumbnailData(SaveSection::bio));
    ASSERT_TRUE(oneLinePage.has_value());

    s.setBiography(QStringLiteral("A much longer biography. ").repeated(200));
    const QString longKey = s.renders().documentRenderKey(SaveSection::bio);
    const Bytes longPdf = await(thumbs.documentThumbnailPdfData(SaveSection::bio));
    s.setBiography(oneLine);
    // The run for the long text: current after its PDF and its raster, not once written.
    int checks = 0;
    auto run = Task<bool>::pending();
    ThumbnailRuns::finishThumbnailRun(
        thumbs, longPdf, CancellationFlag{}, [&] { return ++checks <= 2; }, documentKey(SaveSection::bio),
        [&] {
            thumbs.recordDocumentThumbnailSignature(SaveSection::bio, longKey);
            thumbs.bumpDocumentThumbnailVersion(SaveSection::bio);
        },
        run);
    EXPECT_FALSE(await(run));
    const QString path = f.env.media->pdfThumbnailPath(documentKey(SaveSection::bio));
    EXPECT_GT(meanDifference(fileBytes(path), *oneLinePage), 1.0);  // the long page is on disk

    // The one line's page is made again rather than read from that file.
    EXPECT_FALSE(await(thumbs.loadDocumentThumbnailData(SaveSection::bio)).has_value());
    f.env.clock->advanceMs(kDefaultThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] {
        return s.documentPdfThumbGeneratedSignatureBySection().value(SaveSection::bio) == oneLineKey;
    }));
    EXPECT_EQ(await(thumbs.loadDocumentThumbnailData(SaveSection::bio)), fileBytes(path));
    EXPECT_EQ(meanDifference(fileBytes(path), *oneLinePage), 0.0);
}

TEST(ThumbnailLoading, ArtworkLoaderSharesReadsAndAsksForStaleOrUnknownThumbnails)
{
    RenderFixture f;
    populate(f, 2);
    AppStore& s = *f.store;
    const Artwork art = s.snapshot().artworks.images.at(0);
    Artwork noImage = s.snapshot().artworks.images.at(1);
    noImage.imagePath.reset();

    EXPECT_FALSE(await(s.thumbnails().loadArtworkThumbnailData(noImage)).has_value());
    // Another project's artwork: its run would find nothing in this project to render.
    Artwork elsewhere = art;
    elsewhere.id = QStringLiteral("other-project-art");
    EXPECT_FALSE(await(s.thumbnails().loadArtworkThumbnailData(elsewhere)).has_value());
    EXPECT_TRUE(probe(s.thumbnails()).thumbnailRefreshLog()->artworks.isEmpty());
    EXPECT_TRUE(probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty());

    ASSERT_TRUE(await(s.thumbnails().runArtworkThumbnailPipeline(art.id, QStringLiteral("add_image"))));
    const QByteArray onDisk = fileBytes(thumbPath(f, art.id));

    // A new launch knows no signature: the file is shown and one refresh is asked for.
    probe(s).setArtworkPdfThumbGeneratedSignatureByID({});
    const qint64 reads = probe(s.thumbnails()).debugThumbnailFileReadCount();
    auto first = s.thumbnails().loadArtworkThumbnailData(art);
    auto second = s.thumbnails().loadArtworkThumbnailData(art);  // joins the same read
    EXPECT_EQ(await(first), onDisk);
    EXPECT_EQ(await(second), onDisk);
    EXPECT_EQ(probe(s.thumbnails()).debugThumbnailFileReadCount(), reads + 1);
    EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->artworks,
              (QList<std::pair<QString, QString>>{{art.id, QStringLiteral("bootstrap_on_load")}}));
    EXPECT_EQ(await(s.thumbnails().loadArtworkThumbnailData(art)), onDisk);  // from memory
    EXPECT_EQ(probe(s.thumbnails()).debugThumbnailFileReadCount(), reads + 1);
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty(); }));

    // Another paper format makes the accepted signature stale.
    probe(s.thumbnails()).thumbnailRefreshLog()->artworks.clear();
    ExportOptions options = s.exportOptions();
    options.format = PdfFormat::letter;
    s.setExportOptions(options);
    EXPECT_TRUE(await(s.thumbnails().loadArtworkThumbnailData(art)).has_value());
    EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->artworks,
              (QList<std::pair<QString, QString>>{{art.id, QStringLiteral("signature_mismatch_on_load")}}));
    EXPECT_TRUE(await(s.thumbnails().loadArtworkThumbnailData(art)).has_value());
    EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->artworks.size(), 1);  // the job is still recorded

    // Invalidation drops every cached entry of the artwork and leaves image bytes alone.
    s.renders().cacheImageBytes(QStringLiteral("file:/elsewhere"), QByteArray("x"));
    s.thumbnails().invalidateArtworkThumbnailCache(art.id);
    for (const QString& key : std::as_const(probe(s.renders()).imageDataCacheKeys()))
        EXPECT_FALSE(key.startsWith(art.id + QLatin1Char('|'))) << key.toStdString();
    EXPECT_TRUE(probe(s.renders()).imageDataCacheKeys().contains(QStringLiteral("file:/elsewhere")));
}

// An artwork that two projects share has one thumbnail file: a page laid out with another
// unit or layout (the other project's) is not handed out; a page only stale in its fields is.
TEST(ThumbnailLoading, ArtworkLoaderHandsOutNoPageLaidOutWithAnotherUnitOrLayout)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    const QString id = QStringLiteral("art-0");
    const auto artwork = [&] { return s.snapshot().artworks.images.at(0); };
    ASSERT_TRUE(await(s.thumbnails().runArtworkThumbnailPipeline(id, QStringLiteral("add_image"))));
    const QByteArray centimetres = fileBytes(thumbPath(f, id));

    s.updateArtwork(id, [](Artwork& a) { a.title = QStringLiteral("Retitled"); });
    EXPECT_EQ(await(s.thumbnails().loadArtworkThumbnailData(artwork())), centimetres);

    s.setArtworksUnit(UnitSystem::in);
    EXPECT_FALSE(await(s.thumbnails().loadArtworkThumbnailData(artwork())).has_value());
    s.setArtworksUnit(UnitSystem::cm);
    s.setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    EXPECT_FALSE(await(s.thumbnails().loadArtworkThumbnailData(artwork())).has_value());

    // Made for these settings, it is shown again.
    f.env.clock->advanceMs(kArtworkMetadataThumbnailDelayMs);
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty(); }));
    const Bytes made = await(s.thumbnails().loadArtworkThumbnailData(artwork()));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, fileBytes(thumbPath(f, id)));
}

TEST(ThumbnailLoading, AMissingThumbnailIsMadeAgainOnLoad)
{
    RenderFixture f;
    populate(f, 1);
    AppStore& s = *f.store;
    const Artwork art = s.snapshot().artworks.images.at(0);
    ASSERT_TRUE(await(s.thumbnails().runArtworkThumbnailPipeline(art.id, QStringLiteral("add_image"))));
    ASSERT_TRUE(await(s.thumbnails().runDocumentThumbnailPipeline(SaveSection::cv, QStringLiteral("bootstrap_on_load"))));

    // Both files are gone; while the signatures still match nothing is asked for.
    f.env.media->removePdfThumbnail(art.id);
    f.env.media->removePdfThumbnail(documentKey(SaveSection::cv));
    EXPECT_FALSE(await(s.thumbnails().loadArtworkThumbnailData(art)).has_value());
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());
    EXPECT_TRUE(probe(s.thumbnails()).standalonePdfThumbTasks().isEmpty());
    EXPECT_TRUE(probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty());

    // After a launch (no signatures) the first load makes each thumbnail again.
    probe(s).setArtworkPdfThumbGeneratedSignatureByID({});
    probe(s).setDocumentPdfThumbGeneratedSignatureBySection({});
    EXPECT_FALSE(await(s.thumbnails().loadArtworkThumbnailData(art)).has_value());
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());
    ASSERT_TRUE(waitUntil([&] {
        return artworkVersion(s, art.id) == 2 && documentVersion(s, SaveSection::cv) == 2;
    }, 20000));
    const QByteArray artFile = fileBytes(thumbPath(f, art.id));
    const QByteArray cvFile = fileBytes(f.env.media->pdfThumbnailPath(documentKey(SaveSection::cv)));
    ASSERT_FALSE(artFile.isEmpty());
    ASSERT_FALSE(cvFile.isEmpty());
    EXPECT_EQ(await(s.thumbnails().loadArtworkThumbnailData(art)), artFile);
    EXPECT_EQ(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)), cvFile);
}

TEST(ThumbnailLoading, DocumentLoaderShowsOnlyConfirmedThumbnails)
{
    RenderFixture f;
    populate(f, 0);
    AppStore& s = *f.store;
    using Requests = QList<std::pair<SaveSection, QString>>;

    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::details)).has_value());
    EXPECT_TRUE(probe(s.thumbnails()).thumbnailRefreshLog()->documents.isEmpty());

    // First load: nothing shown, one bootstrap job; a second load asks for nothing more.
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());  // no file yet
    EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->documents,
              (Requests{{SaveSection::cv, QStringLiteral("bootstrap_on_load")}}));

    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::cv) == 1; }));
    const QByteArray file = fileBytes(f.env.media->pdfThumbnailPath(documentKey(SaveSection::cv)));
    const qint64 reads = probe(s.thumbnails()).debugThumbnailFileReadCount();
    EXPECT_EQ(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)), file);
    EXPECT_EQ(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)), file);
    EXPECT_EQ(probe(s.thumbnails()).debugThumbnailFileReadCount(), reads + 1);
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty(); }));

    // After a launch nothing is confirmed: the file on disk may hold another project's page,
    // and stays unread while a refresh is on its way too.
    probe(s).setDocumentPdfThumbGeneratedSignatureBySection({});
    s.thumbnails().enqueueDocumentThumbnailRefresh(SaveSection::cv, QStringLiteral("autosave_commit"));
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());
    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::cv) == 2; }));
    EXPECT_EQ(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)), file);
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty(); }));

    // Changed content: the stale file is not shown and a refresh is asked for.
    probe(s.thumbnails()).thumbnailRefreshLog()->documents.clear();
    s.deleteCvEntry(CVSectionKey::education, 0);
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());
    EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->documents,
              (Requests{{SaveSection::cv, QStringLiteral("signature_mismatch_on_load")}}));
}

// A thumbnail read whose result the ending process never delivers holds nothing once its
// queued result is dropped with the event loop and the store has gone.
TEST(ThumbnailLoading, AReadTheProcessEndsBeforeItLandsHoldsNothing)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "needs the leak checker of the sanitizer build";
#else
    RenderFixture f;
    populate(f, 0);
    AppStore& s = *f.store;
    EXPECT_FALSE(await(s.thumbnails().loadDocumentThumbnailData(SaveSection::cv)).has_value());
    ASSERT_TRUE(waitUntil([&] { return documentVersion(s, SaveSection::cv) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return probe(s.thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty(); }));
    const qint64 reads = probe(s.thumbnails()).debugThumbnailFileReadCount();
    s.thumbnails().loadDocumentThumbnailData(SaveSection::cv);
    ASSERT_EQ(probe(s.thumbnails()).debugThumbnailFileReadCount(), reads + 1);

    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);  // as an ending process drops them
    f.store.reset();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(ThumbnailPermits, TheStoreMayGoWhileJobsWaitRunAndSleep)
{
    RenderFixture f;
    populate(f, 4);
    ManualRenderer renderer;
    renderer.install(*f.store);
    f.store->setArtworksUnit(UnitSystem::in);
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return probe(f.store->thumbnails()).standalonePdfThumbLimiter()->waiterCount() == 2; }));
    f.store->thumbnails().enqueueDocumentThumbnailRefresh(SaveSection::cv, QStringLiteral("autosave_commit"));  // still asleep
    std::weak_ptr<rendering::AsyncPermitLimiter> limiter = probe(f.store->thumbnails()).standalonePdfThumbLimiter();

    f.store.reset();
    // Renders that outlive the store publish nowhere and hold nothing.
    renderer.finish(0);
    renderer.finishWith(1, PdfRenderResult{});
    // The sleeping job holds the limiter until its delay ends; no waiter keeps it alive.
    EXPECT_TRUE(waitUntil([&] { return limiter.expired(); }));
    EXPECT_EQ(renderer.count(), 2);
}
