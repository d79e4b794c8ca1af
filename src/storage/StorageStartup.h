#pragma once

#include "platform/Instant.h"
#include "storage/FilesMediaStore.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QLockFile;

namespace quorvane {

class SQLiteSnapshotRepository;

// Where the start-up keeps its files. `standard()` gives the real places; tests pass
// their own folders.
struct StorageLocations {
    // "Quorvane" in the application-support folder: the database, its lock file, the
    // "media" and "Recovery" folders.
    QString supportFolder;
    // The throw-away media folder of the fallback, private to the user.
    QString fallbackMediaFolder;

    static StorageLocations standard();
    // "Quorvane-fallback-media" in the user's runtime folder, else a per-user name in
    // the temporary folder (made private when the fallback creates it).
    static QString privateFallbackMediaFolder();

    QString databasePath() const;  // supportFolder + "/quorvane.sqlite"
    QString mediaFolder() const;   // supportFolder + "/media"
    QString lockFilePath() const;  // supportFolder + "/quorvane.lock"
};

// Why the persistent storage could not be opened; carries the underlying error.
class PersistentStoreBootError : public std::runtime_error {
public:
    enum class Kind { sqlite, media };

    PersistentStoreBootError(Kind kind, std::exception_ptr underlying, const QString& description);

    Kind kind() const { return m_kind; }
    std::exception_ptr underlying() const { return m_underlying; }

private:
    Kind m_kind;
    std::exception_ptr m_underlying;
};

// The start-up cannot hand out any storage: another instance holds the data folder,
// or even the fallback failed. The caller stops the program with `message()`.
class StorageBootFailure : public std::runtime_error {
public:
    // databaseBusy: another program held the database and the user chose not to wait.
    enum class Kind { alreadyRunning, fallbackFailed, databaseBusy };

    StorageBootFailure(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

// "manifest.json" of a recovery archive.
struct RecoveryManifest {
    struct FileRecord {
        quint64 byteSize = 0;
        QString name;

        bool operator==(const FileRecord&) const = default;
    };

    Instant createdAt;
    QList<FileRecord> files;
    qint64 formatVersion = 1;
    QString originalDatabasePath;

    // Pretty-printed JSON with sorted keys; `createdAt` in ISO 8601 with whole seconds.
    QByteArray encoded() const;

    bool operator==(const RecoveryManifest&) const = default;
};

// A repository and media store that are open and ready for the central store.
struct OpenedStorage {
    std::shared_ptr<SQLiteSnapshotRepository> repository;
    std::shared_ptr<FilesMediaStore> mediaStore;
};

// What the start-up opened and what the user must be told about it.
struct BootedStorage {
    enum class Outcome {
        persistent,           // opened at once; no toast
        persistentRecovered,  // damaged files archived, fresh database; recovery toast
        persistentRetried,    // opened on the second attempt, nothing archived; no toast
        fallback,             // in-memory database and temporary media; fallback toast
    };

    std::shared_ptr<SQLiteSnapshotRepository> repository;
    std::shared_ptr<FilesMediaStore> mediaStore;
    Outcome outcome = Outcome::persistent;
    bool isFallback = false;
    std::optional<QString> recoveryArchivePath;
    // The error toast to show on the new store ("storage.recovery.archived" with the
    // archive path, "storage.fallback.temporary" with none), or none.
    std::optional<QString> toastKey;
    QVariantList toastArguments;
    // The changes the last run kept that this start set aside unwritten, where (possibly
    // still in place, when they could not be moved), and why: the error of their write, or
    // none when the file could not be read. The artist is told.
    std::optional<QString> keptSavesSetAside;
    std::exception_ptr keptSavesFailure;
    // The per-user instance lock; keep it for the life of the process. Null when it
    // could not be taken for a reason other than another instance (fallback only).
    std::shared_ptr<QLockFile> instanceLock;
};

// The storage start-up: opens the persistent database and media folder; on a damaged
// database archives its files and retries once; otherwise falls back to an in-memory
// database with a private temporary media folder. Runs synchronously, once, on the main
// thread; the caller creates the central store on what it returns.
class StorageStartup {
public:
    static inline const QString kDatabaseFileName = QStringLiteral("quorvane.sqlite");
    static inline const QString kRecoveryToastKey = QStringLiteral("storage.recovery.archived");
    static inline const QString kFallbackToastKey = QStringLiteral("storage.fallback.temporary");
    static inline const QString kBootFailurePrefix =
        QStringLiteral("Failed to boot app storage (persistent + recovery + fallback): ");
    static inline const QString kRecoveryDomain = QStringLiteral("AppContainer.PersistentStorageRecovery");

    // How long a start waits for another program's lock in one attempt before it asks: the
    // start's tries run on the interface thread, whose window must keep answering.
    static constexpr int kBusyWaitMs = 200;

    // Asked each time another program holds the persistent database: true tries again,
    // false gives up. A busy database is never set aside nor replaced by the fallback.
    using BusyDatabaseWait = std::function<bool()>;

    // Throws StorageBootFailure only: another instance runs, the user gave up waiting for a
    // busy database, or the fallback failed too. Without `waitWhileBusy` a busy database
    // is tried again until it is free.
    static BootedStorage boot(const StorageLocations& locations = StorageLocations::standard(),
                              const BusyDatabaseWait& waitWhileBusy = {});

    // Database (path, open, repository with schema), then media store. Throws
    // PersistentStoreBootError; its underlying StorageError says when the database was busy.
    static OpenedStorage makePersistentStorage(const StorageLocations& locations);

    // ":memory:" database and a FilesMediaStore on the private fallback folder. Throws the
    // underlying error.
    static OpenedStorage makeFallbackStorage(const StorageLocations& locations);

    // Copies the database file and its "-wal"/"-shm" companions into
    // (recoveryRoot or the database's folder + "/Recovery") + "/sqlite-recovery-<ms>-<archiveID>",
    // verifies each copy, writes "manifest.json" and removes the sources. None when no
    // file existed. Throws; a failure before the removals leaves the sources untouched
    // and no archive folder.
    static std::optional<QString> archiveForRecovery(const QString& databasePath,
                                                     const std::optional<QString>& recoveryRoot,
                                                     Instant createdAt, const QString& archiveID);

    // How an existing database file looks to SQLite after a failed open.
    enum class DatabaseCondition {
        missing,     // no file: nothing to set aside
        damaged,     // SQLITE_CORRUPT, SQLITE_NOTADB or a failing quick check
        busy,        // another program holds it: the check could not run
        notDamaged,  // readable and intact, or unreadable for another reason (permission, ...)
    };
    static DatabaseCondition inspectDatabaseFile(const QString& databasePath);
    // Whether another program holds a lock that keeps the start from what it needs now:
    // committing (`toCommit`: the opening's set-up, which a reader blocks too) or reading
    // (only a program that writes or keeps everyone out blocks it). Asks without waiting,
    // on a connection of its own that SQLite closes without dropping the program's locks.
    static bool databaseIsBusy(const QString& databasePath, bool toCommit = true);
    // An empty database file is a new database, except where the media folder still holds
    // originals: then projects existed, and the file lost them.
    static bool databaseLostItsProjects(const StorageLocations& locations);

    // Size in bytes; throws when the file's attributes cannot be read.
    static quint64 fileSize(const QString& path);
    // Streams both files in 1 MiB chunks; throws when one cannot be opened or read.
    static bool filesHaveIdenticalContents(const QString& first, const QString& second);
};

}  // namespace quorvane
