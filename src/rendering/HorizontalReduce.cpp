#include "rendering/HorizontalReduce.h"

// Mask and position arithmetic must round exactly as libvips' own does: this file is
// built without floating-point contraction (see CMakeLists.txt).

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace quorvane {

namespace {

constexpr int kPhases = 64;     // sub-pixel positions of a mask (VIPS_TRANSFORM_SCALE)
constexpr int kFixedShift = 12;  // fixed-point scale of the integer masks (VIPS_INTERPOLATE_SHIFT)
constexpr double kGap = 2.0;     // reduce gap of vips_resize
constexpr int kLanczosA = 3;
constexpr int kMaximumPoints = 2000;

struct ReduceParams {
    double shrink = 1;
    double offset = 0;
    int points = 0;
    int paddedPoints = 0;              // points rounded up to 8, the width of one packed step
    int padLeft = 0;                   // edge pixels the taps may reach left of the image
    std::vector<short> masks;          // (kPhases + 1) rows of paddedPoints, zero-padded
};

int lanczosPoints(double shrink)
{
    return int(2 * std::rint(kLanczosA * shrink) + 1);
}

void lanczosMask(double* c, double shrink, double x)
{
    const int n = lanczosPoints(shrink);
    const double half = x + n / 2.0 - 1;
    double sum = 0;
    for (int i = 0; i < n; i++) {
        const double xp = (i - half) / shrink;
        double l;
        if (xp == 0.0)
            l = 1.0;
        else if (xp < -kLanczosA || xp > kLanczosA)
            l = 0.0;
        else
            l = double(kLanczosA) * std::sin(M_PI * xp) * std::sin(M_PI * xp / double(kLanczosA))
                / (M_PI * M_PI * xp * xp);
        c[i] = l;
        sum += l;
    }
    for (int i = 0; i < n; i++)
        c[i] /= sum;
}

int roundAndClip(int sum)
{
    return std::clamp((sum + (1 << (kFixedShift - 1))) >> kFixedShift, 0, UCHAR_MAX);
}

// One band of one row; `n` is a multiple of 8. The sums are of integers, so their order
// does not change the result.
void reducePlane(unsigned char* out, int stride, const short* plane, const int* start, const int* phase, int width,
                 const short* masks, int n)
{
    int x = 0;
#ifdef __SSE2__
    const auto tapSum = [&](int at) {
        const short* p = plane + start[at];
        const short* c = masks + phase[at] * n;
        __m128i acc = _mm_setzero_si128();
        for (int i = 0; i < n; i += 8)
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i))));
        return acc;
    };
    // Four columns at a time: their partial sums are added across in one transpose, then
    // rounded, shifted and clipped to 0..255 by saturating packs.
    for (; x + 4 <= width; x += 4) {
        const __m128i a0 = tapSum(x), a1 = tapSum(x + 1), a2 = tapSum(x + 2), a3 = tapSum(x + 3);
        const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(a0, a1), _mm_unpackhi_epi32(a0, a1));
        const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(a2, a3), _mm_unpackhi_epi32(a2, a3));
        const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
        const __m128i v = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << (kFixedShift - 1))), kFixedShift);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        const auto bytes = static_cast<unsigned int>(_mm_cvtsi128_si32(packed));
        for (int k = 0; k < 4; k++)
            out[(x + k) * stride] = static_cast<unsigned char>(bytes >> (8 * k));
    }
#endif
    for (; x < width; x++) {
        const short* p = plane + start[x];
        const short* c = masks + phase[x] * n;
        int sum = 0;
        for (int i = 0; i < n; i++)
            sum += int(c[i]) * int(p[i]);
        out[x * stride] = static_cast<unsigned char>(roundAndClip(sum));
    }
}

template <int Bands>
void splitBands(short* planes, size_t planeSize, const unsigned char* p, int count)
{
    for (int i = 0; i < count; i++) {
        for (int z = 0; z < Bands; z++)
            planes[z * planeSize + i] = p[i * Bands + z];
    }
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
// Sixteen RGB pixels at a time: byte shuffles gather each band, which then widens to 16 bits.
__attribute__((target("ssse3"))) void splitRgbShuffled(short* planes, size_t planeSize, const unsigned char* p,
                                                       int count)
{
    const __m128i zero = _mm_setzero_si128();
    // For each band, where its bytes lie in the three 16-byte blocks of 16 pixels.
    const __m128i pick[3][3] = {
        {_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13)},
        {_mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14)},
        {_mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15)},
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const unsigned char* at = p + 3 * i;
        const __m128i block[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32))};
        for (int z = 0; z < 3; z++) {
            const __m128i band = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(block[0], pick[z][0]),
                                                           _mm_shuffle_epi8(block[1], pick[z][1])),
                                              _mm_shuffle_epi8(block[2], pick[z][2]));
            short* out = planes + z * planeSize + i;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(band, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(band, zero));
        }
    }
    splitBands<3>(planes + i, planeSize, p + 3 * i, count - i);
}

void splitRgb(short* planes, size_t planeSize, const unsigned char* p, int count)
{
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles)
        splitRgbShuffled(planes, planeSize, p, count);
    else
        splitBands<3>(planes, planeSize, p, count);
}
#else
void splitRgb(short* planes, size_t planeSize, const unsigned char* p, int count)
{
    splitBands<3>(planes, planeSize, p, count);
}
#endif

int generate(VipsRegion* outRegion, void* seq, void* a, void* b, gboolean*)
{
    auto* ir = static_cast<VipsRegion*>(seq);
    const auto* in = static_cast<const VipsImage*>(a);
    const auto& params = *static_cast<const ReduceParams*>(b);
    const VipsRect* r = &outRegion->valid;
    const int bands = in->Bands;
    const int sourceWidth = in->Xsize;

    // Positions count from the left edge of the source widened by `padLeft` repeated
    // pixels, as libvips' do. Each output column reads from the same place with the same
    // mask on every row.
    std::vector<int> start(size_t(r->width));
    std::vector<int> phase(size_t(r->width));
    double X = (r->left + 0.5) * params.shrink - 0.5 - params.offset;
    int first = INT_MAX;
    int end = INT_MIN;
    for (int x = 0; x < r->width; x++) {
        start[x] = int(X);
        const int sx = int(X * kPhases * 2);
        phase[x] = ((sx & (kPhases * 2 - 1)) + 1) >> 1;
        first = std::min(first, start[x]);
        end = std::max(end, start[x] + params.points);
        X += params.shrink;
    }
    for (int& x : start)
        x -= first;
    const int span = end - first;

    // Planar sample i is source column from + i, the nearest edge column outside the image.
    const int from = first - params.padLeft;
    const int left = std::clamp(from, 0, sourceWidth - 1);
    const int right = std::clamp(end - 1 - params.padLeft, 0, sourceWidth - 1);
    VipsRect s{left, r->top, right - left + 1, r->height};
    if (vips_region_prepare(ir, &s))
        return -1;
    const int insideFrom = std::clamp(-from, 0, span);
    const int insideTo = std::clamp(sourceWidth - from, insideFrom, span);

    // Zeros after each row for the padded taps, whose mask entries are zero too.
    const size_t planeSize = size_t(span) + params.paddedPoints;
    std::vector<short> planes(planeSize * bands, 0);
    for (int y = 0; y < r->height; y++) {
        unsigned char* q = VIPS_REGION_ADDR(outRegion, r->left, r->top + y);
        const unsigned char* row = VIPS_REGION_ADDR(ir, left, r->top + y);
        const unsigned char* firstPixel = row - left * bands;
        const unsigned char* lastPixel = row + (sourceWidth - 1 - left) * bands;
        for (int z = 0; z < bands; z++) {
            std::fill_n(planes.data() + z * planeSize, insideFrom, short(firstPixel[z]));
            std::fill(planes.data() + z * planeSize + insideTo, planes.data() + z * planeSize + span, short(lastPixel[z]));
        }
        const unsigned char* inside = row + (from + insideFrom - left) * bands;
        short* into = planes.data() + insideFrom;
        const int count = insideTo - insideFrom;
        switch (bands) {
        case 1: splitBands<1>(into, planeSize, inside, count); break;
        case 2: splitBands<2>(into, planeSize, inside, count); break;
        case 3: splitRgb(into, planeSize, inside, count); break;
        default: splitBands<4>(into, planeSize, inside, count); break;
        }
        for (int z = 0; z < bands; z++)
            reducePlane(q + z, bands, planes.data() + z * planeSize, start.data(), phase.data(), r->width,
                        params.masks.data(), params.paddedPoints);
    }
    return 0;
}

}  // namespace

vips::VImage reduceHorizontally(const vips::VImage& inImage, double shrink)
{
    if (inImage.format() != VIPS_FORMAT_UCHAR || inImage.bands() < 1 || inImage.bands() > 4 || !(shrink >= 1.0))
        throw vips::VError("reduceHorizontally: 8-bit images of 1 to 4 bands, shrink >= 1");

    vips::VImage in = inImage;
    const int width = int(double(in.width()) / shrink + 0.5);
    if (width <= 0)
        throw vips::VError("reduceHorizontally: image has shrunk to nothing");
    // Pixels invented at the edges (negative when some are dropped).
    double extra = width * shrink - in.width();
    // A large reduce starts with a box shrink by its integer part, as libvips does.
    const int boxShrink = std::max(1, int(std::floor(double(in.width()) / width / kGap)));
    if (boxShrink > 1) {
        in = in.shrinkh(boxShrink, vips::VImage::option()->set("ceil", true));
        shrink /= boxShrink;
        extra /= boxShrink;
    }
    if (shrink == 1.0)
        return in;

    auto params = std::make_unique<ReduceParams>();
    params->shrink = shrink;
    params->points = lanczosPoints(shrink);
    if (params->points > kMaximumPoints)
        throw vips::VError("reduceHorizontally: reduce factor too large");
    params->paddedPoints = (params->points + 7) / 8 * 8;
    params->offset = (1 + extra) / 2.0 - 1;
    params->masks.assign(size_t(kPhases + 1) * params->paddedPoints, 0);
    std::vector<double> mask(size_t(params->points));
    for (int x = 0; x < kPhases + 1; x++) {
        lanczosMask(mask.data(), shrink, double(float(x) / kPhases));
        for (int i = 0; i < params->points; i++) {
            const int fixed = int(mask[i] * (1 << kFixedShift));
            // Only a shrink below one could make a tap this heavy.
            if (fixed < SHRT_MIN || fixed > SHRT_MAX)
                throw vips::VError("reduceHorizontally: mask out of range");
            params->masks[size_t(x) * params->paddedPoints + i] = short(fixed);
        }
    }

    params->padLeft = int(std::ceil(params->points / 2.0)) - 1;
    VipsImage* source = in.get_image();
    VipsImage* out = vips_image_new();
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, source, nullptr)) {
        g_object_unref(out);
        throw vips::VError();
    }
    out->Xsize = width;
    // The output keeps its source and its masks for as long as it lives.
    g_object_set_data_full(G_OBJECT(out), "quorvane-reduce-source", g_object_ref(source), g_object_unref);
    ReduceParams* raw = params.release();
    g_object_set_data_full(G_OBJECT(out), "quorvane-reduce-params", raw,
                           [](gpointer p) { delete static_cast<ReduceParams*>(p); });
    if (vips_image_generate(out, vips_start_one, generate, vips_stop_one, source, raw)) {
        g_object_unref(out);
        throw vips::VError();
    }
    vips_reorder_margin_hint(out, raw->points);
    return vips::VImage(out);
}

}  // namespace quorvane
