// Another program holds the database while the program starts: the sqlite3 shell, a
// database browser, a backup or sync tool. A busy database is neither damaged nor missing.

#include "common/OtherProgram.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "storage/StorageStartup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quorvane;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

StorageLocations locationsIn(const QTemporaryDir& dir)
{
    return StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
}

// A data folder as an earlier start leaves it: one stored project.
void storeOneProject(const StorageLocations& locations)
{
    BootedStorage booted = StorageStartup::boot(locations);
    ASSERT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
    Project project;
    project.id = QStringLiteral("p1");
    project.projectName = QStringLiteral("Studio");
    project.projectTitle = QStringLiteral("Studio");
    project.locale = QStringLiteral("en");
    StudioSnapshot snapshot;
    snapshot.statement = QStringLiteral("kept");
    booted.repository->save(project, snapshot);
}

}  // namespace

// A reader inside a read transaction keeps every writer out. A start with nothing to bring
// up to date writes nothing, so it opens the stored data beside the reader.
TEST(BusyDatabaseStart, BesideAReaderOpensTheStoredDataAndWritesNothing)
{
    QTemporaryDir dir;
    const StorageLocations locations = locationsIn(dir);
    storeOneProject(locations);
    const QByteArray before = readFile(locations.databasePath());

    test::DatabaseHolder reader(locations.databasePath(), QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
    ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
    {
        BootedStorage booted = StorageStartup::boot(locations);
        EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
        EXPECT_FALSE(QFileInfo::exists(locations.fallbackMediaFolder));
        ASSERT_TRUE(booted.repository);
        EXPECT_EQ(booted.repository->load(QStringLiteral("p1")).second.statement, QStringLiteral("kept"));
    }
    EXPECT_EQ(readFile(locations.databasePath()), before);
    EXPECT_TRUE(reader.letGo());
}

// The damage mark stays until its check has run: a check that met another program's lock
// tells nothing about the file.
TEST(BusyDatabaseStart, TheDamageMarkStaysWhileItsCheckCannotRun)
{
    QTemporaryDir dir;
    const StorageLocations locations = locationsIn(dir);
    storeOneProject(locations);
    const QString mark = databaseDamageMarkerPath(locations.databasePath());
    QFile(mark).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFileInfo::exists(mark));

    test::DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    EXPECT_NE(StorageStartup::inspectDatabaseFile(locations.databasePath()),
              StorageStartup::DatabaseCondition::notDamaged);
    EXPECT_THROW(StorageStartup::makePersistentStorage(locations), PersistentStoreBootError);
    EXPECT_TRUE(QFileInfo::exists(mark));
    EXPECT_TRUE(writer.letGo());

    // Once the other program has let go, the check runs: the file is sound, the mark goes.
    const OpenedStorage opened = StorageStartup::makePersistentStorage(locations);
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(opened.repository->load(QStringLiteral("p1")).second.statement, QStringLiteral("kept"));
}
