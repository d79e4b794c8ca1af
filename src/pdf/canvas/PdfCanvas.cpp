/*
 * Draws a PDF page by page through a cairo surface that streams its bytes into memory, with Pango
 * setting the text and Poppler rendering copied pages. Beginning a page closes the one before, and
 * finishing closes the last, ends the surface and hands over the bytes. Marks are made only while
 * a page is open and a cairo context exists; a layout-only canvas has no context, yet keeps the
 * same page state and count. Sources used on a page are held until that page is closed.
 */
#include "pdf/canvas/PdfCanvas.h"

#include "pdf/canvas/PdfImage.h"
#include "pdf/canvas/PdfReader.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <poppler.h>

#include <vector>

namespace quorvane {

namespace {

// Cairo calls this with each piece of output it writes. The piece is copied at once, because
// cairo's buffer is only lent for the call.
cairo_status_t appendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Maps the stored pixels of an image onto its upright picture (EXIF orientation).
cairo_matrix_t orientationMatrix(int orientation, double w, double h)
{
    cairo_matrix_t m;
    switch (orientation) {
    case 2: cairo_matrix_init(&m, -1, 0, 0, 1, w, 0); break;
    case 3: cairo_matrix_init(&m, -1, 0, 0, -1, w, h); break;
    case 4: cairo_matrix_init(&m, 1, 0, 0, -1, 0, h); break;
    case 5: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    // A stored image of 400 by 300 becomes 300 by 400: x' = 300 - y and y' = x, so the stored
    // corner (0, 0) lands at (300, 0) and (400, 300) at (0, 400).
    case 6: cairo_matrix_init(&m, 0, 1, -1, 0, h, 0); break;
    case 7: cairo_matrix_init(&m, 0, -1, -1, 0, h, w); break;
    case 8: cairo_matrix_init(&m, 0, -1, 1, 0, 0, w); break;
    default: cairo_matrix_init_identity(&m); break;
    }
    return m;
}

}  // namespace

// Keeps the cairo and Poppler types out of the header. The surface holds the address of `output`,
// so that member must stay in place and outlive the surface.
struct PdfCanvas::Impl {
    QByteArray output;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Sources drawn on the open page stay alive until it is written. (Released later, a
    // pixel image is still copied once into the snapshot cairo keeps; a JPEG has no pixels.)
    std::vector<std::shared_ptr<cairo_surface_t>> pageImages;
    std::vector<PopplerPagePtr> pageCopies;
};

PdfCanvas::PdfCanvas(QSizeF pageSize, Mode mode)
    : d(std::make_unique<Impl>()), m_pageSize(pageSize), m_layoutOnly(mode == Mode::layoutOnly)
{
    if (m_layoutOnly)
        return;
    d->surface = cairo_pdf_surface_create_for_stream(appendToBuffer, &d->output, pageSize.width(), pageSize.height());
    d->cr = cairo_create(d->surface);
}

PdfCanvas::~PdfCanvas()
{
    // finish() sets both pointers to null once it has released them. They are still set here if it
    // was not called, or if it returned early because no page was begun.
    if (d->cr)
        cairo_destroy(d->cr);
    if (d->surface) {
        // Unfinished: the bytes are thrown away.
        cairo_surface_finish(d->surface);
        cairo_surface_destroy(d->surface);
    }
}

void PdfCanvas::setPageFinisher(std::function<void(PdfCanvas&, int)> finisher)
{
    m_pageFinisher = std::move(finisher);
}

void PdfCanvas::endPage()
{
    if (!m_pageOpen)
        return;
    // Runs while the page still counts as open, so its drawing lands on it; the third page gets
    // index 2. Any transform or clip the page left behind still applies. Beginning a page from
    // here would enter endPage() again with the same page open and call the finisher again.
    if (m_pageFinisher)
        m_pageFinisher(*this, m_pageCount - 1);
    if (d->cr)
        cairo_show_page(d->cr);
    d->pageImages.clear();
    d->pageCopies.clear();
    m_pageOpen = false;
}

void PdfCanvas::beginPage()
{
    if (m_finished)
        return;
    endPage();
    if (d->cr) {
        // Showing a page does not reset the context, so a transform, clip or unfinished path would
        // otherwise carry over to the new page.
        cairo_identity_matrix(d->cr);
        cairo_reset_clip(d->cr);
        cairo_new_path(d->cr);
    }
    m_pageOpen = true;
    ++m_pageCount;
}

double PdfCanvas::clipHeight() const
{
    return m_pageOpen ? m_pageSize.height() : 0;
}

void PdfCanvas::drawTextLine(const QString& text, double x, double cursorY, const PdfFont& font)
{
    double h = clipHeight();
    if (h <= 0)
        h = 842;
    // With a page height of 800, a cursor of 700 and a line height of 12, the line box starts 88
    // below the top edge.
    drawText(text, x, h - cursorY - m_text.lineHeight(font), font);
}

void PdfCanvas::drawText(const QString& text, double x, double top, const PdfFont& font, const PdfColor& color)
{
    if (!m_pageOpen || !d->cr || text.isEmpty())
        return;
    showLayout(m_text.lineLayout(text, font), x, top, color);
}

void PdfCanvas::drawParagraphLine(const TextLine& line, double x, double width, double cursorY, const PdfFont& font)
{
    // A line that carries no paragraph layout is laid out anew from its text and direction.
    if (!line.paragraph) {
        drawParagraphLine(line.text, x, width, cursorY, font, line.direction);
        return;
    }
    if (!m_pageOpen || !d->cr || line.text.isEmpty())
        return;
    // The line belongs to the paragraph's layout and is not freed here. Pango gives null for an
    // index outside the layout.
    PangoLayoutLine* drawn = pango_layout_get_line_readonly(line.paragraph.get(), line.index);
    if (!drawn)
        return;
    const double top = clipHeight() - cursorY - m_text.lineHeight(font);
    PangoRectangle logical;
    pango_layout_line_get_extents(drawn, nullptr, &logical);
    if (line.direction == TextDirection::rightToLeft)
        x += width - double(logical.width) / PANGO_SCALE;
    m_text.noteMissingGlyphs(drawn);
    // The line's origin is on its baseline; its line box starts at `top`, as a line laid
    // out on its own does.
    cairo_save(d->cr);
    cairo_set_source_rgba(d->cr, 0, 0, 0, 1);
    // logical.y is measured from the baseline and is negative above it: at -10 the baseline goes
    // 10 below `top`. Subtracting logical.x puts the left edge of the box, not the origin, at x.
    cairo_move_to(d->cr, x - double(logical.x) / PANGO_SCALE, top - double(logical.y) / PANGO_SCALE);
    pango_cairo_show_layout_line(d->cr, drawn);
    cairo_restore(d->cr);
}

void PdfCanvas::drawParagraphLine(const QString& text, double x, double width, double cursorY, const PdfFont& font,
                                  TextDirection direction)
{
    if (!m_pageOpen || !d->cr || text.isEmpty())
        return;
    const double top = clipHeight() - cursorY - m_text.lineHeight(font);
    PangoLayout* layout = m_text.lineLayout(text, font, direction);
    if (direction == TextDirection::rightToLeft) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        x += width - double(logical.width) / PANGO_SCALE;
    }
    showLayout(layout, x, top, PdfColor::black());
}

void PdfCanvas::drawTextBlock(const QString& text, const QRectF& rect, const PdfFont& font, TextAlign align,
                              const PdfColor& color)
{
    if (!m_pageOpen || !d->cr || text.isEmpty())
        return;
    // Only the width of the rect shapes the text; its height is not used, so a long text runs on
    // below it.
    PangoLayoutPtr layout = m_text.blockLayout(text, font, rect.width(), align);
    showLayout(layout.get(), rect.x(), rect.y(), color);
}

// Expects a context, which the callers have checked. The save and restore keep the text colour
// from leaking into later drawing.
void PdfCanvas::showLayout(PangoLayout* layout, double x, double top, const PdfColor& color)
{
    m_text.noteMissingGlyphs(layout);
    cairo_save(d->cr);
    cairo_set_source_rgba(d->cr, color.r, color.g, color.b, color.a);
    cairo_move_to(d->cr, x, top);
    pango_cairo_show_layout(d->cr, layout);
    cairo_restore(d->cr);
}

void PdfCanvas::drawImage(const PdfImage& image, const QRectF& rect)
{
    if (!m_pageOpen || !d->cr || !image.surface() || image.width() <= 0 || image.height() <= 0)
        return;
    cairo_save(d->cr);
    cairo_translate(d->cr, rect.x(), rect.y());
    // Cairo applies the last transform first: stored pixels are turned upright, then scaled, then
    // moved. The scale therefore uses the upright size, while the orientation matrix needs the
    // stored one.
    cairo_scale(d->cr, rect.width() / image.width(), rect.height() / image.height());
    cairo_matrix_t m = orientationMatrix(image.orientation(), image.storedWidth(), image.storedHeight());
    cairo_transform(d->cr, &m);
    cairo_set_source_surface(d->cr, image.surface(), 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the surface has become
    // the source.
    cairo_pattern_set_filter(cairo_get_source(d->cr), CAIRO_FILTER_GOOD);
    cairo_paint(d->cr);
    cairo_restore(d->cr);
    d->pageImages.push_back(image.sharedSurface());
}

void PdfCanvas::strokeLine(QPointF from, QPointF to, const PdfColor& color, double width, const QList<double>& dashes,
                           double dashPhase)
{
    if (!m_pageOpen || !d->cr)
        return;
    cairo_save(d->cr);
    cairo_set_source_rgba(d->cr, color.r, color.g, color.b, color.a);
    cairo_set_line_width(d->cr, width);
    std::vector<double> pattern(dashes.begin(), dashes.end());
    // An empty list gives a count of 0, which turns dashing off and draws a solid line.
    cairo_set_dash(d->cr, pattern.data(), int(pattern.size()), dashPhase);
    cairo_move_to(d->cr, from.x(), from.y());
    cairo_line_to(d->cr, to.x(), to.y());
    cairo_stroke(d->cr);
    cairo_restore(d->cr);
}

// Each save needs its own restore, as beginPage() resets the transform and clip but does not
// unwind saved states.
void PdfCanvas::save()
{
    if (d->cr)
        cairo_save(d->cr);
}

void PdfCanvas::restore()
{
    if (d->cr)
        cairo_restore(d->cr);
}

void PdfCanvas::translate(double dx, double dy)
{
    if (d->cr)
        cairo_translate(d->cr, dx, dy);
}

void PdfCanvas::scale(double sx, double sy)
{
    if (d->cr)
        cairo_scale(d->cr, sx, sy);
}

bool PdfCanvas::drawPdfPage(const PdfReader& document, int index)
{
    if (!m_pageOpen)
        return false;
    PopplerPagePtr page = document.page(index);
    if (!page)
        return false;
    // The page is looked up before this test, so a layout-only canvas reports an unreadable page
    // just as a document canvas does.
    if (!d->cr)
        return true;
    cairo_save(d->cr);
    // Rendered at the page's own size under the current transform, so a caller that wants it
    // placed or resized sets that first.
    poppler_page_render_for_printing(page.get(), d->cr);
    cairo_restore(d->cr);
    d->pageCopies.push_back(std::move(page));
    return true;
}

QByteArray PdfCanvas::finish()
{
    if (m_finished)
        return {};
    // Set before the last page is closed: its finisher can still draw, but beginPage() no longer
    // does anything.
    m_finished = true;
    if (m_layoutOnly) {
        endPage();
        return {};
    }
    if (m_pageCount == 0)
        return emptyDocument(m_pageSize);
    endPage();
    // The context goes first, as it holds a reference to the surface. Finishing the surface writes
    // the rest of the file into `output`, so the status is read after that and before the surface
    // is destroyed, and the bytes are taken last.
    cairo_destroy(d->cr);
    d->cr = nullptr;
    cairo_surface_finish(d->surface);
    const bool ok = cairo_surface_status(d->surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(d->surface);
    d->surface = nullptr;
    if (!ok)
        return {};
    return std::move(d->output);
}

QByteArray PdfCanvas::emptyDocument(QSizeF pageSize)
{
    QByteArray out("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray& body) {
        // The offset is noted before the object is written, and the new list size is its number.
        // The catalog must come first and the page tree second, since the references name them as
        // 1 and 2.
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [ ] /Count 0 /MediaBox [ 0 0 " + QByteArray::number(pageSize.width(), 'f', 2) + " "
           + QByteArray::number(pageSize.height(), 'f', 2) + " ] >>");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the padding and the space before the newline. The
    // first object, after a header of 15 bytes, gets 0000000015.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace quorvane
