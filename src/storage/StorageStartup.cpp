#include "storage/StorageStartup.h"

#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/UnwrittenSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {

// Boot failures are told in English, as the message they follow.
QString describe(const std::exception_ptr& error)
{
    return describeError(error, QStringLiteral("en"));
}

[[noreturn]] void throwFileError(const QString& description, const QString& path)
{
    throw FileSystemError(FileSystemError::Kind::fileSystem, description, path);
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

StorageStartup::DatabaseCondition conditionOfFailure(int resultCode)
{
    if (StorageError::isDamageResultCode(resultCode))
        return StorageStartup::DatabaseCondition::damaged;
    if (StorageError::isBusyResultCode(resultCode))
        return StorageStartup::DatabaseCondition::busy;
    return StorageStartup::DatabaseCondition::notDamaged;
}

StorageError databaseBusyError()
{
    return StorageError(StorageError::kDatabaseDomain, 5, QStringLiteral("Another program is using the database"))
        .markDatabaseBusy();
}

bool metBusyDatabase(const PersistentStoreBootError& error)
{
    return error.kind() == PersistentStoreBootError::Kind::sqlite && StorageError::isBusyError(error.underlying());
}

// The leaf folder is made owner-only; a folder that is not ours (or not a plain folder)
// is left alone and a fresh private folder is used instead.
QString preparePrivateFolder(const QString& path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) {
        throwFileError(QStringLiteral("Unable to create folder %1").arg(parent), parent);
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throwFileError(QStringLiteral("Unable to create folder %1").arg(path), path);
    }
    struct stat info {};
    bool usable = ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (usable && (info.st_mode & 077) != 0) {
        usable = ::chmod(native.constData(), 0700) == 0;
    }
    if (usable) {
        return path;
    }
    QTemporaryDir fresh(QDir::tempPath() + QStringLiteral("/Quorvane-fallback-media-XXXXXX"));
    if (!fresh.isValid()) {
        throwFileError(QStringLiteral("Unable to create a private temporary folder"), QDir::tempPath());
    }
    fresh.setAutoRemove(false);
    return fresh.path();
}

void removeArchiveAndRethrow(const QString& archive)
{
    removeFileSystemEntry(archive);
    throw;
}

// Whether changes kept for a later write name an artwork: the kept file and every file set
// aside beside it, read once asked. Each is read as text, so that one cut short or damaged
// still names what it holds; while one cannot be read at all, every artwork counts as named.
class KeptSavesNames {
public:
    explicit KeptSavesNames(QString mediaFolder) : m_mediaFolder(std::move(mediaFolder)) {}

    bool name(const QString& id)
    {
        if (!m_read)
            read();
        if (m_unreadable)
            return true;
        // As the kept file writes it.
        const QByteArray written = QByteArray::fromStdString(
            nlohmann::json(id.toStdString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        const QByteArrayView text = QByteArrayView(written).sliced(1).chopped(1);
        return std::any_of(m_texts.cbegin(), m_texts.cend(), [&](const QByteArray& kept) { return kept.contains(text); });
    }

private:
    void read()
    {
        m_read = true;
        const QString kept = QFileInfo(unwrittenSavesPath(m_mediaFolder)).fileName();
        for (const QString& name :
             QDir(m_mediaFolder).entryList({kept + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
            std::optional<QByteArray> text = FilesMediaStore::readFileData(m_mediaFolder + QLatin1Char('/') + name);
            if (!text) {
                m_unreadable = true;
                return;
            }
            m_texts.append(std::move(*text));
        }
    }

    QString m_mediaFolder;
    bool m_read = false;
    bool m_unreadable = false;
    QByteArrayList m_texts;
};

}  // namespace

// ---- Locations and errors ----------------------------------------------------------

StorageLocations StorageLocations::standard()
{
    StorageLocations locations;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    locations.supportFolder = base.isEmpty() ? QString() : base + QStringLiteral("/Quorvane");
    locations.fallbackMediaFolder = privateFallbackMediaFolder();
    return locations;
}

QString StorageLocations::privateFallbackMediaFolder()
{
    // The runtime folder is the user's own (0700); the shared temporary folder is not,
    // so there the name carries the user id and the folder is made owner-only.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return runtime + QStringLiteral("/Quorvane-fallback-media");
    }
    return QDir::tempPath() + QStringLiteral("/Quorvane-fallback-media-") + QString::number(::geteuid());
}

QString StorageLocations::databasePath() const
{
    return supportFolder + QLatin1Char('/') + StorageStartup::kDatabaseFileName;
}

QString StorageLocations::mediaFolder() const
{
    return supportFolder + QStringLiteral("/media");
}

QString StorageLocations::lockFilePath() const
{
    return supportFolder + QStringLiteral("/quorvane.lock");
}

PersistentStoreBootError::PersistentStoreBootError(Kind kind, std::exception_ptr underlying,
                                                   const QString& description)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_underlying(std::move(underlying))
{
}

StorageBootFailure::StorageBootFailure(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{
}

QByteArray RecoveryManifest::encoded() const
{
    nlohmann::json records = nlohmann::json::array();
    for (const FileRecord& record : files) {
        records.push_back({{"byteSize", std::uint64_t(record.byteSize)}, {"name", record.name.toStdString()}});
    }
    const nlohmann::json manifest = {
        {"createdAt", createdAt.toIso8601().toStdString()},
        {"files", records},
        {"formatVersion", formatVersion},
        {"originalDatabasePath", originalDatabasePath.toStdString()},
    };
    return QByteArray::fromStdString(manifest.dump(2));
}

// ---- Opening ---------------------------------------------------------------------

OpenedStorage StorageStartup::makePersistentStorage(const StorageLocations& locations)
{
    OpenedStorage opened;
    try {
        if (locations.supportFolder.isEmpty()) {
            throwFileError(QStringLiteral("No application data folder is available"), {});
        }
        if (!QDir().mkpath(locations.supportFolder)) {
            throwFileError(QStringLiteral("Unable to create folder %1").arg(locations.supportFolder),
                           locations.supportFolder);
        }
        // SQLite found this database damaged during an earlier run: check it before use, so a
        // damaged file takes the recovery road instead of failing every save.
        const QString marker = databaseDamageMarkerPath(locations.databasePath());
        if (QFileInfo::exists(marker)) {
            switch (inspectDatabaseFile(locations.databasePath())) {
            case DatabaseCondition::damaged:
                throw StorageError(StorageError::kDatabaseDomain, 1,
                                   QStringLiteral("The database file failed its integrity check"))
                    .markDatabaseDamaged();
            case DatabaseCondition::busy:
                throw databaseBusyError();  // not checked: the mark stays
            case DatabaseCondition::missing:
            case DatabaseCondition::notDamaged:
                QFile::remove(marker);
            }
        }
        if (databaseLostItsProjects(locations))
            throw StorageError(StorageError::kDatabaseDomain, 1,
                               QStringLiteral("The database file is empty while the media folder holds images"))
                .markDatabaseDamaged();
        auto database = std::make_shared<SQLiteDatabase>(locations.databasePath());
        // A start that meets another program's lock says so soon rather than after the
        // long wait of a save.
        database->setBusyTimeout(kBusyWaitMs);
        opened.repository = std::make_shared<SQLiteSnapshotRepository>(database, locations.mediaFolder());
        database->setBusyTimeout(SQLiteDatabase::kBusyTimeoutMs);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        throw PersistentStoreBootError(PersistentStoreBootError::Kind::sqlite, error, describe(error));
    }
    try {
        opened.mediaStore = std::make_shared<FilesMediaStore>(locations.mediaFolder());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        throw PersistentStoreBootError(PersistentStoreBootError::Kind::media, error, describe(error));
    }
    return opened;
}

OpenedStorage StorageStartup::makeFallbackStorage(const StorageLocations& locations)
{
    OpenedStorage opened;
    const QString mediaFolder = preparePrivateFolder(locations.fallbackMediaFolder);
    auto database = std::make_shared<SQLiteDatabase>(QStringLiteral(":memory:"));
    opened.repository = std::make_shared<SQLiteSnapshotRepository>(std::move(database), mediaFolder);
    opened.mediaStore = std::make_shared<FilesMediaStore>(mediaFolder);
    return opened;
}

StorageStartup::DatabaseCondition StorageStartup::inspectDatabaseFile(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    if (!info.exists() && !info.isSymLink()) {
        return DatabaseCondition::missing;
    }
    // Read-only, so the inspection itself never creates or changes anything.
    sqlite3* raw = nullptr;
    const int openResult =
        sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (openResult != SQLITE_OK) {
        return conditionOfFailure(openResult);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyWaitMs);
    sqlite3_stmt* rawStatement = nullptr;
    const int prepareResult = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &rawStatement, nullptr);
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    if (prepareResult != SQLITE_OK || !statement) {
        return conditionOfFailure(prepareResult);
    }
    const int stepResult = sqlite3_step(statement.get());
    if (stepResult == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        return (text && qstrcmp(text, "ok") == 0) ? DatabaseCondition::notDamaged : DatabaseCondition::damaged;
    }
    return conditionOfFailure(stepResult);
}

bool StorageStartup::databaseIsBusy(const QString& databasePath, bool toCommit)
{
    if (!QFileInfo(databasePath).isFile())
        return false;
    sqlite3* raw = nullptr;
    const int openResult = sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (openResult != SQLITE_OK)
        return false;  // not a question of locks: the start finds out what it is
    // The lock a commit takes, which waits for every reader; or a read's. Refused at once.
    const int result = sqlite3_exec(db.get(),
                                    toCommit ? "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master;"
                                             : "BEGIN; SELECT count(*) FROM sqlite_master;",
                                    nullptr, nullptr, nullptr);
    sqlite3_exec(db.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
    return StorageError::isBusyResultCode(result);
}

bool StorageStartup::databaseLostItsProjects(const StorageLocations& locations)
{
    const QFileInfo database(locations.databasePath());
    if (!database.isFile() || database.size() != 0)
        return false;
    return !QDir(locations.mediaFolder()).entryList({QStringLiteral("*_orig.*")}, QDir::Files).isEmpty();
}

// ---- Recovery archive --------------------------------------------------------------

quint64 StorageStartup::fileSize(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        throwFileError(QStringLiteral("Unable to read the attributes of %1").arg(path), path);
    }
    return quint64(info.st_size);
}

bool StorageStartup::filesHaveIdenticalContents(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly)) {
        throwFileError(QStringLiteral("Unable to open %1").arg(first), first);
    }
    if (!b.open(QIODevice::ReadOnly)) {
        throwFileError(QStringLiteral("Unable to open %1").arg(second), second);
    }
    constexpr qint64 kChunk = 1024 * 1024;
    for (;;) {
        const QByteArray chunkA = a.read(kChunk);
        if (a.error() != QFileDevice::NoError) {
            throwFileError(QStringLiteral("Unable to read %1").arg(first), first);
        }
        const QByteArray chunkB = b.read(kChunk);
        if (b.error() != QFileDevice::NoError) {
            throwFileError(QStringLiteral("Unable to read %1").arg(second), second);
        }
        if (chunkA != chunkB) {
            return false;
        }
        if (chunkA.isEmpty()) {
            return true;
        }
    }
}

std::optional<QString> StorageStartup::archiveForRecovery(const QString& databasePath,
                                                          const std::optional<QString>& recoveryRoot,
                                                          Instant createdAt, const QString& archiveID)
{
    QStringList sources;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString candidate = databasePath + suffix;
        if (QFileInfo(candidate).isFile()) {
            sources.append(candidate);
        }
    }
    if (sources.isEmpty()) {
        return std::nullopt;
    }

    const QString root = recoveryRoot.value_or(QFileInfo(databasePath).absolutePath() + QStringLiteral("/Recovery"));
    if (!QDir().mkpath(root)) {
        throwFileError(QStringLiteral("Unable to create folder %1").arg(root), root);
    }
    const QString archive = root + QStringLiteral("/sqlite-recovery-")
        + QString::number(createdAt.millisecondsSince1970()) + QLatin1Char('-') + archiveID;
    // No intermediate folders, and an existing folder is a failure: an archive is never
    // mixed with another one.
    if (::mkdir(QFile::encodeName(archive).constData(), 0777) != 0) {
        throwFileError(QStringLiteral("Unable to create folder %1").arg(archive), archive);
    }

    RecoveryManifest manifest;
    manifest.createdAt = createdAt;
    manifest.originalDatabasePath = databasePath;
    try {
        for (const QString& source : sources) {
            const QString name = QFileInfo(source).fileName();
            const QString copy = archive + QLatin1Char('/') + name;
            if (!QFile::copy(source, copy)) {
                throwFileError(QStringLiteral("Unable to copy %1 to %2").arg(source, copy), source);
            }
            const quint64 sourceSize = fileSize(source);
            if (fileSize(copy) != sourceSize || !filesHaveIdenticalContents(source, copy)) {
                throw StorageError(kRecoveryDomain, 1,
                                   QStringLiteral("SQLite recovery copy verification failed for ") + name);
            }
            syncToDisk(copy);
            manifest.files.append({sourceSize, name});
        }
        // Syncs the archive folder, with the copies' names: the sources go next.
        writeFileAtomically(archive + QStringLiteral("/manifest.json"), manifest.encoded());
        syncToDisk(root);
    } catch (...) {
        removeArchiveAndRethrow(archive);
    }

    for (auto it = sources.crbegin(); it != sources.crend(); ++it) {
        if (!QFile::remove(*it)) {
            throwFileError(QStringLiteral("Unable to remove %1").arg(*it), *it);
        }
    }
    return archive;
}

// ---- Boot ------------------------------------------------------------------------

BootedStorage StorageStartup::boot(const StorageLocations& locations, const BusyDatabaseWait& waitWhileBusy)
{
    BootedStorage booted;

    // One instance per user: a second one must not find the first one's open database
    // unusable and set it aside.
    bool mayUsePersistent = false;
    if (!locations.supportFolder.isEmpty() && QDir().mkpath(locations.supportFolder)) {
        auto lock = std::make_shared<QLockFile>(locations.lockFilePath());
        lock->setStaleLockTime(0);  // stale only when the holding process is gone
        if (lock->tryLock(0)) {
            booted.instanceLock = std::move(lock);
            mayUsePersistent = true;
        } else if (lock->error() == QLockFile::LockFailedError) {
            throw StorageBootFailure(StorageBootFailure::Kind::alreadyRunning,
                                     QStringLiteral("Quorvane is already running: its data folder %1 is in use "
                                                    "by another instance.")
                                         .arg(locations.supportFolder));
        }
    }

    auto adopt = [&booted](OpenedStorage&& opened, BootedStorage::Outcome outcome) {
        booted.repository = std::move(opened.repository);
        booted.mediaStore = std::move(opened.mediaStore);
        booted.outcome = outcome;
        booted.isFallback = outcome == BootedStorage::Outcome::fallback;
        return booted;
    };

    // The changes the last run could not write before it quit, written before the store is
    // handed out. Busy: another program holds the database, and the start waits for it. Any
    // other failure (a full disk, an I/O error, a refused row) sets what is left aside, said,
    // where no later start writes it over the work of the sessions in between.
    enum class KeptSaves { done, busy };
    auto setKeptSavesAside = [&booted](const QString& path, const std::exception_ptr& failure) {
        booted.keptSavesFailure = failure;
        try {
            booted.keptSavesSetAside = setUnwrittenSavesAside(path, kNotWrittenSuffix);
        } catch (...) {
            booted.keptSavesSetAside = path;  // it could not be moved: the artist is told where it is
        }
    };
    auto writeKeptSaves = [&booted, &setKeptSavesAside](const OpenedStorage& storage) {
        const QString path = unwrittenSavesPath(storage.mediaStore->directory());
        try {
            // Beside another program's read, the start says soon that it waits.
            storage.repository->limitWaitForOtherPrograms(kBusyWaitMs);
            booted.keptSavesSetAside = writeUnwrittenSaves(path, *storage.repository);
            storage.repository->limitWaitForOtherPrograms(SQLiteDatabase::kBusyTimeoutMs);
            return KeptSaves::done;
        } catch (...) {
            storage.repository->limitWaitForOtherPrograms(SQLiteDatabase::kBusyTimeoutMs);
            if (StorageError::isBusyError(std::current_exception()))
                return KeptSaves::busy;
            setKeptSavesAside(path, std::current_exception());
            return KeptSaves::done;
        }
    };

    // A "Delete all data" cut short is finished once its records are gone, before the kept
    // changes are written: those the wipe erased would otherwise come back into the emptied
    // database. Its media folder, the kept file with it, goes.
    auto finishRemovingAll = [](const OpenedStorage& storage) {
        auto repository = storage.repository;
        storage.mediaStore->finishRemovingAll([repository] {
            return !repository
                        ->onQueue([&] {
                            return repository->fetchSingleText(
                                QStringLiteral("SELECT id FROM projects UNION ALL SELECT id FROM artworks LIMIT 1"), {});
                        })
                        .has_value();
        });
    };

    // After a recovery the kept changes belong to the database that was set aside: they go
    // into its archive with it, never into the new one, where they would make partial projects.
    auto archiveKeptSaves = [&locations, &setKeptSavesAside](const std::optional<QString>& archive,
                                                             const std::exception_ptr& databaseFailure) {
        const QString path = unwrittenSavesPath(locations.mediaFolder());
        if (!QFileInfo::exists(path))
            return;
        if (archive && QFile::rename(path, *archive + QStringLiteral("/unwritten-saves.json")))
            return;
        setKeptSavesAside(path, databaseFailure);
    };

    // Files of image imports and writes that a crash cut short, except those that kept or
    // set-aside changes name. Only on the database that was in use: after a recovery its
    // records are in the archive, so nothing is judged against it.
    auto removeLeftovers = [](const BootedStorage& storage) {
        auto repository = storage.repository;
        try {
            storage.mediaStore->removeImportLeftovers(
                [repository](const QString& id) {
                    return repository
                        ->onQueue([&] {
                            return repository->fetchSingleText(
                                QStringLiteral("SELECT id FROM artworks WHERE id = ? LIMIT 1"), {id});
                        })
                        .has_value();
                },
                [kept = std::make_shared<KeptSavesNames>(storage.mediaStore->directory())](const QString& id) {
                    return kept->name(id);
                });
        } catch (...) {
            // A tidy-up that fails leaves files behind, never the storage unused.
        }
        return storage;
    };

    // The marks of images placed before their records were stored name records of the
    // database that is set aside: no later start may judge them against a new one.
    auto forgetPlacedOriginals = [&locations] {
        try {
            const FilesMediaStore media(locations.mediaFolder());
            for (const QString& id : media.placedOriginalIDs())
                media.forgetPlacedOriginal(id);
            media.forgetRemovingAll();
        } catch (...) {
        }
    };

    auto giveUpWhenBusy = [&waitWhileBusy] {
        if (!waitWhileBusy || waitWhileBusy())
            return;
        throw StorageBootFailure(StorageBootFailure::Kind::databaseBusy,
                                 QStringLiteral("Another program is using the Quorvane database."));
    };

    while (mayUsePersistent) {
        try {
            OpenedStorage opened = makePersistentStorage(locations);
            finishRemovingAll(opened);
            if (writeKeptSaves(opened) == KeptSaves::busy) {
                opened = {};
                giveUpWhenBusy();
                continue;
            }
            return removeLeftovers(adopt(std::move(opened), BootedStorage::Outcome::persistent));
        } catch (const PersistentStoreBootError& error) {
            // Another program holds the file: it is neither damaged nor missing. Wait for it.
            if (metBusyDatabase(error)) {
                giveUpWhenBusy();
                continue;
            }
            if (error.kind() == PersistentStoreBootError::Kind::sqlite) {
                // Only a file SQLite calls damaged is set aside; any other failure
                // (read-only, permission, disk full) leaves it where it is.
                const QString databasePath = locations.databasePath();
                const DatabaseCondition condition = inspectDatabaseFile(databasePath);
                if (condition == DatabaseCondition::busy) {
                    giveUpWhenBusy();
                    continue;
                }
                if (condition != DatabaseCondition::notDamaged || databaseLostItsProjects(locations)) {
                    try {
                        if (condition != DatabaseCondition::missing)
                            forgetPlacedOriginals();
                        const std::optional<QString> archive = archiveForRecovery(
                            databasePath, std::nullopt, Instant::now(),
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
                        OpenedStorage retried = makePersistentStorage(locations);
                        archiveKeptSaves(archive, error.underlying());
                        if (archive) {
                            booted.recoveryArchivePath = archive;
                            booted.toastKey = kRecoveryToastKey;
                            booted.toastArguments = {*archive};
                            return adopt(std::move(retried), BootedStorage::Outcome::persistentRecovered);
                        }
                        return adopt(std::move(retried), BootedStorage::Outcome::persistentRetried);
                    } catch (...) {
                    }
                }
            }
        } catch (const StorageBootFailure&) {
            throw;  // the artist quit while another program held the database
        } catch (...) {
        }
        break;
    }

    try {
        OpenedStorage fallback = makeFallbackStorage(locations);
        booted.recoveryArchivePath.reset();
        booted.toastKey = kFallbackToastKey;
        booted.toastArguments = {};
        return adopt(std::move(fallback), BootedStorage::Outcome::fallback);
    } catch (...) {
        throw StorageBootFailure(StorageBootFailure::Kind::fallbackFailed,
                                 kBootFailurePrefix + describe(std::current_exception()));
    }
}

}  // namespace quorvane
