#pragma once

#include "pdf/canvas/PdfFont.h"
#include "pdf/canvas/PdfTextEngine.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace quorvane {

class PdfImage;
class PdfReader;

struct PdfColor {
    double r = 0, g = 0, b = 0, a = 1;
    static PdfColor black(double alpha = 1) { return {0, 0, 0, alpha}; }
};

// One PDF document being drawn, page by page, at one page size: the drawing context the
// renderers receive. Coordinates of the drawing calls run from the top-left corner of
// the page downward, in points; the renderers' upward cursor is turned into them by
// `drawTextLine`, the one place that flips.
//
// Pages: every begun page is in the document, empty or not; a document in which no page
// was begun has no pages at all. Drawing before the first page draws nothing.
//
// A layout-only canvas writes no document: it counts pages and measures text exactly as
// a document canvas does, and its drawing calls draw nothing. A layout pass runs on it
// when only the page sequence is wanted, so that pictures need not be decoded.
class PdfCanvas {
public:
    enum class Mode { document, layoutOnly };

    explicit PdfCanvas(QSizeF pageSize, Mode mode = Mode::document);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // Draws a document with one call, like a PDF renderer's drawing block, and returns it.
    template <class Fn>
    static QByteArray render(QSizeF pageSize, Fn&& draw)
    {
        PdfCanvas canvas(pageSize);
        draw(canvas);
        return canvas.finish();
    }

    QSizeF pageSize() const { return m_pageSize; }
    bool isLayoutOnly() const { return m_layoutOnly; }
    void beginPage();
    // Called on every page just before it is closed, over everything drawn on it, with the
    // page's index from 0. It draws on that page and must not begin one.
    void setPageFinisher(std::function<void(PdfCanvas&, int pageIndex)> finisher);
    int pageCount() const { return m_pageCount; }
    // Height of the current page's clip box; 0 before the first page.
    double clipHeight() const;

    PdfTextEngine& textEngine() { return m_text; }

    // One line of text whose line box has its left edge at x and its bottom edge at the
    // upward cursor y: drawn with its top-left at (x, H - y - lineHeight), H the clip
    // height, or 842 when there is none.
    void drawTextLine(const QString& text, double x, double cursorY, const PdfFont& font);
    // One line of text with its line box's top-left corner at (x, top).
    void drawText(const QString& text, double x, double top, const PdfFont& font,
                  const PdfColor& color = PdfColor::black());
    // One line of a paragraph at the cursor like `drawTextLine`, in the paragraph's
    // direction, at the start side of the column [x, x + width]: a right-to-left line
    // ends at its right edge.
    void drawParagraphLine(const QString& text, double x, double width, double cursorY, const PdfFont& font,
                           TextDirection direction);
    // The same for a line of a wrapped paragraph, drawn from the paragraph's own layout.
    void drawParagraphLine(const TextLine& line, double x, double width, double cursorY, const PdfFont& font);
    // Text set into rect.width (breaks at spaces first), from rect's top.
    void drawTextBlock(const QString& text, const QRectF& rect, const PdfFont& font, TextAlign align,
                       const PdfColor& color = PdfColor::black());
    void drawImage(const PdfImage& image, const QRectF& rect);
    void strokeLine(QPointF from, QPointF to, const PdfColor& color, double width, const QList<double>& dashes = {},
                    double dashPhase = 0);

    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);

    // Copies page `index` of another PDF onto the current page, text kept as text and
    // JPEG images as JPEG. False when the page cannot be read (nothing is drawn).
    bool drawPdfPage(const PdfReader& document, int index);

    // Ends the document and returns its bytes (none for a layout-only canvas). The canvas
    // draws nothing afterwards.
    QByteArray finish();

    // The bytes of a valid PDF without pages.
    static QByteArray emptyDocument(QSizeF pageSize);

private:
    void endPage();
    void showLayout(PangoLayout* layout, double x, double top, const PdfColor& color);

    struct Impl;
    std::unique_ptr<Impl> d;
    PdfTextEngine m_text;
    std::function<void(PdfCanvas&, int)> m_pageFinisher;
    QSizeF m_pageSize;
    bool m_layoutOnly = false;
    int m_pageCount = 0;
    bool m_pageOpen = false;
    bool m_finished = false;
};

}  // namespace quorvane
