// Artwork image bytes for display and rendering, through the shared image cache; one
// read per key in flight.
#include "store/RenderService.h"

#include "rendering/PortfolioImageMaps.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"
#include "store/StoreEditing.h"

namespace quorvane {

namespace {

const QString kWebDerivativeSuffix = QStringLiteral("_web_v1.jpg");

}  // namespace

void RenderService::cacheImageBytes(const QString& key, const std::optional<QByteArray>& data)
{
    if (!data)
        return;
    imageDataCache.insert(key, new QByteArray(*data));
    imageDataCacheKeys.insert(key);
}

Task<std::optional<QByteArray>> RenderService::sharedImageRead(const QString& key,
                                                               std::function<std::optional<QByteArray>()> read)
{
    using Result = std::optional<QByteArray>;
    if (const QByteArray* cached = imageDataCache.object(key))
        return Task<Result>::ready(*cached);

    QObject* context = m_host.context();
    auto done = Task<Result>::pending();
    if (auto it = inFlightImageLoads.constFind(key); it != inFlightImageLoads.cend()) {
        // Joining never removes the entry nor keeps the bytes; the request that started the read does.
        it->then(context, [done](const ImageLoadResult& r) { done.resolve(r.data); });
        return done;
    }

    debugImageDataDiskReadCount += 1;
    auto task = Task<ImageLoadResult>::run(TaskPriority::utility, [read = std::move(read)](const CancellationFlag&) {
        return ImageLoadResult{read(), isMainThread()};
    });
    inFlightImageLoads.insert(key, task);
    task.then(context, [this, key, done, forgotten = *task.flag()](const ImageLoadResult& r) {
        debugImageDataLoadWorkerIsMainThread = r.ranOnMainThread;
        // A read forgotten meanwhile may have met the file before it was replaced: its bytes
        // go only to those who asked before, and the entry is the next read's.
        if (!forgotten.isCancelled()) {
            inFlightImageLoads.remove(key);
            cacheImageBytes(key, r.data);
        }
        done.resolve(r.data);
    });
    return done;
}

QString RenderService::imageCacheKey(const QString& artworkID, const QString& imagePath)
{
    if (imagePath.startsWith(MediaBlobStore::kMediaScheme))
        return QStringLiteral("sqlite:") + artworkID;
    return QStringLiteral("file:") + imagePath;
}

std::optional<QByteArray> RenderService::readImageData(const Artwork& artwork, const QString& imagePath) const
{
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    return readImageReference(artwork.id, imagePath, m_host.repository().get(),
                              mediaStore ? mediaStore->directory() : QString());
}

Task<std::optional<QByteArray>> RenderService::loadReferencedImageData(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    const QString path = *artwork.imagePath;
    auto repository = m_host.repository();  // captured when the read starts
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    const QString mediaDirectory = mediaStore ? mediaStore->directory() : QString();
    return sharedImageRead(imageCacheKey(artwork.id, path), [id = artwork.id, path, repository, mediaDirectory] {
        return readImageReference(id, path, repository.get(), mediaDirectory);
    });
}

Task<std::optional<QByteArray>> RenderService::loadArtworkImageData(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    const QString& path = *artwork.imagePath;
    if (path.startsWith(MediaBlobStore::kMediaScheme) || path.endsWith(kWebDerivativeSuffix))
        return loadReferencedImageData(artwork);
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    if (!mediaStore || !isSafeMediaNameComponent(artwork.id))
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    // A source file is shown through its web derivative; there is no fallback to the source.
    const QString webPath = mediaStore->directory() + QLatin1Char('/') + artwork.id + kWebDerivativeSuffix;
    return sharedImageRead(imageCacheKey(artwork.id, webPath), [webPath] { return FilesMediaStore::readFileData(webPath); });
}

void RenderService::forgetImageData(const QString& key)
{
    imageDataCache.remove(key);
    imageDataCacheKeys.remove(key);
    // A read under way is not joined any more, nor kept: the next request reads the file anew.
    if (const auto it = inFlightImageLoads.constFind(key); it != inFlightImageLoads.cend()) {
        it->cancel();
        inFlightImageLoads.erase(it);
    }
}

QSet<QString> RenderService::forgetImageDataWithPrefix(const QString& prefix)
{
    const QSet<QString> keys = cacheKeysWithPrefix(imageDataCacheKeys, prefix);
    for (const QString& key : keys)
        forgetImageData(key);
    return keys;
}

}  // namespace quorvane
