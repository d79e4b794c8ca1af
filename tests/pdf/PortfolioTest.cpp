#include "PdfTestSupport.h"

#include "common/TestSupport.h"
#include "pdf/PdfRenders.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vips/vips.h>

#include <future>
#include <thread>
#include <utility>
#include <vector>

using namespace quorvane;
using quorvane::test::OpenedPdf;
using quorvane::test::options;
using Entry = PortfolioPdfRenderer::TableOfContentsEntry;

namespace {

struct Fixture {
    ArtistDetails details;
    CVData cv;
    ArtworksData artworks;
    QHash<QString, QByteArray> images;

    Fixture()
    {
        details.firstName = QStringLiteral("Ada");
        details.lastName = QStringLiteral("Lind");
        for (int i = 0; i < 60; ++i)
            cv.collections.append({{QStringLiteral("collectionName"), QStringLiteral("Collection %1").arg(i)}});
        for (int i = 0; i < 4; ++i)
            addArtwork(QStringLiteral("Work %1").arg(i), test::makeJpeg(300, 200, 0x3366AA));
    }
    // No artworks yet, and the artwork-and-text layout.
    void describedArtworksOnly()
    {
        artworks.images.clear();
        images.clear();
        artworks.layoutMode = ArtworkLayoutMode::artworkText;
    }
    // A grey picture of `width` x `height`, with its year and description.
    void addDescribedArtwork(const QString& title, int width, int height, const QString& year, const QString& text)
    {
        addArtwork(title, test::makeJpeg(width, height, 0x888888));
        artworks.images.last().year = year;
        artworks.images.last().artworkText = text;
    }
    void addArtwork(const QString& title, const QByteArray& image)
    {
        Artwork a;
        a.id = QStringLiteral("A%1").arg(artworks.images.size());
        a.title = title;
        artworks.images.append(a);
        if (!image.isEmpty())
            images.insert(a.id, image);
    }
    PortfolioPdfRenderer renderer(const QString& locale = QStringLiteral("en")) const
    {
        PortfolioPdfRenderer r;
        r.labels.locale = locale;
        r.labels.scope = QStringLiteral("portfolio");
        r.imageDataForArtwork = [images = images](const Artwork& a) -> std::optional<QByteArray> {
            if (!images.contains(a.id))
                return std::nullopt;
            return images.value(a.id);
        };
        return r;
    }
};

// The artwork pages alone on A4, and the number of pages the renderer said it drew.
std::pair<QByteArray, int> artworkPagesOnA4(const PortfolioPdfRenderer& r, const ArtworksData& artworks)
{
    int pages = -1;
    const QSizeF a4(595.28, 841.89);
    QByteArray data = PdfCanvas::render(a4, [&](PdfCanvas& c) { pages = r.drawArtworkPages(c, a4, artworks); });
    return {std::move(data), pages};
}

// "word0 word1 ...": every word is found on its own in the PDF's text.
QString numberedWords(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    return words.join(QLatin1Char(' '));
}

struct FirstPass {
    QByteArray data;
    QList<Entry> entries;
    QList<PdfWarning> warnings;
    int counter = 1;
};

FirstPass firstPass(const PortfolioPdfRenderer& r, const Fixture& f, bool outer, const ExportOptions& o,
                    const QString& project, const QString& statement, const QString& bio)
{
    FirstPass p;
    p.data = PdfCanvas::render(pageSizeFor(o.format), [&](PdfCanvas& c) {
        r.drawPortfolio(c, outer,
                        PortfolioContent{f.details, QStringLiteral("Works"), o, {{SaveSection::projectStatement, project}, {SaveSection::statement, statement}, {SaveSection::bio, bio}}, f.cv, f.artworks},
                        pageSizeFor(o.format), p.entries, p.counter, p.warnings);
    });
    return p;
}

}  // namespace

TEST(PortfolioPdf, FirstPassSequenceEntriesAndTitles)
{
    const Fixture f;
    const auto r = f.renderer();
    const FirstPass p = firstPass(r, f, true, options(true, true, true, true, false), QStringLiteral("Project text."),
                                  QStringLiteral("Statement text."), QStringLiteral("Bio text."));
    OpenedPdf pdf(p.data);
    // cover, project statement, statement, biography, 2 CV pages, 4 artworks, contact
    ASSERT_EQ(pdf.pageCount(), 11);
    EXPECT_EQ(p.entries, (QList<Entry>{{"Project Statement", 1}, {"Artist Statement", 2}, {"Biography", 3},
                                       {"Curriculum Vitae", 4}, {"Selected Works", 6}, {"Contact", 10}}));
    EXPECT_EQ(p.counter, 10);
    EXPECT_EQ(pdf.lines(0), (QStringList{"Ada Lind", "Works"}));
    // Both statements included, titles not chosen: both show their titles; the biography hides its own.
    EXPECT_EQ(pdf.lines(1), (QStringList{"Project Statement", "Project text."}));
    EXPECT_EQ(pdf.lines(2), (QStringList{"Artist Statement", "Statement text."}));
    EXPECT_EQ(pdf.lines(3), (QStringList{"Bio text."}));
    EXPECT_EQ(pdf.lines(4).value(0), QStringLiteral("ADA LIND"));
    EXPECT_TRUE(pdf.lines(5).value(0).startsWith(QStringLiteral("Collection ")));
    EXPECT_EQ(pdf.lines(6), (QStringList{"Work 0"}));
    EXPECT_EQ(pdf.lines(9), (QStringList{"Work 3"}));
    EXPECT_EQ(pdf.lines(10), (QStringList{"Ada Lind"}));
    for (int i = 0; i < pdf.pageCount(); ++i)
        EXPECT_NEAR(pdf.pageSize(i).height(), 841.89, 0.01);

    // Only the artist statement: no title on its page; blank texts give no page.
    const FirstPass only = firstPass(r, f, false, options(false, true, true, false, false), QString(),
                                     QStringLiteral("Statement text."), QStringLiteral(" \n "));
    OpenedPdf onlyPdf(only.data);
    ASSERT_EQ(onlyPdf.pageCount(), 5);
    EXPECT_EQ(onlyPdf.lines(0), QStringList{"Statement text."});
    EXPECT_EQ(only.entries, (QList<Entry>{{"Artist Statement", 1}, {"Selected Works", 2}}));
}

TEST(PortfolioPdf, TableOfContentsNumbersMatchThePrintedPageNumbers)
{
    const Fixture f;
    for (const char* locale : {"en", "fr", "it", "de", "es"}) {
        const auto r = f.renderer(QString::fromLatin1(locale));
        auto o = options(true, true, false, true, true);
        o.format = PdfFormat::letter;
        const PdfRenderResult result = renderPortfolioPdf(
            r, true,
            PortfolioContent{f.details, std::nullopt, o,
                             {{SaveSection::projectStatement, QStringLiteral("Project.")}, {SaveSection::statement, QString()}, {SaveSection::bio, QStringLiteral("Bio.")}}, f.cv, f.artworks});
        OpenedPdf pdf(result.data);
        // cover, contents, project statement, biography, 2 CV pages, 4 artworks, contact
        ASSERT_EQ(pdf.pageCount(), 11) << locale;
        EXPECT_NEAR(pdf.pageSize(1).width(), 612, 0.01);
        EXPECT_EQ(pdf.lines(0).value(1), QStringLiteral("Portfolio"));
        const QStringList toc = pdf.lines(1);
        EXPECT_EQ(toc.value(0), r.labels.text(QStringLiteral("pdf.toc.title"))) << locale;
        // Each entry: its title, its number; the number is printed on the page it names.
        const QStringList keys{"pdf.portfolio.section.project_statement_title", "pdf.portfolio.section.biography_title",
                               "pdf.toc.cv", "pdf.toc.artworks", "pdf.toc.contact"};
        const QList<int> numbers{1, 2, 3, 5, 9};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString title = r.labels.text(keys.at(i));
            EXPECT_EQ(pdf.find(1, title).size(), 1) << locale << " " << title.toStdString();
            const int physical = numbers.at(i) + 1;
            EXPECT_EQ(pdf.lines(physical).last(), QString::number(numbers.at(i))) << locale << i;
        }
        EXPECT_TRUE(toc.join(QLatin1Char(' ')).contains(QStringLiteral("9")));
        // The cover carries no number; every page after the contents does.
        for (int page = 2; page < pdf.pageCount(); ++page)
            EXPECT_EQ(pdf.lines(page).last(), QString::number(page - 1)) << locale << page;
    }
    // The localized titles themselves.
    const auto fr = f.renderer(QStringLiteral("fr"));
    EXPECT_EQ(fr.labels.text(QStringLiteral("pdf.toc.artworks")), QStringLiteral("Œuvres sélectionnées"));
}

// A CV without an entry in any section is left out, as the export sheet says ("Content
// missing · omitted from PDF"): no page holding only the name, no contents entry.
TEST(PortfolioPdf, ACvWithoutEntriesHasNoPageAndNoContentsEntry)
{
    Fixture f;
    f.artworks.images.clear();
    const auto r = f.renderer();
    const QString cvTitle = r.labels.text(QStringLiteral("pdf.toc.cv"));
    for (const bool withEntry : {false, true}) {
        SCOPED_TRACE(withEntry ? "one entry" : "no entry");
        CVData cv;
        if (withEntry)
            cv.education.append({{QStringLiteral("majorDegree"), QStringLiteral("MFA")}});
        const PdfRenderResult result = renderPortfolioPdf(
            r, true,
            PortfolioContent{f.details, std::nullopt, options(true, true, false, false, true),
                             {{SaveSection::bio, QStringLiteral("Bio.")}}, cv, f.artworks});
        OpenedPdf pdf(result.data);
        // cover, contents, biography, [CV,] contact
        ASSERT_EQ(pdf.pageCount(), withEntry ? 5 : 4);
        EXPECT_EQ(pdf.find(1, cvTitle).size(), withEntry ? 1 : 0);
        EXPECT_EQ(pdf.lines(pdf.pageCount() - 1).value(0), QStringLiteral("Ada Lind"));
        QString all;
        for (int page = 2; page < pdf.pageCount() - 1; ++page)
            all += pdf.text(page);
        EXPECT_EQ(all.contains(QStringLiteral("ADA LIND")), withEntry);
    }
}

TEST(PortfolioPdf, OnlyOuterPagesAndOnePageDocuments)
{
    Fixture f;
    f.artworks.images.clear();
    const auto r = f.renderer(QStringLiteral("fr"));
    ArtistDetails nameless;
    const PdfRenderResult result =
        renderPortfolioPdf(r, true,
                           PortfolioContent{nameless, QStringLiteral("  "), options(false, false, false, false, true),
                                            {}, {}, f.artworks});
    OpenedPdf pdf(result.data);
    ASSERT_EQ(pdf.pageCount(), 3);
    EXPECT_EQ(pdf.lines(0), (QStringList{"Nom de l'artiste", "Portfolio"}));
    EXPECT_EQ(pdf.lines(1).value(0), QStringLiteral("Table des matières"));
    EXPECT_EQ(pdf.lines(2), (QStringList{"Nom de l'artiste", "1"}));

    // A first pass of the cover alone stays as it is; bytes that are no PDF come back unchanged.
    const QByteArray cover = PdfCanvas::render(QSizeF(595.28, 841.89), [&](PdfCanvas& c) {
        r.drawCoverPage(c, QSizeF(595.28, 841.89), nameless, std::nullopt);
    });
    EXPECT_EQ(OpenedPdf(r.insertTableOfContents(cover, {}, QSizeF(595.28, 841.89))).pageCount(), 1);
    EXPECT_EQ(r.insertTableOfContents(QByteArray("junk"), {}, QSizeF(595.28, 841.89)), QByteArray("junk"));
}

TEST(PortfolioPdf, CoverGivesEachLineOfAMultiLineAddressItsOwnLine)
{
    const Fixture f;
    const auto r = f.renderer();
    ArtistDetails d = f.details;
    d.address = QStringLiteral("Atelier 4\nCour des Arts\r12 rue Longue");
    d.zipcode = QStringLiteral("69001");
    d.currentCity = QStringLiteral("Lyon");
    d.country = QStringLiteral("France");
    const QSizeF page(595.28, 841.89);
    OpenedPdf pdf(PdfCanvas::render(page, [&](PdfCanvas& c) { r.drawCoverPage(c, page, d, QStringLiteral("Works")); }));
    EXPECT_EQ(test::overprintedWords(pdf, 0), QStringList());
    EXPECT_EQ(pdf.lines(0), (QStringList{"Ada Lind", "Works", "Atelier 4", "Cour des Arts", "12 rue Longue 69001 Lyon",
                                         "France"}));
    // Every line centred on its own; the last ends on the bottom margin as before.
    for (const QString& line : {QStringLiteral("Atelier 4"), QStringLiteral("12 rue Longue 69001 Lyon")}) {
        const QRectF box = pdf.find(0, line).value(0);
        EXPECT_NEAR(box.center().x(), page.width() / 2, 1.0) << line.toStdString();
    }
    EXPECT_LE(pdf.find(0, QStringLiteral("France")).value(0).bottom(), page.height() - 60 + 2.5);
}

// The cover shows the postal address and the contact lines; the contact page the name and
// the postal address only.
TEST(PortfolioPdf, TheContactPageShowsThePostalAddressAndTheCoverTheContactLinesToo)
{
    Fixture f;
    f.artworks.images.clear();
    f.details.address = QStringLiteral("4 Quay Street");
    f.details.zipcode = QStringLiteral("69001");
    f.details.currentCity = QStringLiteral("Lyon");
    f.details.country = QStringLiteral("France");
    f.details.email = QStringLiteral("ada@example.org");
    f.details.website = QStringLiteral("adalind.example");
    f.details.phone = QStringLiteral("+33 6 12 34 56 78");
    const PdfRenderResult result = renderPortfolioPdf(
        f.renderer(), true,
        PortfolioContent{f.details, QStringLiteral("Works"), options(false, false, false, false, false), {}, {}, f.artworks});
    OpenedPdf pdf(result.data);
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_EQ(pdf.lines(0), (QStringList{"Ada Lind", "Works", "4 Quay Street 69001 Lyon", "France", "ada@example.org",
                                         "adalind.example", "+33 6 12 34 56 78"}));
    EXPECT_EQ(pdf.lines(1), (QStringList{"Ada Lind", "4 Quay Street 69001 Lyon", "France"}));
}

TEST(PortfolioPdf, ArtworkPagesSkipImagesThatDoNotDecodeAndKeepJpegBytes)
{
    Fixture f;
    f.artworks.images.clear();
    f.images.clear();
    const QByteArray jpeg = test::makeJpeg(300, 200, 0xCC2222);
    f.addArtwork(QStringLiteral("Good"), jpeg);
    f.addArtwork(QStringLiteral("Missing"), QByteArray());
    f.addArtwork(QStringLiteral("Broken"), QByteArray("\xFF\xD8\xFF\xE0 this is not a picture"));
    f.addArtwork(QStringLiteral("Also good"), test::makePng(200, 300, 0x22CC22));
    auto r = f.renderer();
    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::print();
    const auto [data, pages] = artworkPagesOnA4(r, f.artworks);
    EXPECT_EQ(pages, 2);
    OpenedPdf pdf(data);
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_EQ(pdf.lines(0), QStringList{"Good"});
    EXPECT_EQ(pdf.lines(1), QStringList{"Also good"});
    EXPECT_TRUE(data.contains(jpeg));
    // The 300 x 200 picture is not enlarged, centred in its area: lower edge 341.945.
    const double top = 841.89 - 341.945 - 200;
    EXPECT_EQ(pdf.pixel(0, 297.64, top + 100) >> 16, 0xCCu) << std::hex << pdf.pixel(0, 297.64, top + 100);
    EXPECT_EQ(pdf.pixel(0, 297.64, top - 5), 0xFFFFFFu);
    const auto title = pdf.find(0, QStringLiteral("Good"));
    ASSERT_EQ(title.size(), 1);
    EXPECT_NEAR(title[0].left(), 147.64, 0.5);
    EXPECT_NEAR(title[0].bottom(), 841.89 - (341.945 - 22), 2.5);
}

// More pictures than are prepared at once, with a gap and a broken one among them: each
// page still shows its own artwork's picture, in the list's order.
TEST(PortfolioPdf, ArtworkPagesKeepTheirPicturesWhilePicturesArePreparedAhead)
{
    Fixture f;
    f.artworks.images.clear();
    f.images.clear();
    QStringList titles;
    QList<int> reds;
    for (int i = 0; i < 9; ++i) {
        if (i == 2) {
            f.addArtwork(QStringLiteral("Missing"), QByteArray());
        } else if (i == 5) {
            f.addArtwork(QStringLiteral("Broken"), QByteArray("\xFF\xD8\xFF\xE0 no picture"));
        } else {
            const int red = 0x20 + 0x1A * i;
            titles.append(QStringLiteral("Work %1").arg(i));
            reds.append(red);
            f.addArtwork(titles.last(), test::makeJpeg(300, 200, unsigned(red) << 16 | 0x2222));
        }
    }
    auto r = f.renderer();
    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    OpenedPdf pdf(artworkPagesOnA4(r, f.artworks).first);
    ASSERT_EQ(pdf.pageCount(), titles.size());
    const double middle = 841.89 - 341.945 - 100;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        EXPECT_EQ(pdf.lines(page), QStringList{titles[page]});
        EXPECT_NEAR(int(pdf.pixel(page, 297.64, middle) >> 16), reds[page], 6) << "page " << page;
    }
}

TEST(PortfolioPdf, ArtworkTextLayoutPlacesDescriptionWithoutOverprinting)
{
    Fixture f;
    f.describedArtworksOnly();
    f.addDescribedArtwork(QStringLiteral("Portrait"), 800, 1200, QStringLiteral("2020"),
                          QStringLiteral("First line of text.\n\nLast."));
    f.addDescribedArtwork(QStringLiteral("Landscape"), 1200, 800, QStringLiteral("2021"), numberedWords(400));
    const auto [data, pages] = artworkPagesOnA4(f.renderer(), f.artworks);
    EXPECT_EQ(pages, 3);
    OpenedPdf pdf(data);
    ASSERT_EQ(pdf.pageCount(), 3);
    // Portrait: picture against the top margin, rows from 254.567, description ending at 74
    // with a spacer: lines at 81 + 14 and 81. The page is the one a short text always had.
    const auto portraitTitle = pdf.find(0, QStringLiteral("Portrait"));
    ASSERT_EQ(portraitTitle.size(), 1);
    EXPECT_NEAR(portraitTitle[0].left(), 129.199, 0.5);
    EXPECT_NEAR(portraitTitle[0].bottom(), 841.89 - 254.567, 2.5);
    EXPECT_NEAR(pdf.find(0, QStringLiteral("Last."))[0].bottom(), 841.89 - 81, 2.5);
    EXPECT_NEAR(pdf.find(0, QStringLiteral("First"))[0].bottom(), 841.89 - 102, 2.5);
    ASSERT_EQ(pdf.images(0).size(), 1);
    const QRectF portrait = pdf.images(0).first();
    EXPECT_NEAR(portrait.left(), 129.199, 1);
    EXPECT_NEAR(portrait.top(), 60, 1);
    EXPECT_NEAR(portrait.width(), 336.882, 1);
    EXPECT_NEAR(portrait.height(), 505.323, 1);

    // Landscape with a description far too long for its page: the picture gives up a
    // quarter of its height (its floor); the text starts below the year row, fills the
    // page down to the bottom line and goes on at the top of the next page, in the column
    // the whole picture gave it.
    const auto year = pdf.find(1, QStringLiteral("2021"));
    ASSERT_EQ(year.size(), 1);
    const auto first = pdf.find(1, QStringLiteral("word0 "));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_GT(first[0].top(), year[0].bottom());
    ASSERT_EQ(pdf.images(1).size(), 1);
    const QRectF landscape = pdf.images(1).first();
    EXPECT_NEAR(landscape.height(), 0.75 * 316.853, 1);
    EXPECT_NEAR(landscape.top(), 60, 1);
    EXPECT_NEAR(year[0].left(), landscape.left(), 1);
    EXPECT_TRUE(pdf.images(2).isEmpty());
    EXPECT_EQ(pdf.find(2, QStringLiteral("word399")).size(), 1);
    const QStringList following = pdf.lines(2);
    ASSERT_FALSE(following.isEmpty());
    EXPECT_TRUE(following.first().startsWith(QStringLiteral("word")));
    const QRectF top = pdf.find(2, following.first()).value(0);
    EXPECT_NEAR(top.left(), landscape.left(), 1);
    EXPECT_NEAR(top.top(), 60, 3);
    for (int page : {1, 2}) {
        for (const QString& line : pdf.lines(page)) {
            if (line.startsWith(QStringLiteral("word"))) {
                EXPECT_LE(pdf.find(page, line).value(0).right(), landscape.left() + 475.28 / 2 + 0.5) << page;
            }
        }
    }
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(pdf.text(page).count(QChar(0x2026)), 0);
        for (const QString& line : pdf.lines(page)) {
            if (line.startsWith(QStringLiteral("word"))) {
                EXPECT_LE(pdf.find(page, line).value(0).bottom(), 841.89 - 74 + 2.5);
            }
        }
    }
}

// A description a little too long for the room under the rows takes it from the picture,
// which gives up just the height the text needs: still one page.
TEST(PortfolioPdf, APictureGivesUpJustTheHeightItsDescriptionNeeds)
{
    Fixture f;
    f.describedArtworksOnly();
    f.addDescribedArtwork(QStringLiteral("Portrait"), 800, 1200, QStringLiteral("2020"), numberedWords(60));
    const auto [data, pages] = artworkPagesOnA4(f.renderer(), f.artworks);
    EXPECT_EQ(pages, 1);
    OpenedPdf pdf(data);
    ASSERT_EQ(pdf.pageCount(), 1);
    ASSERT_EQ(pdf.images(0).size(), 1);
    const QRectF picture = pdf.images(0).first();
    EXPECT_LT(picture.height(), 505.323 - 14);
    EXPECT_GT(picture.height(), 0.5 * (841.89 - 120));
    EXPECT_NEAR(picture.top(), 60, 1);
    EXPECT_NEAR(picture.center().x(), 595.28 / 2, 1);
    // The rows follow the picture down; the text ends on the bottom line and its first
    // line comes close under the year: the picture gave up no more than a line or so.
    const QRectF year = pdf.find(0, QStringLiteral("2020")).value(0);
    EXPECT_NEAR(year.left(), picture.left(), 1);
    EXPECT_NEAR(pdf.find(0, QStringLiteral("word59")).value(0).bottom(), 841.89 - 74, 2.5);
    const QRectF first = pdf.find(0, QStringLiteral("word0 ")).value(0);
    EXPECT_GT(first.top(), year.bottom());
    EXPECT_LT(first.top() - year.bottom(), 14 + 3);
}

// The pages a description goes on to are the artwork's: the contents count them and
// every page shows the number the contents give it.
TEST(PortfolioPdf, PagesADescriptionGoesOnToAreCountedAndNumbered)
{
    Fixture f;
    f.describedArtworksOnly();
    f.addArtwork(QStringLiteral("Long"), test::makeJpeg(800, 1200, 0x888888));
    f.artworks.images[0].artworkText = numberedWords(900);
    f.addArtwork(QStringLiteral("Short"), test::makeJpeg(1200, 800, 0x888888));
    f.artworks.images[1].artworkText = QStringLiteral("A short description.");
    const auto r = f.renderer();
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        auto o = options(true, false, false, false, true);
        o.format = format;
        const PdfRenderResult result =
            renderPortfolioPdf(r, true, PortfolioContent{f.details, std::nullopt, o, {}, f.cv, f.artworks});
        OpenedPdf pdf(result.data);
        // cover, contents, 2 CV pages, the long description's pages, the short one's, contact
        int shortPage = -1;
        for (int page = 0; page < pdf.pageCount(); ++page) {
            if (pdf.lines(page).value(0) == QStringLiteral("Short"))
                shortPage = page;
        }
        ASSERT_GE(shortPage, 7) << "the long description goes on to two pages at least";
        ASSERT_EQ(pdf.pageCount(), shortPage + 2);
        EXPECT_EQ(pdf.lines(4).value(0), QStringLiteral("Long"));
        EXPECT_EQ(pdf.find(shortPage - 1, QStringLiteral("word899")).size(), 1);
        for (int page = 2; page < pdf.pageCount(); ++page)
            EXPECT_EQ(pdf.lines(page).last(), QString::number(page - 1)) << page;
        // Artworks from page 3 (physical 4), contact on the number of the last page.
        const QStringList toc = pdf.lines(1);
        // Poppler joins each title to its number across the leader.
        const auto numberAfter = [&](const QString& title) {
            const qsizetype at = toc.indexOf(QRegularExpression(QStringLiteral("^") + title + QStringLiteral("\\s*\\d+$")));
            return at < 0 ? QString() : toc.at(at).mid(title.size()).trimmed();
        };
        EXPECT_EQ(numberAfter(r.labels.text(QStringLiteral("pdf.toc.artworks"))), QStringLiteral("3"))
            << qPrintable(toc.join(QLatin1Char('|')));
        EXPECT_EQ(numberAfter(r.labels.text(QStringLiteral("pdf.toc.contact"))), QString::number(shortPage))
            << qPrintable(toc.join(QLatin1Char('|')));
    }
}

// The portfolio's CV pages are the CV's own pages: the same words in the same boxes,
// and no word leaves the text column, whatever apostrophes the texts hold.
TEST(PortfolioPdf, CvPagesAreTheCvsOwnAndStayInsideTheTextColumn)
{
    ArtistDetails details;
    details.firstName = QStringLiteral("Siobh\u00E1n");
    details.lastName = QStringLiteral("O'Brien");
    details.currentCity = QStringLiteral("L\u2019Isle-sur-la-Sorgue");
    CVData cv;
    for (int i = 0; i < 12; ++i) {
        cv.artFairs.append({{"year", QString::number(2010 + i)},
                            {"fair", QStringLiteral("Foire d\u2019art contemporain de l\u2019\u00EEle d'O'Brien")},
                            {"gallery", QStringLiteral("Galerie d\u2019Arcy & O'Neill")},
                            {"place", QStringLiteral("L'Aquila")},
                            {"country", QStringLiteral("Italia")}});
        cv.groupExhibitions.append(
            {{"year", QString::number(2000 + i)},
             {"title", QStringLiteral("L\u2019arte dell\u2019incisione nell\u2019Italia dell'Ottocento e l'eredit\u00E0 "
                                      "degli artisti d\u2019oggi: un\u2019indagine sull\u2019opera di O\u2019Brien")},
             {"venue", QStringLiteral("Museo d'Arte")},
             {"place", QStringLiteral("Sant'Angelo")}});
    }
    cv.press.append({{"author", QStringLiteral("D'Arcy O'Brien")},
                     {"title", QStringLiteral("Qu\u2019est-ce que l\u2019art d\u2019aujourd\u2019hui ? L'\u00E9t\u00E9 "
                                              "d'O'Brien, l\u2019hiver d\u2019Ang\u00E8le et l'automne d'Aur\u00E9lie")},
                     {"outlet", QStringLiteral("L\u2019\u0152il")},
                     {"year", QStringLiteral("2023")}});

    ExportOptions only;
    only.includeBiography = false;
    only.includeStatement = false;
    only.includeProjectStatement = false;
    const QSizeF page = pageSizeFor(only.format);
    for (const char* locale : {"en", "fr", "it", "de", "es"}) {
        SCOPED_TRACE(locale);
        PortfolioPdfRenderer portfolio;
        portfolio.labels.locale = QString::fromLatin1(locale);
        portfolio.labels.scope = QStringLiteral("portfolio");
        const PdfRenderResult result =
            renderPortfolioPdf(portfolio, false, PortfolioContent{details, std::nullopt, only, {}, cv, ArtworksData{}});
        QList<PdfWarning> warnings;
        const QByteArray alone = PdfCanvas::render(page, [&](PdfCanvas& c) {
            CvPdfRenderer{portfolio.style, portfolio.labels}.drawCvDocument(c, page.width(), page.height(), details,
                                                                           cv, warnings, false);
        });
        const double margin = portfolio.style.margin;
        OpenedPdf pdf(result.data);
        OpenedPdf cvPdf(alone);
        ASSERT_GE(pdf.pageCount(), 2);
        ASSERT_EQ(pdf.pageCount(), cvPdf.pageCount());
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const auto words = pdf.words(i);
            const auto own = cvPdf.words(i);
            ASSERT_EQ(words.size(), own.size()) << "page " << i;
            for (qsizetype w = 0; w < words.size(); ++w) {
                EXPECT_EQ(words[w].text, own[w].text);
                EXPECT_NEAR(words[w].box.left(), own[w].box.left(), 0.01) << words[w].text.toStdString();
                EXPECT_NEAR(words[w].box.right(), own[w].box.right(), 0.01) << words[w].text.toStdString();
                EXPECT_NEAR(words[w].box.top(), own[w].box.top(), 0.01) << words[w].text.toStdString();
                EXPECT_GE(words[w].box.left(), margin - 0.5) << words[w].text.toStdString();
                EXPECT_LE(words[w].box.right(), page.width() - margin + 0.5) << words[w].text.toStdString();
            }
        }
        const auto onSomePage = [&](const QString& text) {
            for (int i = 0; i < pdf.pageCount(); ++i) {
                if (!pdf.find(i, text).isEmpty())
                    return true;
            }
            return false;
        };
        if (QByteArrayView(locale) == "fr") {
            EXPECT_TRUE(onSomePage(QStringLiteral("Foires d'art")));
        }
        if (QByteArrayView(locale) == "it") {
            EXPECT_TRUE(onSomePage(QStringLiteral("Fiere d'arte")));
        }
    }
}

TEST(PortfolioPdf, ImagePreparationPolicies)
{
    PortfolioPdfRenderer r;
    const QByteArray big = test::makeJpeg(2400, 1600, 0x445566);
    auto print = r.preparePdfImage(big);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->preparedPixelWidth, 2400);
    EXPECT_EQ(print->preparedPixelHeight, 1600);
    EXPECT_FALSE(print->preparedByteSize);
    EXPECT_TRUE(print->image.isJpeg());

    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    auto web = r.preparePdfImage(big);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->preparedPixelWidth, 1600);
    EXPECT_EQ(web->preparedPixelHeight, 1067);
    ASSERT_TRUE(web->preparedByteSize);
    EXPECT_EQ(*web->preparedByteSize, web->image.jpegByteSize());
    EXPECT_EQ(web->sourceByteSize, big.size());
    // Never enlarged; a policy with one member behaves as the web policy.
    r.imagePreparationPolicy = {std::nullopt, 0.5};
    auto small = r.preparePdfImage(test::makeJpeg(300, 200, 0x445566));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->preparedPixelWidth, 300);
    EXPECT_TRUE(small->preparedByteSize);

    // A photo stored turned comes out upright under either policy.
    const QByteArray turned = test::makeJpeg(400, 200, 0x445566, 6);
    for (auto policy : {PortfolioPdfRenderer::ImagePreparationPolicy::print(),
                        PortfolioPdfRenderer::ImagePreparationPolicy::web()}) {
        r.imagePreparationPolicy = policy;
        auto upright = r.preparePdfImage(turned);
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->preparedPixelWidth, 200);
        EXPECT_EQ(upright->preparedPixelHeight, 400);
        EXPECT_FALSE(r.preparePdfImage(QByteArray("plain text, no image")));
        EXPECT_FALSE(r.preparePdfImage(QByteArray(
            "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>")));
    }
    EXPECT_EQ(PortfolioPdfRenderer::ImagePreparationPolicy::print(), PortfolioPdfRenderer::ImagePreparationPolicy{});
    EXPECT_NE(PortfolioPdfRenderer::ImagePreparationPolicy::print(), PortfolioPdfRenderer::ImagePreparationPolicy::web());
}

namespace {

// What changes a prepared JPEG, one at a time: the source's bytes, the long edge, the quality.
std::vector<std::pair<QByteArray, PortfolioPdfRenderer::ImagePreparationPolicy>> resultChangingVariants(
    const QByteArray& source)
{
    QByteArray changed = source;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x10);
    return {{changed, PortfolioPdfRenderer::ImagePreparationPolicy::web()},
            {source, PortfolioPdfRenderer::ImagePreparationPolicy{1000.0, 0.78}},
            {source, PortfolioPdfRenderer::ImagePreparationPolicy{1600.0, 0.5}}};
}

}  // namespace

TEST(PortfolioPdf, WebPreparationKeepsItsJpegsInAFolderForTheNextProcess)
{
    PreparedJpegCache& cache = PreparedJpegCache::shared();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prepared"));
    PortfolioPdfRenderer r;
    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    const QByteArray source = test::makeJpeg(2400, 1600, 0x445566);
    cache.removeAll();
    const std::optional<QByteArray> fresh = r.jpegReencodedData(source);
    ASSERT_TRUE(fresh);

    cache.setFolder(folder);
    cache.removeAll();
    ASSERT_EQ(r.jpegReencodedData(source), fresh);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // A new process: nothing in memory, the file serves.
    cache.removeAll();
    int hits = cache.hitCount();
    EXPECT_EQ(r.jpegReencodedData(source), fresh);
    EXPECT_EQ(cache.hitCount(), hits + 1);

    // Anything that changes the result is made anew, as without the folder.
    for (const auto& [bytes, policy] : resultChangingVariants(source)) {
        r.imagePreparationPolicy = policy;
        cache.removeAll();
        hits = cache.hitCount();
        const std::optional<QByteArray> made = r.jpegReencodedData(bytes);
        EXPECT_EQ(cache.hitCount(), hits);
        cache.setFolder({});
        cache.removeAll();
        EXPECT_EQ(r.jpegReencodedData(bytes), made);
        cache.setFolder(folder);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);

    // A cut file is no JPEG of the cache: made again, and whole again on disk.
    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    const QString first = QDir(folder).filePath(files.first());
    ASSERT_TRUE(QFile::resize(first, QFileInfo(first).size() / 2));
    cache.removeAll();
    hits = cache.hitCount();
    EXPECT_EQ(r.jpegReencodedData(source), fresh);
    EXPECT_EQ(cache.hitCount(), hits);
    EXPECT_EQ(QFileInfo(first).size(), fresh->size());

    // Over its bound, the least recently used files go first.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(name == files.first() ? -60 : -3600),
                         QFileDevice::FileModificationTime);
    }
    QByteArray other = source;
    other[other.size() / 3] = char(other[other.size() / 3] ^ 0x10);
    cache.setFolder({});
    cache.removeAll();
    const std::optional<QByteArray> newest = r.jpegReencodedData(other);
    ASSERT_TRUE(newest);
    cache.setFolder(folder, fresh->size() + newest->size());
    cache.removeAll();
    EXPECT_EQ(r.jpegReencodedData(other), newest);
    const QStringList left = QDir(folder).entryList(QDir::Files);
    EXPECT_EQ(left.size(), 2);
    EXPECT_TRUE(left.contains(files.first()));
    cache.setFolder({});
    cache.removeAll();
}

TEST(PortfolioPdf, APictureServedFromMemoryStaysRecentInTheFolderWhoseKeysHoldTheEncodingSettings)
{
    PreparedJpegCache& cache = PreparedJpegCache::shared();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prepared"));
    PortfolioPdfRenderer r;
    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    const QByteArray source = test::makeJpeg(2400, 1600, 0x336699);

    // A picture stored under a key without the program's encoding settings (as from a build
    // that encoded differently) is not served.
    const QByteArray stale("\xFF\xD8 encoded with other settings \xFF\xD9");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QCryptographicHash digest(QCryptographicHash::Blake2b_256);
        digest.addData(source);
        digest.addData(QStringLiteral("|1600|78|%1").arg(QLatin1String(vips_version_string())).toUtf8());
        QFile file(QDir(folder).filePath(QString::fromLatin1(digest.result().toHex()) + QStringLiteral(".jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(stale) == stale.size());
    }
    cache.setFolder(folder);
    cache.removeAll();
    const std::optional<QByteArray> made = r.jpegReencodedData(source);
    ASSERT_TRUE(made);
    EXPECT_NE(made, stale);

    // Served from memory, its file becomes the most recently used one again.
    QStringList files = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
    ASSERT_EQ(files.size(), 2);
    const QString ours = QDir(folder).filePath(files.first());
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(name == files.first() ? -3600 : -60),
                         QFileDevice::FileModificationTime);
    }
    const int hits = cache.hitCount();
    EXPECT_EQ(r.jpegReencodedData(source), made);
    EXPECT_EQ(cache.hitCount(), hits + 1);
    const QString other = QDir(folder).filePath(files.last());
    EXPECT_GT(QFileInfo(ours).lastModified(), QFileInfo(other).lastModified());
    cache.setFolder({});
    cache.removeAll();
}

namespace {

// A renderer with the web preparation, on an empty cache of prepared JPEGs.
PortfolioPdfRenderer webPreparation()
{
    PreparedJpegCache::shared().removeAll();
    PortfolioPdfRenderer r;
    r.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    return r;
}

}  // namespace

TEST(PortfolioPdf, AWebPictureBeingMadeIsWaitedForRatherThanMadeAgain)
{
    PreparedJpegCache& cache = PreparedJpegCache::shared();
    const PortfolioPdfRenderer r = webPreparation();
    const QByteArray source = test::makeJpeg(2400, 1600, 0x445566);
    // Bytes the library would never make, so that whose making served shows.
    const QByteArray byMaker("\xFF\xD8 made by the first caller \xFF\xD9");
    std::promise<void> making;
    std::promise<void> finish;
    std::thread first([&] {
        r.jpegReencodedData(source, [&](const QByteArray&, int, int) -> std::optional<QByteArray> {
            making.set_value();
            finish.get_future().wait();
            return byMaker;
        });
    });
    making.get_future().wait();
    const int misses = cache.missCount();
    std::optional<QByteArray> second;
    std::thread waiter([&] { second = r.jpegReencodedData(source); });
    // The second caller has looked and found nothing while the first one makes it.
    while (cache.missCount() == misses)
        std::this_thread::yield();
    finish.set_value();
    first.join();
    waiter.join();
    EXPECT_EQ(second, byMaker);

    // A making that gives nothing leaves the picture to the next caller.
    cache.removeAll();
    EXPECT_NE(r.jpegReencodedData(source, [](const QByteArray&, int, int) { return std::optional<QByteArray>(); }),
              std::nullopt);
    cache.removeAll();
}

TEST(PortfolioPdf, WebPreparationReusesItsJpegOnlyForTheSameSourceEdgeAndQuality)
{
    PreparedJpegCache& cache = PreparedJpegCache::shared();
    PortfolioPdfRenderer r = webPreparation();
    const QByteArray source = test::makeJpeg(2400, 1600, 0x445566);
    const std::optional<QByteArray> made = r.jpegReencodedData(source);
    ASSERT_TRUE(made);
    const int hits = cache.hitCount();

    // A copy of the same bytes (as a later render reads them again) gets the same JPEG.
    const QByteArray copy(source.constData(), source.size());
    EXPECT_EQ(r.jpegReencodedData(copy), made);
    EXPECT_EQ(cache.hitCount(), hits + 1);

    // Anything that changes the result is made anew, and equals what an empty cache makes.
    for (const auto& [bytes, policy] : resultChangingVariants(source)) {
        r.imagePreparationPolicy = policy;
        const std::optional<QByteArray> again = r.jpegReencodedData(bytes);
        EXPECT_EQ(cache.hitCount(), hits + 1);
        cache.removeAll();
        EXPECT_EQ(r.jpegReencodedData(bytes), again);
    }
    cache.removeAll();
}

TEST(PortfolioPdf, DescriptionCacheKeysByTheExactWidthAndClearsWhenFull)
{
    auto& cache = ArtworkDescriptionWrapCache::shared();
    cache.removeAll();
    PdfTextEngine engine;
    const PdfFont font = PdfFont::regular(10);
    const auto a = PortfolioPdfRenderer::wrapArtworkDescription(QStringLiteral("cache probe text"), 100.4, font, engine);
    const int hits = cache.hitCount();
    EXPECT_EQ(PortfolioPdfRenderer::wrapArtworkDescription(QStringLiteral("cache probe text"), 100.4, font, engine), a);
    EXPECT_EQ(cache.hitCount(), hits + 1);
    // Half a point narrower is another column: its own entry.
    PortfolioPdfRenderer::wrapArtworkDescription(QStringLiteral("cache probe text"), 99.9, font, engine);
    EXPECT_EQ(cache.hitCount(), hits + 1);
    EXPECT_EQ(cache.count(), 2);
    for (int i = 2; i < 121; ++i)
        PortfolioPdfRenderer::wrapArtworkDescription(QStringLiteral("text %1").arg(i), 100, font, engine);
    EXPECT_EQ(cache.count(), 121);
    PortfolioPdfRenderer::wrapArtworkDescription(QStringLiteral("one more"), 100, font, engine);
    EXPECT_EQ(cache.count(), 1);
}
