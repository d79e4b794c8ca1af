/*
 * Compares two faster image paths with plain libvips, byte for byte: a horizontal Lanczos
 * reduction against reduceh, and JPEG derivatives against the thumbnail routine. Seeded noise
 * images are encoded in memory and go through both the code under test and a reference helper, and
 * the resulting bytes must match. Other tests cover input that the fast paths turn down and
 * damaged input. The last one works on two process-wide caches, so it empties the picture cache
 * before the steps that depend on what it holds.
 */
#include "rendering/LanczosReduce.h"
#include "rendering/ImageOptimizer.h"

#include "RenderingTestImages.h"
#include "common/TestSupport.h"
#include "pdf/PortfolioPdfRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Fine grain over a gradient, so that a tap weight or a rounding off by one shows.
vips::VImage grainy(int width, int height, int bands, int seed = 1)
{
    ensureImageLibrary();
    // Band 0 of xyz is the x coordinate, so this climbs from 0 at the left to just under 255: at
    // width 100 the last column is 99 * 2.55 = 252.45.
    const vips::VImage ramp = vips::VImage::xyz(width, height)[0] * (255.0 / width);
    vips::VImage image;
    for (int b = 0; b < bands; ++b) {
        // A fixed seed repeats the same grain on every run, and adding b gives the bands different
        // grain, so mixed-up bands would show.
        const vips::VImage noise = vips::VImage::gaussnoise(
            width, height, vips::VImage::option()->set("sigma", 60.0)->set("mean", 128.0)->set("seed", seed + b));
        // The cast clips to 0..255, which the tails of the noise can exceed.
        const vips::VImage band = (noise * 0.7 + ramp * 0.3).cast(VIPS_FORMAT_UCHAR);
        image = b == 0 ? band : image.bandjoin(band);
    }
    // One and two bands are tagged as greyscale, three and four as sRGB. Rendering to memory here
    // means later reads take finished pixels instead of running the noise pipeline again.
    return image.copy(vips::VImage::option()->set("interpretation", bands >= 3 ? VIPS_INTERPRETATION_sRGB
                                                                               : VIPS_INTERPRETATION_B_W))
        .copy_memory();
}

// Copies the raw samples out, without header or metadata. libvips allocates the buffer with GLib
// and hands it over, so it is released with g_free once QByteArray has its own copy.
QByteArray pixels(const vips::VImage& image)
{
    size_t length = 0;
    void* data = image.write_to_memory(&length);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
    g_free(data);
    return bytes;
}

// The reference for reduceHorizontally. With a gap of 2, libvips box-shrinks by a whole factor
// first and leaves the kernel a shrink of at least 2: 9.7 becomes a box of 4 and a remainder of
// about 2.43.
vips::VImage libraryReduce(const vips::VImage& in, double shrink)
{
    return in.reduceh(shrink, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3)->set("gap", 2.0));
}

// What the derivative was before the JPEG shortcut: libvips' thumbnail routine alone.
QByteArray thumbnailDerivative(const QByteArray& source, const ImageDerivativePreset& preset)
{
    const vips::VImage header = decode(source);
    const int longEdge = std::max(header.width(), header.height());
    // Caps the target at the source's own long edge when enlarging is off: an 1800 px source with
    // a limit of 2000 gives 1800.
    const int target = preset.preventUpscaling ? std::min(int(preset.maxLongEdge), longEdge) : int(preset.maxLongEdge);
    // Width and height get the same target, so the image is fitted into a square and its longer
    // edge decides the scale. fail_on makes a truncated source an error instead of a partly grey
    // picture.
    vips::VOption* options = vips::VImage::option()
                                 ->set("height", target)
                                 ->set("size", preset.preventUpscaling ? VIPS_SIZE_DOWN : VIPS_SIZE_BOTH)
                                 ->set("option_string", "fail_on=truncated");
    // Only a source that carries a profile is converted through ICC.
    if (vips_image_get_typeof(header.get_image(), VIPS_META_ICC_NAME))
        options->set("export_profile", "srgb")->set("intent", VIPS_INTENT_RELATIVE);
    // With no free function the blob merely borrows the bytes of source, which must stay alive
    // until the pixels have been computed.
    VipsBlob* blob = vips_blob_new(nullptr, source.constData(), size_t(source.size()));
    vips::VImage thumb = vips::VImage::thumbnail_buffer(blob, target, options);
    // A greyscale thumbnail becomes three-band sRGB here, so the JPEG is written in colour.
    if (thumb.interpretation() != VIPS_INTERPRETATION_sRGB)
        thumb = thumb.colourspace(VIPS_INTERPRETATION_sRGB);
    // libvips evaluates lazily; this forces the decode and resize while the blob still exists.
    // Releasing the blob first would leave the pipeline to read from it later.
    thumb = thumb.copy_memory();
    vips_area_unref(VIPS_AREA(blob));
    // Rounded, because a fraction times 100 can land just below the whole number and a plain cast
    // would lose one.
    const int q = int(std::lround(preset.quality * 100));
    return encode(thumb, ".jpg", vips::VImage::option()->set("Q", q)->set("strip", true));
}

}  // namespace

TEST(HorizontalReduce, GivesTheLibrarysPixelsForEachShrinkAndBandCount)
{
    struct Case {
        int width;
        int bands;
        double shrink;
    };
    // Whole and fractional shrinks, odd widths, one where the output width rounds down,
    // and shrinks of 4 and more, which start with a box shrink.
    const Case cases[] = {
        {640, 3, 2.0},  {641, 3, 2.0},   {1999, 3, 3.0}, {997, 3, 2.37}, {500, 3, 1.0001}, {800, 3, 1.5},
        {1200, 3, 3.999}, {1200, 3, 4.6}, {2500, 3, 9.7}, {333, 1, 2.0},  {333, 1, 1.73},  {420, 4, 2.5},
        {421, 2, 3.3},  {17, 3, 2.0},    {9, 3, 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.bands << " bands, shrink " << c.shrink);
        const vips::VImage in = grainy(c.width, 37, c.bands);
        const vips::VImage expected = libraryReduce(in, c.shrink).copy_memory();
        const vips::VImage actual = reduceHorizontally(in, c.shrink).copy_memory();
        // Sizes are checked first and end the test on a mismatch, since equal byte counts alone
        // would not prove the same shape.
        ASSERT_EQ(actual.width(), expected.width());
        ASSERT_EQ(actual.height(), expected.height());
        ASSERT_EQ(actual.bands(), expected.bands());
        EXPECT_TRUE(pixels(actual) == pixels(expected));
    }
}

TEST(HorizontalReduce, AnAreaAwayFromTheLeftEdgeMatchesToo)
{
    // Regions that start inside the row take their positions from their own left edge.
    const vips::VImage in = grainy(1501, 64, 3, 7);
    for (const double shrink : {2.0, 2.61}) {
        SCOPED_TRACE(shrink);
        // The area is in output coordinates and has to fit the narrower result: 1501 / 2.61 is
        // about 575 columns, and the area ends at 211 + 300 = 511.
        const vips::VImage expected = libraryReduce(in, shrink).extract_area(211, 5, 300, 40).copy_memory();
        const vips::VImage actual = reduceHorizontally(in, shrink).extract_area(211, 5, 300, 40).copy_memory();
        EXPECT_TRUE(pixels(actual) == pixels(expected));
    }
}

TEST(HorizontalReduce, RefusesWhatItCannotReduce)
{
    const vips::VImage in = grainy(100, 10, 3);
    // The three refusals are a shrink below 1, which would enlarge, 16-bit samples, and a shrink
    // that leaves 100 / 1000 = 0.1 of a pixel. The error must come from the call itself, as no
    // pixels are requested here.
    EXPECT_THROW(reduceHorizontally(in, 0.5), vips::VError);
    EXPECT_THROW(reduceHorizontally(in.cast(VIPS_FORMAT_USHORT), 2.0), vips::VError);
    EXPECT_THROW(reduceHorizontally(in, 1000.0), vips::VError);
}

TEST(ImageOptimizerDerive, JpegDerivativesAreByteForByteTheThumbnailRoutines)
{
    const vips::VImage photo = grainy(1800, 1200, 3, 3);
    // The stored pixels are 1200 by 1800, and orientation 6 asks for a quarter turn on display, so
    // the long edge lies across once upright.
    vips::VImage rotated = photo.rot90().copy();
    rotated.set("orientation", 6);
    // Converts the pixels to P3 and attaches that profile, which is the input for the ICC branch
    // of thumbnailDerivative.
    const vips::VImage p3 = photo.icc_transform(
        "p3", vips::VImage::option()->set("input_profile", "srgb")->set("embedded", false)->set("intent", VIPS_INTENT_RELATIVE));
    // 1800 / 777 is about 2.32, so this preset never gives a whole-number shrink.
    ImageDerivativePreset odd = ImageDerivativePreset::web();
    odd.maxLongEdge = 777;
    // 1800 / 100 is 18; loading at one eighth gives 225 px and leaves 2.25 for the reduce.
    ImageDerivativePreset small = ImageDerivativePreset::web();
    small.maxLongEdge = 100;  // shrink-on-load by 8, then a reduce
    ImageDerivativePreset larger = ImageDerivativePreset::print();
    larger.maxLongEdge = 2400;
    larger.preventUpscaling = false;  // an enlargement stays with the thumbnail routine

    struct Case {
        const char* name;
        QByteArray source;
        ImageDerivativePreset preset;
    };
    const Case cases[] = {
        {"web", encode(photo, ".jpg"), ImageDerivativePreset::web()},
        {"print, never enlarged", encode(photo, ".jpg"), ImageDerivativePreset::print()},
        {"fractional shrink", encode(photo, ".jpg"), odd},
        {"shrink on load", encode(photo, ".jpg"), small},
        {"enlarged", encode(photo, ".jpg"), larger},
        {"portrait by orientation", encode(rotated, ".jpg"), odd},
        {"embedded profile", encode(p3, ".jpg"), odd},
        {"greyscale", encode(photo[1].copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W)), ".jpg"), odd},
        {"PNG", encode(photo, ".png"), odd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = thumbnailDerivative(c.source, c.preset);
        // One thread each streams whole-number shrinks outside libvips.
        for (const int threads : {0, 1}) {
            SCOPED_TRACE(threads);
            const DerivedImageResult result = ImageOptimizer().derive(c.source, c.preset, threads);
            EXPECT_TRUE(result.data == expected);
            // The reported size is checked against the encoded file, as equal bytes say nothing
            // about the width and height fields.
            const vips::VImage decoded = decode(result.data);
            EXPECT_EQ(decoded.width(), result.width);
            EXPECT_EQ(decoded.height(), result.height);
        }
    }
}

TEST(ImageOptimizerDerive, WholeNumberShrinksStreamToTheThumbnailRoutinesBytes)
{
    const auto preset = [](double longEdge, double quality) {
        ImageDerivativePreset p = ImageDerivativePreset::print();
        p.maxLongEdge = longEdge;
        p.quality = quality;
        return p;
    };
    // factor has to agree with the preset, as the streamed call takes the factor and the reference
    // takes the long edge: 1800 / 900 is 2. With a limit of 2000 nothing is enlarged, so the
    // factor is 1.
    struct Case {
        const char* name;
        vips::VImage image;
        const char* options;
        ImageDerivativePreset preset;
        int factor;
    };
    const vips::VImage photo = grainy(1800, 1200, 3, 11);
    const Case cases[] = {
        {"halved", photo, "", preset(900, 0.88), 2},
        {"a third", photo, "", preset(600, 0.82), 3},
        {"kept size, re-encoded", photo, "", preset(2000, 0.82), 1},
        {"odd height rounds", grainy(1800, 1201, 3, 12), "", preset(900, 0.88), 2},
        {"portrait, a third", grainy(1203, 1800, 3, 13), "", preset(600, 0.82), 3},
        {"no chroma subsampling at 0.9", photo, "", preset(900, 0.9), 2},
        {"progressive source", photo, "[interlace]", preset(600, 0.88), 3},
        {"narrow strip", grainy(1800, 7, 3, 14), "", preset(900, 0.88), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options join the suffix, as in ".jpg[interlace]", the form in which libvips takes
        // saver options.
        const QByteArray source = encode(c.image, (std::string(".jpg") + c.options).c_str());
        const int quality = int(std::lround(c.preset.quality * 100));
        const std::optional<ShrunkJpeg> streamed = shrinkJpegByWholeFactor(source, c.factor, quality);
        // Without this check a refusal could go unnoticed, because derive would still give the
        // right bytes through the library.
        ASSERT_TRUE(streamed.has_value());
        const QByteArray expected = thumbnailDerivative(source, c.preset);
        EXPECT_TRUE(streamed->data == expected);
        const DerivedImageResult derived = ImageOptimizer().derive(source, c.preset, 1);
        EXPECT_TRUE(derived.data == expected);
        EXPECT_EQ(derived.width, streamed->width);
        EXPECT_EQ(derived.height, streamed->height);
    }
}

TEST(ImageOptimizerDerive, WhatCannotStreamIsLeftToTheLibrary)
{
    const vips::VImage photo = grainy(600, 400, 3, 21);
    const QByteArray jpeg = encode(photo, ".jpg");
    // 600 by 400 divides evenly by 4, so it is the factor that is refused here and not a
    // remainder. A refusal is an empty result, not an exception.
    EXPECT_FALSE(shrinkJpegByWholeFactor(jpeg, 4, 88));
    EXPECT_FALSE(shrinkJpegByWholeFactor(encode(photo[0], ".jpg"), 2, 88)) << "greyscale";
    EXPECT_FALSE(shrinkJpegByWholeFactor(encode(photo, ".png"), 2, 88));
    EXPECT_FALSE(shrinkJpegByWholeFactor(jpeg.left(jpeg.size() / 2), 2, 88)) << "libjpeg warns of the early end";

    // A damaged source still fails to decode, as through the library.
    ImageDerivativePreset half = ImageDerivativePreset::print();
    // 600 / 300 is a shrink of 2 on one thread, so the streaming route applies and the truncated
    // data has to fail beyond it too.
    half.maxLongEdge = 300;
    try {
        ImageOptimizer().derive(jpeg.left(jpeg.size() / 2), half, 1);
        // Reached only if nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "a truncated source gave a derivative";
    } catch (const ImageDeriverException& e) {
        EXPECT_EQ(e.error(), ImageDeriverError::decodeFailed);
    }
}

TEST(ImageOptimizerDerive, AThreadCapGivesTheSameBytes)
{
    const QByteArray source = encode(grainy(1600, 1000, 3, 5), ".jpg");
    const DerivedImageResult free = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    EXPECT_EQ(ImageOptimizer().derive(source, ImageDerivativePreset::web(), 1), free);
    // However many jobs share the cores, each must keep at least one thread.
    EXPECT_GE(derivativeThreadsEach(1), 1);
    EXPECT_GE(derivativeThreadsEach(1000), 1);
}

// The picker's derivatives are made ahead one per core, each on a single thread, and each
// with the page picture its artwork's thumbnail wants: both must be the bytes made without
// them.
TEST(DerivativesAhead, WhatIsMadeAheadHasTheBytesOfWhatItStandsFor)
{
    DerivativesAhead& ahead = DerivativesAhead::shared();
    PreparedJpegCache& pictures = PreparedJpegCache::shared();
    PortfolioPdfRenderer page;
    page.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    // The edge and quality are part of the cache lookup below, so they are taken from the page's
    // own policy, with the quality rounded to a whole percentage.
    const int edge = int(*page.imagePreparationPolicy.maxLongEdge);
    const int quality = int(std::lround(*page.imagePreparationPolicy.jpegQuality * 100));
    // Kept at its size (streamed), and reduced by libvips.
    for (const QSize size : {QSize(1800, 1200), QSize(2400, 1600)}) {
        SCOPED_TRACE(size.width());
        const QByteArray source = encode(grainy(size.width(), size.height(), 3, size.width()), ".jpg");
        // The reference derivative is made before anything is prepared for this source.
        const DerivedImageResult web = ImageOptimizer().derive(source, ImageDerivativePreset::web());
        pictures.removeAll();
        const std::optional<QByteArray> picture = page.jpegReencodedData(web.data);
        ASSERT_TRUE(picture);
        // Emptied again, so that the picture waited for below cannot be the reference just made.
        pictures.removeAll();

        ahead.prepare(source, ImageDerivativePreset::web());
        EXPECT_TRUE(ImageOptimizer().derive(source, ImageDerivativePreset::web()) == web);
        // The picture is made in the background and may arrive after the derivative, hence the
        // wait. It is looked up by the derivative's bytes, so this also relies on those being
        // identical.
        ASSERT_TRUE(test::waitUntil([&] { return pictures.jpeg(web.data, edge, quality).has_value(); }));
        EXPECT_TRUE(*pictures.jpeg(web.data, edge, quality) == *picture);
    }
}
