#pragma once

// New identifiers for copied content (a duplicated project, an imported package): each
// record gets the id the map gives it, else a fresh one.

#include "model/Project.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quorvane {

// Artworks keep no image path: their files are copied under the new ids.
QList<Artwork> remapArtworksForCopy(const QList<Artwork>& artworks, const QHash<QString, QString>& map);
// Also records each new document id in `map` and moves the documents to `newProjectId`.
QList<Document> remapDocumentIDs(const QList<Document>& documents, QHash<QString, QString>& map,
                                 const QString& newProjectId);
// Each document after the first is made at least a millisecond after the one before it, so
// that a copy loads its documents (ordered by creation time, then id) in its original's order
// whatever ids it was given.
void keepDocumentOrder(QList<Document>& documents);
QList<DocumentArtworkLink> remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                     const QHash<QString, QString>& artworkMap);

}  // namespace quorvane
