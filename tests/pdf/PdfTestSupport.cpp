/*
 * Lets PDF tests look inside a finished document and supplies the pictures to put in one. The
 * bytes are parsed once by poppler and the document is kept; every page query then fetches its
 * page, answers from it and releases it, so queries can be made in any order. Text queries rely on
 * poppler's text extraction, while ink and colour queries render the page onto a white cairo
 * surface. If the document did not open or poppler gives no page, a query returns an empty or
 * fallback value instead of failing. The picture makers start the image library, build flat
 * colours in libvips and encode them in memory.
 */
#include "PdfTestSupport.h"

#include "pdf/ImageLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <cairo.h>
#include <poppler.h>
#include <vips/vips8>

namespace quorvane::test {

namespace {

// Adding the three channel values to a black image turns its pixels into floats, so they are cast
// back to 8 bits. The sRGB tag then makes the encoders treat the three bands as colour. For
// example 0xCC2222 becomes the bands 204, 34, 34.
vips::VImage solid(int width, int height, unsigned color)
{
    std::vector<double> rgb{double((color >> 16) & 0xFF), double((color >> 8) & 0xFF), double(color & 0xFF)};
    return (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + rgb)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

QByteArray saveJpeg(vips::VImage image, int orientation)
{
    if (orientation != 1) {
        // Assigning a VImage shares the underlying image, so the tag is set on a copy and the
        // caller's picture stays untouched. Only metadata changes: the pixels stay as stored, and
        // a reader has to apply the turn.
        image = image.copy();
        image.set("orientation", orientation);
    }
    void* buf = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buf, &size, vips::VImage::option()->set("Q", 90));
    QByteArray out(static_cast<const char*>(buf), qsizetype(size));
    // The buffer was allocated by libvips through GLib, and the QByteArray already holds its own
    // copy.
    g_free(buf);
    return out;
}

}  // namespace

struct OpenedPdf::Impl {
    PopplerDocument* doc = nullptr;
};

OpenedPdf::OpenedPdf(const QByteArray& data) : d(std::make_unique<Impl>())
{
    // g_bytes_new copies the data, so the caller's array need not outlive this object.
    GBytes* bytes = g_bytes_new(data.constData(), gsize(data.size()));
    GError* error = nullptr;
    d->doc = poppler_document_new_from_bytes(bytes, nullptr, &error);
    g_bytes_unref(bytes);
    // A failed parse leaves the document null, and that is the only trace kept of it; the error's
    // details are dropped here.
    if (error)
        g_error_free(error);
}

OpenedPdf::~OpenedPdf()
{
    if (d->doc)
        g_object_unref(d->doc);
}

bool OpenedPdf::isOpen() const
{
    return d->doc != nullptr;
}

int OpenedPdf::pageCount() const
{
    // With -1 for an unopened document, a loop from 0 up to the page count simply does not run.
    return d->doc ? poppler_document_get_n_pages(d->doc) : -1;
}

QSizeF OpenedPdf::pageSize(int page) const
{
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    // The default QSizeF has width and height -1, so a missing page cannot be mistaken for a real
    // size.
    if (!p)
        return {};
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    g_object_unref(p);
    return {w, h};
}

QString OpenedPdf::text(int page) const
{
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    if (!p)
        return {};
    char* t = poppler_page_get_text(p);
    QString s = QString::fromUtf8(t);
    g_free(t);
    g_object_unref(p);
    return s;
}

QStringList OpenedPdf::lines(int page) const
{
    // A page that could not be read gives one empty string when split, which the filter drops, so
    // the result is an empty list.
    QStringList out;
    for (const QString& line : text(page).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            out.append(line.trimmed());
    }
    return out;
}

QList<QRectF> OpenedPdf::find(int page, const QString& needle) const
{
    QList<QRectF> boxes;
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    if (!p)
        return boxes;
    // The height is needed to flip poppler's rectangles. On a page 800 high, a match from y1 = 700
    // to y2 = 712 becomes a box with its top at 88 and its bottom at 100.
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    GList* found = poppler_page_find_text_with_options(p, needle.toUtf8().constData(), POPPLER_FIND_CASE_SENSITIVE);
    for (GList* it = found; it; it = it->next) {
        auto* r = static_cast<PopplerRectangle*>(it->data);
        // poppler reports these from the bottom of the page
        boxes.append(QRectF(QPointF(r->x1, h - r->y2), QPointF(r->x2, h - r->y1)));
        poppler_rectangle_free(r);
    }
    g_list_free(found);
    g_object_unref(p);
    return boxes;
}

// Pairs the page's characters with poppler's layout rectangles by index, so both sequences must
// stay in step: one surplus character would shift every later box onto the wrong letter.
// Converting to UCS-4 helps here, because a character outside the basic plane then counts once and
// not as two surrogates.
QList<OpenedPdf::Word> OpenedPdf::words(int page) const
{
    QList<Word> words;
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    if (!p)
        return words;
    char* raw = poppler_page_get_text(p);
    QList<uint> characters = QString::fromUtf8(raw).toUcs4();
    g_free(raw);
    // Poppler wraps right-to-left text in embedding marks that have no box of their own.
    characters.removeIf([](uint c) { return c >= 0x202A && c <= 0x202E; });
    PopplerRectangle* rects = nullptr;
    guint count = 0;
    if (poppler_page_get_text_layout(p, &rects, &count)) {
        Word current;
        // Ends the current word and starts an empty one. Several white space characters in a row
        // add nothing, since an empty word is not appended.
        const auto flush = [&] {
            if (!current.text.isEmpty())
                words.append(current);
            current = Word{};
        };
        // One rectangle per character of the page's text, already top-down.
        for (qsizetype i = 0; i < characters.size() && i < qsizetype(count); ++i) {
            const char32_t c = characters.at(i);
            if (QChar::isSpace(c)) {
                flush();
                continue;
            }
            const QRectF box(QPointF(rects[i].x1, rects[i].y1), QPointF(rects[i].x2, rects[i].y2));
            current.text += QString::fromUcs4(&c, 1);
            // A fresh word has a null box, so its first character sets the box and later ones only
            // widen it.
            current.box = current.box.isNull() ? box : current.box.united(box);
        }
        // Text that does not end in white space still has its last word pending.
        flush();
        g_free(rects);
    }
    g_object_unref(p);
    return words;
}

QList<QRectF> OpenedPdf::images(int page) const
{
    QList<QRectF> rects;
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    if (!p)
        return rects;
    GList* mapping = poppler_page_get_image_mapping(p);
    for (GList* it = mapping; it; it = it->next) {
        const PopplerRectangle& r = static_cast<PopplerImageMapping*>(it->data)->area;
        // Normalizing swaps the corners where needed, so width and height are never negative.
        rects.append(QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)).normalized());
    }
    poppler_page_free_image_mapping(mapping);
    g_object_unref(p);
    return rects;
}

QStringList overprintedWords(const OpenedPdf& pdf, int page)
{
    QStringList pairs;
    const auto words = pdf.words(page);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Starting at i + 1 reports each pair once and never compares a word with itself. The half
        // point trimmed from each side means boxes from 10 to 22 and from 21.5 to 33 do not count
        // as overlapping, while 10 to 22 and 20 to 32 do.
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            // A little slack: neighbouring lines may touch.
            if (words[i].box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(words[j].box.adjusted(0.5, 0.5, -0.5, -0.5)))
                pairs.append(words[i].text + QStringLiteral(" / ") + words[j].text);
        }
    }
    return pairs;
}

// Renders just the strip between the two heights at four pixels per point, then scans columns from
// the right until one holds a pixel that is not white.
double OpenedPdf::inkRight(int page, double top, double bottom) const
{
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    if (!p)
        return 0;
    constexpr double scale = 4;
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    const int width = int(std::ceil(w * scale));
    const int height = std::max(1, int(std::ceil((bottom - top) * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    // A new surface is zeroed, which would read as black and so as ink; the paper has to be
    // painted first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    // Moves the strip's top edge to row 0. With top = 100 and bottom = 120 the surface is 80 rows
    // high and shows only those 20 points.
    cairo_translate(cr, 0, -top);
    poppler_page_render(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    double right = 0;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int x = width - 1; x >= 0 && right == 0; --x) {
        for (int y = 0; y < height; ++y) {
            // RGB24 leaves the upper byte of each pixel unused, so it is masked off. The stride is
            // in bytes, hence the row offset is added before the cast.
            if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) != 0xFFFFFF) {
                // The right edge of column x is x + 1, so column 399 gives 100 points. The result
                // is above 0, which also ends the outer loop.
                right = (x + 1) / scale;
                break;
            }
        }
    }
    cairo_surface_destroy(s);
    g_object_unref(p);
    return right;
}

// The coordinates are truncated to a pixel and are not clamped, so they must lie on the page. A
// missing page gives 0, the same value as black.
unsigned OpenedPdf::pixel(int page, double x, double y) const
{
    PopplerPage* p = d->doc ? poppler_document_get_page(d->doc, page) : nullptr;
    if (!p)
        return 0;
    double w = 0, h = 0;
    poppler_page_get_size(p, &w, &h);
    // Rounds the size up so that a fractional last column or row is covered: a width of 595.28
    // gives 596 pixels.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(w + 1), int(h + 1));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    poppler_page_render(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + int(y) * cairo_image_surface_get_stride(s);
    unsigned value = reinterpret_cast<const uint32_t*>(row)[int(x)] & 0xFFFFFF;
    cairo_surface_destroy(s);
    g_object_unref(p);
    return value;
}

QByteArray makeJpeg(int width, int height, unsigned color, int orientation)
{
    ensureImageLibrary();
    return saveJpeg(solid(width, height, color), orientation);
}

QByteArray makeSplitJpeg(int width, int height, unsigned left, unsigned right, int orientation)
{
    ensureImageLibrary();
    vips::VImage l = solid(width / 2, height, left);
    // The right part takes the remainder, so an odd width is kept: 5 splits into 2 and 3.
    vips::VImage r = solid(width - width / 2, height, right);
    return saveJpeg(l.join(r, VIPS_DIRECTION_HORIZONTAL), orientation);
}

QByteArray makePng(int width, int height, unsigned color, bool alpha)
{
    ensureImageLibrary();
    vips::VImage image = solid(width, height, color);
    if (alpha)
        image = image.bandjoin_const({128});
    void* buf = nullptr;
    size_t size = 0;
    image.write_to_buffer(".png", &buf, &size);
    QByteArray out(static_cast<const char*>(buf), qsizetype(size));
    g_free(buf);
    return out;
}

ExportOptions options(bool cv, bool bio, bool statement, bool project, bool toc)
{
    ExportOptions o;
    o.includeCV = cv;
    o.includeBiography = bio;
    o.includeStatement = statement;
    o.includeProjectStatement = project;
    o.includeTableOfContents = toc;
    return o;
}

}  // namespace quorvane::test
