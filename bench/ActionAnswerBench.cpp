// How soon an action the artist waits for answers while another program holds the database,
// behind the save of an edit that meets the lock too: from the call to its answer (its
// refusal, or its return when it goes through, as opening beside a reader does). Arguments:
// the action (0 open another project, 1 create one, 2 delete the open one, 3 duplicate it,
// 4 delete all data) and the other program (0 a writer that keeps everyone out, BEGIN
// EXCLUSIVE; 1 a reader in the middle of a read).

#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

using namespace quorvane;

namespace {

void BM_ActionBesideAnotherProgram(benchmark::State& state)
{
    const int action = int(state.range(0));
    const QString otherProgram = state.range(1) == 0 ? QStringLiteral("BEGIN EXCLUSIVE;")
                                                     : QStringLiteral("BEGIN; SELECT count(*) FROM projects;");
    for (auto _ : state) {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        auto media = std::make_shared<FilesMediaStore>(dir.filePath(QStringLiteral("media")));
        const QString databasePath = dir.filePath(QStringLiteral("quorvane.sqlite"));
        auto repository =
            std::make_shared<SQLiteSnapshotRepository>(std::make_shared<SQLiteDatabase>(databasePath), media->directory());
        AppStore store(repository, repository, media, QStringLiteral("en"), defaults);
        if (!store.createProject(QStringLiteral("Alpha")) || !store.createProject(QStringLiteral("Beta"))) {
            state.SkipWithError("the projects could not be made");
            return;
        }
        QString alpha;
        for (const ProjectSummary& summary : repository->fetchProjectList().second) {
            if (summary.id != store.project().id)
                alpha = summary.id;
        }
        test::DatabaseHolder other(databasePath, otherProgram);
        if (!other.holds()) {
            state.SkipWithError("the other program could not hold the database");
            return;
        }
        store.setBiography(QStringLiteral("typed just before"));
        store.flushPendingSaves(false);

        store.setErrorToast(std::nullopt);
        const QString notDone = localizedString(QStringLiteral("storage.database.busy.refused"), QStringLiteral("en"));
        bool refused = false;
        QObject::connect(&store, &AppStore::errorToastChanged, &store, [&] {
            refused = refused || (store.errorToast() && store.errorToast()->text == notDone);
        });
        QElapsedTimer clock;
        clock.start();
        switch (action) {
        case 0: store.openProject(alpha); break;
        case 1: store.createProject(QStringLiteral("Gamma")); break;
        case 2: store.deleteCurrentProject(); break;
        case 3: store.duplicateCurrentProject(); break;
        default: store.deleteAllData(); break;
        }
        const bool done = action == 0 && store.project().id == alpha;
        while (!refused && !done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        other.letGo();
    }
}

}  // namespace

BENCHMARK(BM_ActionBesideAnotherProgram)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
