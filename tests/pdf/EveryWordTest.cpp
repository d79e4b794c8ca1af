// Every field at the longest the program accepts, read back from the PDF: each word the
// artist typed is in the document once and inside its page.

#include "PdfTestSupport.h"
#include "SampleProject.h"

#include "pdf/PdfRenders.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;
using quorvane::test::OpenedPdf;
using quorvane::test::options;

namespace {

// A field's text: numbered words "Z<tag>001 Z<tag>002 ..." filling `cap` characters. With
// `longWord`, a word of 128 letters whose letter (Cyrillic, one per field) is counted in
// the PDF, as the word breaks over lines; with `breaks`, a line feed every ninth word;
// with `scripts`, an Arabic and a Greek word.
struct Field {
    QString text;
    QStringList words;  // the numbered words
    QChar longLetter;   // null without a long word
};

Field field(const QString& tag, int cap, bool longWord = true, bool breaks = false, bool scripts = false)
{
    static int fieldCount = 0;
    Field f;
    QString text;
    if (longWord) {
        f.longLetter = QChar(0x0430 + (fieldCount++ % 32));
        text = QString(128, f.longLetter) + QLatin1Char(' ');
    }
    if (scripts)
        text += QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 ");
    for (int i = 1;; ++i) {
        const QString word = QStringLiteral("Z%1%2").arg(tag).arg(i, 3, 10, QLatin1Char('0'));
        const QString separator = breaks && i % 9 == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        if (text.size() + word.size() + 1 > cap)
            break;
        text += word + separator;
        f.words.append(word);
    }
    f.text = text.trimmed();
    return f;
}

QString bare(const QString& word)
{
    static const QRegularExpression edges(QStringLiteral("^[^\\w]+|[^\\w]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString w = word;
    return w.remove(edges);
}

// What poppler reads on the chosen pages: every word's count, the count of each long
// word's letter, and the words that leave their page.
struct ReadBack {
    QHash<QString, int> words;
    QHash<QChar, int> letters;
    QStringList outside;
    QStringList overprinted;
};

ReadBack readBack(const OpenedPdf& pdf, int first, int last)
{
    ReadBack r;
    for (int page = first; page <= last; ++page) {
        const QRectF bounds(QPointF(0, 0), pdf.pageSize(page));
        for (const OpenedPdf::Word& w : pdf.words(page)) {
            // Poppler's text joins a contents entry to its page number across the leader.
            static const QRegularExpression numbered(QStringLiteral("^(Z[a-z]{3}\\d{3})\\d+$"));
            const QRegularExpressionMatch m = numbered.match(bare(w.text));
            r.words[(m.hasMatch() ? m.captured(1) : bare(w.text)).toUpper()] += 1;
            for (QChar c : w.text)
                r.letters[c.toLower()] += 1;
            if (!bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
                r.outside.append(w.text);
        }
        r.overprinted += test::overprintedWords(pdf, page);
    }
    return r;
}

// Checks that every numbered word of the fields is there `times` times and each long
// word whole.
void expectEveryWord(const ReadBack& r, const QList<Field>& fields, int times, const QString& where)
{
    for (const Field& f : fields) {
        for (const QString& word : f.words)
            EXPECT_EQ(r.words.value(word.toUpper()), times) << qPrintable(where) << ": " << qPrintable(word);
        if (!f.longLetter.isNull())
            EXPECT_EQ(r.letters.value(f.longLetter), 128 * times)
                << qPrintable(where) << ": long word of " << qPrintable(f.words.value(0));
    }
}

CVEntry entryOf(std::initializer_list<std::pair<const char*, QString>> values)
{
    CVEntry e;
    for (const auto& [key, value] : values)
        e.insert(QString::fromLatin1(key), value);
    return e;
}

struct CappedProject {
    Field first = field(QStringLiteral("fna"), 120);
    Field last = field(QStringLiteral("lna"), 120);
    Field artist = field(QStringLiteral("art"), 160);
    Field title = field(QStringLiteral("tit"), 160);
    Field address = field(QStringLiteral("adr"), 500, true, true, true);
    Field city = field(QStringLiteral("cit"), 120, false);
    Field country = field(QStringLiteral("cou"), 120, false);
    Field email = field(QStringLiteral("ema"), 200);
    Field phone = field(QStringLiteral("pho"), 80, false);
    Field sectionTitle = field(QStringLiteral("sec"), 200, false);
    ArtistDetails details;

    CappedProject()
    {
        details.firstName = first.text;
        details.lastName = last.text;
        details.artistName = artist.text;
        details.nameDisplayMode = QStringLiteral("both");
        details.address = address.text;
        details.currentCity = city.text;
        details.country = country.text;
        details.email = email.text;
        details.phone = phone.text;
    }
    QList<Field> nameFields() const { return {first, artist, last}; }
    QList<Field> addressFields() const { return {address, city, country, email, phone}; }
};

PortfolioPdfRenderer portfolioRenderer(const QHash<QString, QByteArray>& images,
                                       const QMap<QString, QString>& overrides = {})
{
    PortfolioPdfRenderer r;
    r.labels.locale = QStringLiteral("en");
    r.labels.scope = QStringLiteral("portfolio");
    r.labels.overrides = overrides;
    r.imageDataForArtwork = [images](const Artwork& a) -> std::optional<QByteArray> {
        if (!images.contains(a.id))
            return std::nullopt;
        return images.value(a.id);
    };
    return r;
}

}  // namespace

TEST(EveryWord, IsOnThePageOfEveryDocumentWithEveryFieldAtItsCap)
{
    const CappedProject p;

    // Artworks: a tall and a wide picture, title (200) and medium (500) at their caps.
    QHash<QString, QByteArray> images;
    ArtworksData artworks;
    QList<Field> artworkFields;
    for (const auto& [id, width, height] : {std::tuple{"tall", 600, 1000}, std::tuple{"wide", 1200, 500}}) {
        const QString tag = QString::fromLatin1(id).left(2);
        Artwork a;
        a.id = QString::fromLatin1(id);
        const Field title = field(tag + QLatin1Char('t'), 200);
        const Field medium = field(tag + QLatin1Char('m'), 500);
        a.title = title.text;
        a.medium = medium.text;
        a.year = QStringLiteral("2024");
        artworks.images.append(a);
        artworkFields += {title, medium};
        images.insert(a.id, test::makeGradientJpeg(width, height, int(images.size())));
    }

    // CV: every section, years wider than their column, a work entry of 70 duties and a
    // representation entry taller than a page.
    CVData cv;
    QList<Field> cvFields;
    auto take = [&](const QString& tag, int cap, bool longWord = true, bool breaks = false) {
        cvFields.append(field(tag, cap, longWord, breaks));
        return cvFields.last().text;
    };
    const QString wideYear = QStringLiteral("2001 2002 2003 2004 2005 2006 2007 2008 2009 2010");
    cv.soloExhibitions.append(entryOf({{"year", take(QStringLiteral("sye"), 120, false)},
                                       {"title", take(QStringLiteral("sti"), 500, true, true)},
                                       {"venue", take(QStringLiteral("sve"), 500)}}));
    cv.residencies.append(entryOf({{"period", take(QStringLiteral("rpe"), 200)},
                                   {"name", take(QStringLiteral("rna"), 500)}}));
    cv.grantsAwards.append(entryOf({{"year", wideYear}, {"name", take(QStringLiteral("gna"), 500, true, true)}}));
    QString duties;
    for (int i = 1; i <= 70; ++i)
        duties += QStringLiteral("Duty%1\n").arg(i, 2, 10, QLatin1Char('0'));
    cv.workExperiences.append(entryOf({{"yearsEmployed", take(QStringLiteral("wye"), 200)},
                                       {"positionTitle", take(QStringLiteral("wpo"), 500)},
                                       {"roleResponsibilities", duties.trimmed()}}));
    cv.press.append(entryOf({{"author", take(QStringLiteral("pau"), 500)}, {"url", take(QStringLiteral("pur"), 500)}}));
    cv.representationEntries.append(entryOf({{"galleryName", take(QStringLiteral("gal"), 500)},
                                             {"address", take(QStringLiteral("rad"), 2000, true, true)},
                                             {"website", take(QStringLiteral("rwe"), 500)},
                                             {"email", take(QStringLiteral("rem"), 200)},
                                             {"phone", take(QStringLiteral("rph"), 80, false)}}));
    QStringList dutyWords;
    for (int i = 1; i <= 70; ++i)
        dutyWords.append(QStringLiteral("Duty%1").arg(i, 2, 10, QLatin1Char('0')));
    cvFields.append(Field{{}, dutyWords, {}});
    cvFields.append(Field{{}, wideYear.split(QLatin1Char(' ')), {}});

    QMap<QString, QString> titles;
    for (const char* key : {"pdf.cv.section.solo_exhibitions", "pdf.portfolio.section.biography_title",
                            "pdf.biography.title", "pdf.toc.cv"})
        titles.insert(QString::fromLatin1(key), p.sectionTitle.text);
    const Field biography = field(QStringLiteral("bio"), 1500, true, true, true);

    struct Case {
        const char* name;
        std::function<PdfRenderResult()> render;
        // Pages to read (first, last; negative counts from the end) and what must be there.
        std::function<void(const OpenedPdf&)> check;
    };
    const auto pagesOf = [](const OpenedPdf& pdf, int first, int last) {
        return readBack(pdf, first < 0 ? pdf.pageCount() + first : first, last < 0 ? pdf.pageCount() + last : last);
    };
    const ExportOptions outer = options(false, false, false, false, false);
    const QList<Case> cases{
        {"cover and contact page",
         [&] {
             return renderPortfolioPdf(portfolioRenderer(images), true,
                                       PortfolioContent{p.details, p.title.text, outer, {}, {}, {}});
         },
         [&](const OpenedPdf& pdf) {
             ASSERT_EQ(pdf.pageCount(), 2);
             expectEveryWord(pagesOf(pdf, 0, 0), p.nameFields() + p.addressFields() + QList<Field>{p.title}, 1,
                             QStringLiteral("cover"));
             // The contact page: the name and the postal address, no contact lines.
             expectEveryWord(pagesOf(pdf, 1, 1), p.nameFields() + QList<Field>{p.address, p.city, p.country}, 1,
                             QStringLiteral("contact"));
             expectEveryWord(pagesOf(pdf, 1, 1), {p.email, p.phone}, 0, QStringLiteral("contact"));
         }},
        {"biography with a long title",
         [&] {
             PdfStrings labels{QStringLiteral("en"), QStringLiteral("bio"), titles};
             return renderBiographyPdf(PDFStyle{}, labels, PdfFormat::a4, biography.text);
         },
         [&](const OpenedPdf& pdf) { expectEveryWord(pagesOf(pdf, 0, -1), {p.sectionTitle, biography}, 1, "bio"); }},
        {"portfolio text page, contents and CV with long titles",
         [&] {
             ExportOptions options = outer;
             options.includeBiography = true;
             options.includeTableOfContents = true;
             options.showBiographyTitle = true;
             options.includeCV = true;
             CVData shortCv;
             shortCv.soloExhibitions = cv.soloExhibitions;
             return renderPortfolioPdf(
                 portfolioRenderer(images, titles), true,
                 PortfolioContent{p.details, p.title.text, options, {{SaveSection::bio, biography.text}}, shortCv, {}});
         },
         [&](const OpenedPdf& pdf) {
             // Contents (page 2): both long titles, each once; biography title and text; CV heading.
             expectEveryWord(pagesOf(pdf, 1, 1), {p.sectionTitle}, 2, QStringLiteral("contents"));
             expectEveryWord(pagesOf(pdf, 2, 2), {p.sectionTitle, biography}, 1, QStringLiteral("biography"));
             expectEveryWord(pagesOf(pdf, 3, -2), {p.sectionTitle}, 1, QStringLiteral("CV heading"));
         }},
        {"CV on its own",
         [&] { return renderCvPdf(CvPdfRenderer{PDFStyle{}, PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}}},
                                  PdfFormat::a4, p.details, cv); },
         [&](const OpenedPdf& pdf) {
             const ReadBack r = pagesOf(pdf, 0, -1);
             expectEveryWord(r, cvFields + p.nameFields() + QList<Field>{p.address, p.email, p.phone}, 1,
                             QStringLiteral("CV"));
             // In "lives and works in" and in the contact block.
             expectEveryWord(r, {p.city, p.country}, 2, QStringLiteral("CV"));
         }},
        {"artwork pages with descriptions",
         [&] {
             ArtworksData withText = artworks;
             withText.layoutMode = ArtworkLayoutMode::artworkText;
             for (Artwork& a : withText.images)
                 a.artworkText = QStringLiteral("A short description.");
             return renderPortfolioPdf(portfolioRenderer(images), false, PortfolioContent{{}, {}, outer, {}, {}, withText});
         },
         [&](const OpenedPdf& pdf) { expectEveryWord(pagesOf(pdf, 0, -1), artworkFields, 1, "artwork pages"); }},
        {"catalogue",
         [&] {
             ArtworksData catalogue = artworks;
             for (int copy = 0; copy < 2; ++copy) {
                 for (Artwork a : artworks.images) {
                     a.id += QString::number(copy);
                     catalogue.images.append(a);
                 }
             }
             QHash<QString, QByteArray> all = images;
             for (const Artwork& a : catalogue.images)
                 all.insert(a.id, images.value(a.id.left(4)));
             return renderPortfolioPdf(portfolioRenderer(all), false, PortfolioContent{{}, {}, outer, {}, {}, catalogue});
         },
         [&](const OpenedPdf& pdf) {
             ASSERT_EQ(pdf.pageCount(), 6);
             expectEveryWord(pagesOf(pdf, 0, -1), artworkFields, 3, "catalogue");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfRenderResult result = c.render();
        const OpenedPdf pdf(result.data);
        ASSERT_TRUE(pdf.isOpen());
        c.check(pdf);
        const ReadBack all = readBack(pdf, 0, pdf.pageCount() - 1);
        if (qEnvironmentVariableIsSet("EVERY_WORD_DUMP")) {
            QFile f(QStringLiteral("/tmp/wt84/every-%1.pdf").arg(QString::fromLatin1(c.name).left(6).replace(' ', '_')));
            if (f.open(QIODevice::WriteOnly))
                f.write(result.data);
        }
        EXPECT_TRUE(all.outside.isEmpty()) << qPrintable(all.outside.mid(0, 8).join(QLatin1Char(' ')));
        EXPECT_TRUE(all.overprinted.isEmpty()) << qPrintable(all.overprinted.mid(0, 8).join(QLatin1Char(' ')));
    }
}

// An emoji in a title prints as the emoji font's coloured glyph, not as a box with its code.
TEST(EveryWord, AnEmojiOfATitlePrintsAsItsGlyph)
{
    Artwork a;
    a.id = QStringLiteral("p");
    a.title = QStringLiteral("Palette \U0001F3A8");
    ArtworksData artworks;
    artworks.images = {a};
    ExportOptions options;
    options.includeCV = false;
    const PdfRenderResult result = renderPortfolioPdf(portfolioRenderer({{a.id, test::makeGradientJpeg(800, 600, 1)}}),
                                                      false, PortfolioContent{{}, {}, options, {}, {}, artworks});
    const OpenedPdf pdf(result.data);
    ASSERT_EQ(pdf.pageCount(), 1);
    const QList<QRectF> word = pdf.find(0, QStringLiteral("Palette"));
    ASSERT_EQ(word.size(), 1);
    // The code box would show its hex digits as text, in black.
    EXPECT_FALSE(pdf.text(0).contains(QStringLiteral("1F3A8"), Qt::CaseInsensitive)) << qPrintable(pdf.text(0));
    int coloured = 0;
    for (double x = word.first().right() + 1; x < word.first().right() + 16; x += 1) {
        for (double y = word.first().top(); y < word.first().bottom(); y += 1) {
            const unsigned c = pdf.pixel(0, x, y);
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            if (std::max({r, g, b}) - std::min({r, g, b}) > 60)
                ++coloured;
        }
    }
    EXPECT_GT(coloured, 10);
}

namespace {

// A description in ordinary prose: numbered words of varied lengths, with commas and
// full stops, a line feed now and then and a blank line between paragraphs; `words`
// words, or as many as `cap` characters hold. `prefix` starts every word.
Field description(int words, int cap = 8000, const QString& prefix = {})
{
    static const QStringList pool = QStringLiteral(
        "a quiet architecture of long afternoons drawn in graphite on paper, then painted over with thin "
        "layers of oil until the light of the harbour comes back. In the studio")
        .split(QLatin1Char(' '));
    Field f;
    QString text;
    for (int i = 0; i < words; ++i) {
        // The number first: a piece of a word broken over lines is never another word.
        const QString base = pool.at(i % pool.size());
        const QString word = prefix + QString::number(i) + base.left(base.size() - (base.back().isLetter() ? 0 : 1));
        const QString punctuation = base.back().isLetter() ? QString() : QString(base.back());
        const QString separator = i % 45 == 44 ? QStringLiteral("\n\n") : i % 17 == 16 ? QStringLiteral("\n")
                                                                                        : QStringLiteral(" ");
        if (text.size() + word.size() + punctuation.size() > cap)
            break;
        text += word + punctuation + separator;
        f.words.append(word);
    }
    f.text = text.trimmed();
    return f;
}

}  // namespace

// Descriptions of ordinary lengths and of the longest the program accepts, beside
// pictures of every usual shape: every word prints once, inside the page's margins, off
// the picture and the rows. The picture gives up height for the text, never below three
// quarters of itself or half the height between the margins; what does not fit goes on
// to the next pages in the same column.
TEST(EveryWord, ADescriptionBesideAnyPictureIsPrintedWholeOffThePicture)
{
    const QSizeF a4(595.28, 841.89);
    const double m = 60;
    struct Shape {
        const char* name;
        int width;
        int height;
    };
    const Field rows = field(QStringLiteral("row"), 60, false);
    PdfTextEngine engine;
    for (const Shape& shape : {Shape{"2:3", 800, 1200}, Shape{"4:5", 1200, 1500}, Shape{"1:1", 1000, 1000},
                               Shape{"3:2", 1500, 1000}, Shape{"1:5", 300, 1500}}) {
        const ArtworkPageLayout natural = artworkPageLayout(a4, shape.width, shape.height,
                                                            ArtworkLayoutMode::artworkText, PDFStyle{}, 8);
        // About 60, 120 and 250 words, and the 8,000 characters the program accepts.
        for (const Field& text : {description(60), description(120), description(250), description(8000)}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(text.text.size()) + " characters");
            Artwork a;
            a.id = QStringLiteral("a");
            a.title = rows.text;
            a.medium = QStringLiteral("Oil on linen");
            a.artworkHeight = QStringLiteral("120");
            a.artworkWidth = QStringLiteral("80");
            a.year = QStringLiteral("2023");
            a.artworkText = text.text;
            ArtworksData artworks;
            artworks.layoutMode = ArtworkLayoutMode::artworkText;
            artworks.images = {a};
            ExportOptions options;
            options.includeCV = false;
            const PdfRenderResult result = renderPortfolioPdf(
                portfolioRenderer({{a.id, test::makeGradientJpeg(shape.width, shape.height, 3)}}), false,
                PortfolioContent{{}, {}, options, {}, {}, artworks});
            EXPECT_TRUE(result.warnings.isEmpty());
            const OpenedPdf pdf(result.data);
            ASSERT_GE(pdf.pageCount(), 1);

            // Each word once and whole; only a word wider than the column (beside a very
            // narrow picture) breaks between its letters, which then follow one another.
            const ReadBack r = readBack(pdf, 0, pdf.pageCount() - 1);
            Field whole = text;
            QStringList broken;
            whole.words.removeIf([&](const QString& word) {
                const bool wider = engine.width(word + QLatin1Char(','), PdfFont::regular(10)) > natural.descriptionWidth;
                if (wider)
                    broken.append(word);
                return wider;
            });
            expectEveryWord(r, {whole, rows}, 1, QStringLiteral("description"));
            QString letters;
            for (int page = 0; page < pdf.pageCount(); ++page)
                letters += pdf.text(page);
            letters.remove(QRegularExpression(QStringLiteral("\\s")));
            for (const QString& word : broken)
                EXPECT_EQ(letters.count(QRegularExpression(QStringLiteral("(?<!\\d)") + word)), 1) << qPrintable(word);
            if (QString::fromLatin1(shape.name) != QStringLiteral("1:5")) {
                EXPECT_TRUE(broken.isEmpty()) << qPrintable(broken.join(QLatin1Char(' ')));
            }
            EXPECT_TRUE(r.outside.isEmpty()) << qPrintable(r.outside.mid(0, 8).join(QLatin1Char(' ')));
            EXPECT_TRUE(r.overprinted.isEmpty()) << qPrintable(r.overprinted.mid(0, 8).join(QLatin1Char(' ')));

            // The picture on the first page only, against the top margin, no lower than its floor.
            const QList<QRectF> pictures = pdf.images(0);
            ASSERT_EQ(pictures.size(), 1);
            const QRectF picture = pictures.first();
            EXPECT_NEAR(picture.top(), m, 1);
            EXPECT_LE(picture.height(), natural.drawnHeight + 1);
            EXPECT_GE(picture.height(), std::min(0.75 * natural.drawnHeight, 0.5 * (a4.height() - 2 * m)) - 1);
            for (int page = 1; page < pdf.pageCount(); ++page)
                EXPECT_TRUE(pdf.images(page).isEmpty()) << page;

            // Every word off the picture, inside the margins, from the picture's left edge on.
            const QRectF margins(QPointF(picture.left() - 1, m - 0.5), QPointF(a4.width() - m + 0.5, a4.height() - m + 0.5));
            for (int page = 0; page < pdf.pageCount(); ++page) {
                double left = a4.width();
                for (const OpenedPdf::Word& w : pdf.words(page)) {
                    EXPECT_TRUE(margins.contains(w.box)) << page << " " << qPrintable(w.text);
                    if (page == 0) {
                        EXPECT_FALSE(picture.adjusted(0.5, 0.5, -0.5, -0.5).intersects(w.box)) << qPrintable(w.text);
                    }
                    left = std::min(left, w.box.left());
                }
                // The column of the following pages is the first page's.
                if (page > 0) {
                    EXPECT_NEAR(left, picture.left(), 1) << page;
                }
            }
        }
    }
}

// Ordinary descriptions in the five languages, 20 to 300 words, beside pictures from 1:5
// to 5:1 on both page sizes: no word shorter than 14 characters breaks between its
// letters, and none passes a margin or lies on the picture.
TEST(EveryWord, AnOrdinaryDescriptionBesidePicturesOfEveryShapeKeepsItsWordsWhole)
{
    const QStringList prose = QStringLiteral(
        "The panels were sanded back, meticulously repainted and varnished, so that translucent underlayers "
        "resurface wherever raking afternoon light crosses them. "
        "Les toiles ont été poncées, repeintes méticuleusement puis vernies, afin que les couches anciennes "
        "affleurent partout où la lumière rasante les traverse. "
        "Die Tafeln wurden abgeschliffen, sorgfältig übermalt und gefirnisst, im Rahmen eines "
        "Kunstvermittlungsprogramms, sodass frühere Schichten im Streiflicht sichtbar werden. "
        "Las tablas fueron lijadas, cuidadosamente repintadas y barnizadas, de modo que las capas "
        "translúcidas reaparecen dondequiera que la luz rasante las atraviesa. "
        "Le tavole sono state carteggiate, accuratamente ridipinte e verniciate, così che gli strati "
        "precedenti riaffiorano dovunque la luce radente le attraversa.")
                                  .split(QLatin1Char(' '));
    struct Shape {
        int width;
        int height;
    };
    const QList<Shape> shapes{{300, 1500}, {400, 1200}, {600, 1200}, {800, 1200}, {1000, 1000}, {1500, 1000},
                              {1500, 300}};
    const double m = 60;
    int run = 0;
    for (const Shape& shape : shapes) {
        for (int count : {20, 120, 300}) {
            // Each description starts in another language and goes on through the others.
            const qsizetype start = run * prose.size() / 5 % prose.size();
            const PdfFormat format = run++ % 2 ? PdfFormat::letter : PdfFormat::a4;
            SCOPED_TRACE(QStringLiteral("%1x%2, %3 words from \"%4\", %5")
                             .arg(shape.width)
                             .arg(shape.height)
                             .arg(count)
                             .arg(prose.at(start), toRaw(format))
                             .toStdString());
            QStringList text;
            for (int i = 0; i < count; ++i)
                text.append(prose.at((start + i) % prose.size()));
            Artwork a;
            a.id = QStringLiteral("a");
            a.title = QStringLiteral("Lagune");
            a.medium = QStringLiteral("Oil on linen");
            a.year = QStringLiteral("2023");
            a.artworkText = text.join(QLatin1Char(' '));
            ArtworksData artworks;
            artworks.layoutMode = ArtworkLayoutMode::artworkText;
            artworks.images = {a};
            ExportOptions options;
            options.includeCV = false;
            options.format = format;
            const OpenedPdf pdf(renderPortfolioPdf(portfolioRenderer({{a.id, test::makeGradientJpeg(shape.width,
                                                                                                   shape.height, 5)}}),
                                                   false, PortfolioContent{{}, {}, options, {}, {}, artworks})
                                    .data);
            ASSERT_GE(pdf.pageCount(), 1);
            QHash<QString, int> found;
            const QRectF picture = pdf.images(0).value(0);
            for (int page = 0; page < pdf.pageCount(); ++page) {
                const QSizeF size = pdf.pageSize(page);
                const QRectF margins(QPointF(m - 0.5, m - 0.5), QPointF(size.width() - m + 0.5, size.height() - m + 0.5));
                for (const OpenedPdf::Word& w : pdf.words(page)) {
                    found[w.text] += 1;
                    EXPECT_TRUE(margins.contains(w.box)) << page << " " << qPrintable(w.text);
                    EXPECT_FALSE(page == 0 && picture.adjusted(0.5, 0.5, -0.5, -0.5).intersects(w.box))
                        << qPrintable(w.text);
                }
            }
            QHash<QString, int> whole;
            for (const QString& word : text) {
                if (word.size() < 14)
                    whole[word] += 1;
            }
            QStringList broken;
            for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
                if (found.value(it.key()) < it.value())
                    broken.append(it.key());
            }
            EXPECT_TRUE(broken.isEmpty()) << qPrintable(broken.join(QLatin1Char(' ')));
        }
    }
}

namespace {

// The words of a `description` with `prefix` in the order poppler reads them, page after
// page, with the page each is on.
struct PlacedWord {
    int page = 0;
    QString text;
    QRectF box;
};
QList<PlacedWord> proseWords(const OpenedPdf& pdf, const QString& prefix)
{
    const QRegularExpression numbered(QStringLiteral("^") + prefix + QStringLiteral("\\d+[^\\W\\d_]+$"),
                                      QRegularExpression::UseUnicodePropertiesOption);
    QList<PlacedWord> words;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        for (const OpenedPdf::Word& w : pdf.words(page)) {
            if (numbered.match(bare(w.text)).hasMatch())
                words.append({page, bare(w.text), w.box});
        }
    }
    return words;
}

}  // namespace

// Biographies and statements of ordinary lengths, on their own and in the portfolio:
// every word once, in order, inside the margins of its page. A text longer than its page
// goes on to the next pages in the same column; one that fits keeps its single page.
TEST(EveryWord, ALongBiographyOrStatementGoesOnToTheNextPages)
{
    const double m = 60;
    struct Kind {
        SaveSection section;
        const char* titleKey;  // of the document on its own
        const char* tocKey;
        const char* prefix;
    };
    const QList<Kind> kinds{
        {SaveSection::projectStatement, "pdf.project_statement.title", "pdf.portfolio.section.project_statement_title", "p"},
        {SaveSection::statement, "pdf.statement.title", "pdf.portfolio.section.statement_title", "s"},
        {SaveSection::bio, "pdf.biography.title", "pdf.portfolio.section.biography_title", "b"}};
    const PortfolioPdfRenderer portfolio = portfolioRenderer({});
    ArtistDetails details;
    details.artistName = QStringLiteral("Ada Lind");
    details.nameDisplayMode = QStringLiteral("artist");

    for (PdfFormat format : {PdfFormat::a4, PdfFormat::letter}) {
        const QSizeF size = pageSizeFor(format);
        // A text page without its title starts a line into the top margin.
        const QRectF margins(QPointF(m - 0.5, m - 14.5), QPointF(size.width() - m + 0.5, size.height() - m + 0.5));
        for (int count : {200, 600, 900, 3000}) {
            SCOPED_TRACE(toRaw(format).toStdString() + ", " + std::to_string(count) + " words");
            QList<Field> texts;
            for (const Kind& kind : kinds)
                texts.append(description(count, 1 << 20, QString::fromLatin1(kind.prefix)));
            // Each text's words in order, inside the margins; the first page of each.
            const auto expectWhole = [&](const OpenedPdf& pdf, const Kind& kind, const Field& text) {
                const QList<PlacedWord> words = proseWords(pdf, QString::fromLatin1(kind.prefix));
                QStringList read;
                for (const PlacedWord& w : words) {
                    read.append(w.text);
                    EXPECT_TRUE(margins.contains(w.box)) << w.page << " " << qPrintable(w.text);
                }
                EXPECT_EQ(read, text.words) << kind.prefix << ": " << read.size() << " of " << text.words.size();
                return words.isEmpty() ? -1 : words.first().page;
            };

            for (qsizetype i = 0; i < kinds.size(); ++i) {
                const PdfStrings labels{QStringLiteral("en"), QStringLiteral("bio"), {}};
                const PdfRenderResult result =
                    kinds[i].section == SaveSection::bio
                        ? renderBiographyPdf(PDFStyle{}, labels, format, texts[i].text)
                        : renderStatementPdf(PDFStyle{}, labels, format, QString::fromLatin1(kinds[i].titleKey),
                                             texts[i].text);
                EXPECT_TRUE(result.warnings.isEmpty());
                const OpenedPdf pdf(result.data);
                ASSERT_TRUE(pdf.isOpen());
                EXPECT_EQ(expectWhole(pdf, kinds[i], texts[i]), 0);
                if (count == 200) {
                    EXPECT_EQ(pdf.pageCount(), 1);
                } else {
                    EXPECT_GT(pdf.pageCount(), 1);
                }
                EXPECT_TRUE(readBack(pdf, 0, pdf.pageCount() - 1).overprinted.isEmpty());
            }

            // In the portfolio: the contents give each text the number printed on the page it
            // starts on, every page after the contents carries its number, and the contact
            // page comes last.
            ExportOptions o = options(false, true, true, true, true);
            o.format = format;
            QList<PortfolioContent::TextPage> pages;
            for (qsizetype i = 0; i < kinds.size(); ++i)
                pages.append({kinds[i].section, texts[i].text});
            const PdfRenderResult result =
                renderPortfolioPdf(portfolio, true, PortfolioContent{details, std::nullopt, o, pages, {}, {}});
            EXPECT_TRUE(result.warnings.isEmpty());
            const OpenedPdf pdf(result.data);
            ASSERT_TRUE(pdf.isOpen());
            const QStringList toc = pdf.lines(1);
            // Poppler joins each title to its number across the leader.
            const auto numberAfter = [&](const char* key) {
                const QString title = portfolio.labels.text(QString::fromLatin1(key));
                const qsizetype at =
                    toc.indexOf(QRegularExpression(QStringLiteral("^") + title + QStringLiteral("\\s*\\d+$")));
                return at < 0 ? -1 : toc.at(at).mid(title.size()).trimmed().toInt();
            };
            int previous = 1;
            for (qsizetype i = 0; i < kinds.size(); ++i) {
                const int first = expectWhole(pdf, kinds[i], texts[i]);
                EXPECT_GT(first, previous) << kinds[i].prefix;
                EXPECT_EQ(numberAfter(kinds[i].tocKey), first - 1) << qPrintable(toc.join(QLatin1Char('|')));
                previous = first;
            }
            EXPECT_EQ(numberAfter("pdf.toc.contact"), pdf.pageCount() - 2) << qPrintable(toc.join(QLatin1Char('|')));
            EXPECT_EQ(pdf.lines(pdf.pageCount() - 1).value(0), QStringLiteral("Ada Lind"));
            for (int page = 2; page < pdf.pageCount(); ++page)
                EXPECT_EQ(pdf.lines(page).last(), QString::number(page - 1)) << page;
            const ReadBack all = readBack(pdf, 0, pdf.pageCount() - 1);
            EXPECT_TRUE(all.outside.isEmpty()) << qPrintable(all.outside.mid(0, 8).join(QLatin1Char(' ')));
            EXPECT_TRUE(all.overprinted.isEmpty()) << qPrintable(all.overprinted.mid(0, 8).join(QLatin1Char(' ')));
        }
    }
}
