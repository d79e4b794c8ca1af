/*
 * Builds small images with known colours, passes them through libvips' savers and loaders, and
 * inspects the result by pixel or by file structure. Tests sample a decoded image with pixelAt and
 * name the colour with hueOf, which leaves room for lossy compression. The JPEG questions are
 * answered from the raw marker segments, without decoding, and the PNG helper patches header bytes
 * in place.
 */
#include "RenderingTestImages.h"

#include "rendering/ImageOptimizer.h"

#include <cmath>
#include <memory>

namespace quorvane::test {

vips::VImage solidImage(int width, int height, std::array<double, 3> rgb)
{
    ensureImageLibrary();
    // Adding the colour turns the pixels into floats, so they are cast back to 8 bits and tagged
    // as sRGB before use.
    return (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
            + std::vector<double>{rgb[0], rgb[1], rgb[2]})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// For 800 x 600 the blocks are 160 x 120, with blue starting at x = 640 and green at y = 480. Both
// sides must be at least 5, since a smaller one gives a block of size 0.
vips::VImage markerImage(int width, int height)
{
    const int bw = width / 5;
    const int bh = height / 5;
    vips::VImage image = solidImage(width, height, {255, 255, 255});
    image = image.insert(solidImage(bw, bh, {255, 0, 0}), 0, 0);
    image = image.insert(solidImage(bw, bh, {0, 0, 255}), width - bw, 0);
    image = image.insert(solidImage(bw, bh, {0, 255, 0}), 0, height - bh);
    return image.copy_memory();
}

QByteArray encode(const vips::VImage& image, const char* suffix, vips::VOption* options)
{
    void* buffer = nullptr;
    size_t length = 0;
    image.write_to_buffer(suffix, &buffer, &length, options);
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    // The saver allocates the buffer and leaves it to the caller; the byte array above already
    // holds a copy.
    g_free(buffer);
    return bytes;
}

vips::VImage decode(const QByteArray& bytes)
{
    ensureImageLibrary();
    vips::VImage image = vips::VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "");
    // libvips reads lazily from the caller's bytes. Copying to memory decodes everything now, so
    // the image may outlive them.
    return image.copy_memory();
}

std::array<double, 3> pixelAt(const vips::VImage& image, double fx, double fy)
{
    // A position of 1.0 would fall one past the edge, so it is clamped: for width 595 it gives
    // 594.
    const int x = std::min(image.width() - 1, int(fx * image.width()));
    const int y = std::min(image.height() - 1, int(fy * image.height()));
    std::vector<double> p = image.getpoint(x, y);
    // A grey image has fewer than three bands, so its first value stands for all three colours.
    if (p.size() < 3)
        return {p[0], p[0], p[0]};
    return {p[0], p[1], p[2]};
}

Hue hueOf(std::array<double, 3> p)
{
    // Channels from 70 to 190 are neither high nor low, so (250, 12, 5) is red but (250, 120, 5)
    // is other.
    auto high = [](double v) { return v > 190; };
    auto low = [](double v) { return v < 70; };
    if (high(p[0]) && high(p[1]) && high(p[2]))
        return Hue::white;
    if (low(p[0]) && low(p[1]) && low(p[2]))
        return Hue::black;
    if (high(p[0]) && low(p[1]) && low(p[2]))
        return Hue::red;
    if (low(p[0]) && high(p[1]) && low(p[2]))
        return Hue::green;
    if (low(p[0]) && low(p[1]) && high(p[2]))
        return Hue::blue;
    return Hue::other;
}

namespace {

// Walks the JPEG marker segments before the scan; `visit(marker, payload, length)`
// returns true to stop.
template <class Visit>
void walkSegments(const QByteArray& jpeg, Visit visit)
{
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    // Starts after the two-byte start-of-image marker.
    qsizetype i = 2;
    while (i + 4 <= n && d[i] == 0xFF) {
        const int marker = d[i + 1];
        if (marker == 0xDA)
            return;
        // The big-endian length counts its own two bytes but not the marker. A length of 16 means
        // 14 payload bytes and a next segment 18 bytes on.
        const int length = (d[i + 2] << 8) | d[i + 3];
        if (i + 2 + length > n)
            return;
        if (visit(marker, d + i + 4, length - 2))
            return;
        i += 2 + length;
    }
}

quint32 crc32(const unsigned char* data, size_t length)
{
    quint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise,
        // which applies the polynomial without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(QByteArray& bytes, qsizetype at, quint32 value)
{
    bytes[at] = char((value >> 24) & 0xFF);
    bytes[at + 1] = char((value >> 16) & 0xFF);
    bytes[at + 2] = char((value >> 8) & 0xFF);
    bytes[at + 3] = char(value & 0xFF);
}

}  // namespace

int firstLumaQuantizer(const QByteArray& jpeg)
{
    int result = -1;
    walkSegments(jpeg, [&](int marker, const unsigned char* payload, int length) {
        if (marker != 0xDB || length < 2)
            return false;
        // The high half of the first payload byte tells whether table entries take one byte or
        // two.
        const bool sixteenBit = (payload[0] >> 4) != 0;
        result = sixteenBit ? ((payload[1] << 8) | payload[2]) : payload[1];
        return true;
    });
    return result;
}

bool hasAppSegment(const QByteArray& jpeg, int n)
{
    bool found = false;
    walkSegments(jpeg, [&](int marker, const unsigned char*, int) {
        found = found || marker == 0xE0 + n;
        return found;
    });
    return found;
}

// Works on its own copy, so the caller's bytes stay as they were. The data must start with a
// complete PNG header of at least 33 bytes.
QByteArray withPngHeaderSize(QByteArray png, quint32 width, quint32 height)
{
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC over type + data.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, so it must be
    // computed after both sizes are written. It is stored right behind them, at 12 + 17 = 29.
    const quint32 crc = crc32(reinterpret_cast<const unsigned char*>(png.constData()) + 12, 17);
    putBigEndian(png, 29, crc);
    return png;
}

}  // namespace quorvane::test
