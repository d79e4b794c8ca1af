/*
 * Boots a whole app store on folders inside a temporary directory and checks what a start finds
 * there: data left by an earlier launch, a database locked by another program, or a damaged file.
 * An earlier launch is played by an inner scope whose store is flushed and destroyed before the
 * next boot on the same locations and defaults. Booting comes first and bootstrapWorkspace()
 * second; the stored project is checked only after the latter.
 */
#include "store/AppBoot.h"
#include "common/OtherProgram.h"
#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include "model/LocalizedStrings.h"
#include "store/SaveScheduler.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace quorvane {
namespace {

// Builds paths only and creates nothing. The same directory gives equal locations on each call,
// which lets a second boot find the first one's data.
StorageLocations locationsIn(const QTemporaryDir& dir)
{
    return StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
}

TEST(AppBoot, CreatesTheStoreOnThePersistentStorageAcrossLaunches)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    QString projectId;
    {
        BootedAppStore booted = bootAppStore(locationsIn(dir), defaults);
        ASSERT_TRUE(booted.store);
        EXPECT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistent);
        EXPECT_FALSE(booted.store->errorToast());
        ASSERT_TRUE(booted.store->createProject(QStringLiteral("Alpha")));
        projectId = booted.store->project().id;
        booted.store->setArtistStatement(QStringLiteral("kept"));
        // The next boot shares no memory with this store, so the statement has to be on disk
        // before the scope ends.
        booted.store->saves().flushOnExit();
    }
    BootedAppStore second = bootAppStore(locationsIn(dir), defaults);
    second.store->bootstrapWorkspace();
    EXPECT_EQ(second.store->project().id, projectId);
    EXPECT_EQ(second.store->snapshot().statement, QStringLiteral("kept"));
}

// Another program takes the database just after it was opened: the start's reads wait in the
// start's busy window and go on once the artist (or the window) tries again; the library is
// never shown empty for it. An artist who quits there is asked once, and nothing opens.
TEST(AppBoot, TheStartsReadsWaitForALockTakenAfterTheOpening)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    const StorageLocations locations = locationsIn(dir);
    QString projectId;
    {
        BootedAppStore first = bootAppStore(locations, defaults);
        ASSERT_TRUE(first.store->createProject(QStringLiteral("Alpha")));
        projectId = first.store->project().id;
        first.store->setArtistStatement(QStringLiteral("kept"));
        first.store->saves().flushOnExit();
    }
    for (const bool tryAgain : {true, false}) {
        SCOPED_TRACE(tryAgain ? "tries again" : "quits");
        // Declared before the boot because the callback captures it by reference, but filled only
        // afterwards: the boot itself must meet no lock.
        std::optional<test::DatabaseHolder> writer;
        int asked = 0;
        BootedAppStore booted = bootAppStore(locations, defaults, [&] {
            ++asked;
            if (tryAgain) {
                EXPECT_TRUE(writer->letGo());
            }
            return tryAgain;
        });
        writer.emplace(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer->holds()) << writer->failure().toStdString();
        booted.store->bootstrapWorkspace();
        // One question in either pass: answering true comes after the lock is released, so the
        // repeated read succeeds, and answering false ends the waiting.
        EXPECT_EQ(asked, 1);
        if (tryAgain) {
            EXPECT_EQ(booted.store->project().id, projectId);
            EXPECT_EQ(booted.store->snapshot().statement, QStringLiteral("kept"));
            EXPECT_FALSE(booted.store->isProjectShellActive());
            EXPECT_FALSE(booted.store->errorToast());
        } else {
            // The lock is still held here, so the stored project cannot have been opened.
            EXPECT_NE(booted.store->project().id, projectId);
            EXPECT_TRUE(writer->letGo());
        }
    }
}

TEST(AppBoot, ShowsTheRecoveryToastOnTheNewStore)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    const StorageLocations locations = locationsIn(dir);
    // QFile creates the file but not its missing parent folders.
    QDir().mkpath(locations.supportFolder);
    QFile damaged(locations.databasePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // An SQLite file starts with a fixed header text, so 8192 bytes of 'x' cannot be read as a
    // database.
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    // Set before the boot, since lastErrorMessage() is compared with the English text below.
    defaults.setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));

    BootedAppStore booted = bootAppStore(locations, defaults);
    ASSERT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistentRecovered);
    ASSERT_TRUE(booted.store->errorToast());
    EXPECT_EQ(booted.store->errorToast()->style, ToastStyle::error);
    const QString expected = fillPlaceholders(localizedString(StorageStartup::kRecoveryToastKey, QStringLiteral("en")),
                                              booted.storage.toastArguments, QStringLiteral("en"));
    ASSERT_EQ(booted.storage.toastArguments.size(), 1);
    EXPECT_TRUE(booted.storage.recoveryArchivePath);
    EXPECT_EQ(booted.store->errorToast()->text.in(QStringLiteral("en")), expected);
    EXPECT_EQ(booted.store->lastErrorMessage(), expected);
}

}  // namespace
}  // namespace quorvane
