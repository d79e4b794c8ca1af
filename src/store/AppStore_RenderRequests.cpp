// Preview and export requests. Previews publish into the one preview slot only while
// they are the latest request; exports hand their result to the caller.
#include "store/AppStore.h"

#include "model/SnapshotSections.h"

namespace quorvane {

ExportOptions AppStore::pagePreviewOptions() const
{
    // The artwork pages alone: every section's page left out.
    ExportOptions options = m_exportOptions;
    for (const SnapshotSectionDescriptor& section : snapshotSections()) {
        if (section.includeFlag)
            options.*section.includeFlag = false;
    }
    return options;
}

void AppStore::runPdfPreview(const std::function<Task<PdfRenderResult>()>& request)
{
    // Requests made while inactive are lost, not deferred.
    if (!isAppActiveForFinalization)
        return;
    latestPreviewRequestID += 1;
    const qint64 requestID = latestPreviewRequestID;
    setIsPdfRendering(true);
    request().then(this, [this, requestID](const PdfRenderResult& result) {
        if (requestID != latestPreviewRequestID)
            return;  // superseded: the newer request publishes
        setIsPdfRendering(false);
        setPdfWarnings(result.warnings);
        setPdfPreviewData(result.data);
    });
}

void AppStore::startPortfolioRender()
{
    runPdfPreview([this] {
        const ExportOptions options = m_exportOptions;
        return cachedPdfRender(portfolioRenderKey(options, true), [this, options] {
            return renderPortfolioPDF(options, true, QStringLiteral("preview"));
        });
    });
}

void AppStore::startArtworksPagesPreviewRender()
{
    runPdfPreview([this] {
        const ExportOptions options = m_exportOptions;
        return cachedPdfRender(portfolioRenderKey(options, false), [this, options] {
            return renderPortfolioPDF(options, false, QStringLiteral("preview-artworks-only"));
        });
    });
}

void AppStore::startSingleArtworkPreviewRender(const QString& artworkID)
{
    runPdfPreview([this, artworkID] {
        return cachedSelectedArtworkPagePreview(artworkID, QStringLiteral("preview-single-artwork"));
    });
}

Task<PdfRenderResult> AppStore::cachedSelectedArtworkPagePreview(const QString& artworkID, const QString& debugMode)
{
    const ExportOptions options = pagePreviewOptions();
    return cachedPdfRender(selectedArtworkRenderKey(artworkID, options), [this, artworkID, options, debugMode] {
        return renderSelectedArtworkPagePreviewPDF(artworkID, options, debugMode);
    });
}

Task<PdfRenderResult> AppStore::renderPortfolioForExport()
{
    const ExportOptions options = m_exportOptions;
    return cachedPdfRender(portfolioRenderKey(options, true), [this, options] {
        return renderPortfolioPDF(options, true, QStringLiteral("export"));
    });
}

}  // namespace quorvane
