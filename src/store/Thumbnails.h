#pragma once

// Thumbnails: the page thumbnails of the artworks and of the four text documents. A
// refresh renders the page's PDF through the render service and rasterises it off the
// interface thread, two at a time; a run's task value is true only when the thumbnail it
// wrote is still the content's. Owns the runs in flight, the thumbnail loads and the
// refresh log; reads the open project through its host (the store), which publishes the
// thumbnail versions.

#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "platform/Task.h"
#include "rendering/AsyncPermitLimiter.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class Clock;
class RenderService;

// What thumbnails need from the store: the open project, and the published versions and
// signatures of the accepted thumbnails.
class ThumbnailHost : public virtual ServiceHost {
public:
    virtual std::optional<QString> worksInspectorArtworkID() const = 0;
    virtual const QHash<QString, qint64>& artworkPdfThumbVersionByID() const = 0;
    virtual void setArtworkPdfThumbVersionByID(const QHash<QString, qint64>& value) = 0;
    virtual const QHash<QString, QString>& artworkPdfThumbGeneratedSignatureByID() const = 0;
    virtual void setArtworkPdfThumbGeneratedSignatureByID(const QHash<QString, QString>& value) = 0;
    virtual const QHash<SaveSection, qint64>& documentPdfThumbVersionBySection() const = 0;
    virtual void setDocumentPdfThumbVersionBySection(const QHash<SaveSection, qint64>& value) = 0;
    virtual const QHash<SaveSection, QString>& documentPdfThumbGeneratedSignatureBySection() const = 0;
    virtual void setDocumentPdfThumbGeneratedSignatureBySection(const QHash<SaveSection, QString>& value) = 0;
};

class Thumbnails {
public:
    // `renders` draws the pages and holds the image cache the thumbnail files are read into.
    Thumbnails(ThumbnailHost& host, RenderService& renders) : m_host(host), m_renders(renders)
    {
        if (recordThumbnailRefreshes)
            thumbnailRefreshLog = std::make_shared<ThumbnailRefreshLog>();
    }
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // --- Artwork thumbnails. The refreshes asked for are recorded in order.
    void enqueueArtworkThumbnailRefresh(const QString& id, const QString& reason);
    Task<std::optional<QByteArray>> loadArtworkThumbnailData(const Artwork& artwork);
    // True when every named artwork that exists ended with a current thumbnail.
    Task<bool> regenerateArtworkThumbnails(const QStringList& ids, const QString& reason);
    QString artworkThumbnailSignature(const Artwork& artwork, PdfFormat format) const;
    // The open project's unit and layout, with which its artwork pages are laid out.
    QString artworkPageLayoutSignature() const;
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
    void setArtworkGeneratedSignature(const std::optional<QString>& signature, const QString& id);

    // --- Document thumbnails
    void enqueueDocumentThumbnailRefresh(SaveSection section, const QString& reason);
    Task<std::optional<QByteArray>> loadDocumentThumbnailData(SaveSection section);
    // The section's render key; none for `artworks` and `details`.
    std::optional<QString> documentThumbnailSignature(SaveSection section) const;
    Task<bool> runDocumentThumbnailPipeline(SaveSection section, const QString& reason,
                                            const CancellationFlag& cancellation = {});
    Task<std::optional<QByteArray>> documentThumbnailPdfData(SaveSection section);
    void recordDocumentThumbnailSignature(SaveSection section, const QString& signature);
    void bumpDocumentThumbnailVersion(SaveSection section);

    // The artwork is gone: its refresh in flight stops.
    void cancelArtworkThumbnailRefresh(const QString& id);
    // Everything erased: no refresh or thumbnail load in flight is kept.
    void abandonAllWork();

private:
    friend struct ThumbnailRuns;
    // The tests' one seam into this state (tests/common/ServiceProbes.h).
    friend class ThumbnailsProbe;

    // Shared: a refresh job waiting for a permit keeps the limiter alive.
    const std::shared_ptr<rendering::AsyncPermitLimiter> standalonePdfThumbLimiter =
        std::make_shared<rendering::AsyncPermitLimiter>(2);
    QHash<QString, Task<bool>> standalonePdfThumbTasks;
    QHash<SaveSection, Task<bool>> standaloneDocumentPdfThumbTasks;
    // The content each of those jobs was asked for.
    QHash<SaveSection, std::optional<QString>> standaloneDocumentPdfThumbTaskContent;
    bool isArtworkMetadataThumbTriggerSuspended = false;
    QSet<QString> pendingArtworkMetadataThumbRefreshIDs;
    QHash<QString, Task<std::optional<QByteArray>>> inFlightPdfThumbLoads;
    QHash<QString, Task<std::optional<QByteArray>>> inFlightDocumentPdfThumbLoads;
    // Thumbnail file reads started (not joined, not served from memory), which the tests read.
    qint64 debugThumbnailFileReadCount = 0;

    // The thumbnail refreshes asked for, in order, which the tests read: kept only by a
    // store made while `recordThumbnailRefreshes` was on; null otherwise.
    struct ThumbnailRefreshLog {
        QList<std::pair<QString, QString>> artworks;         // (artwork id, reason)
        QList<std::pair<SaveSection, QString>> documents;    // (section, reason)
    };
    std::shared_ptr<ThumbnailRefreshLog> thumbnailRefreshLog;
    static inline bool recordThumbnailRefreshes = false;

    ThumbnailHost& m_host;
    RenderService& m_renders;
};

}  // namespace quorvane
