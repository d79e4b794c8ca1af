/*
 * Tests the SQLite wrapper and the schema migration against in-memory databases and real files.
 * The blob tests derive each row's bytes from its id, write them through the wrapper, then compare
 * them with what a separate read-only connection finds on disk. They rely on ids that run from 0
 * without gaps, because the expected rows are rebuilt from a count alone. The schema tests run the
 * migration on empty, old and already migrated databases, and compare full dumps to show that a
 * repeat changes nothing.
 */
#include "StorageTestSupport.h"

#include "storage/Schema.h"
#include "storage/SQLiteDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <sys/resource.h>

using namespace quorvane;
using storagetest::count;
using storagetest::dumpDatabase;

namespace {

// Returns a copy of the error so that the caller can check its fields after the throw. If nothing
// is thrown, the test is marked as failed but goes on with a blank error. Exceptions of other
// types pass through.
template <class F>
StorageError captureError(F&& f)
{
    try {
        f();
    } catch (const StorageError& error) {
        return error;
    }
    ADD_FAILURE() << "no StorageError thrown";
    return StorageError(QString(), 0, QString());
}

// Image-sized bytes that differ from row to row.
QByteArray blobFor(int row, qsizetype size)
{
    // The size must be a multiple of 4: fillRange writes size / 4 whole words, and leftover bytes
    // would stay uninitialized and differ between calls. For 300 * 1024 bytes that is 76800 words.
    // The row seeds the generator, so the same row and size give the same bytes again, which lets
    // expected values be computed instead of stored.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(quint32(row)).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Inserts the half-open range, so 4 to 40 adds 36 rows with ids 4 to 39. It starts no transaction:
// inside an open one the rows belong to it, otherwise each insert commits by itself.
void insertBlobs(SQLiteDatabase& db, int from, int to, qsizetype size)
{
    for (int row = from; row < to; ++row) {
        SQLiteStatement insert = db.prepare(QStringLiteral("INSERT INTO t(id, b) VALUES(?, ?)"));
        insert.bindInt64(1, row).bindBlob(2, blobFor(row, size));
        insert.stepExpectingDone();
    }
}

// The rows from..to in a transaction of their own.
void commitBlobs(SQLiteDatabase& db, int from, int to, qsizetype size)
{
    // SQLite does not nest BEGIN, so this must not be called while a transaction is open;
    // insertBlobs is used directly there. If an insert throws, COMMIT is skipped and the caller
    // has to deal with a transaction that may still be open.
    db.exec(QStringLiteral("BEGIN;"));
    insertBlobs(db, from, to, size);
    db.exec(QStringLiteral("COMMIT;"));
}

// The rows as another connection, which writes nothing, finds them on disk; empty when the
// file fails SQLite's check.
QList<QByteArray> rowsOnDisk(const QString& path)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The deleter closes the connection on both return paths. Each statement is finalized before
    // that, because sqlite3_close refuses a connection that still has statements.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    QList<QByteArray> rows;
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr);
    // On a sound file integrity_check gives a single row with the text ok; otherwise its rows
    // describe the damage, or the step itself fails. Both of those lead to the empty list.
    const bool intact = sqlite3_step(check) == SQLITE_ROW
        && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!intact)
        return rows;
    sqlite3_stmt* select = nullptr;
    // The order by id makes the list comparable, position by position, with the one from
    // expectedRows.
    sqlite3_prepare_v2(raw, "SELECT b FROM t ORDER BY id", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW)
        rows.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0)));
    sqlite3_finalize(select);
    return rows;
}

// Rebuilds the rows with ids 0 to count - 1, so it fits only tables filled from 0 without a gap.
QList<QByteArray> expectedRows(int count, qsizetype size)
{
    QList<QByteArray> rows;
    for (int row = 0; row < count; ++row)
        rows.append(blobFor(row, size));
    return rows;
}

}  // namespace

TEST(SQLiteDatabase, OpensInMemoryWithForeignKeysOn)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // SQLite keeps this setting per connection and normally starts with it off, so a 1 shows that
    // opening the database turned it on.
    EXPECT_EQ(count(db, QStringLiteral("PRAGMA foreign_keys")), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master")), 0);
}

TEST(SQLiteDatabase, ReportsItsErrorsWithDomainAndCode)
{
    QTemporaryDir dir;
    // SQLite can create a missing file but not the folders above it, so this path cannot be
    // opened.
    const StorageError open =
        captureError([&] { SQLiteDatabase db(dir.filePath(QStringLiteral("missing/folder/x.sqlite"))); });
    EXPECT_EQ(open.domain(), QStringLiteral("SQLiteDatabase"));
    EXPECT_EQ(open.code(), 1);
    EXPECT_EQ(open.description(), QStringLiteral("Unable to open database"));

    SQLiteDatabase db(QStringLiteral(":memory:"));
    // Statements run in order; the first failure stops the run with SQLite's message.
    const StorageError exec = captureError([&] {
        // No transaction surrounds the statements, so the first insert has committed by itself
        // when the third statement fails. The last insert is not reached, which leaves one row.
        db.exec(QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES(1); INSERT INTO nope VALUES(2); "
                               "INSERT INTO t VALUES(3);"));
    });
    EXPECT_EQ(exec.code(), 2);
    EXPECT_TRUE(exec.description().contains(QStringLiteral("nope")));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM t")), 1);

    const StorageError empty = captureError([&] { db.prepare(QString()); });
    EXPECT_EQ(empty.domain(), QStringLiteral("SQLiteDatabase"));
    EXPECT_EQ(empty.code(), 3);

    SQLiteStatement select = db.prepare(QStringLiteral("SELECT a FROM t"));
    // The table holds one row, so the first step reports SQLITE_ROW, which is 100, where the
    // helper expects the statement to be done. That number becomes the error's code, under the
    // repository's domain and not the database's.
    const StorageError step = captureError([&] { stepExpectingDone(select); });
    EXPECT_EQ(step.domain(), QStringLiteral("SQLiteSnapshotRepository"));
    EXPECT_EQ(step.code(), 100);
    EXPECT_EQ(step.description(), QStringLiteral("SQLite statement failed with code 100"));
}

TEST(SQLiteDatabase, SingleRowUpdateRequiresExactlyOneChangedRow)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    // The ids are chosen for the three cases below: a matches one row, b matches two, and none
    // matches no row.
    db.exec(QStringLiteral("CREATE TABLE t(id TEXT, v TEXT); INSERT INTO t VALUES('a', NULL), ('b', NULL), ('b', NULL);"));

    executeSingleRowUpdate(db, QStringLiteral("UPDATE t SET v = ? WHERE id = ?"), {QStringLiteral("x"), QStringLiteral("a")});
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM t WHERE v = 'x'")), 1);

    // Zero changed rows and two changed rows must both be refused, with the same error.
    for (const char* id : {"none", "b"}) {
        const StorageError error = captureError([&] {
            executeSingleRowUpdate(db, QStringLiteral("UPDATE t SET v = ? WHERE id = ?"),
                                   {std::nullopt, QString::fromLatin1(id)});
        });
        EXPECT_EQ(error.webCVError(), WebCVPersistenceError::unavailableContext) << id;
    }
}


// Prepared statements are kept and reused by their text: a reused one must behave as new.
TEST(SQLiteDatabase, AReusedStatementStartsFresh)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    db.exec(QStringLiteral("CREATE TABLE t(a INTEGER, b TEXT); INSERT INTO t VALUES(1, 'x'), (2, 'y');"));
    // With IS, a cleared parameter asks for rows where b is NULL, and there are none. If the
    // earlier x were still bound, the reused statement would find row 1, so the two cases cannot
    // be confused.
    const QString select = QStringLiteral("SELECT a FROM t WHERE b IS ? ORDER BY a");

    {
        // The inner block ends this statement's life before the same text is prepared again, which
        // makes it available for reuse.
        SQLiteStatement first = db.prepare(select);
        first.bindText(1, QStringLiteral("x"));
        ASSERT_TRUE(first.next());
        // Left in the middle of its rows, with a binding.
    }
    SQLiteStatement reused = db.prepare(select);
    EXPECT_FALSE(reused.next()) << "the earlier binding is cleared: b IS NULL matches nothing";
    // SQLite accepts new bindings only on a statement that has been reset, and this one has
    // already run to its end.
    reused.reset();
    reused.bindText(1, QStringLiteral("y"));
    // Only row 2 has y, so the statement now stands on its one result. It is left there while the
    // same text is prepared a second time.
    ASSERT_TRUE(reused.next());
    EXPECT_EQ(reused.int64(0), 2);

    // The same text twice at once: two independent statements.
    SQLiteStatement other = db.prepare(select);
    other.bindText(1, QStringLiteral("x"));
    ASSERT_TRUE(other.next());
    EXPECT_EQ(other.int64(0), 1);
    // The first statement keeps its own binding and position: y had a single row, so it is
    // finished although the other one has just found x. The other stays on its row and is the
    // left-over read during the write that follows.
    EXPECT_FALSE(reused.next());

    // A left-over read does not hold the database: a write commits.
    db.exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t VALUES(3, 'z'); COMMIT;"));

    // A schema change reaches a kept statement.
    const QString all = QStringLiteral("SELECT * FROM t WHERE a = 3");
    { SQLiteStatement before = db.prepare(all); }
    // The star was expanded to two columns when the text was first prepared. Column 2 can be read
    // below only if the statement is compiled again, and the row with a = 3, inserted before the
    // change, takes the default.
    db.exec(QStringLiteral("ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'new'"));
    SQLiteStatement after = db.prepare(all);
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.text(2), QStringLiteral("new"));
}

TEST(SQLiteDatabase, DatabaseFilePathCreatesTheFolder)
{
    const QString path = SQLiteDatabase::databaseFilePath(QStringLiteral("quorvane.sqlite"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Quorvane/quorvane.sqlite")));
    // Only the folder has to exist after the call; nothing is said about the file. The second call
    // meets an existing folder and must give the same path.
    EXPECT_TRUE(QFileInfo(path).dir().exists());
    EXPECT_EQ(SQLiteDatabase::databaseFilePath(QStringLiteral("quorvane.sqlite")), path);
}

// --- Schema

TEST(Schema, FreshFileGetsEveryTableAndOnlyTheVersionRow)
{
    QTemporaryDir dir;
    SQLiteDatabase db(dir.filePath(QStringLiteral("q.sqlite")));
    schema::migrate(db);
    for (const char* table : {"schema_version", "projects", "details", "artworks", "project_artworks", "media",
                              "documents", "document_artworks", "label_overrides", "section_timestamps",
                              "text_assets", "project_text_asset_links", "write_stamps"}) {
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='%1'")
                                .arg(QLatin1String(table))),
                  1)
            << table;
    }
    // The dump has one entry for all tables together, so every other table is empty and the
    // version is 1.
    EXPECT_EQ(dumpDatabase(db), QStringList{QStringLiteral("schema_version|1")});

    const QStringList before = dumpDatabase(db);
    schema::migrate(db);
    EXPECT_EQ(dumpDatabase(db), before);
    EXPECT_TRUE(schema::columnExists(db, QStringLiteral("projects"), QStringLiteral("archivedAt")));
    // Column names are compared with their case here, although SQLite itself ignores case in
    // names. An unknown table gives false and no error.
    EXPECT_FALSE(schema::columnExists(db, QStringLiteral("projects"), QStringLiteral("ArchivedAt")));
    EXPECT_FALSE(schema::columnExists(db, QStringLiteral("nope"), QStringLiteral("id")));
}

TEST(Schema, MigratesALegacyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("legacy.sqlite"));
    {
        // This connection closes at the end of the block, so the migration below starts from a
        // file on disk, as a new run of the program would.
        SQLiteDatabase db(path);
        // The layout of an early version: no project names, no memberships, no text assets.
        db.exec(QStringLiteral(
            "CREATE TABLE projects (id TEXT PRIMARY KEY, kind TEXT NOT NULL, title TEXT, locale TEXT NOT NULL, "
            "  currency TEXT, unit TEXT NOT NULL, createdAt INTEGER, updatedAt INTEGER);"
            "CREATE TABLE artworks (id TEXT PRIMARY KEY, projectId TEXT, title TEXT, medium TEXT, year TEXT, "
            "  width TEXT, height TEXT, depth TEXT, imgWidth INTEGER, imgHeight INTEGER, aspect REAL, "
            "  sortIndex INTEGER, status TEXT, priceCents INTEGER, priceCurrency TEXT, sizeWarning TEXT, "
            "  sizeWarningDismissed INTEGER, sizeBytes INTEGER, originalSizeBytes INTEGER);"
            "CREATE TABLE documents (id TEXT PRIMARY KEY, projectId TEXT NOT NULL, type TEXT NOT NULL, "
            "  title TEXT NOT NULL, createdAt INTEGER NOT NULL, updatedAt INTEGER NOT NULL);"
            "INSERT INTO projects VALUES('p1', 'portfolio', 'Old Title', 'en', NULL, 'cm', 1000, NULL);"
            "INSERT INTO projects VALUES('p2', 'raisonne', '', 'fr', 'EUR', 'in', NULL, NULL);"
            "INSERT INTO projects VALUES('p3', 'catalogue', NULL, 'de', NULL, 'cm', 5, 9);"
            "INSERT INTO artworks(id, projectId, title, sortIndex) VALUES('a1', 'p1', 'One', 3);"
            "INSERT INTO artworks(id, projectId, title, sortIndex) VALUES('a2', 'p1', 'Two', NULL);"
            "INSERT INTO artworks(id, projectId, title, sortIndex) VALUES('a3', NULL, 'Loose', 1);"
            "INSERT INTO documents VALUES('d1', 'p1', 'portfolio', 'Doc', 1, 2);"));
    }
    SQLiteDatabase db(path);
    // The sample rows cover the gaps a migration has to fill. Artwork a2 has no sortIndex and
    // joins p1 at 0, while a3 has no project and gets no membership. Project p2 has an empty title
    // and no times, and p3 has a NULL title.
    schema::migrate(db);

    auto text = [&](const QString& sql) {
        SQLiteStatement row = db.prepare(sql);
        return row.next() ? (row.isNull(0) ? QStringLiteral("NULL") : row.text(0)) : QStringLiteral("<none>");
    };
    // In SQL, joining text with NULL gives NULL, so this result also proves that projectYear is an
    // empty string. The old title fills both the name and the title.
    EXPECT_EQ(text(QStringLiteral("SELECT projectName || '/' || projectTitle || '/' || projectYear FROM projects WHERE id='p1'")),
              QStringLiteral("Old Title/Old Title/"));
    // An empty old title falls back to the name Portfolio, even though p2 is of another kind.
    EXPECT_EQ(text(QStringLiteral("SELECT projectName FROM projects WHERE id='p2'")), QStringLiteral("Portfolio"));
    // The old kind raisonne is split in two: the kind becomes catalogue and the detail moves to
    // catalogueKind. A plain catalogue such as p3 gets price, and a portfolio keeps NULL.
    EXPECT_EQ(text(QStringLiteral("SELECT kind || '/' || catalogueKind FROM projects WHERE id='p2'")),
              QStringLiteral("catalogue/raisonne"));
    EXPECT_EQ(text(QStringLiteral("SELECT kind || '/' || catalogueKind FROM projects WHERE id='p3'")),
              QStringLiteral("catalogue/price"));
    EXPECT_EQ(text(QStringLiteral("SELECT catalogueKind FROM projects WHERE id='p1'")), QStringLiteral("NULL"));
    EXPECT_EQ(text(QStringLiteral("SELECT orientation FROM documents WHERE id='d1'")), QStringLiteral("portrait"));
    EXPECT_TRUE(schema::columnExists(db, QStringLiteral("artworks"), QStringLiteral("artworkText")));

    // Memberships copied from the artworks that name a project.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(artworkId || ':' || sortIndex, ',') FROM "
                                  "(SELECT * FROM project_artworks ORDER BY artworkId)")),
              QStringLiteral("a1:3,a2:0"));
    // Four own text assets and links per project, with the project's times.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM text_assets")), 12);
    // Three projects with four texts each make 12, and each text has one link from its own
    // project.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM project_text_asset_links")), 12);
    EXPECT_EQ(text(QStringLiteral("SELECT title || '|' || content || '|' || json || '|' || createdAt || '|' || updatedAt "
                                  "FROM text_assets WHERE id='asset:cv:p1'")),
              QStringLiteral("CV||{}|1000|1000"));
    // Missing times are filled in order: p1 has only a creation time, so 1000 serves for both; p3
    // keeps 5 and 9; p2 has neither and gets 0 for both.
    EXPECT_EQ(text(QStringLiteral("SELECT createdAt || '|' || updatedAt FROM text_assets WHERE id='asset:bio:p3'")),
              QStringLiteral("5|9"));
    EXPECT_EQ(text(QStringLiteral("SELECT createdAt || '|' || updatedAt FROM text_assets WHERE id='asset:statement:p2'")),
              QStringLiteral("0|0"));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM schema_version")), 1);

    // A second start changes nothing.
    const QStringList before = dumpDatabase(db);
    schema::migrate(db);
    EXPECT_EQ(dumpDatabase(db), before);
}

TEST(Schema, KeepsALinkToASharedText)
{
    SQLiteDatabase db(QStringLiteral(":memory:"));
    schema::migrate(db);
    db.exec(QStringLiteral(
        "INSERT INTO projects(id, kind, locale, unit, createdAt) VALUES('p1','portfolio','en','cm',1);"
        "INSERT INTO projects(id, kind, locale, unit, createdAt) VALUES('p2','portfolio','en','cm',2);"
        "INSERT INTO text_assets(id, type, ownerProjectId, title, content) VALUES('asset:bio:p1','bio','p1','B','shared');"
        "INSERT INTO project_text_asset_links(projectId, type, assetId) VALUES('p2','bio','asset:bio:p1');"));
    // The projects were inserted by plain SQL and lack their texts, so this second run has work to
    // do. It must add what is missing without replacing the link from p2 to p1's text or that
    // text's content. The result is that p2 owns an empty bio which its link does not use.
    schema::migrate(db);
    SQLiteStatement link = db.prepare(QStringLiteral("SELECT assetId FROM project_text_asset_links WHERE projectId='p2' AND type='bio'"));
    ASSERT_TRUE(link.next());
    EXPECT_EQ(link.text(0), QStringLiteral("asset:bio:p1"));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM text_assets WHERE id='asset:bio:p2' AND content=''")), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM text_assets WHERE id='asset:bio:p1' AND content='shared'")), 1);
}

// What the connection reads back in the middle of a large transaction, what a rollback
// restores and what a commit leaves on disk must all be what was written, in order. A cache of a few pages makes SQLite write pages
// out and read them back all the time.
TEST(SQLiteDatabase, LargeTransactionsReadBackRollBackAndCommitWhatWasWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.sqlite"));
    constexpr qsizetype kSize = 300 * 1024;
    {
        SQLiteDatabase db(path);
        // The cache holds eight pages, while a single row has 307200 bytes.
        db.exec(QStringLiteral("PRAGMA cache_size = 8; CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"));
        commitBlobs(db, 0, 4, kSize);

        // More than the queue holds, rewritten and read back before the end.
        db.exec(QStringLiteral("BEGIN;"));
        // The transaction is already open, so the rows go in without one of their own. They stay
        // uncommitted while they are read back below.
        insertBlobs(db, 4, 40, kSize);
        {
            // Reading in descending order starts with the rows written last. The inner block ends
            // the select before the rollback further down.
            SQLiteStatement select = db.prepare(QStringLiteral("SELECT id, b FROM t WHERE id >= 4 ORDER BY id DESC"));
            int checked = 0;
            while (select.next())
                checked += select.blob(1) == blobFor(int(select.int64(0)), kSize) ? 1 : 0;
            EXPECT_EQ(checked, 36);
        }
        // This overwrites the four committed rows as well. The rollback then has two things to
        // undo: it must drop rows 4 to 39 and bring back the full contents of rows 0 to 3.
        db.exec(QStringLiteral("UPDATE t SET b = zeroblob(1000) WHERE id < 4;"));
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM t WHERE length(b) = 1000")), 4);
        db.exec(QStringLiteral("ROLLBACK;"));
        EXPECT_EQ(rowsOnDisk(path), expectedRows(4, kSize));

        commitBlobs(db, 4, 40, kSize);
        // What the connection wrote is on disk before it lets go of the file.
        EXPECT_EQ(rowsOnDisk(path), expectedRows(40, kSize));
    }
    // The same check once more, now that the writing connection is closed.
    EXPECT_EQ(rowsOnDisk(path), expectedRows(40, kSize));
}

// The pages a transaction has written so far can be started on their way to the disk
// while it runs, through SQLite's own descriptor: no descriptor of the file is opened or
// closed (closing one would drop the process's locks), and the commit is whole.
TEST(SQLiteDatabase, WritebackStartsThePagesWrittenSoFarWithoutOpeningTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.sqlite"));
    constexpr qsizetype kSize = 300 * 1024;
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System).size(); };
    SQLiteDatabase db(path);
    db.exec(QStringLiteral("PRAGMA cache_size = 8; CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"));
    db.exec(QStringLiteral("BEGIN;"));
    insertBlobs(db, 0, 20, kSize);
    const std::optional<quint64> before = storagetest::unwrittenPages(path, false);
    // An empty result means the question cannot be answered here, which is different from zero
    // pages.
    if (!before)
        GTEST_SKIP() << "the system cannot tell which pages are written";
    // Without waiting pages at this point, the zero expected after the call would prove nothing.
    ASSERT_GT(*before, 0u) << "the pages written out are expected to wait for the system";
    const qsizetype descriptors = openDescriptors();

    db.startWriteback();

    EXPECT_EQ(storagetest::unwrittenPages(path, false), std::optional<quint64>(0));
    EXPECT_EQ(openDescriptors(), descriptors);
    db.exec(QStringLiteral("COMMIT;"));
    EXPECT_EQ(rowsOnDisk(path), expectedRows(20, kSize));
}

// A page write that fails fails the transaction, which leaves the stored rows as they were. The file size limit makes the system refuse the writes.
TEST(SQLiteDatabase, AWriteThatFailsLaterFailsTheTransaction)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.sqlite"));
    constexpr qsizetype kSize = 100 * 1024;
    SQLiteDatabase db(path);
    db.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"));
    commitBlobs(db, 0, 2, kSize);

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The room left
    // is 65536 bytes and a single row needs 102400, so the 38 new rows cannot fit. The limit holds
    // for the whole process, not just for this database.
    limited.rlim_cur = rlim_t(QFileInfo(path).size() + 64 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        commitBlobs(db, 2, 40, kSize);
    } catch (const StorageError&) {
        // The error may come from one of the inserts or from COMMIT, depending on when the pages
        // go out; either counts.
        failed = true;
    }
    // The limit is lifted before the rollback and the later commits, which may have to write to
    // the file.
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_TRUE(failed);
    // SQLite ends the transaction by itself after some write errors, and a ROLLBACK without an
    // open transaction is an error. Autocommit is off only while a transaction is still open.
    if (!sqlite3_get_autocommit(db.handle()))
        db.exec(QStringLiteral("ROLLBACK;"));

    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM t")), 2);
    EXPECT_EQ(rowsOnDisk(path), expectedRows(2, kSize));
    // The connection goes on writing once the disk takes its writes again.
    commitBlobs(db, 2, 6, kSize);
    // Rows 2 to 5 use ids from the failed transaction, so leftovers from it would have broken the
    // primary key.
    EXPECT_EQ(rowsOnDisk(path), expectedRows(6, kSize));
}
