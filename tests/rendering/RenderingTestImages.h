#pragma once

#include <QByteArray>

#include <vips/vips8>

#include <array>

namespace quorvane::test {

// A solid sRGB image of `width` x `height` in the colour (r, g, b).
vips::VImage solidImage(int width, int height, std::array<double, 3> rgb);

// A white image with three 1/5-size blocks: red top left, blue top right, green
// bottom left, so any rotation or mirror can be told apart.
vips::VImage markerImage(int width, int height);

// Encodes with libvips' saver for `suffix` (".jpg", ".png", ...), keeping metadata.
QByteArray encode(const vips::VImage& image, const char* suffix, vips::VOption* options = nullptr);

vips::VImage decode(const QByteArray& bytes);

// Pixel of `image` at the relative position (fx, fy), 0..1.
std::array<double, 3> pixelAt(const vips::VImage& image, double fx, double fy);

enum class Hue { red, green, blue, white, black, other };
Hue hueOf(std::array<double, 3> pixel);

// The first entry of the first quantization table of a JPEG, or -1.
int firstLumaQuantizer(const QByteArray& jpeg);
// True when the JPEG has an APPn segment (n = 1 EXIF/XMP, 2 ICC).
bool hasAppSegment(const QByteArray& jpeg, int n);

// Replaces a PNG's IHDR width and height (CRC fixed) without touching its pixels.
QByteArray withPngHeaderSize(QByteArray png, quint32 width, quint32 height);

}  // namespace quorvane::test
