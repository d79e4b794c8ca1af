#include "pdf/PdfLayout.h"
#include "pdf/PdfStrings.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// One point per character, a break at every space: what is built around the wrap
// becomes easy to follow.
const WrapText perChar = [](const QString& paragraph, double, double maxWidth) {
    // The second argument is ignored, so wrapping depends on maxWidth alone. An empty or blank
    // paragraph gives no lines at all, which leaves it to the caller to decide what a blank
    // paragraph becomes.
    WrappedText wrapped;
    for (const QString& word : paragraph.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 counts the space that would join the word to the line: "ab" and "cd" need a width
        // of 5. A word longer than maxWidth is not cut; it stands on a line of its own.
        if (!wrapped.lines.isEmpty() && wrapped.lines.last().size() + 1 + word.size() <= maxWidth)
            wrapped.lines.last() += QLatin1Char(' ') + word;
        else
            wrapped.lines.append(word);
    }
    return wrapped;
};

// Sets the locale only and leaves the other fields at their defaults, for tests where overrides
// play no part.
PdfStrings strings(const QString& locale)
{
    PdfStrings s;
    s.locale = locale;
    return s;
}

}  // namespace

TEST(PdfStrings, LooksUpOverridesThenLocaleThenEnglishThenKey)
{
    PdfStrings de{QStringLiteral("de"), QStringLiteral("portfolio"), {}};
    EXPECT_EQ(de.text(QStringLiteral("pdf.cover.portfolio_title")), QStringLiteral("Portfolio"));
    EXPECT_EQ(de.text(QStringLiteral("pdf.toc.cv")), QStringLiteral("Lebenslauf"));
    // Italian gives the English text here, so a locale without an entry does not show the raw key.
    PdfStrings it{QStringLiteral("it"), {}, {}};
    EXPECT_EQ(it.text(QStringLiteral("pdf.cover.artist_name_fallback")), QStringLiteral("Artist Name"));
    // A region is dropped to find the language: "fr-CA" reads the French text. The next cases show
    // the limits of this: "FR" in capitals is not matched to "fr" and, like "pt" and an empty
    // locale, ends in English.
    EXPECT_EQ(strings(QStringLiteral("fr-CA")).text(QStringLiteral("pdf.toc.title")),
              QStringLiteral("Table des matières"));
    for (const char* locale : {"pt", "FR", ""})
        EXPECT_EQ(strings(QString::fromLatin1(locale)).text(QStringLiteral("pdf.toc.title")),
                  QStringLiteral("Table of Contents"))
            << locale;
    // The last step of the lookup: a key found nowhere comes back as itself, so the result is
    // visible text rather than an empty string.
    EXPECT_EQ(de.text(QStringLiteral("pdf.cv.title")), QStringLiteral("pdf.cv.title"));

    PdfStrings withOverrides{QStringLiteral("en"), QStringLiteral("cv"),
                             {{QStringLiteral("pdf.cv.section.education"), QStringLiteral("  Studies ")},
                              {QStringLiteral("pdf.cv.section.press"), QString()}}};
    // An override is used exactly as given, outer spaces included, while one without text is
    // passed over and the built-in English wording shows through.
    EXPECT_EQ(withOverrides.text(QStringLiteral("pdf.cv.section.education")), QStringLiteral("  Studies "));
    EXPECT_EQ(withOverrides.text(QStringLiteral("pdf.cv.section.press")), QStringLiteral("Selected press"));
}

TEST(PdfStrings, FillsNamedPlaceholders)
{
    const QMap<QString, QString> year{{QStringLiteral("year"), QStringLiteral("1980")}};
    EXPECT_EQ(strings(QStringLiteral("en")).fill(QStringLiteral("pdf.cv.intro.born"), year), QStringLiteral("b. 1980"));
    // The template itself depends on the locale: the same key and value give "b. 1980" in English
    // and the bare year in French.
    EXPECT_EQ(strings(QStringLiteral("fr")).fill(QStringLiteral("pdf.cv.intro.born"), year), QStringLiteral("1980"));
    // A placeholder without a value stays in the output with its braces.
    EXPECT_EQ(strings(QStringLiteral("en")).fill(QStringLiteral("pdf.cv.intro.born"), {}), QStringLiteral("b. {year}"));
    EXPECT_EQ(strings(QStringLiteral("fr")).fill(QStringLiteral("pdf.press.in_outlet"),
                                                   {{QStringLiteral("outlet"), QStringLiteral("Le Monde")}}),
              QStringLiteral("dans Le Monde"));
    EXPECT_EQ(strings(QStringLiteral("en")).fill(QStringLiteral("pdf.cv.intro.born_year_dash_location"),
                                                   {{QStringLiteral("year"), QStringLiteral("1980")},
                                                    {QStringLiteral("location"), QStringLiteral("Lyon, France")}}),
              QStringLiteral("b. 1980 \u2014 Lyon, France"));
    // A value is put in once and never searched again; a brace of the template that names
    // no value stays.
    EXPECT_EQ(strings(QStringLiteral("en")).fill(QStringLiteral("pdf.cv.intro.born_year_dash_location"),
                                                   {{QStringLiteral("year"), QStringLiteral("{location}")},
                                                    {QStringLiteral("location"), QStringLiteral("Studio{year}Nord")}}),
              QStringLiteral("b. {location} \u2014 Studio{year}Nord"));
    // Filling starts from the same lookup as text(), so an override serves as the template. The
    // lone opening brace must not pair with the closing brace of {year}; otherwise the name read
    // would be " b. {year" and the year would not be filled in.
    PdfStrings braces = strings(QStringLiteral("en"));
    braces.overrides.insert(QStringLiteral("pdf.cv.intro.born"), QStringLiteral("{ b. {year} {other}"));
    EXPECT_EQ(braces.fill(QStringLiteral("pdf.cv.intro.born"), {{QStringLiteral("year"), QStringLiteral("1980")}}),
              QStringLiteral("{ b. 1980 {other}"));
}

TEST(PdfLayout, SplitsParagraphsAndWordsLikeThePages)
{
    // Paragraphs holding only white space are dropped, so text made of nothing else gives an empty
    // list.
    EXPECT_TRUE(paragraphsOf(QStringLiteral(" \t\n\n  \n")).isEmpty());
    EXPECT_EQ(paragraphsOf(QStringLiteral("one\n\ntwo")), (QStringList{"one", "two"}));
    // CR LF is one line break, as a line feed is.
    EXPECT_EQ(paragraphsOf(QStringLiteral("one\r\ntwo")), (QStringList{"one", "two"}));
    // Unlike paragraphsOf, splitAtLineBreaks keeps empty pieces. CR LF counts as one break and the
    // line feed after it as a second, which leaves one empty piece between "a" and "b".
    EXPECT_EQ(splitAtLineBreaks(QStringLiteral("a\r\n\nb")), (QStringList{"a", "", "b"}));
    // A break at the very end also yields a last, empty piece.
    EXPECT_EQ(splitAtLineBreaks(QStringLiteral("a\r\n\r\nb\r")), (QStringList{"a", "", "b", ""}));
    // Every other line-breaking character is a break, a lone carriage return too.
    for (const QChar c : {QChar(u'\v'), QChar(u'\f'), QChar(0x0085), QChar(0x2028), QChar(0x2029), QChar(u'\r')})
        EXPECT_EQ(paragraphsOf(QStringLiteral("one") + c + QStringLiteral("two")), (QStringList{"one", "two"}))
            << int(c.unicode());
}

TEST(PdfLayout, WrapsDescriptionsWithSpacers)
{
    using L = WrappedArtworkLine;
    // The blank paragraph becomes one entry marked true, a spacer; a single break between two
    // paragraphs adds none. At one point per character nothing here comes near 100, so these cases
    // test the splitting and not the wrapping.
    EXPECT_EQ(wrapDescriptionLines(QStringLiteral("one\n\ntwo"), 100, perChar),
              (QList<L>{{{"one"}, false}, {{""}, true}, {{"two"}, false}}));
    EXPECT_EQ(wrapDescriptionLines(QStringLiteral("one\ntwo"), 100, perChar),
              (QList<L>{{{"one"}, false}, {{"two"}, false}}));
    // Empty text still gives one spacer, not an empty list.
    EXPECT_EQ(wrapDescriptionLines(QString(), 100, perChar), (QList<L>{{{""}, true}}));
    EXPECT_EQ(wrapDescriptionLines(QStringLiteral("one\r\ntwo"), 100, perChar),
              (QList<L>{{{"one"}, false}, {{"two"}, false}}));
    EXPECT_EQ(wrapDescriptionLines(QStringLiteral("one\r\n\r\ntwo"), 100, perChar),
              (QList<L>{{{"one"}, false}, {{""}, true}, {{"two"}, false}}));
}

TEST(PdfLayout, DimensionRow)
{
    Artwork a;
    a.artworkHeight = QStringLiteral("100");
    a.artworkWidth = QStringLiteral(" 80 ");
    // Height comes before width, and outer spaces are trimmed. The unit is only a label: the same
    // 100 and 80 appear under cm and in, without conversion.
    EXPECT_EQ(dimensionText(a, UnitSystem::cm), QStringLiteral("100 x 80 cm"));
    a.artworkDepth = QStringLiteral("4");
    EXPECT_EQ(dimensionText(a, UnitSystem::in), QStringLiteral("100 x 80 x 4 in"));
    Artwork noHeight;
    noHeight.artworkWidth = QStringLiteral("30");
    // A missing height or width keeps its place around the "x", so the spaces at the start here
    // and before "cm" below are part of the expected text. Only when all three sizes are blank is
    // the row empty.
    EXPECT_EQ(dimensionText(noHeight, UnitSystem::cm), QStringLiteral(" x 30 cm"));
    Artwork noWidth;
    noWidth.artworkHeight = QStringLiteral("30");
    EXPECT_EQ(dimensionText(noWidth, UnitSystem::cm), QStringLiteral("30 x  cm"));
    Artwork blank;
    blank.artworkHeight = blank.artworkWidth = blank.artworkDepth = QStringLiteral("  ");
    EXPECT_EQ(dimensionText(blank, UnitSystem::cm), QString());
}

TEST(PdfLayout, TextPageLinesGoOnToTheNextPagesPastTheLineLimit)
{
    // Numbered texts let the loop below notice a row that is lost, repeated or out of order at a
    // page change.
    auto lines = [](int n) {
        WrappedText l;
        for (int i = 0; i < n; ++i)
            l.lines.append(QStringLiteral("line %1").arg(i));
        return l;
    };
    // Heights are measured up from the bottom edge, and the lowest allowed row is at 60 + 14 = 74.
    // From 756.69 that leaves (756.69 - 74) / 14 = 48.76 steps, so 49 rows. Letter starts at 706.8
    // and holds 46, and a following page from 700 holds 45; hence 120 lines split as 49, 45 and
    // 26.
    const double a4Start = 841.89 - 60 - 1.8 * 14;  // 756.69
    const double letterStart = 792 - 60 - 1.8 * 14;
    const double next = 700;
    struct Case {
        double start;
        int lines;
        QList<int> pages;  // rows on each page
    };
    for (const Case& c : {Case{a4Start, 48, {48}}, Case{a4Start, 49, {49}}, Case{a4Start, 50, {49, 1}},
                          Case{a4Start, 120, {49, 45, 26}}, Case{letterStart, 45, {45}},
                          Case{letterStart, 46, {46}}, Case{letterStart, 47, {46, 1}}}) {
        const auto layout = layoutParagraphRows({lines(c.lines)}, c.start, 14, 60, next);
        QList<int> counts;
        // Runs on across the pages, while i starts again on each one: the text goes on, but the
        // height starts anew.
        int index = 0;
        for (const auto& page : layout.pages) {
            counts.append(int(page.size()));
            // In order, a line apart, each page from its start down to the limit.
            for (qsizetype i = 0; i < page.size(); ++i, ++index) {
                EXPECT_EQ(page[i].line.text, QStringLiteral("line %1").arg(index));
                EXPECT_DOUBLE_EQ(page[i].y, (counts.size() == 1 ? c.start : next) - 14 * i);
                EXPECT_GE(page[i].y, 74);
            }
        }
        EXPECT_EQ(counts, c.pages) << c.lines;
    }
    // Paragraphs are half a line apart; one that cannot start on the page starts the next
    // page, without the gap.
    const auto two = layoutParagraphRows({lines(1), lines(1)}, 100, 14, 60, next);
    ASSERT_EQ(two.pages.size(), 1);
    EXPECT_DOUBLE_EQ(two.pages[0][1].y, 100 - 14 - 7);
    // The two lines stand at 88 and 74. The next paragraph would start at 74 - 14 - 7 = 53, under
    // the limit of 74, so it opens the next page at exactly 700.
    const auto moved = layoutParagraphRows({lines(2), lines(1)}, 88, 14, 60, next);
    ASSERT_EQ(moved.pages.size(), 2);
    EXPECT_EQ(moved.pages[0].size(), 2);
    EXPECT_EQ(moved.pages[1], (QList<ParagraphRowsLayout::Row>{{{QStringLiteral("line 0")}, next}}));
}

TEST(PdfLayout, ArtworkPageGeometryOnA4)
{
    const QSizeF a4(595.28, 841.89);
    const PDFStyle style;
    // The width between the margins is 595.28 - 120 = 475.28, which sets the scale. The picture is
    // centred between 102 and 781.89, around 441.945, so its lower edge is 441.945 - 237.64 =
    // 204.305. rectTop is measured down from the top of the page, whereas lowerEdge and firstRowY
    // are measured up from the bottom.
    auto square = artworkPageLayout(a4, 1000, 1000, ArtworkLayoutMode::artwork, style, 8);
    EXPECT_NEAR(square.scale, 0.47528, 1e-5);
    EXPECT_NEAR(square.drawnWidth, 475.28, 1e-3);
    EXPECT_NEAR(square.x, 60, 1e-3);
    EXPECT_NEAR(square.lowerEdge, 204.305, 1e-3);
    EXPECT_NEAR(square.rectTop, 162.305, 1e-3);
    EXPECT_NEAR(square.firstRowY, 182.305, 1e-3);

    // With text the picture moves up to the top margin instead of being centred in height: 841.89
    // - 60 - 475.28 = 306.61. The rows start 22 lower, and the description gets half the drawn
    // width.
    auto squareText = artworkPageLayout(a4, 1000, 1000, ArtworkLayoutMode::artworkText, style, 8);
    EXPECT_NEAR(squareText.rectTop, 60, 1e-3);
    EXPECT_NEAR(squareText.lowerEdge, 306.61, 1e-3);
    EXPECT_NEAR(squareText.firstRowY, 284.61, 1e-3);
    EXPECT_NEAR(squareText.descriptionWidth, 237.64, 1e-3);

    // Both modes agree for a portrait picture. Its height is limited to 0.7 of the 721.89 between
    // the margins, which is 505.323, and the width follows as two thirds of that.
    for (auto mode : {ArtworkLayoutMode::artwork, ArtworkLayoutMode::artworkText}) {
        auto portrait = artworkPageLayout(a4, 800, 1200, mode, style, 8);
        EXPECT_NEAR(portrait.drawnWidth, 336.882, 1e-3);
        EXPECT_NEAR(portrait.drawnHeight, 505.323, 1e-3);
        EXPECT_NEAR(portrait.x, 129.199, 1e-3);
        EXPECT_NEAR(portrait.rectTop, 60, 1e-3);
        EXPECT_NEAR(portrait.lowerEdge, 276.567, 1e-3);
        EXPECT_NEAR(portrait.firstRowY, 254.567, 1e-3);
        EXPECT_NEAR(portrait.descriptionWidth, 168.441, 1e-3);
    }
    // A long description caps the picture's height; the picture stays centred. The cap
    // goes down to three quarters of the picture, or to half the height between the
    // margins when that is lower.
    auto capped = artworkPageLayout(a4, 800, 1200, ArtworkLayoutMode::artworkText, style, 8, 0, 400);
    // 400 is above the floor of 360.945 checked below, so the cap applies in full, and the width
    // shrinks with it to keep the 2:3 shape.
    EXPECT_NEAR(capped.drawnHeight, 400, 1e-9);
    EXPECT_NEAR(capped.drawnWidth, 800.0 / 3, 1e-9);
    EXPECT_NEAR(capped.x, (595.28 - 800.0 / 3) / 2, 1e-9);
    EXPECT_NEAR(capped.rectTop, 60, 1e-9);
    EXPECT_NEAR(capped.firstRowY, 841.89 - 60 - 400 - 22, 1e-9);
    // Half of it would be narrower than the readable measure the description keeps.
    EXPECT_NEAR(capped.descriptionWidth, 150, 1e-9);
    // Beside a tall narrow picture too; the portrait of a Letter page keeps its half.
    EXPECT_NEAR(artworkPageLayout(a4, 300, 1500, ArtworkLayoutMode::artworkText, style, 8).descriptionWidth, 150, 1e-9);
    // On Letter the height is 0.7 * 672 = 470.4 and the width 313.6; half of that is 156.8, just
    // above the minimum of 150.
    EXPECT_NEAR(artworkPageLayout(QSizeF(612, 792), 800, 1200, ArtworkLayoutMode::artworkText, style, 8).descriptionWidth,
                156.8, 1e-9);
    // Three quarters of 505.323 is about 379, so half the height between the margins, 360.945, is
    // lower and wins. In the next case three quarters, 237.6375, is the lower one.
    EXPECT_NEAR(artworkPictureFloor(a4, 505.323, style), 360.945, 1e-9);
    EXPECT_NEAR(artworkPictureFloor(a4, 316.85, style), 237.6375, 1e-9);
    // A picture smaller than its area is not enlarged; it keeps scale 1 and is centred.
    auto small = artworkPageLayout(a4, 300, 200, ArtworkLayoutMode::artwork, style, 8);
    EXPECT_DOUBLE_EQ(small.scale, 1);
    EXPECT_NEAR(small.x, 147.64, 1e-3);
    EXPECT_NEAR(small.lowerEdge, 341.945, 1e-3);
    // Aspect 0.95 belongs to the square-and-landscape area.
    EXPECT_NEAR(artworkPageLayout(a4, 950, 1000, ArtworkLayoutMode::artwork, style, 8).areaBottom, 102, 1e-9);
    // Just under 0.95 the portrait area applies, and its bottom rises from 102 to 276.567.
    EXPECT_NEAR(artworkPageLayout(a4, 949, 1000, ArtworkLayoutMode::artwork, style, 8).areaBottom, 276.567, 1e-3);
    // The first row never starts below m + L.
    EXPECT_DOUBLE_EQ(artworkPageLayout(a4, 4000, 400, ArtworkLayoutMode::artwork, style, 8).firstRowY,
                     std::max(74.0, artworkPageLayout(a4, 4000, 400, ArtworkLayoutMode::artwork, style, 8).lowerEdge - 22));
}

TEST(PdfLayout, DescriptionEndsAtTheBottomOrGoesOnToTheNextPagesNeverReachingTheRows)
{
    const PDFStyle style;
    const double H = 841.89;
    using L = WrappedArtworkLine;
    auto ys = [](const QList<PlacedDescriptionLine>& placed) {
        QList<double> out;
        for (const auto& p : placed)
            out.append(p.y);
        return out;
    };
    auto lines = [](int n) {
        QList<L> out;
        for (int i = 0; i < n; ++i)
            out.append({{QString::number(i)}, false});
        return out;
    };
    // A description that fits is set from the bottom: the last of three lines is at 74 and the
    // first two steps of 14 higher, at 102, however far up the rows end.
    const DescriptionFlow three = flowDescriptionLines(lines(3), 300, H, style);
    EXPECT_TRUE(three.fitsFirstPage());
    EXPECT_EQ(ys(three.firstPage), (QList<double>{102, 88, 74}));
    // The spacer is not among the placed lines and moves the next one down by 7 more. The start is
    // still 102, as for three full lines, so the text ends at 81 instead of 74.
    EXPECT_EQ(ys(flowDescriptionLines({{{"a"}, false}, {{""}, true}, {{"b"}, false}}, 300, H, style).firstPage),
              (QList<double>{102, 81}));

    // Ten lines under rows whose lowest line sits at 150: the block would reach 200. It
    // starts below the rows, stops at the bottom line and goes on at the top of a page.
    const DescriptionFlow ten = flowDescriptionLines(lines(10), 150, H, style);
    EXPECT_EQ(ys(ten.firstPage), (QList<double>{136, 122, 108, 94, 80}));
    ASSERT_EQ(ten.laterPages.size(), 1);
    EXPECT_EQ(ten.laterPages[0].first(), (PlacedDescriptionLine{5, H - 74}));
    EXPECT_EQ(ten.laterPages[0].last(), (PlacedDescriptionLine{9, H - 74 - 4 * 14}));
    // No room under the rows at all: everything on the next page.
    const DescriptionFlow none = flowDescriptionLines(lines(10), 80, H, style);
    EXPECT_TRUE(none.firstPage.isEmpty());
    ASSERT_EQ(none.laterPages.size(), 1);
    EXPECT_EQ(none.laterPages[0].size(), 10);
    // A full page holds 50 lines; a blank line that falls at a page's end does not open
    // the next one.
    QList<L> long1 = lines(5);
    // The spacer has index 5, just where the first page is full. It is dropped, but indexes still
    // count the whole input list, so the next page begins with 6. The 115 lines left fill 50, 50
    // and 15.
    long1.append({{QString()}, true});
    long1 += lines(115);
    const DescriptionFlow pages = flowDescriptionLines(long1, 150, H, style);
    ASSERT_EQ(pages.laterPages.size(), 3);
    EXPECT_EQ(pages.firstPage.size(), 5);
    EXPECT_EQ(pages.laterPages[0].size(), 50);
    EXPECT_EQ(pages.laterPages[0].first(), (PlacedDescriptionLine{6, H - 74}));
    EXPECT_EQ(pages.laterPages[1].size(), 50);
    EXPECT_EQ(pages.laterPages[2].size(), 15);
    for (const auto& page : pages.laterPages)
        EXPECT_GE(page.last().y, 74);
}

TEST(PdfLayout, CoverContactAndYearColumns)
{
    const PDFStyle style;
    const auto cover = coverLayout(QSizeF(595.28, 841.89), 100, 300, style);
    // The wider of the two widths, 300, decides the left edge. Name and title lie 7 above and 7
    // below the middle of the page.
    EXPECT_NEAR(cover.x, (595.28 - 300) / 2, 1e-9);
    EXPECT_NEAR(cover.nameY, 841.89 / 2 + 7, 1e-9);
    EXPECT_NEAR(cover.titleY, cover.nameY - 14, 1e-9);
    // The cursors run from the top line down and end on the bottom margin of 60, so more address
    // lines push the first one up.
    EXPECT_EQ(coverAddressCursors(3, 8, style), (QList<double>{80, 70, 60}));

    // Name alone: centred on 22 % of the page height.
    const auto single = contactRowTops({20}, 11, QSizeF(595.28, 841.89), style);
    // The tops are measured down from the page's upper edge, so half the row height, 10, is taken
    // off the centre. The gap after the first row is 7, and the one between the later rows 2.8.
    EXPECT_NEAR(single[0], 0.22 * 841.89 - 10, 1e-9);
    const auto rows = contactRowTops({20, 11, 11}, 10, QSizeF(595.28, 841.89), style);
    EXPECT_NEAR(rows[1] - rows[0], 20 + 7, 1e-9);
    EXPECT_NEAR(rows[2] - rows[1], 11 + 2.8, 1e-9);
    // A very tall block starts at the top margin.
    EXPECT_DOUBLE_EQ(contactRowTops({2000}, 10, QSizeF(595.28, 841.89), style)[0], 60);

    // Outer spaces do not widen the column, but a single year range among the entries does, and
    // the one width holds for the whole list.
    EXPECT_EQ(wideYearColumn({QStringLiteral("2019"), QStringLiteral(" 2020 ")}), 64);
    EXPECT_EQ(wideYearColumn({QStringLiteral("2019"), QStringLiteral("2019\u20132021")}), 80);
    // Counts what a reader sees as characters: the e with its combining accent is one, so four
    // code units give three.
    EXPECT_EQ(graphemeCount(QStringLiteral("e\u0301t\u00E9")), 3);
}
