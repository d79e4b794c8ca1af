// Time from an edit to its committed write through the store's autosave road, without the
// 900 ms debounce (the pending work item is run at once): scheduling, the save queue, the
// repository's section write, and the completion back on the main thread.
#include "common/SnapshotEdits.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "store/CurrentProject.h"
#include "common/ServiceProbes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>

using namespace quorvane;

namespace {

// Times single edits on a price catalogue until their save operations have ended. Each call of a
// benchmark function builds its own catalogue in a temporary folder and flushes it, so that the
// timed rounds start with the setup already written. A round edits an artwork title or the
// biography, performs the pending work item for that section by hand and runs the event loop until
// no save is active. Only that round is measured, with a manual timer, and a save error shown by
// the store is looked for once at the end.
struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<SQLiteSnapshotRepository> repository;
    std::unique_ptr<AppStore> store;

    explicit Catalogue(int artworks)
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        auto media = std::make_shared<FilesMediaStore>(dir.filePath(QStringLiteral("media")));
        repository = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("quorvane.sqlite"))), media->directory());
        store = std::make_unique<AppStore>(repository, repository, media, QStringLiteral("en"), *defaults);
        store->createProject(QStringLiteral("Catalogue"));
        Project p = store->project();
        p.kind = ProjectKind::catalogue;
        p.catalogueKind = CatalogueKind::price;
        probe(*store).setProject(p);
        test::openStoredSnapshot(*store, *repository, [&](StudioSnapshot& s) {
            for (int i = 0; i < artworks; ++i) {
                Artwork a;
                a.id = QStringLiteral("ART-%1").arg(i, 4, 10, QLatin1Char('0'));
                a.title = QStringLiteral("Artwork %1").arg(i);
                a.medium = QStringLiteral("Oil on canvas");
                a.year = QStringLiteral("2020");
                a.artworkWidth = QStringLiteral("100");
                a.artworkHeight = QStringLiteral("80");
                // 400 characters for each artwork, so 200 artworks carry 80,000 characters of text
                // in the section.
                a.artworkText = QString(400, QLatin1Char('t'));
                a.sortIndex = i;
                s.artworks.images.append(a);
            }
            // Emptied along with the new artwork list; the links are rebuilt from the opened
            // snapshot just below.
            s.documentArtworkLinks.clear();
        });
        store->currentProject().rebuildDocumentArtworkLinks();
        // Without this flush, writes left over from the setup could fall into the first timed
        // round.
        store->flushPendingSaves(true);
    }

    // One edit of `section`, written at once, waited for on the main thread.
    void editAndCommit(SaveSection section, int round)
    {
        const QList<Artwork> images = store->snapshot().artworks.images;
        // The round number goes into the text, so each edit differs from the one before. With 200
        // artworks, round 205 edits artwork 5 again, as "Edit 205" after "Edit 5". Any section
        // other than artworks edits the biography, so only artworks and bio fit the lookup below.
        if (section == SaveSection::artworks)
            store->updateArtwork(images[round % images.size()].id,
                                 [&](Artwork& a) { a.title = QStringLiteral("Edit %1").arg(round); });
        else
            store->setBiography(QStringLiteral("Biography edit %1").arg(round));
        // A section with no pending item yields null, and nothing is performed.
        if (auto item = probe(store->saves()).saveWorkItems().value(section))
            item->perform();  // skip the debounce
        // The active count can fall only as completions are handled on this thread, so the loop
        // must keep processing events; with no save active it does not wait at all.
        while (probe(store->saves()).activeSaveOperations() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // blocks until the next event
    }
};

void runEditToCommit(benchmark::State& state, SaveSection section)
{
    // The argument is the number of artworks. The build lies outside the loop and is in no
    // measured time.
    Catalogue catalogue(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        catalogue.editAndCommit(section, round++);
        // The library expects seconds: 2,500,000 ns is reported as 0.0025.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    // Checked after the loop, so one failed save marks the whole run as an error.
    if (catalogue.store->errorToast())
        state.SkipWithError("a save failed");
}

void BM_EditToCommittedWrite_Artworks(benchmark::State& state)
{
    runEditToCommit(state, SaveSection::artworks);
}
void BM_EditToCommittedWrite_Biography(benchmark::State& state)
{
    runEditToCommit(state, SaveSection::bio);
}

}  // namespace

// UseManualTime makes the library take the value given to SetIterationTime instead of its own
// clock.
BENCHMARK(BM_EditToCommittedWrite_Artworks)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditToCommittedWrite_Biography)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    // Must exist before the benchmarks run, as each round waits by processing this application's
    // events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
