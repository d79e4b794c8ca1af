#include "rendering/LanczosReduce.h"

// Lanczos-3 reduces with libvips' exact arithmetic: a horizontal one as a libvips
// operation, and a whole JPEG shrink streamed through libjpeg. Mask and position
// arithmetic must round as libvips' own does: this file is built without floating-point
// contraction (see CMakeLists.txt).

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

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
    int pad = 0;                       // edge pixels the taps may reach before the first one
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

// Where each of `width` output columns from `left` on reads, and with which mask. Positions
// count from the left edge of the source widened by `pad` repeated pixels, as
// libvips' do; they are the same on every row.
struct Columns {
    std::vector<int> start;  // from `first`
    std::vector<int> phase;
    int first = 0;
    int span = 0;  // planar samples one row needs
};

Columns columnsFor(const ReduceParams& params, int left, int width)
{
    Columns c;
    c.start.resize(size_t(width));
    c.phase.resize(size_t(width));
    double X = (left + 0.5) * params.shrink - 0.5 - params.offset;
    int first = INT_MAX;
    int end = INT_MIN;
    for (int x = 0; x < width; x++) {
        c.start[x] = int(X);
        const int sx = int(X * kPhases * 2);
        c.phase[x] = ((sx & (kPhases * 2 - 1)) + 1) >> 1;
        first = std::min(first, c.start[x]);
        end = std::max(end, c.start[x] + params.points);
        X += params.shrink;
    }
    for (int& x : c.start)
        x -= first;
    c.first = first;
    c.span = end - first;
    return c;
}

// The source columns one row of `columns` reads, edge columns standing in for those
// outside the image.
std::pair<int, int> sourceColumns(const ReduceParams& params, const Columns& columns, int sourceWidth)
{
    return {std::clamp(columns.first - params.pad, 0, sourceWidth - 1),
            std::clamp(columns.first + columns.span - 1 - params.pad, 0, sourceWidth - 1)};
}

// Reduces one row. `row` points at source column `left` (see sourceColumns); `planes`
// holds bands * (span + paddedPoints) samples, the padding zeroed.
void reduceRow(const ReduceParams& params, const Columns& columns, const unsigned char* row, int left,
               int sourceWidth, int bands, short* planes, unsigned char* out)
{
    const int span = columns.span;
    const size_t planeSize = size_t(span) + params.paddedPoints;
    // Planar sample i is source column from + i, the nearest edge column outside the image.
    const int from = columns.first - params.pad;
    const int insideFrom = std::clamp(-from, 0, span);
    const int insideTo = std::clamp(sourceWidth - from, insideFrom, span);
    for (int z = 0; z < bands; z++) {
        if (insideFrom > 0)  // then left is column 0
            std::fill_n(planes + z * planeSize, insideFrom, short(row[z]));
        if (insideTo < span)  // then the row reaches the last column
            std::fill(planes + z * planeSize + insideTo, planes + z * planeSize + span,
                      short(row[(sourceWidth - 1 - left) * bands + z]));
    }
    const unsigned char* inside = row + (from + insideFrom - left) * bands;
    short* into = planes + insideFrom;
    const int count = insideTo - insideFrom;
    switch (bands) {
    case 1: splitBands<1>(into, planeSize, inside, count); break;
    case 2: splitBands<2>(into, planeSize, inside, count); break;
    case 3: splitRgb(into, planeSize, inside, count); break;
    default: splitBands<4>(into, planeSize, inside, count); break;
    }
    const int width = int(columns.start.size());
    for (int z = 0; z < bands; z++)
        reducePlane(out + z, bands, planes + z * planeSize, columns.start.data(), columns.phase.data(), width,
                    params.masks.data(), params.paddedPoints);
}

// The taps and offset of a Lanczos-3 reduce by `shrink` (1 < shrink < 4 after any box
// shrink) that invents `extra` pixels at the edges, exactly as libvips works them out.
ReduceParams reduceGeometry(double shrink, double extra)
{
    ReduceParams params;
    params.shrink = shrink;
    params.points = lanczosPoints(shrink);
    if (params.points > kMaximumPoints)
        throw vips::VError("Lanczos reduce: reduce factor too large");
    params.paddedPoints = (params.points + 7) / 8 * 8;
    params.offset = (1 + extra) / 2.0 - 1;
    params.pad = int(std::ceil(params.points / 2.0)) - 1;
    return params;
}

// The same with the 12-bit masks of the horizontal pass.
ReduceParams reduceParams(double shrink, double extra)
{
    ReduceParams params = reduceGeometry(shrink, extra);
    params.masks.assign(size_t(kPhases + 1) * params.paddedPoints, 0);
    std::vector<double> mask(size_t(params.points));
    for (int x = 0; x < kPhases + 1; x++) {
        lanczosMask(mask.data(), shrink, double(float(x) / kPhases));
        for (int i = 0; i < params.points; i++) {
            const int fixed = int(mask[i] * (1 << kFixedShift));
            // Only a shrink below one could make a tap this heavy.
            if (fixed < SHRT_MIN || fixed > SHRT_MAX)
                throw vips::VError("Lanczos reduce: mask out of range");
            params.masks[size_t(x) * params.paddedPoints + i] = short(fixed);
        }
    }
    return params;
}

int generate(VipsRegion* outRegion, void* seq, void* a, void* b, gboolean*)
{
    auto* ir = static_cast<VipsRegion*>(seq);
    const auto* in = static_cast<const VipsImage*>(a);
    const auto& params = *static_cast<const ReduceParams*>(b);
    const VipsRect* r = &outRegion->valid;
    const int bands = in->Bands;

    const Columns columns = columnsFor(params, r->left, r->width);
    const auto [left, right] = sourceColumns(params, columns, in->Xsize);
    VipsRect s{left, r->top, right - left + 1, r->height};
    if (vips_region_prepare(ir, &s))
        return -1;
    std::vector<short> planes((size_t(columns.span) + params.paddedPoints) * bands, 0);
    for (int y = 0; y < r->height; y++) {
        reduceRow(params, columns, VIPS_REGION_ADDR(ir, left, r->top + y), left, in->Xsize, bands, planes.data(),
                  VIPS_REGION_ADDR(outRegion, r->left, r->top + y));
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

    auto params = std::make_unique<ReduceParams>(reduceParams(shrink, extra));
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

namespace {

// libvips' 2.6 fixed-point form of a mask: rounded taps whose sum is the rounded sum.
void toFixedPoint(const double* in, int* out, int n, int scale)
{
    double fsum = 0.0;
    for (int i = 0; i < n; i++)
        fsum += in[i];
    const int target = int(std::rint(fsum * scale));
    double high = scale + (n + 1) / 2;
    double low = scale - (n + 1) / 2;
    int sum = 0;
    do {
        const double guess = (high + low) / 2.0;
        for (int i = 0; i < n; i++)
            out[i] = int(std::rint(in[i] * guess));
        sum = 0;
        for (int i = 0; i < n; i++)
            sum += out[i];
        if (sum == target)
            break;
        if (sum < target)
            low = guess;
        if (sum > target)
            high = guess;
    } while (high - low > 0.01);
    if (sum != target) {
        const int eachError = (target - sum) / n;
        const int extraError = (target - sum) % n;
        const int direction = extraError > 0 ? 1 : -1;
        for (int i = 0; i < n; i++)
            out[i] += eachError;
        for (int i = 0; i < std::abs(extraError); i++)
            out[i] += direction;
    }
}

// One output row of the vertical reduce, as libvips' vector path computes it: 16-bit
// products of the samples and the 2.6 taps, added with saturation from 32, shifted by 6
// and clipped to 0..255.
void reduceColumns(const unsigned char* const* rows, const short* taps, int points, int count, unsigned char* out)
{
    int e = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; e + 16 <= count; e += 16) {
        __m128i lo = _mm_set1_epi16(32);
        __m128i hi = lo;
        for (int i = 0; i < points; i++) {
            const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + e));
            const __m128i tap = _mm_set1_epi16(taps[i]);
            lo = _mm_adds_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(samples, zero), tap));
            hi = _mm_adds_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(samples, zero), tap));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + e),
                         _mm_packus_epi16(_mm_srai_epi16(lo, 6), _mm_srai_epi16(hi, 6)));
    }
#endif
    for (; e < count; e++) {
        int sum = 32;
        for (int i = 0; i < points; i++)
            sum = std::clamp(sum + int(short(rows[i][e] * taps[i])), SHRT_MIN, SHRT_MAX);
        out[e] = static_cast<unsigned char>(std::clamp(sum >> 6, 0, UCHAR_MAX));
    }
}

// libjpeg reports errors and warnings here; either ends the work (a warning would make
// libvips' output differ or fail).
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void failJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        failJpeg(info);
}

// The encoder's output, gathered into our own buffer: nothing libjpeg allocates outlives it.
struct ByteArrayDestination {
    jpeg_destination_mgr manager{};
    QByteArray* bytes = nullptr;
    unsigned char chunk[16384];

    static ByteArrayDestination& of(j_compress_ptr info)
    {
        return *reinterpret_cast<ByteArrayDestination*>(info->dest);
    }
    static void start(j_compress_ptr info)
    {
        ByteArrayDestination& d = of(info);
        d.manager.next_output_byte = d.chunk;
        d.manager.free_in_buffer = sizeof d.chunk;
    }
    static boolean flush(j_compress_ptr info)
    {
        ByteArrayDestination& d = of(info);
        d.bytes->append(reinterpret_cast<const char*>(d.chunk), qsizetype(sizeof d.chunk));
        start(info);
        return TRUE;
    }
    static void finish(j_compress_ptr info)
    {
        ByteArrayDestination& d = of(info);
        d.bytes->append(reinterpret_cast<const char*>(d.chunk), qsizetype(sizeof d.chunk - d.manager.free_in_buffer));
    }
};

struct StreamState {
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    bool sourceMade = false;
    bool targetMade = false;
    ByteArrayDestination destination;
    QByteArray encoded;

    ~StreamState()
    {
        if (sourceMade)
            jpeg_destroy_decompress(&source);
        if (targetMade)
            jpeg_destroy_compress(&target);
    }
};

// Everything with a destructor lives here, made before the jump point, so that a jump out
// of libjpeg skips no destructor.
struct StreamBuffers {
    ReduceParams across;
    ReduceParams down;  // its taps are the 2.6 ones in verticalMasks
    Columns columns;
    std::vector<double> mask;
    std::vector<int> fixed;
    std::vector<short> verticalMasks;
    std::vector<unsigned char> ring;        // the last decoded rows
    std::vector<const unsigned char*> taps;  // rows of one vertical window
    std::vector<unsigned char> vertical;    // one row after the vertical reduce
    std::vector<unsigned char> output;      // one finished row
    std::vector<short> planes;
};

bool streamShrink(const QByteArray& jpeg, int factor, int quality, StreamState& state, StreamBuffers& b,
                  JpegFailure& failure)
{
    if (setjmp(failure.jump))
        return false;

    jpeg_decompress_struct& in = state.source;
    in.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = failJpeg;
    failure.manager.emit_message = onJpegMessage;
    jpeg_create_decompress(&in);
    state.sourceMade = true;
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    if (in.num_components != 3 || in.out_color_space != JCS_RGB)
        return false;
    jpeg_start_decompress(&in);
    const int width = int(in.output_width);
    const int height = int(in.output_height);
    const int rowBytes = width * 3;

    // The sizes, offsets and masks libvips' resize gives a whole-number shrink.
    const int outWidth = int(double(width) / factor + 0.5);
    const int outHeight = int(double(height) / factor + 0.5);
    if (outWidth <= 0 || outHeight <= 0)
        return false;
    if (factor > 1) {
        b.across = reduceParams(factor, outWidth * double(factor) - width);
        b.columns = columnsFor(b.across, 0, outWidth);
        b.planes.assign((size_t(b.columns.span) + b.across.paddedPoints) * 3, 0);
        b.down = reduceGeometry(factor, outHeight * double(factor) - height);
        const int n = b.down.points;
        b.verticalMasks.resize(size_t(kPhases + 1) * n);
        b.mask.resize(size_t(n));
        b.fixed.resize(size_t(n));
        for (int y = 0; y < kPhases + 1; y++) {
            lanczosMask(b.mask.data(), factor, double(float(y) / kPhases));
            toFixedPoint(b.mask.data(), b.fixed.data(), n, 64);
            for (int i = 0; i < n; i++)
                b.verticalMasks[size_t(y) * n + i] = short(b.fixed[i]);
        }
    }
    const int points = factor > 1 ? b.down.points : 1;

    jpeg_compress_struct& out = state.target;
    out.err = &failure.manager;
    jpeg_create_compress(&out);
    state.targetMade = true;
    state.destination.bytes = &state.encoded;
    state.destination.manager.init_destination = ByteArrayDestination::start;
    state.destination.manager.empty_output_buffer = ByteArrayDestination::flush;
    state.destination.manager.term_destination = ByteArrayDestination::finish;
    out.dest = &state.destination.manager;
    out.image_width = JDIMENSION(outWidth);
    out.image_height = JDIMENSION(outHeight);
    out.input_components = 3;
    out.in_color_space = JCS_RGB;
    jpeg_set_defaults(&out);
    out.optimize_coding = FALSE;
    jpeg_set_quality(&out, quality, TRUE);
    if (quality >= 90) {
        for (int i = 0; i < 3; i++) {
            out.comp_info[i].h_samp_factor = 1;
            out.comp_info[i].v_samp_factor = 1;
        }
    }
    out.write_JFIF_header = FALSE;
    jpeg_start_compress(&out, TRUE);

    const int ringRows = points + 1;
    b.ring.resize(size_t(ringRows) * rowBytes);
    b.taps.resize(size_t(points));
    b.vertical.resize(size_t(rowBytes));
    b.output.resize(size_t(outWidth) * 3);
    int decoded = 0;
    const auto rowAt = [&](int y) { return b.ring.data() + size_t(y % ringRows) * rowBytes; };
    const auto decodeThrough = [&](int y) {
        while (decoded <= y) {
            JSAMPROW row = rowAt(decoded);
            jpeg_read_scanlines(&in, &row, 1);
            ++decoded;
        }
    };
    for (int y = 0; y < outHeight; y++) {
        const unsigned char* reduced;
        if (factor > 1) {
            const double Y = (y + 0.5) * factor - 0.5 - b.down.offset;
            const int top = int(Y) - b.down.pad;
            const int sy = int(Y * kPhases * 2);
            const int phase = ((sy & (kPhases * 2 - 1)) + 1) >> 1;
            decodeThrough(std::clamp(top + points - 1, 0, height - 1));
            for (int i = 0; i < points; i++)
                b.taps[i] = rowAt(std::clamp(top + i, 0, height - 1));
            reduceColumns(b.taps.data(), b.verticalMasks.data() + size_t(phase) * points, points, rowBytes,
                          b.vertical.data());
            reduceRow(b.across, b.columns, b.vertical.data(), 0, width, 3, b.planes.data(), b.output.data());
            reduced = b.output.data();
        } else {
            decodeThrough(y);
            reduced = rowAt(y);
        }
        JSAMPROW row = const_cast<unsigned char*>(reduced);
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    // Rows after the last one used are still read, so that a damaged end is noticed.
    decodeThrough(height - 1);
    jpeg_finish_decompress(&in);
    return true;
}

}  // namespace

std::optional<ShrunkJpeg> shrinkJpegByWholeFactor(const QByteArray& jpeg, int factor, int quality)
{
    if (factor < 1 || factor > 3 || jpeg.isEmpty())
        return std::nullopt;
    StreamState state;
    StreamBuffers buffers;
    JpegFailure failure{};
    try {
        if (!streamShrink(jpeg, factor, quality, state, buffers, failure) || state.encoded.isEmpty())
            return std::nullopt;
    } catch (const vips::VError&) {
        return std::nullopt;
    }
    return ShrunkJpeg{std::move(state.encoded), int(state.target.image_width), int(state.target.image_height)};
}

}  // namespace quorvane
