// The parts both thumbnail kinds share: the permit-limited refresh job, the raster and
// write steps with the content checks between them, and the shared file reads.
#include "storage/SnapshotRepository.h"
#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "store/RenderService.h"

#include "rendering/AsyncPermitLimiter.h"
#include "store/ThumbnailRuns.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SnapshotRepository.h"
#include "store/StoreEditing.h"

namespace quorvane {

QString documentKey(SaveSection section)
{
    return QStringLiteral("document_") + toRaw(section);
}

Task<bool> ThumbnailRuns::startThumbnailRefreshJob(Thumbnails& thumbs, int delayMs,
                                                             std::function<Task<bool>(const CancellationFlag&)> pipeline,
                                                             std::function<void(const Task<bool>& job)> finished)
{
    auto job = Task<bool>::pending();
    const CancellationFlag cancellation = *job.flag();
    QObject* owner = thumbs.m_host.context();
    startPermitLimitedRefresh(
        owner, thumbs.standalonePdfThumbLimiter, delayMs, cancellation,
        [owner, cancellation, pipeline = std::move(pipeline)](std::function<void()> done) {
            // No cancellation test here: a job cancelled while it waited for its permit
            // still runs; the pipeline's own checks end it after its PDF.
            pipeline(cancellation).then(owner, [done](bool) { done(); });
        },
        [job, finished = std::move(finished)] {
            finished(job);
            job.resolve(true);
        },
        thumbs.m_host.time());
    return job;
}

void ThumbnailRuns::finishThumbnailRun(Thumbnails& thumbs, const std::optional<QByteArray>& pdf,
                                                 const CancellationFlag& cancellation, std::function<bool()> stillCurrent,
                                                 const QString& fileID, std::function<void()> accept,
                                                 const Task<bool>& done, TaskPriority priority)
{
    if (!pdf || cancellation.isCancelled() || !stillCurrent()) {
        done.resolve(false);
        return;
    }
    // Raster and write run detached: they neither see the cancellation nor touch the store.
    const QByteArray pdfData = *pdf;
    auto raster = Task<std::optional<PdfThumbRasterizedResult>>::run(
        priority,
        [pdfData](const CancellationFlag&) { return encodeThumbnailImage(pdfData, kThumbnailMaxWidth, kThumbnailQuality); });
    std::shared_ptr<FilesMediaStore> media = thumbs.m_host.media();
    QObject* context = thumbs.m_host.context();
    raster.then(context, [context, media, cancellation, stillCurrent, fileID, accept, done,
                         priority](const std::optional<PdfThumbRasterizedResult>& image) {
        if (!image || cancellation.isCancelled() || !stillCurrent()) {
            done.resolve(false);
            return;
        }
        const PdfThumbRasterizedResult encoded = *image;
        auto write = Task<std::optional<QString>>::run(
            priority, [media, fileID, encoded](const CancellationFlag&) -> std::optional<QString> {
                if (!media)
                    return std::nullopt;
                try {
                    return media->writePdfThumbnail(fileID, encoded.encodedData, encoded.fileExtension);
                } catch (const std::exception&) {
                    return std::nullopt;  // a failed write ends the run silently
                }
            });
        write.then(context, [stillCurrent, accept, done](const std::optional<QString>& path) {
            if (!path) {
                done.resolve(false);
                return;
            }
            // The file holds this run's page now, also when the content moved on meanwhile:
            // recorded as such, it is never read as the page of the content it replaced
            // (one file serves every project, and a switch back brings that content again).
            accept();
            done.resolve(stillCurrent());
        });
    });
}

Task<std::optional<QByteArray>> ThumbnailRuns::readThumbnailFile(
    Thumbnails& thumbs, QHash<QString, Task<std::optional<QByteArray>>>& inFlight, const QString& key, const QString& path)
{
    using Result = std::optional<QByteArray>;
    RenderService& renders = thumbs.m_renders;
    if (const QByteArray* cached = renders.cachedImageData(key))
        return Task<Result>::ready(*cached);

    QObject* context = thumbs.m_host.context();
    // Nothing is cached for a missing or unreadable file.
    auto cache = [&renders, key](const Result& data) { renders.cacheImageBytes(key, data); };
    auto done = Task<Result>::pending();
    if (auto it = inFlight.constFind(key); it != inFlight.cend()) {
        // A joining load never removes the entry; the load that started the read does.
        it->then(context, [cache, done](const Result& data) {
            cache(data);
            done.resolve(data);
        });
        return done;
    }

    thumbs.debugThumbnailFileReadCount += 1;
    auto read = Task<Result>::run(TaskPriority::utility,
                                  [path](const CancellationFlag&) { return FilesMediaStore::readFileData(path); });
    inFlight.insert(key, read);
    // Its own continuation must not hold `read`: a read the process ends before it lands
    // would keep itself alive. Its flag names it while it runs.
    const CancellationFlag* readFlag = read.flag();
    read.then(context, [&inFlight, key, readFlag, cache, done](const Result& data) {
        // An invalidation or reset may have replaced or removed the entry meanwhile.
        if (auto it = inFlight.constFind(key); it != inFlight.cend() && it->flag() == readFlag)
            inFlight.erase(it);
        cache(data);
        done.resolve(data);
    });
    return done;
}

void Thumbnails::cancelArtworkThumbnailRefresh(const QString& id)
{
    if (auto it = standalonePdfThumbTasks.find(id); it != standalonePdfThumbTasks.end()) {
        it->cancel();
        standalonePdfThumbTasks.erase(it);
    }
}

void Thumbnails::abandonAllWork()
{
    inFlightPdfThumbLoads.clear();
    inFlightDocumentPdfThumbLoads.clear();
    for (const auto& t : std::as_const(standalonePdfThumbTasks))
        t.cancel();
    standalonePdfThumbTasks.clear();
    for (const auto& t : std::as_const(standaloneDocumentPdfThumbTasks))
        t.cancel();
    standaloneDocumentPdfThumbTasks.clear();
    standaloneDocumentPdfThumbTaskContent.clear();
}

}  // namespace quorvane
