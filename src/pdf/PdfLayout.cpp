/*
 * Works out where text and pictures go on the PDF pages, as plain numbers and lists that a drawer
 * can follow. Raw text is first split at line breaks, then set into lines through a WrapText
 * function, and the wrapped lines are given cursors page by page. Most heights are cursors counted
 * upward from the page bottom, so moving down the page means subtracting; the contact rows and the
 * picture's rectTop count down from the page top instead. No state is kept between calls.
 */
#include "pdf/PdfLayout.h"

#include "model/ArtistDetails.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvane {

namespace {
// Absorbs rounding in sums of line heights, so that a line landing exactly on a limit still counts
// as fitting.
constexpr double kEpsilon = 1e-9;
}

QStringList visualLines(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines) {
        qsizetype start = 0;
        // Runs one step past the end, where a made-up line feed closes the last piece. An empty
        // line therefore still gives one empty row, and "a\r\nb" gives "a" and "b".
        for (qsizetype i = 0; i <= line.size(); ++i) {
            const char16_t c = i < line.size() ? line.at(i).unicode() : u'\n';
            if (c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != 0x0085 && c != 0x2028
                && c != 0x2029)
                continue;
            result.append(line.mid(start, i - start).trimmed());
            if (c == u'\r' && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    return result;
}

// A text with n breaks gives n + 1 pieces, so an empty text gives one empty piece, not an empty
// list.
QStringList splitAtLineBreaks(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c))
            continue;
        pieces.append(text.mid(start, i - start));
        // A carriage return and a line feed together are one break.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    pieces.append(text.mid(start));
    return pieces;
}

QStringList paragraphsOf(const QString& text)
{
    QStringList paragraphs;
    for (const QString& piece : splitAtLineBreaks(text)) {
        QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    return paragraphs;
}

WrapText wrapIn(PdfTextEngine& engine, const PdfFont& font)
{
    // The font is copied but the engine is held by reference, so the engine must outlive the
    // returned function.
    return [&engine, font](const QString& paragraph, double firstLineWidth, double otherLinesWidth) {
        return engine.wrap(paragraph, font, firstLineWidth, otherLinesWidth);
    };
}

QList<WrappedText> wrapParagraphs(const QStringList& paragraphs, double firstLineWidth, double otherLinesWidth,
                                  const WrapText& wrap)
{
    QList<WrappedText> wrapped;
    bool first = true;
    for (const QString& paragraph : paragraphs) {
        wrapped.append(wrap(paragraph, first ? firstLineWidth : otherLinesWidth, otherLinesWidth));
        // The first-line width stays in force until a paragraph has produced a line. A leading
        // paragraph that wraps to nothing doesn't use it up.
        first = first && wrapped.last().lines.isEmpty();
    }
    return wrapped;
}

// An empty text comes back as a single spacer, which flowDescriptionLines places nowhere.
QList<WrappedArtworkLine> wrapDescriptionLines(const QString& text, double maxWidth, const WrapText& wrap)
{
    QList<WrappedArtworkLine> lines;
    for (const QString& piece : splitAtLineBreaks(text)) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty()) {
            lines.append({TextLine{}, true});
            continue;
        }
        for (const TextLine& line : wrap(trimmed, maxWidth, maxWidth).textLines())
            lines.append({line, false});
    }
    return lines;
}

QString dimensionText(const Artwork& artwork, UnitSystem unit)
{
    const QString height = artwork.artworkHeight.trimmed();
    const QString width = artwork.artworkWidth.trimmed();
    const QString depth = artwork.artworkDepth.trimmed();
    if (height.isEmpty() && width.isEmpty() && depth.isEmpty())
        return {};
    QString row = height + QStringLiteral(" x ") + width;
    if (!depth.isEmpty())
        row += QStringLiteral(" x ") + depth;
    row += unit == UnitSystem::in ? QStringLiteral(" in") : QStringLiteral(" cm");
    return row;
}

ParagraphRowsLayout layoutParagraphRows(const QList<WrappedText>& paragraphs, double start, double lineHeight,
                                        double bottomMargin, double nextPageStart)
{
    ParagraphRowsLayout layout;
    layout.pages.emplaceBack();
    // With a margin of 50 and lines of 14 the limit is 64: a cursor at 64 stays on the page, one
    // at 63 moves to the next.
    const double limit = bottomMargin + lineHeight;
    double y = start;
    for (const WrappedText& paragraph : paragraphs) {
        for (const TextLine& line : paragraph.textLines()) {
            // A page takes at least one line before it is left, so a start below the limit can't
            // produce an empty page.
            if (y < limit && !layout.pages.last().isEmpty()) {
                layout.pages.emplaceBack();
                y = nextPageStart;
            }
            layout.pages.last().append({line, y});
            y -= lineHeight;
        }
        // The gap only lowers the cursor. When the next line opens a page the cursor is set
        // afresh, which is how the gap disappears there.
        y -= lineHeight / 2;
    }
    return layout;
}

ArtworkPageLayout artworkPageLayout(QSizeF page, double imageWidth, double imageHeight, ArtworkLayoutMode mode,
                                    const PDFStyle& style, double metaTopGap, double metaRoom, double maxDrawnHeight)
{
    const double W = page.width();
    const double H = page.height();
    const double m = style.margin;
    const double L = style.lineHeight;
    ArtworkPageLayout l;
    const double w = std::max(imageWidth, 1.0);
    const double h = std::max(imageHeight, 1.0);
    const double aspect = imageWidth / std::max(imageHeight, 1.0);
    l.areaWidth = W - 2 * m;
    // Clearly upright pictures get the upper 70 percent of the space between the margins, others
    // all but three lines of it. With H 842, m 50 and L 14 that is 519.4 or 700 high.
    if (aspect < 0.95) {
        l.areaHeight = 0.7 * (H - 2 * m);
        l.areaBottom = 0.3 * (H - 2 * m) + m;
    } else {
        l.areaHeight = (H - 2 * m) - 3 * L;
        l.areaBottom = m + 3 * L;
    }
    // Leaves the picture area at least two lines high where it had that much. The inner maximum
    // keeps the upper bound from falling below zero, as std::clamp needs ordered bounds.
    metaRoom = std::clamp(metaRoom, 0.0, std::max(0.0, l.areaHeight - 2 * L));
    l.areaHeight -= metaRoom;
    l.areaBottom += metaRoom;
    // The cap of 1.0 means a small picture is never enlarged, and w and h are at least 1, so a
    // zero size can't divide by zero.
    l.scale = std::min({l.areaHeight / h, l.areaWidth / w, 1.0, std::max(maxDrawnHeight, 1.0) / h});
    l.drawnWidth = imageWidth * l.scale;
    l.drawnHeight = imageHeight * l.scale;
    l.x = (W - l.drawnWidth) / 2;
    // In artwork mode the picture is centred in its area; otherwise its top edge sits at the top
    // margin.
    l.lowerEdge = mode == ArtworkLayoutMode::artwork ? l.areaBottom + (l.areaHeight - l.drawnHeight) / 2
                                                     : H - m - l.drawnHeight;
    l.rectTop = H - l.lowerEdge - l.drawnHeight;
    l.firstRowY = std::max(m + L, l.lowerEdge - L - metaTopGap);
    // Half a tall narrow picture is no measure to read: the column is at least about 28
    // characters wide. Set from the picture's left edge, which never lies right of the
    // page's middle, it stays inside the margin however small the picture becomes.
    l.descriptionWidth = std::max(l.drawnWidth / 2, std::min(15 * style.bodySize, W / 2 - m));
    return l;
}

// The half-page limit takes over once the picture is taller than two thirds of the space between
// the margins. With 742 between them, a picture of 400 may shrink to 300, one of 600 to 371.
double artworkPictureFloor(QSizeF page, double drawnHeight, const PDFStyle& style)
{
    return std::min(0.75 * drawnHeight, 0.5 * (page.height() - 2 * style.margin));
}

DescriptionFlow flowDescriptionLines(const QList<WrappedArtworkLine>& lines, double ceiling, double pageHeight,
                                     const PDFStyle& style)
{
    const double m = style.margin;
    const double L = style.lineHeight;
    DescriptionFlow flow;
    // The block as it sits when it fits: its last line on the bottom line.
    double y = m + L + (lines.size() - 1) * L;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).isSpacer) {
            y -= L / 2;
            continue;
        }
        flow.firstPage.append({int(i), y});
        y -= L;
    }
    // Compares the top edge of the first text line with the ceiling. Three lines with m 50 and L
    // 14 sit at 92, 78 and 64, so they need a ceiling of 106 or more.
    if (flow.firstPage.isEmpty() || flow.firstPage.first().y + L <= ceiling + kEpsilon)
        return flow;

    // Too long for the room under the text above: it starts right below it and goes on
    // from the top of the next pages.
    flow.firstPage.clear();
    // Points at the page being filled and is taken again after each append, since growing
    // laterPages may move its elements.
    QList<PlacedDescriptionLine>* page = &flow.firstPage;
    y = ceiling - L;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).isSpacer) {
            if (!page->isEmpty())
                y -= L / 2;
            continue;
        }
        // With a ceiling of 106, m 50 and L 14, five lines go to 92, 78 and 64, then from 778 on a
        // next page 842 high. If not even one line fits under the ceiling, the first page stays
        // empty.
        if (y < m + L - kEpsilon) {
            flow.laterPages.append(QList<PlacedDescriptionLine>());
            page = &flow.laterPages.last();
            y = pageHeight - m - L;
        }
        page->append({int(i), y});
        y -= L;
    }
    return flow;
}

// The wider of the two texts is centred and the other shares its left edge: widths 100 and 200 on
// a page 595 wide give x 197.5.
CoverLayout coverLayout(QSizeF page, double nameWidth, double titleWidth, const PDFStyle& style)
{
    CoverLayout c;
    c.x = (page.width() - std::max(nameWidth, titleWidth)) * 0.5;
    c.nameY = 0.5 * page.height() + 0.5 * style.lineHeight;
    c.titleY = c.nameY - style.lineHeight;
    return c;
}

QList<double> coverAddressCursors(int lineCount, double addressFontSize, const PDFStyle& style)
{
    QList<double> cursors;
    const double step = addressFontSize + 2;
    // Starts at the top line and steps down to the margin: three lines of size 10 over a margin of
    // 50 go to 74, 62 and 50.
    double y = style.margin + (lineCount - 1) * step;
    for (int i = 0; i < lineCount; ++i, y -= step)
        cursors.append(y);
    return cursors;
}

QList<double> contactRowTops(const QList<double>& rowHeights, double addressLineHeight, QSizeF page,
                             const PDFStyle& style)
{
    const double nameGap = 0.7 * addressLineHeight;
    const double lineGap = 0.28 * addressLineHeight;
    // The gaps added here must match those in the placing loop below, or the block would no longer
    // be centred on its line at 22 percent of the page height. The first row is followed by the
    // wider gap.
    double block = 0;
    for (qsizetype i = 0; i < rowHeights.size(); ++i) {
        block += rowHeights.at(i);
        if (i + 1 < rowHeights.size())
            block += i == 0 ? nameGap : lineGap;
    }
    double top = std::max(style.margin, 0.22 * page.height() - 0.5 * block);
    QList<double> tops;
    for (qsizetype i = 0; i < rowHeights.size(); ++i) {
        tops.append(top);
        top += rowHeights.at(i);
        if (i + 1 < rowHeights.size())
            top += i == 0 ? nameGap : lineGap;
    }
    return tops;
}

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 once it is past the end, which stops the loop. A letter with a
    // combining accent counts as one.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

double wideYearColumn(const QStringList& years)
{
    for (const QString& year : years) {
        // "2019" keeps the narrow column, while "2019-21" widens it for the whole list.
        if (graphemeCount(year.trimmed()) >= 5)
            return 80;
    }
    return 64;
}

}  // namespace quorvane
