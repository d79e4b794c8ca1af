/*
 * Edits artworks in the snapshot, changes the settings they share and deletes them, keeping saves
 * and thumbnails in step. Metadata edits go through editArtwork, which works on a copy and commits
 * it only if it differs. The unit and layout setters skip an unchanged value, then queue
 * thumbnails for the artworks that have an image path. Since a mutation replaces snapshot
 * contents, a reference into the snapshot must not be used across one.
 */
#include "store/AppStorePrivate.h"
#include "store/Thumbnails.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include "storage/ArtworkFields.h"
#include "storage/FilesMediaStore.h"

namespace quorvane {

// --- Metadata edits ------------------------------------------------------------------------

namespace {

// Returns the position of the first match, or -1 for an unknown id. The position holds only until
// the list next changes.
qsizetype artworkIndex(const StudioSnapshot& s, const QString& id)
{
    for (qsizetype i = 0; i < s.artworks.images.size(); ++i) {
        if (s.artworks.images.at(i).id == id)
            return i;
    }
    return -1;
}

}  // namespace

// Runs the edit once on a copy and compares the result with the original, so an unknown id or an
// edit that changes nothing causes no mutation, save or thumbnail work.
void AppStore::Private::editArtwork(const QString& id, const std::function<void(Artwork&)>& edit, const QString& reason)
{
    const qsizetype index = artworkIndex(m_snapshot, id);
    if (index < 0)
        return;
    const Artwork before = m_snapshot.artworks.images.at(index);
    Artwork after = before;
    edit(after);
    if (after == before)
        return;
    // The edit carries the fields it set, each with its value and the age it has now.
    const QStringList fields = differingArtworkFields(before, after);
    // The index was found before the edit ran, so the edit callback must not add or remove
    // artworks itself.
    mutateSnapshot([&](StudioSnapshot& s) { s.artworks.images[index] = after; });
    recordSignificantChanges(1);
    m_saves->scheduleSave(SaveSection::artworks, true, SaveScheduler::editedNow({id}, fields));
    // The path is read from the edited copy, so an edit that clears it queues no refresh.
    if (after.imagePath)
        m_thumbs->enqueueArtworkThumbnailRefresh(id, reason);
}

void AppStore::updateArtwork(const QString& idArgument, const std::function<void(Artwork&)>& edit)
{
    const ChangeBatch batch(*this);
    const QString id = idArgument;  // the argument may point into the snapshot replaced below
    d->editArtwork(
        id,
        [&](Artwork& a) {
            // The editor cleaned what was typed; only the fields it changed are laid out.
            const Artwork stored = a;
            edit(a);
            normalizeArtworkFields(a, stored);
            for (QString Artwork::*dimension : {&Artwork::artworkWidth, &Artwork::artworkHeight, &Artwork::artworkDepth}) {
                // A dimension the edit left alone is not reformatted here. If only the width was
                // changed, height and depth skip this call.
                if (a.*dimension != stored.*dimension)
                    a.*dimension = d->validationPolicy.normalizedDecimalText(a.*dimension, false);
            }
        },
        QStringLiteral("update_artwork_metadata"));
}

// Unlike updateArtwork, this passes all three dimensions through the policy, changed or not. If
// they come back the same, editArtwork stops before the save.
void AppStore::finalizeArtworkDimensions(const QString& idArgument)
{
    const ChangeBatch batch(*this);
    const QString id = idArgument;  // the argument may point into the snapshot replaced below
    d->editArtwork(
        id,
        [&](Artwork& a) {
            a.artworkWidth = d->validationPolicy.normalizedDecimalText(a.artworkWidth, true);
            a.artworkHeight = d->validationPolicy.normalizedDecimalText(a.artworkHeight, true);
            a.artworkDepth = d->validationPolicy.normalizedDecimalText(a.artworkDepth, true);
        },
        QStringLiteral("finalize_artwork_dimensions"));
}

// --- Settings and deletion -------------------------------------------------------------------

void AppStore::setArtworksUnit(UnitSystem unit)
{
    const ChangeBatch batch(*this);
    if (d->m_snapshot.artworks.unit == unit)
        return;
    d->mutateSnapshot([&](StudioSnapshot& s) { s.artworks.unit = unit; });
    d->m_saves->scheduleSave(SaveSection::artworks, true);
    // Queued after the mutation, so a refresh finds the new unit in the snapshot.
    d->enqueueThumbnailRefreshForAllArtworks(QStringLiteral("artworks_unit_changed"));
}

void AppStore::setArtworksLayoutMode(ArtworkLayoutMode mode)
{
    const ChangeBatch batch(*this);
    if (d->m_snapshot.artworks.layoutMode == mode)
        return;
    d->mutateSnapshot([&](StudioSnapshot& s) { s.artworks.layoutMode = mode; });
    d->m_saves->scheduleSave(SaveSection::artworks, true);
    d->enqueueThumbnailRefreshForAllArtworks(QStringLiteral("artworks_layout_mode_changed"));
}

void AppStore::Private::enqueueThumbnailRefreshForAllArtworks(const QString& reason)
{
    // The ids are collected before the first refresh is queued, so the loop that calls the
    // thumbnail code does not walk the snapshot's own list.
    QStringList ids;
    for (const Artwork& a : m_snapshot.artworks.images) {
        if (a.imagePath)
            ids.append(a.id);
    }
    for (const QString& id : ids)
        m_thumbs->enqueueArtworkThumbnailRefresh(id, reason);
}

void AppStore::deleteArtwork(const QString& idArgument)
{
    const ChangeBatch batch(*this);
    const QString id = idArgument;  // the argument may point into the snapshot replaced below
    const qsizetype index = artworkIndex(d->m_snapshot, id);
    if (index >= 0) {
        // The cache key is derived from the artwork itself, so it must be taken while the row
        // still exists. An unknown id skips only this step.
        if (const auto key = imageDataCacheKey(d->m_snapshot.artworks.images.at(index)))
            d->m_renders->forgetImageData(*key);
    }
    d->m_thumbs->cancelArtworkThumbnailRefresh(id);
    d->m_thumbs->invalidateArtworkThumbnailCache(id);
    d->m_thumbs->setArtworkGeneratedSignature(std::nullopt, id);
    d->m_thumbs->bumpArtworkThumbnailVersion(id);
    if (d->m_media)
        d->m_media->removePdfThumbnail(id);
    // The getter returns a const reference, so the map is copied, edited and published through the
    // setter, which passes on its change signal.
    VersionByID versions = artworkPdfThumbVersionByID();
    versions.remove(id);
    setArtworkPdfThumbVersionByID(versions);
    d->m_thumbs->setArtworkGeneratedSignature(std::nullopt, id);

    d->mutateSnapshot([&](StudioSnapshot& s) {
        // The artwork and its links go in one mutation, so no snapshot is left with links to an
        // artwork that is gone.
        s.artworks.images.removeIf([&](const Artwork& a) { return a.id == id; });
        s.documentArtworkLinks.removeIf([&](const DocumentArtworkLink& l) { return l.artworkId == id; });
    });
    d->normalizeDocumentArtworkLinkPositions();
    refreshArtworkLinks();
    // The count is read after the removal, so the warning goes once there is room for another
    // artwork and otherwise stays.
    if (canAddArtwork(d->m_snapshot.artworks.images.size()))
        setImageSizeWarning(QString());
    d->recordSignificantChanges(1);
    d->m_saves->scheduleSave(SaveSection::artworks, true);
}

}  // namespace quorvane
