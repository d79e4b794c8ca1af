/*
 * Serves the storage calls by running each one as a body on a single serial queue while the caller
 * waits, so bodies never overlap on the connection. Bodies that change data run inside an
 * immediate transaction, which either commits with its bookkeeping or leaves that bookkeeping as
 * it was. Every transaction takes a write stamp; stamps are stored by subject and compared later
 * to decide whether an incoming value is newer than the stored one and whether this run or another
 * program wrote it. The pending maps collect what a transaction learned and are merged into the
 * lasting ones only after the commit. A body must call other bodies directly, because entering the
 * queue again from the queue would wait on itself.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "storage/ArtworkFields.h"

#include "storage/FilesMediaStore.h"
#include "storage/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QSet>

#include <algorithm>

namespace quorvane {

// A null database is refused before anything touches the queue. The media folder is only made
// absolute and tidied here, which needs no existing folder; an empty argument leaves the member
// empty instead of turning it into the working directory.
SQLiteSnapshotRepository::SQLiteSnapshotRepository(std::shared_ptr<SQLiteDatabase> database, QString mediaDirectory)
    : m_db(std::move(database))
    , m_queue(kQueueLabel)
{
    if (!m_db)
        throw StorageError(StorageError::kDatabaseDomain, 1, QStringLiteral("Unable to open database"));
    // Resolved to its canonical form when first needed: the folder may not exist yet.
    if (!mediaDirectory.isEmpty())
        m_mediaDirectory = QDir::cleanPath(QDir(mediaDirectory).absolutePath());
    // The set-up runs before the repository is shared; still, keep the connection on its queue.
    // A file that is current takes no write transaction: beside another program's read, one
    // could not end.
    m_queue.sync([this] {
        bool current = false;
        try {
            current = schema::isCurrent(*m_db);
        } catch (StorageError& error) {
            // This check runs outside inWriteTransaction, which would otherwise mark the error, so
            // the busy state has to be attached here for the caller to tell a lock from a broken
            // file.
            error.markDatabaseBusy(m_db->lastFailureWasBusy());
            throw;
        }
        if (!current)
            inWriteTransaction([this] { schema::migrate(*m_db); });
    });
}

SQLiteSnapshotRepository::~SQLiteSnapshotRepository() = default;

void SQLiteSnapshotRepository::assertOnQueue() const
{
    // Qt drops this assertion in builds that define QT_NO_DEBUG, so it finds a body called from
    // the wrong thread during development and enforces nothing at run time in such builds.
    Q_ASSERT_X(m_queue.isCurrent(), "SQLiteSnapshotRepository", "a body must run on the repository queue");
}

qint64 SQLiteSnapshotRepository::nowMilliseconds()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Runs the body as a full transaction and repeats it when a lock got in the way, so a body may run
// up to three times and must give the same result when started over. Anything it changes outside
// the database, such as a captured variable, is not rolled back between attempts.
void SQLiteSnapshotRepository::inWriteTransaction(const std::function<void()>& body)
{
    assertOnQueue();
    // Another program that holds the file past the connection's busy timeout fails the
    // attempt, not the save: the whole transaction runs again from the start. A timeout
    // shorter than the usual one is a caller that wants to hear of the lock soon (a quit's
    // window, the start's) and tries again itself: one attempt. So is a spent budget (an
    // action the artist waits for): another attempt would give up at its first wait, after
    // doing its work again.
    constexpr int kAttempts = 3;
    // Worked out anew after each failure, because the wait budget can run out during an attempt.
    // With the usual timeout and budget left, busy failures of attempts 1 and 2 go round again and
    // the third is thrown; if the budget is spent during attempt 1, that first failure is thrown.
    const auto attempts = [this] {
        return m_db->busyTimeout() < SQLiteDatabase::kBusyTimeoutMs || m_db->waitBudgetSpent() ? 1 : kAttempts;
    };
    for (int attempt = 1;; ++attempt) {
        try {
            runWriteTransaction(body);
            return;
        } catch (StorageError& error) {
            if (m_lastTransactionMetBusy && attempt < attempts())
                continue;
            // The error is caught by reference and rethrown with a bare throw, so the mark set
            // here travels with the same object to the caller.
            error.markDatabaseBusy(m_lastTransactionMetBusy);
            throw;
        } catch (...) {
            // An exception of another type follows the same retry rule but has no place for the
            // busy mark. When neither condition holds, control falls out of the handler and the
            // loop starts the next attempt.
            if (attempt >= attempts() || !m_lastTransactionMetBusy)
                throw;
        }
    }
}

// Makes one attempt: begin, body, file sync, commit, then publish the pending bookkeeping.
// Retrying and marking the error are left to the two callers, which read m_lastTransactionMetBusy
// afterwards.
void SQLiteSnapshotRepository::runWriteTransaction(const std::function<void()>& body)
{
    m_lastTransactionMetBusy = false;
    try {
        // IMMEDIATE takes SQLite's write lock at the start, so a competing writer is met here,
        // before the body has done any work. When this fails there is no transaction to roll back,
        // and the flag and the pending maps stay untouched.
        m_db->beginTransaction(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    } catch (...) {
        m_lastTransactionMetBusy = m_db->lastFailureWasBusy();
        throw;
    }
    // Set only once BEGIN has succeeded. inOneWriteTransaction reads it to join the transaction
    // under way, since SQLite does not allow a second BEGIN inside the first.
    m_inTransaction = true;
    m_pendingMedia.clear();
    m_pendingOwnStamps.clear();
    m_filesToSync.reset();
    // The stamp of the change it writes; a write no change asked for is newer than all before.
    m_transactionStamp = WriteStampScope::current();
    // Only a missing stamp is replaced. A scope that holds 0 keeps it, and isNewerThanStored
    // treats that 0 as a write that always goes through. Without a scope, each retry draws a fresh
    // stamp.
    if (!m_transactionStamp)
        m_transactionStamp = nextWriteStamp();
    m_valueStamps = ValueStampsScope::current();
    if (m_valueStamps && m_valueStamps->keptStored)
        m_valueStamps->keptStored->clear();  // of an attempt that did not go through
    if (m_valueStamps && m_valueStamps->keptRecords)
        m_valueStamps->keptRecords->clear();
    try {
        body();
        // A committed row stands for its file too (the originals of an import are found by
        // name): the file and its name reach the disk first.
        if (m_filesToSync)
            m_filesToSync->finish();
        m_db->endTransaction(QStringLiteral("COMMIT;"));
    } catch (...) {
        // Asked before ROLLBACK runs on the same connection, so that the answer belongs to the
        // failure being reported and not to the rollback.
        m_lastTransactionMetBusy = m_db->lastFailureWasBusy();
        m_inTransaction = false;
        m_pendingMedia.clear();
        m_filesToSync.reset();
        try {
            m_db->endTransaction(QStringLiteral("ROLLBACK;"));
        } catch (...) {
            // The first error is the one that matters.
        }
        throw;
    }
    m_inTransaction = false;
    m_filesToSync.reset();
    // Equal keys are overwritten by this merge. That cannot lower a stamp, because storeWriteStamp
    // already took the committed value into account when it computed the pending one.
    m_ownStamps.insert(m_pendingOwnStamps);
    m_pendingOwnStamps.clear();
    // Fingerprints become valid only now that the rows they describe are committed. An entry with
    // an empty path is a removal: the artwork's remembered fingerprint is dropped, so no earlier
    // file passes for the stored image.
    for (auto it = m_pendingMedia.cbegin(); it != m_pendingMedia.cend(); ++it) {
        if (it->path.isEmpty())
            m_writtenMedia.remove(it.key());
        else
            m_writtenMedia.insert(it.key(), it.value());
    }
    m_pendingMedia.clear();
}

// Joins the transaction under way if there is one, leaving commit, rollback and retry to its
// owner; an error from the body then passes straight through to that owner. Otherwise it opens its
// own and tries it once, so a lock met here reaches the caller as a marked error.
void SQLiteSnapshotRepository::inOneWriteTransaction(const std::function<void()>& body)
{
    assertOnQueue();
    if (m_inTransaction) {
        body();
        return;
    }
    try {
        runWriteTransaction(body);
    } catch (StorageError& error) {
        error.markDatabaseBusy(m_lastTransactionMetBusy);
        throw;
    }
}

void SQLiteSnapshotRepository::storeWriteStamp(const QString& subject, std::optional<qint64> valueStamp)
{
    assertOnQueue();
    // A stamp never goes back: a late write of something older leaves the newer one standing.
    SQLiteStatement row = m_db->prepare(QStringLiteral("INSERT INTO write_stamps(subject, stamp) VALUES(?,?)\n"
                                                       "ON CONFLICT(subject) DO UPDATE SET stamp = max(stamp, excluded.stamp)"));
    // The value's own stamp wins, then the transaction's, then 0. The value's stamp matters when
    // an edit is saved later than it was made, as the row should carry the age of the edit.
    const qint64 stamp = valueStamp.value_or(m_transactionStamp.value_or(0));
    row.bindText(1, subject).bindInt64(2, stamp);
    row.stepExpectingDone();
    // The newest this run stored: the table keeps the newest of all its writes.
    qint64& own = m_pendingOwnStamps[subject];
    // Tracks what this run wrote, which can differ from what the table keeps. If the table holds
    // 50 from another program and this run writes 40, the row stays at 50 while the value here
    // becomes 40, so storedByThisRun answers false for 50.
    own = std::max({own, m_ownStamps.value(subject, 0), stamp});
}

// The transaction under way is consulted before the committed stamps, as its entry is at least as
// new. The default of -1 keeps a subject this run never wrote from matching a stored stamp of 0.
bool SQLiteSnapshotRepository::storedByThisRun(const QString& subject, qint64 stamp) const
{
    const auto pending = m_pendingOwnStamps.constFind(subject);
    return stamp == (pending != m_pendingOwnStamps.cend() ? *pending : m_ownStamps.value(subject, -1));
}

void SQLiteSnapshotRepository::storeSectionStamp(const QString& projectId, const QString& rawSection)
{
    storeWriteStamp(write_stamps::section(projectId, rawSection));
}

// Subjects without a row are left out of the result, so callers can tell "never stamped" from a
// stamp of 0. Reading also has a side effect: each stamp found is passed to noteWriteStamp.
QHash<QString, qint64> SQLiteSnapshotRepository::stampsOf(const QStringList& subjects)
{
    assertOnQueue();
    QHash<QString, qint64> stamps;
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT stamp FROM write_stamps WHERE subject = ?"));
    for (const QString& subject : subjects) {
        // One prepared statement serves the whole list. SQLite refuses new bindings on a statement
        // that has been stepped and not reset, so the reset must come before the bind.
        row.reset();
        row.bindText(1, subject);
        if (row.next()) {
            // What is stamped from now on is newer than every stamp seen, whichever program
            // (or machine, its clock ahead) stored it.
            noteWriteStamp(row.int64(0));
            stamps.insert(subject, row.int64(0));
        }
    }
    return stamps;
}

qint64 SQLiteSnapshotRepository::newestStampOf(const QStringList& subjects)
{
    const QHash<QString, qint64> stamps = stampsOf(subjects);
    return stamps.isEmpty() ? 0 : *std::max_element(stamps.cbegin(), stamps.cend());
}

// Asks for one maximum over all the subjects and prefixes instead of fetching each row, which
// suits reads that cover many records.
void SQLiteSnapshotRepository::noteStampsRead(const QStringList& subjects, const QStringList& prefixes)
{
    assertOnQueue();
    QStringList where;
    QStringList parameters;
    for (const QString& prefix : prefixes) {
        // Its subjects sort from it up to the same with the character after the separator.
        where.append(QStringLiteral("(subject >= ? AND subject < ?)"));
        // A prefix must not be empty, since its last character is read. For "a:7:" the bounds are
        // "a:7:" and "a:7;", because ';' follows ':', so "a:7:x" is inside the range and "a:70:x"
        // is outside. A range also avoids the wildcard characters that a LIKE pattern would have
        // to escape.
        parameters << prefix << prefix.chopped(1) + QChar(prefix.back().unicode() + 1);
    }
    if (!subjects.isEmpty()) {
        QStringList marks;
        marks.fill(QStringLiteral("?"), subjects.size());
        where.append(QStringLiteral("subject IN (%1)").arg(marks.join(QLatin1Char(','))));
        // Placeholders are filled by position, so the subjects must be added after the prefix
        // bounds, in the same order as their conditions. Three subjects give "subject IN (?,?,?)".
        parameters += subjects;
    }
    // With nothing to look for, the statement would end in a bare WHERE, which is a syntax error.
    if (where.isEmpty())
        return;
    noteWriteStamp(fetchSingleInteger(QStringLiteral("SELECT max(stamp) FROM write_stamps WHERE ") + where.join(QStringLiteral(" OR ")),
                                      parameters)
                       .value_or(0));
}

// One subject is enough to claim the newest stamp for this run. If two subjects both hold 70 and
// this run stored either of them, the answer is false; it is also false when no subject has a
// stamp.
bool SQLiteSnapshotRepository::storedElsewhere(const QStringList& subjects)
{
    const QHash<QString, qint64> stamps = stampsOf(subjects);
    if (stamps.isEmpty())
        return false;
    const qint64 newest = *std::max_element(stamps.cbegin(), stamps.cend());
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it) {
        if (it.value() == newest && storedByThisRun(it.key(), newest))
            return false;
    }
    return true;
}

void SQLiteSnapshotRepository::reportKeptOver(const QString& subject)
{
    if (m_valueStamps && m_valueStamps->keptRecords)
        m_valueStamps->keptRecords->insert(subject);
}

// The comparison is strict: with 80 stored, a value stamped 80 is not newer and one stamped 81 is.
// A given value stamp replaces the transaction's entirely, so a value stamp of 0 fails on a
// subject with nothing stored (0 < 0), while a transaction stamp of 0 passes.
bool SQLiteSnapshotRepository::isNewerThanStored(const QStringList& subjects, std::optional<qint64> valueStamp)
{
    // A value no newer than what is stored is not written; only an unstamped write always is.
    if (valueStamp)
        return newestStampOf(subjects) < *valueStamp;
    const qint64 stamp = m_transactionStamp.value_or(0);
    return stamp <= 0 || newestStampOf(subjects) < stamp;
}

std::optional<qint64> SQLiteSnapshotRepository::textValueStamp(const QString& rawSection) const
{
    if (!m_valueStamps || !m_valueStamps->texts.contains(rawSection))
        return std::nullopt;
    return m_valueStamps->texts.value(rawSection);
}

// Stamps given field by field take precedence over one stamp for the whole row. None means the
// write named no age for this artwork, which differs from an empty set of field stamps.
std::optional<FieldStamps> SQLiteSnapshotRepository::artworkFieldStamps(const QString& id) const
{
    if (!m_valueStamps)
        return std::nullopt;
    if (const auto fields = m_valueStamps->artworkFields.constFind(id); fields != m_valueStamps->artworkFields.cend())
        return *fields;
    if (!m_valueStamps->artworks.contains(id))
        return std::nullopt;
    // One age for the whole row: every field of it.
    FieldStamps fields;
    for (const QString& field : artworkFieldNames())
        fields.insert(field, m_valueStamps->artworks.value(id));
    return fields;
}

// The result is always filled: subjects without a stored stamp give 0, not none. The lambda names
// its return type so that the plain integer becomes the optional this interface returns.
std::optional<qint64> SQLiteSnapshotRepository::storedWriteStamp(const QStringList& subjects)
{
    return onQueue([&]() -> std::optional<qint64> { return newestStampOf(subjects); });
}

QHash<QString, qint64> SQLiteSnapshotRepository::storedWriteStamps(const QStringList& subjects)
{
    return onQueue([&] { return stampsOf(subjects); });
}

qint64 SQLiteSnapshotRepository::newestWriteStamp()
{
    return onQueue([&] { return fetchSingleInteger(QStringLiteral("SELECT max(stamp) FROM write_stamps"), {}).value_or(0); });
}

// --- Interface entries: each runs its body on the queue and blocks the caller.

std::pair<Project, StudioSnapshot> SQLiteSnapshotRepository::load(const QString& projectId)
{
    return onQueue([&] { return loadBody(projectId); });
}

void SQLiteSnapshotRepository::save(const Project& project, const StudioSnapshot& snapshot)
{
    onQueue([&] { saveWholeProject(project, snapshot, std::nullopt); });
}

void SQLiteSnapshotRepository::importProject(const Project& project, const StudioSnapshot& snapshot,
                                             const QList<LabelOverrideEntry>& labelOverrides)
{
    // The list is passed as a filled optional even when it is empty, which keeps it distinct from
    // the nullopt that save() passes to leave the overrides out of the write.
    onQueue([&] { saveWholeProject(project, snapshot, labelOverrides); });
}

void SQLiteSnapshotRepository::saveSection(SaveSection section, const Project& project,
                                           const StudioSnapshot& snapshot)
{
    writeInOneTransaction({section}, project, snapshot, std::nullopt);
}

void SQLiteSnapshotRepository::saveTextSectionInto(const QString& assetId, SaveSection section,
                                                   const Project& project, const StudioSnapshot& snapshot)
{
    writeInOneTransaction({section}, project, snapshot, assetId.trimmed());
}

void SQLiteSnapshotRepository::saveSections(const QList<SaveSection>& sections, const Project& project,
                                            const StudioSnapshot& snapshot)
{
    writeInOneTransaction(sections, project, snapshot, std::nullopt);
}

// The sectional saves all come through here, so several sections are stored together or not at
// all. Capturing the arguments by reference is sound because onQueue blocks until the body has
// finished.
void SQLiteSnapshotRepository::writeInOneTransaction(const QList<SaveSection>& sections, const Project& project,
                                                     const StudioSnapshot& snapshot,
                                                     const std::optional<QString>& intoAsset)
{
    onQueue([&] {
        // The time and the adjusted project are prepared outside the transaction, so a repeated
        // attempt writes the same values. The adjustments go into a copy: a portfolio carries no
        // catalogue kind, and the unit is the one the snapshot's artworks use.
        const qint64 now = nowMilliseconds();
        Project written = project;
        if (written.kind == ProjectKind::portfolio)
            written.catalogueKind.reset();
        written.unit = snapshot.artworks.unit;
        inWriteTransaction([&] { writeSections(sections, written, snapshot, now, intoAsset); });
    });
}

// LibraryStore

std::pair<std::optional<ArtistDetails>, QList<ProjectSummary>> SQLiteSnapshotRepository::fetchProjectList()
{
    return onQueue([&] { return fetchProjectListBody(); });
}

bool SQLiteSnapshotRepository::projectExists(const QString& projectId)
{
    return onQueue([&] {
        return fetchSingleText(QStringLiteral("SELECT id FROM projects WHERE id = ? AND archivedAt IS NULL LIMIT 1"),
                               {projectId})
            .has_value();
    });
}

// Archived rows stay in the table, which is how a deleted project can be told from an unknown one:
// for an id that was never stored, both this and projectExists answer false.
bool SQLiteSnapshotRepository::projectWasDeleted(const QString& projectId)
{
    return onQueue([&] {
        return fetchSingleText(QStringLiteral("SELECT id FROM projects WHERE id = ? AND archivedAt IS NOT NULL LIMIT 1"),
                               {projectId})
            .has_value();
    });
}

// None means there is no unarchived row. A row lacking both times still gives an instant, the
// start of 1970, because COALESCE falls from updatedAt to createdAt to 0.
std::optional<Instant> SQLiteSnapshotRepository::projectUpdatedAt(const QString& projectId)
{
    return onQueue([&]() -> std::optional<Instant> {
        SQLiteStatement row = m_db->prepare(
            QStringLiteral("SELECT COALESCE(updatedAt, createdAt, 0) FROM projects WHERE id = ? AND archivedAt IS NULL LIMIT 1"));
        row.bindText(1, projectId);
        if (!row.next())
            return std::nullopt;
        return Instant::fromMillisecondsSince1970(row.int64(0));
    });
}

void SQLiteSnapshotRepository::archiveProject(const QString& projectId)
{
    onQueue([&] { archiveProjectBody(projectId); });
}

void SQLiteSnapshotRepository::deleteAllData()
{
    onQueue([&] { deleteAllDataBody(); });
}

QHash<QString, Artwork> SQLiteSnapshotRepository::artworks(const QSet<QString>& ids)
{
    return onQueue([&] {
        QHash<QString, Artwork> found;
        QStringList subjects;
        QStringList prefixes;
        for (const QString& id : ids) {
            if (std::optional<Artwork> artwork = fetchArtwork(id))
                found.insert(id, *artwork);
            // Stamps are noted for every requested id, found or not, both for the row as a whole
            // and for its separate fields. The empty field name yields the common beginning of all
            // field subjects, which noteStampsRead uses as a prefix.
            subjects.append(write_stamps::artwork(id));
            prefixes.append(write_stamps::artworkField(id, QString()));
        }
        noteStampsRead(subjects, prefixes);
        return found;
    });
}

QList<ReusableArtworkAsset> SQLiteSnapshotRepository::reusableArtworkAssets(
    const std::optional<QString>& excludingProjectId)
{
    return onQueue([&] { return reusableArtworkAssetsBody(excludingProjectId); });
}

LibraryKPIOverview SQLiteSnapshotRepository::libraryKPIOverview()
{
    return onQueue([&] { return libraryKPIOverviewBody(); });
}

// TextAssetStore

std::optional<QString> SQLiteSnapshotRepository::linkedAssetID(const QString& projectId, const QString& type)
{
    const QString normalized = normalizedTextAssetType(type);
    return onQueue([&] { return linkedAssetIDBody(projectId, normalized); });
}

std::optional<QString> SQLiteSnapshotRepository::linkedAssetOwnerProjectID(const QString& projectId,
                                                                           const QString& type)
{
    const QString normalized = normalizedTextAssetType(type);
    return onQueue([&] { return linkedAssetOwnerProjectIDBody(projectId, normalized); });
}

std::optional<TextAssetStore::Link> SQLiteSnapshotRepository::linkedAsset(const QString& projectId, const QString& type)
{
    const QString normalized = normalizedTextAssetType(type);
    return onQueue([&] { return linkedAssetBody(projectId, normalized); });
}

void SQLiteSnapshotRepository::linkTextAsset(const QString& projectId, const QString& type, const QString& assetId)
{
    const QString normalized = normalizedTextAssetType(type);
    // The body stores a section stamp only inside a transaction, so going through
    // inOneWriteTransaction makes the new link and its stamp commit together.
    onQueue([&] { inOneWriteTransaction([&] { linkTextAssetBody(projectId, normalized, assetId); }); });
}

void SQLiteSnapshotRepository::insertTextAsset(const QString& id, const QString& type, const QString& ownerProjectId,
                                               const QString& title, const QString& content,
                                               const std::optional<QString>& json, qint64 now)
{
    onQueue([&] { inOneWriteTransaction([&] { insertTextAssetBody(id, type, ownerProjectId, title, content, json, now); }); });
}

QList<ReusableTextAsset> SQLiteSnapshotRepository::reusableBioAssets(const std::optional<QString>& excludingProjectId)
{
    return onQueue([&] { return reusableTextAssetsBody(QStringLiteral("bio"), excludingProjectId); });
}

QList<ReusableTextAsset> SQLiteSnapshotRepository::reusableStatementAssets(
    const std::optional<QString>& excludingProjectId)
{
    return onQueue([&] { return reusableTextAssetsBody(QStringLiteral("statement"), excludingProjectId); });
}

QList<ReusableTextAsset> SQLiteSnapshotRepository::reusableProjectStatementAssets(
    const std::optional<QString>& excludingProjectId)
{
    return onQueue([&] { return reusableTextAssetsBody(QStringLiteral("project_statement"), excludingProjectId); });
}

QList<ReusableCVAsset> SQLiteSnapshotRepository::reusableCVAssets(const std::optional<QString>& excludingProjectId)
{
    return onQueue([&] { return reusableCVAssetsBody(excludingProjectId); });
}

// MediaBlobStore

std::optional<QByteArray> SQLiteSnapshotRepository::mediaBlob(const QString& artworkId)
{
    return onQueue([&] { return mediaBlobBody(artworkId); });
}

// --- Linked-asset bodies.

std::optional<QString> SQLiteSnapshotRepository::linkedAssetIDBody(const QString& projectId, const QString& type)
{
    // A storage error is turned into none, so the caller cannot tell a failed read from a missing
    // link. linkedAssetBody lets the error through and suits callers that must know the
    // difference.
    try {
        return fetchSingleText(
            QStringLiteral("SELECT assetId FROM project_text_asset_links WHERE projectId = ? AND type = ? LIMIT 1"),
            {projectId, type});
    } catch (const StorageError&) {
        return std::nullopt;
    }
}

std::optional<QString> SQLiteSnapshotRepository::linkedAssetOwnerProjectIDBody(const QString& projectId,
                                                                               const QString& type)
{
    try {
        // The inner join needs the asset row itself, so a link whose asset does not exist gives
        // none here, whereas the LEFT JOIN in linkedAssetBody still reports such a link.
        return fetchSingleText(QStringLiteral("SELECT a.ownerProjectId\n"
                                              "FROM project_text_asset_links l\n"
                                              "INNER JOIN text_assets a ON a.id = l.assetId\n"
                                              "WHERE l.projectId = ? AND l.type = ?\n"
                                              "LIMIT 1"),
                               {projectId, type});
    } catch (const StorageError&) {
        return std::nullopt;
    }
}

// Reads the link first and then, with its asset id, the other projects that share the asset.
// Archived projects and the asking project are left out, so an empty otherUsers means no other
// live project would notice a change to the text.
std::optional<TextAssetStore::Link> SQLiteSnapshotRepository::linkedAssetBody(const QString& projectId,
                                                                             const QString& type)
{
    assertOnQueue();
    SQLiteStatement linked = m_db->prepare(QStringLiteral("SELECT l.assetId, a.ownerProjectId\n"
                                                          "FROM project_text_asset_links l\n"
                                                          "LEFT JOIN text_assets a ON a.id = l.assetId\n"
                                                          "WHERE l.projectId = ? AND l.type = ?\n"
                                                          "LIMIT 1"));
    linked.bindText(1, projectId).bindText(2, type);
    if (!linked.next())
        return std::nullopt;
    Link link{linked.text(0), linked.text(1), {}};
    SQLiteStatement users = m_db->prepare(QStringLiteral("SELECT l.projectId\n"
                                                         "FROM project_text_asset_links l\n"
                                                         "INNER JOIN projects p ON p.id = l.projectId AND p.archivedAt IS NULL\n"
                                                         "WHERE l.assetId = ? AND l.projectId <> ?"));
    users.bindText(1, link.assetId).bindText(2, projectId);
    while (users.next())
        link.otherUsers.append(users.text(0));
    return link;
}

void SQLiteSnapshotRepository::linkTextAssetBody(const QString& projectId, const QString& rawType,
                                                 const QString& assetId)
{
    assertOnQueue();
    const QString type = normalizedTextAssetType(rawType);
    const qint64 now = nowMilliseconds();
    const QString trimmed = assetId.trimmed();
    // A blank id stands for the project's own asset of this type, whose id is derived from the
    // type and the project.
    const QString candidate = trimmed.isEmpty() ? textAssetID(type, projectId) : trimmed;

    const std::optional<QString> owner = fetchSingleText(
        QStringLiteral("SELECT ownerProjectId FROM text_assets WHERE id = ? LIMIT 1"), {candidate});
    if (!owner || owner->trimmed().isEmpty()) {
        // The owner is recovered from the id when the id has the derived form. Linking project p9
        // to "asset:bio:p7" with type bio records p7 as owner, while an id without that beginning
        // makes p9 the owner.
        const QString prefix = QStringLiteral("asset:") + type + QLatin1Char(':');
        const QString newOwner = candidate.startsWith(prefix) ? candidate.mid(prefix.size()) : projectId;
        insertTextAssetIfMissing(candidate, newOwner, type, now);
    }

    // A project has at most one link per type, so linking again redirects the existing row to the
    // new asset. The asset previously linked is not touched.
    SQLiteStatement link = m_db->prepare(QStringLiteral("INSERT INTO project_text_asset_links(projectId, type, assetId, updatedAt)\n"
                                                        "VALUES(?,?,?,?)\n"
                                                        "ON CONFLICT(projectId, type) DO UPDATE SET\n"
                                                        "  assetId=excluded.assetId,\n"
                                                        "  updatedAt=excluded.updatedAt"));
    link.bindText(1, projectId).bindText(2, type).bindText(3, candidate).bindInt64(4, now);
    // A link the database refuses (no such project) is reported rather than silently dropped.
    link.stepExpectingDone();
    // A change kept for the text linked before is never written into this one.
    if (m_inTransaction)
        storeSectionStamp(projectId, type);
}

// --- Naming rules.

QString SQLiteSnapshotRepository::defaultDocumentID(const QString& projectId)
{
    return QStringLiteral("doc:") + projectId + QStringLiteral(":default");
}

// Builds the document in memory and writes nothing. Its ids derive from the project and artwork
// ids, so building it twice for the same project gives the same ids, though the times differ.
std::pair<QList<Document>, QList<DocumentArtworkLink>> SQLiteSnapshotRepository::makeDefaultDocument(
    const Project& project, const QList<Artwork>& artworks)
{
    const bool portfolio = project.kind == ProjectKind::portfolio;
    const Instant now = Instant::now();
    Document document;
    document.id = defaultDocumentID(project.id);
    document.projectId = project.id;
    document.type = portfolio ? DocumentType::portfolio : DocumentType::catalogue;
    // Trimming serves only to detect a blank name; a name with content is used as it stands,
    // surrounding spaces included.
    document.title = project.projectName.trimmed().isEmpty()
                         ? (portfolio ? QStringLiteral("Portfolio") : QStringLiteral("Catalogue"))
                         : project.projectName;
    document.orientation = portfolio ? DocumentOrientation::portrait : project.orientation;
    document.createdAt = now;
    document.updatedAt = now;

    QList<Artwork> ordered = artworks;
    // The id breaks ties, so equal sort indexes still give a repeatable order: b at 1, a at 1 and
    // c at 0 become c, a, b.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Artwork& a, const Artwork& b) {
        if (a.sortIndex != b.sortIndex)
            return a.sortIndex < b.sortIndex;
        return a.id < b.id;
    });
    QList<DocumentArtworkLink> links;
    links.reserve(ordered.size());
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        // The position is the place in the sorted list and not the artwork's own sortIndex, so
        // indexes 5 and 9 become positions 0 and 1 without a gap.
        links.append(DocumentArtworkLink{QStringLiteral("link:") + document.id + QLatin1Char(':') + ordered[i].id,
                                         document.id, ordered[i].id, qint64(i)});
    }
    return {QList<Document>{document}, links};
}

std::optional<CatalogueKind> SQLiteSnapshotRepository::catalogueKind(const std::optional<QString>& kind,
                                                                     const std::optional<QString>& rawValue)
{
    // An empty optional compares unequal to any string, so a missing kind returns here, and a
    // missing rawValue fails both later comparisons and ends as price.
    if (kind != QStringLiteral("catalogue"))
        return std::nullopt;
    if (rawValue == QStringLiteral("exhibition"))
        return CatalogueKind::exhibition;
    if (rawValue == QStringLiteral("raisonne"))
        return CatalogueKind::raisonne;
    return CatalogueKind::price;
}

}  // namespace quorvane
