/*
 * Exercises the making of web and print JPEGs from image bytes, together with the type and size
 * queries that go before it. Sources are built in memory, mostly from a marker image whose corners
 * differ in colour, so turns, mirrorings and colour errors show up in a few sampled pixels. Bad
 * input is sorted by how far it gets: an unrecognized type, a header without a usable size, or
 * pixels that cannot be decoded. The last test covers results prepared ahead in a shared store,
 * which derive takes out when bytes and preset match.
 */
#include "rendering/ImageOptimizer.h"

#include "RenderingTestImages.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Turns the expected exception into a value that tests can compare. Other exception types pass
// through and fail the test.
ImageDeriverError deriveError(const QByteArray& bytes, const ImageDerivativePreset& preset = ImageDerivativePreset::web())
{
    try {
        ImageOptimizer().derive(bytes, preset);
    } catch (const ImageDeriverException& e) {
        return e.error();
    }
    // Reached only when derive returned normally. The failure is recorded without stopping the
    // test, and the value returned below is one that no test here expects.
    ADD_FAILURE() << "derive did not throw";
    return ImageDeriverError::encodeFailed;
}

// The stored image that shows `upright` once EXIF orientation `o` is applied.
vips::VImage storedFor(const vips::VImage& upright, int o)
{
    // Each case undoes the turn that its orientation asks for. Values 2 to 5 and 7 are their own
    // inverses, while 6 and 8 undo each other. From 5 upwards the sides swap: an upright 600 x 400
    // is stored as 400 x 600.
    switch (o) {
    case 2: return upright.fliphor();
    case 3: return upright.rot180();
    case 4: return upright.flipver();
    case 5: return upright.rot90().fliphor();           // transpose
    case 6: return upright.rot270();                    // shown turned 90 degrees clockwise
    case 7: return upright.rot90().fliphor().rot180();  // transverse
    case 8: return upright.rot90();
    default: return upright;
    }
}

// Predicts the first luminance entry a JPEG of this quality carries, so a test can read the
// quality back from the bytes. For 0.82, q is 82, the scale is 36 and (576 + 50) / 100 gives 6;
// for 0.88 the scale is 24 and the entry is 4.
int expectedQuantizer(double quality)
{
    // libjpeg's scaling of the standard luminance table, whose first entry is 16.
    const int q = int(std::lround(quality * 100));
    // The two formulas meet at 50, where the scale is 100 and the table is unchanged. The quality
    // must round to at least 1, because the lower branch divides by it.
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    // At quality 100 the scale is 0 and the division gives 0, which is no valid quantizer, hence
    // the floor of 1.
    return std::max(1, (16 * scale + 50) / 100);
}

}  // namespace

// Pins the numbers of both recipes, so a change of size, quality or version cannot pass unnoticed.
TEST(ImageOptimizerPresets, AreTheTwoRecipes)
{
    const ImageDerivativePreset web = ImageDerivativePreset::web();
    EXPECT_EQ(web.kind, ImageDerivativeKind::web);
    EXPECT_EQ(web.version, 1);
    EXPECT_EQ(web.maxLongEdge, 2000);
    EXPECT_EQ(web.quality, 0.82);
    EXPECT_EQ(web.mimeType, "image/jpeg");
    EXPECT_TRUE(web.preventUpscaling);
    const ImageDerivativePreset print = ImageDerivativePreset::print();
    EXPECT_EQ(print.kind, ImageDerivativeKind::print);
    EXPECT_EQ(print.version, 1);
    EXPECT_EQ(print.maxLongEdge, 3000);
    EXPECT_EQ(print.quality, 0.88);
    EXPECT_TRUE(print.preventUpscaling);
}

TEST(ImageOptimizerFileExtension, MapsKnownTypesCaseInsensitivelyAndDefaultsToJpg)
{
    const ImageOptimizer optimizer;
    // The whole string has to match apart from case: a leading space is enough to fall back to
    // jpg. WebP has no extension of its own here, and a null string and an absent one both take
    // the fallback.
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {QStringLiteral("image/jpeg"), "jpg"}, {QStringLiteral("image/jpg"), "jpg"},
        {QStringLiteral("image/png"), "png"},  {QStringLiteral("IMAGE/PNG"), "png"},
        {QStringLiteral("image/heic"), "heic"}, {QStringLiteral("image/heif"), "heif"},
        {QStringLiteral("image/tiff"), "tiff"}, {QStringLiteral("image/GIF"), "gif"},
        {QStringLiteral("image/webp"), "jpg"},  {QStringLiteral(" image/png"), "jpg"},
        {QString(), "jpg"},                      {std::nullopt, "jpg"},
    };
    for (const auto& [mime, extension] : cases)
        EXPECT_EQ(optimizer.fileExtension(mime), extension) << (mime ? mime->toStdString() : "none");
}

TEST(ImageOptimizerDerive, ReducesLargeJpegToEachPresetsLongEdge)
{
    const QByteArray source = encode(markerImage(4000, 3000), ".jpg");
    const ImageOptimizer optimizer;

    // The long edge sets the factor for both sides: 2000 / 4000 halves the height to 1500, and for
    // print 3000 / 4000 gives 2250.
    const DerivedImageResult web = optimizer.derive(source, ImageDerivativePreset::web());
    EXPECT_EQ(web.width, 2000);
    EXPECT_EQ(web.height, 1500);
    EXPECT_EQ(web.kind, ImageDerivativeKind::web);
    EXPECT_EQ(web.presetVersion, 1);
    EXPECT_EQ(web.mimeType, "image/jpeg");
    EXPECT_EQ(optimizer.mimeType(web.data), "image/jpeg");
    // The reported size is only a claim, so the bytes are decoded to see that the picture really
    // has it.
    const vips::VImage decoded = decode(web.data);
    EXPECT_EQ(decoded.width(), 2000);
    EXPECT_EQ(decoded.height(), 1500);
    // The entry is 6 for web and 4 for print, so swapping the two qualities would be caught.
    EXPECT_EQ(firstLumaQuantizer(web.data), expectedQuantizer(0.82));

    const DerivedImageResult print = optimizer.derive(source, ImageDerivativePreset::print());
    EXPECT_EQ(print.width, 3000);
    EXPECT_EQ(print.height, 2250);
    EXPECT_EQ(print.kind, ImageDerivativeKind::print);
    EXPECT_EQ(firstLumaQuantizer(print.data), expectedQuantizer(0.88));
    EXPECT_EQ(optimizer.imageMetadata(print.data), std::make_pair(qint64(3000), qint64(2250)));
}

TEST(ImageOptimizerDerive, NeverEnlargesButReencodes)
{
    // Quality 98 gives the source a first quantizer of 1, well away from the 6 and 4 of the
    // presets. Passing the source through because it is already small enough would therefore fail
    // the check below.
    const QByteArray source = encode(markerImage(1200, 800), ".jpg", vips::VImage::option()->set("Q", 98));
    for (const ImageDerivativePreset& preset : {ImageDerivativePreset::web(), ImageDerivativePreset::print()}) {
        const DerivedImageResult result = ImageOptimizer().derive(source, preset);
        EXPECT_EQ(result.width, 1200);
        EXPECT_EQ(result.height, 800);
        EXPECT_NE(result.data, source);
        EXPECT_EQ(firstLumaQuantizer(result.data), expectedQuantizer(preset.quality));
    }
}

// With the guard off, 300 x 200 grows by 600 / 300 = 2. The fraction in the limit checks that it
// is cut off and not rounded up to 601.
TEST(ImageOptimizerDerive, EnlargesOnlyWhenAllowed)
{
    const QByteArray source = encode(markerImage(300, 200), ".png");
    ImageDerivativePreset preset = ImageDerivativePreset::web();
    preset.maxLongEdge = 600.9;  // truncated to 600
    preset.preventUpscaling = false;
    const DerivedImageResult result = ImageOptimizer().derive(source, preset);
    EXPECT_EQ(result.width, 600);
    EXPECT_EQ(result.height, 400);
}

TEST(ImageOptimizerDerive, AppliesEachExifOrientation)
{
    const vips::VImage upright = markerImage(600, 400);
    const ImageOptimizer optimizer;
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        // Orientation 1 returns the upright image itself, so the copy keeps the tag off the marker
        // image that later rounds still use.
        vips::VImage stored = storedFor(upright, o).copy();
        stored.set("orientation", o);
        const QByteArray source = encode(stored, ".jpg", vips::VImage::option()->set("Q", 95));
        // The stored size, before orientation.
        EXPECT_EQ(optimizer.imageMetadata(source), std::make_pair(qint64(stored.width()), qint64(stored.height())));

        const DerivedImageResult result = optimizer.derive(source, ImageDerivativePreset::web());
        // Width and height must be right before the corners are sampled, since a picture left on
        // its side would make the colours below meaningless.
        ASSERT_EQ(result.width, 600);
        ASSERT_EQ(result.height, 400);
        EXPECT_FALSE(hasAppSegment(result.data, 1)) << "EXIF must be stripped so nobody rotates twice";
        const vips::VImage out = decode(result.data);
        // Four different corners tell all eight orientations apart; a mirror image or a half turn
        // keeps the size but moves at least two of these colours.
        EXPECT_EQ(hueOf(pixelAt(out, 0.05, 0.05)), Hue::red);
        EXPECT_EQ(hueOf(pixelAt(out, 0.95, 0.05)), Hue::blue);
        EXPECT_EQ(hueOf(pixelAt(out, 0.05, 0.95)), Hue::green);
        EXPECT_EQ(hueOf(pixelAt(out, 0.95, 0.95)), Hue::white);
    }
}

// The picture is shown as 2000 x 3000, so the height is the edge brought to 2000. The width
// becomes 2000 x 2 / 3 = 1333.33, and rounding either way is accepted.
TEST(ImageOptimizerDerive, RotatedPortraitIsScaledOnItsLongEdge)
{
    vips::VImage stored = storedFor(markerImage(2000, 3000), 6).copy();  // stored 3000 x 2000
    stored.set("orientation", 6);
    const QByteArray source = encode(stored, ".jpg");
    const DerivedImageResult result = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    EXPECT_EQ(result.height, 2000);
    EXPECT_TRUE(result.width == 1333 || result.width == 1334) << result.width;
    EXPECT_EQ(ImageOptimizer().imageMetadata(source), std::make_pair(qint64(3000), qint64(2000)));
    EXPECT_EQ(hueOf(pixelAt(decode(result.data), 0.05, 0.05)), Hue::red);
}

// The type is read from the bytes, since no name or declared type is passed in. At 500 x 400
// nothing is resized, so only decoding and colour handling are tested. In the 16-bit case 255 x
// 257 = 65535 fills the range, and it must come back as 255.
TEST(ImageOptimizerDerive, ReadsEachAcceptedFormatIntoAnSRGBJpeg)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* mime;
        const char* extension;
    };
    const vips::VImage marker = markerImage(500, 400);
    std::vector<Case> cases = {
        {"png", encode(marker, ".png"), "image/png", "png"},
        {"webp", encode(marker, ".webp", vips::VImage::option()->set("lossless", true)), "image/webp", "jpg"},
        {"tiff", encode(marker, ".tif"), "image/tiff", "tiff"},
        {"gif", encode(marker, ".gif"), "image/gif", "gif"},
        {"jpeg", encode(marker, ".jpg"), "image/jpeg", "jpg"},
    };
    // 16 bits per channel: the colours must be scaled down, not clipped or wrapped.
    cases.push_back({"png16",
                     encode((marker.cast(VIPS_FORMAT_USHORT) * 257)
                                .cast(VIPS_FORMAT_USHORT)
                                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)),
                            ".png"),
                     "image/png", "png"});
    const ImageOptimizer optimizer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        EXPECT_EQ(optimizer.mimeType(c.bytes), QString::fromLatin1(c.mime));
        EXPECT_EQ(optimizer.fileExtension(optimizer.mimeType(c.bytes)), QString::fromLatin1(c.extension));
        EXPECT_EQ(optimizer.imageMetadata(c.bytes), std::make_pair(qint64(500), qint64(400)));
        const DerivedImageResult result = optimizer.derive(c.bytes, ImageDerivativePreset::web());
        EXPECT_EQ(optimizer.mimeType(result.data), "image/jpeg");
        const vips::VImage out = decode(result.data);
        EXPECT_EQ(out.bands(), 3);
        // A 16-bit or palette source must still end as three bands of 8 bits.
        EXPECT_EQ(out.format(), VIPS_FORMAT_UCHAR);
        // Comparing hues and not exact values leaves room for the losses of JPEG and the limited
        // palette of GIF.
        EXPECT_EQ(hueOf(pixelAt(out, 0.05, 0.05)), Hue::red);
        EXPECT_EQ(hueOf(pixelAt(out, 0.95, 0.05)), Hue::blue);
        EXPECT_EQ(hueOf(pixelAt(out, 0.5, 0.5)), Hue::white);
    }
}

TEST(ImageOptimizerDerive, TransparentPngComesOutOnWhite)
{
    // Left half opaque red, right half fully transparent.
    vips::VImage rgb = solidImage(400, 200, {255, 0, 0});
    // Adding 255 gives floating-point pixels, so the mask is cast back to 8 bits before it is
    // joined to the colours as a fourth band.
    vips::VImage alpha = vips::VImage::black(400, 200).insert(vips::VImage::black(200, 200) + 255, 0, 0).cast(VIPS_FORMAT_UCHAR);
    // The interpretation is stated so that the four bands are taken as RGB with alpha.
    const QByteArray source = encode(rgb.bandjoin(alpha).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)), ".png");
    const DerivedImageResult result = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    const vips::VImage out = decode(result.data);
    EXPECT_EQ(out.bands(), 3);
    EXPECT_EQ(hueOf(pixelAt(out, 0.25, 0.5)), Hue::red);
    // The transparent half still holds red underneath. Red here would mean the alpha band was
    // merely dropped, black that it was blended onto the wrong background.
    EXPECT_EQ(hueOf(pixelAt(out, 0.75, 0.5)), Hue::white);
}

TEST(ImageOptimizerDerive, CmykJpegBecomesSRGB)
{
    // Cyan 0, magenta and yellow full, no black: a strong red.
    vips::VImage cmyk = (vips::VImage::black(300, 200, vips::VImage::option()->set("bands", 4))
                         + std::vector<double>{0, 255, 255, 0})
                            .cast(VIPS_FORMAT_UCHAR)
                            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    const QByteArray source = encode(cmyk, ".jpg");
    // Confirms that the source was really written with four inks; otherwise the conversion would
    // not be tested at all.
    ASSERT_EQ(decode(source).bands(), 4);
    const DerivedImageResult result = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    EXPECT_FALSE(hasAppSegment(result.data, 2)) << "no ICC profile is carried over";
    const vips::VImage out = decode(result.data);
    ASSERT_EQ(out.bands(), 3);
    const auto p = pixelAt(out, 0.5, 0.5);
    // The bounds are loose because the exact red depends on the profile used for the conversion.
    EXPECT_GT(p[0], 180);
    EXPECT_LT(p[1], 90);
    EXPECT_LT(p[2], 90);
}

TEST(ImageOptimizerBadInput, BytesThatAreNoAcceptedImage)
{
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" "
                           "height=\"100\"><rect width=\"100\" height=\"100\" fill=\"red\"/></svg>";
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                           "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>endobj\n"
                           "trailer<</Root 1 0 R>>\n%%EOF\n";
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"zero bytes", QByteArray()},
        {"text named .jpg", QByteArray("This is a note, not a photograph.\n")},
        {"svg", svg},
        {"pdf", pdf},
        {"jpeg signature only", QByteArray("\xFF\xD8\xFF", 3)},
    };
    const ImageOptimizer optimizer;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Three signature bytes may or may not be enough to name a type, so that case leaves the
        // answer open.
        if (QByteArray(name) != "jpeg signature only") {
            EXPECT_EQ(optimizer.mimeType(bytes), std::nullopt);
        }
        EXPECT_EQ(optimizer.imageMetadata(bytes), std::nullopt);
        const ImageDeriverError error = deriveError(bytes);
        // The error depends on how far the bytes got. A recognized type without a readable size is
        // invalid metadata, while bytes of no recognized type fail to decode.
        EXPECT_EQ(error, optimizer.mimeType(bytes) ? ImageDeriverError::invalidSourceMetadata
                                                   : ImageDeriverError::decodeFailed);
    }
}

TEST(ImageOptimizerBadInput, TruncatedImagesFailToDecode)
{
    const vips::VImage marker = markerImage(800, 600);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"jpeg", encode(marker, ".jpg")},
        {"progressive jpeg", encode(marker, ".jpg", vips::VImage::option()->set("interlace", true))},
        {"png", encode(marker, ".png")},
        {"webp", encode(marker, ".webp")},
    };
    const ImageOptimizer optimizer;
    for (const auto& [name, whole] : cases) {
        SCOPED_TRACE(name);
        // The whole file has to work first, so the failures below come from the cut and not from
        // the format.
        ASSERT_NO_THROW(optimizer.derive(whole, ImageDerivativePreset::web()));
        // Keeps the first 60 percent, enough for the header but not for all the pixels.
        // Multiplying before dividing keeps the integer arithmetic from losing the fraction.
        const QByteArray truncated = whole.left(whole.size() * 6 / 10);
        EXPECT_TRUE(optimizer.mimeType(truncated).has_value());
        if (QByteArray(name) == "webp") {
            // Its container records its length: the header itself is refused.
            EXPECT_EQ(optimizer.imageMetadata(truncated), std::nullopt);
            EXPECT_EQ(deriveError(truncated), ImageDeriverError::invalidSourceMetadata);
        } else {
            // The header still gives the full size, so only decoding can notice the loss. Derive
            // has to fail then, and not hand back a picture with its lower part missing.
            EXPECT_EQ(optimizer.imageMetadata(truncated), std::make_pair(qint64(800), qint64(600)));
            EXPECT_EQ(deriveError(truncated), ImageDeriverError::decodeFailed);
        }
    }
}

TEST(ImageOptimizerDerive, AcceptsDataAfterTheEndOfAJpeg)
{
    // Some cameras append data after the end-of-image marker.
    const QByteArray source = encode(markerImage(400, 300), ".jpg") + QByteArray(1000, '\x55');
    // The 1000 extra bytes lie behind a complete picture, so they must not be mistaken for the
    // damage that truncated files show.
    EXPECT_EQ(ImageOptimizer().derive(source, ImageDerivativePreset::web()).width, 400);
}

TEST(ImageOptimizerBadInput, HeaderWithoutPixelSizeIsInvalidMetadata)
{
    // Only the width in the header is changed, to 0. The type is still recognized, which makes
    // this invalid metadata and not a decoding failure.
    const QByteArray png = withPngHeaderSize(encode(solidImage(10, 10, {0, 0, 0}), ".png"), 0, 10);
    const ImageOptimizer optimizer;
    EXPECT_EQ(optimizer.mimeType(png), "image/png");
    EXPECT_EQ(optimizer.imageMetadata(png), std::nullopt);
    EXPECT_EQ(deriveError(png), ImageDeriverError::invalidSourceMetadata);
}

TEST(ImageOptimizerBadInput, DecompressionBombIsRefusedFromItsHeader)
{
    // The file holds 64 x 64 pixels but claims 100000 x 100000, which is ten thousand million. The
    // size query still reports the claim, so the refusal has to come from derive.
    const QByteArray png = withPngHeaderSize(encode(solidImage(64, 64, {0, 0, 0}), ".png"), 100000, 100000);
    const ImageOptimizer optimizer;
    EXPECT_EQ(optimizer.imageMetadata(png), std::make_pair(qint64(100000), qint64(100000)));
    EXPECT_EQ(deriveError(png), ImageDeriverError::decodeFailed);
}

TEST(ImageOptimizerConcurrency, DerivesFromManyThreadsAtOnce)
{
    const QByteArray source = encode(markerImage(1600, 1200), ".jpg");
    const DerivedImageResult expected = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    // Sized before the threads start, so each writes only its own element and needs no lock; the
    // vector must not grow while they run. The results are read after all have been joined.
    std::vector<DerivedImageResult> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = ImageOptimizer().derive(source, ImageDerivativePreset::web()); });
    for (std::thread& t : threads)
        t.join();
    for (const DerivedImageResult& r : results)
        EXPECT_EQ(r, expected);
}

TEST(ImageOptimizerDerive, EmbeddedProfileIsConvertedBeforeItIsStripped)
{
    // Pure sRGB green stored in Display P3 numbers with the P3 profile embedded.
    const vips::VImage p3 = solidImage(300, 200, {0, 255, 0})
                                .icc_transform("p3", vips::VImage::option()->set("input_profile", "srgb")->set("embedded", false)->set("intent", VIPS_INTENT_RELATIVE));
    const QByteArray source = encode(p3, ".jpg", vips::VImage::option()->set("Q", 95));
    const vips::VImage stored = decode(source);
    // Without an embedded profile there would be nothing to convert, and the check at the end
    // would prove nothing.
    ASSERT_TRUE(vips_image_get_typeof(stored.get_image(), VIPS_META_ICC_NAME));
    ASSERT_NE(hueOf(pixelAt(stored, 0.5, 0.5)), Hue::green) << "the stored numbers differ from sRGB";

    const DerivedImageResult result = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    EXPECT_FALSE(hasAppSegment(result.data, 2));
    // Dropping the profile without converting would leave the stored numbers to be read as sRGB,
    // and they are not green there, as checked above.
    EXPECT_EQ(hueOf(pixelAt(decode(result.data), 0.5, 0.5)), Hue::green);
}

TEST(DerivativesAhead, TheDeriveOfAnImageTakesWhatWasMadeAheadAndGetsTheSameBytes)
{
    // The store outlives this test and is shared by the process. The counts below rely on it being
    // empty at the start, and the test empties it again before it ends.
    DerivativesAhead& ahead = DerivativesAhead::shared();
    const QByteArray source = encode(markerImage(2400, 1600), ".jpg");
    // Both references are made while nothing is prepared, so the later comparisons are against
    // results derived the ordinary way.
    const DerivedImageResult web = ImageOptimizer().derive(source, ImageDerivativePreset::web());
    const DerivedImageResult print = ImageOptimizer().derive(source, ImageDerivativePreset::print());

    ahead.prepare(source, ImageDerivativePreset::web());
    EXPECT_EQ(ahead.count(), 1);
    // Another preset, or threads of its own: made then, the prepared one stays.
    EXPECT_EQ(ImageOptimizer().derive(source, ImageDerivativePreset::print()), print);
    // The preset matches, but asking for a thread count keeps the prepared result from being used,
    // as the unchanged count confirms.
    EXPECT_EQ(ImageOptimizer().derive(source, ImageDerivativePreset::web(), 1).data.isEmpty(), false);
    EXPECT_EQ(ahead.count(), 1);
    // The same bytes read again: taken, once.
    const QByteArray copy(source.constData(), source.size());
    // The copy has its own buffer, so the match must rest on the contents and not on the address.
    // Taking the result removes it from the store.
    EXPECT_EQ(ImageOptimizer().derive(copy, ImageDerivativePreset::web()), web);
    EXPECT_EQ(ahead.count(), 0);
    // The store is empty now, so this one is made afresh and must still give the same bytes.
    EXPECT_EQ(ImageOptimizer().derive(copy, ImageDerivativePreset::web()), web);

    // Bytes that are no image fail as they would have.
    ahead.prepare(QByteArray("no image"), ImageDerivativePreset::web());
    // The failure surfaces at derive, not at prepare, and the failed entry is used up like any
    // other.
    EXPECT_EQ(deriveError(QByteArray("no image")), ImageDeriverError::decodeFailed);
    EXPECT_EQ(ahead.count(), 0);

    // Dropped when not wanted after all, and never more than the bound waits.
    ahead.prepare(source, ImageDerivativePreset::web());
    // Dropping needs only equal bytes; no preset is named.
    ahead.drop(copy);
    EXPECT_EQ(ahead.count(), 0);
    const QByteArray small = encode(markerImage(64, 48), ".jpg");
    // Runs one time more than the bound allows. Equal requests take up separate places, yet the
    // count stops at the bound.
    for (qsizetype i = 0; i <= DerivativesAhead::kMaximumEntries; ++i)
        ahead.prepare(small, ImageDerivativePreset::web());
    EXPECT_EQ(ahead.count(), DerivativesAhead::kMaximumEntries);
    // A single drop clears all the entries made from these bytes.
    ahead.drop(small);
    EXPECT_EQ(ahead.count(), 0);
}
