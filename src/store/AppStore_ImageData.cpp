// Artwork image bytes for display and rendering, through the shared image cache; one
// read per key in flight.
#include "store/AppStore.h"
#include "store/RenderService.h"

#include "rendering/PortfolioImageMaps.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"

namespace quorvane {

namespace {

// Must match the ending stageImportedImageFiles gives its web file, because loadArtworkImageData
// builds the path from it: id a1 gives a1_web_v1.jpg.
const QString kWebDerivativeSuffix = QStringLiteral("_web_v1.jpg");

}  // namespace

// Cache and in-flight bookkeeping shared by both load paths, kept in the store's render service.
struct AppStore::ImageReads {
    static void cacheImageBytes(AppStore& store, const QString& key, const std::optional<QByteArray>& data)
    {
        // A failed read is not cached, so a later request tries again.
        if (!data)
            return;
        store.m_renders->imageDataCache.insert(key, new QByteArray(*data));
        store.m_renders->imageDataCacheKeys.insert(key);
    }

    // Cache hit, a read in flight to join, or a new read off the main thread.
    static Task<std::optional<QByteArray>> sharedImageRead(AppStore& store, const QString& key,
                                                           std::function<std::optional<QByteArray>()> read)
    {
        using Result = std::optional<QByteArray>;
        // The bytes are copied into a finished task at once, since the pointer is good only while
        // the cache keeps the entry.
        if (const QByteArray* cached = store.m_renders->imageDataCache.object(key))
            return Task<Result>::ready(*cached);

        auto done = Task<Result>::pending();
        if (auto it = store.m_renders->inFlightImageLoads.constFind(key); it != store.m_renders->inFlightImageLoads.cend()) {
            // Joining never removes the entry; the request that started the read does.
            it->then(&store, [&store, key, done](const ImageLoadResult& r) {
                cacheImageBytes(store, key, r.data);
                done.resolve(r.data);
            });
            return done;
        }

        // Counts reads started, not requests: two requests for one key during a read add 1.
        store.m_renders->debugImageDataDiskReadCount += 1;
        // This part runs on a worker, so read must carry everything it needs and leave the store
        // alone; the cache is touched only in the callbacks.
        auto task = Task<ImageLoadResult>::run(TaskPriority::utility, [read = std::move(read)](const CancellationFlag&) {
            return ImageLoadResult{read(), isMainThread()};
        });
        // Registered before the callback is attached, so the removal there finds the entry.
        store.m_renders->inFlightImageLoads.insert(key, task);
        task.then(&store, [&store, key, done](const ImageLoadResult& r) {
            // The entry goes and the bytes are cached before done resolves. Whoever reacts to done
            // by asking again then meets the cache or, after a failure, starts a new read instead
            // of joining the finished one.
            store.m_renders->inFlightImageLoads.remove(key);
            store.m_renders->debugImageDataLoadWorkerIsMainThread = r.ranOnMainThread;
            cacheImageBytes(store, key, r.data);
            done.resolve(r.data);
        });
        return done;
    }
};

// Media scheme paths are keyed by artwork id, all others by path: /m/a1_web_v1.jpg becomes
// file:/m/a1_web_v1.jpg. The prefixes keep the two kinds apart.
QString RenderService::imageCacheKey(const QString& artworkID, const QString& imagePath)
{
    if (imagePath.startsWith(MediaBlobStore::kMediaScheme))
        return QStringLiteral("sqlite:") + artworkID;
    return QStringLiteral("file:") + imagePath;
}

// Reads on the calling thread, past the cache and the in-flight table.
std::optional<QByteArray> RenderService::readImageData(const Artwork& artwork, const QString& imagePath) const
{
    return readImageReference(artwork.id, imagePath, m_store.snapshotRepository.get(),
                              m_store.mediaStore ? m_store.mediaStore->directory() : QString());
}

Task<std::optional<QByteArray>> RenderService::loadReferencedImageData(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    const QString path = *artwork.imagePath;
    // The lambda's own copy keeps the repository alive until the worker is done, even if the store
    // lets go of it meanwhile.
    auto repository = m_store.snapshotRepository;  // captured when the read starts
    const QString mediaDirectory = m_store.mediaStore ? m_store.mediaStore->directory() : QString();
    return AppStore::ImageReads::sharedImageRead(m_store, imageCacheKey(artwork.id, path), [id = artwork.id, path, repository, mediaDirectory] {
        return readImageReference(id, path, repository.get(), mediaDirectory);
    });
}

Task<std::optional<QByteArray>> AppStore::loadArtworkImageData(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    const QString& path = *artwork.imagePath;
    // These paths are read as they stand. Another path only tells that there is an image: for
    // artwork a1, /m/a1_orig.png leads to a1_web_v1.jpg in the media folder.
    if (path.startsWith(MediaBlobStore::kMediaScheme) || path.endsWith(kWebDerivativeSuffix))
        return m_renders->loadReferencedImageData(artwork);
    // The id becomes part of a file name below, so one that does not qualify ends as no image.
    if (!mediaStore || !isSafeMediaNameComponent(artwork.id))
        return Task<std::optional<QByteArray>>::ready(std::nullopt);
    // A source file is shown through its web derivative; there is no fallback to the source.
    const QString webPath = mediaStore->directory() + QLatin1Char('/') + artwork.id + kWebDerivativeSuffix;
    // Keyed by the derivative's path, not the source's, so an artwork that already names this same
    // file shares its cache entry and its running read.
    return ImageReads::sharedImageRead(*this, m_renders->imageCacheKey(artwork.id, webPath),
                           [webPath] { return FilesMediaStore::readFileData(webPath); });
}

}  // namespace quorvane
