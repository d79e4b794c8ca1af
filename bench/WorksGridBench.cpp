// The works tab with a 200-artwork catalogue: building the screen to its first painted
// frame, one artwork's title edit (cards repainted per edit), scrolling a page (cards
// repainted, decodes made on the main thread) and the cover cache's size.
#include "common/ServiceProbes.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "common/SnapshotEdits.h"
#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace quorvane;

namespace {

// A booted store on temporary files, with 200 artworks. The member order matters: the store uses
// the defaults and both use the folder, so each is declared after what it depends on.
struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;

    Catalogue()
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        booted = bootAppStore(
            StorageLocations{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("fallback"))}, *defaults);
        AppStore& store = *booted.store;
        store.bootstrapWorkspace();
        Project p = store.project();
        p.kind = ProjectKind::catalogue;
        probe(store).setProject(p);
        // One photograph-sized picture shared by every artwork.
        QImage picture(1600, 1200, QImage::Format_RGB32);
        // Gradients that wrap at 256, so the JPEG holds varied content instead of one flat colour:
        // pixel (300, 10) is red 44, green 10, blue 54.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        // The media folder is known only once the store has booted, so the picture cannot be
        // written earlier.
        const QString path = booted.storage.mediaStore->directory() + QStringLiteral("/bench-picture.jpg");
        picture.save(path, "JPEG", 85);
        // Taken after the save, so every artwork records the real size of the encoded file.
        const qint64 size = QFileInfo(path).size();
        test::openStoredSnapshot(store, *booted.storage.repository, [&](StudioSnapshot& s) {
            for (int i = 0; i < 200; ++i) {
                Artwork a;
                a.id = QStringLiteral("ART-%1").arg(i, 4, 10, QLatin1Char('0'));
                a.title = QStringLiteral("Artwork %1").arg(i);
                a.year = QStringLiteral("2021");
                a.artworkWidth = QStringLiteral("100");
                a.artworkHeight = QStringLiteral("80");
                a.imagePath = path;
                a.imageByteSize = size;
                a.sortIndex = i;
                s.artworks.images.append(a);
            }
        });
    }
    AppStore& store() { return *booted.store; }
};

// Built on the first call and shared by the benchmarks, which therefore see each other's edits.
// They call it before their timed loops, so building it is not measured.
Catalogue& catalogue()
{
    // Never deleted, so the store is not torn down during static destruction, when the
    // QApplication of main is already gone.
    static Catalogue* c = new Catalogue;
    return *c;
}

// Adds up the paint counters of all cards. The counters run on, so callers take the sum before and
// after their loop and use the difference. Every id the grid lists must have a card, as the
// pointer is used unchecked.
qint64 paints(WorksDesktopGrid* grid)
{
    qint64 total = 0;
    for (const QString& id : grid->ids())
        total += grid->card(id)->paintCount;
    return total;
}

// Handling one event can post another, as a layout request leads to a repaint, so the queue is run
// three times.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Lets the visible cards' thumbnails arrive, so only the edit itself paints.
void settleThumbnails()
{
    // Waits a fixed two seconds, since nothing here tells when the last thumbnail has arrived. The
    // 20 is the most milliseconds one pass may take.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Switching to the tab: the screen built, laid out and painted once.
void BM_WorksGridFirstPaint(benchmark::State& state)
{
    AppStore& store = catalogue().store();
    for (auto _ : state) {
        WorksView view(WorksViewModel::forStore(store));
        view.resize(1280, 800);
        view.show();
        // grab() lays out and renders the widget at once, so the frame is complete without running
        // the event loop.
        const QPixmap frame = view.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WorksGridFirstPaint)->Unit(benchmark::kMillisecond);

// One title edit with the screen shown: the store change through to the repaint.
void BM_WorksGridOneCardUpdate(benchmark::State& state)
{
    AppStore& store = catalogue().store();
    WorksView view(WorksViewModel::forStore(store));
    view.resize(1280, 800);
    view.show();
    settle();
    settleThumbnails();
    WorksDesktopGrid* grid = view.grid();
    qint64 edits = 0;
    // Taken after the screen has settled, so the paints of opening it are not charged to the
    // edits.
    const qint64 before = paints(grid);
    for (auto _ : state) {
        // The running number makes each title differ from the one before, so every edit is a real
        // change.
        store.updateArtwork(QStringLiteral("ART-0001"), [&](Artwork& a) { a.title = QStringLiteral("Title %1").arg(edits); });
        ++edits;
        settle();
    }
    // The lower bound of 1 avoids a division by zero when no edit ran. 60 paints over 30 edits are
    // reported as 2.
    state.counters["cards_painted_per_edit"] = double(paints(grid) - before) / double(std::max<qint64>(edits, 1));
}
BENCHMARK(BM_WorksGridOneCardUpdate)->Unit(benchmark::kMicrosecond);

// Scrolling one viewport: cards painted per step, decodes started on the main thread.
void BM_WorksGridScroll(benchmark::State& state)
{
    AppStore& store = catalogue().store();
    WorksView view(WorksViewModel::forStore(store));
    view.resize(1280, 800);
    view.show();
    settle();
    // Found by its object name, so renaming the scroll area in the screen means renaming it here;
    // the result is used unchecked.
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("works.scroll"));
    QScrollBar* bar = scroll->verticalScrollBar();
    WorksDesktopGrid* grid = view.grid();
    // Only settle() ran before this, so thumbnails that arrive during the loop can add to the
    // painted cards.
    const qint64 decodesBefore = ArtworkThumbnailCache::decodeCount;
    const qint64 before = paints(grid);
    qint64 steps = 0;
    std::vector<double> frameMs;
    QElapsedTimer frame;
    for (auto _ : state) {
        frame.start();
        // Moves one viewport down, or back to the top when that would reach the end. With a
        // viewport of 700 and a maximum of 2000 the positions are 0, 700, 1400, then 0 again. The
        // loop can so run for as many steps as the library asks.
        bar->setValue(bar->value() + scroll->viewport()->height() >= bar->maximum() ? 0
                                                                                    : bar->value() + scroll->viewport()->height());
        settle();
        frameMs.push_back(double(frame.nsecsElapsed()) / 1e6);
        ++steps;
    }
    std::sort(frameMs.begin(), frameMs.end());
    // The 95th percentile by rank in the sorted times: 200 samples give index 190, a single one
    // gives index 0.
    state.counters["p95_frame_ms"] = frameMs.empty() ? 0 : frameMs[std::min(frameMs.size() - 1, frameMs.size() * 95 / 100)];
    state.counters["cards_painted_per_step"] = double(paints(grid) - before) / double(std::max<qint64>(steps, 1));
    // A total for the whole run, unlike the painted cards, which are given per step.
    state.counters["decodes"] = double(ArtworkThumbnailCache::decodeCount - decodesBefore);
    state.counters["cache_entries"] = ArtworkThumbnailCache::shared().count();
    // Reads the cache's cost as bytes; a cost in another unit would need another divisor here.
    state.counters["cache_MiB"] = double(ArtworkThumbnailCache::shared().totalCost()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WorksGridScroll)->Unit(benchmark::kMillisecond);

}  // namespace
