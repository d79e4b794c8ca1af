#pragma once

#include <QByteArray>

#include <vips/vips8>

#include <optional>

namespace quorvane {

// Shrinks an 8-bit image horizontally by `shrink` (>= 1) with a Lanczos-3 kernel, giving
// exactly the pixels of libvips' reduceh (kernel lanczos3, gap 2) several times faster:
// the taps run as packed 16-bit multiply-adds on planar rows instead of one sample at a
// time. Lazy like any libvips operation; throws vips::VError.
vips::VImage reduceHorizontally(const vips::VImage& in, double shrink);

struct ShrunkJpeg {
    QByteArray data;
    int width = 0;
    int height = 0;
};

// An RGB JPEG shrunk by a whole factor (1 to 3) and encoded again at `quality` (1-100)
// without metadata, row by row on the calling thread: the very bytes libvips' thumbnail
// and jpegsave give for an untagged upright source, without their thread hand-offs and
// intermediate images. None for anything else, and for a source libjpeg warns about.
std::optional<ShrunkJpeg> shrinkJpegByWholeFactor(const QByteArray& jpeg, int factor, int quality);

}  // namespace quorvane
