// Saves while another program holds the database (the sqlite3 shell, a database browser, a
// backup or sync tool): a save that could not be written goes again on its own, and a quit
// waits for the other program or keeps the edits for the next start. Never dropped. What
// nothing tries again is said as not done.

#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "storage/UnwrittenSaves.h"
#include "store/AppBoot.h"
#include "store/CurrentProject.h"
#include "store/EditingTestSupport.h"
#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>

namespace quorvane {
namespace {

using test::DatabaseHolder;
using test::quitAnswering;
using test::StoreEnvironment;
using test::waitUntil;

// A write that meets the other program fails, with its message, and is kept for the next
// start by then; once the other program has let go the save goes again after its delay,
// with no further edit, switch or flush, and the kept file goes.
TEST(BusyDatabaseSaves, AFailedSaveIsWrittenOnItsOwnOnceTheOtherProgramLetsGo)
{
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString projectId = store->project().id;
    ASSERT_TRUE(test::waitForSavesToSettle(*store));

    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    const QString typed = QStringLiteral("typed while another program held the data");
    store->setBiography(typed);
    ASSERT_TRUE(waitUntil([&] {
        if (store->isSaveWaiting())
            env.clock->advanceToNext();
        return store->errorToast().has_value() && probe(store->saves()).activeSaveOperations() == 0;
    }, 120000));
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")),
              localizedString(QStringLiteral("storage.database.busy"), QStringLiteral("en")));
    const QString kept = unwrittenSavesPath(env.media->directory());
    const QList<UnwrittenSave> saves = readUnwrittenSaves(kept);
    EXPECT_TRUE(std::any_of(saves.cbegin(), saves.cend(), [&](const UnwrittenSave& save) {
        return save.section == SaveSection::bio && save.snapshot.biography == typed;
    }));
    EXPECT_TRUE(writer.letGo());

    env.clock->advance(60);
    ASSERT_TRUE(test::waitForSavesToSettle(*store, 60000));
    EXPECT_EQ(env.reloadedSnapshot(projectId).biography, typed);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(kept); }));
}

// Opening, copying and creating a project and reading the project list are not tried again:
// each says that it was not done, never that it will be saved later. The list, which the
// window reads unasked, says so once until a read goes through.
TEST(BusyDatabaseSaves, WhatTheOtherProgramRefusesOutrightIsSaidAsNotDone)
{
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString alpha = store->project().id;
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ASSERT_TRUE(test::waitForSavesToSettle(*store));

    env.repository->limitWaitForOtherPrograms(100);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    const auto said = [&](const std::function<void()>& act) {
        store->setErrorToast(std::nullopt);
        act();
        return waitUntil([&] { return store->errorToast().has_value(); }, 30000) ? store->errorToast()->text.in(QStringLiteral("en"))
                                                                                 : QString();
    };
    const QString notDone = localizedString(QStringLiteral("storage.database.busy.refused"), QStringLiteral("en"));
    EXPECT_EQ(said([&] { EXPECT_FALSE(store->openProject(alpha)); }), notDone);
    EXPECT_EQ(store->project().id, beta);
    EXPECT_EQ(said([&] { store->duplicateCurrentProject(); }), notDone);

    const auto readList = [&] {
        bool arrived = false;
        store->refreshProjectSummaries(true, [&] { arrived = true; });
        EXPECT_TRUE(waitUntil([&] { return arrived; }, 30000));
    };
    EXPECT_EQ(said(readList), localizedString(QStringLiteral("storage.database.busy.list"), QStringLiteral("en")));
    store->setErrorToast(std::nullopt);
    readList();
    EXPECT_FALSE(store->errorToast().has_value());

    EXPECT_EQ(said([&] { EXPECT_FALSE(store->createProject(QStringLiteral("Gamma"))); }), notDone);

    // Nothing of them is made once the other program lets go.
    ASSERT_TRUE(writer.letGo());
    env.clock->advance(60);
    ASSERT_TRUE(test::waitForSavesToSettle(*store, 60000));
    EXPECT_EQ(env.storedProjectIds().size(), 2);
}

// An action the artist waits for, beside another program that holds the database (`sql`),
// behind a save of an edit that meets the lock too. `done`: it goes through (a read beside
// a reader); otherwise it is refused.
struct ActionBesideALock {
    const char* name;
    const char* sql;
    std::function<void(AppStore&, const QString& other)> act;
    bool done = false;
};

class ActionsBesideAnotherProgram : public ::testing::TestWithParam<ActionBesideALock> {};

// How long an action and the saves it waits behind wait for the lock in all.
constexpr int kActionLockWaitMs = 2000;

// The action answers after a bounded wait for the lock: done, or refused in words with
// nothing changed, the project open before still open and showing the edit. The bound is
// counted in lock waits from the call to its answer, the action's own and those of the
// saves it waits behind, so a starved machine neither fails nor hides it; how soon that is
// in time is bench_action_answer's figure. The edit is stored once the other program lets go.
TEST_P(ActionsBesideAnotherProgram, AnswerWithinTheActionsLockWaitAndChangeNothing)
{
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString alpha = store->project().id;
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ASSERT_TRUE(test::runAndWait([&](auto done) { store->addArtworkImageData({test::makeImage(40, 30, ".png")}, done); }));
    ASSERT_TRUE(test::waitForSavesToSettle(*store));
    env.repository->upsertLabelOverride(QStringLiteral("portfolio"), QStringLiteral("en"), QStringLiteral("pdf.cv.title"),
                                        QStringLiteral("Exhibitions"));
    const auto mediaFiles = [&] {
        return QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList mediaBefore = mediaFiles();
    const QList<LabelOverrideEntry> titlesBefore = env.repository->allLabelOverrides();
    ASSERT_FALSE(titlesBefore.isEmpty());

    DatabaseHolder other(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QString::fromLatin1(GetParam().sql));
    ASSERT_TRUE(other.holds()) << other.failure().toStdString();
    const QString typed = QStringLiteral("typed just before");
    store->setBiography(typed);
    store->flushPendingSaves(false);  // on its way, it meets the lock

    const QString refused = localizedString(QStringLiteral("storage.database.busy.refused"), QStringLiteral("en"));
    store->setErrorToast(std::nullopt);
    const auto lockWaits = [&] { return env.repository->database().lockWaits(); };
    std::optional<int> waitsUntilRefused;
    QObject::connect(store.get(), &AppStore::errorToastChanged, store.get(), [&] {
        if (!waitsUntilRefused && store->errorToast() && store->errorToast()->text.in(QStringLiteral("en")) == refused)
            waitsUntilRefused = lockWaits();
    });
    const int waitsBefore = lockWaits();
    GetParam().act(*store, alpha);
    const int waitsUntilReturned = lockWaits();
    if (!GetParam().done)
        ASSERT_TRUE(waitUntil([&] { return waitsUntilRefused.has_value(); }, 120000));
    // Each wait is a step of at least kLockWaitStepMs. The slack: the save's steps between
    // the call and the start of the action's wait, one more step per statement as it runs out.
    const int waited = std::max(waitsUntilReturned, waitsUntilRefused.value_or(0)) - waitsBefore;
    EXPECT_LE(waited, kActionLockWaitMs / SQLiteDatabase::kLockWaitStepMs + 20);
    EXPECT_EQ(waitsUntilRefused.has_value(), !GetParam().done);
    EXPECT_EQ(store->project().id, GetParam().done ? alpha : beta);
    if (!GetParam().done) {
        EXPECT_EQ(store->project().projectName, QStringLiteral("Beta"));
        EXPECT_FALSE(store->currentProject().isPlaceholder());
        EXPECT_FALSE(store->isProjectShellActive());
        EXPECT_EQ(store->snapshot().biography, typed);
    }

    ASSERT_TRUE(other.letGo());
    ASSERT_TRUE(waitUntil([&] {
        env.clock->advanceToNext();  // the retry's delay
        // The kept file of a refused save goes on its own queue once everything is stored.
        return probe(store->saves()).activeSaveOperations() == 0 && store->saves().unwrittenSections(beta).isEmpty()
               && !QFileInfo::exists(unwrittenSavesPath(env.media->directory()));
    }));
    QStringList projects = env.storedProjectIds();
    projects.sort();
    QStringList both{alpha, beta};
    both.sort();
    EXPECT_EQ(projects, both);
    EXPECT_EQ(mediaFiles(), mediaBefore);
    EXPECT_EQ(env.repository->allLabelOverrides(), titlesBefore);
    EXPECT_EQ(env.reloadedSnapshot(beta).artworks.images.size(), 1);
    EXPECT_EQ(env.reloadedSnapshot(beta).biography, typed);
}

const char* const kWriter = "BEGIN EXCLUSIVE;";
const char* const kReader = "BEGIN; SELECT count(*) FROM projects;";

INSTANTIATE_TEST_SUITE_P(
    Store, ActionsBesideAnotherProgram,
    ::testing::Values(
        ActionBesideALock{"OpenBesideAWriter", kWriter, [](AppStore& s, const QString& other) { s.openProject(other); }},
        ActionBesideALock{"OpenBesideAReader", kReader, [](AppStore& s, const QString& other) { s.openProject(other); },
                          true},
        ActionBesideALock{"CreateBesideAWriter", kWriter, [](AppStore& s, const QString&) { s.createProject(QStringLiteral("Gamma")); }},
        ActionBesideALock{"CreateBesideAReader", kReader, [](AppStore& s, const QString&) { s.createProject(QStringLiteral("Gamma")); }},
        ActionBesideALock{"DeleteBesideAWriter", kWriter, [](AppStore& s, const QString&) { s.deleteCurrentProject(); }},
        ActionBesideALock{"DeleteBesideAReader", kReader, [](AppStore& s, const QString&) { s.deleteCurrentProject(); }},
        ActionBesideALock{"DuplicateBesideAWriter", kWriter, [](AppStore& s, const QString&) { s.duplicateCurrentProject(); }},
        ActionBesideALock{"DuplicateBesideAReader", kReader, [](AppStore& s, const QString&) { s.duplicateCurrentProject(); }},
        ActionBesideALock{"DeleteAllDataBesideAWriter", kWriter, [](AppStore& s, const QString&) { s.deleteAllData(); }},
        ActionBesideALock{"DeleteAllDataBesideAReader", kReader, [](AppStore& s, const QString&) { s.deleteAllData(); }}),
    [](const ::testing::TestParamInfo<ActionBesideALock>& info) { return std::string(info.param.name); });

// The quit meets the other program: it says so and keeps waiting. When the other program
// lets go the edit is stored; when the artist quits anyway it is kept, and the next start
// stores it.
TEST(BusyDatabaseSaves, AQuitWaitsForTheOtherProgramOrKeepsTheEditForTheNextStart)
{
    for (const bool quitAnyway : {false, true}) {
        SCOPED_TRACE(quitAnyway ? "quit anyway" : "wait");
        QTemporaryDir dir;
        const StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        const QString typed = QStringLiteral("the biography typed just before quitting");
        QString projectId;
        QString kept;
        {
            BootedAppStore booted = bootAppStore(locations, defaults);
            AppStore& store = *booted.store;
            ASSERT_TRUE(store.createProject(QStringLiteral("Alpha")));
            projectId = store.project().id;
            store.flushPendingSaves(true);
            store.saves().drainSaveQueue();
            kept = unwrittenSavesPath(booted.storage.mediaStore->directory());

            DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
            store.setBiography(typed);
            EXPECT_EQ(quitAnswering(store,
                                    [&] {
                                        if (quitAnyway)
                                            store.quitWithoutWaitingForOtherProgram();
                                        else
                                            EXPECT_TRUE(writer.letGo());
                                    }),
                      1);
            EXPECT_FALSE(store.isWaitingForOtherProgram());
            EXPECT_EQ(QFileInfo::exists(kept), quitAnyway);
            EXPECT_TRUE(writer.letGo());
        }
        BootedAppStore next = bootAppStore(locations, defaults);
        EXPECT_EQ(next.storage.outcome, BootedStorage::Outcome::persistent);
        EXPECT_FALSE(QFileInfo::exists(kept));
        next.store->bootstrapWorkspace();
        EXPECT_EQ(next.store->project().id, projectId);
        EXPECT_EQ(next.store->snapshot().biography, typed);
    }
}

}  // namespace
}  // namespace quorvane
