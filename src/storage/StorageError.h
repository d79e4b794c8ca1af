#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace quorvane {

class InterfaceText;  // model/LocalizedStrings.h

// The errors of a web-CV import, without payload.
enum class WebCVPersistenceError {
    unsupportedRepository,
    unavailableContext,
    stalePreview,
    importInProgress,
};

QString toString(WebCVPersistenceError error);

// Every error the storage raises: a domain, an integer code and a user-facing description.
//   "SQLiteDatabase"             1 open failed, 2 exec failed, 3 prepare failed
//   "SQLiteSnapshotRepository"   the SQLite result code of a failed step
//   "WebCVPersistenceError"      a web-CV import error (see webCVError())
// Other subsystems of the storage add their own domains (file system, recovery).
class StorageError : public std::runtime_error {
public:
    StorageError(QString domain, int code, QString description);

    static inline const QString kDatabaseDomain = QStringLiteral("SQLiteDatabase");
    static inline const QString kRepositoryDomain = QStringLiteral("SQLiteSnapshotRepository");
    static inline const QString kWebCVDomain = QStringLiteral("WebCVPersistenceError");
    static inline const QString kFileSystemDomain = QStringLiteral("FileSystem");

    // "SQLite statement failed with code <rc>" of domain "SQLiteSnapshotRepository".
    static StorageError statementFailed(int resultCode);
    static StorageError webCV(WebCVPersistenceError error);

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& description() const { return m_description; }

    // The web-CV case when this error is one.
    std::optional<WebCVPersistenceError> webCVError() const;

    // True when SQLite called the database file damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool isDatabaseDamaged() const { return m_databaseDamaged; }
    StorageError& markDatabaseDamaged(bool damaged = true)
    {
        m_databaseDamaged = damaged;
        return *this;
    }
    static bool isDamageResultCode(int resultCode);
    static bool isBusyResultCode(int resultCode);

    // True when the call gave up waiting for a lock that another program holds on the
    // database: nothing is wrong with the file, a later attempt may go through.
    bool isDatabaseBusy() const { return m_databaseBusy; }
    StorageError& markDatabaseBusy(bool busy = true)
    {
        m_databaseBusy = busy;
        return *this;
    }
    static bool isBusyError(const std::exception_ptr& error);

    // Why the system could not write, when it said so: the person is told this cause.
    // refused: the database turned the row down (a constraint); folderMissing: a folder to
    // write in is gone and could not be made again; newerStored: a text holds a newer version
    // than the edit written into it, stored by another program; newerStoredChange: so does
    // another record (an artwork, the artworks' order, a title).
    enum class WriteFailure { none, diskFull, fileTooLarge, notWritable, refused, folderMissing, newerStored, newerStoredChange };
    WriteFailure writeFailure() const { return m_writeFailure; }
    StorageError& markWriteFailure(WriteFailure failure)
    {
        m_writeFailure = failure;
        return *this;
    }
    // The cause behind a system error number (errno) or an SQLite result code; none when
    // it is another one.
    static WriteFailure writeFailureOfSystemError(int error);
    static WriteFailure writeFailureOfResultCode(int resultCode);

private:
    QString m_domain;
    int m_code;
    QString m_description;
    bool m_databaseDamaged = false;
    bool m_databaseBusy = false;
    WriteFailure m_writeFailure = WriteFailure::none;
};

// The text a person reads for a failure: a damaged database's explanation, or the cause of a
// write the system refused (a full disk, a file too large, a folder that cannot be written or
// made, a row the database turned down), data that cannot be decoded or a file name that cannot
// be used (the tables' descriptions), else a storage error's description or another exception's
// message, else "Unknown error".
// `retried`: the program writes it again on its own, which a busy database's message says;
// otherwise it says that nothing was changed.
InterfaceText errorText(const std::exception_ptr& error, bool retried = true);
// errorText in `language`.
QString describeError(const std::exception_ptr& error, const QString& language, bool retried = true);

}  // namespace quorvane
