// Artwork image bytes for display and rendering, through the shared image cache; one
// read per key in flight.
#include "store/AppStore.h"

#include "rendering/PortfolioImageMaps.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"

namespace quorvane {

namespace {

const QString kWebDerivativeSuffix = QStringLiteral("_web_v1.jpg");

}  // namespace

struct AppStore::ImageReads {
    static void cacheImageBytes(AppStore& store, const QString& key, const std::optional<QByteArray>& data)
    {
        if (!data)
            return;
        store.imageDataCache.insert(key, new QByteArray(*data));
        store.imageDataCacheKeys.insert(key);
    }

    // Cache hit, a read in flight to join, or a new read off the main thread.
    static Task<std::optional<QByteArray>> sharedImageRead(AppStore& store, const QString& key,
                                                           std::function<std::optional<QByteArray>()> read)
    {
        using Result = std::optional<QByteArray>;
        if (const QByteArray* cached = store.imageDataCache.object(key))
            return Task<Result>::ready(*cached);

        auto done = Task<Result>::pending();
        if (auto it = store.inFlightImageLoads.constFind(key); it != store.inFlightImageLoads.cend()) {
            // Joining never removes the entry; the request that started the read does.
            it->then(&store, [&store, key, done](const AppStore::ImageLoadResult& r) {
                cacheImageBytes(store, key, r.data);
                done.resolve(r.data);
            });
            return done;
        }

        store.debugImageDataDiskReadCount += 1;
        auto task = Task<AppStore::ImageLoadResult>::run(TaskPriority::utility, [read = std::move(read)](const CancellationFlag&) {
            return AppStore::ImageLoadResult{read(), isMainThread()};
        });
        store.inFlightImageLoads.insert(key, task);
        task.then(&store, [&store, key, done](const AppStore::ImageLoadResult& r) {
            store.inFlightImageLoads.remove(key);
            store.debugImageDataLoadWorkerIsMainThread = r.ranOnMainThread;
            cacheImageBytes(store, key, r.data);
            done.resolve(r.data);
        });
        return done;
    }
};

QString AppStore::imageCacheKey(const QString& artworkID, const QString& imagePath)
{
    if (imagePath.startsWith(MediaBlobStore::kMediaScheme))
        return QStringLiteral("sqlite:") + artworkID;
    return QStringLiteral("file:") + imagePath;
}

std::optional<QByteArray> AppStore::readImageData(const Artwork& artwork, const QString& imagePath) const
{
    return readImageReference(artwork.id, imagePath, snapshotRepository.get(),
                              mediaStore ? mediaStore->directory() : QString());
}

Task<std::optional<QByteArray>> AppStore::loadReferencedImageData(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    const QString path = *artwork.imagePath;
    auto repository = snapshotRepository;  // captured when the read starts
    const QString mediaDirectory = mediaStore ? mediaStore->directory() : QString();
    return ImageReads::sharedImageRead(*this, imageCacheKey(artwork.id, path), [id = artwork.id, path, repository, mediaDirectory] {
        return readImageReference(id, path, repository.get(), mediaDirectory);
    });
}

Task<std::optional<QByteArray>> AppStore::loadArtworkImageData(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    const QString& path = *artwork.imagePath;
    if (path.startsWith(MediaBlobStore::kMediaScheme) || path.endsWith(kWebDerivativeSuffix))
        return loadReferencedImageData(artwork);
    if (!mediaStore || !isSafeMediaNameComponent(artwork.id))
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    // A source file is shown through its web derivative; there is no fallback to the source.
    const QString webPath = mediaStore->directory() + QLatin1Char('/') + artwork.id + kWebDerivativeSuffix;
    return ImageReads::sharedImageRead(*this, imageCacheKey(artwork.id, webPath),
                           [webPath] { return FilesMediaStore::readFileData(webPath); });
}

}  // namespace quorvane
