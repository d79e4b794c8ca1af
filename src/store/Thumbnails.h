#pragma once

// Thumbnails: the page thumbnails of the artworks and of the four text documents. A
// refresh renders the page's PDF through the render service and rasterises it off the
// interface thread, two at a time; a run's task value is true only when it accepted a
// new thumbnail. Owns the runs in flight, the thumbnail loads and the refresh log.

#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "platform/Task.h"
#include "rendering/AsyncPermitLimiter.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class AppStore;

class Thumbnails {
public:
    explicit Thumbnails(AppStore& store) : m_store(store) {}
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // --- Artwork thumbnails
    QString artworkThumbnailSignature(const Artwork& artwork, PdfFormat format) const;
    std::optional<QString> currentArtworkThumbnailSignature(const QString& id, PdfFormat format) const;
    // User-initiated for the artwork the works inspector shows, utility for the others.
    TaskPriority artworkThumbnailRefreshPriority(const QString& id) const;
    // `cancellation`: the refresh job's flag, tested after the PDF and after the raster.
    Task<bool> runArtworkThumbnailPipeline(const QString& id, const QString& reason,
                                           const CancellationFlag& cancellation = {});
    Task<std::optional<QByteArray>> renderStandaloneArtworkPDFData(const QString& artworkID);
    static QString artworkThumbnailCacheKey(const QString& id, PdfFormat format, const QString& signature,
                                            qint64 version, const QString& path);
    void invalidateArtworkThumbnailCache(const QString& id);
    void bumpArtworkThumbnailVersion(const QString& id);
    std::optional<QByteArray> cachedArtworkImageData(const Artwork& artwork);
    void setArtworkGeneratedSignature(const std::optional<QString>& signature, const QString& id);

    // --- Document thumbnails
    // The section's render key; none for `artworks` and `details`.
    std::optional<QString> documentThumbnailSignature(SaveSection section) const;
    Task<bool> runDocumentThumbnailPipeline(SaveSection section, const QString& reason,
                                            const CancellationFlag& cancellation = {});
    Task<std::optional<QByteArray>> documentThumbnailPdfData(SaveSection section);
    void recordDocumentThumbnailSignature(SaveSection section, const QString& signature);
    void bumpDocumentThumbnailVersion(SaveSection section);

    // Shared: a refresh job waiting for a permit keeps the limiter alive.
    const std::shared_ptr<rendering::AsyncPermitLimiter> standalonePdfThumbLimiter =
        std::make_shared<rendering::AsyncPermitLimiter>(2);
    QHash<QString, Task<bool>> standalonePdfThumbTasks;
    QHash<SaveSection, Task<bool>> standaloneDocumentPdfThumbTasks;
    bool isArtworkMetadataThumbTriggerSuspended = false;
    QSet<QString> pendingArtworkMetadataThumbRefreshIDs;
    QHash<QString, Task<std::optional<QByteArray>>> inFlightPdfThumbLoads;
    QHash<QString, Task<std::optional<QByteArray>>> inFlightDocumentPdfThumbLoads;
    // Thumbnail file reads started (not joined, not served from memory); for tests.
    qint64 debugThumbnailFileReadCount = 0;

    // The thumbnail refreshes asked for, in order: kept only by a store made while
    // `recordThumbnailRefreshes` was on (tests); null otherwise.
    struct ThumbnailRefreshLog {
        QList<std::pair<QString, QString>> artworks;         // (artwork id, reason)
        QList<std::pair<SaveSection, QString>> documents;    // (section, reason)
    };
    std::shared_ptr<ThumbnailRefreshLog> thumbnailRefreshLog;
    static inline bool recordThumbnailRefreshes = false;

private:
    AppStore& m_store;
};

}  // namespace quorvane
