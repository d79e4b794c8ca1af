#pragma once

#include "model/ExportOptions.h"
#include "pdf/PdfStrings.h"
#include "pdf/PdfStyle.h"
#include "pdf/canvas/PdfCanvas.h"

#include <QList>
#include <QSizeF>
#include <QString>

namespace quorvane {

// One-page documents of the biography and the two statements: a bold title, then the
// text in paragraphs; text that does not fit is left out and reported.
void drawBiographyPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& biography,
                       QSizeF pageSize, QList<PdfWarning>& warnings);
// `titleKey` is "pdf.statement.title" or "pdf.project_statement.title".
void drawStatementPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& titleKey,
                       const QString& statement, QSizeF pageSize, QList<PdfWarning>& warnings);

// A title at the cursor, wrapped to `maxWidth` when it is wider; returns the cursor of
// its last line.
double drawTitleLines(const QString& title, PdfCanvas& context, const PdfFont& font, double x, double cursor,
                      double maxWidth);

// Draws the paragraphs of `text` on the current page from the cursor `start` down to
// the bottom margin; true when some text was left out.
bool drawParagraphRows(const QString& text, PdfCanvas& context, const PdfFont& font, double x, double start,
                       double maxWidth, double lineHeight, double bottomMargin, double pageHeight);

}  // namespace quorvane
