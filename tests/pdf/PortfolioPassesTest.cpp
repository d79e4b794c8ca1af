/*
 * Checks that a portfolio drawn in one go matches a reference built in two steps, where the
 * sequence is drawn first and the cover and contents are handled by copying pages. A fixture holds
 * the texts, artworks and picture bytes, and the tests add artworks to it before rendering. The
 * results are reopened with poppler and compared by text lines, page numbers and sampled pixels.
 * Further tests cover a picture that fails only when it is prepared, a canvas that lays out
 * without producing a document, and a grey JPEG embedded unchanged.
 */
#include "PdfTestSupport.h"

#include "common/TestSupport.h"
#include "pdf/ImageLibrary.h"
#include "pdf/PdfRenders.h"

#include <gtest/gtest.h>
#include <vips/vips8>

using namespace quorvane;
using quorvane::test::OpenedPdf;
using Entry = PortfolioPdfRenderer::TableOfContentsEntry;
using Policy = PortfolioPdfRenderer::ImagePreparationPolicy;

namespace {

// A4 in points: 210 mm / 25.4 * 72 is 595.28.
const QSizeF kA4(595.28, 841.89);

// A complete portfolio with every section switched on. The fields are public so that a test can
// change a text or an option, which must happen before the render it is meant to affect.
struct Portfolio {
    ArtistDetails details;
    CVData cv;
    ArtworksData artworks;
    QHash<QString, QByteArray> images;
    ExportOptions options;
    QString projectStatement = QStringLiteral("Project text.");
    QString statement = QStringLiteral("Statement text.");
    QString biography = QStringLiteral("Bio text.");

    Portfolio()
    {
        details.firstName = QStringLiteral("Ada");
        details.lastName = QStringLiteral("Lind");
        details.address = QStringLiteral("Rue 1");
        // Enough entries to carry the CV onto a second page, which the page counts and entry
        // numbers expected below depend on.
        for (int i = 0; i < 60; ++i)
            cv.collections.append({{QStringLiteral("collectionName"), QStringLiteral("Collection %1").arg(i)}});
        options.includeCV = true;
        options.includeBiography = true;
        options.includeStatement = true;
        options.includeProjectStatement = true;
        options.includeTableOfContents = true;
        artworks.layoutMode = ArtworkLayoutMode::artworkText;
    }
    // The id comes from the number of artworks already added (A0, A1, ...), so it is unique and
    // links the artwork to its bytes. With an empty image nothing is stored, which makes the
    // artwork one without picture data, as opposed to one whose data cannot be read.
    void add(const QString& title, const QByteArray& image, const QString& text = {})
    {
        Artwork a;
        a.id = QStringLiteral("A%1").arg(artworks.images.size());
        a.title = title;
        a.year = QStringLiteral("2024");
        a.artworkText = text;
        artworks.images.append(a);
        if (!image.isEmpty())
            images.insert(a.id, image);
    }
    PortfolioContent content(const std::optional<QString>& coverTitle) const
    {
        return {details,
                coverTitle,
                options,
                {{SaveSection::projectStatement, projectStatement},
                 {SaveSection::statement, statement},
                 {SaveSection::bio, biography}},
                cv,
                artworks};
    }
    PortfolioPdfRenderer renderer(const Policy& policy) const
    {
        PortfolioPdfRenderer r;
        r.labels.locale = QStringLiteral("en");
        r.labels.scope = QStringLiteral("portfolio");
        r.imagePreparationPolicy = policy;
        // The lambda captures its own copy of the picture table, so the renderer does not depend
        // on the fixture's lifetime. Pictures added after this call are not seen by it.
        r.imageDataForArtwork = [images = images](const Artwork& a) -> std::optional<QByteArray> {
            // No stored bytes is reported as nullopt, keeping it distinct from bytes that fail to
            // decode.
            if (!images.contains(a.id))
                return std::nullopt;
            return images.value(a.id);
        };
        return r;
    }
    PdfRenderResult render(const Policy& policy) const
    {
        return renderPortfolioPdf(renderer(policy), true, content(QStringLiteral("Works")));
    }
    // The portfolio drawn in sequence, then copied page by page behind the cover and the
    // contents through poppler: the reference for the single drawing.
    QByteArray copiedThroughPoppler(const Policy& policy, QList<Entry>* entriesOut = nullptr) const
    {
        const PortfolioPdfRenderer r = renderer(policy);
        QList<Entry> entries;
        QList<PdfWarning> warnings;
        // Numbering starts at 1 on the first page after the contents, not on the cover. Drawing
        // fills the entries and advances the counter through references.
        int counter = 1;
        const QByteArray first = PdfCanvas::render(kA4, [&](PdfCanvas& c) {
            r.drawPortfolio(c, true, content(QStringLiteral("Works")), kA4, entries, counter, warnings);
        });
        if (entriesOut)
            *entriesOut = entries;
        return r.insertTableOfContents(first, entries, kA4);
    }
};

// Data that does not open gives an empty list, so two broken documents would compare equal. The
// tests therefore assert the number of pages as well.
QList<QStringList> pageLines(const QByteArray& data)
{
    OpenedPdf pdf(data);
    QList<QStringList> pages;
    for (int i = 0; i < pdf.pageCount(); ++i)
        pages.append(pdf.lines(i));
    return pages;
}

}  // namespace

// Five artworks go in, but only Split, Turned and Png get pages. The one without data and the one
// with unreadable data must be skipped without upsetting the numbers of the pages after them.
TEST(PortfolioPasses, PrintAndWebDrawTheSamePagesAsTheCopyingPassWithJpegBytesKept)
{
    Portfolio p;
    const QByteArray split = test::makeSplitJpeg(900, 600, 0xCC2222, 0x2222CC);
    // Stored 800 wide and 400 high; orientation 6 asks for a quarter turn when shown.
    const QByteArray turned = test::makeJpeg(800, 400, 0x22AA22, 6);
    p.add(QStringLiteral("Split"), split, QStringLiteral("First line.\n\nLast line."));
    p.add(QStringLiteral("Missing"), QByteArray());
    // Starts with the marker bytes of a JPEG but carries no picture, so a check of the signature
    // alone would accept it.
    p.add(QStringLiteral("Broken"), QByteArray("\xFF\xD8\xFF\xE0 this is not a picture"));
    p.add(QStringLiteral("Turned"), turned);
    p.add(QStringLiteral("Png"), test::makePng(300, 200, 0x888888, true));

    const PdfRenderResult print = p.render(Policy::print());
    const PdfRenderResult web = p.render(Policy::web());
    const QList<QStringList> printPages = pageLines(print.data);
    // cover, contents, project statement, statement, biography, 2 CV pages, 3 artworks, contact
    ASSERT_EQ(printPages.size(), 11);
    EXPECT_EQ(printPages, pageLines(web.data));
    EXPECT_EQ(print.warnings, web.warnings);

    QList<Entry> entries;
    EXPECT_EQ(printPages, pageLines(p.copiedThroughPoppler(Policy::print(), &entries)));
    EXPECT_EQ(pageLines(web.data), pageLines(p.copiedThroughPoppler(Policy::web())));
    // A number is the page's index minus 1, because the cover and the contents come first. The CV
    // takes numbers 4 and 5, so the works start at 6, and three artwork pages put the contact on
    // 9.
    EXPECT_EQ(entries, (QList<Entry>{{"Project Statement", 1}, {"Artist Statement", 2}, {"Biography", 3},
                                     {"Curriculum Vitae", 4}, {"Selected Works", 6}, {"Contact", 9}}));
    // Every entry's number is the one printed on its page; every page after the contents is numbered.
    for (const Entry& e : entries) {
        EXPECT_FALSE(OpenedPdf(print.data).find(1, e.title).isEmpty()) << e.title.toStdString();
        // Turns a printed number back into an index: Biography has number 3 and stands at index 4.
        EXPECT_EQ(printPages.at(e.pageNumber + 1).last(), QString::number(e.pageNumber));
    }
    // Starts at index 2, past the cover and the contents; the last page, index 10, must show 9.
    for (int page = 2; page < printPages.size(); ++page)
        EXPECT_EQ(printPages.at(page).last(), QString::number(page - 1)) << page;
    EXPECT_EQ(printPages.at(7).first(), QStringLiteral("Split"));
    EXPECT_EQ(printPages.at(10).first(), QStringLiteral("Ada Lind"));

    // Print keeps the JPEG files byte for byte; web re-encodes them.
    EXPECT_TRUE(print.data.contains(split));
    EXPECT_TRUE(print.data.contains(turned));
    EXPECT_FALSE(web.data.contains(split));
    // ...and still shows them, the turned one upright (taller than wide: 400 x 800).
    OpenedPdf pdf(print.data);
    const auto splitTitle = pdf.find(7, QStringLiteral("Split"));
    // Must stop here on failure, since the next lines use the first match.
    ASSERT_EQ(splitTitle.size(), 1);
    const double left = splitTitle[0].left();
    // Samples 20 points in from the title's left edge and 60 points above it, inside the picture.
    // The red channel tells the halves apart: 0xCC on the left, 0x22 on the right, and 0xFF on
    // bare paper.
    EXPECT_EQ(pdf.pixel(7, left + 20, splitTitle[0].top() - 60) >> 16, 0xCCu);
    const auto turnedTitle = pdf.find(8, QStringLiteral("Turned"));
    ASSERT_EQ(turnedTitle.size(), 1);
    // Takes the green channel of 0x22AA22; bare paper would give 0xFF.
    EXPECT_EQ((pdf.pixel(8, turnedTitle[0].left() + 20, turnedTitle[0].top() - 60) >> 8) & 0xFF, 0xAAu);
}

// A picture can pass the header check and still fail when its pixels are prepared. Its artwork
// must then leave no page, no gap in the numbering and no wrong number in the contents.
TEST(PortfolioPasses, PictureWhoseHeaderReadsButThatCannotBePreparedLeavesTheNumbersRight)
{
    Portfolio p;
    p.options.includeCV = false;
    // Too wide for a print page's pixel surface, though its header is fine.
    const QByteArray tooWide = test::makePng(40000, 2, 0x777777);
    const PortfolioPdfRenderer r = p.renderer(Policy::print());
    // These two assertions hold the premise of the test: the size can be read, yet preparation
    // fails. Without both, the rest would not exercise this case.
    ASSERT_TRUE(PortfolioPdfRenderer::uprightHeaderSize(tooWide));
    ASSERT_FALSE(r.preparePdfImage(tooWide));

    p.add(QStringLiteral("One"), test::makeJpeg(300, 200, 0x3366AA));
    // Placed between two good pictures so that a page wrongly counted for it would shift both Two
    // and the contact.
    p.add(QStringLiteral("Too wide"), tooWide);
    p.add(QStringLiteral("Two"), test::makeJpeg(300, 200, 0x3366AA));
    const PdfRenderResult print = p.render(Policy::print());
    const QList<QStringList> pages = pageLines(print.data);
    // cover, contents, 3 text pages, 2 artworks, contact
    ASSERT_EQ(pages.size(), 8);
    EXPECT_EQ(pages, pageLines(p.copiedThroughPoppler(Policy::print())));
    EXPECT_EQ(pages.at(5).first(), QStringLiteral("One"));
    EXPECT_EQ(pages.at(6).first(), QStringLiteral("Two"));
    // Index 7 minus 1 gives the printed 6, after three text pages and two artworks.
    EXPECT_EQ(pages.at(7), (QStringList{"Ada Lind", "Rue 1", "6"}));
    // The contents count the pages as drawn: contact on 6, not 7.
    EXPECT_EQ(QString(pages.at(1).last()).remove(QLatin1Char(' ')), QStringLiteral("Contact6"));
}

// Runs the same drawing on a canvas that only lays out and on one that writes a document. Both
// must agree on entries, warnings, counter and page count, so that numbers taken from a layout
// pass hold for the real one.
TEST(PortfolioPasses, LayoutOnlyCanvasGivesTheSequenceWithoutADocument)
{
    Portfolio p;
    p.add(QStringLiteral("One"), test::makeJpeg(300, 200, 0x3366AA), QStringLiteral("Some words."));
    // Only the signature of a GIF, with no image after it.
    p.add(QStringLiteral("Text only"), QByteArray("GIF89a but nothing else"));
    // 15,000 characters force the biography over several pages, so the comparison also covers page
    // breaks inside a text.
    p.biography = QStringLiteral("word ").repeated(3000);
    const PortfolioPdfRenderer r = p.renderer(Policy::web());

    struct Pass {
        QList<Entry> entries;
        // Starts with a warning already in the list. The result must be exactly this one, which
        // shows that drawing neither clears the list nor adds to it here.
        QList<PdfWarning> warnings{PdfWarning::cvLongerThanTwoPages};
        int counter = 1;
        int pages = 0;
        QByteArray data;
    };
    // Each run has its own entries, warnings and counter, so nothing carries over from the first
    // mode to the second.
    auto run = [&](PdfCanvas::Mode mode) {
        Pass pass;
        PdfCanvas canvas(kA4, mode);
        r.drawPortfolio(canvas, true, p.content(std::nullopt), kA4, pass.entries, pass.counter, pass.warnings);
        pass.pages = canvas.pageCount();
        pass.data = canvas.finish();
        return pass;
    };
    const Pass layout = run(PdfCanvas::Mode::layoutOnly);
    const Pass document = run(PdfCanvas::Mode::document);
    EXPECT_EQ(layout.entries, document.entries);
    EXPECT_EQ(layout.warnings, document.warnings);
    EXPECT_EQ(layout.warnings, QList<PdfWarning>{PdfWarning::cvLongerThanTwoPages});
    EXPECT_EQ(layout.counter, document.counter);
    EXPECT_EQ(layout.pages, 11);
    EXPECT_EQ(layout.pages, document.pages);
    EXPECT_TRUE(layout.data.isEmpty());
    // Counts the pages again through poppler, so the canvas's own count is not the only evidence.
    EXPECT_EQ(OpenedPdf(document.data).pageCount(), 11);

    // The page finisher runs on every page of either kind, last page included.
    for (auto mode : {PdfCanvas::Mode::layoutOnly, PdfCanvas::Mode::document}) {
        QList<int> finished;
        PdfCanvas canvas(kA4, mode);
        canvas.setPageFinisher([&](PdfCanvas& c, int index) {
            finished.append(index);
            c.drawText(QStringLiteral("end %1").arg(index), 10, 10, PdfFont::regular(10));
        });
        // No page follows the second one to close it, so its finisher call has to come from
        // finish().
        canvas.beginPage();
        canvas.beginPage();
        const QByteArray data = canvas.finish();
        EXPECT_EQ(finished, (QList<int>{0, 1}));
        if (mode == PdfCanvas::Mode::document) {
            // Shows that what the finisher draws lands on the page it was called for. A layout
            // pass has no document to open, so there only the indexes are checked.
            EXPECT_EQ(OpenedPdf(data).lines(1), QStringList{"end 1"});
        }
    }
}

TEST(PortfolioPasses, GreyJpegIsPlacedAsItsOwnBytes)
{
    ensureImageLibrary();
    // One band at level 90, tagged as black and white, makes the encoder write a single component
    // instead of three.
    const vips::VImage grey = (vips::VImage::black(120, 80) + 90)
                                  .cast(VIPS_FORMAT_UCHAR)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    void* buffer = nullptr;
    size_t size = 0;
    grey.write_to_buffer(".jpg", &buffer, &size);
    const QByteArray jpeg(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    ASSERT_EQ(PdfImage::readJpegInfo(jpeg)->components, 1);

    const auto image = PdfImage::fromJpeg(jpeg);
    ASSERT_TRUE(image);
    const QByteArray data = PdfCanvas::render(QSizeF(300, 300), [&](PdfCanvas& c) {
        c.beginPage();
        // Draws the 120 x 80 picture at twice its size, covering x from 30 to 270 and y from 40 to
        // 200. The point (150, 120) sampled below is its centre.
        c.drawImage(*image, QRectF(30, 40, 240, 160));
    });
    EXPECT_TRUE(data.contains(jpeg));
    OpenedPdf pdf(data);
    // The margin of 6 allows for small shifts from JPEG compression and rendering.
    EXPECT_NEAR(int(pdf.pixel(0, 150, 120) & 0xFF), 90, 6) << std::hex << pdf.pixel(0, 150, 120);
    // Equal red and blue show that the single component was not read as a colour.
    EXPECT_EQ(pdf.pixel(0, 150, 120) & 0xFF, (pdf.pixel(0, 150, 120) >> 16) & 0xFF);
    // 10 points above the picture the paper must be white, and the next check does the same 5
    // points below it, which pins down its vertical extent.
    EXPECT_EQ(pdf.pixel(0, 150, 30), 0xFFFFFFu);
    EXPECT_EQ(pdf.pixel(0, 150, 205), 0xFFFFFFu);
}
