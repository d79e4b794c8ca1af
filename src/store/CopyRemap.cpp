#include "store/CopyRemap.h"

#include <QUuid>

namespace quorvane {

namespace {
QString newUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
}  // namespace

QList<Artwork> remapArtworksForCopy(const QList<Artwork>& artworks, const QHash<QString, QString>& map)
{
    QList<Artwork> out;
    out.reserve(artworks.size());
    for (Artwork a : artworks) {
        a.id = map.value(a.id, newUUID());
        a.imagePath = std::nullopt;
        out.append(a);
    }
    return out;
}

QList<Document> remapDocumentIDs(const QList<Document>& documents, QHash<QString, QString>& map,
                                 const QString& newProjectId)
{
    QList<Document> out;
    out.reserve(documents.size());
    for (Document d : documents) {
        const QString fresh = newUUID();
        map.insert(d.id, fresh);
        d.id = fresh;
        d.projectId = newProjectId;
        out.append(d);
    }
    return out;
}

QList<DocumentArtworkLink> remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                     const QHash<QString, QString>& artworkMap)
{
    QList<DocumentArtworkLink> out;
    out.reserve(links.size());
    for (DocumentArtworkLink l : links) {
        l.artworkId = artworkMap.value(l.artworkId, l.artworkId);
        out.append(l);
    }
    return out;
}

}  // namespace quorvane
