#include "storage/SQLiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quorvane {

namespace {

// `resultCode` of a call on `db`, once a damage it reports is noted. A write refused because
// the file was found damaged reads as that damage.
int checkedResult(sqlite3* db, int resultCode)
{
    if ((resultCode & 0xff) == SQLITE_READONLY && db) {
        const char* file = sqlite3_db_filename(db, "main");
        if (file && *file && QFileInfo::exists(databaseDamageMarkerPath(QFile::decodeName(file))))
            return SQLITE_CORRUPT;
    }
    noteDatabaseDamage(db, resultCode);
    return resultCode;
}

// The cause of a failed write, from the system's error number of the failing call: SQLite
// says "I/O error" for a file grown past the system's file-size limit, and "disk full" for
// a quota too.
StorageError::WriteFailure writeFailureOf(int resultCode, int systemError)
{
    const int primary = resultCode & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
        const StorageError::WriteFailure bySystem = StorageError::writeFailureOfSystemError(systemError);
        if (bySystem != StorageError::WriteFailure::none)
            return bySystem;
    }
    return StorageError::writeFailureOfResultCode(resultCode);
}

// The system's error number as the last step of this thread left it.
thread_local int t_stepSystemError = 0;

StorageError stepFailed(int resultCode)
{
    return StorageError::statementFailed(resultCode).markWriteFailure(writeFailureOf(resultCode, t_stepSystemError));
}

}  // namespace

// Idle statements of one connection by their text, at most one per text.
class SQLiteStatementCache {
public:
    ~SQLiteStatementCache() { clear(); }

    sqlite3_stmt* take(const QByteArray& sql) { return m_idle.take(sql); }

    void giveBack(sqlite3_stmt* statement, const QByteArray& sql)
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (m_idle.size() >= kMaximumTexts || m_idle.contains(sql)) {
            sqlite3_finalize(statement);
            return;
        }
        m_idle.insert(sql, statement);
    }

    void clear()
    {
        for (sqlite3_stmt* statement : std::as_const(m_idle))
            sqlite3_finalize(statement);
        m_idle.clear();
    }

private:
    static constexpr qsizetype kMaximumTexts = 128;  // texts built at run time must not pile up
    QHash<QByteArray, sqlite3_stmt*> m_idle;
};

void SQLiteStatementDeleter::operator()(sqlite3_stmt* statement) const
{
    if (const std::shared_ptr<SQLiteStatementCache> owner = cache.lock())
        owner->giveBack(statement, sql);
    else
        sqlite3_finalize(statement);
}

void SQLiteStatement::check(int resultCode) const
{
    if (resultCode != SQLITE_OK)
        throw StorageError::statementFailed(resultCode);
}

SQLiteStatement& SQLiteStatement::bindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // An empty QByteArray still has a valid pointer, so the empty text binds as '' and not NULL.
    check(sqlite3_bind_text64(get(), index, utf8.constData(), sqlite3_uint64(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SQLiteStatement& SQLiteStatement::bindText(int index, const std::optional<QString>& text)
{
    return text ? bindText(index, *text) : bindNull(index);
}

SQLiteStatement& SQLiteStatement::bindInt64(int index, qint64 value)
{
    check(sqlite3_bind_int64(get(), index, value));
    return *this;
}

SQLiteStatement& SQLiteStatement::bindInt64(int index, const std::optional<qint64>& value)
{
    return value ? bindInt64(index, *value) : bindNull(index);
}

SQLiteStatement& SQLiteStatement::bindDouble(int index, const std::optional<double>& value)
{
    if (!value)
        return bindNull(index);
    check(sqlite3_bind_double(get(), index, *value));
    return *this;
}

SQLiteStatement& SQLiteStatement::bindBytes(int index, const QByteArray& bytes, bool copy)
{
    if (bytes.isEmpty())
        check(sqlite3_bind_zeroblob(get(), index, 0));
    else
        check(sqlite3_bind_blob64(get(), index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                  copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
    return *this;
}

SQLiteStatement& SQLiteStatement::bindBlob(int index, const QByteArray& bytes)
{
    return bindBytes(index, bytes, true);
}

SQLiteStatement& SQLiteStatement::bindBlobInPlace(int index, const QByteArray& bytes)
{
    return bindBytes(index, bytes, false);
}

SQLiteStatement& SQLiteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(get(), index));
    return *this;
}

int SQLiteStatement::step()
{
    errno = 0;
    const int rc = sqlite3_step(get());
    t_stepSystemError = errno;
    return checkedResult(sqlite3_db_handle(get()), rc);
}

bool SQLiteStatement::next()
{
    const int rc = step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // A read that fails is no end of the rows: the caller would take a part for the whole.
    throw stepFailed(rc);
}

void SQLiteStatement::stepExpectingDone()
{
    const int rc = step();
    if (rc != SQLITE_DONE)
        throw stepFailed(rc);
}

void SQLiteStatement::reset()
{
    sqlite3_reset(get());
    sqlite3_clear_bindings(get());
}

bool SQLiteStatement::isNull(int column) const
{
    return sqlite3_column_type(get(), column) == SQLITE_NULL;
}

QString SQLiteStatement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(get(), column));
    if (!bytes)
        return QString();
    return QString::fromUtf8(bytes, sqlite3_column_bytes(get(), column));
}

std::optional<QString> SQLiteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

qint64 SQLiteStatement::int64(int column) const
{
    return sqlite3_column_int64(get(), column);
}

std::optional<qint64> SQLiteStatement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_int64(get(), column);
}

std::optional<double> SQLiteStatement::optionalDouble(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_double(get(), column);
}

QByteArray SQLiteStatement::blob(int column) const
{
    const void* bytes = sqlite3_column_blob(get(), column);
    const int size = sqlite3_column_bytes(get(), column);
    if (!bytes || size <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char*>(bytes), size);
}

SQLiteDatabase::SQLiteDatabase(const QString& path)
{
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (handle)
            sqlite3_close(handle);
        throw StorageError(StorageError::kDatabaseDomain, 1, QStringLiteral("Unable to open database"));
    }
    m_db = handle;
    m_statements = std::make_shared<SQLiteStatementCache>();
    // Other programs may read the file at any moment (the sqlite3 shell, a backup tool): a
    // lock they hold is waited for, within bounds, instead of failing the call at once.
    sqlite3_busy_handler(m_db, &SQLiteDatabase::waitForLock, this);
    try {
        exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

int SQLiteDatabase::waitForLock(void* database, int attempt)
{
    auto* self = static_cast<SQLiteDatabase*>(database);
    // SQLite starts `attempt` at 0 for every statement; within a transaction it is ignored.
    if (attempt == 0 && !self->m_inTransaction) {
        self->m_waited = {};
        self->m_waitNoticed = false;
    }
    if (self->m_waited >= std::chrono::milliseconds(self->m_busyTimeoutMs.load()) || self->waitBudgetSpent()) {
        self->m_transactionOutOfTime = self->m_inTransaction;
        return 0;
    }
    ++self->m_lockWaits;
    // Only the time spent waiting counts: a transaction's own work, however long, does not.
    const auto start = std::chrono::steady_clock::now();
    sqlite3_sleep(kLockWaitStepMs);
    const auto slept = std::chrono::steady_clock::now() - start;
    self->m_waited += slept;
    if (self->m_budgets > 0)
        self->m_budgetWaited += slept.count();
    if (!self->m_waitNoticed && self->m_waited >= std::chrono::milliseconds(kLockWaitNoticeMs)) {
        self->m_waitNoticed = true;
        std::function<void()> observer;
        {
            const std::lock_guard lock(self->m_observerMutex);
            observer = self->m_lockWaitObserver;
        }
        if (observer)
            observer();
    }
    return 1;
}

void SQLiteDatabase::observeLockWaits(std::function<void()> observer)
{
    const std::lock_guard lock(m_observerMutex);
    m_lockWaitObserver = std::move(observer);
}

void SQLiteDatabase::beginWaitBudget(int milliseconds)
{
    const std::lock_guard lock(m_budgetMutex);
    if (m_budgets == 0) {
        m_budgetWaited = 0;
        m_budgetMs = milliseconds;
    }
    ++m_budgets;
}

void SQLiteDatabase::endWaitBudget()
{
    const std::lock_guard lock(m_budgetMutex);
    if (m_budgets > 0)
        --m_budgets;
}

bool SQLiteDatabase::waitBudgetSpent() const
{
    return m_budgets > 0
        && std::chrono::steady_clock::duration(m_budgetWaited.load()) >= std::chrono::milliseconds(m_budgetMs.load());
}

void SQLiteDatabase::beginTransaction(const QString& sql)
{
    m_waited = {};
    m_waitNoticed = false;
    m_inTransaction = true;
    try {
        exec(sql);
    } catch (...) {
        leaveTransaction();
        throw;
    }
}

void SQLiteDatabase::endTransaction(const QString& sql)
{
    // The COMMIT's wait for the exclusive lock still counts against the transaction's limit.
    const auto ended = qScopeGuard([this] { leaveTransaction(); });
    exec(sql);
}

void SQLiteDatabase::leaveTransaction()
{
    m_inTransaction = false;
    m_transactionOutOfTime = false;
}

SQLiteDatabase::~SQLiteDatabase()
{
    // Statements still in use finalize themselves; the idle ones go before the connection.
    m_statements.reset();
    if (m_db)
        sqlite3_close(m_db);
}

void SQLiteDatabase::exec(const QString& sql)
{
    char* message = nullptr;
    const QByteArray text8 = sql.toUtf8();
    errno = 0;
    int rc = sqlite3_exec(m_db, text8.constData(), nullptr, nullptr, &message);
    const int systemError = errno;
    if (rc == SQLITE_OK)
        return;
    QString text = message ? QString::fromUtf8(message) : QStringLiteral("SQLite exec error");
    sqlite3_free(message);
    rc = checkedResult(m_db, rc);
    throw StorageError(StorageError::kDatabaseDomain, 2, text)
        .markDatabaseDamaged(StorageError::isDamageResultCode(rc))
        .markDatabaseBusy(StorageError::isBusyResultCode(rc))
        .markWriteFailure(writeFailureOf(rc, systemError));
}

SQLiteStatement SQLiteDatabase::prepare(const QString& sql)
{
    // A spill that could not get the lock does not fail its statement: SQLite keeps the
    // pages in memory and goes on. A transaction out of time stops here instead of taking
    // the rest of its rows into memory only to fail at COMMIT.
    if (m_transactionOutOfTime)
        throw StorageError::statementFailed(SQLITE_BUSY);
    const QByteArray text = sql.toUtf8();
    if (sqlite3_stmt* idle = m_statements->take(text))
        return SQLiteStatement(idle, m_statements, text);
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), -1, &statement, nullptr);
    if (rc == SQLITE_OK && statement)
        return SQLiteStatement(statement, m_statements, text);
    sqlite3_finalize(statement);
    noteDatabaseDamage(m_db, rc);
    throw StorageError(StorageError::kDatabaseDomain, 3, QString::fromUtf8(sqlite3_errmsg(m_db)))
        .markDatabaseDamaged(StorageError::isDamageResultCode(rc))
        .markDatabaseBusy(StorageError::isBusyResultCode(rc))
        .markWriteFailure(StorageError::writeFailureOfResultCode(rc));
}

qint64 SQLiteDatabase::changes() const
{
    return sqlite3_changes64(m_db);
}

void SQLiteDatabase::startWriteback()
{
    const char* file = sqlite3_db_filename(m_db, "main");
    struct stat wanted {};
    if (!file || !*file || ::stat(file, &wanted) != 0)
        return;
    // SQLite does not hand out its descriptor; the process's table of open files names it.
    DIR* open = ::opendir("/proc/self/fd");
    if (!open)
        return;
    const int own = ::dirfd(open);
    while (const dirent* entry = ::readdir(open)) {
        const int fd = std::atoi(entry->d_name);
        struct stat info {};
        if (fd <= 2 || fd == own || ::fstat(fd, &info) != 0)
            continue;
        if (info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            break;
        }
    }
    ::closedir(open);
}

bool SQLiteDatabase::lastFailureWasBusy() const
{
    return StorageError::isBusyResultCode(sqlite3_errcode(m_db)) || m_transactionOutOfTime;
}

QString SQLiteDatabase::databaseFilePath(const QString& fileName)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw StorageError(StorageError::kFileSystemDomain, 1,
                           QStringLiteral("No application data folder is available"));
    const QString folder = QDir(base).filePath(QStringLiteral("Quorvane"));
    if (!QDir().mkpath(folder))
        throw StorageError(StorageError::kFileSystemDomain, 1,
                           QStringLiteral("Unable to create the folder ") + folder);
    return QDir(folder).filePath(fileName);
}

QString databaseDamageMarkerPath(const QString& databasePath)
{
    return databasePath + QStringLiteral("-damaged");
}

void noteDatabaseDamage(sqlite3* db, int resultCode)
{
    if (!db || !StorageError::isDamageResultCode(resultCode))
        return;
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return;  // in memory
    QFile marker(databaseDamageMarkerPath(QFile::decodeName(file)));
    if (!marker.exists() && marker.open(QIODevice::WriteOnly))
        marker.close();
    // Nothing more is written over the damaged file this session: the next start sets it
    // aside as it is. Reads go on, so every load reports what it cannot read.
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

void stepExpectingDone(SQLiteStatement& statement)
{
    statement.stepExpectingDone();
}

void executeSingleRowUpdate(SQLiteDatabase& db, const QString& sql,
                            const QList<std::optional<QString>>& parameters)
{
    SQLiteStatement statement = db.prepare(sql);
    try {
        for (int i = 0; i < parameters.size(); ++i)
            statement.bindText(i + 1, parameters[i]);
    } catch (const StorageError&) {
        throw StorageError::webCV(WebCVPersistenceError::unavailableContext);
    }
    statement.stepExpectingDone();
    if (sqlite3_changes64(sqlite3_db_handle(statement.get())) != 1)
        throw StorageError::webCV(WebCVPersistenceError::unavailableContext);
}

}  // namespace quorvane
