#pragma once

#include "pdf/PdfStrings.h"
#include "pdf/PdfStyle.h"
#include "pdf/canvas/PdfCanvas.h"

#include <QSizeF>
#include <QString>

namespace quorvane {

// Documents of the biography and the two statements: a bold title, then the text in
// paragraphs, going on to the next pages when it does not fit on the first.
void drawBiographyPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& biography,
                       QSizeF pageSize);
// `titleKey` is "pdf.statement.title" or "pdf.project_statement.title".
void drawStatementPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& titleKey,
                       const QString& statement, QSizeF pageSize);

// A title at the cursor, wrapped to `maxWidth` when it is wider, its lines in its
// direction from the start side of the column; returns the cursor of its last line.
double drawTitleLines(const QString& title, PdfCanvas& context, const PdfFont& font, double x, double cursor,
                      double maxWidth);

// Draws the paragraphs of `text` on the current page from the cursor `start` down to
// the bottom margin, and what does not fit on pages it begins after it, in the same
// column from a line below their top margin (from `start` when that is higher); returns
// the number of pages it began. Each paragraph keeps the direction of its first strong
// character, its right-to-left lines ending at the column's right edge.
int drawParagraphRows(const QString& text, PdfCanvas& context, const PdfFont& font, double x, double start,
                      double maxWidth, double lineHeight, double bottomMargin, double pageHeight);

}  // namespace quorvane
