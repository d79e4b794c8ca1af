#include "pdf/PdfRenders.h"

#include "pdf/TextPages.h"

namespace quorvane {

PdfRenderResult renderPortfolioPdf(const PortfolioPdfRenderer& renderer, bool includeOuterPages,
                                   const PortfolioContent& content)
{
    const QSizeF pageSize = pageSizeFor(content.options.format);
    PdfRenderResult result;
    if (includeOuterPages && content.options.includeTableOfContents) {
        result.data = renderer.drawPortfolioWithTableOfContents(content, pageSize, result.warnings);
        return result;
    }
    QList<PortfolioPdfRenderer::TableOfContentsEntry> entries;
    int pageCounter = 1;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        renderer.drawPortfolio(context, includeOuterPages, content, pageSize, entries, pageCounter, result.warnings);
    });
    return result;
}

PdfRenderResult renderCvPdf(const CvPdfRenderer& renderer, PdfFormat format, const ArtistDetails& details,
                            const CVData& cv)
{
    const QSizeF pageSize = pageSizeFor(format);
    PdfRenderResult result;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        renderer.drawCvDocument(context, pageSize.width(), pageSize.height(), details, cv, result.warnings, true);
    });
    return result;
}

PdfRenderResult renderBiographyPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& biography)
{
    const QSizeF pageSize = pageSizeFor(format);
    PdfRenderResult result;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        drawBiographyPage(context, style, labels, biography, pageSize);
    });
    return result;
}

PdfRenderResult renderStatementPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& titleKey, const QString& statement)
{
    const QSizeF pageSize = pageSizeFor(format);
    PdfRenderResult result;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        drawStatementPage(context, style, labels, titleKey, statement, pageSize);
    });
    return result;
}

}  // namespace quorvane
