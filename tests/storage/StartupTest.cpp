/*
 * Tests how storage starts: normally, beside a running instance, with a damaged database, and with
 * folders that cannot be used. Each test lays out files in its own temporary folder, boots or
 * calls one startup step, then checks both the reported outcome and what is left on disk. The
 * returned object owns the instance lock, so a test keeps it alive for as long as the instance
 * should count as running. Files are read back byte by byte, because a start that fails must leave
 * the user's data as it was.
 */
#include "storage/SQLiteSnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/StorageStartup.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace quorvane;

namespace {

// Opening for writing empties an existing file, so a second call replaces the contents. A failed
// assertion leaves only this helper; the calling test goes on, marked as failed.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The bytes follow from position and seed alone, so a run can be repeated. Seed 1 gives 1, 32, 63
// and so on, modulo 256, which is not how a SQLite file begins.
QByteArray garbage(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + seed) & 0xff);
    }
    return bytes;
}

QStringList entries(const QString& folder)
{
    // Hidden entries are included so that stray files cannot go unnoticed, and the sorting lets
    // tests compare with a fixed list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Creates a small healthy database with one table of data.
void makeHealthyDatabase(const QString& path, int rows = 10)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    std::string sql = "CREATE TABLE t(x TEXT);";
    for (int i = 0; i < rows; ++i) {
        sql += "INSERT INTO t VALUES(hex(randomblob(200)));";
    }
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

int rowCount(const QString& path)
{
    sqlite3* db = nullptr;
    // Stays at -1 when the file cannot be opened or the query fails, which no real count can
    // equal.
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "SELECT COUNT(*) FROM t",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                // Any other value would make sqlite3_exec stop with an error.
                return 0;
            },
            &count, nullptr);
    }
    sqlite3_close(db);
    return count;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // The paths are only named here, not created. Tests that need something in place before
        // the start create the folder themselves.
        locations.supportFolder = temp.path() + "/support/Quorvane";
        locations.fallbackMediaFolder = temp.path() + "/run/Quorvane-fallback-media";
    }

    // The folder outlives the local variables of a test, so repositories and locks opened there
    // are gone before it is deleted.
    QTemporaryDir temp;
    StorageLocations locations;
};

}  // namespace

TEST_F(StartupTest, FreshStartOpensPersistentStorage)
{
    BootedStorage booted = StorageStartup::boot(locations);
    EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
    EXPECT_FALSE(booted.isFallback);
    EXPECT_FALSE(booted.toastKey.has_value());
    ASSERT_TRUE(booted.repository && booted.mediaStore);
    EXPECT_EQ(booted.mediaStore->directory(), locations.mediaFolder());
    EXPECT_TRUE(QFileInfo(locations.mediaFolder() + "/derived_web/pdfthumb").isDir());
    EXPECT_TRUE(QFileInfo(locations.databasePath()).isFile());
    ASSERT_TRUE(booted.instanceLock && booted.instanceLock->isLocked());
    // The schema is in place on the real file.
    auto list = booted.repository->fetchProjectList();
    EXPECT_TRUE(list.second.isEmpty());
}

TEST_F(StartupTest, SecondInstanceFailsAndTouchesNothing)
{
    BootedStorage first = StorageStartup::boot(locations);
    ASSERT_EQ(first.outcome, BootedStorage::Outcome::persistent);
    // Taken while the first instance is running, to show that the refused start does not write to
    // the database.
    const QByteArray before = readFile(locations.databasePath());

    try {
        StorageStartup::boot(locations);
        FAIL() << "second boot succeeded";
    } catch (const StorageBootFailure& failure) {
        EXPECT_EQ(failure.kind(), StorageBootFailure::Kind::alreadyRunning);
        EXPECT_TRUE(failure.message().contains(locations.supportFolder));
    }
    EXPECT_EQ(readFile(locations.databasePath()), before);
    // A database that is in use must not be mistaken for a damaged one and moved away.
    EXPECT_FALSE(QFileInfo::exists(locations.supportFolder + "/Recovery"));

    // Once the first instance is gone its lock is released and a new start succeeds.
    first = BootedStorage{};
    // The assignment above drops everything the first instance held, including its lock. Without
    // it this start would be refused like the second one.
    EXPECT_EQ(StorageStartup::boot(locations).outcome, BootedStorage::Outcome::persistent);
}

TEST_F(StartupTest, InstanceLockAgesOnlyWithItsProcess)
{
    // A lock left by a process that is gone does not block the start.
    ASSERT_TRUE(QDir().mkpath(locations.supportFolder));
    // The first line is the process id. This one is far above the largest id Linux hands out,
    // 4194304, so no process can have it.
    writeFile(locations.lockFilePath(), "2147483000\nquorvane\n\n");
    BootedStorage booted = StorageStartup::boot(locations);
    EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistent);

    // A live instance's lock stays valid however old its file is.
    QFile lockFile(locations.lockFilePath());
    // ReadWrite does not empty the file, so the running instance's lock data stays in place while
    // its time is changed.
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    // An hour is well beyond the 30 seconds after which QLockFile treats a lock as stale by
    // default, so with that default the start below would succeed.
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    lockFile.close();
    EXPECT_THROW(StorageStartup::boot(locations), StorageBootFailure);
}

TEST_F(StartupTest, DamagedDatabaseIsArchivedWithVerifiedManifest)
{
    ASSERT_TRUE(QDir().mkpath(locations.supportFolder));
    const QByteArray dbBytes = garbage(5000, 1);
    writeFile(locations.databasePath(), dbBytes);
    // An older archive stays beside the new one.
    ASSERT_TRUE(QDir().mkpath(locations.supportFolder + "/Recovery/sqlite-recovery-1-OLD"));

    BootedStorage booted = StorageStartup::boot(locations);
    ASSERT_EQ(booted.outcome, BootedStorage::Outcome::persistentRecovered);
    ASSERT_TRUE(booted.recoveryArchivePath.has_value());
    const QString archive = *booted.recoveryArchivePath;
    // The user is told where the old data went: the archive's path is the message's only argument.
    EXPECT_EQ(booted.toastKey, StorageStartup::kRecoveryToastKey);
    EXPECT_EQ(booted.toastArguments, QVariantList({archive}));

    const QString name = QFileInfo(archive).fileName();
    // The name ends in the time in milliseconds, 13 digits, and a UUID in capital letters.
    EXPECT_TRUE(QRegularExpression("^sqlite-recovery-\\d{13}-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    EXPECT_EQ(QFileInfo(archive).absolutePath(), QFileInfo(locations.supportFolder + "/Recovery").absoluteFilePath());
    // The older archive and the new one; recovery neither reuses nor removes what is already
    // there.
    EXPECT_EQ(entries(locations.supportFolder + "/Recovery").size(), 2);
    // No -wal or -shm file existed, so the archive holds just the database and the manifest. The
    // manifest does not list itself, which is why one entry is expected below.
    EXPECT_EQ(entries(archive), QStringList({"manifest.json", "quorvane.sqlite"}));
    EXPECT_EQ(readFile(archive + "/quorvane.sqlite"), dbBytes);

    const nlohmann::json manifest = nlohmann::json::parse(readFile(archive + "/manifest.json").toStdString());
    EXPECT_EQ(manifest.at("formatVersion"), 1);
    EXPECT_EQ(manifest.at("originalDatabasePath").get<std::string>(), locations.databasePath().toStdString());
    // The size is asserted first because indexing a constant JSON array beyond its end is
    // undefined behavior.
    ASSERT_EQ(manifest.at("files").size(), 1u);
    EXPECT_EQ(manifest["files"][0].at("name"), "quorvane.sqlite");
    EXPECT_EQ(manifest["files"][0].at("byteSize").get<std::uint64_t>(), std::uint64_t(dbBytes.size()));
    // The creation time in the manifest is the instant of the folder name.
    const auto created = Instant::fromIso8601(QString::fromStdString(manifest.at("createdAt").get<std::string>()));
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(manifest["createdAt"].get<std::string>()))
                    .hasMatch());
    // Split at the hyphens, the name has sqlite in field 0, recovery in field 1 and the
    // milliseconds in field 2.
    const qint64 folderMs = name.section('-', 2, 2).toLongLong();
    // The manifest keeps whole seconds only, so both sides are cut to seconds: 1717243200123 would
    // compare as 1717243200.
    EXPECT_EQ(created->millisecondsSince1970() / 1000, folderMs / 1000);

    // A fresh, working database replaced the damaged one.
    EXPECT_EQ(StorageStartup::inspectDatabaseFile(locations.databasePath()),
              StorageStartup::DatabaseCondition::notDamaged);
    EXPECT_NE(readFile(locations.databasePath()), dbBytes);
    auto list = booted.repository->fetchProjectList();
    EXPECT_TRUE(list.second.isEmpty());
}

TEST_F(StartupTest, MediaFailureFallsBackAndLeavesDatabase)
{
    ASSERT_TRUE(QDir().mkpath(locations.supportFolder));
    makeHealthyDatabase(locations.databasePath());
    // A plain file at this path keeps the media folder from being created, while the database
    // beside it is healthy.
    writeFile(locations.mediaFolder(), "a file where the media folder belongs");

    BootedStorage booted = StorageStartup::boot(locations);
    EXPECT_EQ(booted.outcome, BootedStorage::Outcome::fallback);
    EXPECT_TRUE(booted.isFallback);
    EXPECT_EQ(booted.toastKey, StorageStartup::kFallbackToastKey);
    EXPECT_TRUE(booted.toastArguments.isEmpty());
    EXPECT_EQ(booted.mediaStore->directory(), locations.fallbackMediaFolder);
    // Trouble with the media folder must not count as database damage: there is no archive, and
    // the ten rows are still in place.
    EXPECT_FALSE(QFileInfo::exists(locations.supportFolder + "/Recovery"));
    EXPECT_EQ(rowCount(locations.databasePath()), 10);
}

TEST_F(StartupTest, InspectionTellsDamageFromOtherStates)
{
    const QString missing = temp.path() + "/missing.sqlite";
    EXPECT_EQ(StorageStartup::inspectDatabaseFile(missing), StorageStartup::DatabaseCondition::missing);
    // Opening a missing path with SQLite's default flags would create the file; looking at it must
    // not.
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString junk = temp.path() + "/junk.sqlite";
    writeFile(junk, garbage(4096, 3));
    EXPECT_EQ(StorageStartup::inspectDatabaseFile(junk), StorageStartup::DatabaseCondition::damaged);

    const QString healthy = temp.path() + "/healthy.sqlite";
    makeHealthyDatabase(healthy, 200);
    EXPECT_EQ(StorageStartup::inspectDatabaseFile(healthy), StorageStartup::DatabaseCondition::notDamaged);

    // A valid header with a scrambled page in the middle.
    const QString broken = temp.path() + "/broken.sqlite";
    QByteArray bytes = readFile(healthy);
    // The 200 rows hold 400 characters each, about 80000 in all, so the file is well above these
    // 16384 bytes and the page replaced below lies inside it.
    ASSERT_GT(bytes.size(), 4096 * 4);
    // Bytes 8192 to 12287 are overwritten, the third page at SQLite's usual page size of 4096. The
    // length stays the same and the header in the first page is untouched, so checking the header
    // alone would not find the damage.
    bytes.replace(4096 * 2, 4096, garbage(4096, 9));
    writeFile(broken, bytes);
    EXPECT_EQ(StorageStartup::inspectDatabaseFile(broken), StorageStartup::DatabaseCondition::damaged);
}

TEST_F(StartupTest, ArchiveHandlesMissingFilesAndExistingFolders)
{
    const QString db = temp.path() + "/db/quorvane.sqlite";
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/db"));
    // A fixed time makes the folder names predictable. It is 123 milliseconds past noon UTC on 1
    // June 2024, and the manifest below drops the fraction.
    const Instant at = Instant::fromMillisecondsSince1970(1717243200123);

    // With no database there is nothing to archive: the result is empty, and not even the Recovery
    // folder is created.
    EXPECT_EQ(StorageStartup::archiveForRecovery(db, std::nullopt, at, "ID"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/db/Recovery"));

    writeFile(db, "only the database");
    const QString root = temp.path() + "/roots";
    ASSERT_TRUE(QDir().mkpath(root + "/sqlite-recovery-1717243200123-TAKEN"));
    // An existing folder of the same name is an error, not a place to add files. The database must
    // still be where it was, and the existing folder must stay empty.
    EXPECT_THROW(StorageStartup::archiveForRecovery(db, root, at, "TAKEN"), StorageError);
    EXPECT_EQ(readFile(db), QByteArray("only the database"));
    EXPECT_EQ(entries(root + "/sqlite-recovery-1717243200123-TAKEN"), QStringList());

    const auto archive = StorageStartup::archiveForRecovery(db, root, at, "ABC");
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(*archive, root + "/sqlite-recovery-1717243200123-ABC");
    // The file is moved, not copied, so the path is free for a new database.
    EXPECT_FALSE(QFileInfo::exists(db));
    const nlohmann::json manifest = nlohmann::json::parse(readFile(*archive + "/manifest.json").toStdString());
    EXPECT_EQ(manifest.at("createdAt"), "2024-06-01T12:00:00Z");
    ASSERT_EQ(manifest.at("files").size(), 1u);
    // The text written above has 17 characters.
    EXPECT_EQ(manifest["files"][0].at("byteSize"), 17);

    // All three files, in the order database, "-wal", "-shm".
    writeFile(db, "db");
    // The -shm file is created first and also sorts first by name, so the order checked below can
    // come neither from creation nor from the alphabet.
    writeFile(db + "-shm", "shm!");
    writeFile(db + "-wal", "wal");
    const auto full = StorageStartup::archiveForRecovery(db, std::nullopt, at, "FULL");
    ASSERT_TRUE(full.has_value());
    // Without a given root, the archive goes into a Recovery folder beside the database.
    EXPECT_EQ(*full, temp.path() + "/db/Recovery/sqlite-recovery-1717243200123-FULL");
    EXPECT_EQ(entries(temp.path() + "/db"), QStringList({"Recovery"}));
    EXPECT_EQ(readFile(*full + "/quorvane.sqlite-shm"), QByteArray("shm!"));
    const nlohmann::json three = nlohmann::json::parse(readFile(*full + "/manifest.json").toStdString());
    ASSERT_EQ(three.at("files").size(), 3u);
    EXPECT_EQ(three["files"][0].at("name"), "quorvane.sqlite");
    EXPECT_EQ(three["files"][1].at("name"), "quorvane.sqlite-wal");
    EXPECT_EQ(three["files"][1].at("byteSize"), 3);
    EXPECT_EQ(three["files"][2].at("name"), "quorvane.sqlite-shm");
    EXPECT_EQ(three["files"][2].at("byteSize"), 4);
}

TEST_F(StartupTest, FileComparisonStreamsWholeFiles)
{
    const QString a = temp.path() + "/a";
    const QString b = temp.path() + "/b";
    // Three MiB and five bytes, so the file does not end on a round block size.
    QByteArray big = garbage(3 * 1024 * 1024 + 5, 4);
    writeFile(a, big);
    writeFile(b, big);
    EXPECT_TRUE(StorageStartup::filesHaveIdenticalContents(a, b));
    EXPECT_EQ(StorageStartup::fileSize(a), quint64(big.size()));
    // Flipping one bit is certain to change the last byte while the size stays equal. Only a
    // comparison that reads to the very end can notice it.
    big[big.size() - 1] = char(big.at(big.size() - 1) ^ 1);
    writeFile(b, big);
    EXPECT_FALSE(StorageStartup::filesHaveIdenticalContents(a, b));
    // The shorter file matches the start of the other exactly, so the difference lies in the
    // length alone.
    writeFile(b, big.left(1024));
    EXPECT_FALSE(StorageStartup::filesHaveIdenticalContents(a, b));
    // A file that cannot be read raises an error, since a plain false would look like a real
    // difference.
    EXPECT_THROW(StorageStartup::filesHaveIdenticalContents(a, temp.path() + "/none"), StorageError);
    EXPECT_THROW(StorageStartup::fileSize(temp.path() + "/none"), StorageError);
}

TEST_F(StartupTest, FallbackMediaFolderIsPrivateAndReused)
{
    {
        // The first storage is gone at the end of the block, but its folder and the file in it
        // must remain for the next one.
        OpenedStorage first = StorageStartup::makeFallbackStorage(locations);
        writeFile(first.mediaStore->directory() + "/a_orig.jpg", "kept");
    }
    OpenedStorage second = StorageStartup::makeFallbackStorage(locations);
    EXPECT_EQ(second.mediaStore->directory(), locations.fallbackMediaFolder);
    EXPECT_EQ(readFile(locations.fallbackMediaFolder + "/a_orig.jpg"), QByteArray("kept"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(locations.fallbackMediaFolder).constData(), &info), 0);
    // The mask keeps only the permission bits. The expected 0700 lets the owner in and no one
    // else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder others may enter is made owner-only before use.
    ASSERT_EQ(::chmod(QFile::encodeName(locations.fallbackMediaFolder).constData(), 0777), 0);
    // The returned storage is dropped at once; only the folder's permissions matter here.
    StorageStartup::makeFallbackStorage(locations);
    ASSERT_EQ(::stat(QFile::encodeName(locations.fallbackMediaFolder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted at the fixed name is not followed: a fresh private folder is used.
    StorageLocations planted = locations;
    planted.fallbackMediaFolder = temp.path() + "/run/planted";
    const QString target = temp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(target));
    // The link points to a real, usable folder, so following it would work and would leave traces
    // in the target.
    ASSERT_TRUE(QFile::link(target, planted.fallbackMediaFolder));
    OpenedStorage third = StorageStartup::makeFallbackStorage(planted);
    EXPECT_NE(third.mediaStore->directory(), planted.fallbackMediaFolder);
    // An empty target shows that nothing was written through the link.
    EXPECT_EQ(entries(target), QStringList());
    ASSERT_EQ(::stat(QFile::encodeName(third.mediaStore->directory()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The test did not choose where this folder lies, so it removes it itself and does not rely on
    // the fixture.
    QDir(third.mediaStore->directory()).removeRecursively();
}

TEST_F(StartupTest, StandardFallbackFolderIsNotASharedFixedName)
{
    const QString folder = StorageLocations::privateFallbackMediaFolder();
    // The system's temporary folder is often shared between users, and a name fixed in advance
    // could already be taken there by another one.
    EXPECT_NE(folder, QDir::tempPath() + "/Quorvane-fallback-media");
}

TEST_F(StartupTest, FailingFallbackStopsWithTheMessage)
{
    // A plain file cannot contain folders, so neither path below it can be created. The normal
    // start fails first, then the fallback, which leaves boot nothing to return.
    writeFile(temp.path() + "/blocker", "x");
    locations.supportFolder = temp.path() + "/blocker/Quorvane";
    locations.fallbackMediaFolder = temp.path() + "/blocker/run/media";
    try {
        StorageStartup::boot(locations);
        FAIL() << "boot succeeded";
    } catch (const StorageBootFailure& failure) {
        EXPECT_EQ(failure.kind(), StorageBootFailure::Kind::fallbackFailed);
        EXPECT_TRUE(failure.message().startsWith(StorageStartup::kBootFailurePrefix));
        // The message has to say more than the fixed prefix, so the cause reaches the user.
        EXPECT_GT(failure.message().size(), StorageStartup::kBootFailurePrefix.size());
    }
}
