#include "store/AppStorePrivate.h"
#include "store/SaveScheduler.h"

#include "model/LocalizedStrings.h"

#include <algorithm>

namespace quorvane {

void AppStore::refreshArtworkLinks()
{
    const ChangeBatch batch(*this);
    d->mutateSnapshot([](StudioSnapshot& s) {
        for (qsizetype i = 0; i < s.artworks.images.size(); ++i)
            s.artworks.images[i].sortIndex = i;
    });
    d->projects.rebuildDocumentArtworkLinks();
}

bool AppStore::Private::linkArtworkToDocument(const QString& artworkId, const std::optional<QString>& documentId)
{
    const ChangeBatch batch(q);
    projects.normalizeSnapshot();
    const auto& images = m_snapshot.artworks.images;
    if (std::none_of(images.begin(), images.end(), [&](const Artwork& a) { return a.id == artworkId; }))
        return false;
    QString target;
    if (documentId)
        target = *documentId;
    else if (!m_snapshot.documents.isEmpty())
        target = m_snapshot.documents.first().id;
    else
        return false;
    const auto& documents = m_snapshot.documents;
    if (std::none_of(documents.begin(), documents.end(), [&](const Document& d) { return d.id == target; }))
        return false;
    qint64 position = 0;
    for (const DocumentArtworkLink& l : m_snapshot.documentArtworkLinks) {
        if (l.documentId != target)
            continue;
        if (l.artworkId == artworkId)
            return true;
        position = std::max(position, l.position + 1);
    }
    mutateSnapshot([&](StudioSnapshot& s) {
        s.documentArtworkLinks.append(DocumentArtworkLink{newIdentifier(), target, artworkId, position});
    });
    m_saves->scheduleSave(SaveSection::artworks, true);
    return true;
}

qint64 AppStore::Private::linkArtworksToDocument(const QStringList& artworkIds, const std::optional<QString>& documentId)
{
    const ChangeBatch batch(q);
    const qint64 before = m_snapshot.documentArtworkLinks.size();
    for (const QString& id : artworkIds)
        linkArtworkToDocument(id, documentId);
    return std::max<qint64>(0, m_snapshot.documentArtworkLinks.size() - before);
}

qint64 AppStore::addArtworksFromLibrary(const QList<ReusableArtworkAsset>& assets, const std::optional<QString>& documentId)
{
    const ChangeBatch batch(*this);
    QStringList ids;
    QStringList added;
    bool refusedByLimit = false;
    bool gone = false;
    for (const ReusableArtworkAsset& asset : assets) {
        // Listed before a wipe: its record and its image went with it.
        if (d->m_listedArtworkEpochs.value(asset.artwork.id, d->m_editingEpoch) != d->m_editingEpoch) {
            gone = true;
            continue;
        }
        ids.append(asset.artwork.id);
        const auto& images = d->m_snapshot.artworks.images;
        if (std::any_of(images.begin(), images.end(), [&](const Artwork& a) { return a.id == asset.artwork.id; }))
            continue;
        // The portfolio's limit holds for every way of adding artworks.
        if (!canAddArtwork(images.size())) {
            refusedByLimit = true;
            continue;
        }
        Artwork copy = asset.artwork;
        copy.sortIndex = images.size();
        d->mutateSnapshot([&](StudioSnapshot& s) { s.artworks.images.append(copy); });
        added.append(asset.artwork.id);
    }
    // Taken in as it is now, not edited: the list may be older than an edit another project
    // made since, written or not, and no edit of this project's makes the listed row newer.
    d->m_saves->showNewestArtworks(added);
    if (refusedByLimit)
        setImageSizeWarning(localizedString(QStringLiteral("warn.artworks_limit"), currentUILanguage()));
    if (!added.isEmpty())
        refreshArtworkLinks();
    const qint64 linked = d->linkArtworksToDocument(ids, documentId);
    if (!added.isEmpty() || linked > 0) {
        d->recordSignificantChanges(linked < 2 ? 1 : linked);
        if (linked == 0)
            d->m_saves->scheduleSave(SaveSection::artworks, true);
    }
    // A single-document project links by rebuilding, so the added artworks count too.
    const qint64 placed = std::max<qint64>(added.size(), linked);
    // Nothing placed is said, with why (the limit's warning says it for the limit).
    if (placed == 0 && !assets.isEmpty() && !refusedByLimit)
        d->showRefusalToast(gone ? QStringLiteral("works.quorvane_picker.gone")
                                 : QStringLiteral("works.quorvane_picker.already_added"));
    return placed;
}

void AppStore::moveArtworks(const QList<int>& sources, int destination)
{
    const QList<Artwork>& images = d->m_snapshot.artworks.images;
    const QList<Artwork> moved = movedElements(images, sources, destination);
    // A card dropped back in its own place is no edit: nothing is stamped or written.
    if (std::equal(moved.cbegin(), moved.cend(), images.cbegin(), images.cend(),
                   [](const Artwork& a, const Artwork& b) { return a.id == b.id; }))
        return;
    // One move, one notification, however many steps it takes.
    const ChangeBatch edit(*this);
    d->mutateSnapshot([&](StudioSnapshot& s) {
        s.artworks.images = moved;
        for (qsizetype i = 0; i < s.artworks.images.size(); ++i)
            s.artworks.images[i].sortIndex = i;
    });
    refreshArtworkLinks();
    d->m_saves->scheduleSave(SaveSection::artworks, true);
}

void AppStore::Private::normalizeDocumentArtworkLinkPositions()
{
    QList<DocumentArtworkLink> links = m_snapshot.documentArtworkLinks;
    std::stable_sort(links.begin(), links.end(), documentLinkOrderLess);
    qint64 position = 0;
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (i == 0 || links[i].documentId != links[i - 1].documentId)
            position = 0;
        links[i].position = position++;
    }
    mutateSnapshot([&](StudioSnapshot& s) { s.documentArtworkLinks = links; });
}

}  // namespace quorvane
