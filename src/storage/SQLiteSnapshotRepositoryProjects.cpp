/*
 * Lists the projects that are not archived, archives a single one and wipes all stored projects.
 * Archiving only sets a time on the project row, which hides it from the list while its data stays
 * in place. The wipe deletes the rows for good, in one transaction, and leaves a stamp to mark
 * that it happened. All three must run on the repository's queue.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "model/Json.h"

namespace quorvane {

// The artist comes from the most recently changed project that has a details row. If A was updated
// at 300 without details and B at 200 with them, B's are used. When the chosen JSON is NULL or
// unreadable, no older project is tried and the artist stays empty.
std::pair<std::optional<ArtistDetails>, QList<ProjectSummary>> SQLiteSnapshotRepository::fetchProjectListBody()
{
    assertOnQueue();
    QList<ProjectSummary> projects;
    {
        // A project never updated is placed by its creation time, and one with neither time sorts
        // as 0, at the end.
        SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT id, projectName, projectTitle, createdAt, updatedAt\n"
                                                           "FROM projects\n"
                                                           "WHERE archivedAt IS NULL\n"
                                                           "ORDER BY COALESCE(updatedAt, createdAt, 0) DESC"));
        while (row.next()) {
            if (row.isNull(0))
                continue;
            ProjectSummary summary;
            summary.id = row.text(0);
            summary.projectName = row.isNull(1) ? QStringLiteral("Portfolio") : row.text(1);
            summary.projectTitle = row.isNull(2) ? QStringLiteral("Portfolio") : row.text(2);
            // A NULL time leaves the field unset; it is not turned into 1970.
            if (const auto created = row.optionalInt64(3))
                summary.createdAt = Instant::fromMillisecondsSince1970(*created);
            if (const auto updated = row.optionalInt64(4))
                summary.updatedAt = Instant::fromMillisecondsSince1970(*updated);
            projects.append(summary);
        }
    }

    SQLiteStatement details = m_db->prepare(QStringLiteral("SELECT d.json\n"
                                                           "FROM details d\n"
                                                           "INNER JOIN projects p ON p.id = d.projectId\n"
                                                           "WHERE p.archivedAt IS NULL\n"
                                                           "ORDER BY COALESCE(p.updatedAt, p.createdAt, 0) DESC\n"
                                                           "LIMIT 1"));
    std::optional<ArtistDetails> artist;
    if (details.next() && !details.isNull(0)) {
        try {
            artist = fromJsonData<ArtistDetails>(details.text(0).toUtf8());
        } catch (const std::exception&) {
            artist.reset();
        }
    }
    return {artist, projects};
}

// Archiving a project again overwrites the earlier time.
void SQLiteSnapshotRepository::archiveProjectBody(const QString& id)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(QStringLiteral("UPDATE projects\n"
                                                       "SET archivedAt = ?\n"
                                                       "WHERE id = ?"));
    row.bindInt64(1, nowMilliseconds()).bindText(2, id);
    // An unknown id matches no row, which is fine; a failing write is reported.
    row.stepExpectingDone();
}

void SQLiteSnapshotRepository::deleteAllDataBody()
{
    assertOnQueue();
    inWriteTransaction([this] {
        static const char* const kTables[] = {"document_artworks", "documents", "project_text_asset_links",
                                              "text_assets", "project_artworks", "media",
                                              "artworks", "details", "section_timestamps",
                                              "projects"};
        // Tables go in order of reference: links before documents, project_artworks and media
        // before artworks, projects last. No step leaves a row pointing at one already deleted.
        // label_overrides is not listed, so its texts survive.
        for (const char* table : kTables)
            m_db->exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
        // What was kept before is older than the wipe, whatever it names; the titles stay.
        SQLiteStatement stamps = m_db->prepare(
            QStringLiteral("DELETE FROM write_stamps WHERE subject <> ?1 AND substr(subject, 1, length(?2)) <> ?2"));
        // ?2 occurs twice in the SQL but is bound once. Comparing with substr takes the prefix
        // literally, whereas LIKE would read % and _ as wildcards: a prefix "ab_" keeps "ab_1" and
        // not "abc1".
        stamps.bindText(1, write_stamps::kTitles).bindText(2, write_stamps::titlePrefix());
        stamps.stepExpectingDone();
        // Must follow the delete, which spares only title stamps and would remove this one.
        storeWriteStamp(write_stamps::kWiped);
    });
    // Runs only once the transaction has succeeded; an exception above skips it, so the set is not
    // emptied while the media rows remain.
    m_writtenMedia.clear();
}

}  // namespace quorvane
