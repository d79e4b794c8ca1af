#pragma once

// Whole documents in one call each: the page size of the format, one drawing, the
// warnings collected. What the render queue runs for exports, previews and thumbnails.

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "pdf/CvPdfRenderer.h"
#include "pdf/PortfolioPdfRenderer.h"

#include <optional>

namespace quorvane {

// The portfolio; the table of contents and the page numbers only with outer pages and
// `includeTableOfContents`.
PdfRenderResult renderPortfolioPdf(const PortfolioPdfRenderer& renderer, bool includeOuterPages,
                                   const PortfolioContent& content);
// The CV on its own, with its contact block.
PdfRenderResult renderCvPdf(const CvPdfRenderer& renderer, PdfFormat format, const ArtistDetails& details,
                            const CVData& cv);
PdfRenderResult renderBiographyPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& biography);
// `titleKey`: "pdf.statement.title" or "pdf.project_statement.title".
PdfRenderResult renderStatementPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& titleKey, const QString& statement);

}  // namespace quorvane
