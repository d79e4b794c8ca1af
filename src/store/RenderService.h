#pragma once

// The render service: every PDF the screens show or export is drawn here, away from the
// interface thread. It owns the render queue (or the executor a test or the screenshot
// tool put in its place), the cache of finished renders and the renders in flight, the
// preview request that may still publish, and the image data the renders read. It reads
// the open project through its host (the store) and publishes the preview there.

#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "model/SaveSection.h"
#include "platform/SerialQueue.h"
#include "platform/Task.h"
#include "store/ServiceHost.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// An image read and whether it ran on the main thread (the tests' check of the worker).
struct ImageLoadResult {
    std::optional<QByteArray> data;
    bool ranOnMainThread = false;
};

// What the render service needs from the store.
class RenderHost : public virtual ServiceHost {
public:
    virtual bool isEditTitlesEnabled() const = 0;
    // Previews asked for while the application is inactive are dropped.
    virtual bool isAppActive() const = 0;
    virtual void setIsPdfRendering(bool rendering) = 0;
    virtual void publishPdfPreview(const PdfRenderResult& result) = 0;
};

class RenderService {
public:
    using PortfolioImageMap = QHash<QString, QByteArray>;
    // A render closure: gathers its inputs on the main thread and finishes with the PDF.
    using PdfRenderClosure = std::function<Task<PdfRenderResult>()>;
    // Runs one drawing away from the main thread; `name` names the render function.
    using PdfRenderExecutor =
        std::function<Task<PdfRenderResult>(const QString& name, std::function<PdfRenderResult()> draw)>;

    explicit RenderService(RenderHost& host) : m_host(host) { imageDataCache.setMaxCost(180); }
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Asynchronous operations return a Task that finishes on the main thread.
    // Replaces the drawing of every render (null: the render queue again); the screenshot
    // tool and tests hold renders with it.
    void setPdfRenderExecutor(PdfRenderExecutor executor) { pdfRenderExecutor = std::move(executor); }
    // The default executor: one work item on `pdfRenderQueue`, result back on the main thread.
    Task<PdfRenderResult> drawOnPdfRenderQueue(const QString& name, std::function<PdfRenderResult()> draw);
    // Draws through `pdfRenderExecutor`, or the render queue when none is set.
    Task<PdfRenderResult> drawPdf(const QString& name, std::function<PdfRenderResult()> draw);

    // --- The cache of finished renders, by render key, the oldest dropped first; one
    // render per key while it is in flight.
    Task<PdfRenderResult> cachedPdfRender(const QString& key, const PdfRenderClosure& render);
    std::optional<PdfRenderResult> cachedPdfRenderResult(const QString& key);
    void touchPdfRenderCacheKey(const QString& key);
    void storePdfRenderResult(const PdfRenderResult& result, const QString& key);
    void dropPdfRenders(const QStringList& prefixes);
    void clearPdfRenderCache();
    // The renders a change of `section` makes stale (details: all of them).
    void invalidateSectionRenderCache(SaveSection section);
    // Resigning active: no preview in flight may publish; renders in flight are forgotten.
    void abandonPdfRendersOnResignActive();

    // --- Portfolio: inputs, keys and renders.
    ArtworksData portfolioArtworksData() const;
    QString pdfLabelSignature(const QString& scope, const QString& locale) const;
    QString portfolioRenderKey(const ExportOptions& options, bool includeOuterPages) const;
    QString portfolioPreviewInputSignature(const ExportOptions& options) const;
    QString selectedArtworkRenderKey(const QString& artworkID, const ExportOptions& options) const;
    Task<PortfolioImageMap> portfolioImageMap(const QList<Artwork>& artworks, ExportImageQuality imageQuality);
    Task<PortfolioImageMap> portfolioWebImageMap(const QList<Artwork>& artworks);
    Task<PdfRenderResult> renderPortfolioPDF(const ExportOptions& options, bool includeOuterPages,
                                             const QString& debugMode);
    // `options`: the page-preview options its caller prepared.
    Task<PdfRenderResult> renderSelectedArtworkPagePreviewPDF(const QString& artworkID, const ExportOptions& options,
                                                              const QString& debugMode);
    // The export options with the four include flags off.
    ExportOptions pagePreviewOptions() const;

    // --- Previews publish into the store's one preview slot only while they are the
    // latest request; exports hand their result to the caller.
    void startPortfolioRender();
    void startArtworksPagesPreviewRender();
    void startSingleArtworkPreviewRender(const QString& artworkID);
    Task<PdfRenderResult> cachedSelectedArtworkPagePreview(const QString& artworkID, const QString& debugMode);
    Task<PdfRenderResult> renderPortfolioForExport();
    // The preview flow: a new request id, then `request` (a cached render), whose result
    // is published only while it is still the latest request.
    void runPdfPreview(const std::function<Task<PdfRenderResult>()>& request);

    // --- Text documents and the CV: the render key and the PDF of a section's own
    // document (CV, biography, statements).
    QString documentRenderKey(SaveSection section) const;
    Task<PdfRenderResult> renderDocumentPDF(SaveSection section);
    // The cached render of the section's document, published as the preview.
    void startDocumentPreviewRender(SaveSection section);

    // --- Artwork image data. "sqlite:" + id for a database reference, else "file:" + path.
    Task<std::optional<QByteArray>> loadArtworkImageData(const Artwork& artwork);
    static QString imageCacheKey(const QString& artworkID, const QString& imagePath);
    std::optional<QByteArray> readImageData(const Artwork& artwork, const QString& imagePath) const;
    Task<std::optional<QByteArray>> loadReferencedImageData(const Artwork& artwork);
    // The image bytes read into memory under `key` (imageCacheKey), if any.
    const QByteArray* cachedImageData(const QString& key) const { return imageDataCache.object(key); }
    void cacheImageBytes(const QString& key, const std::optional<QByteArray>& data);
    void forgetImageData(const QString& key);
    // Forgets the image data whose keys start with `prefix`; gives those keys.
    QSet<QString> forgetImageDataWithPrefix(const QString& prefix);
    // Empties the image data and the finished renders (a memory warning, a project gone).
    void clearCaches();
    // Everything erased: no image read or render in flight is joined or published, and
    // the counts of work done start again.
    void abandonAllWork();

private:
    // The tests' one seam into this state (tests/common/ServiceProbes.h).
    friend class RenderServiceProbe;

    // Every render draws through this; by default one work item on `pdfRenderQueue`.
    PdfRenderExecutor pdfRenderExecutor;
    SerialQueue pdfRenderQueue{QStringLiteral("app.quorvane.pdf-render")};
    qint64 latestPreviewRequestID = 0;
    QHash<QString, PdfRenderResult> pdfRenderCache;
    QStringList pdfRenderCacheOrder;
    static constexpr int pdfRenderCacheMaxEntries = 8;
    QHash<QString, Task<PdfRenderResult>> inFlightPdfRenders;
    QCache<QString, QByteArray> imageDataCache;
    QSet<QString> imageDataCacheKeys;
    QHash<QString, Task<ImageLoadResult>> inFlightImageLoads;

    // The work done, by kind: what the tests read through their seam.
    QHash<QString, qint64> debugPdfWorkerRunCounts;
    std::optional<bool> debugImageDataLoadWorkerIsMainThread;
    qint64 debugImageDataDiskReadCount = 0;

    // Cache hit, a read in flight to join, or a new read off the main thread.
    Task<std::optional<QByteArray>> sharedImageRead(const QString& key, std::function<std::optional<QByteArray>()> read);

    RenderHost& m_host;
};

}  // namespace quorvane
