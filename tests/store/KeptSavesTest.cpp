// What is kept for the next start, and what the next start does with it: a refused write
// keeps what is unwritten before it is said, and the quit keeps before it tries a write, so
// a kill at any moment after loses nothing; a quit that may not wait does not; a kept file
// the start cannot use is set aside, said, and never written later over the work of a
// session in between.
//
// The kill test's child is this test executable run again with the filter of KeptSavesChild
// and the data folder in QUORVANE_KEPT_CHILD_DIR.

#include "app/ProgramProcess.h"
#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/UnwrittenSaves.h"
#include "store/AppBoot.h"
#include "store/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <iostream>

namespace quorvane {
namespace {

using test::DatabaseHolder;
using test::quitAnswering;

constexpr const char* kChildFolderVariable = "QUORVANE_KEPT_CHILD_DIR";

StorageLocations locationsIn(const QString& folder)
{
    return StorageLocations{folder + QStringLiteral("/Quorvane"), folder + QStringLiteral("/fallback")};
}

// A data folder with one stored project, its biography stored, and a store on it.
class KeptSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        BootedAppStore booted = boot();
        ASSERT_TRUE(booted.store->createProject(QStringLiteral("Alpha")));
        projectId = booted.store->project().id;
        booted.store->setBiography(QStringLiteral("stored"));
        booted.store->saves().flushOnExit();
        ASSERT_EQ(storedBiography(), QStringLiteral("stored"));
    }
    BootedAppStore boot()
    {
        BootedAppStore booted = bootAppStore(locations, defaults);
        kept = unwrittenSavesPath(booted.storage.mediaStore->directory());
        return booted;
    }
    QString storedBiography()
    {
        SQLiteSnapshotRepository reader(std::make_shared<SQLiteDatabase>(locations.databasePath()), locations.mediaFolder());
        return reader.load(projectId).second.biography;
    }
    // A quit beside another program's lock, quitting anyway: the biography is kept.
    void keepBiography(const QString& text)
    {
        BootedAppStore booted = boot();
        booted.store->bootstrapWorkspace();
        DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        booted.store->setBiography(text);
        quitAnswering(*booted.store, [&] { booted.store->quitWithoutWaitingForOtherProgram(); });
        EXPECT_TRUE(writer.letGo());
        ASSERT_TRUE(QFileInfo::exists(kept));
    }
    // The database refuses every section write (as a full disk or an I/O error would), or
    // takes them again.
    void refuseSectionWrites(bool on)
    {
        SQLiteDatabase db(locations.databasePath());
        for (const char* when : {"INSERT", "UPDATE", "DELETE"}) {
            const QString name = QStringLiteral("refuse_%1").arg(QLatin1String(when));
            db.exec(on ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON section_timestamps BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                             .arg(name, QLatin1String(when))
                       : QStringLiteral("DROP TRIGGER %1;").arg(name));
        }
    }
    static QStringList keptBiographies(const QString& path)
    {
        QStringList texts;
        for (const UnwrittenSave& save : readUnwrittenSaves(path)) {
            if (save.section == SaveSection::bio)
                texts.append(save.snapshot.biography);
        }
        return texts;
    }

    QTemporaryDir dir;
    const StorageLocations locations = locationsIn(dir.path());
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    QString projectId;
    QString kept;
};

// Beside another program's lock the edit is on disk by the time the window says that the
// quit waits: a kill then loses nothing. Once the other program lets go the edit is stored
// and the file goes; when the artist quits anyway the file keeps it.
TEST_F(KeptSaves, TheQuitKeepsTheEditBeforeItWaitsAndTheFileGoesOnceItIsWritten)
{
    for (const bool quitAnyway : {false, true}) {
        SCOPED_TRACE(quitAnyway ? "quit anyway" : "the other program lets go");
        const QString typed = quitAnyway ? QStringLiteral("kept for the next start") : QStringLiteral("written at last");
        BootedAppStore booted = boot();
        AppStore& store = *booted.store;
        store.bootstrapWorkspace();
        const QString before = storedBiography();
        DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        store.setBiography(typed);
        QElapsedTimer quit;
        quit.start();
        qint64 toWindowMs = -1;
        EXPECT_EQ(quitAnswering(store,
                                [&] {
                                    toWindowMs = quit.elapsed();
                                    EXPECT_TRUE(keptBiographies(kept).contains(typed));
                                    if (quitAnyway)
                                        store.quitWithoutWaitingForOtherProgram();
                                    else
                                        EXPECT_TRUE(writer.letGo());
                                }),
                  1);
        std::cout << "[ figures  ] quit to its window: " << toWindowMs << " ms\n";
        EXPECT_EQ(QFileInfo::exists(kept), quitAnyway);
        EXPECT_TRUE(writer.letGo());
        EXPECT_EQ(storedBiography(), quitAnyway ? before : typed);
    }
    BootedAppStore next = boot();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(storedBiography(), QStringLiteral("kept for the next start"));
}

// The child: the project open, it reports "ready"; told that another program holds the
// database (a line on its input), it types the biography, reports "refused" once the window
// says that the edit could not be saved, and runs until killed.
TEST(KeptSavesChild, TypesBesideALockUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    const auto report = [](const char* line) {
        std::fprintf(stdout, "%s\n", line);
        std::fflush(stdout);
    };
    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    BootedAppStore booted = bootAppStore(locationsIn(folder), defaults);
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    booted.storage.repository->limitWaitForOtherPrograms(100);
    report("ready");
    char line[16];
    ASSERT_TRUE(std::fgets(line, sizeof line, stdin));
    store.setBiography(QStringLiteral("typed beside the lock"));
    store.flushPendingSaves(false);
    ASSERT_TRUE(test::waitUntil([&] { return store.errorToast().has_value(); }));
    report("refused");
    QEventLoop().exec();  // until killed
}

// An edit refused beside another program's lock, and the program killed as soon as the
// window says so, long before any quit: the next start stores the edit.
TEST_F(KeptSaves, AnEditRefusedBesideALockOutlivesAKillAndTheNextStartStoresIt)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolderVariable), dir.path());
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KeptSavesChild.*")});
    QByteArray reports;
    const auto reported = [&](const QByteArray& line) {
        while (!reports.contains('\n' + line + '\n')) {
            if (!child.waitForReadyRead(test::kHangCeilingMs))
                return false;
            reports += child.readAllStandardOutput();
        }
        return true;
    };
    ASSERT_TRUE(reported("ready")) << reports.toStdString();
    {
        DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        child.write("go\n");
        ASSERT_TRUE(reported("refused")) << reports.toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(test::kHangCeilingMs));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(writer.letGo());
    }
    BootedAppStore next = boot();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(storedBiography(), QStringLiteral("typed beside the lock"));
}

// A quit told not to wait (a termination signal) keeps the edit without waiting for the
// other program's lock even once, and says nothing: the session's stop is not held up.
TEST_F(KeptSaves, AQuitThatMayNotWaitKeepsTheEditWithoutWaitingForTheLock)
{
    BootedAppStore booted = boot();
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    store.setBiography(QStringLiteral("kept at the signal"));
    const int waitsBefore = booted.storage.repository->database().lockWaits();
    QElapsedTimer quit;
    quit.start();
    store.quitWithoutWaitingForOtherProgram();
    EXPECT_EQ(quitAnswering(store, [] {}), 0);
    std::cout << "[ figures  ] quit told not to wait: " << quit.elapsed() << " ms\n";
    EXPECT_EQ(booted.storage.repository->database().lockWaits(), waitsBefore);
    EXPECT_EQ(keptBiographies(kept), QStringList{QStringLiteral("kept at the signal")});
    EXPECT_TRUE(writer.letGo());
}

// Nothing can be kept (the file's place is taken): the quit's window says so, since quitting
// anyway would lose the edit; once the other program lets go the edit is stored.
TEST_F(KeptSaves, AQuitThatCannotKeepTheEditSaysSoInItsWindow)
{
    BootedAppStore booted = boot();
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/in the way")));
    DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    store.setBiography(QStringLiteral("neither written nor kept"));
    EXPECT_EQ(quitAnswering(store,
                            [&] {
                                EXPECT_TRUE(store.quitCannotKeepChanges());
                                EXPECT_TRUE(writer.letGo());
                            }),
              1);
    EXPECT_EQ(storedBiography(), QStringLiteral("neither written nor kept"));
}

// The kept file cannot be used by the next start: its write is refused (as a full disk or an
// I/O error would refuse it), or it was cut short. The start sets it aside, says so with the
// cause and where it lies, and goes on; the edits of that session are not undone by a later
// start.
TEST_F(KeptSaves, AKeptFileTheStartCannotUseIsSetAsideSaidAndNeverWrittenLater)
{
    struct Case {
        const char* name;
        bool refused;  // else cut short
        const char* key;
    };
    for (const Case& c : {Case{"refused", true, "storage.kept.not_written"}, Case{"cut short", false, "storage.kept.unreadable"}}) {
        SCOPED_TRACE(c.name);
        keepBiography(QStringLiteral("kept"));
        QByteArray content;
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            content = file.readAll();
            if (!c.refused)
                ASSERT_TRUE(file.resize(content.size() / 2));
        }
        if (c.refused)
            refuseSectionWrites(true);
        {
            BootedAppStore booted = boot();
            EXPECT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistent);
            EXPECT_FALSE(QFileInfo::exists(kept));
            ASSERT_TRUE(booted.storage.keptSavesSetAside);
            const QString aside = *booted.storage.keptSavesSetAside;
            EXPECT_TRUE(QFileInfo(aside).isFile()) << aside.toStdString();
            if (c.refused)
                EXPECT_EQ(keptBiographies(aside), QStringList{QStringLiteral("kept")});  // nothing lost
            const QString language = booted.store->currentUILanguage();
            // The cause in words, as every storage message says it.
            const QVariantList arguments = c.refused
                ? QVariantList{localizedString(QStringLiteral("storage.write.refused"), language), aside}
                : QVariantList{aside};
            ASSERT_TRUE(booted.store->errorToast());
            EXPECT_EQ(booted.store->errorToast()->text.in(QStringLiteral("en")),
                      fillPlaceholders(localizedString(QString::fromLatin1(c.key), language), arguments, language));
            if (c.refused)
                refuseSectionWrites(false);
            booted.store->bootstrapWorkspace();
            booted.store->setBiography(QStringLiteral("newer"));
            booted.store->saves().flushOnExit();
        }
        BootedAppStore later = boot();
        later.store->bootstrapWorkspace();
        EXPECT_EQ(later.store->snapshot().biography, QStringLiteral("newer"));
        EXPECT_EQ(storedBiography(), QStringLiteral("newer"));
    }
}

// An image added beside another program's lock is kept at the quit with the change that
// names it. When the next start sets the kept changes aside (refused, or cut short), the
// image stays through that start's clean-up and every later one, while the set-aside file
// names it; once that file is gone, the next start removes the image no record names.
TEST_F(KeptSaves, ImagesThatSetAsideChangesNameStayThroughTheStartsAfter)
{
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "cut short");
        QString id;
        {
            BootedAppStore booted = boot();
            AppStore& store = *booted.store;
            store.bootstrapWorkspace();
            DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
            ASSERT_TRUE(test::runAndWait([&](auto done) { store.addArtworkImageData({test::makeImage(40, 30, ".jpg")}, done); }));
            id = store.snapshot().artworks.images.last().id;
            quitAnswering(store, [&] { store.quitWithoutWaitingForOtherProgram(); });
            EXPECT_TRUE(writer.letGo());
        }
        // The original and its web image.
        const auto images = [&] { return QDir(locations.mediaFolder()).entryList({id + QLatin1Char('*')}, QDir::Files); };
        ASSERT_EQ(images().size(), 2);
        if (refused) {
            refuseSectionWrites(true);
        } else {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qsizetype named = file.readAll().indexOf(id.toUtf8());
            ASSERT_GE(named, 0);
            ASSERT_TRUE(file.resize(named + id.size() + 1));
        }
        QString aside;
        {
            BootedAppStore booted = boot();
            ASSERT_TRUE(booted.storage.keptSavesSetAside);
            aside = *booted.storage.keptSavesSetAside;
        }
        EXPECT_EQ(images().size(), 2) << "the start that sets them aside";
        if (refused)
            refuseSectionWrites(false);
        for (int start = 1; start <= 2; ++start) {
            boot();
            EXPECT_EQ(images().size(), 2) << "start " << start << " after";
        }
        ASSERT_TRUE(QFile::remove(aside));
        boot();
        EXPECT_EQ(images(), QStringList());
    }
}

// A damaged database is archived at the start: the changes kept for it go into the archive
// with it, never into the new, empty database, where they would make a partial project.
TEST_F(KeptSaves, AfterARecoveryTheKeptChangesGoIntoTheArchiveWithTheirDatabase)
{
    keepBiography(QStringLiteral("kept for the damaged database"));
    {
        QFile damaged(locations.databasePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
    }
    BootedAppStore booted = boot();
    ASSERT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistentRecovered);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(keptBiographies(*booted.storage.recoveryArchivePath + QStringLiteral("/unwritten-saves.json")),
              QStringList{QStringLiteral("kept for the damaged database")});
    EXPECT_TRUE(booted.storage.repository->fetchProjectList().second.isEmpty());
}

// "Delete all data" killed once its records are gone, before its files: the changes it
// erased are not written back into the emptied database; the removal is finished instead.
TEST_F(KeptSaves, ChangesAWipeErasedDoNotComeBackAfterAKill)
{
    keepBiography(QStringLiteral("erased"));
    {
        const FilesMediaStore media(locations.mediaFolder());
        media.markRemovingAll();
        SQLiteSnapshotRepository repository(std::make_shared<SQLiteDatabase>(locations.databasePath()),
                                            locations.mediaFolder());
        repository.library()->deleteAllData();
    }
    BootedAppStore booted = boot();
    EXPECT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistent);
    EXPECT_FALSE(booted.storage.keptSavesSetAside);
    EXPECT_TRUE(booted.storage.repository->fetchProjectList().second.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(QDir(locations.mediaFolder()).entryList({QStringLiteral(".removing-all")}, QDir::Hidden | QDir::Files).isEmpty());
}

}  // namespace
}  // namespace quorvane
