#pragma once

// What the artwork and document thumbnail runs share: the refresh job under the permit
// limiter, the raster and write steps off the main thread, and the checks between them.

#include "platform/Task.h"
#include "rendering/ThumbnailRasterizer.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class FilesMediaStore;
class Thumbnails;

// Both kinds of thumbnail: page 1 at most this wide, encoded at this quality.
inline constexpr int kThumbnailMaxWidth = 600;
inline constexpr double kThumbnailQuality = 0.72;

// The debounce delays, in milliseconds.
inline constexpr int kArtworkMetadataThumbnailDelayMs = 1500;
inline constexpr int kDocumentAutosaveThumbnailDelayMs = 900;
inline constexpr int kDefaultThumbnailDelayMs = 180;

// "document_" + the section's raw value: the media store's name for its thumbnail file.
QString documentKey(SaveSection section);

struct ThumbnailRuns {
    // Starts a refresh job: after `delayMs` it ends when its handle was cancelled, else
    // takes a permit of the shared limiter, runs `pipeline` with the handle's flag and,
    // once the permit is back, calls `finished`. The returned handle is the job; it finishes
    // (true) after `finished`, and never when the job ended before taking a permit.
    static Task<bool> startThumbnailRefreshJob(Thumbnails& thumbs, int delayMs,
                                               std::function<Task<bool>(const CancellationFlag&)> pipeline,
                                               std::function<void(const Task<bool>& job)> finished);

    // The stages after the PDF, for both kinds: end when there is no PDF, the run was
    // cancelled or `stillCurrent` says the content changed; rasterize off the main thread;
    // check again; write the file as `fileID` off the main thread; then `accept` whatever the
    // content is by now, as the file holds the run's page. The two thread-pool steps run at
    // `priority`. `done` gets true only when the page is still the content's.
    static void finishThumbnailRun(Thumbnails& thumbs, const std::optional<QByteArray>& pdf,
                                   const CancellationFlag& cancellation, std::function<bool()> stillCurrent,
                                   const QString& fileID, std::function<void()> accept, const Task<bool>& done,
                                   TaskPriority priority = TaskPriority::utility);

    // A shared read of a thumbnail file into the image cache: a cached key answers at once,
    // a read in flight under `key` in `inFlight` is joined, otherwise one read of `path` off
    // the main thread is started (counted in the thumbnail read count).
    static Task<std::optional<QByteArray>> readThumbnailFile(Thumbnails& thumbs,
                                                             QHash<QString, Task<std::optional<QByteArray>>>& inFlight,
                                                             const QString& key, const QString& path);
};

}  // namespace quorvane
