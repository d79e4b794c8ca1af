/*
 * Checks that the first page of a PDF becomes a small WebP or JPEG of the right size and colours,
 * and that unusable input gives no value. Most inputs are drawn with cairo into memory; a few are
 * written by hand to get page trees and boxes that cairo would not produce. Results are decoded
 * again and sampled at relative positions, so the colour checks do not depend on exact pixels or
 * on lossless encoding.
 */
#include "rendering/ThumbnailRasterizer.h"

#include "RenderingTestImages.h"
#include "rendering/ImageOptimizer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Cairo may deliver the PDF in several pieces, so each one is appended to the byte array passed as
// the closure.
cairo_status_t appendToByteArray(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// A one-page PDF of `width` x `height` points; `draw` paints on it in PDF points, top-left origin.
QByteArray makePdf(double width, double height, const std::function<void(cairo_t*)>& draw = {}, int pages = 1)
{
    QByteArray out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToByteArray, &out, width, height);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pages; ++i) {
        // Further pages stay blank; a test that needs marks on a later page has to build its PDF
        // itself.
        if (draw && i == 0)
            draw(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing the surface writes the end of the PDF into the byte array, so it must come before
    // the bytes are returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

// Black in the top-left quarter, a half-transparent red square bottom right, nothing else.
void drawMarks(cairo_t* cr, double width, double height)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width / 2, height / 2);
    cairo_fill(cr);
    // With alpha 0 this fill must leave no trace. A rasterizer that dropped the alpha would show
    // red at the bottom right.
    cairo_set_source_rgba(cr, 1, 0, 0, 0.0);
    cairo_rectangle(cr, width / 2, height / 2, width / 2, height / 2);
    cairo_fill(cr);
}

}  // namespace

TEST(ThumbnailRasterizer, A4PageBecomesAWebpNoWiderThanThePage)
{
    // The page is narrower than the maximum of 600, so it keeps its scale and the sides are only
    // rounded: 595.28 to 595 and 841.89 to 842.
    const double w = 595.28, h = 841.89;
    const QByteArray pdf = makePdf(w, h, [&](cairo_t* cr) { drawMarks(cr, w, h); });
    const std::optional<PdfThumbRasterizedResult> result = encodeThumbnailImage(pdf, 600, 0.72);
    ASSERT_TRUE(result.has_value());
    // The checks below expect WebP, which needs a libvips that can write it; without that the test
    // stops here with a clear reason.
    ASSERT_TRUE(thumbnailWritableTypeIdentifiers().contains("public.webp"));
    EXPECT_EQ(result->fileExtension, "webp");
    EXPECT_EQ(ImageOptimizer().mimeType(result->encodedData), "image/webp");
    const vips::VImage image = decode(result->encodedData);
    EXPECT_EQ(image.width(), 595);
    EXPECT_EQ(image.height(), 842);
    // The four samples lie well inside the four quarters of the page, away from edges that scaling
    // or compression could blur.
    EXPECT_EQ(hueOf(pixelAt(image, 0.2, 0.2)), Hue::black);
    EXPECT_EQ(hueOf(pixelAt(image, 0.8, 0.2)), Hue::white) << "the empty page is white";
    EXPECT_EQ(hueOf(pixelAt(image, 0.8, 0.8)), Hue::white) << "transparent paint stays white";
    EXPECT_EQ(hueOf(pixelAt(image, 0.2, 0.8)), Hue::white);
}

TEST(ThumbnailRasterizer, BitmapSizeFollowsPageAndMaximumWidth)
{
    struct Case {
        double pageWidth, pageHeight;
        int maxWidth;
        int expectedWidth, expectedHeight;
    };
    // The width is the smaller of page width and maximum, and the height follows in proportion.
    // Letter is scaled by 600/612, so 792 becomes 776.47 and then 776. For 10000 x 1 the height
    // would be 0.06 and is raised to 1. With a maximum of -5 the width counts as 1, and 900/300
    // gives the height 3.
    const std::vector<Case> cases = {
        {612, 792, 600, 600, 776},     // Letter, reduced
        {300, 400, 600, 300, 400},     // never enlarged
        {10000, 1, 600, 600, 1},       // height at least 1
        {300, 400, 0, 1, 1},           // a maximum below 1 counts as 1 (400/300 rounds to 1)
        {300, 900, -5, 1, 3},
        {1200, 1200, 600, 600, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageWidth << "x" << c.pageHeight << " max " << c.maxWidth);
        const std::optional<PdfThumbRasterizedResult> result = encodeThumbnailImage(makePdf(c.pageWidth, c.pageHeight), c.maxWidth, 0.72);
        ASSERT_TRUE(result.has_value());
        const vips::VImage image = decode(result->encodedData);
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
}

// The pages are drawn by hand here because the mark has to be on the second page. Rendering the
// wrong page, or both on top of each other, would turn the centre black.
TEST(ThumbnailRasterizer, DrawsOnlyTheFirstPage)
{
    QByteArray out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToByteArray, &out, 200, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_show_page(cr);  // page 1 empty
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);  // page 2 black
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    const std::optional<PdfThumbRasterizedResult> result = encodeThumbnailImage(out, 600, 0.72);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(hueOf(pixelAt(decode(result->encodedData), 0.5, 0.5)), Hue::white);
}

TEST(ThumbnailRasterizer, FallsBackToJpegWhenWebpCannotBeWritten)
{
    const double w = 400, h = 300;
    const QByteArray pdf = makePdf(w, h, [&](cairo_t* cr) { drawMarks(cr, w, h); });
    // The inner function takes the list of writable types as an argument, so a system without WebP
    // can be imitated on one that has it.
    const std::optional<PdfThumbRasterizedResult> result = detail::encodeThumbnailImage(pdf, 600, 0.72, {"public.jpeg"});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->fileExtension, "jpg");
    EXPECT_EQ(ImageOptimizer().mimeType(result->encodedData), "image/jpeg");
    // At quality 72 libjpeg scales its table by 200 - 2 * 72 = 56 percent, so the first entry, 16,
    // becomes (16 * 56 + 50) / 100 = 9. A quality lost on the way to the saver would change this
    // number.
    EXPECT_EQ(firstLumaQuantizer(result->encodedData), 9) << "quality 0.72";
    const vips::VImage image = decode(result->encodedData);
    EXPECT_EQ(image.width(), 400);
    EXPECT_EQ(hueOf(pixelAt(image, 0.2, 0.2)), Hue::black);
    EXPECT_EQ(hueOf(pixelAt(image, 0.8, 0.8)), Hue::white);

    // Even with no writable type listed, JPEG is tried.
    const std::optional<PdfThumbRasterizedResult> none = detail::encodeThumbnailImage(pdf, 600, 0.72, {});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->fileExtension, "jpg");
}

TEST(ThumbnailRasterizer, BitmapEncoderWritesOnlyKnownTypes)
{
    const vips::VImage bitmap = solidImage(20, 10, {0, 0, 255});
    // A missing value becomes empty bytes, so a failed encoding shows up as a wrong MIME type
    // instead of ending the test run.
    EXPECT_EQ(ImageOptimizer().mimeType(encodeThumbnailBitmap(bitmap, "public.webp", 0.72).value_or(QByteArray())), "image/webp");
    EXPECT_EQ(ImageOptimizer().mimeType(encodeThumbnailBitmap(bitmap, "public.jpeg", 0.72).value_or(QByteArray())), "image/jpeg");
    // PNG is refused although libvips has a saver for it: the identifier has to be one that the
    // encoder knows.
    EXPECT_EQ(encodeThumbnailBitmap(bitmap, "public.png", 0.72), std::nullopt);
}

TEST(ThumbnailRasterizer, NoValueForWhatIsNoDrawablePage)
{
    // Builds a minimal one-page PDF around the given media box. It has no cross-reference table,
    // so it relies on the reader rebuilding one.
    auto handMade = [](const char* mediaBox) {
        return QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                          "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                          "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[")
            + mediaBox + "]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    };
    // Proves that the template is readable, so that the zero-width case below fails because of its
    // box and not because of the missing table.
    ASSERT_TRUE(encodeThumbnailImage(handMade("0 0 100 50"), 600, 0.72).has_value()) << "the hand-made file itself opens";
    const QByteArray zeroWidthPage = handMade("0 0 0 100");
    const QByteArray noPages = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                               "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
                               "trailer<</Root 1 0 R>>\n%%EOF\n";
    // The cases fail at different stages: some bytes do not open as a PDF, one document opens
    // without a page, and others have a page that cannot be drawn. The 2 x 40000 page is already
    // narrower than 600, so it is not reduced, and its height exceeds the 32767 pixels a cairo
    // image surface allows.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"no pdf", QByteArray("just some text")},
        {"an image", encode(solidImage(10, 10, {0, 0, 0}), ".png")},
        {"no pages", noPages},
        {"truncated", makePdf(200, 200).left(40)},
        {"zero-width media box", zeroWidthPage},
        {"bitmap beyond the largest surface", makePdf(2, 40000)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(encodeThumbnailImage(bytes, 600, 0.72), std::nullopt);
    }
}

TEST(ThumbnailRasterizer, RunsOnManyThreadsAtOnce)
{
    const double w = 612, h = 792;
    const QByteArray pdf = makePdf(w, h, [&](cairo_t* cr) { drawMarks(cr, w, h); });
    // The reference is made on one thread first, so the parallel runs are compared with a result
    // that no other run could disturb.
    const std::optional<PdfThumbRasterizedResult> expected = encodeThumbnailImage(pdf, 600, 0.72);
    ASSERT_TRUE(expected.has_value());
    // All slots exist before the threads start and each thread writes its own, so no lock is
    // needed and the vector does not move.
    std::vector<std::optional<PdfThumbRasterizedResult>> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = encodeThumbnailImage(pdf, 600, 0.72); });
    // The results may be read only after every thread has been joined.
    for (std::thread& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}
