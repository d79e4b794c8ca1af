#pragma once

// Pure layout rules of the PDF pages: text splitting, lines of paragraphs set by a wrap
// function, and the page geometry of the drawers. Nothing here draws, so every number
// can be checked without a PDF.

#include "model/Artwork.h"
#include "pdf/PdfStyle.h"
#include "pdf/canvas/PdfTextEngine.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

namespace quorvane {

// Sets one paragraph into lines, the first `firstLineWidth` wide, the others `otherLinesWidth`.
using WrapText = std::function<WrappedText(const QString& paragraph, double firstLineWidth, double otherLinesWidth)>;
// In a font of the text engine.
WrapText wrapIn(PdfTextEngine& engine, const PdfFont& font);

// Pieces of a text of several lines between its line breaks: every character `isLineBreak`
// names (a line feed, a vertical tab, a form feed, a next line, U+2028, U+2029, a carriage
// return). A carriage return and a line feed together are one break. Empty pieces are kept.
QStringList splitAtLineBreaks(const QString& text);
// The pieces between line breaks, trimmed, without the empty ones.
QStringList paragraphsOf(const QString& text);
// Lines that may hold line breaks (an address), split at every line-breaking character:
// a line feed, a carriage return, their pair, a vertical tab, a form feed, a next line,
// U+2028 and U+2029. Each piece is trimmed; blank pieces inside a line are kept, as they
// take a line too.
QStringList visualLines(const QStringList& lines);

// Every paragraph set into lines, each with its own direction: the first paragraph's
// first line is `firstLineWidth` wide, every other line `otherLinesWidth`.
QList<WrappedText> wrapParagraphs(const QStringList& paragraphs, double firstLineWidth, double otherLinesWidth,
                           const WrapText& wrap);

struct WrappedArtworkLine {
    TextLine line;
    bool isSpacer = false;
    bool operator==(const WrappedArtworkLine&) const = default;
};
// An artwork description: every piece between line breaks wrapped; an empty piece is a spacer.
QList<WrappedArtworkLine> wrapDescriptionLines(const QString& text, double maxWidth, const WrapText& wrap);

// "H x W [x D] unit"; empty when all three dimensions are blank.
QString dimensionText(const Artwork& artwork, UnitSystem unit);

// Text pages: where each line goes, page by page.
struct ParagraphRowsLayout {
    struct Row {
        TextLine line;  // in its paragraph's direction
        double y = 0;   // upward cursor: bottom edge of the line box
        bool operator==(const Row&) const = default;
    };
    // The rows of the first page, then those of each page the text goes on to.
    QList<QList<Row>> pages;
};
// `paragraphs` are the wrapped lines of each paragraph. A line goes on the page when its
// cursor is at least bottomMargin + lineHeight; paragraphs are half a line apart. What
// does not fit goes on from `nextPageStart` on the following pages; a paragraph gap at
// the top of such a page is dropped.
ParagraphRowsLayout layoutParagraphRows(const QList<WrappedText>& paragraphs, double start, double lineHeight,
                                        double bottomMargin, double nextPageStart);

// Artwork page geometry: picture area, scale, placement, first metadata row, and the
// width of the description.
struct ArtworkPageLayout {
    double areaBottom = 0;
    double areaHeight = 0;
    double areaWidth = 0;
    double scale = 1;
    double drawnWidth = 0;
    double drawnHeight = 0;
    double x = 0;
    double lowerEdge = 0;  // b: height of the picture's lower edge above the page bottom
    double rectTop = 0;    // top of the picture, from the top of the page
    double firstRowY = 0;  // cursor of the first metadata row
    double descriptionWidth = 0;
};
// `metaRoom` raises the bottom of the picture area, to leave room for metadata rows that
// wrapped into more lines than the area leaves under it. `maxDrawnHeight` caps the
// picture's drawn height (a long description takes the rest).
ArtworkPageLayout artworkPageLayout(QSizeF page, double imageWidth, double imageHeight, ArtworkLayoutMode mode,
                                    const PDFStyle& style, double metaTopGap, double metaRoom = 0,
                                    double maxDrawnHeight = std::numeric_limits<double>::infinity());
// The lowest a long description may bring a picture of `drawnHeight` down to, so that
// it stays the page's main element: three quarters of its height, or half the height
// between the margins when that is less (a tall picture gives up more).
double artworkPictureFloor(QSizeF page, double drawnHeight, const PDFStyle& style);

// Where the description lines of an artwork go: (index into lines, cursor) of every
// text line, page by page. `ceiling` is the lowest cursor the text above may have
// (bottom edge of the last metadata row, or the picture's lower edge): a line is never
// drawn where its line box would reach it. A block that fits under it ends at the bottom
// line (m + L). A longer one starts just below the ceiling, fills the page down to the
// bottom line and goes on at the top of following pages of `pageHeight`, in the same
// column; a spacer at the top of such a page is dropped.
struct PlacedDescriptionLine {
    int index = 0;
    double y = 0;
    bool operator==(const PlacedDescriptionLine&) const = default;
};
struct DescriptionFlow {
    QList<PlacedDescriptionLine> firstPage;
    QList<QList<PlacedDescriptionLine>> laterPages;
    bool fitsFirstPage() const { return laterPages.isEmpty(); }
};
DescriptionFlow flowDescriptionLines(const QList<WrappedArtworkLine>& lines, double ceiling, double pageHeight,
                                     const PDFStyle& style);

// Cover page: the shared left edge of name and title, and the name's cursor.
struct CoverLayout {
    double x = 0;
    double nameY = 0;
    double titleY = 0;
};
CoverLayout coverLayout(QSizeF page, double nameWidth, double titleWidth, const PDFStyle& style);
// Cursors of the cover's address lines (the last ends at the bottom margin).
QList<double> coverAddressCursors(int lineCount, double addressFontSize, const PDFStyle& style);

// Contact page: top of each row (top-down) for the measured row heights.
QList<double> contactRowTops(const QList<double>& rowHeights, double addressLineHeight, QSizeF page,
                             const PDFStyle& style);

// Year-column rule of residencies, work experience and grants: 80 when any trimmed year
// has five or more user-perceived characters, else 64.
double wideYearColumn(const QStringList& years);
int graphemeCount(const QString& text);

}  // namespace quorvane
