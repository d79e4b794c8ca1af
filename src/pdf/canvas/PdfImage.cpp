/*
 * Turns JPEG files or raw pixels into cairo surfaces that a canvas can paint. A JPEG is not
 * decoded: its segments are walked just far enough to find its size and component count, and its
 * bytes are attached to the surface. Pixels are converted into cairo's own format. In both cases
 * the image shares ownership of its surface, and the stored size stays apart from the upright size
 * that the orientation gives.
 */
#include "pdf/canvas/PdfImage.h"

#include <cairo.h>

#include <cstring>

namespace quorvane {

namespace {

// Takes over the caller's reference without adding one, so the caller must not destroy the surface
// afterwards.
std::shared_ptr<cairo_surface_t> ownSurface(cairo_surface_t* s)
{
    return std::shared_ptr<cairo_surface_t>(s, [](cairo_surface_t* p) { cairo_surface_destroy(p); });
}

void releaseBytes(void* data)
{
    delete static_cast<QByteArray*>(data);
}

constexpr int kMaxSide = 32767;  // cairo's limit for image surfaces

}  // namespace

std::optional<PdfImage::JpegInfo> PdfImage::readJpegInfo(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return std::nullopt;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return std::nullopt;
        unsigned char marker = p[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // From here `i` stands on the segment's length field, or on the next marker when this one
        // has no length.
        i += 2;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;  // markers without a length
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;  // image data before any frame header
        if (i + 2 > n)
            return std::nullopt;
        // The length is big-endian and counts its own two bytes, so it is at least 2, and adding
        // it to `i` lands on the next marker.
        const int length = (p[i] << 8) | p[i + 1];
        if (length < 2 || i + length > n)
            return std::nullopt;
        // The three codes left out lie in the same range but do not start a frame: C4 holds
        // Huffman tables, C8 is reserved and CC holds arithmetic coding settings.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The fields read below reach up to p[i + 7]. After the length come the precision,
            // height, width and component count; height bytes 01 2C give 300.
            if (length < 8)
                return std::nullopt;
            JpegInfo info;
            info.height = (p[i + 3] << 8) | p[i + 4];
            info.width = (p[i + 5] << 8) | p[i + 6];
            info.components = p[i + 7];
            if (p[i + 2] != 8 || info.width <= 0 || info.height <= 0)
                return std::nullopt;
            return info;
        }
        i += length;
    }
    return std::nullopt;
}

std::optional<PdfImage> PdfImage::fromJpeg(const QByteArray& bytes, int orientation)
{
    auto info = readJpegInfo(bytes);
    // Only grayscale and three-component images are accepted; one with four components, such as
    // CMYK, is refused.
    if (!info || (info->components != 1 && info->components != 3))
        return std::nullopt;
    if (info->width > kMaxSide || info->height > kMaxSide)
        return std::nullopt;
    // The surface only gives the image its size: with JPEG data attached, the PDF surface
    // writes those bytes (the same image object as for an image surface). An empty
    // recording surface has no pixel buffer, which an image surface of the full size would
    // have, and which cairo copies whole when a source it keeps a snapshot of is destroyed.
    const cairo_rectangle_t extents{0, 0, double(info->width), double(info->height)};
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    // The surface refers to these bytes without copying them, so they live on the heap until cairo
    // calls releaseBytes.
    auto* held = new QByteArray(bytes);
    if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(held->constData()),
                                    static_cast<unsigned long>(held->size()), releaseBytes, held)
        != CAIRO_STATUS_SUCCESS) {
        // Cairo takes over the bytes only on success, so after a failure they are freed here.
        delete held;
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    PdfImage image;
    image.m_surface = ownSurface(s);
    image.m_isJpeg = true;
    image.m_orientation = (orientation >= 1 && orientation <= 8) ? orientation : 1;
    image.m_storedWidth = info->width;
    image.m_storedHeight = info->height;
    image.m_jpegSize = bytes.size();
    return image;
}

std::optional<PdfImage> PdfImage::fromPixels(const unsigned char* pixels, int width, int height, int bands)
{
    if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || (bands != 3 && bands != 4))
        return std::nullopt;
    const cairo_format_t format = bands == 4 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    cairo_surface_t* s = cairo_image_surface_create(format, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // Source rows follow each other without padding, while cairo's rows are `stride` bytes
        // apart. The offsets are computed in qsizetype because the largest accepted image would
        // overflow an int.
        const unsigned char* src = pixels + qsizetype(y) * width * bands;
        auto* dst = reinterpret_cast<uint32_t*>(data + qsizetype(y) * stride);
        for (int x = 0; x < width; ++x, src += bands) {
            uint32_t r = src[0], g = src[1], b = src[2];
            uint32_t a = bands == 4 ? src[3] : 255;
            if (a != 255) {  // cairo keeps premultiplied alpha
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255,
                // which is 100.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            // Cairo's pixel is one 32-bit word in native byte order, so it is built with shifts
            // rather than byte by byte.
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells cairo that the pixels were changed behind its back, as the flush above did before
    // direct access.
    cairo_surface_mark_dirty(s);
    PdfImage image;
    image.m_surface = ownSurface(s);
    image.m_storedWidth = width;
    image.m_storedHeight = height;
    return image;
}

int PdfImage::width() const
{
    // Orientations 5 to 8 swap the axes, so the upright width is the stored height.
    return m_orientation >= 5 ? m_storedHeight : m_storedWidth;
}

int PdfImage::height() const
{
    return m_orientation >= 5 ? m_storedWidth : m_storedHeight;
}

}  // namespace quorvane
