// How long the interface thread stays away from its event loop while the picker of other
// projects' artworks opens on a library of 500 artworks: the library is read, the panel
// built, the list laid out and the thumbnails in view loaded. Reports "stall_ms" (goal: under
// 50 ms) and "stall_cpu_ms", as InterfaceStallBench.cpp does, and "rows", the picker's rows.

#include "StallMeter.h"
#include "common/SnapshotEdits.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "platform/NotificationCenter.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "store/AppStore.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspaceState.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace quorvane;

namespace {

using bench::waitFor;
using bench::waitUntil;

constexpr int kArtworks = 500;

// The window on a library whose first project holds 500 artworks, open on a second project.
struct Library {
    Library()
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        booted = bootAppStore(
            StorageLocations{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("fallback"))}, *defaults);
        window = std::make_unique<MainWindow>(store(), updates);
        window->resize(1400, 900);
        window->show();
        waitFor(200);
        if (!store().createProject(QStringLiteral("Alpha")))
            throw std::runtime_error("cannot create a project");
        // Each artwork its own file, so that each thumbnail is decoded.
        QImage picture(1600, 1200, QImage::Format_RGB32);
        QList<Artwork> artworks;
        for (int i = 0; i < kArtworks; ++i) {
            picture.fill(QColor::fromHsv(i % 360, 160, 200));
            const QString path = booted.storage.mediaStore->directory()
                + QStringLiteral("/vault-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            picture.save(path, "JPEG", 85);
            Artwork a;
            a.id = QStringLiteral("ART-%1").arg(i, 4, 10, QLatin1Char('0'));
            a.title = QStringLiteral("Harbour light, study %1").arg(i);
            a.medium = QStringLiteral("Oil on linen, mounted on a cradled birch panel with a wax finish");
            a.year = QStringLiteral("2021");
            a.artworkWidth = QStringLiteral("100");
            a.artworkHeight = QStringLiteral("80");
            a.imagePath = path;
            a.imageByteSize = QFileInfo(path).size();
            a.sortIndex = i;
            artworks.append(a);
        }
        test::openStoredSnapshot(store(), *booted.storage.repository, [&](StudioSnapshot& s) { s.artworks.images = artworks; });
        store().flushPendingSaves(true);
        if (!waitUntil([&] { return !store().isSaveWaiting(); }))
            throw std::runtime_error("the artworks were not saved");
        if (!store().createProject(QStringLiteral("Beta")))
            throw std::runtime_error("cannot create a project");
        waitFor(200);
    }
    AppStore& store() { return *booted.store; }
    QListView* list() const { return window->findChild<QListView*>(QStringLiteral("works.vaultPicker.list")); }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    std::unique_ptr<MainWindow> window;
};

void BM_VaultPickerOpenStall(benchmark::State& state)
{
    Library library;
    bench::StallMeter meter;
    bench::StallFigures stall;
    int rows = 0;
    for (auto _ : state) {
        ArtworkThumbnailCache::shared().removeAll();
        meter.start();
        NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
        // Open once its rows are in and the thumbnails in view have come.
        const bool open = waitUntil([&] { return library.list() && library.list()->isVisible(); })
            && waitUntil([] { return ArtworkThumbnailCache::shared().loadsInFlight() == 0; });
        waitFor(300);
        meter.stop();
        if (!open) {
            state.SkipWithError("the picker did not open");
            return;
        }
        rows = library.list()->model()->rowCount();
        stall.add(meter);
        library.window->root()->state().setOpen(InsetPanel::vaultArtworks, false);
        waitUntil([&] { return library.list() == nullptr; }, 10'000);
    }
    state.counters["stall_ms"] = stall.wallMs;
    state.counters["stall_cpu_ms"] = stall.cpuMs;
    state.counters["rows"] = rows;
}

}  // namespace

BENCHMARK(BM_VaultPickerOpenStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
