/*
 * Answers library-wide questions by reading across projects: how many sections and artworks belong
 * to projects that are not archived, and which artworks can be reused elsewhere. The counts go
 * through fetchSingleInteger, while the artwork list finds ids with one query and loads each
 * artwork through fetchArtwork. The methods assert that they run on the repository's queue, and
 * the SQL here only selects.
 */
#include "storage/SQLiteSnapshotRepository.h"

namespace quorvane {

// List positions start at 0 and SQLite's parameters at 1, hence i + 1. Parameters are bound as
// text, and a query without a row gives no value, which differs from a count of 0.
std::optional<qint64> SQLiteSnapshotRepository::fetchSingleInteger(const QString& sql, const QStringList& parameters)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(sql);
    for (int i = 0; i < parameters.size(); ++i) {
        row.bindText(i + 1, parameters.at(i));
    }
    if (!row.next()) {
        return std::nullopt;
    }
    return row.int64(0);
}

LibraryKPIOverview SQLiteSnapshotRepository::libraryKPIOverviewBody()
{
    assertOnQueue();
    // The condition is pasted into the SQL, so pass only literals like those below. A section
    // counts when updatedAt, or createdAt in its absence, is positive: a lone createdAt of 1700
    // counts, two absent times give 0 and do not.
    const auto sectionCount = [this](const QString& condition) {
        return fetchSingleInteger(QStringLiteral("SELECT COUNT(*)\n"
                                                 "FROM section_timestamps s\n"
                                                 "INNER JOIN projects p ON p.id = s.projectId\n"
                                                 "WHERE p.archivedAt IS NULL\n"
                                                 "  AND %1\n"
                                                 "  AND COALESCE(s.updatedAt, s.createdAt, 0) > 0")
                                      .arg(condition),
                                  {})
            .value_or(0);
    };
    LibraryKPIOverview overview;
    overview.cvCount = sectionCount(QStringLiteral("s.section = 'cv'"));
    overview.bioCount = sectionCount(QStringLiteral("s.section = 'bio'"));
    // Rows are counted, not projects: a project with both kinds of statement adds 2.
    overview.statementCount = sectionCount(QStringLiteral("s.section IN ('statement', 'project_statement')"));
    // Joined on the artwork's own projectId, so one that several projects link through
    // project_artworks still counts once.
    overview.artworksCount = fetchSingleInteger(QStringLiteral("SELECT COUNT(*)\n"
                                                               "FROM artworks a\n"
                                                               "INNER JOIN projects p ON p.id = a.projectId\n"
                                                               "WHERE p.archivedAt IS NULL"),
                                                {})
                                 .value_or(0);
    return overview;
}

QList<ReusableArtworkAsset> SQLiteSnapshotRepository::reusableArtworkAssetsBody(
    const std::optional<QString>& excludingProjectId)
{
    assertOnQueue();
    // Grouping by a.id folds an artwork's links into one row. The left joins keep an artwork that
    // no project links; it falls back to its own projectId and an empty project name.
    QString sql = QStringLiteral(
        "SELECT a.id,\n"
        "       COALESCE(MIN(source.projectId), a.projectId, ''),\n"
        "       COALESCE(MIN(p.projectName), '')\n"
        "FROM artworks a\n"
        "LEFT JOIN project_artworks source ON source.artworkId = a.id\n"
        "LEFT JOIN projects p ON p.id = source.projectId\n"
        "WHERE 1 = 1");
    // Leaves out artworks the project already links; one that merely carries its projectId without
    // a link stays in the list.
    if (excludingProjectId) {
        sql += QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM project_artworks current WHERE current.projectId = ? AND "
            "current.artworkId = a.id)");
    }
    // An artwork linked by projects changed at 100 and 300 ranks as 300; one without a linked
    // project ranks as 0.
    sql += QStringLiteral(" GROUP BY a.id ORDER BY MAX(COALESCE(p.updatedAt, p.createdAt, 0)) DESC, a.sortIndex ASC, "
                          "a.id ASC");

    SQLiteStatement row = m_db->prepare(sql);
    if (excludingProjectId) {
        row.bindText(1, *excludingProjectId);
    }
    QList<ReusableArtworkAsset> assets;
    while (row.next()) {
        if (row.isNull(0) || row.isNull(1)) {
            continue;
        }
        const QString artworkId = row.text(0);
        const QString sourceProjectId = row.text(1);
        std::optional<Artwork> artwork = fetchArtwork(artworkId);
        if (!artwork) {
            continue;
        }
        // The stored position belongs to the order it had at its source, so it is not carried
        // over.
        artwork->sortIndex = 0;
        // For project P1 and artwork A7 the id is artwork:P1:A7.
        assets.append(ReusableArtworkAsset{QStringLiteral("artwork:") + sourceProjectId + QLatin1Char(':') + artworkId,
                                           sourceProjectId, row.text(2), *artwork});
    }
    return assets;
}

}  // namespace quorvane
