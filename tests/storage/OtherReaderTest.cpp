// Another program reads the database while the program writes it: the sqlite3 shell, a
// backup or sync tool. Its locks and the program's must keep each other's writes whole.

#include "common/OtherProgram.h"
#include "storage/SQLiteSnapshotRepository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>

#include <chrono>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// In a forked child: opens the database again and again, read-write and read-only in turn,
// and reads every image, until the parent closes `stop`. Reports on `ready` once it has read.
[[noreturn]] void readInALoop(const QByteArray& path, int ready, int stop)
{
    bool reported = false;
    for (int round = 0;; ++round) {
        sqlite3* db = nullptr;
        const int flags = round % 2 ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) == SQLITE_OK) {
            sqlite3_stmt* read = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*), sum(length(blob)) FROM media", -1, &read, nullptr) == SQLITE_OK
                && sqlite3_step(read) == SQLITE_ROW && !reported) {
                reported = write(ready, "r", 1) == 1;
            }
            sqlite3_finalize(read);
        }
        sqlite3_close(db);
        char byte = 0;
        if (read(stop, &byte, 1) == 0)  // the parent closed its end
            _exit(0);
    }
}

// Forked before this process uses SQLite: the child must share none of its state.
struct Reader {
    pid_t pid = -1;
    int ready = -1;
    int stop = -1;

    explicit Reader(const QString& databasePath)
    {
        int readyPipe[2];
        int stopPipe[2];
        if (pipe(readyPipe) != 0 || pipe(stopPipe) != 0)
            return;
        const QByteArray path = QFile::encodeName(databasePath);
        pid = fork();
        if (pid == 0) {
            close(readyPipe[0]);
            close(stopPipe[1]);
            fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
            readInALoop(path, readyPipe[1], stopPipe[0]);
        }
        close(readyPipe[1]);
        close(stopPipe[0]);
        ready = readyPipe[0];
        stop = stopPipe[1];
    }

    // Waits for the child's report that it has read the database.
    bool awaitReading()
    {
        char byte = 0;
        return pid > 0 && ::read(ready, &byte, 1) == 1;
    }

    // The child's exit status; -1 when it did not end by itself.
    int finish()
    {
        close(ready);
        close(stop);
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
};

// Two of the default size in one save spill the transaction's pages into the file before its commit.
QByteArray imageBytes(int seed, qsizetype size = 1200 * 1024)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(quint32(seed)).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

}  // namespace

TEST(OtherReader, SavesWhileAnotherProgramReadsAreAllStoredAndTheFileStaysWhole)
{
    QTemporaryDir dir;
    Reader reader(dir.filePath(QStringLiteral("quorvane.sqlite")));  // before the repository opens it
    ASSERT_GT(reader.pid, 0);
    const QString databasePath = dir.filePath(QStringLiteral("quorvane.sqlite"));
    const QString mediaDir = dir.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(mediaDir));
    auto repo = std::make_shared<SQLiteSnapshotRepository>(std::make_shared<SQLiteDatabase>(databasePath), mediaDir);
    Project project;
    project.id = QStringLiteral("p1");
    project.projectName = QStringLiteral("p1");
    project.locale = QStringLiteral("en");
    StudioSnapshot snapshot;
    repo->save(project, snapshot);
    ASSERT_TRUE(reader.awaitReading());

    constexpr int kRounds = 12;
    QStringList failures;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const int n = round * 2 + i;
            Artwork a;
            a.id = QStringLiteral("a%1").arg(n);
            a.title = a.id;
            a.mimeType = QStringLiteral("image/jpeg");
            QFile image(QDir(mediaDir).filePath(a.id + QStringLiteral("_orig.jpg")));
            ASSERT_TRUE(image.open(QIODevice::WriteOnly) && image.write(imageBytes(n)) > 0);
            a.imagePath = image.fileName();
            snapshot.artworks.images.append(a);
        }
        try {
            repo->saveSection(SaveSection::artworks, project, snapshot);
        } catch (const std::exception& e) {
            failures.append(QString::fromUtf8(e.what()));
        }
    }
    // The program quits while the other one still reads.
    repo.reset();
    EXPECT_EQ(reader.finish(), 0);
    EXPECT_EQ(failures, QStringList());

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))), QByteArray("ok"));
    sqlite3_finalize(check);

    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT a.id, m.blob FROM project_artworks pa JOIN artworks a ON a.id = pa.artworkId "
                                 "LEFT JOIN media m ON m.artworkId = a.id WHERE pa.projectId = 'p1' ORDER BY pa.sortIndex",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    int n = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))), QByteArray("a") + QByteArray::number(n));
        const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(rows, 1)), sqlite3_column_bytes(rows, 1));
        EXPECT_TRUE(blob == imageBytes(n)) << "artwork " << n;
        ++n;
    }
    sqlite3_finalize(rows);
    EXPECT_EQ(n, kRounds * 2);
}

// Another program keeps a read transaction open while the program stores many images with
// a small page cache, so that every image spills pages and needs the exclusive lock: the
// write waits one limit per try, not one per image, gives up as busy, and is stored whole
// once the reader lets go.
TEST(OtherReader, AWriteOfManyImagesBesideAReadTransactionGivesUpAfterAFewLimits)
{
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("quorvane.sqlite"));
    const QString mediaDir = dir.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(mediaDir));
    auto database = std::make_shared<SQLiteDatabase>(databasePath);
    database->exec(QStringLiteral("PRAGMA cache_size = 16;"));
    SQLiteSnapshotRepository repo(database, mediaDir);

    constexpr int kImages = 24;
    constexpr qsizetype kImageSize = 160 * 1024;
    Project project;
    project.id = QStringLiteral("p1");
    project.projectName = QStringLiteral("p1");
    project.locale = QStringLiteral("en");
    StudioSnapshot snapshot;
    for (int n = 0; n < kImages; ++n) {
        Artwork a;
        a.id = QStringLiteral("a%1").arg(n);
        a.title = a.id;
        a.mimeType = QStringLiteral("image/jpeg");
        QFile image(QDir(mediaDir).filePath(a.id + QStringLiteral("_orig.jpg")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly) && image.write(imageBytes(n, kImageSize)) > 0);
        a.imagePath = image.fileName();
        snapshot.artworks.images.append(a);
    }

    constexpr int kLimitMs = 100;
    repo.limitWaitForOtherPrograms(kLimitMs);
    test::DatabaseHolder reader(databasePath, QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
    ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
    const int waitsBefore = database->lockWaits();
    try {
        repo.importProject(project, snapshot, {});
        ADD_FAILURE() << "the write went through beside the reader";
    } catch (const StorageError& error) {
        EXPECT_TRUE(error.isDatabaseBusy()) << error.what();
    }
    // Three tries, each of at most one limit of waits however many images it holds.
    const int waits = database->lockWaits() - waitsBefore;
    EXPECT_GT(waits, 0);
    EXPECT_LE(waits, 3 * kLimitMs / SQLiteDatabase::kLockWaitStepMs);

    ASSERT_TRUE(reader.letGo());
    repo.importProject(project, snapshot, {});
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT artworkId, blob FROM media", -1, &rows, nullptr), SQLITE_OK);
    int n = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const QByteArray id(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
        const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(rows, 1)), sqlite3_column_bytes(rows, 1));
        EXPECT_TRUE(blob == imageBytes(id.mid(1).toInt(), kImageSize)) << id.constData();
        ++n;
    }
    sqlite3_finalize(rows);
    EXPECT_EQ(n, kImages);
}

// A transaction whose own work outlasts the limit still waits for a reader at its commit:
// only the waits count against the limit, and they are bounded by it.
TEST(OtherReader, ATransactionsOwnWorkDoesNotUseUpItsWaitForTheLock)
{
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("quorvane.sqlite"));
    SQLiteDatabase database(databasePath);
    // Pages are kept in memory until the commit: no spill on the way needs the reader's lock.
    database.exec(QStringLiteral("CREATE TABLE rows(n INTEGER); PRAGMA cache_size = -65536;"));
    constexpr int kLimitMs = 100;
    database.setBusyTimeout(kLimitMs);
    test::DatabaseHolder reader(databasePath, QStringLiteral("BEGIN; SELECT count(*) FROM rows;"));
    ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();

    database.beginTransaction(QStringLiteral("BEGIN IMMEDIATE;"));
    // Rows written until more than the limit has passed since BEGIN.
    const auto outlasted = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kLimitMs);
    while (std::chrono::steady_clock::now() < outlasted)
        database.exec(QStringLiteral("INSERT INTO rows VALUES(1);"));
    const int waitsBefore = database.lockWaits();
    try {
        database.endTransaction(QStringLiteral("COMMIT;"));
        ADD_FAILURE() << "the commit went through beside the reader";
    } catch (const StorageError& error) {
        EXPECT_TRUE(error.isDatabaseBusy()) << error.what();
    }
    const int waits = database.lockWaits() - waitsBefore;
    EXPECT_GT(waits, 0);
    EXPECT_LE(waits, kLimitMs / SQLiteDatabase::kLockWaitStepMs);
    database.exec(QStringLiteral("ROLLBACK;"));
    EXPECT_TRUE(reader.letGo());
}
