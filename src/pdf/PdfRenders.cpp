#include "pdf/PdfRenders.h"

#include "pdf/TextPages.h"

namespace quorvane {

PdfRenderResult renderPortfolioPdf(const PortfolioPdfRenderer& renderer, bool includeOuterPages,
                                   const ArtistDetails& details, const std::optional<QString>& coverTitle,
                                   const ExportOptions& options, const QString& projectStatement,
                                   const QString& statement, const QString& biography, const CVData& cv,
                                   const ArtworksData& artworks)
{
    const QSizeF pageSize = pageSizeFor(options.format);
    PdfRenderResult result;
    if (includeOuterPages && options.includeTableOfContents) {
        result.data = renderer.drawPortfolioWithTableOfContents(details, coverTitle, pageSize, options,
                                                                projectStatement, statement, biography, cv, artworks,
                                                                result.warnings);
        return result;
    }
    QList<PortfolioPdfRenderer::TableOfContentsEntry> entries;
    int pageCounter = 1;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        renderer.drawPortfolio(context, includeOuterPages, details, coverTitle, pageSize, options, projectStatement,
                               statement, biography, cv, artworks, entries, pageCounter, result.warnings);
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
        drawBiographyPage(context, style, labels, biography, pageSize, result.warnings);
    });
    return result;
}

PdfRenderResult renderStatementPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& titleKey, const QString& statement)
{
    const QSizeF pageSize = pageSizeFor(format);
    PdfRenderResult result;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        drawStatementPage(context, style, labels, titleKey, statement, pageSize, result.warnings);
    });
    return result;
}

}  // namespace quorvane
