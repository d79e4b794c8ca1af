/*
 * Turns the first page of a PDF into a small encoded picture: Poppler reads the page, cairo draws
 * it and libvips encodes the pixels. The public entry point asks which encoders exist and hands
 * that list to the detail version, which does the work. WebP is tried first; JPEG serves when WebP
 * is not listed or its encoding fails. Objects from the C libraries sit in unique_ptrs with the
 * small deleters below, so each early return releases them.
 */
#include "rendering/ThumbnailRasterizer.h"

#include "rendering/ImageOptimizer.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quorvane {

namespace {

const QString kWebpType = QStringLiteral("public.webp");
const QString kJpegType = QStringLiteral("public.jpeg");

// cairo's largest image surface side.
constexpr double kMaxBitmapSide = 32767;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};

// Maps 0 to 1 onto the encoders' 1 to 100: 0.8 gives 80, 0 gives 1 and 1.5 gives 100. NaN and
// infinity have no integer to round to, so they are caught first and get 75.
int encoderQuality(double quality)
{
    if (!std::isfinite(quality))
        return 75;
    return std::clamp(int(std::lround(quality * 100.0)), 1, 100);
}

// libvips registers its operations as types, so finding the nickname tells whether this build has
// the encoder. The library has to be started before the lookup, as the caller does.
bool hasOperation(const char* nickname)
{
    return vips_type_find("VipsOperation", nickname) != 0;
}

}  // namespace

QStringList thumbnailWritableTypeIdentifiers()
{
    ensureImageLibrary();
    QStringList types;
    if (hasOperation("webpsave_buffer"))
        types << kWebpType;
    if (hasOperation("jpegsave_buffer"))
        types << kJpegType;
    return types;
}

std::optional<QByteArray> encodeThumbnailBitmap(const vips::VImage& image, const QString& typeIdentifier,
                                                double quality)
{
    ensureImageLibrary();
    const int q = encoderQuality(quality);
    try {
        std::unique_ptr<VipsBlob, BlobUnref> blob;
        // The encoder hands over a blob with one reference, which the unique_ptr takes on and
        // drops at return.
        if (typeIdentifier == kWebpType)
            blob.reset(image.webpsave_buffer(vips::VImage::option()->set("Q", q)->set("strip", true)));
        else if (typeIdentifier == kJpegType)
            blob.reset(image.jpegsave_buffer(vips::VImage::option()->set("Q", q)->set("strip", true)));
        else
            return std::nullopt;
        size_t length = 0;
        const void* bytes = blob ? vips_blob_get(blob.get(), &length) : nullptr;
        if (!bytes || length == 0)
            return std::nullopt;
        // A copy, since the blob frees its own bytes when this function ends.
        return QByteArray(static_cast<const char*>(bytes), qsizetype(length));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<PdfThumbRasterizedResult> encodeThumbnailImage(const QByteArray& pdfData, int maxWidth, double quality)
{
    return detail::encodeThumbnailImage(pdfData, maxWidth, quality, thumbnailWritableTypeIdentifiers());
}

std::optional<PdfThumbRasterizedResult> detail::encodeThumbnailImage(const QByteArray& pdfData, int maxWidth,
                                                                     double quality, const QStringList& writableTypes)
{
    if (pdfData.isEmpty())
        return std::nullopt;

    // g_bytes_new copies the data, so the document does not lean on the caller's array.
    std::unique_ptr<GBytes, GBytesUnref> bytes(g_bytes_new(pdfData.constData(), gsize(pdfData.size())));
    GError* error = nullptr;
    std::unique_ptr<PopplerDocument, GObjectUnref> document(poppler_document_new_from_bytes(bytes.get(), nullptr, &error));
    // The error only needs freeing; whether the document is null decides what happens next.
    if (error)
        g_error_free(error);
    if (!document || poppler_document_get_n_pages(document.get()) < 1)
        return std::nullopt;
    std::unique_ptr<PopplerPage, GObjectUnref> page(poppler_document_get_page(document.get(), 0));
    if (!page)
        return std::nullopt;

    double pageWidth = 0;
    double pageHeight = 0;
    poppler_page_get_size(page.get(), &pageWidth, &pageHeight);
    // Written as negated comparisons so that NaN, which is never greater than 0, is refused too.
    // The width is a divisor below.
    if (!(pageWidth > 0) || !(pageHeight > 0) || !std::isfinite(pageWidth) || !std::isfinite(pageHeight))
        return std::nullopt;

    // Never enlarged: a page narrower than the maximum is drawn at one pixel per point.
    const double effectiveMax = maxWidth < 1 ? 1.0 : double(maxWidth);
    // A page of 612 by 792 points with a maximum of 300 gets a scale of about 0.49 and becomes 300
    // by 388 pixels.
    const double targetWidth = std::min(pageWidth, effectiveMax);
    const double scale = targetWidth / pageWidth;
    // At least one pixel a side: a very flat page could otherwise round to a height of 0.
    const double roundedWidth = std::max(1.0, std::round(targetWidth));
    const double roundedHeight = std::max(1.0, std::round(pageHeight * scale));
    // Compared while still doubles, because casting a value too large for int is undefined. The
    // maximum bounds the width alone, so a narrow, very tall page can still be refused here.
    if (roundedWidth > kMaxBitmapSide || roundedHeight > kMaxBitmapSide)
        return std::nullopt;
    const int width = int(roundedWidth);
    const int height = int(roundedHeight);

    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    {
        // The context lives only in this block, so it is gone before the pixels are read.
        std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            return std::nullopt;
        // Transparent parts of the page come out white.
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_save(cr.get());
        cairo_scale(cr.get(), scale, scale);
        poppler_page_render(page.get(), cr.get());
        cairo_restore(cr.get());
        // A cairo context keeps its first error and ignores later drawing, so one check here
        // covers all the steps above.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            return std::nullopt;
    }
    // Drawing still pending must reach the image memory before that memory is read directly.
    cairo_surface_flush(surface.get());

    // Opaque premultiplied ARGB (native-endian words) to packed RGB.
    const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    if (!pixels)
        return std::nullopt;
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // cairo chooses the stride, which may exceed four bytes per pixel times the width, so
        // source rows are found through it. The output rows are packed, as new_from_memory
        // expects.
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
        unsigned char* out = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            // Shifting the whole word works in either byte order: 0xFF204060 gives 0x20, 0x40 and
            // 0x60.
            const uint32_t argb = row[x];
            out[3 * x] = (argb >> 16) & 0xFF;
            out[3 * x + 1] = (argb >> 8) & 0xFF;
            out[3 * x + 2] = argb & 0xFF;
        }
    }
    surface.reset();

    ensureImageLibrary();
    vips::VImage bitmap;
    try {
        // new_from_memory borrows the pixels, so the vector must stay alive and unchanged until
        // the last encode is done. The copy sets the colour tag.
        bitmap = vips::VImage::new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR)
                     .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }

    if (writableTypes.contains(kWebpType)) {
        if (std::optional<QByteArray> webp = encodeThumbnailBitmap(bitmap, kWebpType, quality))
            return PdfThumbRasterizedResult{*webp, QStringLiteral("webp")};
    }
    // Tried without asking the list: a missing JPEG encoder raises a VError inside the call and
    // comes back as no value.
    if (std::optional<QByteArray> jpeg = encodeThumbnailBitmap(bitmap, kJpegType, quality))
        return PdfThumbRasterizedResult{*jpeg, QStringLiteral("jpg")};
    return std::nullopt;
}

}  // namespace quorvane
