// Process start to the first painted window, with an empty data folder and with a
// 200-artwork catalogue, next to a minimal Qt Widgets window, and the resident memory of
// each idle window. Every window is a process of its own on the offscreen platform, timed
// from its start to its report; the three take turns, so a busy machine slows them alike.
#include "common/ServiceProbes.h"
#include "common/SnapshotEdits.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "store/SaveScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <vector>

using namespace quorvane;

namespace {

struct Folder {
    QTemporaryDir dir;

    // An empty data folder for no artworks.
    explicit Folder(int artworks)
    {
        if (artworks == 0)
            return;
        // The tree matches the two roots set in environment(): config/ becomes XDG_CONFIG_HOME and
        // data/ becomes XDG_DATA_HOME. If either side changes alone, the started program looks
        // elsewhere and opens without the catalogue.
        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        BootedAppStore booted = bootAppStore(
            StorageLocations{dir.filePath(QStringLiteral("data/Quorvane")), dir.filePath(QStringLiteral("fallback"))},
            defaults);
        AppStore& store = *booted.store;
        store.bootstrapWorkspace();
        Project p = store.project();
        p.kind = ProjectKind::catalogue;
        p.catalogueKind = CatalogueKind::price;
        probe(store).setProject(p);
        test::openStoredSnapshot(store, *booted.storage.repository, [artworks](StudioSnapshot& s) {
            for (int i = 0; i < artworks; ++i) {
                Artwork a;
                // Padded to four digits: 7 gives ART-0007 and 199 gives ART-0199.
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
        // The store dies with this constructor and another process reads the folder later, so
        // whatever is still pending has to reach the disk here.
        store.saves().flushOnExit();
    }

    // Starts from this process's own environment and replaces three entries. It holds paths only,
    // so the Folder must outlive every process started with it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
};

// Skips lines until one starts with `prefix` and leaves that one, trimmed, in `line`. Lines passed
// over are gone, so reports must be asked for in the order they are printed. False means that the
// process is no longer running and no complete line is left.
bool readLine(QProcess& process, const QByteArray& prefix, QByteArray& line)
{
    // The second condition drains lines that were buffered before the process ended.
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

// One run's figures. The memory stays 0 when the process ends after its first paint without an
// "rss" line.
struct Start {
    double seconds = 0;
    double rssKiB = 0;
};

// Runs `program` once: start to its "painted" report, and its idle memory.
std::optional<Start> startOnce(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    // Started before the process is, so creating the process is part of the measured time.
    timer.start();
    process.start(program, {});
    QByteArray line;
    // The wait has to come first: while the process is still starting its state is not Running,
    // and readLine would give up at once. On failure the QProcess destructor kills whatever still
    // runs.
    if (!process.waitForStarted(10000) || !readLine(process, "painted", line))
        return std::nullopt;
    // Read before waiting for the memory report, so that wait does not count.
    Start start{double(timer.nsecsElapsed()) / 1e9, 0};
    if (readLine(process, "rss", line))
        start.rssKiB = line.mid(4).toDouble();
    process.terminate();
    // The next window starts only after this one has gone or 30 seconds have passed, so a closing
    // process does not share the machine with a timed one.
    process.waitForFinished(30000);
    return start;
}

// Sorts its own copy. Nine values give the fifth, index 4; an even count gives the upper of the
// middle two; none gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartToFirstPaintedWindow(benchmark::State& state)
{
    struct Side {
        const char* name;
        QString program;
        QProcessEnvironment environment;
        std::vector<double> seconds;
        std::vector<double> rssKiB;
    };
    // Both folders live until the function returns, because the sides hold only their paths.
    const Folder empty(0);
    const Folder catalogue(200);
    Side sides[] = {
        {"empty", QStringLiteral(QUORVANE_WINDOW_START_HELPER), empty.environment(), {}, {}},
        {"catalogue", QStringLiteral(QUORVANE_WINDOW_START_HELPER), catalogue.environment(), {}, {}},
        {"minimal", QStringLiteral(QUORVANE_MINIMAL_WINDOW), empty.environment(), {}, {}},
    };
    // One iteration runs all three programs, shutdown included, so the time the library prints is
    // their sum. The figures for each window are the counters set below.
    for (auto _ : state) {
        for (Side& side : sides) {
            const std::optional<Start> start = startOnce(side.program, side.environment);
            if (!start) {
                // SkipWithError only marks the run as failed; the return is what leaves the loop,
                // before any counter is set.
                state.SkipWithError("a window never painted");
                return;
            }
            side.seconds.push_back(start->seconds);
            side.rssKiB.push_back(start->rssKiB);
        }
    }
    for (const Side& side : sides) {
        state.counters[std::string(side.name) + "_s"] = median(side.seconds);
        // From KiB to MiB: a median of 51200 is shown as 50.
        state.counters[std::string(side.name) + "_MiB"] = median(side.rssKiB) / 1024.0;
    }
}
// Nine rounds, an odd number, so each median is a value that was really measured.
BENCHMARK(BM_StartToFirstPaintedWindow)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv)
{
    // Affects this process only; the started windows get their folders through the environment.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
