#include "PdfTestSupport.h"

#include "common/TestSupport.h"

#include "pdf/canvas/PdfCanvas.h"
#include "pdf/canvas/PdfImage.h"
#include "pdf/canvas/PdfReader.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::test::OpenedPdf;

TEST(PdfCanvas, UsesInterFacesWithPointMetrics)
{
    PdfTextEngine engine;
    for (auto font : {PdfFont::regular(10), PdfFont::semibold(10), PdfFont::bold(10), PdfFont::italic(10)})
        EXPECT_EQ(engine.resolvedFamily(font), QStringLiteral("Inter"));
    const PdfFontMetrics m = engine.metrics(PdfFont::regular(10));
    EXPECT_NEAR(m.ascent, 9.688, 0.01);
    EXPECT_NEAR(m.descent, 2.415, 0.01);
    // Widths are not rounded to whole points and scale with the size.
    const double w10 = engine.width(QStringLiteral("Portfolio"), PdfFont::regular(10));
    const double w20 = engine.width(QStringLiteral("Portfolio"), PdfFont::regular(20));
    EXPECT_GT(w10, 30);
    EXPECT_LT(w10, 60);
    EXPECT_NEAR(w20, 2 * w10, 0.05);
    EXPECT_GT(engine.width(QStringLiteral("Portfolio"), PdfFont::bold(10)), w10);
}

// A paragraph breaks at its spaces when a line is full, fitting a line exactly; only a
// word wider than a whole line breaks inside, between characters, and what is left of it
// shares its line; a narrower first line is left empty for a word that fits a whole line.
TEST(PdfTextEngine, WrapsAtBreaksAndOnlyAWordWiderThanALineInside)
{
    PdfTextEngine engine;
    const PdfFont font = PdfFont::regular(10);
    // A hair wider than the text, so that it fits whatever the rounding of the limit.
    const auto width = [&](const char* text) { return engine.width(QString::fromUtf8(text), font) + 0.001; };
    const auto wrap = [&](const char* text, double first, double other) {
        return engine.wrap(QString::fromUtf8(text), font, first, other).lines;
    };
    struct Case {
        const char* text;
        double first;
        double other;
        QStringList lines;
    };
    const QList<Case> cases{
        {"aaa bbb", width("aaa bbb"), width("aaa bbb"), {"aaa bbb"}},
        {"aaa bbb", width("aaa bbb") - 0.02, width("aaa bbb") - 0.02, {"aaa", "bbb"}},
        // White space runs count as one space; a no-break space holds.
        {"aaa \t\r\n  bbb", 500, 500, {"aaa bbb"}},
        {"aa bb\u00A0cc", width("aa bb"), width("aa bb"), {"aa", "bb\u00A0cc"}},
        {"mm mmmmmmmm", width("mmmmm"), width("mmmmm"), {"mm", "mmmmm", "mmm"}},
        {"mmmmmmmmmmmm a b", width("mmmmm"), width("mmmmm"), {"mmmmm", "mmmmm", "mm a b"}},
        // The first line's width holds for the first line only.
        {"xx yy zz", width("xx"), 500, {"xx", "yy zz"}},
        {"verylong aa bb", width("ver"), 500, {"", "verylong aa bb"}},
        {"verylong aa bb", width("ver"), width("verylong"), {"", "verylong", "aa bb"}},
        {"mmmmmmmmmmmm aa", width("mmmm"), width("mmmmmmmm"), {"mmmm", "mmmmmmmm", "aa"}},
        {", Kunsthalle Basel", width(","), 500, {",", "Kunsthalle Basel"}},
        // A break after a hyphen, and at a soft hyphen, which then shows.
        {"Baden-Württemberg", width("Württemberg"), width("Württemberg"), {"Baden-", "Württemberg"}},
        {"Kunst\u00ADverein", width("Kunst\u2010"), width("Kunst\u2010"), {"Kunst\u2010", "verein"}},
        // A character of several code points stays whole.
        {"e\u0301e\u0301e\u0301", width("e\u0301"), width("e\u0301"), {"e\u0301", "e\u0301", "e\u0301"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap(c.text, c.first, c.other), c.lines) << c.text;
    const QString emoji = QStringLiteral("\U0001F3A8\U0001F3A8\U0001F3A8");
    EXPECT_EQ(engine.wrap(emoji, font, 1, 1).lines.size(), 3);

    // The direction of the paragraph's first strong character, for all its lines.
    EXPECT_EQ(engine.wrap(QStringLiteral("Berlin هنرمند"), font, 500, 500).direction, TextDirection::leftToRight);
    EXPECT_EQ(engine.wrap(QStringLiteral("2019 هنرمند Berlin"), font, 500, 500).direction, TextDirection::rightToLeft);
}

TEST(PdfCanvas, KeepsEveryBegunPageAndNoneWhenNoneBegun)
{
    const QByteArray none = PdfCanvas::render(QSizeF(595.28, 841.89), [](PdfCanvas&) {});
    OpenedPdf empty(none);
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.pageCount(), 0);

    const QByteArray two = PdfCanvas::render(QSizeF(612, 792), [](PdfCanvas& c) {
        c.beginPage();
        c.drawTextLine(QStringLiteral("Hello pages"), 60, 700, PdfFont::regular(10));
        c.beginPage();  // empty, still a page
    });
    OpenedPdf pdf(two);
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_NEAR(pdf.pageSize(1).width(), 612, 0.01);
    EXPECT_NEAR(pdf.pageSize(1).height(), 792, 0.01);
    EXPECT_EQ(pdf.lines(0), QStringList{QStringLiteral("Hello pages")});
    EXPECT_TRUE(pdf.lines(1).isEmpty());
}

TEST(PdfCanvas, TextLineSitsOnTheUpwardCursor)
{
    const QByteArray data = PdfCanvas::render(QSizeF(595.28, 841.89), [](PdfCanvas& c) {
        c.beginPage();
        c.drawTextLine(QStringLiteral("Baseline"), 100, 200, PdfFont::regular(10));
    });
    OpenedPdf pdf(data);
    const auto boxes = pdf.find(0, QStringLiteral("Baseline"));
    ASSERT_EQ(boxes.size(), 1);
    // The line box spans 200..212.1 above the bottom edge: top-down 629.8..641.9.
    EXPECT_NEAR(boxes[0].left(), 100, 1.0);
    EXPECT_NEAR(boxes[0].bottom(), 841.89 - 200, 2.5);
    EXPECT_NEAR(boxes[0].top(), 841.89 - 200 - 12.1, 2.5);
}

TEST(PdfCanvas, EmbedsJpegBytesUnchangedAndShowsThemUpright)
{
    // Red left half, blue right half, stored turned a quarter (EXIF 6: rotate clockwise
    // to view), so the upright picture has red on top and blue below.
    const QByteArray upright = test::makeSplitJpeg(200, 100, 0xFF0000, 0x0000FF);
    const QByteArray jpeg = test::makeSplitJpeg(200, 100, 0xFF0000, 0x0000FF, 1);
    auto plain = PdfImage::fromJpeg(jpeg, 1);
    ASSERT_TRUE(plain);
    auto turned = PdfImage::fromJpeg(jpeg, 6);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width(), 100);
    EXPECT_EQ(turned->height(), 200);

    const QByteArray data = PdfCanvas::render(QSizeF(400, 400), [&](PdfCanvas& c) {
        c.beginPage();
        c.drawImage(*turned, QRectF(50, 50, 100, 200));
        c.drawImage(*plain, QRectF(200, 50, 200, 100));
    });
    EXPECT_TRUE(data.contains(jpeg));
    OpenedPdf pdf(data);
    ASSERT_EQ(pdf.pageCount(), 1);
    auto near = [](unsigned c, unsigned expected) {
        auto ch = [](unsigned v, int s) { return int((v >> s) & 0xFF); };
        return std::abs(ch(c, 16) - ch(expected, 16)) < 40 && std::abs(ch(c, 8) - ch(expected, 8)) < 40
               && std::abs(ch(c, 0) - ch(expected, 0)) < 40;
    };
    // Orientation 6: the stored left half ends up on top.
    EXPECT_TRUE(near(pdf.pixel(0, 100, 90), 0xFF0000)) << std::hex << pdf.pixel(0, 100, 90);
    EXPECT_TRUE(near(pdf.pixel(0, 100, 210), 0x0000FF)) << std::hex << pdf.pixel(0, 100, 210);
    EXPECT_TRUE(near(pdf.pixel(0, 240, 100), 0xFF0000));
    EXPECT_TRUE(near(pdf.pixel(0, 360, 100), 0x0000FF));
    EXPECT_TRUE(near(pdf.pixel(0, 20, 20), 0xFFFFFF));
    Q_UNUSED(upright);
}

TEST(PdfCanvas, CopiesPagesOfAnotherPdfAsText)
{
    const QByteArray source = PdfCanvas::render(QSizeF(595.28, 841.89), [](PdfCanvas& c) {
        c.beginPage();
        c.drawTextLine(QStringLiteral("First source page"), 60, 700, PdfFont::regular(10));
        c.beginPage();
        c.drawTextLine(QStringLiteral("Second source page"), 60, 700, PdfFont::italic(10));
    });
    PdfReader reader(source);
    ASSERT_TRUE(reader.isOpen());
    ASSERT_EQ(reader.pageCount(), 2);
    const QByteArray copy = PdfCanvas::render(QSizeF(595.28, 841.89), [&](PdfCanvas& c) {
        c.beginPage();
        EXPECT_TRUE(c.drawPdfPage(reader, 1));
        c.beginPage();
        EXPECT_FALSE(c.drawPdfPage(reader, 7));
    });
    OpenedPdf pdf(copy);
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_EQ(pdf.lines(0), QStringList{QStringLiteral("Second source page")});
    EXPECT_TRUE(pdf.lines(1).isEmpty());
    EXPECT_FALSE(PdfReader(QByteArray("not a pdf")).isOpen());
}
