// The start's window beside another program's read while the start has to write (no project
// is stored, so the start stores its first one): the real program is started on a data
// folder whose only project was deleted, a reader holds the database, and once the busy
// window has been up for three seconds the program's Quit is clicked. Reported: the longest
// stall of the interface thread (the window neither repaints nor takes input) and the time
// from the click to the program's end.

#include "common/OtherProgram.h"
#include "store/AppBoot.h"
#include "store/SaveScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace quorvane;

namespace {

void BM_StartWindowBesideAReader(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const StorageLocations locations{dir.filePath(QStringLiteral("data/Quorvane")), dir.filePath(QStringLiteral("fb"))};
        {
            UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
            BootedAppStore booted = bootAppStore(locations, defaults);
            booted.store->bootstrapWorkspace();
            if (!booted.store->deleteCurrentProject()) {
                state.SkipWithError("the project could not be deleted");
                return;
            }
            booted.store->saves().flushOnExit();
        }
        test::DatabaseHolder reader(locations.databasePath(), QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
        if (!reader.holds()) {
            state.SkipWithError("the reader could not hold the database");
            return;
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        state.ResumeTiming();
        program.start(QString::fromLatin1(QUORVANE_START_STALL_HELPER), {QStringLiteral("3000")});
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
            state.SkipWithError("the program did not end");
            return;
        }
        state.PauseTiming();
        const QByteArray output = program.readAllStandardOutput();
        reader.letGo();
        const QList<QByteArray> words = output.mid(output.indexOf("stall ")).trimmed().split(' ');
        if (output.contains("opened") || words.size() < 4) {
            state.SkipWithError("the start did not wait for the reader");
            return;
        }
        state.counters["longestStallMs"] = benchmark::Counter(words[1].toDouble(), benchmark::Counter::kAvgIterations);
        state.counters["quitToEndMs"] = benchmark::Counter(words[3].toDouble(), benchmark::Counter::kAvgIterations);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_StartWindowBesideAReader)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
