/*
 * Applies the cap of 15 artworks to every project that is not a catalogue, and counts the artworks
 * that pass the validation policy.
 */
#include "store/AppStorePrivate.h"

namespace quorvane {

namespace {
constexpr qint64 kPortfolioArtworkLimit = 15;
}

// `count` is the number before adding: 14 still admits one more, 15 does not.
bool AppStore::canAddArtwork(qint64 count) const
{
    return d->m_project.kind == ProjectKind::catalogue || count < kPortfolioArtworkLimit;
}

std::optional<qint64> AppStore::artworkLimit() const
{
    if (d->m_project.kind == ProjectKind::catalogue)
        return std::nullopt;
    return kPortfolioArtworkLimit;
}

// No value means unlimited, while 0 means full: 12 artworks leave 3 slots, and 18 leave 0 rather
// than -3.
std::optional<qint64> AppStore::remainingArtworkSlots(qint64 count) const
{
    if (d->m_project.kind == ProjectKind::catalogue)
        return std::nullopt;
    return std::max<qint64>(0, kPortfolioArtworkLimit - count);
}

qint64 AppStore::artworksOverLimitCount() const
{
    if (d->m_project.kind == ProjectKind::catalogue)
        return 0;
    // Raising the size to at least 15 first keeps the result from going negative: 17 gives 2, 9
    // gives 0.
    return std::max<qint64>(d->m_snapshot.artworks.images.size(), kPortfolioArtworkLimit) - kPortfolioArtworkLimit;
}

qint64 AppStore::completeArtworkCount() const
{
    qint64 n = 0;
    for (const Artwork& a : d->m_snapshot.artworks.images) {
        if (d->validationPolicy.isComplete(a))
            ++n;
    }
    return n;
}

}  // namespace quorvane
