// Preview and export requests. Previews publish into the one preview slot only while
// they are the latest request; exports hand their result to the caller.
#include "store/RenderService.h"

#include "model/SnapshotSections.h"

namespace quorvane {

ExportOptions RenderService::pagePreviewOptions() const
{
    // The artwork pages alone: every section's page left out.
    ExportOptions options = m_host.exportOptions();
    for (const SnapshotSectionDescriptor& section : snapshotSections()) {
        if (section.includeFlag)
            options.*section.includeFlag = false;
    }
    return options;
}

void RenderService::runPdfPreview(const std::function<Task<PdfRenderResult>()>& request)
{
    // Requests made while inactive are lost, not deferred.
    if (!m_host.isAppActive())
        return;
    latestPreviewRequestID += 1;
    const qint64 requestID = latestPreviewRequestID;
    m_host.setIsPdfRendering(true);
    request().then(m_host.context(), [this, requestID](const PdfRenderResult& result) {
        if (requestID != latestPreviewRequestID)
            return;  // superseded: the newer request publishes
        m_host.publishPdfPreview(result);
    });
}

void RenderService::startPortfolioRender()
{
    runPdfPreview([this] {
        const ExportOptions options = m_host.exportOptions();
        return cachedPdfRender(portfolioRenderKey(options, true), [this, options] {
            return renderPortfolioPDF(options, true, QStringLiteral("preview"));
        });
    });
}

void RenderService::startArtworksPagesPreviewRender()
{
    runPdfPreview([this] {
        const ExportOptions options = m_host.exportOptions();
        return cachedPdfRender(portfolioRenderKey(options, false), [this, options] {
            return renderPortfolioPDF(options, false, QStringLiteral("preview-artworks-only"));
        });
    });
}

void RenderService::startSingleArtworkPreviewRender(const QString& artworkID)
{
    runPdfPreview([this, artworkID] {
        return cachedSelectedArtworkPagePreview(artworkID, QStringLiteral("preview-single-artwork"));
    });
}

Task<PdfRenderResult> RenderService::cachedSelectedArtworkPagePreview(const QString& artworkID, const QString& debugMode)
{
    const ExportOptions options = pagePreviewOptions();
    return cachedPdfRender(selectedArtworkRenderKey(artworkID, options), [this, artworkID, options, debugMode] {
        return renderSelectedArtworkPagePreviewPDF(artworkID, options, debugMode);
    });
}

Task<PdfRenderResult> RenderService::renderPortfolioForExport()
{
    const ExportOptions options = m_host.exportOptions();
    return cachedPdfRender(portfolioRenderKey(options, true), [this, options] {
        return renderPortfolioPDF(options, true, QStringLiteral("export"));
    });
}

}  // namespace quorvane
