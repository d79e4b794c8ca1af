/*
 * Replaces a project's stored documents and their artwork links with those held in a snapshot. The
 * lists are first repaired in memory: titles are filled in, repeated links dropped, positions
 * renumbered and a default document made when there is none. Then the project's old document rows
 * are deleted and the repaired ones inserted, documents before the links that name them. Saving
 * must run on the repository's queue, and it opens no transaction of its own, so the delete and
 * the inserts stand or fall together only inside one held by the caller.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

namespace quorvane {

namespace {

QString defaultDocumentTitle(DocumentType type)
{
    switch (type) {
    case DocumentType::portfolio: return QStringLiteral("Portfolio");
    case DocumentType::catalogue: return QStringLiteral("Catalogue");
    case DocumentType::raisonne: return QStringLiteral("Catalogue raisonne");
    }
    // Reached only by a value outside the enumerators, which C++ allows an enum to hold.
    return QStringLiteral("Portfolio");
}

}  // namespace

// Works on a copy, so id, type and createdAt pass through unchanged. A catalogue titled with three
// spaces becomes "Catalogue", and a portfolio is turned to portrait whatever the snapshot says.
Document SQLiteSnapshotRepository::normalizedDocument(const Document& document, const Project& project, Instant now)
{
    Document cleaned = document;
    const QString title = document.title.trimmed();
    cleaned.title = title.isEmpty() ? defaultDocumentTitle(document.type) : title;
    if (document.type == DocumentType::portfolio)
        cleaned.orientation = DocumentOrientation::portrait;
    cleaned.projectId = project.id;
    cleaned.updatedAt = now;
    return cleaned;
}

// Turns arbitrary positions into 0, 1, 2 and so on. Links c, b and a at positions 5, 2 and 2 come
// out as a=0, b=1, c=2.
QList<DocumentArtworkLink> SQLiteSnapshotRepository::renumberedLinks(const QString& documentId,
                                                                     QList<DocumentArtworkLink> links)
{
    std::stable_sort(links.begin(), links.end(), [](const DocumentArtworkLink& a, const DocumentArtworkLink& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.id < b.id;
    });
    for (qsizetype i = 0; i < links.size(); ++i) {
        links[i].position = qint64(i);
        // New ids are made only after sorting, so a random id cannot affect the order; links
        // without one keep their given order among equal positions.
        if (links[i].id.isEmpty())
            links[i].id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        links[i].documentId = documentId;
    }
    return links;
}

std::pair<QList<Document>, QList<DocumentArtworkLink>> SQLiteSnapshotRepository::normalizedDocumentsAndLinks(
    const Project& project, const StudioSnapshot& snapshot)
{
    const Instant now = Instant::now();
    QList<Document> documents = snapshot.documents;
    QList<DocumentArtworkLink> links = snapshot.documentArtworkLinks;
    // With no documents, the snapshot's links are dropped as well and replaced by those made for
    // the default document.
    if (documents.isEmpty()) {
        auto made = makeDefaultDocument(project, snapshot.artworks.images);
        documents = made.first;
        links = made.second;
    }
    for (Document& document : documents)
        document = normalizedDocument(document, project, now);

    QSet<QString> seen;
    QList<QString> groupOrder;
    QHash<QString, QList<DocumentArtworkLink>> groups;
    for (const DocumentArtworkLink& link : links) {
        // The first link of a document and artwork pair wins, even if a later copy has a lower
        // position.
        const QString key = link.documentId + QLatin1Char('|') + link.artworkId;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (!groups.contains(link.documentId))
            groupOrder.append(link.documentId);
        groups[link.documentId].append(link);
    }

    QList<DocumentArtworkLink> cleaned;
    for (const QString& documentId : groupOrder)
        cleaned.append(renumberedLinks(documentId, groups.value(documentId)));
    // Groups were collected in order of first appearance; this puts them in documentId order, the
    // order fetchDocumentArtworkLinks also reads them in.
    std::stable_sort(cleaned.begin(), cleaned.end(), [](const DocumentArtworkLink& a, const DocumentArtworkLink& b) {
        if (a.documentId != b.documentId)
            return a.documentId < b.documentId;
        return a.position < b.position;
    });
    return {documents, cleaned};
}

void SQLiteSnapshotRepository::saveDocuments(const Project& project, const StudioSnapshot& snapshot)
{
    assertOnQueue();
    const auto [documents, links] = normalizedDocumentsAndLinks(project, snapshot);

    // Links go only to artworks already stored: a section save must stand on its own while
    // the artworks save of a just-added image is still pending (that save writes its links).
    QSet<QString> artworkIds;
    SQLiteStatement stored = m_db->prepare(QStringLiteral("SELECT 1 FROM artworks WHERE id = ? LIMIT 1"));
    for (const Artwork& artwork : snapshot.artworks.images) {
        stored.bindText(1, artwork.id);
        // The raw result code is needed here because a row, no row and a failure each lead
        // somewhere else.
        const int rc = stored.step();
        if (rc == SQLITE_ROW)
            artworkIds.insert(artwork.id);
        else if (rc != SQLITE_DONE)
            throw StorageError::statementFailed(rc);
        stored.reset();
    }
    QSet<QString> documentIds;
    for (const Document& document : documents)
        documentIds.insert(document.id);

    // Must run before the inserts, or it would remove the new rows too. Documents absent from the
    // snapshot vanish here.
    SQLiteStatement clear = m_db->prepare(QStringLiteral("DELETE FROM documents WHERE projectId = ?"));
    clear.bindText(1, project.id);
    clear.stepExpectingDone();

    SQLiteStatement insertDocument = m_db->prepare(
        QStringLiteral("INSERT INTO documents(id, projectId, type, title, orientation, createdAt, updatedAt)\n"
                       "VALUES(?,?,?,?,?,?,?)"));
    for (const Document& document : documents) {
        insertDocument.bindText(1, document.id)
            .bindText(2, project.id)
            .bindText(3, toRaw(document.type))
            .bindText(4, document.title)
            .bindText(5, toRaw(document.orientation))
            .bindInt64(6, document.createdAt.millisecondsSince1970())
            .bindInt64(7, document.updatedAt.millisecondsSince1970());
        insertDocument.stepExpectingDone();
        insertDocument.reset();
    }

    SQLiteStatement insertLink = m_db->prepare(QStringLiteral("INSERT INTO document_artworks(id, documentId, artworkId, position)\n"
                                                              "VALUES(?,?,?,?)"));
    for (const DocumentArtworkLink& link : links) {
        // A skipped link leaves a gap: if position 1 of 0, 1, 2 is left out, 0 and 2 are stored.
        // Reading sorts by position, so the order survives.
        if (!documentIds.contains(link.documentId) || !artworkIds.contains(link.artworkId))
            continue;
        insertLink.bindText(1, link.id)
            .bindText(2, link.documentId)
            .bindText(3, link.artworkId)
            .bindInt64(4, link.position);
        insertLink.stepExpectingDone();
        insertLink.reset();
    }
}

}  // namespace quorvane
