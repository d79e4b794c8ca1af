/*
 * Imports a web CV into a project in two stages: webCVPersistenceContext reads the present state,
 * and persistWebCVImport later writes the selected parts if that state still holds. The comparison
 * is made before the write transaction and again inside it, and a difference ends in stalePreview.
 * A CV asset that another project owns or links is not overwritten: the project gets a new asset
 * and its link moves there. The result is read back from the database, so it can serve as the
 * basis of a further import.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "model/Json.h"

#include <QUuid>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

// Being noreturn, it lets the code after a failed check rely on the value being present.
[[noreturn]] void fail(WebCVPersistenceError error)
{
    throw StorageError::webCV(error);
}

// Gives decimal text, because the updates here take their parameters as text; an absent instant
// stays absent.
std::optional<QString> msText(const std::optional<Instant>& instant)
{
    if (!instant) {
        return std::nullopt;
    }
    return QString::number(instant->millisecondsSince1970());
}

// Whether some top-level array of the encoded CV holds an entry.
bool hasEntries(const QString& json)
{
    const nlohmann::json parsed = nlohmann::json::parse(json.toStdString());
    if (!parsed.is_object()) {
        return false;
    }
    // A value that is not an array decides the answer at once, even after a filled array:
    // {"a":[],"b":[1]} gives true, {"a":[1],"b":"x"} gives false. An object without members gives
    // false.
    bool any = false;
    for (const auto& [key, value] : parsed.items()) {
        if (!value.is_array()) {
            return false;
        }
        any = any || !value.empty();
    }
    return any;
}

// Swallows a failing rollback so that the rethrow in the caller passes on the error that came
// first.
void rollbackQuietly(SQLiteDatabase& db, const QString& sql)
{
    try {
        db.endTransaction(sql);
    } catch (...) {
    }
}

}  // namespace

// Tells whether a preview still fits the database. The project's modification time is evened out
// before comparing and the section times are left out, so a save that moved only these times does
// not make a preview stale. The asset, its owner and its links do count, as they decide where the
// import is written.
bool WebCVPersistenceContext::hasSameContent(const WebCVPersistenceContext& other) const
{
    Project mine = project;
    mine.updatedAt = other.project.updatedAt;
    return mine == other.project && details == other.details && cv == other.cv && cvTitle == other.cvTitle
        && assetID == other.assetID && ownerID == other.ownerID && linkedProjects == other.linkedProjects;
}

// Collects the context in several queries; webCVPersistenceContext wraps them in a transaction so
// that they see one state. A missing piece is an error, not a default: a project without details,
// or without a linked cv asset that is not archived, fails with unavailableContext.
WebCVPersistenceContext SQLiteSnapshotRepository::readWebCVPersistenceContext(const QString& projectId)
{
    assertOnQueue();
    const auto required = [this](const QString& sql, const QStringList& parameters) {
        std::optional<QString> value = fetchSingleText(sql, parameters);
        if (!value) {
            fail(WebCVPersistenceError::unavailableContext);
        }
        return *value;
    };

    WebCVPersistenceContext context;
    std::optional<Project> project = fetchProject(projectId);
    if (!project) {
        fail(WebCVPersistenceError::unavailableContext);
    }
    context.project = *project;
    // Only the check matters here and the id is dropped: an archived project gives no row and
    // fails.
    required(QStringLiteral("SELECT id FROM projects WHERE id = ? AND archivedAt IS NULL"), {projectId});
    const QString detailsJson = required(QStringLiteral("SELECT json FROM details WHERE projectId = ?"), {projectId});
    // The asset id found through the link keys the owner, title and JSON queries that follow, so
    // it must be read first.
    context.assetID = required(
        QStringLiteral("SELECT assetId FROM project_text_asset_links WHERE projectId = ? AND type = 'cv'"), {projectId});
    context.ownerID = required(
        QStringLiteral("SELECT ownerProjectId FROM text_assets WHERE id = ? AND type = 'cv' AND archivedAt IS NULL"),
        {context.assetID});
    context.cvTitle = required(QStringLiteral("SELECT title FROM text_assets WHERE id = ?"), {context.assetID});
    const QString cvJson = required(QStringLiteral("SELECT json FROM text_assets WHERE id = ?"), {context.assetID});
    // A decoding error is not caught here and ends the read.
    context.details = fromJsonData<ArtistDetails>(detailsJson.toUtf8());
    context.cv = fromJsonData<CVData>(cvJson.toUtf8());

    // The fixed order matters: hasSameContent compares the lists element by element, and the same
    // links in another order would look like a change.
    SQLiteStatement links =
        m_db->prepare(QStringLiteral("SELECT projectId FROM project_text_asset_links WHERE assetId = ? ORDER BY projectId"));
    links.bindText(1, context.assetID);
    while (links.next()) {
        if (links.isNull(0)) {
            fail(WebCVPersistenceError::unavailableContext);
        }
        context.linkedProjects.append(links.text(0));
    }

    // A section without a stored row gives default times, so the import can tell that no creation
    // time exists yet.
    const QHash<SaveSection, SectionTimes> times = fetchSectionTimestamps(projectId);
    const SectionTimes details = times.value(SaveSection::details);
    const SectionTimes cv = times.value(SaveSection::cv);
    context.detailsCreatedAt = details.createdAt;
    context.detailsUpdatedAt = details.updatedAt;
    context.cvCreatedAt = cv.createdAt;
    context.cvUpdatedAt = cv.updatedAt;
    return context;
}

// Expects to run inside a write transaction, as persistWebCVImport arranges, so that the check and
// the writes see the same state. current is overwritten on entry and again at the end, and holds
// the result when the call returns.
void SQLiteSnapshotRepository::writeWebCVImport(WebCVPersistenceContext& current,
                                                const WebCVPersistenceContext& context,
                                                const WebCVImportSelection& selection)
{
    assertOnQueue();
    const QString p = context.project.id;
    current = readWebCVPersistenceContext(p);
    if (!current.hasSameContent(context)) {
        fail(WebCVPersistenceError::stalePreview);
    }
    // One time for the whole import, so the rows it touches agree.
    const QString now = QString::number(nowMilliseconds());

    if (selection.replacesIdentity) {
        const QString json = QString::fromUtf8(toJsonData(selection.details));
        executeSingleRowUpdate(*m_db, QStringLiteral("UPDATE details SET json = ? WHERE projectId = ?"), {json, p});
        // The first creation time survives: 1000 stored and an import at 5000 gives 1000 and 5000,
        // while no stored time gives 5000 for both.
        executeSingleRowUpdate(*m_db,
                               QStringLiteral("INSERT INTO section_timestamps(projectId, section, createdAt, updatedAt) "
                                              "VALUES(?,'details',?,?) ON CONFLICT(projectId,section) DO UPDATE SET "
                                              "createdAt=excluded.createdAt, updatedAt=excluded.updatedAt"),
                               {p, msText(current.detailsCreatedAt).value_or(now), now});
        storeSectionStamp(p, QStringLiteral("details"));
    }

    if (selection.replacesCV) {
        const QString json = QString::fromUtf8(toJsonData(selection.cv));
        // The asset is changed in place only if the project owns it and no other project links it.
        // Owner P1 with the single link P1 qualifies; a further link from P2, or P2 as owner,
        // leads to the copy. Archived projects count too, as the link query does not filter them
        // out.
        const bool ownedAlone = current.ownerID == p
            && std::all_of(current.linkedProjects.cbegin(), current.linkedProjects.cend(),
                           [&p](const QString& linked) { return linked == p; });
        if (ownedAlone) {
            executeSingleRowUpdate(*m_db, QStringLiteral("UPDATE text_assets SET json = ?, updatedAt = ? WHERE id = ?"),
                                   {json, now, current.assetID});
            // What was kept for the text it replaced is older than the import.
            storeWriteStamp(write_stamps::text(current.assetID));
        } else {
            // Shared with or owned by another project: the project gets its own copy and
            // the others keep theirs.
            const QString newId =
                QStringLiteral("asset:cv:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            // The copy is inserted before the link moves to it, and it takes over the old title.
            // Its content is empty because the CV is held in the JSON.
            executeSingleRowUpdate(*m_db,
                                   QStringLiteral("INSERT INTO text_assets(id,type,ownerProjectId,title,content,json,"
                                                  "createdAt,updatedAt,archivedAt) VALUES(?,'cv',?,?,'',?,?,?,NULL)"),
                                   {newId, p, current.cvTitle, json, now, now});
            executeSingleRowUpdate(*m_db,
                                   QStringLiteral("UPDATE project_text_asset_links SET assetId = ?, updatedAt = ? "
                                                  "WHERE projectId = ? AND type = 'cv'"),
                                   {newId, now, p});
            // The other projects' text stays as it is, with its stamp: their kept changes of it
            // are not older than anything written into it.
            storeWriteStamp(write_stamps::text(newId));
        }
        storeSectionStamp(p, QStringLiteral("cv"));
        std::optional<QString> created = msText(current.cvCreatedAt);
        // A CV that had no creation time gets one only when the import brings entries; an import
        // of empty lists leaves it absent, while updatedAt is set either way.
        if (!created && hasEntries(json)) {
            created = now;
        }
        executeSingleRowUpdate(*m_db,
                               QStringLiteral("INSERT INTO section_timestamps(projectId,section,createdAt,updatedAt) "
                                              "VALUES(?,'cv',?,?) ON CONFLICT(projectId,section) DO UPDATE SET "
                                              "createdAt=excluded.createdAt, updatedAt=excluded.updatedAt"),
                               {p, created, now});
    }

    // Sets the time outright, unlike touchProject, which keeps a later stored one.
    executeSingleRowUpdate(*m_db, QStringLiteral("UPDATE projects SET updatedAt = ? WHERE id = ?"), {now, p});
    current = readWebCVPersistenceContext(p);
}

WebCVPersistenceContext SQLiteSnapshotRepository::webCVPersistenceContext(const QString& projectId)
{
    return onQueue([&] {
        // A deferred transaction that only reads takes no write lock, and its queries see one
        // state of the database even when another connection wants to write meanwhile.
        m_db->beginTransaction(QStringLiteral("BEGIN DEFERRED TRANSACTION"));
        WebCVPersistenceContext context;
        try {
            context = readWebCVPersistenceContext(projectId);
        } catch (...) {
            rollbackQuietly(*m_db, QStringLiteral("ROLLBACK"));
            throw;
        }
        // A failed COMMIT can leave the transaction open, so it is rolled back before the error
        // goes on.
        try {
            m_db->endTransaction(QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackQuietly(*m_db, QStringLiteral("ROLLBACK"));
            throw;
        }
        return context;
    });
}

WebCVPersistenceContext SQLiteSnapshotRepository::persistWebCVImport(const WebCVPersistenceContext& context,
                                                                     const WebCVImportSelection& selection)
{
    return onQueue([&] {
        // This first check spares the write transaction when the preview is already stale; the one
        // inside writeWebCVImport is the one that holds while writing.
        WebCVPersistenceContext fresh = readWebCVPersistenceContext(context.project.id);
        if (!fresh.hasSameContent(context)) {
            fail(WebCVPersistenceError::stalePreview);
        }
        // With nothing selected, the context just read is returned and no time is moved.
        if (!selection.replacesIdentity && !selection.replacesCV) {
            return fresh;
        }
        inWriteTransaction([&] { writeWebCVImport(fresh, context, selection); });
        return fresh;
    });
}

}  // namespace quorvane
