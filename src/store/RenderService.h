#pragma once

// The render service: every PDF the screens show or export is drawn here, away from the
// interface thread. It owns the render queue (or the executor a test or the screenshot
// tool put in its place), the cache of finished renders and the renders in flight, the
// preview request that may still publish, and the image data the renders read.

#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "platform/SerialQueue.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane {

class AppStore;

// An image read and whether it ran on the main thread (the tests' check of the worker).
struct ImageLoadResult {
    std::optional<QByteArray> data;
    bool ranOnMainThread = false;
};

class RenderService {
public:
    using PortfolioImageMap = QHash<QString, QByteArray>;
    // Runs one drawing away from the main thread; `name` names the render function.
    using PdfRenderExecutor =
        std::function<Task<PdfRenderResult>(const QString& name, std::function<PdfRenderResult()> draw)>;

    explicit RenderService(AppStore& store) : m_store(store) {}
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // The default executor: one work item on `pdfRenderQueue`, result back on the main thread.
    Task<PdfRenderResult> drawOnPdfRenderQueue(const QString& name, std::function<PdfRenderResult()> draw);
    // Draws through `pdfRenderExecutor`, or the render queue when none is set.
    Task<PdfRenderResult> drawPdf(const QString& name, std::function<PdfRenderResult()> draw);

    // The cache of finished renders, by render key, the oldest dropped first.
    std::optional<PdfRenderResult> cachedPdfRenderResult(const QString& key);
    void touchPdfRenderCacheKey(const QString& key);
    void storePdfRenderResult(const PdfRenderResult& result, const QString& key);
    void dropPdfRenders(const QStringList& prefixes);
    // Resigning active: no preview in flight may publish; renders in flight are forgotten.
    void abandonPdfRendersOnResignActive();

    // Portfolio inputs and keys.
    ArtworksData portfolioArtworksData() const;
    QString pdfLabelSignature(const QString& scope, const QString& locale) const;
    QString selectedArtworkRenderKey(const QString& artworkID, const ExportOptions& options) const;
    Task<PortfolioImageMap> portfolioImageMap(const QList<Artwork>& artworks, ExportImageQuality imageQuality);
    Task<PortfolioImageMap> portfolioWebImageMap(const QList<Artwork>& artworks);
    // `options`: the page-preview options its caller prepared.
    Task<PdfRenderResult> renderSelectedArtworkPagePreviewPDF(const QString& artworkID, const ExportOptions& options,
                                                              const QString& debugMode);

    // Previews. The export options with the four include flags off.
    ExportOptions pagePreviewOptions() const;
    Task<PdfRenderResult> cachedSelectedArtworkPagePreview(const QString& artworkID, const QString& debugMode);
    // The preview flow: a new request id, then `request` (a cached render), whose result
    // is published only while it is still the latest request.
    void runPdfPreview(const std::function<Task<PdfRenderResult>()>& request);

    // Artwork image data. "sqlite:" + id for a database reference, else "file:" + path.
    static QString imageCacheKey(const QString& artworkID, const QString& imagePath);
    std::optional<QByteArray> readImageData(const Artwork& artwork, const QString& imagePath) const;
    Task<std::optional<QByteArray>> loadReferencedImageData(const Artwork& artwork);

    // Every render draws through this; by default one work item on `pdfRenderQueue`.
    // Tests replace it with one that finishes on command.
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

    // Instrumentation.
    QHash<QString, qint64> debugPdfWorkerRunCounts;
    QStringList debugLastPortfolioRenderArtworkIDs;
    std::optional<bool> debugImageDataLoadWorkerIsMainThread;
    qint64 debugImageDataDiskReadCount = 0;

private:
    AppStore& m_store;
};

}  // namespace quorvane
