/*
 * Sets titled text documents onto a canvas, one or more pages each. Text is first wrapped by the
 * canvas's text engine, then the wrapped lines are given rows and pages, and last each row is
 * drawn. Positions are upward cursors, so they shrink as the text goes down the page. The title
 * hands its last cursor on to the body, which therefore starts lower when the title wraps.
 */
#include "pdf/TextPages.h"

#include "pdf/PdfLayout.h"

#include <algorithm>

namespace quorvane {

double drawTitleLines(const QString& title, PdfCanvas& context, const PdfFont& font, double x, double cursor,
                      double maxWidth)
{
    PdfTextEngine& engine = context.textEngine();
    const WrappedText wrapped = engine.wrap(title, font, maxWidth, maxWidth);
    const double step = engine.lineHeight(font);
    for (qsizetype i = 0; i < wrapped.lines.size(); ++i)
        context.drawParagraphLine(wrapped.line(i), x, maxWidth, cursor - i * step, font);
    // Three lines with a step of 20 from cursor 800 are drawn at 800, 780 and 760, and 760 is
    // returned. The max keeps a title without lines from moving the cursor up by a step.
    return cursor - std::max<qsizetype>(wrapped.lines.size() - 1, 0) * step;
}

int drawParagraphRows(const QString& text, PdfCanvas& context, const PdfFont& font, double x, double start,
                      double maxWidth, double lineHeight, double bottomMargin, double pageHeight)
{
    const QStringList paragraphs = paragraphsOf(text);
    if (paragraphs.isEmpty())
        return 0;
    PdfTextEngine& engine = context.textEngine();
    QList<WrappedText> lines;
    for (const QString& paragraph : paragraphs)
        lines.append(engine.wrap(paragraph, font, maxWidth, maxWidth));
    // The page's margin is the same at the top as at the bottom; text that starts higher
    // on its first page (no title above it) starts as high on the next ones.
    const double nextPageStart = std::max(start, pageHeight - bottomMargin - lineHeight);
    const ParagraphRowsLayout layout = layoutParagraphRows(lines, start, lineHeight, bottomMargin, nextPageStart);
    for (qsizetype page = 0; page < layout.pages.size(); ++page) {
        // The first page of the layout is the one the caller has open, so it is neither begun here
        // nor counted in the result.
        if (page > 0)
            context.beginPage();
        for (const auto& row : layout.pages.at(page))
            context.drawParagraphLine(row.line, x, maxWidth, row.y, font);
    }
    return int(layout.pages.size()) - 1;
}

void drawStatementPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& titleKey,
                       const QString& statement, QSizeF pageSize)
{
    context.beginPage();
    const PdfFont titleFont = PdfFont::bold(style.sectionTitleSize);
    const PdfFont bodyFont = PdfFont::regular(style.bodySize);
    // A cursor marks the bottom edge of a line box, so the title's first line stands just above
    // the margin line.
    const double top = pageSize.height() - style.margin;
    const double width = pageSize.width() - 2 * style.margin;
    const double titleCursor = drawTitleLines(labels.text(titleKey), context, titleFont, style.margin, top, width);
    drawParagraphRows(statement, context, bodyFont, style.margin, titleCursor - 1.8 * style.sectionTitleSize, width,
                      style.lineHeight, style.margin, pageSize.height());
}

void drawBiographyPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& biography,
                       QSizeF pageSize)
{
    drawStatementPage(context, style, labels, QStringLiteral("pdf.biography.title"), biography, pageSize);
}

}  // namespace quorvane
