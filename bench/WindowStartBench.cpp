// Process start to the first painted window, with a 200-artwork catalogue in the data
// folder, and the resident memory of the idle window. The program runs as a process of
// its own on the offscreen platform; its start-up reads the catalogue from the database.
#include "common/AppStoreTestAccess.h"
#include "store/AppBoot.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace quorvane;

namespace {

struct Folder {
    QTemporaryDir dir;

    Folder()
    {
        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        BootedAppStore booted = bootAppStore(
            StorageLocations{dir.filePath(QStringLiteral("data/Quorvane")), dir.filePath(QStringLiteral("fallback"))},
            defaults);
        AppStore& store = *booted.store;
        store.bootstrapWorkspace();
        Project p = store.project();
        p.kind = ProjectKind::catalogue;
        p.catalogueKind = CatalogueKind::price;
        store.setProject(p);
        store.mutateSnapshot([](StudioSnapshot& s) {
            for (int i = 0; i < 200; ++i) {
                Artwork a;
                a.id = QStringLiteral("ART-%1").arg(i, 4, 10, QLatin1Char('0'));
                a.title = QStringLiteral("Artwork %1").arg(i);
                a.medium = QStringLiteral("Oil on canvas");
                a.year = QStringLiteral("2021");
                a.artworkWidth = QStringLiteral("100");
                a.artworkHeight = QStringLiteral("80");
                a.artworkText = QString(300, QLatin1Char('t'));
                s.artworks.images.append(a);
            }
        });
        store.scheduleSave(SaveSection::artworks);
        internals(store).handleApplicationWillTerminate();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

bool readLine(QProcess& process, const QByteArray& prefix, QByteArray& line)
{
    while (process.state() == QProcess::Running || process.canReadLine()) {
        if (process.canReadLine()) {
            line = process.readLine().trimmed();
            if (line.startsWith(prefix))
                return true;
            continue;
        }
        process.waitForReadyRead(10000);
    }
    return false;
}

void BM_StartToFirstPaintedWindow(benchmark::State& state)
{
    Folder folder;
    double rssKiB = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(folder.environment());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(QUORVANE_WINDOW_START_HELPER), {});
        QByteArray line;
        if (!process.waitForStarted(10000) || !readLine(process, "painted", line)) {
            state.SkipWithError("the window never painted");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (readLine(process, "rss", line))
            rssKiB = line.mid(4).toDouble();
        process.terminate();
        process.waitForFinished(30000);
    }
    state.counters["idle_rss_MiB"] = rssKiB / 1024.0;
}
BENCHMARK(BM_StartToFirstPaintedWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
