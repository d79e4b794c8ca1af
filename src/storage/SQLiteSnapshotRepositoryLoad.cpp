/*
 * Builds a project and its full snapshot from the database, filling gaps with defaults so that
 * missing or unreadable values still give something to show. loadBody drives the work: it fetches
 * the project, details, texts, artworks, documents and section times in turn, all on the
 * repository's queue. Loading is not purely a read, because a text without a usable link gets its
 * asset and link created or repaired on the way. At the end the stamps of what was loaded are
 * noted as read, which later edits are measured against.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "model/Json.h"
#include "model/SnapshotSections.h"
#include "storage/ArtworkColumns.h"
#include "storage/TextAssetRow.h"

#include <QUuid>

namespace quorvane {

namespace {

Instant instantFromMs(qint64 ms)
{
    return Instant::fromMillisecondsSince1970(ms);
}

// Keeps NULL apart from zero: NULL gives nullopt, while a stored 0 is a real instant, the start of
// 1970.
std::optional<Instant> optionalInstant(const SQLiteStatement& row, int column)
{
    const std::optional<qint64> ms = row.optionalInt64(column);
    if (!ms)
        return std::nullopt;
    return instantFromMs(*ms);
}

// Only NULL takes the fallback; a stored empty text is returned as it is.
QString textOr(const SQLiteStatement& row, int column, const QString& fallback)
{
    return row.isNull(column) ? fallback : row.text(column);
}

// Blank text counts as missing here, unlike in textOr. Other text is returned untrimmed, so " Show
// " keeps its spaces.
QString nameOrPortfolio(const SQLiteStatement& row, int column)
{
    if (row.isNull(column))
        return QStringLiteral("Portfolio");
    const QString text = row.text(column);
    return text.trimmed().isEmpty() ? QStringLiteral("Portfolio") : text;
}

// The select list of an artwork read: the id, the stored columns (the sort index taken from
// `sortIndexColumn`), then the media id, type and byte size.
QString artworkSelectList(const QString& sortIndexColumn)
{
    QStringList columns = artworkColumnNames(QStringLiteral("a."));
    // Swapping the entry in place keeps the number and order of columns, which readArtworkRow
    // counts on. A project read passes pa.sortIndex, so the artwork carries its place in that
    // project instead of its own index. The column list must contain sortIndex, as the replacement
    // needs a valid position.
    columns.replace(columns.indexOf(QStringLiteral("a.sortIndex")), sortIndexColumn);
    return QStringLiteral("a.id, ") + columns.join(QStringLiteral(", "))
           + QStringLiteral(", m.id, m.mimeType, CASE WHEN a.sizeBytes IS NULL THEN m.byteSize END");
}

// Reads a row of `artworkSelectList`. The media byte size is only needed when the artwork
// row has none, and is only fetched then: it is stored after the image bytes, and reading it
// makes SQLite walk the whole image. A row without id takes `idWhenNull`, or a fresh UUID.
Artwork readArtworkRow(const SQLiteStatement& row, const QString& idWhenNull)
{
    Artwork artwork;
    if (!row.isNull(0))
        artwork.id = row.text(0);
    else
        artwork.id = idWhenNull.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : idWhenNull;
    // Must come before the size check below, which looks at whether the artwork's own columns
    // supplied a byte size.
    readArtworkColumns(row, 1, artwork);
    // The id sits at 0 and the artwork columns start at 1, so the media columns follow them. With
    // 10 artwork columns these fill 1 to 10, then the media id is at 11, the type at 12 and the
    // size at 13.
    static const int media = 1 + int(artworkColumnNames().size());
    if (!artwork.imageByteSize)
        artwork.imageByteSize = row.optionalInt64(media + 2);
    // An artwork without a media row has NULL here through the LEFT JOIN, and its imagePath is
    // then left unset.
    if (const std::optional<QString> mediaId = row.optionalText(media))
        artwork.imagePath = SQLiteSnapshotRepository::kMediaScheme + *mediaId;
    artwork.mimeType = textOr(row, media + 1, QStringLiteral("image/jpeg"));
    artwork.nearLimit = false;
    return artwork;
}

}  // namespace

// Returns the first column of the first row. No row and a NULL column look the same to the caller.
// The number of parameters must fit the placeholders in the SQL.
std::optional<QString> SQLiteSnapshotRepository::fetchSingleText(const QString& sql, const QStringList& parameters)
{
    assertOnQueue();
    SQLiteStatement statement = m_db->prepare(sql);
    // SQLite numbers placeholders from 1, the list from 0.
    for (int i = 0; i < parameters.size(); ++i)
        statement.bindText(i + 1, parameters[i]);
    if (!statement.next())
        return std::nullopt;
    return statement.optionalText(0);
}

// Columns are read by number, so a change to the select list must be carried through every index
// below. nullopt means only that no such row exists; loadBody then supplies a default project.
std::optional<Project> SQLiteSnapshotRepository::fetchProject(const QString& id)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(QStringLiteral(
        "SELECT id, kind, catalogueKind, projectName, projectTitle, projectYear, locale, currency, unit, "
        "orientation, createdAt, updatedAt FROM projects WHERE id = ? LIMIT 1"));
    row.bindText(1, id);
    if (!row.next())
        return std::nullopt;
    Project project;
    project.id = textOr(row, 0, QStringLiteral("single"));
    const std::optional<QString> kind = row.optionalText(1);
    // An empty optional never equals a text, so NULL and unknown words both end as portfolio. Unit
    // and orientation below work the same way and end as cm and portrait.
    project.kind = kind == QStringLiteral("catalogue") ? ProjectKind::catalogue : ProjectKind::portfolio;
    project.catalogueKind = catalogueKind(kind, row.optionalText(2));
    project.projectName = nameOrPortfolio(row, 3);
    project.projectTitle = nameOrPortfolio(row, 4);
    project.projectYear = row.text(5);
    project.locale = textOr(row, 6, QStringLiteral("en"));
    project.currency = row.optionalText(7);
    project.unit = row.optionalText(8) == QStringLiteral("in") ? UnitSystem::in : UnitSystem::cm;
    project.orientation = row.optionalText(9) == QStringLiteral("landscape") ? DocumentOrientation::landscape
                                                                              : DocumentOrientation::portrait;
    project.createdAt = instantFromMs(row.int64(10));
    project.updatedAt = instantFromMs(row.int64(11));
    return project;
}

// Lets through only the two known modes. NULL, other text and a missing project all give nullopt,
// which loadBody treats as the plain artwork mode.
std::optional<QString> SQLiteSnapshotRepository::fetchArtworkLayoutMode(const QString& projectId)
{
    const std::optional<QString> mode =
        fetchSingleText(QStringLiteral("SELECT artworkLayoutMode FROM projects WHERE id = ? LIMIT 1"), {projectId});
    if (mode == QStringLiteral("artwork") || mode == QStringLiteral("artwork_text"))
        return mode;
    return std::nullopt;
}

// Works in three steps: read the linked asset, repair the link if that finds nothing, then read
// again. The defaults are returned only when the second read fails to find a row as well, so the
// caller always gets a usable text.
SQLiteSnapshotRepository::LinkedText SQLiteSnapshotRepository::loadLinkedTextAsset(const QString& projectId,
                                                                                  const QString& rawType,
                                                                                  const QString& defaultTitle)
{
    assertOnQueue();
    const QString type = normalizedTextAssetType(rawType);
    // A link whose asset is archived or gone yields no row, just like no link at all, and so leads
    // to the repair below.
    auto readLinked = [&]() -> std::optional<LinkedText> {
        SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT a.ownerProjectId, a.title, a.content, a.json\n"
                                                           "FROM project_text_asset_links l\n"
                                                           "INNER JOIN text_assets a ON a.id = l.assetId\n"
                                                           "WHERE l.projectId = ? AND l.type = ? AND a.archivedAt IS NULL\n"
                                                           "LIMIT 1"));
        row.bindText(1, projectId).bindText(2, type);
        if (!row.next())
            return std::nullopt;
        return LinkedText{textOr(row, 0, projectId), textOr(row, 1, defaultTitle), row.text(2), row.optionalText(3)};
    };

    if (std::optional<LinkedText> linked = readLinked())
        return *linked;

    // No usable link: point the project at its own asset, creating that asset when it is
    // missing. An own asset that already exists keeps its title and text (it is only brought
    // back from the archive), so relinking never empties stored content.
    const qint64 now = nowMilliseconds();
    // Built from type and project, so a repeated repair meets the same asset through ON
    // CONFLICT(id) instead of adding another.
    const QString id = textAssetID(type, projectId);
    // Only a cv keeps its content as JSON and starts from an empty object; the other types start
    // with no JSON.
    const bool isCV = type == QLatin1String("cv");
    SQLiteStatement asset = prepareTextAssetInsert(
        *m_db,
        {id, type, projectId, defaultTitle, QString(), isCV ? std::optional<QString>(QStringLiteral("{}")) : std::nullopt,
         now},
        QStringLiteral("\nON CONFLICT(id) DO UPDATE SET\n"
                       "  type=excluded.type,\n"
                       "  ownerProjectId=excluded.ownerProjectId,\n"
                       "  archivedAt=NULL"));
    // A project without a row cannot own assets: these writes then fail and the defaults stand.
    asset.step();

    // Comes after the asset insert because it names that asset. A link already there for this
    // project and type, such as one to an archived asset, is redirected by the conflict clause.
    SQLiteStatement link = m_db->prepare(QStringLiteral("INSERT INTO project_text_asset_links(projectId, type, assetId, updatedAt)\n"
                                                        "VALUES(?,?,?,?)\n"
                                                        "ON CONFLICT(projectId, type) DO UPDATE SET\n"
                                                        "  assetId=excluded.assetId,\n"
                                                        "  updatedAt=excluded.updatedAt"));
    link.bindText(1, projectId).bindText(2, type).bindText(3, id).bindInt64(4, now);
    link.step();

    // Reading back matters when the own asset already existed: its stored title and content are
    // returned, not the defaults passed to the insert.
    if (std::optional<LinkedText> linked = readLinked())
        return *linked;
    // Holds the same values a newly created asset would, so the caller cannot tell whether the
    // writes went through.
    return LinkedText{projectId, defaultTitle, QString(),
                      isCV ? std::optional<QString>(QStringLiteral("{}")) : std::nullopt};
}

// Artworks without media are kept by the LEFT JOIN. Equal sort indexes are settled by artwork id,
// so repeated loads give the same order.
QList<Artwork> SQLiteSnapshotRepository::fetchProjectArtworks(const QString& projectId)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(
        QStringLiteral("SELECT ") + artworkSelectList(QStringLiteral("pa.sortIndex"))
        + QStringLiteral("\n"
        "FROM project_artworks pa\n"
        "INNER JOIN artworks a ON a.id = pa.artworkId\n"
        "LEFT JOIN media m ON m.artworkId = a.id\n"
        "WHERE pa.projectId = ?\n"
        "ORDER BY pa.sortIndex ASC, pa.artworkId ASC"));
    row.bindText(1, projectId);
    QList<Artwork> artworks;
    while (row.next())
        artworks.append(readArtworkRow(row, QString()));
    // The join on a.id already rules out a NULL id, so the empty fallback passed to readArtworkRow
    // is not used here.
    return artworks;
}

// Reads outside any project, so the sort index is the artwork's own and may differ from the one
// fetchProjectArtworks gives.
std::optional<Artwork> SQLiteSnapshotRepository::fetchArtwork(const QString& id)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(
        QStringLiteral("SELECT ") + artworkSelectList(QStringLiteral("a.sortIndex"))
        + QStringLiteral("\n"
        "FROM artworks a\n"
        "LEFT JOIN media m ON m.artworkId = a.id\n"
        "WHERE a.id = ?\n"
        "LIMIT 1"));
    row.bindText(1, id);
    if (!row.next())
        return std::nullopt;
    return readArtworkRow(row, id);
}

// Oldest documents come first, with the id settling equal creation times.
QList<Document> SQLiteSnapshotRepository::fetchDocuments(const QString& projectId)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT id, projectId, type, title, orientation, createdAt, updatedAt\n"
                                                       "FROM documents\n"
                                                       "WHERE projectId = ?\n"
                                                       "ORDER BY createdAt ASC, id ASC"));
    row.bindText(1, projectId);
    QList<Document> documents;
    while (row.next()) {
        // Without an id no link could refer to the document, so the row is passed over.
        if (row.isNull(0) || row.isNull(1))
            continue;
        Document document;
        document.id = row.text(0);
        document.projectId = row.text(1);
        const std::optional<QString> type = row.optionalText(2);
        // NULL or an unknown type becomes a portfolio, so the document still loads.
        document.type = type == QStringLiteral("catalogue")  ? DocumentType::catalogue
                        : type == QStringLiteral("raisonne") ? DocumentType::raisonne
                                                             : DocumentType::portfolio;
        document.title = row.text(3);
        document.orientation = row.optionalText(4) == QStringLiteral("landscape") ? DocumentOrientation::landscape
                                                                                   : DocumentOrientation::portrait;
        document.createdAt = instantFromMs(row.int64(5));
        document.updatedAt = instantFromMs(row.int64(6));
        documents.append(document);
    }
    return documents;
}

// Link rows are selected through their document, which is what ties them to a project. Positions
// may have gaps, since saveDocuments skips some links; only their order counts.
QList<DocumentArtworkLink> SQLiteSnapshotRepository::fetchDocumentArtworkLinks(const QString& projectId)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT da.id, da.documentId, da.artworkId, da.position\n"
                                                       "FROM document_artworks da\n"
                                                       "INNER JOIN documents d ON d.id = da.documentId\n"
                                                       "WHERE d.projectId = ?\n"
                                                       "ORDER BY da.documentId ASC, da.position ASC, da.id ASC"));
    row.bindText(1, projectId);
    QList<DocumentArtworkLink> links;
    while (row.next()) {
        if (row.isNull(0) || row.isNull(1) || row.isNull(2))
            continue;
        links.append(DocumentArtworkLink{row.text(0), row.text(1), row.text(2), row.int64(3)});
    }
    return links;
}

// Section names that fromRaw does not recognise are ignored. A section without a row is simply
// absent from the result.
QHash<SaveSection, SectionTimes> SQLiteSnapshotRepository::fetchSectionTimestamps(const QString& projectId)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT section, createdAt, updatedAt\n"
                                                       "FROM section_timestamps\n"
                                                       "WHERE projectId = ?"));
    row.bindText(1, projectId);
    QHash<SaveSection, SectionTimes> times;
    while (row.next()) {
        const std::optional<SaveSection> section = row.isNull(0) ? std::nullopt : fromRaw<SaveSection>(row.text(0));
        if (section)
            times.insert(*section, SectionTimes{optionalInstant(row, 1), optionalInstant(row, 2)});
    }
    return times;
}

// The order matters in places: artworks are needed before a default document can be made, and text
// links must be repaired before their asset ids are gathered for the stamps.
std::pair<Project, StudioSnapshot> SQLiteSnapshotRepository::loadBody(const QString& projectId)
{
    assertOnQueue();
    Project project;
    if (std::optional<Project> stored = fetchProject(projectId)) {
        project = *stored;
    } else {
        // The default project exists only in memory; no projects row is inserted for it.
        const Instant now = Instant::now();
        project.id = QStringLiteral("single");
        project.kind = ProjectKind::portfolio;
        project.projectName = QStringLiteral("Portfolio");
        project.projectTitle = QStringLiteral("Portfolio");
        project.locale = QStringLiteral("en");
        project.unit = UnitSystem::cm;
        project.orientation = DocumentOrientation::portrait;
        project.createdAt = now;
        project.updatedAt = now;
    }

    StudioSnapshot snapshot;
    snapshot.artworks.unit = project.unit;
    snapshot.artworks.layoutMode = fetchArtworkLayoutMode(projectId) == QStringLiteral("artwork_text")
                                       ? ArtworkLayoutMode::artworkText
                                       : ArtworkLayoutMode::artwork;

    if (const std::optional<QString> json =
            fetchSingleText(QStringLiteral("SELECT json FROM details WHERE projectId = ? LIMIT 1"), {projectId})) {
        try {
            snapshot.details = fromJsonData<ArtistDetails>(json->toUtf8());
        } catch (const std::exception&) {
            // Starts over from empty details, so nothing half parsed is kept. This differs from
            // having no details row, where nameDisplayMode is left at its own default.
            snapshot.details = ArtistDetails{};
            snapshot.details.nameDisplayMode = QStringLiteral("legal");
        }
    }

    // Each of these four calls may write to the database when its link is missing or unusable.
    const LinkedText statement = loadLinkedTextAsset(projectId, QStringLiteral("statement"), QStringLiteral("Artist statement"));
    const LinkedText projectStatement =
        loadLinkedTextAsset(projectId, QStringLiteral("project_statement"), QStringLiteral("Project Statement"));
    const LinkedText bio = loadLinkedTextAsset(projectId, QStringLiteral("bio"), QStringLiteral("Biography"));
    const LinkedText cv = loadLinkedTextAsset(projectId, QStringLiteral("cv"), QStringLiteral("CV"));
    snapshot.statement = statement.content;
    snapshot.projectStatement = projectStatement.content;
    snapshot.biography = bio.content;
    // Without JSON the cv keeps its initial value; JSON that cannot be parsed gives the empty cv,
    // so one bad text does not stop the load.
    if (cv.json) {
        try {
            snapshot.cv = fromJsonData<CVData>(cv.json->toUtf8());
        } catch (const std::exception&) {
            snapshot.cv = CVData::empty();
        }
    }
    // The default is passed a second time because loadLinkedTextAsset replaces only a NULL title,
    // and a stored one may still be blank.
    snapshot.cvTitle = trimmedTitleOrDefault(cv.title, QStringLiteral("CV"));
    snapshot.statementTitle = trimmedTitleOrDefault(statement.title, QStringLiteral("Artist statement"));
    snapshot.projectStatementTitle = trimmedTitleOrDefault(projectStatement.title, QStringLiteral("Project Statement"));
    snapshot.biographyTitle = trimmedTitleOrDefault(bio.title, QStringLiteral("Biography"));

    snapshot.artworks.images = fetchProjectArtworks(projectId);
    snapshot.documents = fetchDocuments(projectId);
    snapshot.documentArtworkLinks = fetchDocumentArtworkLinks(projectId);
    // The default document is not stored here. A later saveDocuments writes it as part of the
    // snapshot.
    if (snapshot.documents.isEmpty()) {
        auto [documents, links] = makeDefaultDocument(project, snapshot.artworks.images);
        snapshot.documents = documents;
        snapshot.documentArtworkLinks = links;
    }

    const QHash<SaveSection, SectionTimes> times = fetchSectionTimestamps(projectId);
    // Walks all sections instead of the stored rows, so one without a row gets the values of a
    // default SectionTimes. The descriptor holds pointers to the snapshot members that belong to
    // the section.
    for (SaveSection section : allCases<SaveSection>()) {
        const SectionTimes stored = times.value(section);
        const SnapshotSectionDescriptor& fields = describe(section);
        snapshot.*fields.createdAt = stored.createdAt;
        snapshot.*fields.updatedAt = stored.updatedAt;
    }

    // Every record the project shows was seen now: an edit of any of them from now on is
    // newer than what is stored of it, however far ahead the clock that stamped it.
    QStringList subjects{write_stamps::kTitles, write_stamps::kWiped};
    // The empty last part turns these into prefixes that match every section of the project and,
    // further down, every field of an artwork.
    QStringList prefixes{write_stamps::section(projectId, QString()), write_stamps::titlePrefix()};
    // Queried separately because the text reads above do not select the asset id. By now this
    // includes links they have just created.
    SQLiteStatement linked = m_db->prepare(QStringLiteral("SELECT assetId FROM project_text_asset_links WHERE projectId = ?"));
    linked.bindText(1, projectId);
    while (linked.next())
        subjects.append(write_stamps::text(linked.text(0)));
    // as_const keeps the loop from detaching the implicitly shared list, which would copy it.
    for (const Artwork& artwork : std::as_const(snapshot.artworks.images)) {
        subjects.append(write_stamps::artwork(artwork.id));
        prefixes.append(write_stamps::artworkField(artwork.id, QString()));
    }
    noteStampsRead(subjects, prefixes);

    return {project, snapshot};
}

}  // namespace quorvane
