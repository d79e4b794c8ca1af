#pragma once

#include <vips/vips8>

namespace quorvane {

// Shrinks an 8-bit image horizontally by `shrink` (>= 1) with a Lanczos-3 kernel, giving
// exactly the pixels of libvips' reduceh (kernel lanczos3, gap 2) several times faster:
// the taps run as packed 16-bit multiply-adds on planar rows instead of one sample at a
// time. Lazy like any libvips operation; throws vips::VError.
vips::VImage reduceHorizontally(const vips::VImage& in, double shrink);

}  // namespace quorvane
