#include "pdf/TextPages.h"

#include "pdf/PdfLayout.h"

namespace quorvane {

namespace {

bool drawTextPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& titleKey,
                  const QString& text, QSizeF pageSize)
{
    context.beginPage();
    const PdfFont titleFont = PdfFont::bold(style.sectionTitleSize);
    const PdfFont bodyFont = PdfFont::regular(style.bodySize);
    const double top = pageSize.height() - style.margin;
    const double width = pageSize.width() - 2 * style.margin;
    const double titleCursor = drawTitleLines(labels.text(titleKey), context, titleFont, style.margin, top, width);
    return drawParagraphRows(text, context, bodyFont, style.margin, titleCursor - 1.8 * style.sectionTitleSize,
                             pageSize.width() - 2 * style.margin, style.lineHeight, style.margin,
                             pageSize.height());
}

}  // namespace

double drawTitleLines(const QString& title, PdfCanvas& context, const PdfFont& font, double x, double cursor,
                      double maxWidth)
{
    PdfTextEngine& engine = context.textEngine();
    const QStringList lines =
        lineOrWrapped(title, maxWidth, [&](const QString& s) { return engine.width(s, font); });
    const double step = engine.lineHeight(font);
    for (qsizetype i = 0; i < lines.size(); ++i)
        context.drawTextLine(lines.at(i), x, cursor - i * step, font);
    return cursor - (lines.size() - 1) * step;
}

bool drawParagraphRows(const QString& text, PdfCanvas& context, const PdfFont& font, double x, double start,
                       double maxWidth, double lineHeight, double bottomMargin, double pageHeight)
{
    const QStringList paragraphs = paragraphsOf(text);
    if (paragraphs.isEmpty())
        return false;
    PdfTextEngine& engine = context.textEngine();
    const MeasureWidth width = [&](const QString& s) { return engine.width(s, font); };
    QList<QStringList> lines;
    for (const QString& paragraph : paragraphs)
        lines.append(wrapWords(paragraph, maxWidth, width));
    const ParagraphRowsLayout layout = layoutParagraphRows(lines, start, lineHeight, bottomMargin);
    const double fontLineHeight = engine.lineHeight(font);
    for (const auto& row : layout.rows)
        context.drawText(row.text, x, pageHeight - row.y - fontLineHeight, font);
    return layout.truncated;
}

void drawBiographyPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& biography,
                       QSizeF pageSize, QList<PdfWarning>& warnings)
{
    if (drawTextPage(context, style, labels, QStringLiteral("pdf.biography.title"), biography, pageSize))
        warnings.append(PdfWarning::biographyTruncated);
}

void drawStatementPage(PdfCanvas& context, const PDFStyle& style, const PdfStrings& labels, const QString& titleKey,
                       const QString& statement, QSizeF pageSize, QList<PdfWarning>& warnings)
{
    if (drawTextPage(context, style, labels, titleKey, statement, pageSize))
        warnings.append(PdfWarning::statementTruncated);
}

}  // namespace quorvane
