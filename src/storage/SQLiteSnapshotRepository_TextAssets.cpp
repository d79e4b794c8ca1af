/*
 * Creates, looks up and lists the text and CV assets that projects can share. The two listings
 * build similar queries: the owner project is joined in, archived assets are left out, and a
 * subquery gathers the projects using an asset into one column, which users splits into a list.
 * textAsset enters the queue by itself, while the other methods here assert that their caller is
 * already on it.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "model/Json.h"
#include "storage/TextAssetRow.h"

namespace quorvane {

namespace {

// The projects, not deleted, that link the asset `a`, separated by U+001F.
const QString kUsersColumn = QStringLiteral(
    "(SELECT group_concat(l.projectId, char(31)) FROM project_text_asset_links l\n"
    "   INNER JOIN projects u ON u.id = l.projectId AND u.archivedAt IS NULL WHERE l.assetId = a.id)");

// An asset linked by P1 and P2 arrives as the two ids with the separator between them and becomes
// a list of two. Skipping empty parts turns an empty column into an empty list instead of one
// empty id.
QStringList users(const QString& column)
{
    return column.split(QChar(0x1f), Qt::SkipEmptyParts);
}

}  // namespace

void SQLiteSnapshotRepository::insertTextAssetBody(const QString& id, const QString& type,
                                                   const QString& ownerProjectId, const QString& title,
                                                   const QString& content, const std::optional<QString>& json,
                                                   qint64 now)
{
    assertOnQueue();
    // An existing id keeps its row; the owner is (re)linked to it either way.
    prepareTextAssetInsert(*m_db, {id, type, ownerProjectId, title, content, json, now}).step();
    linkTextAssetBody(ownerProjectId, type, id);
}

// Reads one asset by its id, trimmed of surrounding whitespace. An unknown id gives no value; an
// archived asset is still returned, as the query does not look at archivedAt.
std::optional<TextAssetStore::StoredText> SQLiteSnapshotRepository::textAsset(const QString& id)
{
    return onQueue([&]() -> std::optional<StoredText> {
        SQLiteStatement row =
            m_db->prepare(QStringLiteral("SELECT title, content, json FROM text_assets WHERE id = ? LIMIT 1"));
        row.bindText(1, id.trimmed());
        if (!row.next())
            return std::nullopt;
        return StoredText{row.text(0), row.text(1), row.optionalText(2)};
    });
}

// Lists the texts of one type, latest change first. A text that is empty or only spaces is left
// out, since it offers nothing to reuse.
QList<ReusableTextAsset> SQLiteSnapshotRepository::reusableTextAssetsBody(const QString& type,
                                                                         const std::optional<QString>& excludingProjectId)
{
    assertOnQueue();
    const QString defaultTitle = defaultTextAssetTitle(type);
    QString sql = QStringLiteral(
                      "SELECT a.id, p.id, COALESCE(p.projectName, ''), a.title, a.content, %2\n"
                      "FROM text_assets a\n"
                      "INNER JOIN projects p ON p.id = a.ownerProjectId\n"
                      "WHERE a.type = '%1'\n"
                      "  AND a.archivedAt IS NULL\n"
                      "  AND TRIM(a.content) <> ''")
                      .arg(type, kUsersColumn);
    // Tests the owner, so a text the project merely links from another owner is still listed. The
    // users column holds no placeholder, which makes this parameter number 1.
    if (excludingProjectId) {
        sql += QStringLiteral(" AND p.id <> ?");
    }
    // An asset without updatedAt is ranked by its owner's modification time, then by the owner's
    // creation time.
    sql += QStringLiteral(" ORDER BY COALESCE(a.updatedAt, p.updatedAt, p.createdAt, 0) DESC");

    SQLiteStatement row = m_db->prepare(sql);
    if (excludingProjectId) {
        row.bindText(1, *excludingProjectId);
    }
    QList<ReusableTextAsset> assets;
    while (row.next()) {
        if (row.isNull(0) || row.isNull(1) || row.isNull(4)) {
            continue;
        }
        // A missing title is replaced by the default of the type.
        assets.append(ReusableTextAsset{row.text(0), row.text(1), row.text(2),
                                        row.optionalText(3).value_or(defaultTitle), row.text(4), 0, users(row.text(5))});
    }
    return assets;
}

// Works like reusableTextAssetsBody but has no filter on content: a CV's value is its JSON, so a
// row without JSON is skipped in the loop instead.
QList<ReusableCVAsset> SQLiteSnapshotRepository::reusableCVAssetsBody(const std::optional<QString>& excludingProjectId)
{
    assertOnQueue();
    QString sql = QStringLiteral(
        "SELECT a.id, p.id, COALESCE(p.projectName, ''), a.json, a.title, %1\n"
        "FROM text_assets a\n"
        "INNER JOIN projects p ON p.id = a.ownerProjectId\n"
        "WHERE a.type = 'cv'\n"
        "  AND a.archivedAt IS NULL").arg(kUsersColumn);
    if (excludingProjectId) {
        sql += QStringLiteral(" AND p.id <> ?");
    }
    sql += QStringLiteral(" ORDER BY COALESCE(a.updatedAt, p.updatedAt, p.createdAt, 0) DESC");

    SQLiteStatement row = m_db->prepare(sql);
    if (excludingProjectId) {
        row.bindText(1, *excludingProjectId);
    }
    QList<ReusableCVAsset> assets;
    while (row.next()) {
        if (row.isNull(0) || row.isNull(1) || row.isNull(3)) {
            continue;
        }
        CVData cv;
        // A CV that cannot be decoded drops out alone; letting the error through would lose the
        // whole list.
        try {
            cv = fromJsonData<CVData>(row.text(3).toUtf8());
        } catch (const JsonDecodingError&) {
            continue;
        }
        assets.append(ReusableCVAsset{row.text(0), row.text(1), row.text(2),
                                      row.optionalText(4).value_or(QStringLiteral("CV")), cv, 0, users(row.text(5))});
    }
    return assets;
}

}  // namespace quorvane
