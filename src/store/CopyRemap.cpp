/*
 * Gives copied artworks and documents new ids and points document links at the new artwork ids,
 * working on copies of the lists passed in.
 */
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
        // The map is not updated here, so an id missing from it gets a fresh one that links cannot
        // follow.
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
        // A repeated old id keeps only its last replacement in the map.
        map.insert(d.id, fresh);
        d.id = fresh;
        d.projectId = newProjectId;
        out.append(d);
    }
    keepDocumentOrder(out);
    return out;
}

void keepDocumentOrder(QList<Document>& documents)
{
    for (qsizetype i = 1; i < documents.size(); ++i) {
        const std::int64_t before = documents[i - 1].createdAt.millisecondsSince1970();
        // Times 1000, 1000, 400 become 1000, 1001, 1002, since each is compared with its already
        // adjusted predecessor. Another pass runs only if the stored time still reads back no
        // later than that one.
        for (std::int64_t ms = before + 1; documents[i].createdAt.millisecondsSince1970() <= before; ++ms)
            documents[i].createdAt = Instant::fromMillisecondsSince1970(ms);  // stored in whole milliseconds
    }
}

QList<DocumentArtworkLink> remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                     const QHash<QString, QString>& artworkMap)
{
    QList<DocumentArtworkLink> out;
    out.reserve(links.size());
    for (DocumentArtworkLink l : links) {
        // An artwork id without a mapping stays as it was.
        l.artworkId = artworkMap.value(l.artworkId, l.artworkId);
        out.append(l);
    }
    return out;
}

}  // namespace quorvane
