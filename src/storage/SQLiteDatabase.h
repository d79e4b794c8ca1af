#pragma once

#include "storage/StorageError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane {

class SQLiteStatementCache;

// Hands a statement back to the cache of its connection, or finalizes it when it has none.
struct SQLiteStatementDeleter {
    std::weak_ptr<SQLiteStatementCache> cache;
    QByteArray sql;  // the text it was prepared from
    void operator()(sqlite3_stmt* statement) const;
};

// A compiled statement, finalized exactly once when it goes out of scope (or, when it came
// from SQLiteDatabase::prepare, reset and kept for the next prepare of the same text).
// Parameters are 1-based, columns 0-based. Text is bound as UTF-8 and copied by SQLite (SQLITE_TRANSIENT);
// every integer is bound and read as 64-bit. A bind that SQLite refuses throws the
// "SQLiteSnapshotRepository" error of its result code.
class SQLiteStatement {
public:
    SQLiteStatement() = default;
    explicit SQLiteStatement(sqlite3_stmt* statement, std::weak_ptr<SQLiteStatementCache> cache = {},
                             QByteArray sql = {})
        : m_statement(statement, SQLiteStatementDeleter{std::move(cache), std::move(sql)})
    {
    }

    sqlite3_stmt* get() const { return m_statement.get(); }
    explicit operator bool() const { return bool(m_statement); }

    SQLiteStatement& bindText(int index, const QString& text);
    SQLiteStatement& bindText(int index, const std::optional<QString>& text);  // none → NULL
    SQLiteStatement& bindInt64(int index, qint64 value);
    SQLiteStatement& bindInt64(int index, const std::optional<qint64>& value);  // none → NULL
    SQLiteStatement& bindDouble(int index, const std::optional<double>& value);  // none → NULL
    SQLiteStatement& bindBlob(int index, const QByteArray& bytes);
    // The same without a copy: `bytes` must stay as they are until the statement is done.
    SQLiteStatement& bindBlobInPlace(int index, const QByteArray& bytes);
    SQLiteStatement& bindNull(int index);

    // One step; the SQLite result code (a write refused on a damaged file gives SQLITE_CORRUPT).
    int step();
    // One step of a read: true when it yielded a row, false at the end of the rows. Any
    // other result throws the "SQLiteSnapshotRepository" error of its code.
    bool next();
    // One step of a write; anything but SQLITE_DONE throws the "SQLiteSnapshotRepository"
    // error of the result code.
    void stepExpectingDone();
    // Reset and clear the bindings, ready for the next row of a batch.
    void reset();

    bool isNull(int column) const;
    QString text(int column) const;  // NULL gives the empty string
    std::optional<QString> optionalText(int column) const;
    qint64 int64(int column) const;  // NULL gives 0
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<double> optionalDouble(int column) const;
    QByteArray blob(int column) const;

private:
    void check(int resultCode) const;
    SQLiteStatement& bindBytes(int index, const QByteArray& bytes, bool copy);

    std::unique_ptr<sqlite3_stmt, SQLiteStatementDeleter> m_statement;
};

// Owns the one connection to the database. Has no lock of its own: after construction it
// is used only on the repository's serial queue.
class SQLiteDatabase {
public:
    // Opens (creating when missing) the file, or ":memory:", and turns foreign keys on.
    // Throws "SQLiteDatabase" 1 "Unable to open database", or the code-2 error of the pragma.
    explicit SQLiteDatabase(const QString& path);
    ~SQLiteDatabase();

    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs every statement of the text in order. Throws "SQLiteDatabase" 2 with SQLite's message.
    void exec(const QString& sql);
    // Compiles the first statement of the text, or reuses the reset, unbound statement of
    // an earlier prepare of the same text. Throws "SQLiteDatabase" 3 with the connection's
    // message (also for text without any statement).
    SQLiteStatement prepare(const QString& sql);

    // Rows changed by the most recent write.
    qint64 changes() const;
    // Runs `sql` (a BEGIN). Until endTransaction, the waits for another program's lock of
    // all its statements add up against one busy timeout: SQLite grants each statement its
    // own, and a write of many rows beside a reader would wait once per row. Only the waits
    // count, not the transaction's own work. Once that time is out, prepare refuses further
    // statements as busy.
    void beginTransaction(const QString& sql);
    // Runs `sql` (COMMIT or ROLLBACK); whether it succeeds or not, a wait counts per
    // statement again afterwards.
    void endTransaction(const QString& sql);

    // True when the last failed call met a lock held by another connection (after waiting
    // up to kBusyTimeoutMs for it).
    bool lastFailureWasBusy() const;
    static constexpr int kBusyTimeoutMs = 5000;
    // Each wait for another program's lock sleeps this long before trying again.
    static constexpr int kLockWaitStepMs = 10;
    // From any thread: how long a statement, or a transaction in all, waits for another
    // program's lock before it fails as busy, from now on (a call already waiting included).
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    int busyTimeout() const { return m_busyTimeoutMs; }
    // From any thread: from now until the last endWaitBudget, the waits for another
    // program's lock of every call (one waiting now included) add up against `milliseconds`
    // in all, each call's own limit holding too. A budget begun while one runs counts with it.
    void beginWaitBudget(int milliseconds);
    void endWaitBudget();
    // A budget runs and is spent: a call gives up at its first wait.
    bool waitBudgetSpent() const;
    // How many times a call has slept waiting for another program's lock (for tests).
    int lockWaits() const { return m_lockWaits; }
    // From any thread: `observer` runs, on the connection's thread, once a statement or a
    // transaction has waited kLockWaitNoticeMs for another program's lock.
    void observeLockWaits(std::function<void()> observer);
    static constexpr int kLockWaitNoticeMs = 500;
    sqlite3* handle() const { return m_db; }
    // Starts the pages written so far on their way to the disk without waiting for them, so
    // the commit's wait finds most of them there. Only a hint, through SQLite's own
    // descriptor of the file: no descriptor of it is opened or closed, which would drop the
    // process's locks. No-op in memory.
    void startWriteback();

    // Absolute path of `fileName` in the folder "Quorvane" of the application-data folder,
    // which is created first. Throws a "FileSystem" error when it cannot be created.
    static QString databaseFilePath(const QString& fileName);

private:
    static int waitForLock(void* database, int attempt);
    void leaveTransaction();

    sqlite3* m_db = nullptr;
    std::atomic_int m_busyTimeoutMs{kBusyTimeoutMs};
    std::atomic_int m_lockWaits{0};
    std::mutex m_budgetMutex;  // orders the begins and ends
    std::atomic_int m_budgets{0};
    std::atomic_int m_budgetMs{0};
    std::atomic<std::chrono::steady_clock::rep> m_budgetWaited{0};
    // How long the current transaction, or else the current statement, has waited for
    // another program's lock. Used on the connection's thread only.
    std::chrono::steady_clock::duration m_waited{};
    bool m_inTransaction = false;
    bool m_transactionOutOfTime = false;
    bool m_waitNoticed = false;
    std::mutex m_observerMutex;
    std::function<void()> m_lockWaitObserver;
    // Compiling is most of the cost of a small write; saves repeat the same few texts.
    std::shared_ptr<SQLiteStatementCache> m_statements;
};

// The file whose presence beside a database says that SQLite found it damaged while the
// program ran: the next start checks that database before using it.
QString databaseDamageMarkerPath(const QString& databasePath);
// Leaves that marker for the file of `db` when `resultCode` says damaged, and keeps the
// connection from writing from then on; no-op otherwise and for in-memory databases.
void noteDatabaseDamage(sqlite3* db, int resultCode);

// One step of a prepared write; anything but SQLITE_DONE throws "SQLiteSnapshotRepository"
// with the result code. The statement is neither reset nor finalized.
void stepExpectingDone(SQLiteStatement& statement);

// A one-row update: binds the texts (none → NULL), steps, and requires exactly one changed
// row. A bind failure or any other row count throws the web-CV error unavailableContext.
void executeSingleRowUpdate(SQLiteDatabase& db, const QString& sql,
                            const QList<std::optional<QString>>& parameters);

}  // namespace quorvane
