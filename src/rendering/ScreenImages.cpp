/*
 * Turns encoded picture bytes into QImages, with a shared last step that brings what libvips
 * decoded to 8-bit sRGB and copies it out. The shrinking path goes straight to libvips, while the
 * whole-picture path tries Qt first and turns to libvips for bytes Qt cannot read. A VError raised
 * while decoding is caught in both, the library's error text is cleared and the caller gets an
 * empty result.
 */
#include "rendering/ScreenImages.h"

#include "pdf/ImageLibrary.h"

#include <vips/vips8>

#include <cstring>
#include <memory>

namespace quorvane {

namespace {

// 8-bit sRGB with three or four bands, copied into a QImage.
std::optional<QImage> toQImage(vips::VImage image)
{
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.bands() < 3)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    // Neither QImage format has room for a fifth band, so the first four are kept and read as
    // RGBA.
    if (image.bands() > 4)
        image = image.extract_band(0, vips::VImage::option()->set("n", 4));
    const int bands = image.bands();
    size_t length = 0;
    // libvips works lazily: the pixels are computed here, so damaged data may raise its VError
    // only now, for the caller to catch. The buffer is ours to free.
    void* pixels = image.write_to_memory(&length);
    if (!pixels)
        return std::nullopt;
    const QImage::Format format = bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    QImage out(image.width(), image.height(), format);
    // libvips packs its rows, while QImage pads each scan line to a multiple of four bytes: 5 RGB
    // pixels take 15 bytes in one and 16 in the other. Hence the copy row by row.
    const qsizetype rowBytes = qsizetype(image.width()) * bands;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.scanLine(y), static_cast<const char*>(pixels) + y * rowBytes, size_t(rowBytes));
    g_free(pixels);
    return out;
}

}  // namespace

std::optional<QImage> decodeShrunkImage(const QByteArray& data, int maxPixel)
{
    if (data.isEmpty() || maxPixel <= 0)
        return std::nullopt;
    ensureImageLibrary();
    try {
        // Shrink-on-load: the original is never decoded at full size.
        // The blob borrows the bytes, which outlive every image made from it here.
        std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(
            vips_blob_new(nullptr, data.constData(), size_t(data.size())),
            [](VipsBlob* b) { vips_area_unref(reinterpret_cast<VipsArea*>(b)); });
        // Width and height share one limit, so the longer side decides: 4000 by 3000 at 400 gives
        // 400 by 300.
        return toQImage(vips::VImage::thumbnail_buffer(
            blob.get(), maxPixel, vips::VImage::option()->set("height", maxPixel)->set("size", VIPS_SIZE_DOWN)));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

QImage decodeWholeImage(const QByteArray& bytes)
{
    QImage image = QImage::fromData(bytes);
    if (!image.isNull() || bytes.isEmpty())
        return image;
    ensureImageLibrary();
    try {
        const std::optional<QImage> decoded =
            toQImage(vips::VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), ""));
        if (!decoded)
            return QImage();
        return decoded->convertToFormat(QImage::Format_RGBA8888);
    } catch (const vips::VError&) {
        vips_error_clear();
        return QImage();
    }
}

}  // namespace quorvane
