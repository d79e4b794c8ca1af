// Portfolio previews through the store: a full render (cache cleared) against one
// served from the render cache.
#include "common/ServiceProbes.h"
#include "SampleProject.h"
#include "common/SnapshotEdits.h"

#include "storage/FilesMediaStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"
#include "store/RenderService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// Builds a store on a temporary database and media folder, fills it with a 15-artwork sample
// project and times preview requests through it. The constructor writes the images as files, links
// them to the first document and puts the edited snapshot into the stored project before opening
// it. Both benchmarks share one instance, so the state of the render cache is what separates them:
// one clears it before each request, the other fills it once before timing.
struct PreviewStore {
    PreviewStore()
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        media = std::make_shared<FilesMediaStore>(dir.filePath(QStringLiteral("media")));
        repository = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("quorvane.sqlite"))), media->directory());
        store = std::make_unique<AppStore>(repository, repository, media, QStringLiteral("en"), *defaults);
        store->createProject(QStringLiteral("Bench"));

        const test::SampleProject sample = test::makeSampleProject(15, 1600);
        // Starts from the new project's own snapshot, since its documents are needed for the links
        // below.
        StudioSnapshot snapshot = store->snapshot();
        snapshot.details = sample.details;
        snapshot.cv = sample.cv;
        snapshot.biography = sample.biography;
        snapshot.statement = sample.statement;
        snapshot.projectStatement = sample.projectStatement;
        snapshot.artworks = sample.artworks;
        // Clears links left from creation, so that the document holds just the sample artworks, at
        // positions 0 to 14.
        snapshot.documentArtworkLinks.clear();
        qint64 position = 0;
        for (Artwork& artwork : snapshot.artworks.images) {
            const QString path = media->directory() + QLatin1Char('/') + artwork.id + QStringLiteral("_web_v1.jpg");
            writeFileAtomically(path, sample.images.value(artwork.id));
            artwork.imagePath = path;
            snapshot.documentArtworkLinks.append({QStringLiteral("link-%1").arg(position),
                                                  snapshot.documents.constFirst().id, artwork.id, position});
            ++position;
        }
        test::openStoredSnapshot(*store, *repository, [&](StudioSnapshot& stored) { stored = snapshot; });
    }

    // One preview request, waited for on the event loop.
    void preview()
    {
        // The wait below ends when preview data is present; data kept from the previous request
        // would end it at once.
        probe(*store).setPdfPreviewData(std::nullopt);
        store->renders().startPortfolioRender();
        while (!store->pdfPreviewData())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // blocks until the next event
    }

    // Members are destroyed in reverse order, so the store goes first and the temporary folder
    // last.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FilesMediaStore> media;
    std::shared_ptr<SQLiteSnapshotRepository> repository;
    std::unique_ptr<AppStore> store;
};

PreviewStore& sharedStore()
{
    static PreviewStore instance;
    return instance;
}

void BM_PortfolioPreviewUncached(benchmark::State& state)
{
    PreviewStore& s = sharedStore();
    for (auto _ : state) {
        // Clearing is part of the timed work, next to the render it forces.
        s.store->renders().clearPdfRenderCache();
        s.preview();
    }
    // Dereferencing is valid here because preview() returns only once the data is set.
    state.counters["pdf_bytes"] = double(s.store->pdfPreviewData()->size());
}
BENCHMARK(BM_PortfolioPreviewUncached)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PortfolioPreviewCached(benchmark::State& state)
{
    PreviewStore& s = sharedStore();
    // Done here rather than left to the uncached benchmark, so that this one also works when run
    // alone by a filter.
    s.preview();  // fills the cache
    for (auto _ : state)
        s.preview();
}
BENCHMARK(BM_PortfolioPreviewCached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Sends the standard writable locations to test folders before the store is created.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
