#include "PdfTestSupport.h"
#include "SampleProject.h"

#include "model/SnapshotSections.h"
#include "pdf/PdfLayout.h"
#include "pdf/PdfRenders.h"
#include "pdf/PortfolioPdfRenderer.h"
#include "pdf/TextPages.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace quorvane;
using quorvane::test::OpenedPdf;

namespace {

constexpr double kMargin = 60;

PdfStrings labels()
{
    return PdfStrings{QStringLiteral("en"), QStringLiteral("bio"), {}};
}

PortfolioPdfRenderer portfolioRenderer(const QHash<QString, QByteArray>& images = {})
{
    PortfolioPdfRenderer r;
    r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("portfolio"), {}};
    r.imageDataForArtwork = [images](const Artwork& a) -> std::optional<QByteArray> {
        if (!images.contains(a.id))
            return std::nullopt;
        return images.value(a.id);
    };
    return r;
}

// The words of a page grouped into lines by their baseline, top to bottom, each line's
// words left to right.
QList<QList<OpenedPdf::Word>> wordLines(const OpenedPdf& pdf, int page)
{
    std::map<long, QList<OpenedPdf::Word>> rows;
    for (const OpenedPdf::Word& w : pdf.words(page))
        rows[std::lround(w.box.bottom())].append(w);
    QList<QList<OpenedPdf::Word>> lines;
    for (auto& [bottom, words] : rows) {
        std::sort(words.begin(), words.end(),
                  [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
        lines.append(words);
    }
    return lines;
}

// Persian words with a Latin name every few words, so that many lines begin with one.
// Each name is told apart by two letters of its own.
struct PersianText {
    QString text;
    QStringList names;
};
PersianText persianText(int count)
{
    const QStringList persian{QStringLiteral("هنرمند"), QStringLiteral("در"), QStringLiteral("نمایشگاه"),
                              QStringLiteral("آثارش"), QStringLiteral("را"), QStringLiteral("نشان داد")};
    const QStringList places{QStringLiteral("Kunsthalle"), QStringLiteral("Basel"), QStringLiteral("Berlin"),
                             QStringLiteral("Documenta")};
    PersianText t;
    QStringList words;
    for (int i = 0; i < count; ++i) {
        if (i % 4 != 3) {
            words.append(persian.at(i % persian.size()));
            continue;
        }
        const int n = i / 4;
        t.names.append(places.at(n % places.size()) + QChar(u'A' + n % 26) + QChar(u'a' + n / 26 % 26));
        words.append(t.names.last());
    }
    t.text = words.join(QLatin1Char(' '));
    return t;
}

// Where each of `names` stands, in the order given: found once each, pages searched onwards.
struct Placed {
    int page = 0;
    QRectF box;
};
void placeOnce(const OpenedPdf& pdf, const QStringList& names, QList<Placed>& placed)
{
    int page = 0;
    for (const QString& name : names) {
        QList<QRectF> boxes = pdf.find(page, name);
        while (boxes.isEmpty() && page + 1 < pdf.pageCount())
            boxes = pdf.find(++page, name);
        ASSERT_EQ(boxes.size(), 1) << qPrintable(name);
        placed.append({page, boxes.first()});
    }
}

// Of names placed one after the other on one line: how many such pairs, and how many of them
// read left to right.
struct LineOrder {
    int pairs = 0;
    int wrongWay = 0;
};
LineOrder lineOrder(const QList<Placed>& placed)
{
    LineOrder order;
    for (qsizetype i = 1; i < placed.size(); ++i) {
        const QRectF& previous = placed[i - 1].box;
        const QRectF& box = placed[i].box;
        if (std::abs(previous.top() - box.top()) < 1) {
            ++order.pairs;
            if (box.left() > previous.left())
                ++order.wrongWay;
        }
    }
    return order;
}

// Where the lines of a text drawn on its own end when it reads right to left.
enum class RightEdge {
    margin,  // the page's right margin
    shared,  // one edge for all its lines (a column narrower than the page)
    none,    // centred, or beside other text
};

// A place where a text of its own (not a paragraph of a text page) is drawn: how a
// document with `text` there is rendered.
struct Place {
    const char* what;
    std::function<PdfRenderResult(const QString& text, PdfFormat format)> render;
    RightEdge edge = RightEdge::margin;
    bool holdsWords = true;  // wide enough for several words a line
    bool oneLine = true;     // a field of one line (an address has several)
};

QList<Place> placesOfOneText()
{
    // A portfolio with its outer pages, filled in by `fill`.
    const auto portfolio = [](std::function<void(PortfolioPdfRenderer&, PortfolioContent&, const QString&)> fill) {
        return [fill](const QString& text, PdfFormat format) {
            ExportOptions o = test::options(false, false, true, false, false);
            o.format = format;
            PortfolioContent content{{}, {}, o, {{SaveSection::statement, QStringLiteral("Body.")}}, {}, {}};
            PortfolioPdfRenderer r = portfolioRenderer({{QStringLiteral("art"), test::makeJpeg(400, 300, 0x806040)}});
            fill(r, content, text);
            return renderPortfolioPdf(r, true, content);
        };
    };
    const auto artwork = [&](QString Artwork::*field) {
        return portfolio([field](PortfolioPdfRenderer&, PortfolioContent& content, const QString& text) {
            Artwork a;
            a.id = QStringLiteral("art");
            a.title = QStringLiteral("Titel");
            a.artworkWidth = QStringLiteral("30");
            a.*field = text;
            content.artworks.images = {a};
        });
    };
    const QString statementTitle = QString::fromLatin1(describe(SaveSection::statement).portfolioTitleKey);
    const auto cv = [](std::function<void(CvPdfRenderer&, CVData&, const QString&)> fill) {
        return [fill](const QString& text, PdfFormat format) {
            CvPdfRenderer r;
            r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
            CVData data;
            data.education.append(CVEntry{{QStringLiteral("year"), QStringLiteral("2019")},
                                          {QStringLiteral("majorDegree"), QStringLiteral("MFA")}});
            fill(r, data, text);
            return renderCvPdf(r, format, ArtistDetails{}, data);
        };
    };
    return {
        {"a document title",
         [](const QString& text, PdfFormat format) {
             PdfStrings strings = labels();
             strings.overrides.insert(QStringLiteral("pdf.statement.title"), text);
             return renderStatementPdf(PDFStyle{}, strings, format, QStringLiteral("pdf.statement.title"),
                                       QStringLiteral("Body."));
         }},
        {"a section title",
         portfolio([statementTitle](PortfolioPdfRenderer& r, PortfolioContent& content, const QString& text) {
             r.labels.overrides.insert(statementTitle, text);
             content.options.showStatementTitle = true;
         })},
        {"a contents entry",
         portfolio([statementTitle](PortfolioPdfRenderer& r, PortfolioContent& content, const QString& text) {
             r.labels.overrides.insert(statementTitle, text);
             content.options.showStatementTitle = false;
             content.options.includeTableOfContents = true;
         }),
         RightEdge::none},
        {"the cover's name",
         portfolio([](PortfolioPdfRenderer&, PortfolioContent& content, const QString& text) {
             content.details.artistName = text;
             content.details.nameDisplayMode = QStringLiteral("artist");
         }),
         RightEdge::shared},
        {"the cover's title",
         portfolio([](PortfolioPdfRenderer&, PortfolioContent& content, const QString& text) {
             content.coverTitle = text;
         }),
         RightEdge::shared},
        {"the cover's address",
         portfolio([](PortfolioPdfRenderer&, PortfolioContent& content, const QString& text) {
             content.details.address = text;
         }),
         RightEdge::none, true, false},
        {"an artwork's title", artwork(&Artwork::title)},
        {"an artwork's medium", artwork(&Artwork::medium)},
        {"an artwork's dimensions", artwork(&Artwork::artworkHeight)},
        {"an artwork's year", artwork(&Artwork::year)},
        {"a CV heading",
         cv([](CvPdfRenderer& r, CVData&, const QString& text) {
             r.labels.overrides.insert(QStringLiteral("pdf.cv.section.education"), text);
         })},
        {"a CV year",
         cv([](CvPdfRenderer&, CVData& data, const QString& text) {
             data.education.first().insert(QStringLiteral("year"), text);
         }),
         RightEdge::none, false},
    };
}

}  // namespace

// A Persian paragraph with Latin names keeps one direction on every line: the names of a
// line follow one another from right to left (a line that begins with one included), and
// every line starts at the right margin, the last one too; the same in a portfolio section.
TEST(Scripts, ARightToLeftParagraphReadsFromTheRightMarginOnEveryLine)
{
    const PersianText persian = persianText(400);
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        const QSizeF size = pageSizeFor(format);
        ExportOptions o = test::options(false, true, false, false, false);
        o.format = format;
        for (const PdfRenderResult& result :
             {renderBiographyPdf(PDFStyle{}, labels(), format, persian.text),
              renderPortfolioPdf(portfolioRenderer(), false,
                                 PortfolioContent{{}, {}, o, {{SaveSection::bio, persian.text}}, {}, {}})}) {
            const OpenedPdf pdf(result.data);
            ASSERT_GE(pdf.pageCount(), 1);
            int lineCount = 0;
            for (int page = 0; page < pdf.pageCount(); ++page) {
                for (const QList<OpenedPdf::Word>& line : wordLines(pdf, page)) {
                    if (line.first().text == QStringLiteral("Biography"))
                        continue;
                    ++lineCount;
                    EXPECT_NEAR(line.last().box.right(), size.width() - kMargin, 1) << page << " " << lineCount;
                    EXPECT_GE(line.first().box.left(), kMargin - 0.5);
                }
            }
            EXPECT_GT(lineCount, 20);

            // The names, in the order typed, each right of the next on its line.
            QList<Placed> placed;
            ASSERT_NO_FATAL_FAILURE(placeOnce(pdf, persian.names, placed));
            const LineOrder order = lineOrder(placed);
            EXPECT_GT(order.pairs, 40);
            EXPECT_EQ(order.wrongWay, 0) << "of " << order.pairs;
        }
    }
}

// Japanese and Chinese with Latin words and years: a Latin word or a number stays whole, a
// line never starts with a closing mark, and every character comes back once, in order.
TEST(Scripts, LatinWordsAndYearsInsideCjkStayWhole)
{
    struct Case {
        QString unit;
        QStringList whole;  // each once per unit
    };
    const QList<Case> cases{
        {QStringLiteral("二〇一九年、彼女は2019年にKunstvereinで個展を開き、Museumの収蔵作品となった。"),
         {QStringLiteral("2019"), QStringLiteral("Kunstverein"), QStringLiteral("Museum")}},
        {QStringLiteral("她于2021年在Kunsthalle举办个展，作品被Museum收藏，并获得Stipendium。"),
         {QStringLiteral("2021"), QStringLiteral("Kunsthalle"), QStringLiteral("Museum"), QStringLiteral("Stipendium")}}};
    for (const Case& c : cases) {
        QString text;
        const int units = 60;
        for (int i = 0; i < units; ++i)
            text += c.unit;
        for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
            const OpenedPdf pdf(renderStatementPdf(PDFStyle{}, labels(), format, QStringLiteral("pdf.statement.title"),
                                                   text)
                                    .data);
            ASSERT_TRUE(pdf.isOpen());
            QString all;
            std::map<QString, int> found;
            for (int page = 0; page < pdf.pageCount(); ++page) {
                const QStringList lines = pdf.lines(page);
                for (qsizetype i = page == 0 ? 1 : 0; i < lines.size(); ++i) {
                    const QString& line = lines.at(i);
                    EXPECT_FALSE(line.startsWith(QStringLiteral("、")) || line.startsWith(QStringLiteral("。"))
                                 || line.startsWith(QStringLiteral("，")))
                        << qPrintable(line);
                    for (const QString& word : c.whole)
                        found[word] += int(line.count(word));
                    all += line;
                }
            }
            for (const QString& word : c.whole)
                EXPECT_EQ(found[word], units) << qPrintable(word);
            all.remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_EQ(all, text);
        }
    }
}

// A no-break space holds its two sides on one line: French numbers and the space before
// "!", ":" and "?" never part.
TEST(Scripts, ANoBreakSpaceNeverBreaks)
{
    const QString nbsp(QChar(0x00A0));
    const QString narrow(QChar(0x202F));
    QStringList sentences;
    for (int i = 0; i < 80; ++i) {
        sentences.append(QStringLiteral("Un tirage de 30") + nbsp + QStringLiteral("000 exemplaires et 120 illustrations")
                         + narrow + QStringLiteral("! Voir le catalogue") + nbsp
                         + QStringLiteral(": pages %1 à %2 du livre").arg(i).arg(i + 3));
    }
    const QString text = sentences.join(QLatin1Char(' '));
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        const OpenedPdf pdf(renderBiographyPdf(PDFStyle{}, labels(), format, text).data);
        int lines = 0;
        for (int page = 0; page < pdf.pageCount(); ++page) {
            for (const QString& line : pdf.lines(page)) {
                ++lines;
                EXPECT_FALSE(line.endsWith(QStringLiteral(" 30")) || line.endsWith(QStringLiteral("illustrations"))
                             || line.endsWith(QStringLiteral("catalogue")))
                    << qPrintable(line);
                EXPECT_FALSE(line.startsWith(QStringLiteral("000")) || line.startsWith(QStringLiteral("!"))
                             || line.startsWith(QStringLiteral(":")))
                    << qPrintable(line);
            }
        }
        EXPECT_GT(lines, 60);
    }
}

// A compound wider than the narrow column beside a tall picture breaks at its hyphens,
// not inside one of its parts.
TEST(Scripts, ACompoundWiderThanItsColumnBreaksAtItsHyphen)
{
    const QString compound = QStringLiteral("Baden-Württemberg-Stipendium");
    QStringList words;
    for (int i = 0; i < 12; ++i)
        words << QStringLiteral("Mit dem") << compound << QStringLiteral("und der Kunststiftung");
    Artwork a;
    a.id = QStringLiteral("a");
    a.title = QStringLiteral("Tall");
    a.artworkText = words.join(QLatin1Char(' '));
    ArtworksData artworks;
    artworks.layoutMode = ArtworkLayoutMode::artworkText;
    artworks.images = {a};
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        ExportOptions o = test::options(false, false, false, false, false);
        o.format = format;
        const PdfRenderResult result =
            renderPortfolioPdf(portfolioRenderer({{a.id, test::makeGradientJpeg(300, 1500, 3)}}), false,
                               PortfolioContent{{}, {}, o, {}, {}, artworks});
        const OpenedPdf pdf(result.data);
        ASSERT_GE(pdf.pageCount(), 1);
        int parts = 0;
        for (int page = 0; page < pdf.pageCount(); ++page) {
            for (const OpenedPdf::Word& w : pdf.words(page)) {
                if (!w.text.contains(QStringLiteral("Baden")) && !w.text.contains(QStringLiteral("Württemberg"))
                    && !w.text.contains(QStringLiteral("Stipendi")))
                    continue;
                // Every piece of the compound is whole parts, each ending at a hyphen but the last.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^((Baden-)?(Württemberg-)?(Stipendium)?)$"))
                                .match(w.text)
                                .hasMatch())
                    << qPrintable(w.text);
                parts += int(w.text.count(QRegularExpression(QStringLiteral("Baden|Württemberg|Stipendium"))));
            }
        }
        EXPECT_EQ(parts, 12 * 3);
    }
}

// A long text is measured line by line: twice the text costs about twice the shaping, and
// every character is on the pages once, in order.
TEST(Scripts, LayoutWorkGrowsWithTheLengthOfTheText)
{
    const QStringList units{QStringLiteral("日本の美術館で2019年にKunstvereinの展覧会を開催した。"),
                            QStringLiteral("她于2021年在北京举办个展，作品被美术馆收藏。"),
                            QStringLiteral("هنرمند در تهران و Berlin زندگی می‌کند و آثارش را نمایش داده است. "),
                            QStringLiteral("The artist lives in Berlin and shows her work widely. ")};
    for (const QString& unit : units) {
        const auto shaped = [&](int characters, bool readBack) {
            QString text;
            while (text.size() < characters)
                text += unit;
            PdfCanvas canvas(pageSizeFor(PdfFormat::a4));
            drawBiographyPage(canvas, PDFStyle{}, labels(), text, pageSizeFor(PdfFormat::a4));
            const qint64 work = canvas.textEngine().shapedCharacters();
            const QByteArray pdfData = canvas.finish();
            // Poppler's text of right-to-left lines is not the order they were typed in.
            if (readBack && unit.front().script() != QChar::Script_Arabic) {
                const OpenedPdf pdf(pdfData);
                QString all;
                for (int page = 0; page < pdf.pageCount(); ++page)
                    all += pdf.text(page);
                QString expected = QStringLiteral("Biography") + text;
                all.remove(QRegularExpression(QStringLiteral("\\s")));
                expected.remove(QRegularExpression(QStringLiteral("\\s")));
                EXPECT_TRUE(all == expected) << all.size() << " read of " << expected.size();
            }
            return work;
        };
        const qint64 single = shaped(4000, true);
        const qint64 twice = shaped(8000, false);
        EXPECT_LT(double(twice) / double(single), 2.3) << single << " " << twice;
    }
}

// A continued text section without its title starts every page at the same top.
TEST(Scripts, AContinuedSectionWithoutItsTitleStartsEveryPageAtTheSameTop)
{
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        ExportOptions o = test::options(false, true, false, false, false);
        o.format = format;
        ASSERT_FALSE(describe(SaveSection::bio).showsPortfolioTitle(o));
        const OpenedPdf pdf(renderPortfolioPdf(portfolioRenderer(), false,
                                               PortfolioContent{{}, {}, o, {{SaveSection::bio, words.join(' ')}}, {}, {}})
                                .data);
        ASSERT_GE(pdf.pageCount(), 3);
        // Each page's highest word: the first page's and every later page's alike.
        double firstTop = 0;
        for (int page = 0; page < pdf.pageCount(); ++page) {
            double top = pageSizeFor(format).height();
            for (const OpenedPdf::Word& w : pdf.words(page))
                top = std::min(top, w.box.top());
            if (page == 0)
                firstTop = top;
            EXPECT_NEAR(top, firstTop, 0.5) << page;
        }
    }
}

// A Persian CV whose texts wrap, with Latin names in them: each text keeps one direction,
// so the names of a line follow one another from right to left, and every line ends at
// the right edge of its column (a role at its indent), the years staying in their column
// on the left. Details beside a title go on left of it.
TEST(Scripts, ARightToLeftCvEndsEveryLineAtTheRightEdgeOfItsColumn)
{
    // Consecutive pieces of one Persian text, each with the inset of its right edge.
    struct Piece {
        int words;
        double inset = 0;
    };
    struct Case {
        const char* what;
        QList<Piece> pieces;
        std::function<void(CvPdfRenderer&, ArtistDetails&, CVData&, const QStringList&)> fill;
        bool namesShareLines = true;  // a narrow column may hold one name a line
    };
    const auto entry = [](std::initializer_list<std::pair<const char*, QString>> fields) {
        CVEntry e;
        for (const auto& [key, value] : fields)
            e.insert(QString::fromLatin1(key), value);
        return e;
    };
    const QList<Case> cases{
        {"exhibition: a one-line title, wrapping details beside it",
         {{6}, {90}},
         [&](CvPdfRenderer&, ArtistDetails&, CVData& cv, const QStringList& t) {
             cv.soloExhibitions.append(entry({{"year", QStringLiteral("2019")}, {"title", t[0]}, {"venue", t[1]}}));
         }},
        {"exhibition: a wrapping title, details under it",
         {{50}, {50}},
         [&](CvPdfRenderer&, ArtistDetails&, CVData& cv, const QStringList& t) {
             cv.groupExhibitions.append(entry({{"year", QStringLiteral("2019")}, {"title", t[0]}, {"venue", t[1]}}));
         }},
        {"dated details",
         {{80}},
         [&](CvPdfRenderer&, ArtistDetails&, CVData& cv, const QStringList& t) {
             cv.education.append(entry({{"year", QStringLiteral("2019")}, {"majorDegree", t[0]}}));
         }},
        {"work: heading and role",
         {{50}, {50, 24}},
         [&](CvPdfRenderer&, ArtistDetails&, CVData& cv, const QStringList& t) {
             cv.workExperiences.append(
                 entry({{"yearsEmployed", QStringLiteral("2019")}, {"positionTitle", t[0]}, {"roleResponsibilities", t[1]}}));
         }},
        {"a custom section title and a press entry",
         {{30}, {60}},
         [&](CvPdfRenderer& r, ArtistDetails&, CVData& cv, const QStringList& t) {
             r.labels.overrides.insert(QStringLiteral("pdf.cv.section.press"), t[0]);
             cv.press.append(entry({{"title", t[1]}}));
         }},
        {"the first column of the representation grid",
         {{40, (595.28 - 2 * kMargin) * 2 / 3 + 32.0 / 3}},
         [&](CvPdfRenderer&, ArtistDetails&, CVData& cv, const QStringList& t) {
             cv.representationEntries.append(entry({{"galleryName", t[0]}}));
         },
         false},
        {"the contact block",
         {{60}},
         [&](CvPdfRenderer&, ArtistDetails& details, CVData&, const QStringList& t) { details.address = t[0]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int total = 0;
        for (const Piece& piece : c.pieces)
            total += piece.words;
        const PersianText persian = persianText(total);
        const QStringList words = persian.text.split(QLatin1Char(' '));
        QStringList texts;
        std::map<QString, double> insetOfName;
        qsizetype from = 0;
        for (const Piece& piece : c.pieces) {
            // The last piece takes the rest.
            const QStringList pieceWords = words.mid(from, &piece == &c.pieces.last() ? -1 : piece.words);
            texts.append(pieceWords.join(QLatin1Char(' ')));
            for (const QString& word : pieceWords) {
                if (persian.names.contains(word))
                    insetOfName[word] = piece.inset;
            }
            from += pieceWords.size();
        }
        CvPdfRenderer r;
        r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
        ArtistDetails details;
        CVData cv;
        c.fill(r, details, cv, texts);
        const OpenedPdf pdf(renderCvPdf(r, PdfFormat::a4, details, cv).data);
        ASSERT_GE(pdf.pageCount(), 1);
        const double right = pageSizeFor(PdfFormat::a4).width() - kMargin;
        for (const QRectF& year : pdf.find(0, QStringLiteral("2019")))
            EXPECT_NEAR(year.left(), kMargin, 0.5);

        // The names, in the order typed, each left of the one before it on its line.
        QList<Placed> placed;
        ASSERT_NO_FATAL_FAILURE(placeOnce(pdf, persian.names, placed));
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const QString& name = persian.names.at(i);
            // The middle of the line, clear of the descenders of the line above.
            const double middle = placed[i].box.center().y();
            EXPECT_NEAR(pdf.inkRight(placed[i].page, middle - 3, middle + 3), right - insetOfName[name], 1.5)
                << qPrintable(name);
        }
        const LineOrder order = lineOrder(placed);
        if (c.namesShareLines) {
            EXPECT_GE(order.pairs, 3);
        }
        EXPECT_EQ(order.wrongWay, 0) << "of " << order.pairs;
    }
}

// Every text drawn on its own is one paragraph in its own direction, like the paragraphs of
// a text page: a right-to-left title, cover line, contents entry, artwork row or CV cell
// that wraps reads right to left on every line (a line that begins with a Latin name
// included), and its lines end at the right edge of its column.
TEST(Scripts, ARightToLeftTextOfItsOwnReadsFromItsStartSideOnEveryLine)
{
    const PersianText persian = persianText(40);
    for (const Place& place : placesOfOneText()) {
        SCOPED_TRACE(place.what);
        for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
            const OpenedPdf pdf(place.render(persian.text, format).data);
            ASSERT_TRUE(pdf.isOpen());
            QList<Placed> placed;
            ASSERT_NO_FATAL_FAILURE(placeOnce(pdf, persian.names, placed));
            const LineOrder order = lineOrder(placed);
            if (place.holdsWords) {
                EXPECT_GE(order.pairs, 4);
            }
            EXPECT_EQ(order.wrongWay, 0) << "of " << order.pairs;
            if (place.edge == RightEdge::none)
                continue;
            const double right = pageSizeFor(format).width() - kMargin;
            std::optional<double> shared;
            for (const Placed& name : placed) {
                const double middle = name.box.center().y();
                const double edge = pdf.inkRight(name.page, middle - 3, middle + 3);
                if (place.edge == RightEdge::margin) {
                    EXPECT_NEAR(edge, right, 1.5);
                } else {
                    EXPECT_NEAR(edge, shared.value_or(edge), 1.5);
                    EXPECT_LE(edge, right + 1.5);
                }
                shared = edge;
            }
        }
    }
}

// A one-line field holds one line wherever it is drawn: a line-breaking character in it is
// measured and drawn as a space, so the text never goes on over the row below it. In the
// address, a field of several lines, each of them starts a line of its own.
TEST(Scripts, ALineBreakInAOneLineFieldIsDrawnAsASpace)
{
    const QList<QChar> breaks{QChar(0x2028), QChar(0x2029), QChar(u'\v'), QChar(u'\f'), QChar(0x0085), QChar(u'\r')};
    for (const Place& place : placesOfOneText()) {
        SCOPED_TRACE(place.what);
        for (QChar lineBreak : breaks) {
            SCOPED_TRACE(QString::number(lineBreak.unicode(), 16).toStdString());
            const OpenedPdf pdf(
                place.render(QStringLiteral("Erstzeile") + lineBreak + QStringLiteral("Zweitzeile"), PdfFormat::a4)
                    .data);
            ASSERT_TRUE(pdf.isOpen());
            int page = 0;
            while (page < pdf.pageCount() && pdf.find(page, QStringLiteral("Erstzeile")).isEmpty())
                ++page;
            ASSERT_LT(page, pdf.pageCount());
            const QList<QRectF> second = pdf.find(page, QStringLiteral("Zweitzeile"));
            ASSERT_FALSE(second.isEmpty());
            const double firstTop = pdf.find(page, QStringLiteral("Erstzeile")).first().top();
            if (place.oneLine) {
                EXPECT_NEAR(second.first().top(), firstTop, 0.5);
            } else {
                EXPECT_GT(second.first().top(), firstTop + 5);
            }
            for (int p = 0; p < pdf.pageCount(); ++p)
                EXPECT_EQ(test::overprintedWords(pdf, p), QStringList()) << p;
        }
    }
}

// A one-line detail stored with a line break (kept from before the fields folded them, or
// brought by a package) prints on one line in every block that shows it: the cover's
// address block, the contact page and the CV's contact block. The address is a text of
// lines: its own breaks stay.
TEST(Scripts, AOneLineDetailStoredWithALineBreakPrintsOnOneLine)
{
    struct Detail {
        const char* what;
        QString ArtistDetails::*field;
        QString first;
        QString second;
        bool oneLine = true;
    };
    const Detail detailsShown[] = {
        {"a postcode", &ArtistDetails::zipcode, QStringLiteral("NW1"), QStringLiteral("6XE")},
        {"a phone", &ArtistDetails::phone, QStringLiteral("+33"), QStringLiteral("4567")},
        {"a first name", &ArtistDetails::firstName, QStringLiteral("Alfa"), QStringLiteral("Bravo")},
        {"the address", &ArtistDetails::address, QStringLiteral("Delta"), QStringLiteral("Echo"), false},
    };
    // Where the details are drawn: the document and its page (-1: the last).
    struct Block {
        const char* what;
        std::function<QByteArray(const ArtistDetails&)> render;
        int page;
        bool showsName;
        bool showsPhone = true;
    };
    const auto portfolio = [](const ArtistDetails& details) {
        PortfolioContent content{details, {}, test::options(false, false, false, false, false), {}, {}, {}};
        return renderPortfolioPdf(portfolioRenderer(), true, content).data;
    };
    const Block blocks[] = {
        {"the cover", portfolio, 0, true},
        {"the contact page", portfolio, -1, true, false},
        {"the CV's contact block",
         [](const ArtistDetails& details) {
             CvPdfRenderer r;
             r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
             CVData data;
             data.education.append(CVEntry{{QStringLiteral("year"), QStringLiteral("2019")},
                                           {QStringLiteral("majorDegree"), QStringLiteral("MFA")}});
             return renderCvPdf(r, PdfFormat::a4, details, data).data;
         },
         -1, false},
    };
    const QString breaks[] = {QString(QChar(0x2028)), QString(QChar(0x2029)), QStringLiteral("\n"),
                              QStringLiteral("\v"), QStringLiteral("\r\n")};
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.what);
        for (const Detail& detail : detailsShown) {
            if ((detail.field == &ArtistDetails::firstName && !block.showsName)
                || (detail.field == &ArtistDetails::phone && !block.showsPhone))
                continue;
            SCOPED_TRACE(detail.what);
            for (const QString& lineBreak : breaks) {
                SCOPED_TRACE(QString::number(lineBreak.back().unicode(), 16).toStdString());
                ArtistDetails details;
                details.lastName = QStringLiteral("Lind");
                details.currentCity = QStringLiteral("Lyon");
                details.*detail.field = detail.first + lineBreak + detail.second;
                const OpenedPdf pdf(block.render(details));
                ASSERT_TRUE(pdf.isOpen());
                const int page = block.page < 0 ? pdf.pageCount() - 1 : block.page;
                const QList<QRectF> first = pdf.find(page, detail.first);
                const QList<QRectF> second = pdf.find(page, detail.second);
                ASSERT_EQ(first.size(), 1);
                ASSERT_EQ(second.size(), 1);
                if (detail.oneLine) {
                    EXPECT_NEAR(second.first().top(), first.first().top(), 0.5);
                    EXPECT_GT(second.first().left(), first.first().right());
                } else {
                    EXPECT_GT(second.first().top(), first.first().top() + 5);
                }
                EXPECT_EQ(test::overprintedWords(pdf, page), QStringList());
            }
        }
    }
}

// The Latin pieces of a right-to-left text as poppler reads them (in drawing order) that
// are not part of any of `forms`: a slash, colon or hyphen gone to the far end of its line.
QStringList latinPiecesNotTyped(const OpenedPdf& pdf, const QStringList& forms)
{
    QStringList wrong;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        for (const QString& word : pdf.text(page).split(QRegularExpression(QStringLiteral("\\s+")))) {
            QString piece;
            for (QChar c : word) {
                if (c.script() != QChar::Script_Arabic && c != QChar(0x200C) && c != QChar(0x00AD)
                    && !(c >= QChar(0x202A) && c <= QChar(0x202E)))
                    piece += c;
            }
            piece.replace(QChar(0x2010), QLatin1Char('-'));
            if (!piece.isEmpty()
                && std::none_of(forms.cbegin(), forms.cend(), [&](const QString& f) { return f.contains(piece); }))
                wrong.append(piece);
        }
    }
    return wrong;
}

// A Persian paragraph with web addresses, e-mail addresses and hyphenated names (a soft
// hyphen too), wherever it is drawn: every Latin piece of a line reads as it was typed, a
// slash, colon or hyphen before a break staying at the end of its word instead of going to
// the far end of the line, and every word is there once.
TEST(Scripts, ARightToLeftLineEndsWithTheWordItsNeutralBelongsTo)
{
    // Each with the start and the end of it, which no line breaks.
    struct Latin {
        QString word;
        QString first;
        QString last;
    };
    const QList<Latin> latin{{QStringLiteral("https://www.example.org/studio-archive/2024"), QStringLiteral("https"),
                              QStringLiteral("2024")},
                             {QStringLiteral("well-known"), QStringLiteral("well"), QStringLiteral("known")},
                             {QStringLiteral("Baden-Württemberg"), QStringLiteral("Baden"), QStringLiteral("Württemberg")},
                             {QStringLiteral("Kunst\u00ADverein"), QStringLiteral("Kunst"), QStringLiteral("verein")},
                             {QStringLiteral("info@atelier-nord.example"), QStringLiteral("info"),
                              QStringLiteral("nord.example")},
                             {QStringLiteral("Nord-Süd-Stiftung"), QStringLiteral("Nord-"), QStringLiteral("Stiftung")}};
    const QStringList persian{QStringLiteral("هنرمند"), QStringLiteral("در"), QStringLiteral("نمایشگاه"),
                              QStringLiteral("آثارش"), QStringLiteral("را"), QStringLiteral("نشان داد")};
    constexpr int kEach = 20;
    QStringList words;
    for (int i = 0; i < kEach * int(latin.size()); ++i) {
        // A varying number of Persian words before each, so that lines end inside every one.
        for (int k = 0; k <= i % 7; ++k)
            words.append(persian.at((i + k) % persian.size()));
        words.append(latin.at(i % latin.size()).word);
    }
    const QString text = words.join(QLatin1Char(' '));
    // What a piece of a line may be: part of a word as typed, its soft hyphen shown or not.
    QStringList forms;
    for (const Latin& l : latin) {
        forms.append(QString(l.word).remove(QChar(0x00AD)));
        forms.append(QString(l.word).replace(QChar(0x00AD), QLatin1Char('-')));
    }
    const QString persianTitle = QStringLiteral("زندگی‌نامه");
    Artwork artwork;
    artwork.id = QStringLiteral("a");
    artwork.title = persianTitle;
    artwork.artworkText = text;
    ArtworksData artworks;
    artworks.layoutMode = ArtworkLayoutMode::artworkText;
    artworks.images = {artwork};
    const std::pair<const char*, std::function<PdfRenderResult()>> places[] = {
        {"a paragraph of a text page",
         [&] {
             PdfStrings strings = labels();
             strings.overrides.insert(QStringLiteral("pdf.biography.title"), persianTitle);
             return renderBiographyPdf(PDFStyle{}, strings, PdfFormat::a4, text);
         }},
        {"a CV entry",
         [&] {
             CvPdfRenderer r;
             r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
             r.labels.overrides.insert(QStringLiteral("pdf.cv.section.press"), persianTitle);
             CVData data;
             data.press.append(CVEntry{{QStringLiteral("author"), text}});
             return renderCvPdf(r, PdfFormat::a4, ArtistDetails{}, data);
         }},
        {"an artwork's description",
         [&] {
             ExportOptions o = test::options(false, false, false, false, false);
             return renderPortfolioPdf(portfolioRenderer({{artwork.id, test::makeJpeg(400, 300, 0x806040)}}), false,
                                       PortfolioContent{{}, {}, o, {}, {}, artworks});
         }},
        {"CV details beside a title",
         [&] {
             CvPdfRenderer r;
             r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
             r.labels.overrides.insert(QStringLiteral("pdf.cv.section.solo_exhibitions"), persianTitle);
             CVData data;
             data.soloExhibitions.append(CVEntry{{QStringLiteral("title"), persianTitle}, {QStringLiteral("venue"), text}});
             return renderCvPdf(r, PdfFormat::a4, ArtistDetails{}, data);
         }},
    };
    for (const auto& [what, render] : places) {
        SCOPED_TRACE(what);
        const OpenedPdf pdf(render().data);
        ASSERT_TRUE(pdf.isOpen());
        const QStringList wrong = latinPiecesNotTyped(pdf, forms);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << ": " << qPrintable(wrong.mid(0, 12).join(QStringLiteral("  ")));
        // Every word once: its start and its end.
        for (const Latin& l : latin) {
            for (const QString& end : {l.first, l.last}) {
                int found = 0;
                for (int page = 0; page < pdf.pageCount(); ++page)
                    found += int(pdf.find(page, end).size());
                EXPECT_EQ(found, kEach) << qPrintable(end);
            }
        }
    }
}

// Two artworks with the same right-to-left description in columns half a point apart: each
// column's lines are its own, drawn from the layout that broke them, whatever the other
// column left in the description cache.
TEST(Scripts, TheSameRightToLeftDescriptionInColumnsHalfAPointApartKeepsEachNeutralWithItsWord)
{
    const QStringList latin{QStringLiteral("https://www.example.org/studio-archive/2024"), QStringLiteral("Saint-Louis"),
                            QStringLiteral("well-known"), QStringLiteral("info@atelier-nord.example")};
    const QStringList persian{QStringLiteral("هنرمند"), QStringLiteral("در"), QStringLiteral("نمایشگاه"),
                              QStringLiteral("آثارش"), QStringLiteral("را"), QStringLiteral("نشان داد")};
    // Pictures drawn at their own size: columns of half their widths, 235.5 and 236 points.
    constexpr double kNarrow = 235.5;
    constexpr double kWide = 236;
    PdfTextEngine engine;
    const PdfFont font = PdfFont::regular(PDFStyle{}.bodySize);
    const auto wrapped = [&](const QString& text, double width) {
        return wrapDescriptionLines(text, width, wrapIn(engine, font));
    };
    // A description whose lines break differently in the two columns.
    QString text;
    for (int shift = 0; shift < 40 && text.isEmpty(); ++shift) {
        QStringList words;
        for (int i = 0; i < 24; ++i) {
            for (int k = 0; k <= (i + shift) % 5; ++k)
                words.append(persian.at((i + k + shift) % persian.size()));
            words.append(latin.at(i % latin.size()));
        }
        const QString candidate = words.join(QLatin1Char(' '));
        if (wrapped(candidate, kNarrow) != wrapped(candidate, kWide))
            text = candidate;
    }
    ASSERT_FALSE(text.isEmpty());
    ArtworksData artworks;
    artworks.layoutMode = ArtworkLayoutMode::artworkText;
    QHash<QString, QByteArray> images;
    for (const auto& [id, width] : {std::pair{"narrow", 471}, std::pair{"wide", 472}}) {
        Artwork artwork;
        artwork.id = QString::fromLatin1(id);
        artwork.artworkText = text;
        artworks.images.append(artwork);
        images.insert(artwork.id, test::makeJpeg(width, 300, 0x806040));
    }
    ArtworkDescriptionWrapCache::shared().removeAll();
    ExportOptions o = test::options(false, false, false, false, false);
    const OpenedPdf pdf(
        renderPortfolioPdf(portfolioRenderer(images), false, PortfolioContent{{}, {}, o, {}, {}, artworks}).data);
    ASSERT_TRUE(pdf.isOpen());
    EXPECT_EQ(latinPiecesNotTyped(pdf, latin), QStringList());
    // Every word once in each description: its last piece, which no line breaks.
    for (const QString& word : latin) {
        const QString last = word.section(QRegularExpression(QStringLiteral("[-/]")), -1);
        qsizetype found = 0;
        for (int page = 0; page < pdf.pageCount(); ++page)
            found += pdf.find(page, last).size();
        EXPECT_EQ(found, 12) << qPrintable(word);
    }
}

// A value stored with any line-breaking character or a tab: a value of one line prints on
// one line wherever it is drawn (the CV's birth and residence lines, a representation's
// web address, e-mail and phone, a press entry's web address, the contact page), the
// character as a space; in a text of several lines every line-breaking character starts a
// line, and a tab is a space.
TEST(Scripts, AStoredBreakIsASpaceInAValueOfOneLineAndABreakInAText)
{
    // A short first word: a tab after it would reach well past one space.
    const QString first = QStringLiteral("Xu");
    const QString second = QStringLiteral("Bravo");
    const QList<std::pair<const char*, QString>> characters{
        {"LF", QStringLiteral("\n")},         {"CR", QStringLiteral("\r")},         {"CR LF", QStringLiteral("\r\n")},
        {"VT", QStringLiteral("\v")},         {"FF", QStringLiteral("\f")},         {"NEL", QString(QChar(0x0085))},
        {"LS", QString(QChar(0x2028))}, {"PS", QString(QChar(0x2029))}, {"tab", QStringLiteral("\t")}};
    struct Place {
        const char* what;
        std::function<QByteArray(const QString&)> render;
        bool oneLine;
        bool lastPage = false;  // read there (the contact page), not on the first page that has it
    };
    const auto cvDetail = [](QString ArtistDetails::*field) {
        return [field](const QString& value) {
            CvPdfRenderer r;
            r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
            ArtistDetails details;
            details.lastName = QStringLiteral("Lind");
            details.birthYear = QStringLiteral("1984");
            details.currentCity = QStringLiteral("Lyon");
            details.country = QStringLiteral("France");
            details.*field = value;
            return renderCvPdf(r, PdfFormat::a4, details, CVData{}).data;
        };
    };
    const auto cvField = [](bool press, const char* key) {
        return [press, key](const QString& value) {
            CvPdfRenderer r;
            r.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
            CVData data;
            CVEntry entry{{QString::fromLatin1(key), value}};
            if (press)
                data.press.append(entry);
            else
                data.representationEntries.append(entry);
            return renderCvPdf(r, PdfFormat::a4, ArtistDetails{}, data).data;
        };
    };
    const auto contactPage = [](QString ArtistDetails::*field, const QString& before) {
        return [field, before](const QString& value) {
            ArtistDetails details;
            details.lastName = QStringLiteral("Lind");
            details.*field = before + value;
            PortfolioContent content{details, {}, test::options(false, false, false, false, false), {}, {}, {}};
            return renderPortfolioPdf(portfolioRenderer(), true, content).data;
        };
    };
    const QList<Place> places{
        {"the birth place", cvDetail(&ArtistDetails::birthPlace), true},
        {"the birth country", cvDetail(&ArtistDetails::birthCountry), true},
        {"the city", cvDetail(&ArtistDetails::currentCity), true},
        {"the country", cvDetail(&ArtistDetails::country), true},
        {"a representation's web address", cvField(false, "website"), true},
        {"a representation's e-mail", cvField(false, "email"), true},
        {"a representation's phone", cvField(false, "phone"), true},
        {"a press entry's web address", cvField(true, "url"), true},
        {"the contact page's postcode", contactPage(&ArtistDetails::zipcode, QString()), true, true},
        {"the contact page's right-to-left name", contactPage(&ArtistDetails::firstName, QStringLiteral("هنرمند ")),
         true, true},
        {"a biography",
         [](const QString& value) { return renderBiographyPdf(PDFStyle{}, labels(), PdfFormat::a4, value).data; },
         false},
        {"an artwork's description",
         [](const QString& value) {
             Artwork a;
             a.id = QStringLiteral("a");
             a.title = QStringLiteral("Titel");
             a.artworkText = value;
             ArtworksData artworks;
             artworks.layoutMode = ArtworkLayoutMode::artworkText;
             artworks.images = {a};
             return renderPortfolioPdf(portfolioRenderer({{a.id, test::makeJpeg(400, 300, 0x806040)}}), false,
                                       PortfolioContent{{}, {}, test::options(false, false, false, false, false), {},
                                                        {}, artworks})
                 .data;
         },
         false},
        {"a CV entry's title", cvField(true, "title"), false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        // How far a line feed moves the second word down: every other break moves it as far.
        std::optional<double> lineFeedGap;
        for (const auto& [name, character] : characters) {
            SCOPED_TRACE(name);
            const OpenedPdf pdf(place.render(first + character + second));
            ASSERT_TRUE(pdf.isOpen());
            int page = place.lastPage ? pdf.pageCount() - 1 : 0;
            while (page + 1 < pdf.pageCount() && pdf.find(page, first).isEmpty())
                ++page;
            const QList<QRectF> before = pdf.find(page, first);
            const QList<QRectF> after = pdf.find(page, second);
            ASSERT_FALSE(before.isEmpty());
            ASSERT_EQ(after.size(), before.size());
            const bool sameLine = place.oneLine || character == QStringLiteral("\t");
            for (qsizetype i = 0; i < before.size(); ++i) {
                if (sameLine) {
                    EXPECT_NEAR(after[i].top(), before[i].top(), 0.5);
                    // One space apart, in the order typed.
                    EXPECT_GT(after[i].left(), before[i].right());
                    EXPECT_LT(after[i].left(), before[i].right() + 6);
                } else {
                    EXPECT_GT(after[i].top(), before[i].top() + 5);
                    const double gap = after[i].top() - before[i].top();
                    if (!lineFeedGap)
                        lineFeedGap = gap;
                    EXPECT_NEAR(gap, *lineFeedGap, 0.5);
                }
            }
        }
    }
}

// A value put into a label is never searched again: a "{year}", "{place}" or "{location}"
// typed in a birth place or country prints as typed, in every language.
TEST(Scripts, APlaceholderTypedInAValuePrintsAsTyped)
{
    struct Case {
        QString birthYear;
        QString birthPlace;
        QString birthCountry;
        QString shown;
    };
    const QList<Case> cases{
        {QStringLiteral("1984"), QStringLiteral("Studio{year}Nord"), QString(), QStringLiteral("Studio{year}Nord")},
        {QStringLiteral("1984"), QStringLiteral("Lyon"), QStringLiteral("{year}"), QStringLiteral("{year}")},
        {QStringLiteral("1984"), QStringLiteral("Haus{location}"), QString(), QStringLiteral("Haus{location}")},
        {QString(), QStringLiteral("{place}Ost"), QString(), QStringLiteral("{place}Ost")},
    };
    for (const char* locale : {"en", "fr", "it", "de", "es"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.birthPlace.toStdString());
            CvPdfRenderer r;
            r.labels = PdfStrings{QString::fromLatin1(locale), QStringLiteral("cv"), {}};
            ArtistDetails details;
            details.lastName = QStringLiteral("Lind");
            details.birthYear = c.birthYear;
            details.birthPlace = c.birthPlace;
            details.birthCountry = c.birthCountry;
            const OpenedPdf pdf(renderCvPdf(r, PdfFormat::a4, details, CVData{}).data);
            ASSERT_TRUE(pdf.isOpen());
            EXPECT_EQ(pdf.find(0, c.shown).size(), 1) << qPrintable(pdf.text(0));
            if (!c.birthYear.isEmpty()) {
                EXPECT_EQ(pdf.find(0, c.birthYear).size(), 1) << qPrintable(pdf.text(0));
            }
        }
    }
}

// Every script an artist writes has a font: Thai, Devanagari and Hebrew come out as their
// characters wherever a text is drawn, with no warning. A character no installed font
// has is named in the render's warnings, once.
TEST(Scripts, EveryScriptHasAFontAndACharacterWithoutOneIsNamed)
{
    const QStringList scripts{QStringLiteral("ศิลปินอาศัยและทำงานในกรุงเทพ"),
                              QStringLiteral("कलाकार दिल्ली में रहती है"),
                              QStringLiteral("האמנית חיה בתל אביב")};
    // Khitan small script: no font of the distribution has it.
    const QString missing = QString::fromUcs4(U"\U00018B00\U00018B01");
    QList<Place> places = placesOfOneText();
    places.append({"a paragraph", [](const QString& text, PdfFormat format) {
                       return renderBiographyPdf(PDFStyle{}, labels(), format, text);
                   }});
    const auto withoutSpaces = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        for (const QString& script : scripts) {
            const PdfRenderResult result = place.render(script, PdfFormat::a4);
            EXPECT_FALSE(result.warnings.contains(PdfWarning::charactersWithoutFont))
                << qPrintable(result.charactersWithoutFont);
            // Poppler reads right-to-left lines in drawing order; the other scripts as typed.
            if (script.isRightToLeft())
                continue;
            const OpenedPdf pdf(result.data);
            QString all;
            for (int page = 0; page < pdf.pageCount(); ++page)
                all += pdf.text(page);
            EXPECT_TRUE(withoutSpaces(all).contains(withoutSpaces(script))) << qPrintable(script);
        }
        const PdfRenderResult result =
            place.render(QStringLiteral("Titel ") + missing + QStringLiteral(" ") + missing, PdfFormat::a4);
        EXPECT_EQ(result.warnings.count(PdfWarning::charactersWithoutFont), 1);
        EXPECT_EQ(result.charactersWithoutFont, missing);
    }
}
