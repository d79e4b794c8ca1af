// Preview and export requests. Previews publish into the one preview slot only while
// they are the latest request; exports hand their result to the caller.
#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"

#include "model/SnapshotSections.h"

namespace quorvane {

// Works on a copy, so the user's own page choices in the store stay as they are.
ExportOptions RenderService::pagePreviewOptions() const
{
    // The artwork pages alone: every section's page left out.
    ExportOptions options = m_store.m_exportOptions;
    for (const SnapshotSectionDescriptor& section : snapshotSections()) {
        // A section without a switch has a null member pointer, which must not be dereferenced.
        if (section.includeFlag)
            options.*section.includeFlag = false;
    }
    return options;
}

void RenderService::runPdfPreview(const std::function<Task<PdfRenderResult>()>& request)
{
    // Requests made while inactive are lost, not deferred.
    if (!m_store.m_imports->isAppActiveForFinalization)
        return;
    // Numbered before the request starts. If request 6 begins while 5 is drawing, the result of 5
    // finds 6 here and is dropped, and the rendering flag stays up until 6 arrives.
    latestPreviewRequestID += 1;
    const qint64 requestID = latestPreviewRequestID;
    m_store.setIsPdfRendering(true);
    request().then(&m_store, [this, requestID](const PdfRenderResult& result) {
        if (requestID != latestPreviewRequestID)
            return;  // superseded: the newer request publishes
        m_store.setIsPdfRendering(false);
        m_store.setPdfWarnings(result.warnings);
        m_store.setPdfPreviewData(result.data);
    });
}

void AppStore::startPortfolioRender()
{
    m_renders->runPdfPreview([this] {
        // One copy serves both the key and the render, so the result is stored under the options
        // it was drawn with.
        const ExportOptions options = m_exportOptions;
        return cachedPdfRender(portfolioRenderKey(options, true), [this, options] {
            return renderPortfolioPDF(options, true, QStringLiteral("preview"));
        });
    });
}

void AppStore::startArtworksPagesPreviewRender()
{
    m_renders->runPdfPreview([this] {
        const ExportOptions options = m_exportOptions;
        return cachedPdfRender(portfolioRenderKey(options, false), [this, options] {
            return renderPortfolioPDF(options, false, QStringLiteral("preview-artworks-only"));
        });
    });
}

void AppStore::startSingleArtworkPreviewRender(const QString& artworkID)
{
    m_renders->runPdfPreview([this, artworkID] {
        return m_renders->cachedSelectedArtworkPagePreview(artworkID, QStringLiteral("preview-single-artwork"));
    });
}

// With the section switches cleared first, turning a section's page on or off does not change the
// options used here. The debug mode is not part of the key, so callers with different modes share
// one result.
Task<PdfRenderResult> RenderService::cachedSelectedArtworkPagePreview(const QString& artworkID, const QString& debugMode)
{
    const ExportOptions options = pagePreviewOptions();
    return m_store.cachedPdfRender(selectedArtworkRenderKey(artworkID, options), [this, artworkID, options, debugMode] {
        return renderSelectedArtworkPagePreviewPDF(artworkID, options, debugMode);
    });
}

// Uses the same key as the full portfolio preview, so an export with unchanged input can reuse
// that result or join its running render. It leaves the preview slot alone and does not require
// the app to be active.
Task<PdfRenderResult> AppStore::renderPortfolioForExport()
{
    const ExportOptions options = m_exportOptions;
    return cachedPdfRender(portfolioRenderKey(options, true), [this, options] {
        return renderPortfolioPDF(options, true, QStringLiteral("export"));
    });
}

}  // namespace quorvane
