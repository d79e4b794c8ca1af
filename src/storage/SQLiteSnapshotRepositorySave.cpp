/*
 * Writes a project and its chosen sections from a StudioSnapshot into SQLite. saveWholeProject
 * fixes one clock value and runs writeSections inside a write transaction; writeSections stores
 * the project row, resolves the text assets it will write, and then stores details, texts,
 * artworks, section times and documents in that order. A text lives in text_assets and is reached
 * through project_text_asset_links, so several projects can share it. Because of that sharing, a
 * text is written only when its change is newer than the stored one or its row is absent, and an
 * owner other than the saved project gets its modification time moved along.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "model/Json.h"
#include "model/SnapshotSections.h"
#include "storage/TextAssetRow.h"

#include <QSet>

namespace quorvane {

namespace {

// The text sections in the order a whole save writes them.
const SaveSection kTextSections[] = {SaveSection::statement, SaveSection::projectStatement, SaveSection::bio,
                                     SaveSection::cv};

// An absent instant stays absent instead of becoming 0, so a section time that was never set is
// not stored as 1970.
std::optional<qint64> toMs(const std::optional<Instant>& instant)
{
    if (!instant)
        return std::nullopt;
    return instant->millisecondsSince1970();
}

// Text, title and CV JSON that a save writes for one text section.
struct TextAssetValues {
    QString title;
    QString content;
    std::optional<QString> json;
};

// A section whose descriptor has no text member takes its value from cvJson and gets empty
// content; the others carry plain text and no JSON. The title is read through the descriptor in
// both cases, so d.title must be set for a section passed here.
TextAssetValues textAssetValues(SaveSection section, const StudioSnapshot& snapshot,
                                const std::optional<QString>& cvJson)
{
    const SnapshotSectionDescriptor& d = describe(section);
    if (!d.text)
        return {snapshot.*d.title, QString(), cvJson};
    return {snapshot.*d.title, snapshot.*d.text, std::nullopt};
}

std::optional<QString> encodeCV(const CVData& cv)
{
    const QByteArray bytes = toJsonData(cv);
    // Our encoder always produces UTF-8; a failed conversion would store NULL.
    return QString::fromUtf8(bytes);
}

// The copy to store differs from the project in two ways: a portfolio loses its catalogueKind, and
// the unit comes from the snapshot's artworks, which overrides the project's own.
Project writtenProject(const Project& project, const StudioSnapshot& snapshot)
{
    Project written = project;
    if (written.kind == ProjectKind::portfolio)
        written.catalogueKind.reset();
    written.unit = snapshot.artworks.unit;
    return written;
}

}  // namespace

// A project that is saved is live: a new project stored under the id of a deleted one
// must not stay hidden with it. Its modification time is the project's own (the time of its
// last change, never before its creation), and a write of an older change does not take a
// newer one back.
void SQLiteSnapshotRepository::upsertProjectRow(const Project& project, ArtworkLayoutMode layoutMode)
{
    // createdAt is absent from the conflict branch, so a stored project keeps its first creation
    // time. SQLite's two-argument MAX yields NULL when either side is NULL, hence the COALESCE.
    // With 2000 stored, a save stamped 1500 keeps 2000 and one stamped 2500 stores 2500; the other
    // columns listed take the new values in both cases.
    SQLiteStatement row = m_db->prepare(QStringLiteral(
        "INSERT INTO projects(id, kind, catalogueKind, projectName, projectTitle, projectYear, locale, currency, "
        "unit, orientation, artworkLayoutMode, createdAt, updatedAt) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT(id) DO UPDATE SET kind=excluded.kind, catalogueKind=excluded.catalogueKind, "
        "projectName=excluded.projectName, projectTitle=excluded.projectTitle, projectYear=excluded.projectYear, "
        "locale=excluded.locale, currency=excluded.currency, unit=excluded.unit, orientation=excluded.orientation, "
        "artworkLayoutMode=excluded.artworkLayoutMode, "
        "updatedAt=MAX(COALESCE(projects.updatedAt, 0), excluded.updatedAt), archivedAt=NULL"));
    // A kind other than catalogue stores no catalogueKind, even when the project still carries
    // one.
    std::optional<QString> catalogue;
    if (project.kind == ProjectKind::catalogue && project.catalogueKind)
        catalogue = toRaw(*project.catalogueKind);
    // The numbers follow the column list of the INSERT, so a column added in its middle shifts the
    // later indexes.
    row.bindText(1, project.id)
        .bindText(2, toRaw(project.kind))
        .bindText(3, catalogue)
        .bindText(4, project.projectName)
        .bindText(5, project.projectTitle)
        .bindText(6, project.projectYear)
        .bindText(7, project.locale)
        .bindText(8, project.currency)
        .bindText(9, toRaw(project.unit))
        .bindText(10, toRaw(project.orientation))
        .bindText(11, toRaw(layoutMode))
        .bindInt64(12, project.createdAt.millisecondsSince1970())
        .bindInt64(13, std::max(project.createdAt, project.updatedAt).millisecondsSince1970());
    row.stepExpectingDone();
}

// Finds the owner through the project's link to its asset. The inner join gives no row when the
// link is missing or names an asset that does not exist; then, as with a blank owner, the project
// counts as its own owner.
QString SQLiteSnapshotRepository::textAssetOwnerProjectID(const QString& projectId, const QString& rawType)
{
    const QString type = normalizedTextAssetType(rawType);
    const std::optional<QString> owner = fetchSingleText(QStringLiteral("SELECT a.ownerProjectId\n"
                                                                        "FROM project_text_asset_links l\n"
                                                                        "INNER JOIN text_assets a ON a.id = l.assetId\n"
                                                                        "WHERE l.projectId = ? AND l.type = ?\n"
                                                                        "LIMIT 1"),
                                                         {projectId, type});
    const QString trimmed = owner ? owner->trimmed() : QString();
    return trimmed.isEmpty() ? projectId : trimmed;
}

// Reads the link alone, without joining text_assets, so an id whose asset row is absent is still
// returned and a save can create the row under it. Without a usable link the id is built from type
// and owner, which is why writeSections asks for the owner first.
QString SQLiteSnapshotRepository::linkedOrDefaultTextAssetID(const QString& projectId, const QString& rawType,
                                                             const QString& ownerProjectId)
{
    const QString type = normalizedTextAssetType(rawType);
    const std::optional<QString> assetId = fetchSingleText(
        QStringLiteral("SELECT assetId FROM project_text_asset_links WHERE projectId = ? AND type = ? LIMIT 1"),
        {projectId, type});
    const QString trimmed = assetId ? assetId->trimmed() : QString();
    return trimmed.isEmpty() ? textAssetID(type, ownerProjectId) : trimmed;
}

// Replaces the project's details JSON as a whole; nothing is merged with what was stored.
void SQLiteSnapshotRepository::upsertDetails(const QString& projectId, const ArtistDetails& details)
{
    const QString json = QString::fromUtf8(toJsonData(details));
    SQLiteStatement row = m_db->prepare(QStringLiteral(
        "INSERT INTO details(projectId, json) VALUES(?,?) ON CONFLICT(projectId) DO UPDATE SET json=excluded.json"));
    // An empty encoding is stored as an empty object, so that the column still holds text a JSON
    // reader can parse.
    row.bindText(1, projectId).bindText(2, json.isEmpty() ? QStringLiteral("{}") : json);
    row.stepExpectingDone();
}

// Moves a project's modification time forward only. A row with no updatedAt starts from createdAt:
// with createdAt 100, a change at 80 stores 100 and one at 130 stores 130. An unknown id matches
// no row, and nothing is inserted for it.
void SQLiteSnapshotRepository::touchProject(const QString& projectId, const Instant& changedAt)
{
    SQLiteStatement row = m_db->prepare(
        QStringLiteral("UPDATE projects SET updatedAt = MAX(COALESCE(updatedAt, createdAt, 0), ?) WHERE id = ?"));
    row.bindInt64(1, changedAt.millisecondsSince1970()).bindText(2, projectId);
    row.stepExpectingDone();
}

void SQLiteSnapshotRepository::saveSectionTimestamps(const QString& projectId, SaveSection section,
                                                     const StudioSnapshot& snapshot)
{
    const SnapshotSectionDescriptor& fields = describe(section);
    const std::optional<Instant>& createdAt = snapshot.*fields.createdAt;
    const std::optional<Instant>& updatedAt = snapshot.*fields.updatedAt;
    // With neither time set the row is removed, so the times of an earlier save do not linger.
    // With only one set, the other is stored as absent and overwrites what was there.
    if (!createdAt && !updatedAt) {
        SQLiteStatement row =
            m_db->prepare(QStringLiteral("DELETE FROM section_timestamps WHERE projectId = ? AND section = ?"));
        row.bindText(1, projectId).bindText(2, toRaw(section));
        row.stepExpectingDone();
        return;
    }
    SQLiteStatement row = m_db->prepare(QStringLiteral("INSERT INTO section_timestamps(projectId, section, createdAt, updatedAt)\n"
                                                       "VALUES(?,?,?,?)\n"
                                                       "ON CONFLICT(projectId, section) DO UPDATE SET\n"
                                                       "  createdAt = excluded.createdAt,\n"
                                                       "  updatedAt = excluded.updatedAt"));
    row.bindText(1, projectId).bindText(2, toRaw(section)).bindInt64(3, toMs(createdAt)).bindInt64(4, toMs(updatedAt));
    row.stepExpectingDone();
}

// Creates an empty asset under the id and leaves an existing one as it is, archived or not, since
// the lookup does not filter on archivedAt. No link is written here.
void SQLiteSnapshotRepository::insertTextAssetIfMissing(const QString& id, const QString& ownerProjectId,
                                                        const QString& rawType, qint64 now)
{
    if (fetchSingleText(QStringLiteral("SELECT id FROM text_assets WHERE id = ? LIMIT 1"), {id}))
        return;
    const QString type = normalizedTextAssetType(rawType);
    // Only a cv starts with JSON, an empty object; other types start with empty content and no
    // JSON.
    prepareTextAssetInsert(*m_db,
                           {id, type, ownerProjectId, defaultTextAssetTitle(type), QString(),
                            type == QLatin1String("cv") ? std::optional<QString>(QStringLiteral("{}")) : std::nullopt, now})
        .stepExpectingDone();
}

namespace {

// Everything a save needs to know about one text type before writing it.
struct ResolvedText {
    SaveSection section;
    QString type;
    QString owner;
    QString assetId;
};

}  // namespace

// The text-asset write of one type (unless `writesText` is off: a newer change of it is
// stored) and, unless `keepLink`, its link.
static void writeTextAsset(SQLiteDatabase& db, const QString& projectId, const ResolvedText& text,
                           const TextAssetValues& values, qint64 now, bool keepLink, bool writesText)
{
    // The fallback matches the one in writeSections, which keys its stamps by the same id. The two
    // must stay alike, or a stamp would belong to a different asset than the row written here.
    QString assetId = text.assetId.trimmed();
    if (assetId.isEmpty())
        assetId = SQLiteSnapshotRepository::textAssetID(text.type, text.owner);
    // updatedAt takes the save's clock value, not the time of the change; whether a change is
    // newer is decided by the write stamps instead. Clearing archivedAt brings an archived asset
    // back when a text is saved under its id.
    if (writesText) {
        prepareTextAssetInsert(db, {assetId, text.type, text.owner, values.title, values.content, values.json, now},
                               QStringLiteral("\nON CONFLICT(id) DO UPDATE SET\n"
                                              "  type=excluded.type,\n"
                                              "  ownerProjectId=excluded.ownerProjectId,\n"
                                              "  title=excluded.title,\n"
                                              "  content=excluded.content,\n"
                                              "  json=excluded.json,\n"
                                              "  updatedAt=excluded.updatedAt,\n"
                                              "  archivedAt=NULL"))
            .stepExpectingDone();
    }
    // With the link kept, the project goes on pointing at the asset it already uses, even if the
    // text went into another one.
    if (keepLink)
        return;

    // A project has one link per type: linking a second asset of that type replaces the first
    // through the conflict on projectId and type.
    SQLiteStatement link = db.prepare(QStringLiteral("INSERT INTO project_text_asset_links(projectId, type, assetId, updatedAt)\n"
                                                     "VALUES(?,?,?,?)\n"
                                                     "ON CONFLICT(projectId, type) DO UPDATE SET\n"
                                                     "  assetId=excluded.assetId,\n"
                                                     "  updatedAt=excluded.updatedAt"));
    link.bindText(1, projectId).bindText(2, text.type).bindText(3, assetId).bindInt64(4, now);
    link.stepExpectingDone();
}

// Saves the project with all its sections. An absent labelOverrides leaves the stored overrides
// alone, while an empty list is still passed on to writeAllLabelOverrides. The clock is read once,
// before the transaction, so the rows written with it share one time.
void SQLiteSnapshotRepository::saveWholeProject(const Project& project, const StudioSnapshot& snapshot,
                                                const std::optional<QList<LabelOverrideEntry>>& labelOverrides)
{
    assertOnQueue();
    const qint64 now = nowMilliseconds();
    const Project written = writtenProject(project, snapshot);
    inWriteTransaction([&] {
        writeSections(allCases<SaveSection>(), written, snapshot, now);
        if (labelOverrides)
            writeAllLabelOverrides(*labelOverrides, now);
    });
}

// Starts no transaction of its own; a caller that needs the writes to stand or fall together must
// open one, as saveWholeProject does. The project row and the documents are written whatever
// sections are listed, even for an empty list.
void SQLiteSnapshotRepository::writeSections(const QList<SaveSection>& sections, const Project& project,
                                             const StudioSnapshot& snapshot, qint64 now,
                                             const std::optional<QString>& intoAsset)
{
    assertOnQueue();
    upsertProjectRow(project, snapshot.artworks.layoutMode);

    // A given asset counts only when exactly one section is saved, as one id cannot take several
    // texts. The text then goes into that asset and the project's link is left alone.
    const bool intoGivenAsset = sections.size() == 1 && intoAsset && !intoAsset->isEmpty();
    // Settles type, owner and asset id before a write. For a given asset the owner is read from
    // its own row, not through the project's link, and a missing or blank owner falls back to the
    // project.
    auto resolved = [&](SaveSection textSection) {
        const QString type = toRaw(textSection);
        if (intoGivenAsset) {
            const std::optional<QString> owner = fetchSingleText(
                QStringLiteral("SELECT ownerProjectId FROM text_assets WHERE id = ? LIMIT 1"), {*intoAsset});
            const QString trimmed = owner ? owner->trimmed() : QString();
            return ResolvedText{textSection, type, trimmed.isEmpty() ? project.id : trimmed, *intoAsset};
        }
        const QString owner = textAssetOwnerProjectID(project.id, type);
        return ResolvedText{textSection, type, owner, linkedOrDefaultTextAssetID(project.id, type, owner)};
    };

    // Texts first (the links read before anything moves them), then the project's own parts.
    QList<ResolvedText> texts;
    // Goes by the fixed order and not the caller's, so a text section listed twice is still
    // resolved once.
    for (SaveSection textSection : kTextSections) {
        if (sections.contains(textSection))
            texts.append(resolved(textSection));
    }
    if (sections.contains(SaveSection::details))
        upsertDetails(project.id, snapshot.details);
    // Encoded once, and only when the CV is part of this save; sections with plain text ignore it.
    const std::optional<QString> cvJson =
        sections.contains(SaveSection::cv) ? encodeCV(snapshot.cv) : std::optional<QString>();
    // A set, so an owner of several changed texts is touched once.
    QSet<QString> changedOwners;
    for (const ResolvedText& text : texts) {
        QString assetId = text.assetId.trimmed();
        if (assetId.isEmpty())
            assetId = textAssetID(text.type, text.owner);
        // A text another project shares may hold a newer change than this one: it stays.
        const std::optional<qint64> stamp = textValueStamp(text.type);
        // An asset without a row is written whatever the stamps say; otherwise the link would
        // point at nothing.
        const bool newer = isNewerThanStored({write_stamps::text(assetId)}, stamp)
            || !fetchSingleText(QStringLiteral("SELECT id FROM text_assets WHERE id = ? LIMIT 1"), {assetId});
        // Called even when the text stays as stored, because the link may still have to be set.
        writeTextAsset(*m_db, project.id, text, textAssetValues(text.section, snapshot, cvJson), now, intoGivenAsset,
                       newer);
        if (newer) {
            // The stamp is stored only together with the text, so a later comparison is made
            // against the change that is really in the row.
            storeWriteStamp(write_stamps::text(assetId), stamp);
            if (text.owner != project.id)
                changedOwners.insert(text.owner);
        } else if (stamp && *stamp > 0 && m_valueStamps && m_valueStamps->keptStored) {
            // Kept over by another program's or an earlier run's value only: the value this write
            // carries, stored already, and one this run stored since (a copy it made) are its own.
            const QString subject = write_stamps::text(assetId);
            const qint64 stored = newestStampOf({subject});
            // With stamp 500, a stored 500 is this same value and goes unreported; a stored 800
            // that came from elsewhere is recorded as 800 under the asset id.
            if (stored != *stamp && storedElsewhere({subject}))
                m_valueStamps->keptStored->insert(assetId, stored);
        }
    }
    // The owner of a shared text this write changed changed with it; a text left as stored
    // changes nobody.
    for (const QString& owner : std::as_const(changedOwners))
        touchProject(owner, std::max(project.createdAt, project.updatedAt));
    if (sections.contains(SaveSection::artworks))
        saveArtworks(project.id, snapshot.artworks.images, now);
    // Follows the caller's list, so it also covers a text that was left as stored above.
    for (SaveSection section : sections) {
        saveSectionTimestamps(project.id, section, snapshot);
        storeSectionStamp(project.id, toRaw(section));
    }

    saveDocuments(project, snapshot);
}

}  // namespace quorvane
