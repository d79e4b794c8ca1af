// Thumbnail and image-data entry points that the editing operations call. Their real
// bodies belong to the rendering subsystem, which replaces this file; until then a
// refresh request is recorded and the caches behave as the editing operations expect.
#include "store/AppStore.h"

#include "storage/FilesMediaStore.h"
#include "storage/SQLiteSnapshotRepository.h"

namespace quorvane {

void AppStore::enqueueArtworkThumbnailRefresh(const QString& id, const QString& reason)
{
    // A newer request replaces a pending one of the same artwork.
    debugArtworkThumbnailRefreshRequests.removeIf([&](const auto& r) { return r.first == id; });
    debugArtworkThumbnailRefreshRequests.append({id, reason});
}

void AppStore::invalidateArtworkThumbnailCache(const QString& id)
{
    for (const QString& key : cacheKeysWithPrefix(imageDataCacheKeys, id + QLatin1Char('|'))) {
        imageDataCache.remove(key);
        imageDataCacheKeys.remove(key);
        if (auto it = inFlightPdfThumbLoads.find(key); it != inFlightPdfThumbLoads.end()) {
            it->cancel();
            inFlightPdfThumbLoads.erase(it);
        }
    }
}

void AppStore::bumpArtworkThumbnailVersion(const QString& id)
{
    VersionByID versions = artworkPdfThumbVersionByID();
    versions.insert(id, versions.value(id, 0) + 1);
    setArtworkPdfThumbVersionByID(versions);
}

std::optional<QByteArray> AppStore::cachedArtworkImageData(const Artwork& artwork)
{
    const std::optional<QString> key = imageDataCacheKey(artwork);
    if (!key)
        return std::nullopt;
    if (QByteArray* cached = imageDataCache.object(*key))
        return *cached;
    std::optional<QByteArray> data;
    if (artwork.imagePath->startsWith(SQLiteSnapshotRepository::kMediaScheme)) {
        if (SQLiteSnapshotRepository* repo = sqliteRepository()) {
            try {
                data = repo->onQueue([repo, id = artwork.id] { return repo->mediaBlob(id); });
            } catch (...) {
                data = std::nullopt;
            }
        }
    } else if (mediaStore) {
        // Only files of the media folder are read.
        const QString path = *artwork.imagePath;
        const QString folder = mediaStore->directory() + QLatin1Char('/');
        if (path.startsWith(folder) && !path.mid(folder.size()).contains(QLatin1Char('/')))
            data = FilesMediaStore::readFileData(path);
    }
    if (data) {
        imageDataCache.insert(*key, new QByteArray(*data), 1);
        imageDataCacheKeys.insert(*key);
    }
    return data;
}

}  // namespace quorvane
