/*
 * Renders biography and statement pages to PDF bytes, opens those bytes again through OpenedPdf
 * and checks page count, page size, text lines and the positions of found words. labelsFor
 * supplies the title wording, and paragraphOfLines builds a text whose line count is known in
 * advance, so a test can name the line that ends one page and the one that opens the next.
 * Positions are in points and text lines are 14 apart.
 */
#include "PdfTestSupport.h"

#include "common/TestSupport.h"

#include "pdf/PdfRenders.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::test::OpenedPdf;

namespace {

// The scope stays "bio" for statements too; their title is chosen by the key passed to
// renderStatementPdf. Entries in overrides use the same title keys and win over the wording of the
// locale.
PdfStrings labelsFor(const QString& locale, const QMap<QString, QString>& overrides = {})
{
    PdfStrings s;
    s.locale = locale;
    s.scope = QStringLiteral("bio");
    s.overrides = overrides;
    return s;
}

// A paragraph of `n` lines: every word is too wide to share a line with another.
QString paragraphOfLines(int n)
{
    QStringList words;
    // Zero padding and the closing underscore make each prefix, such as Line007_, unique in the
    // text, so a search for it finds one place.
    for (int i = 0; i < n; ++i)
        words.append(QStringLiteral("Line%1_").arg(i, 3, 10, QLatin1Char('0')) + QString(40, QLatin1Char('m')));
    // Single spaces keep the whole text one paragraph, so no paragraph gap disturbs the line
    // positions.
    return words.join(QLatin1Char(' '));
}

}  // namespace

TEST(TextPages, TitleThenParagraphsOnOnePageOfTheFormat)
{
    // Covers outer spaces, runs of spaces, a tab and three blank lines in a row, which must
    // collapse, and a CR LF, which must not.
    const QString bio = QStringLiteral("  First   paragraph\t with  spaces.  \n\n\n\nSecond paragraph.\r\nStill second.");
    for (auto format : {PdfFormat::a4, PdfFormat::letter}) {
        const PdfRenderResult r = renderBiographyPdf(PDFStyle{}, labelsFor(QStringLiteral("en")), format, bio);
        OpenedPdf pdf(r.data);
        ASSERT_EQ(pdf.pageCount(), 1);
        // A4 is 210 x 297 mm, at 72 points to the inch 595.28 x 841.89; letter is 8.5 x 11 inches,
        // so 612 x 792.
        EXPECT_NEAR(pdf.pageSize(0).width(), format == PdfFormat::a4 ? 595.28 : 612, 0.01);
        EXPECT_NEAR(pdf.pageSize(0).height(), format == PdfFormat::a4 ? 841.89 : 792, 0.01);
        // A CR LF ends its line, as a line feed does.
        EXPECT_EQ(pdf.lines(0), (QStringList{"Biography", "First paragraph with spaces.", "Second paragraph.",
                                             "Still second."}));
        EXPECT_TRUE(r.warnings.isEmpty());
    }
    // The two paragraphs are half a line apart however many blank lines separate them.
    const PdfRenderResult r = renderBiographyPdf(PDFStyle{}, labelsFor(QStringLiteral("en")), PdfFormat::a4, bio);
    OpenedPdf pdf(r.data);
    const auto first = pdf.find(0, QStringLiteral("First"));
    const auto second = pdf.find(0, QStringLiteral("Second"));
    // Exactly one hit is required before index 0 is read below.
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    // The first paragraph fills one line, so the second starts 14 + 7 = 21 points lower.
    EXPECT_NEAR(second[0].top() - first[0].top(), 21, 0.5);
    EXPECT_NEAR(first[0].left(), 60, 1);
}

TEST(TextPages, StatementTitlesInEveryLanguageAndOverrides)
{
    struct Case {
        const char* locale;
        const char* statement;
        const char* project;
    };
    for (const Case& c : {Case{"en", "Artist Statement", "Project Statement"},
                          Case{"fr", "Démarche artistique", "Démarche de projet"},
                          Case{"it", "Dichiarazione artistica", "Dichiarazione di progetto"},
                          Case{"de", "Künstlerisches Statement", "Projektstatement"},
                          Case{"es", "Declaración artística", "Declaración de proyecto"}}) {
        const auto labels = labelsFor(QString::fromLatin1(c.locale));
        OpenedPdf statement(renderStatementPdf(PDFStyle{}, labels, PdfFormat::a4, QStringLiteral("pdf.statement.title"),
                                               QStringLiteral("Text."))
                                .data);
        // The titles hold accented letters in UTF-8; reading them as Latin-1 would split each such
        // letter in two. value(0) gives an empty string, not a crash, if the page has no lines.
        EXPECT_EQ(statement.lines(0).value(0), QString::fromUtf8(c.statement)) << c.locale;
        OpenedPdf project(renderStatementPdf(PDFStyle{}, labels, PdfFormat::a4,
                                             QStringLiteral("pdf.project_statement.title"), QString())
                              .data);
        // An empty body leaves just the title, so the whole line list can be compared here, not
        // only its first entry.
        EXPECT_EQ(project.lines(0), QStringList{QString::fromUtf8(c.project)}) << c.locale;
    }
    const auto custom = labelsFor(QStringLiteral("de"), {{QStringLiteral("pdf.biography.title"), QStringLiteral("Über mich")}});
    OpenedPdf bio(renderBiographyPdf(PDFStyle{}, custom, PdfFormat::a4, QStringLiteral("Text.")).data);
    EXPECT_EQ(bio.lines(0).value(0), QStringLiteral("Über mich"));
}

// A text that fits keeps its single page; a line more goes on to a second page, in the
// same column from a line below the top margin.
TEST(TextPages, TextPastTheLineLimitGoesOnToTheNextPage)
{
    struct Case {
        PdfFormat format;
        int lines;
        int onFirstPage;
    };
    const auto line = [](int i) { return QStringLiteral("Line%1_").arg(i, 3, 10, QLatin1Char('0')); };
    // The cases come in pairs around each limit: 49 lines fit on A4 and 46 on letter, and one more
    // must spill over. The counts leave out the title.
    for (const Case& c : {Case{PdfFormat::a4, 49, 49}, Case{PdfFormat::a4, 50, 49}, Case{PdfFormat::letter, 46, 46},
                          Case{PdfFormat::letter, 47, 46}}) {
        const auto labels = labelsFor(QStringLiteral("en"));
        // Both renderers get the same text and must break it at the same line.
        for (const PdfRenderResult& r :
             {renderBiographyPdf(PDFStyle{}, labels, c.format, paragraphOfLines(c.lines)),
              renderStatementPdf(PDFStyle{}, labels, c.format, QStringLiteral("pdf.project_statement.title"),
                                 paragraphOfLines(c.lines))}) {
            EXPECT_TRUE(r.warnings.isEmpty());
            OpenedPdf pdf(r.data);
            ASSERT_EQ(pdf.pageCount(), c.lines == c.onFirstPage ? 1 : 2) << c.lines;
            const QStringList lines = pdf.lines(0);
            // One more than the text lines because of the title: 50 on a full A4 page.
            EXPECT_EQ(lines.size(), c.onFirstPage + 1) << c.lines;
            // Lines are numbered from 0, so the 49th is Line048_.
            EXPECT_TRUE(lines.last().startsWith(line(c.onFirstPage - 1))) << c.lines;
            const QList<QRectF> first = pdf.find(0, line(0));
            const QList<QRectF> last = pdf.find(0, line(c.onFirstPage - 1));
            ASSERT_EQ(first.size(), 1);
            ASSERT_EQ(last.size(), 1);
            // n lines have n - 1 steps between them: 14 x 48 = 672 points on A4, 14 x 45 = 630 on
            // letter.
            EXPECT_NEAR(last[0].top() - first[0].top(), 14 * (c.onFirstPage - 1), 0.5);
            if (pdf.pageCount() == 1)
                continue;
            // The title is not repeated, so the second page holds nothing but the one line left
            // over.
            ASSERT_EQ(pdf.lines(1).size(), 1);
            EXPECT_TRUE(pdf.lines(1).first().startsWith(line(c.onFirstPage)));
            // This line sits higher than the first line of page one: 14 points below the margin
            // against 25.2, a difference of 11.2.
            const QList<QRectF> next = pdf.find(1, line(c.onFirstPage));
            ASSERT_EQ(next.size(), 1);
            EXPECT_NEAR(next[0].left(), first[0].left(), 0.5);
            // The first page's text starts under its title, 1.8 x 14 below the margin.
            EXPECT_NEAR(first[0].top() - next[0].top(), 1.8 * 14 - 14, 0.5);
        }
    }
}

// Lines of nothing but spaces and tabs form no paragraph, and that is neither an error nor a
// reason to warn.
TEST(TextPages, BlankTextGivesTheTitleAlone)
{
    const PdfRenderResult r =
        renderBiographyPdf(PDFStyle{}, labelsFor(QStringLiteral("fr")), PdfFormat::a4, QStringLiteral(" \n\t\n "));
    OpenedPdf pdf(r.data);
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.lines(0), QStringList{QStringLiteral("Biographie")});
    EXPECT_TRUE(r.warnings.isEmpty());
}
