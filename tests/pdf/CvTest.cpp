/*
 * Renders CVs to PDF bytes, opens them again through OpenedPdf and checks what stands on the
 * pages: text order, positions in points, page counts and warnings. Small builders supply the
 * entries, a renderer for one locale and CVs of a chosen length. There are two ways in:
 * drawCvDocument draws on a canvas, appends to the caller's warning list and prints no contact
 * block, while renderCvPdf returns data and warnings together and can put a contact block at the
 * foot. Many expected positions rest on a 60-point margin and a 64-point year column, so text
 * beside a year usually starts at x = 124.
 */
#include "PdfTestSupport.h"

#include "common/TestSupport.h"

#include "pdf/PdfRenders.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::test::OpenedPdf;

namespace {

// Keys and values are decoded as UTF-8 because some callers pass an en dash or other non-ASCII
// characters in plain string literals.
CVEntry entry(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    CVEntry e;
    for (const auto& [k, v] : fields)
        e.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return e;
}

// The locale picks the built-in heading texts, and an override replaces one of them by its key.
// The style keeps its defaults, which the positions expected in these tests depend on.
CvPdfRenderer renderer(const QString& locale, const QMap<QString, QString>& overrides = {})
{
    CvPdfRenderer r;
    r.labels.locale = locale;
    r.labels.scope = QStringLiteral("cv");
    r.labels.overrides = overrides;
    return r;
}

// The n entries are identical and have no year, so the length of the CV depends on n alone. The
// page-break tests use this to move the end of the text down the page in even steps.
CVData collections(int n)
{
    CVData cv;
    for (int i = 0; i < n; ++i)
        cv.collections.append(entry({{"collectionName", "Collection"}, {"place", "Somewhere"}}));
    return cv;
}

}  // namespace

// The sections are filled in another order than they are printed: education is appended first, yet
// comes after the exhibitions and the commissions. The expected text therefore proves that the
// order is the renderer's and not the caller's.
TEST(CvPdf, DrawsHeadSectionsInFixedOrderPressBibliographyAndGrid)
{
    ArtistDetails d;
    d.firstName = QStringLiteral("jana");
    // Upper-casing turns the sharp s into two letters, so the heading must read WEISS. A
    // letter-by-letter conversion would fail here.
    d.lastName = QStringLiteral("weiß");
    d.birthYear = QStringLiteral("1980");
    d.birthPlace = QStringLiteral("Lyon");
    d.birthCountry = QStringLiteral("France");
    d.currentCity = QStringLiteral("Berlin");
    CVData cv;
    cv.education.append(entry({{"year", "2005"}, {"majorDegree", "MFA"}, {"institution", "UdK"}}));
    cv.soloExhibitions.append(entry({{"year", "2021"}, {"title", "Night Garden"}, {"venue", "Kunsthalle"},
                                     {"place", "Basel"}, {"country", "Switzerland"}}));
    cv.press.append(entry({{"author", "A. Critic"}, {"title", "On gardens"}, {"outlet", "Frieze"}, {"year", "2022"}}));
    // With no author, title or outlet, the address alone makes up the press line.
    cv.press.append(entry({{"url", "https://example.org/review"}}));
    // An entry without fields must leave no trace: in the expected text the Bibliography heading
    // follows the address directly.
    cv.press.append(entry({}));
    cv.bibliography.append(entry({{"bookTitle", "Gardens"}, {"year", "2020"}}));
    cv.collections.append(entry({{"collectionName", "MoMA"}, {"place", "New York"}, {"country", "USA"}}));
    cv.commissions.append(entry({{"year", "2019"}, {"type", "Mural"}, {"title", "Sun"}, {"materials", "Paint"}}));
    cv.workExperiences.append(entry({{"positionTitle", "Assistant"}, {"roleResponsibilities", "Framing"}}));
    // One gallery more than the grid has columns, so that the fourth has to open a second row.
    for (const char* name : {"G1", "G2", "G3", "G4"})
        cv.representationEntries.append(entry({{"galleryName", name}}));

    QList<PdfWarning> warnings;
    // A4 in points. The warnings are filled through the reference while the lambda draws, so they
    // can be read only after render has returned.
    const QByteArray data = PdfCanvas::render(QSizeF(595.28, 841.89), [&](PdfCanvas& c) {
        renderer(QStringLiteral("en")).drawCvDocument(c, 595.28, 841.89, d, cv, warnings, false);
    });
    OpenedPdf pdf(data);
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(warnings.isEmpty());
    // The list stops at the Representation heading. The comparison cuts the page text to this
    // length, which leaves the gallery names to the position checks further down.
    const QStringList expected{
        "JANA WEISS",
        "b. 1980 \u2014 Lyon, France",
        "Lives and works in Berlin",
        "Selected solo exhibitions",
        "2021 Night Garden, Kunsthalle, Basel, Switzerland",
        "Commissions",
        "2019 Mural, Sun, Paint",
        "Education",
        "2005 MFA, UdK",
        "Work experience",
        "Assistant Framing",
        "Selected collections",
        "MoMA, New York, USA",
        "Selected press",
        "A. Critic, \u201COn gardens\u201D, in Frieze, 2022",
        "https://example.org/review",
        "Bibliography",
        "Gardens. 2020",
        "Representation",
    };
    // Year and text columns come out as separate lines: compare the running text.
    EXPECT_EQ(pdf.text(0).simplified().left(expected.join(QLatin1Char(' ')).size()), expected.join(QLatin1Char(' ')));
    // Four galleries: a row of three columns, then one below the first.
    const auto g1 = pdf.find(0, QStringLiteral("G1"));
    const auto g3 = pdf.find(0, QStringLiteral("G3"));
    const auto g4 = pdf.find(0, QStringLiteral("G4"));
    ASSERT_EQ(g4.size(), 1);
    EXPECT_NEAR(g1[0].top(), g3[0].top(), 0.5);
    EXPECT_NEAR(g4[0].left(), g1[0].left(), 0.5);
    // A grid row with nothing but names is 1.7 lines of 14 points high, that is 23.8 points.
    EXPECT_NEAR(g4[0].top() - g1[0].top(), 1.7 * 14, 0.5);
    // The text is 595.28 - 2 * 60 = 475.28 points wide. Less two gutters of 16, three columns of
    // 147.76 remain, so one step is 163.76 and the third column starts 327.52 points right of the
    // first.
    EXPECT_NEAR(g3[0].left() - g1[0].left(), 2 * ((475.28 - 32) / 3 + 16), 0.5);
    // The exhibition title is set on its year's line, the year column 64 wide.
    const auto night = pdf.find(0, QStringLiteral("Night Garden"));
    ASSERT_EQ(night.size(), 1);
    // The left margin of 60 plus the year column of 64.
    EXPECT_NEAR(night[0].left(), 124, 0.5);
}

// The year column is set for a whole section. Residencies and education both hold a range of two
// years here, yet only the residencies get the wider column, so the length of the text alone does
// not decide the width.
TEST(CvPdf, WideYearColumnAndOverriddenHeadingsInOtherLanguages)
{
    CVData cv;
    cv.residencies.append(entry({{"period", "2019\u20132021"}, {"name", "Wide"}}));
    // A four-digit year would fit the narrow column. Its text must still line up with that of the
    // wider period above it, at 60 + 80 = 140.
    cv.residencies.append(entry({{"period", "2018"}, {"name", "Narrow"}}));
    cv.education.append(entry({{"year", "2001\u20132005"}, {"majorDegree", "Degree"}}));
    // Only the education heading is overridden. The residencies heading has to come from the
    // built-in French texts, so the two checks below cover both sources.
    const auto fr = renderer(QStringLiteral("fr"), {{QStringLiteral("pdf.cv.section.education"), QStringLiteral("Études")}});
    const PdfRenderResult r = renderCvPdf(fr, PdfFormat::letter, ArtistDetails{}, cv);
    OpenedPdf pdf(r.data);
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageSize(0).width(), 612, 0.01);
    const QStringList lines = pdf.lines(0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Résidences")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Études")));
    EXPECT_NEAR(pdf.find(0, QStringLiteral("Narrow"))[0].left(), 140, 0.5);  // 80-point column
    EXPECT_NEAR(pdf.find(0, QStringLiteral("Degree"))[0].left(), 124, 0.5);  // education stays at 64
}

// The entry count that first needs a third page is searched for rather than written down, so a
// change of spacing does not break the test. The warning must be missing at one entry fewer and
// present at that count.
TEST(CvPdf, WarnsFromTheThirdPageOn)
{
    // Renders n collections under an artist name and returns the page count. The list is cleared
    // first because drawing appends to it; otherwise the warnings of earlier search steps would
    // still be there in the final checks.
    auto render = [](int n, QList<PdfWarning>& warnings) {
        warnings.clear();
        ArtistDetails d;
        d.artistName = QStringLiteral("Someone");
        d.nameDisplayMode = QStringLiteral("artist");
        return OpenedPdf(PdfCanvas::render(QSizeF(595.28, 841.89), [&](PdfCanvas& c) {
                   renderer(QStringLiteral("en")).drawCvDocument(c, 595.28, 841.89, d, collections(n), warnings, false);
               })).pageCount();
    };
    QList<PdfWarning> warnings;
    int low = 1, high = 200;  // smallest entry count that needs a third page
    // The search needs an upper bound that is known to reach three pages. If 200 entries no longer
    // do, the test stops here instead of searching for a limit outside its range.
    ASSERT_GE(render(high, warnings), 3);
    // Halves the range while keeping two facts: high entries need three pages, and any count below
    // low needs fewer. From 1 and 200 the first probe is 100, which leaves either 1 to 100 or 101
    // to 200. Both ends meet at the smallest count, provided that adding entries never lowers the
    // page count.
    while (low < high) {
        const int mid = (low + high) / 2;
        if (render(mid, warnings) >= 3)
            high = mid;
        else
            low = mid + 1;
    }
    // The order matters, as each call replaces the warnings: the empty list belongs to the
    // two-page CV and the single warning to the three-page one.
    EXPECT_EQ(render(low - 1, warnings), 2);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(render(low, warnings), 3);
    EXPECT_EQ(warnings, QList<PdfWarning>{PdfWarning::cvLongerThanTwoPages});
}

TEST(CvPdf, ContactBlockAtTheFootOrOnANewPageNeverOverTheCv)
{
    ArtistDetails d;
    d.firstName = QStringLiteral("Ada");
    d.address = QStringLiteral("1 Quay Street");
    d.email = QStringLiteral("ada@example.org");
    // One renderer serves the whole test, through renderCvPdf for a CV on its own and through
    // drawCvDocument for an embedded one.
    const auto cv = renderer(QStringLiteral("en"));

    // A short CV: two contact lines at the foot of its page, the last ending 71 points
    // above the bottom edge.
    const PdfRenderResult shortCv = renderCvPdf(cv, PdfFormat::a4, d, collections(3));
    OpenedPdf shortPdf(shortCv.data);
    ASSERT_EQ(shortPdf.pageCount(), 1);
    const auto mail = shortPdf.find(0, QStringLiteral("ada@example.org"));
    ASSERT_EQ(mail.size(), 1);
    // Measured from the top, the last line ends near 841.89 - 71 = 770.89. The tolerance of 2.5
    // points is wider than elsewhere because the text box that is read back need not end exactly
    // where the line does.
    EXPECT_NEAR(mail[0].bottom(), 841.89 - 71, 2.5);
    EXPECT_EQ(shortPdf.find(0, QStringLiteral("1 Quay Street")).size(), 1);

    // Fill the first page down to the bottom margin: the block goes to a page of its own.
    int fill = 1;
    // Empty details print neither a name nor a contact block, so the entries have the page to
    // themselves. The loop stops when fill + 1 entries need a second page, which leaves fill as
    // the largest count that fits on one.
    while (OpenedPdf(renderCvPdf(cv, PdfFormat::a4, ArtistDetails{}, collections(fill + 1)).data).pageCount() == 1)
        ++fill;
    // One entry fewer than the maximum, since the name now takes room as well. The entries still
    // end on the first page, but too low for the contact block, which is why the second page must
    // hold its two lines and nothing else.
    const PdfRenderResult full = renderCvPdf(cv, PdfFormat::a4, d, collections(fill - 1));
    OpenedPdf fullPdf(full.data);
    ASSERT_EQ(fullPdf.pageCount(), 2);
    EXPECT_EQ(fullPdf.lines(1), (QStringList{"1 Quay Street", "ada@example.org"}));
    // Whatever the length, the block never lies over the CV's lines.
    for (int n = fill - 8; n <= fill; ++n) {
        // The nine counts around the limit include fill - 1, where the block has a page of its
        // own, and fill, where entries may run over and share the last page with it.
        OpenedPdf pdf(renderCvPdf(cv, PdfFormat::a4, d, collections(n)).data);
        const int last = pdf.pageCount() - 1;
        const auto address = pdf.find(last, QStringLiteral("1 Quay Street"));
        ASSERT_EQ(address.size(), 1) << n;
        // On a page that holds the block alone there are no entries to find, and the loop passes
        // without a check. Elsewhere each entry has to end above the first contact line.
        for (const QRectF& line : pdf.find(last, QStringLiteral("Collection")))
            EXPECT_LT(line.bottom(), address[0].top()) << n;
    }

    // The portfolio's CV has no contact block.
    QList<PdfWarning> warnings;
    // Drawn directly on a canvas with the same details and three entries as the short CV above, so
    // the missing e-mail is due to this way in and not to the data.
    OpenedPdf embedded(PdfCanvas::render(QSizeF(595.28, 841.89), [&](PdfCanvas& c) {
        cv.drawCvDocument(c, 595.28, 841.89, d, collections(3), warnings, false);
    }));
    EXPECT_TRUE(embedded.find(0, QStringLiteral("ada@example.org")).isEmpty());
}

TEST(CvPdf, MultiLineAddressTakesOneLinePerLineInTheContactBlock)
{
    ArtistDetails d;
    d.firstName = QStringLiteral("Ada");
    // Both kinds of line ending occur, a bare line feed and a carriage return with line feed. Each
    // has to give one break, with no empty line and no stray character.
    d.address = QStringLiteral("Atelier 4\nCour des Arts\r\n12 rue Longue");
    d.currentCity = QStringLiteral("Lyon");
    d.email = QStringLiteral("ada@example.org");
    OpenedPdf pdf(renderCvPdf(renderer(QStringLiteral("en")), PdfFormat::a4, d, collections(3)).data);
    ASSERT_EQ(pdf.pageCount(), 1);
    // A block that reserved one line for the whole address would print its lines over one another,
    // which would show up here.
    EXPECT_EQ(test::overprintedWords(pdf, 0), QStringList());
    const QStringList lines = pdf.lines(0);
    // Guards the slice below, which counts back from the end so that the lines of the CV above the
    // block do not matter.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{"Atelier 4", "Cour des Arts", "12 rue Longue", "Lyon", "ada@example.org"}));
    // The block still ends where a one-line address ends it.
    EXPECT_NEAR(pdf.find(0, QStringLiteral("ada@example.org")).value(0).bottom(), 841.89 - 71, 2.5);
}

// Sections without entries print no heading, and empty details print no name. The document still
// has one page, so the result can be opened like any other.
TEST(CvPdf, EmptyCvIsOneBlankPage)
{
    const PdfRenderResult r = renderCvPdf(renderer(QStringLiteral("en")), PdfFormat::a4, ArtistDetails{}, CVData{});
    OpenedPdf pdf(r.data);
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_TRUE(pdf.lines(0).isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty());
}

namespace {

// Every word of the exhibitions once or more, none broken. The title's last word carries
// the comma when the details follow on its line; a wrapped title has none, and a lone
// comma may stand after a full title line.
void expectExhibitionWordsWhole(const OpenedPdf& pdf, const QHash<QString, int>& expected)
{
    // Counts the words over all pages, as an entry may stand on any of them. Lone commas are left
    // out because they belong to no expected word.
    QHash<QString, int> found;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        for (const OpenedPdf::Word& w : pdf.words(page)) {
            if (w.text != QStringLiteral(","))
                found[w.text] += 1;
        }
    }
    // First direction: whatever was read must be an expected word, which exposes fragments. A
    // title ending in "light" is expected as "light,", but reads "light" when the details start on
    // a new line, so the word is looked up both as read and with a comma added.
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const int withComma = expected.value(it.key());
        const int without = expected.value(it.key() + QLatin1Char(','));
        EXPECT_TRUE(withComma > 0 || without > 0) << "a broken word: " << qPrintable(it.key());
    }
    // Second direction: nothing expected may be missing. The counts with and without the comma are
    // added up, since the line breaks decide which form is printed. That sum can also include
    // other uses of the same word, hence at least and not exactly.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Just one comma is taken off. A title cut after "afternoons," gets a second one from the
        // details and is expected as "afternoons,,"; its bare form is then "afternoons,", which is
        // what a wrapped title shows.
        QString bare = it.key();
        if (bare.endsWith(QLatin1Char(',')))
            bare.chop(1);
        EXPECT_GE(found.value(bare) + found.value(bare + QLatin1Char(',')), it.value())
            << "missing: " << qPrintable(it.key());
    }
}

}  // namespace

// Exhibition titles of one to three lines, each followed by an ordinary venue, place and
// country: every word of the entry prints whole, never broken between its letters.
TEST(CvPdf, ExhibitionDetailsAfterATitleOfAnyLineCountKeepEveryWordWhole)
{
    const QStringList prose = QStringLiteral(
                                  "Notes on light and the quiet architecture of long afternoons, with drawings, "
                                  "photographs and sculptures made between the river and the old harbour during "
                                  "three winters of walking, listening and returning to the same places again")
                                  .split(QLatin1Char(' '));
    struct Venue {
        const char* venue;
        const char* place;
        const char* country;
    };
    const QList<Venue> venues{{"Kunsthalle Basel", "Basel", "Switzerland"},
                              {"Museum of Contemporary Art", "Chicago", "USA"},
                              {"Galerie Eigen + Art", "Leipzig", "Germany"},
                              {"Fondazione Sandretto Re Rebaudengo", "Turin", "Italy"}};
    CVData cv;
    QHash<QString, int> expected;
    // Splits at spaces as the reader of the PDF does, so punctuation stays attached to its word in
    // the expected counts.
    const auto expect = [&](const QString& text) {
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            expected[word] += 1;
    };
    int entries = 0;
    // From one word to every word of the prose: titles of one, two and three lines.
    for (qsizetype words = 1; words <= prose.size(); ++words, ++entries) {
        // The 36 titles go through the four venues in turn. Even entries are solo and odd ones
        // group exhibitions, so each section meets two of the venues.
        const Venue& v = venues.at(entries % venues.size());
        const QString title = prose.mid(0, words).join(QLatin1Char(' '));
        const CVEntry e{{QStringLiteral("year"), QString::number(1990 + entries % 30)},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("venue"), QString::fromLatin1(v.venue)},
                        {QStringLiteral("place"), QString::fromLatin1(v.place)},
                        {QStringLiteral("country"), QString::fromLatin1(v.country)}};
        (entries % 2 ? cv.groupExhibitions : cv.soloExhibitions).append(e);
        expect(QString::number(1990 + entries % 30));
        expect(title + QStringLiteral(", ") + QString::fromLatin1(v.venue) + QStringLiteral(", ")
               + QString::fromLatin1(v.place) + QStringLiteral(", ") + QString::fromLatin1(v.country));
    }
    // The headings are read back as well. Without them in the expected counts, their words would
    // be reported as broken.
    expect(QStringLiteral("Selected solo exhibitions Selected group exhibitions"));

    // The two page widths wrap the same titles at different words, which gives more combinations
    // of title end and details.
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        SCOPED_TRACE(toRaw(format).toStdString());
        OpenedPdf pdf(renderCvPdf(renderer(QStringLiteral("en")), format, ArtistDetails{}, cv).data);
        ASSERT_TRUE(pdf.isOpen());
        expectExhibitionWordsWhole(pdf, expected);
    }

    // Under a title of two lines the details have the whole line to themselves.
    CVData one;
    // The first 20 words of the prose, which fill two lines on A4.
    one.soloExhibitions.append({{QStringLiteral("year"), QStringLiteral("2021")},
                                {QStringLiteral("title"), prose.mid(0, 20).join(QLatin1Char(' '))},
                                {QStringLiteral("venue"), QStringLiteral("Kunsthalle Basel")},
                                {QStringLiteral("place"), QStringLiteral("Basel")},
                                {QStringLiteral("country"), QStringLiteral("Switzerland")}});
    OpenedPdf pdf(renderCvPdf(renderer(QStringLiteral("en")), PdfFormat::a4, ArtistDetails{}, one).data);
    EXPECT_TRUE(pdf.lines(0).contains(QStringLiteral("Kunsthalle Basel, Basel, Switzerland")))
        << qPrintable(pdf.lines(0).join(QLatin1Char('|')));
    // Taking value(0) gives an empty rectangle when the word is not found, so the check below
    // fails without reading past the end of the list.
    const QRectF details = pdf.find(0, QStringLiteral("Kunsthalle")).value(0);
    EXPECT_NEAR(details.left(), 124, 0.5);
}

namespace {

// Every word of `pdf` lies inside the right margin.
void expectInsideRightMargin(const OpenedPdf& pdf, double margin)
{
    for (int page = 0; page < pdf.pageCount(); ++page) {
        // The limit is taken from each page's own width: 535.28 on A4 and 552 on Letter for a
        // margin of 60. Half a point is allowed for rounding.
        const double right = pdf.pageSize(page).width() - margin;
        for (const OpenedPdf::Word& w : pdf.words(page))
            EXPECT_LE(w.box.right(), right + 0.5) << "past the margin: " << qPrintable(w.text) << " on page " << page;
    }
}

}  // namespace

// A period that ends in a word, in every dated section and in each language the program
// speaks: the year column holds it whole, clear of the text beside it.
TEST(CvPdf, APeriodEndingInAWordFitsTheYearColumnOfEveryDatedSection)
{
    const QList<std::pair<const char*, const char*>> periods{{"en", "2018\u2013present"},
                                                             {"fr", "2018\u2013aujourd'hui"},
                                                             {"de", "2018\u2013heute"},
                                                             {"es", "2018\u2013actualidad"},
                                                             {"it", "2018\u2013presente"}};
    for (const auto& [locale, period] : periods) {
        SCOPED_TRACE(locale);
        const QString p = QString::fromUtf8(period);
        // Builds an entry of two fields. The keys are parameters because the sections name them
        // differently: residencies read "period" and work experience "yearsEmployed" where others
        // read "year".
        const auto dated = [&](const char* yearKey, const char* textKey) {
            return CVEntry{{QString::fromLatin1(yearKey), p}, {QString::fromLatin1(textKey), QStringLiteral("Entry")}};
        };
        CVData cv;
        cv.soloExhibitions.append(dated("year", "title"));
        cv.groupExhibitions.append(dated("year", "venue"));
        cv.artFairs.append(dated("year", "fair"));
        cv.commissions.append(dated("year", "type"));
        cv.residencies.append(dated("period", "name"));
        cv.education.append(dated("year", "majorDegree"));
        cv.workExperiences.append(dated("yearsEmployed", "positionTitle"));
        cv.grantsAwards.append(dated("year", "name"));
        // A year of four digits beside it keeps the column the same for the section.
        cv.education.append(CVEntry{{QStringLiteral("year"), QStringLiteral("2012")},
                                    {QStringLiteral("majorDegree"), QStringLiteral("Entry")}});
        OpenedPdf pdf(renderCvPdf(renderer(QString::fromLatin1(locale)), PdfFormat::a4, ArtistDetails{}, cv).data);
        ASSERT_EQ(pdf.pageCount(), 1);
        const QList<OpenedPdf::Word> words = pdf.words(0);
        QList<QRectF> years, texts, shortYears;
        // Words are sorted by their exact text. A period broken over two lines or run into its
        // neighbour matches none of the three, and so shows up as a wrong count below.
        for (const OpenedPdf::Word& w : words) {
            if (w.text == p)
                years.append(w.box);
            else if (w.text == QStringLiteral("Entry"))
                texts.append(w.box);
            else if (w.text == QStringLiteral("2012"))
                shortYears.append(w.box);
        }
        EXPECT_EQ(years.size(), 8) << qPrintable(pdf.text(0));
        // Eight dated entries plus the extra education entry. The test stops if texts are missing,
        // since the pairing below relies on them.
        ASSERT_EQ(texts.size(), 9);
        // Each period on the row of its text, which starts clear of it.
        const auto textBeside = [&](const QRectF& year) {
            // Tops less than one point apart count as the same row. Without a match the result is
            // a null rectangle, which the loop below turns into a failure.
            const auto t = std::find_if(texts.cbegin(), texts.cend(),
                                        [&](const QRectF& text) { return std::abs(text.top() - year.top()) < 1; });
            return t == texts.cend() ? QRectF() : *t;
        };
        for (const QRectF& year : years) {
            ASSERT_FALSE(textBeside(year).isNull());
            EXPECT_GE(textBeside(year).left() - year.right(), 7);
        }
        // Education's period is on the row above its four-digit year.
        ASSERT_EQ(shortYears.size(), 1);
        // The row above is found by its distance of one 14-point line. The two education texts
        // must then start at the same x although one year is much wider than the other.
        const auto educationPeriod = std::find_if(years.cbegin(), years.cend(), [&](const QRectF& year) {
            return std::abs(shortYears.first().top() - 14 - year.top()) < 1;
        });
        ASSERT_NE(educationPeriod, years.cend());
        EXPECT_NEAR(textBeside(shortYears.first()).left(), textBeside(*educationPeriod).left(), 0.5);
        EXPECT_EQ(test::overprintedWords(pdf, 0), QStringList());
        expectInsideRightMargin(pdf, 60);
    }
}

// A French group exhibition with a long venue, beside one-line titles of every length
// that nearly fill the line: the details follow the title where they fit, else start
// the next row, every word whole and inside the margin.
TEST(CvPdf, ExhibitionDetailsBesideANearlyFullTitleStayInsideTheMargin)
{
    const QString prose = QStringLiteral("Lumières du soir sur la lagune, peintures et dessins réunis autour de la "
                                         "mémoire des marées et des rivages du nord");
    const QString venue = QStringLiteral("Centre d'art contemporain de la Ferme du Buisson");
    CVData cv;
    QHash<QString, int> expected;
    // Titles of 60 to 90 characters, one letter longer each time.
    for (int length = 60; length <= 90; ++length) {
        // The cut may fall inside a word, and the fragment then counts as an expected word because
        // the title itself contains it. A cut after a space is trimmed: 67 characters give the
        // same title as 66, and its words are simply expected twice.
        const QString title = prose.left(length).trimmed();
        cv.groupExhibitions.append({{QStringLiteral("year"), QStringLiteral("2021")},
                                    {QStringLiteral("title"), title},
                                    {QStringLiteral("venue"), venue},
                                    {QStringLiteral("place"), QStringLiteral("Noisiel")},
                                    {QStringLiteral("country"), QStringLiteral("France")}});
        // The line is built as it would read unwrapped. Where the details start a new row the
        // title loses its comma, which the helper accepts.
        for (const QString& w : QStringLiteral("2021 %1, %2, Noisiel, France")
                                    .arg(title, venue)
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            expected[w] += 1;
    }
    for (const QString& w : QStringLiteral("Expositions collectives").split(QLatin1Char(' ')))
        expected[w] += 1;
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        SCOPED_TRACE(toRaw(format).toStdString());
        OpenedPdf pdf(renderCvPdf(renderer(QStringLiteral("fr")), format, ArtistDetails{}, cv).data);
        ASSERT_TRUE(pdf.isOpen());
        expectExhibitionWordsWhole(pdf, expected);
        expectInsideRightMargin(pdf, 60);
    }
}

// A heading never ends a page: wherever a section's heading falls near the foot of a page,
// the first line of what follows it stands under it on the same page, in every kind of
// block a section starts with (here a first block of three lines).
TEST(CvPdf, AHeadingNeverEndsAPage)
{
    // Made-up words that occur nowhere else in the document, so finding them locates the tested
    // heading and its first entry without doubt.
    const QString heading = QStringLiteral("Rubrikzeile");
    const QString first = QStringLiteral("Ersteintrag");
    // About 250 characters, enough to wrap, and starting with the marker so that the marker sits
    // on the first line of the block.
    const QString text = first + QStringLiteral(" ") + QStringLiteral("Galerie am Fluss ").repeated(14);
    const auto item = [](std::initializer_list<std::pair<const char*, QString>> fields) {
        CVEntry e;
        for (const auto& [key, value] : fields)
            e.insert(QString::fromLatin1(key), value);
        return e;
    };
    // The pointer to member lets one loop fill a different section for each case. The key is used
    // to replace that section's heading with the marker.
    struct Case {
        const char* key;
        QList<CVEntry> CVData::*section;
        CVEntry firstEntry;
    };
    const QList<Case> cases{
        {"pdf.cv.section.group_exhibitions", &CVData::groupExhibitions,
         item({{"year", QStringLiteral("2020")}, {"title", text}})},
        {"pdf.cv.section.art_fairs", &CVData::artFairs, item({{"year", QStringLiteral("2020")}, {"fair", text}})},
        {"pdf.cv.section.work_experience", &CVData::workExperiences,
         item({{"yearsEmployed", QStringLiteral("2020")}, {"positionTitle", text}})},
        {"pdf.cv.section.collections", &CVData::collections, item({{"collectionName", text}})},
        {"pdf.cv.section.press", &CVData::press, item({{"author", text}})},
        {"pdf.cv.section.bibliography", &CVData::bibliography, item({{"author", text}})},
        {"pdf.cv.section.representation", &CVData::representationEntries,
         item({{"galleryName", first}, {"address", QStringLiteral("Hauptstraße 1")},
               {"website", QStringLiteral("galerie.example")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
            // The entries before the section bring its heading a line at a time down the
            // foot of the first page and over to the second.
            QList<int> alone;
            // Seventeen start positions for each case and format. The filler goes into the solo
            // exhibitions, which are printed ahead of the tested sections.
            for (int before = 40; before <= 56; ++before) {
                CVData cv;
                for (int i = 0; i < before; ++i)
                    cv.soloExhibitions.append(item({{"year", QStringLiteral("2001")}, {"title", QStringLiteral("Vorher")}}));
                (cv.*c.section).append(c.firstEntry);
                const OpenedPdf pdf(
                    renderCvPdf(renderer(QStringLiteral("de"), {{QString::fromLatin1(c.key), heading}}), format,
                                ArtistDetails{}, cv)
                        .data);
                // Looks for the page with the heading, which may be the first or the second. The
                // assertion after the loop stops the test if no page has it, before the heading's
                // box is used.
                int page = 0;
                while (page < pdf.pageCount() && pdf.find(page, heading).isEmpty())
                    ++page;
                ASSERT_LT(page, pdf.pageCount()) << before;
                // The entry must be on the heading's page and start no higher than the heading's
                // lower edge. Counts that break this are collected, so one failure message shows
                // all the positions concerned.
                const QList<QRectF> firstBoxes = pdf.find(page, first);
                if (firstBoxes.isEmpty() || firstBoxes.first().top() < pdf.find(page, heading).first().bottom())
                    alone.append(before);
            }
            EXPECT_TRUE(alone.isEmpty()) << (format == PdfFormat::a4 ? "A4" : "Letter") << ", entries before: "
                                         << ::testing::PrintToString(alone);
        }
    }
}
