/*
 * Pins down how typed text is cleaned, limited, stored, shared and compared. The first tests feed
 * tables of inputs to the cleaners; the store tests then make edits through a live store and check
 * the snapshot in memory as well as what is read back from the database. Two treatments must be
 * kept apart: full cleaning, which removes markup and decodes entities, and the layout of an
 * editor's value, which tidies spacing but leaves markup and entities alone. Saves are delayed, so
 * stored data is read after they have settled. The last tests cover which sections count as
 * changed after an import, and the fingerprints that let a save be skipped.
 */
#include "common/SnapshotEdits.h"
#include "store/Thumbnails.h"
#include "store/EditingTestSupport.h"
#include "store/SaveScheduler.h"
#include "store/CurrentProject.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

const QChar kLF(u'\n');
// Woman artist, medium skin tone: one emoji of four scalars joined by U+200D.
const QString kWomanArtist = QString::fromUcs4(U"\U0001F469\U0001F3FD\u200D\U0001F3A8");
// "I want" in Persian, spelled with U+200C.
const QString kPersianWord = QString::fromUcs4(U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");
// The flag of Scotland: a black flag, the tags "gbsct", the cancel tag.
const QString kScotland = QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
// A single tag character with no flag around it, used to show that stray tags are removed while
// the tags inside a flag stay.
const QString kTagG = QString::fromUcs4(U"\U000E0067");

TEST(TextCleaning, StripHTMLFollowsItsStepsInOrder)
{
    // Several rows fix the order of the steps. Tags go before entities are decoded, so "&lt;b&gt;"
    // ends as a visible "<b>". Non-breaking spaces are decoded before "&amp;", so "&amp;nbsp;"
    // stops at "&nbsp;"; "&lt;" is decoded after it, so "&amp;lt;" goes all the way to "<".
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("a\r\nb\rc"), QStringLiteral("a\nb\nc")},
        {QStringLiteral("<p>One</p><p>Two</p>"), QStringLiteral("One\n\nTwo\n\n")},
        {QStringLiteral("Line<br>next<BR/>last<br />"), QStringLiteral("Line\nnext\nlast\n")},
        {QStringLiteral("a<br class=x>b"), QStringLiteral("ab")},
        {QStringLiteral("x<script type=t>var a = 1 < 2;</script>y"), QStringLiteral("xy")},
        {QStringLiteral("<STYLE>p{}</STYLE>z"), QStringLiteral("z")},
        {QStringLiteral("Tom &amp; Jerry"), QStringLiteral("Tom & Jerry")},
        {QStringLiteral("&amp;lt;"), QStringLiteral("<")},
        {QStringLiteral("&amp;nbsp;"), QStringLiteral("&nbsp;")},
        {QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"), QStringLiteral("<b>bold</b>")},
        // "<" opens a tag only before a letter, "/" or "!", and only real markup goes.
        {QStringLiteral("1 < 2 and 3 > 2"), QStringLiteral("1 < 2 and 3 > 2")},
        {QStringLiteral("a <b and c> d"), QStringLiteral("a <b and c> d")},
        {QStringLiteral("I <3 art, x<y>z"), QStringLiteral("I <3 art, xz")},
        {QStringLiteral("<a href=\"u?a=1&b\" target=_blank>link</a >"), QStringLiteral("link")},
        {QStringLiteral("<!DOCTYPE html><!-- a > b -->x<br/>"), QStringLiteral("x\n")},
        {QStringLiteral("a\u00ADb\u200Bc\td"), QStringLiteral("abc\td")},
        {QString::fromUcs4(U"x\U000E0001y"), QStringLiteral("xy")},  // a format character outside the basic plane
        // The joiners are part of the text: an emoji sequence, a Persian word.
        {kWomanArtist + kPersianWord, kWomanArtist + kPersianWord},
        {QStringLiteral("a\u200Eb\u2060c\uFEFFd\u200Be"), QStringLiteral("abcde")},
        // A subdivision flag stays whole; a tag outside one goes.
        {QStringLiteral("Glasgow ") + kScotland + QStringLiteral(" 2024"), QStringLiteral("Glasgow ") + kScotland + QStringLiteral(" 2024")},
        {QStringLiteral("a") + kTagG + kTagG + QStringLiteral("b"), QStringLiteral("ab")},
        {kScotland + kTagG + QStringLiteral("\u200B") + kTagG, kScotland},
        // Many script or style openings without their end stay text, read in one pass.
        {QStringLiteral("<script x").repeated(20000), QStringLiteral("<script x").repeated(20000)},
        {QStringLiteral("<style>a").repeated(20000) + QStringLiteral("</style>b"), QStringLiteral("b")},
        {QStringLiteral("<script>a").repeated(20000), QString(20000, QLatin1Char('a'))},
        // So do many comment or declaration openings without their end.
        {QStringLiteral("<!--a").repeated(20000), QStringLiteral("<!--a").repeated(20000)},
        {QStringLiteral("<!a").repeated(20000), QStringLiteral("<!a").repeated(20000)},
        {QStringLiteral("<!a").repeated(20000) + QStringLiteral(">b"), QStringLiteral("b")},
        {QStringLiteral("x<!-- a --->y<!--b<!x"), QStringLiteral("xy<!--b<!x")},
        {QString(), QString()},
    };
    // The rows with 20000 repetitions also guard the running time: a search to the end of the text
    // from each opening would make the work grow with the square of the input.
    for (const auto& c : cases)
        EXPECT_EQ(stripHTML(c.in), c.out) << c.in.toStdString();
    // Collapses runs of the given string and nothing else: two or three spaces become one, while
    // the two tabs stay.
    EXPECT_EQ(collapseRepeatedOccurrences(QStringLiteral(" "), QStringLiteral("a  b   c\t\td")), QStringLiteral("a b c\t\td"));
}

// Where "<" opens no markup it stays text, and markup is found as it always was: a table of
// inputs whose results the one-pass reading must keep.
TEST(TextCleaning, StripHTMLRemovesOnlyMarkupWhereverALessThanSignStands)
{
    // When an opening cannot be completed as a tag, reading resumes just after its "<", so a later
    // tag inside it is still found. In '<a x="<b y="z">w' the outer tag fails at z, the inner '<b
    // y="z">' is removed, and '<a x="w' is left. A comment ends at the first "-->", so
    // '<!--a<!--b-->c-->d' leaves 'c-->d'. Closing a div adds a line feed, opening one does not.
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("3 < 5 and 7 > 2"), QStringLiteral("3 < 5 and 7 > 2")},
        {QStringLiteral("<3"), QStringLiteral("<3")},
        {QStringLiteral("I <3 you > all"), QStringLiteral("I <3 you > all")},
        {QStringLiteral("Ana <ana@example.com>"), QStringLiteral("Ana <ana@example.com>")},
        {QStringLiteral("a <!-- never closed > b"), QStringLiteral("a <!-- never closed > b")},
        {QStringLiteral("x <!-- a --> y <!-- z > w"), QStringLiteral("x  y <!-- z > w")},
        {QStringLiteral("<!-- a -- b --> c<!---->d<!--->e"), QStringLiteral(" cd<!--->e")},
        {QStringLiteral("<!--a<!--b-->c-->d"), QStringLiteral("c-->d")},
        {QStringLiteral("x <![CDATA[ y ]]> z"), QStringLiteral("x  z")},
        {QStringLiteral("<![CDATA[ unclosed > tail"), QStringLiteral(" tail")},
        {QStringLiteral("<!> <!-> <!x> <!-x> <!1>"), QStringLiteral("<!> <!->  <!-x> <!1>")},
        {QStringLiteral("<script"), QStringLiteral("<script")},
        {QStringLiteral("a <script> b"), QStringLiteral("a  b")},
        {QStringLiteral("<a title=\"x > y\">link</a>"), QStringLiteral("link")},
        {QStringLiteral("<a title='x > y' href=u>link</a>"), QStringLiteral("link")},
        {QStringLiteral("<a title=\"unclosed>text</a>"), QStringLiteral("<a title=\"unclosed>text")},
        {QStringLiteral("<a title='unclosed>text"), QStringLiteral("<a title='unclosed>text")},
        {QStringLiteral("<a x=\"1\" y='2'z=3>no space</a>"), QStringLiteral("<a x=\"1\" y='2'z=3>no space")},
        {QStringLiteral("<<b>>"), QStringLiteral("<>")},
        {QStringLiteral("< b> <b > </ b> </b > <b/> <b /> <b/ > <b//>"), QStringLiteral("< b>  </ b>    <b/ > <b//>")},
        {QStringLiteral("<a b>x</a> <a b=c d>y</a>"), QStringLiteral("<a b>x <a b=c d>y")},
        {QStringLiteral("<a b = \"c\" >x</a> <a =c>y</a>"), QStringLiteral("x <a =c>y")},
        {QStringLiteral("a<>b <> >< >>><<<"), QStringLiteral("a<>b <> >< >>><<<")},
        {QStringLiteral("<1a>x <:a>y <a:b-c1>z <a_b>w <a b_c.d:e-f=1>v"), QStringLiteral("<1a>x <:a>y z <a_b>w v")},
        {QStringLiteral("<a x=`y`>a <a x=y=z>b <a x=y/z>c <a x=y/>d <a x=\"y\"/ >e"), QStringLiteral("<a x=`y`>a <a x=y=z>b c d <a x=\"y\"/ >e")},
        {QStringLiteral("<a\nb=c>x</a\n> <a\tb='c'\t/>y"), QStringLiteral("x y")},
        {QStringLiteral("<p>one</p>two<br>three<div>four</div>five"), QStringLiteral("one\n\ntwo\nthreefour\nfive")},
        {QStringLiteral("&lt;b&gt;bold&lt;/b&gt; and <i>&amp;</i>"), QStringLiteral("<b>bold</b> and &")},
        {QStringLiteral("</a </b </c >"), QStringLiteral("</a </b ")},
        {QStringLiteral("<a href=x>x<a href=y"), QStringLiteral("x<a href=y")},
        {QStringLiteral("<b>x</b"), QStringLiteral("x</b")},
        {QStringLiteral("<\u00E9>x</\u00E9> <a\u00E9>y"), QStringLiteral("<\u00E9>x</\u00E9> <a\u00E9>y")},
        {QStringLiteral("<a b=\"\">x<a b=''>y"), QStringLiteral("xy")},
        {QStringLiteral("<a  b=c  e=f  >x"), QStringLiteral("x")},
        {QStringLiteral("x > y <b>z</b>"), QStringLiteral("x > y z")},
        {QStringLiteral("<a b=\"c\"d=e>x"), QStringLiteral("<a b=\"c\"d=e>x")},
        {QStringLiteral("<a b=\"<i>\">x</a> <a b='<i>'>y"), QStringLiteral("x y")},
        {QStringLiteral("<a x=\"<b y=\"z\">w"), QStringLiteral("<a x=\"w")},
        {QStringLiteral("<a x=\"<b y='z'>w"), QStringLiteral("<a x=\"w")},
        {QStringLiteral("<!x <!-- y --> z>w"), QStringLiteral(" z>w")},
        {QStringLiteral("<br class=x>a</br >b"), QStringLiteral("ab")},
        {QStringLiteral("<style>a</style><script>b</script>c"), QStringLiteral("c")},
    };
    // Uses a non-fatal check, so one run reports all the rows that differ, with the input of each.
    for (const auto& c : cases)
        EXPECT_EQ(stripHTML(c.in), c.out) << c.in.toStdString();
}

// An unpaired surrogate anywhere reads as U+FFFD: the markup and line breaks around it are
// dealt with as in any other text.
TEST(TextCleaning, AnUnpairedSurrogateLeavesNoMarkupBehind)
{
    // The two halves are tried separately: a high half at the very end of the text, where nothing
    // follows to complete it, and a low half between two tags.
    const QString high(QChar(0xD800)), low(QChar(0xDC00));
    EXPECT_EQ(stripHTML(QStringLiteral("<b>x</b>") + high), QStringLiteral("x\uFFFD"));
    // Traced: the br becomes a line feed, the i tags vanish, the lone half becomes U+FFFD, the
    // opening p vanishes and its end adds two line feeds.
    EXPECT_EQ(stripHTML(QStringLiteral("a<br>b<i>c</i>") + low + QStringLiteral("<p>d</p>")),
              QStringLiteral("a\nbc\uFFFDd\n\n"));
}

// A paste far beyond the limit is cut to the limit before it is cleaned; within the limit the
// whole typed text is cleaned.
// An editor hands its value with what was typed cleaned already: the store lays it out and
// cleans nothing again, so what looks like markup or an entity stays as the field showed it.
TEST(TextCleaning, AnEditorsValueIsLaidOutAndNotCleanedAgain)
{
    // The third row shows what layout still does: the ends are trimmed and three spaces become
    // one, while "<b>" and "&lt;" stay. In the fourth row typed equals stored, so even the double
    // space is left alone.
    const struct {
        QString stored, typed, kept;
    } cases[] = {
        {QStringLiteral("Tom &amp; Jerry"), QStringLiteral("Tom & &amp; Jerry"), QStringLiteral("Tom & &amp; Jerry")},
        {QStringLiteral("Berlin <i> Vienna"), QStringLiteral("Madrid <i> Lisbon"), QStringLiteral("Madrid <i> Lisbon")},
        {QStringLiteral("x"), QStringLiteral("  Use <b>   tags &lt; more "), QStringLiteral("Use <b> tags &lt; more")},
        {QStringLiteral("a  b"), QStringLiteral("a  b"), QStringLiteral("a  b")},  // left as stored
        {QStringLiteral("y&lt;") + QString(3000, QLatin1Char('a')), QStringLiteral("y&lt;") + QString(3000, QLatin1Char('b')),
         QStringLiteral("y&lt;") + QString(3000, QLatin1Char('b'))},
    };
    // The limit of 5000 lies above the longest row, about 3000 characters, so a difference here
    // comes from the cleaning and not from a cut.
    for (const auto& c : cases)
        EXPECT_EQ(normalizeSingleLineEdit(c.stored, c.typed, 5000), c.kept) << c.typed.toStdString();
}

TEST(TextCleaning, FieldCleanersAndLimitsCountGraphemes)
{
    // The whole mixed run of spaces, line feed and tab between the letters becomes a single space.
    EXPECT_EQ(normalizeSingleLineText(QStringLiteral("  a \n\t  b  "), 120), QStringLiteral("a b"));
    // Four line feeds shrink to two, so one blank line between paragraphs is the most that
    // remains.
    EXPECT_EQ(normalizeMultilineText(QStringLiteral("one\n\n\n\ntwo"), 500), QStringLiteral("one\n\ntwo"));
    // Blank lines at the start are kept; the spaces around the text on its line are not.
    EXPECT_EQ(normalizeMultilineText(QStringLiteral("\n\n  a   b  "), 500), QStringLiteral("\n\na b"));
    EXPECT_EQ(normalizeMultilineText(QStringLiteral("<b>Main</b> St<br>12345 Town"), 500),
              QStringLiteral("Main St\n12345 Town"));
    // A decomposed letter is one character: 3 of them fill a limit of 3 (6 code units).
    const QString e = QStringLiteral("e\u0301");
    EXPECT_EQ(normalizeSingleLineText(e + e + e + e, 3), e + e + e);

    EXPECT_EQ(normalizeWebsite(QStringLiteral("https://www.example.org/path/x")), QStringLiteral("www.example.org"));
    EXPECT_EQ(normalizeWebsite(QStringLiteral("////host.net")), QStringLiteral("host.net"));
    // Here nothing usable remains, and the result is an empty string rather than the word.
    EXPECT_EQ(normalizeWebsite(QStringLiteral("/word")), QString());
    EXPECT_EQ(normalizeWebsite(QStringLiteral("  plain.com ")), QStringLiteral("plain.com"));

    // The digits are picked out of the text and cut to four, so "19755" gives 1975.
    EXPECT_EQ(normalizeBirthYear(QStringLiteral("born in 1975")), QStringLiteral("1975"));
    EXPECT_EQ(normalizeBirthYear(QStringLiteral("19755")), QStringLiteral("1975"));
    // A four-digit year must lie between 1850 and the current year; outside that range the field
    // becomes empty.
    EXPECT_EQ(normalizeBirthYear(QStringLiteral("1849")), QString());
    EXPECT_EQ(normalizeBirthYear(QStringLiteral("1850")), QStringLiteral("1850"));
    // Computed from today's date, so the upper bound keeps being tested as the years pass.
    EXPECT_EQ(normalizeBirthYear(QString::number(QDate::currentDate().year() + 1)), QString());
    // Fewer than four digits are not held against the range, so a year that is still being typed
    // is not erased.
    EXPECT_EQ(normalizeBirthYear(QStringLiteral("97")), QStringLiteral("97"));

    // The keys decide the treatment: the id must come back untouched, spaces included,
    // roleResponsibilities is a text of several lines, and the other two are single lines. The odd
    // capitals of "WebSite" show that a key is kept as written.
    const CVEntry entry{{QStringLiteral("id"), QStringLiteral(" x ")},
                        {QStringLiteral("WebSite"), QStringLiteral("a   b")},
                        {QStringLiteral("roleResponsibilities"), QStringLiteral("p1\n\n\n\np2")},
                        {QStringLiteral("title"), QStringLiteral("  T  ")}};
    const CVEntry clean = normalizeCVEntry(entry);
    EXPECT_EQ(clean.value(QStringLiteral("id")), QStringLiteral(" x "));
    EXPECT_EQ(clean.value(QStringLiteral("WebSite")), QStringLiteral("a b"));
    EXPECT_EQ(clean.value(QStringLiteral("roleResponsibilities")), QStringLiteral("p1\n\np2"));
    EXPECT_EQ(clean.value(QStringLiteral("title")), QStringLiteral("T"));
}

// A field of one line holds one line: every line-breaking character folds as a line feed
// does, whichever cleaner a value goes through; a field of several lines keeps them.
TEST(TextCleaning, AOneLineFieldFoldsEveryLineBreak)
{
    // Includes the pair "\r\n", which is two characters but one break. The code below therefore
    // looks at its last character when it searches for what is left.
    const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
                              QStringLiteral("\v"), QStringLiteral("\f"), QString(QChar(0x0085)),
                              QString(QChar(0x2028)), QString(QChar(0x2029))};
    for (const QString& lineBreak : breaks) {
        // The first break follows a space and the second is doubled, so the folding also has to
        // merge a break with its neighbours: each group ends as one space.
        const QString typed = QStringLiteral("Ein ") + lineBreak + QStringLiteral("Titel") + lineBreak + lineBreak
                              + QStringLiteral("zwei");
        // The breaks are invisible in a failure message, so the trace names them by their code in
        // hexadecimal.
        SCOPED_TRACE(QString::number(lineBreak.back().unicode(), 16).toStdString());
        const QString folded = QStringLiteral("Ein Titel zwei");
        EXPECT_EQ(normalizeSingleLineText(typed, 200), folded);
        EXPECT_EQ(normalizeSingleLineEdit(QString(), typed, 200), folded);
        // The range covers the whole text and the callback answers true for each index it is
        // given. The false argument asks for a one-line result; the next test passes true for
        // several lines.
        const TypedStretchClean stretch = typedStretchClean(typed, 0, typed.size(), false, [](qsizetype) { return true; });
        // At this stage only the break itself must be gone. Doubled spaces may remain, which is
        // why the stretch is laid out once more before it is compared with the folded text.
        EXPECT_FALSE(stretch.cleaned.contains(lineBreak.back())) << stretch.cleaned.toStdString();
        EXPECT_EQ(normalizeSingleLineEdit(QString(), stretch.cleaned, 200), folded);
        ArtistDetails details;
        details.artistName = typed;
        normalizeArtistDetails(details);
        EXPECT_EQ(details.artistName, folded);
        // The title and the medium keep their spaces as typed, on one line.
        Artwork artwork;
        artwork.title = typed;
        artwork.medium = typed;
        artwork.year = typed;
        artwork.artworkText = typed;
        // The second argument is an empty record, so all four typed fields differ from it and none
        // can pass as an unchanged value.
        normalizeArtworkFields(artwork, Artwork{});
        // Looks for the break under test and also for a line feed, since a break turned into a
        // line feed would still split the title.
        EXPECT_EQ(artwork.title.count(QLatin1Char('\n')) + artwork.title.count(lineBreak.back()), 0);
        // The title may keep more than one space in a row, so it is simplified before the
        // comparison; the year on the next checks must already be folded.
        EXPECT_EQ(artwork.title.simplified(), folded);
        EXPECT_EQ(artwork.medium, artwork.title);
        EXPECT_EQ(artwork.year, QStringLiteral("Ein Titel zwei"));
        // The artwork text comes back exactly as typed, with the original break character and not
        // a line feed in its place.
        EXPECT_EQ(artwork.artworkText, typed);
    }
    // The counterpart to the loop: the same line feed that folds in a one-line field stays in a
    // text of several lines.
    EXPECT_EQ(normalizeMultilineText(QStringLiteral("a\nb"), 500), QStringLiteral("a\nb"));
}

// A text of several lines takes a vertical tab (a word processor's manual line break), a
// form feed and a next line as line breaks: the words on either side stay apart.
TEST(TextCleaning, AMultiLineTextTakesAManualLineBreakAsALineFeed)
{
    // Covers three breaks that are not line feeds. Dropping them would glue the words together as
    // "sierratango".
    for (const QChar lineBreak : {QChar(u'\v'), QChar(u'\f'), QChar(0x0085)}) {
        SCOPED_TRACE(QString::number(lineBreak.unicode(), 16).toStdString());
        const QString typed = QStringLiteral("sierra") + lineBreak + QStringLiteral("tango");
        const QString lines = QStringLiteral("sierra\ntango");
        EXPECT_EQ(normalizeMultilineText(typed, 500), lines);
        // With true for several lines the stretch turns the break into a line feed itself, so it
        // agrees with the full cleaner.
        EXPECT_EQ(typedStretchClean(typed, 0, typed.size(), true, [](qsizetype) { return true; }).cleaned, lines);
    }
}

// Gives each test its own environment with one open project named Alpha. Tests that move to
// another project assign its id to projectId, and the reading helper then follows them.
class EditingStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }
    // Reads the project named by projectId, which need not be the open one. Waiting first matters
    // because an edit reaches the snapshot before it reaches the database.
    StudioSnapshot storedSnapshot()
    {
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return env.stored(projectId).second;
    }

    // Declared before the store so that it outlives it when the members are destroyed in reverse
    // order.
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString projectId;
};

TEST_F(EditingStore, ArtworkEditsAreCleanedCountedAndSaved)
{
    // The long title is put in through the stored snapshot and not through an edit, so no limit
    // has been applied to it yet.
    Artwork a = test::makeArtwork(QStringLiteral("A1"), QString(300, QLatin1Char('t')));
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.artworks.images = {a}; });
    // A starting value is taken because seeding the project may already have moved the counter.
    const qint64 before = store->backupReminderState().changesSinceLastExport;

    // Four fields change in one call. The height shows cleaning while typing: "12,50 cm" loses its
    // unit and its comma becomes a point, but the trailing zero stays, since more digits may
    // follow.
    store->updateArtwork(QStringLiteral("A1"), [](Artwork& w) {
        w.year = QStringLiteral("  2021   -  2023 ");
        w.artworkText = QStringLiteral("line1\nline2 end");
        w.artworkHeight = QStringLiteral("12,50 cm");
        w.medium = QStringLiteral("oil on canvas");
    });
    const Artwork& edited = store->snapshot().artworks.images.first();
    EXPECT_EQ(edited.title.size(), 300);  // a field the edit left alone stays as stored
    EXPECT_EQ(edited.year, QStringLiteral("2021 - 2023"));
    EXPECT_EQ(edited.artworkText, QStringLiteral("line1\nline2 end"));
    EXPECT_EQ(edited.artworkHeight, QStringLiteral("12.50"));
    EXPECT_EQ(edited.medium, QStringLiteral("oil on canvas"));
    // One call counts as one change, however many fields it touches.
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, before + 1);
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->artworks.isEmpty());  // no image, no thumbnail

    // Finishing the field is a separate step that writes the number in its short form: "12.50"
    // becomes "12.5".
    store->finalizeArtworkDimensions(QStringLiteral("A1"));
    EXPECT_EQ(store->snapshot().artworks.images.first().artworkHeight, QStringLiteral("12.5"));

    // Repeating the stored value costs nothing.
    const qint64 counted = store->backupReminderState().changesSinceLastExport;
    // The value equals what is already stored, so the edit must not count as a change.
    store->updateArtwork(QStringLiteral("A1"), [](Artwork& w) { w.year = QStringLiteral("2021 - 2023"); });
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, counted);

    const Artwork stored = storedSnapshot().artworks.images.first();
    EXPECT_EQ(stored.year, QStringLiteral("2021 - 2023"));
    EXPECT_EQ(stored.artworkHeight, QStringLiteral("12.5"));
}

TEST_F(EditingStore, DimensionsTooLargeForANumberStayAsTyped)
{
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.artworks.images = {test::makeArtwork(QStringLiteral("A1"), {})}; });
    // 301 nines, too many digits for a 64-bit integer and close to the largest exponent a double
    // can hold.
    const QString huge = QStringLiteral("9") + QString(300, QLatin1Char('9'));
    const QString wide = QStringLiteral("123456789012345678901234");  // 24 digits: beyond 64-bit integers
    store->updateArtwork(QStringLiteral("A1"), [&](Artwork& w) {
        w.artworkWidth = wide;
        w.artworkDepth = huge;
        // A word that number parsers commonly accept as infinity; it must not survive as a
        // dimension, so the field ends empty.
        w.artworkHeight = QStringLiteral("inf");
    });
    // Finalizing is where the text is read as a number, so this is the call that has to cope with
    // values that do not fit.
    store->finalizeArtworkDimensions(QStringLiteral("A1"));
    const Artwork& a = store->snapshot().artworks.images.first();
    EXPECT_EQ(a.artworkDepth, huge.left(24));  // cut to its limit while typing, then kept
    // Its 24 digits fit the length limit, but the test does not fix their exact form after
    // finalizing; losing the value would be the error.
    EXPECT_FALSE(a.artworkWidth.isEmpty());
    EXPECT_EQ(a.artworkHeight, QString());
}

TEST_F(EditingStore, TitleNameAndOrientation)
{
    // A title of nothing but white space is accepted and replaced by the default name, so the
    // title is not left empty.
    EXPECT_TRUE(store->setProjectTitle(QStringLiteral(" \t\n ")));
    EXPECT_EQ(store->project().projectTitle, QStringLiteral("Portfolio"));
    store->renameProject(QStringLiteral("  New   name "));
    EXPECT_EQ(store->project().projectName, QStringLiteral("New name"));
    // 200 characters are cut to the limit of 160, and the cut title is what gets stored further
    // down.
    store->setProjectTitle(QString(200, QLatin1Char('x')));
    EXPECT_EQ(store->project().projectTitle.size(), 160);
    // The store remembers which project's title was edited, and it must be the one open here.
    EXPECT_EQ(store->currentProject().editedTitleProjectID(), projectId);

    store->setPageOrientation(DocumentOrientation::landscape);  // a portfolio stays portrait
    EXPECT_EQ(store->project().orientation, DocumentOrientation::portrait);

    ASSERT_TRUE(waitForSavesToSettle(*store));
    const Project stored = env.stored(projectId).first;
    EXPECT_EQ(stored.projectName, QStringLiteral("New name"));
    EXPECT_EQ(stored.projectTitle, QString(160, QLatin1Char('x')));
}

TEST_F(EditingStore, CVEntriesAndDetails)
{
    // Given without an id, so the store has to make one. The second entry brings its own id, E2,
    // which must be kept.
    store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA ")}});
    store->addCvEntry(CVSectionKey::education, {{QStringLiteral("id"), QStringLiteral("E2")}, {QStringLiteral("title"), QStringLiteral("BA")}});
    store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("School")}});
    auto entries = store->cvEntries(CVSectionKey::education);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].value(QStringLiteral("title")), QStringLiteral("MFA"));
    // 36 characters is the length of a UUID written without braces: 32 hexadecimal digits and 4
    // hyphens.
    EXPECT_EQ(entries[0].value(QStringLiteral("id")).size(), 36);
    EXPECT_EQ(entries[1].value(QStringLiteral("id")), QStringLiteral("E2"));

    const qint64 counted = store->backupReminderState().changesSinceLastExport;
    // Tries to change the id as well. The counter must not move, because "BA " is cleaned to the
    // stored "BA" and the entry keeps its id E2.
    store->updateCvEntry(CVSectionKey::education, 1, {{QStringLiteral("id"), QStringLiteral("other")}, {QStringLiteral("title"), QStringLiteral("BA ")}});
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, counted);  // same after cleaning
    // There are three entries, so index 3 is one past the last and the update is ignored.
    store->updateCvEntry(CVSectionKey::education, 3, {{QStringLiteral("title"), QStringLiteral("x")}});
    // The last argument is a step and not a target index: entry 0 moves down by one, which puts E2
    // before MFA. In the next call 2 + 1 = 3 lies outside the list.
    store->moveCvEntry(CVSectionKey::education, 0, 1);
    store->moveCvEntry(CVSectionKey::education, 2, 1);  // past the end: nothing
    entries = store->cvEntries(CVSectionKey::education);
    EXPECT_EQ(entries[0].value(QStringLiteral("id")), QStringLiteral("E2"));
    EXPECT_EQ(entries[1].value(QStringLiteral("title")), QStringLiteral("MFA"));

    // The website loses its scheme and path. The year 1700 lies before 1850, so it is stored as
    // empty.
    store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral(" Ada ")},
                                {QStringLiteral("website"), QStringLiteral("https://ada.art/works")},
                                {QStringLiteral("birthYear"), QStringLiteral("1700")}});
    EXPECT_EQ(store->snapshot().details.website, QStringLiteral("ada.art"));
    EXPECT_EQ(store->snapshot().details.birthYear, QString());

    // Refused while a web CV import is applied to this project.
    probe(*store).setWebCVImportTargetID(projectId);
    // While the import target names this project the deletion has to be ignored, so all three
    // entries stay.
    store->deleteCvEntry(CVSectionKey::education, 0);
    EXPECT_EQ(store->cvEntries(CVSectionKey::education).size(), 3);
    // Lifts the block again before the stored data is read.
    probe(*store).setWebCVImportTargetID(std::nullopt);

    const StudioSnapshot stored = storedSnapshot();
    EXPECT_EQ(stored.cv.education.size(), 3);
    EXPECT_EQ(stored.cv.education[0].value(QStringLiteral("id")), QStringLiteral("E2"));
    EXPECT_EQ(stored.details.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(stored.details.website, QStringLiteral("ada.art"));
}

// Stored values as the cleaner leaves typed entities: cleaning them a second time would change
// them, so an edit of another field must leave them as they are, in memory and on disk.
TEST_F(EditingStore, AnEditCleansWhatItChangedAndLeavesEveryOtherStoredValueAsStored)
{
    // Each of these three would change if it were cleaned again: the tags would go from the first,
    // the second would become "oil & tempera", and the third would turn into a visible "<i>x</i>".
    const QString bold = QStringLiteral("<b>bold</b> & more");
    const QString entity = QStringLiteral("oil &amp; tempera");
    const QString tag = QStringLiteral("&lt;i&gt;x&lt;/i&gt;");
    // Each row pairs a stored field that must not change with another field of the same artwork
    // that is typed into. Pointers to members let one loop set and check different fields.
    const struct {
        QString Artwork::*kept;
        QString stored;
        QString Artwork::*typedField;
        QString typed, cleaned;
    } artworkCases[] = {
        {&Artwork::title, bold, &Artwork::year, QStringLiteral(" 2020 "), QStringLiteral("2020")},
        {&Artwork::medium, entity, &Artwork::title, QStringLiteral("New title"), QStringLiteral("New title")},
        {&Artwork::artworkText, tag, &Artwork::artworkWidth, QStringLiteral("12,5"), QStringLiteral("12.5")},
        {&Artwork::year, QStringLiteral("c. &lt;1990"), &Artwork::medium, QStringLiteral("a <b>"), QStringLiteral("a <b>")},
    };
    QList<Artwork> artworks;
    // std::ssize gives a signed count, which matches the index type and avoids a comparison
    // between signed and unsigned values.
    for (qsizetype i = 0; i < std::ssize(artworkCases); ++i) {
        Artwork a = test::makeArtwork(QStringLiteral("A%1").arg(i), QStringLiteral("T"));
        // Overwrites the field under test after the artwork is made, so for the title row the
        // placeholder "T" is replaced.
        a.*artworkCases[i].kept = artworkCases[i].stored;
        artworks.append(a);
    }

    // The venue, place and country hold the three sensitive texts, so a cleaner that ran over the
    // whole entry would show at once.
    CVEntry show{{QStringLiteral("id"), QStringLiteral("S1")},
                 {QStringLiteral("title"), QStringLiteral("Show")},
                 {QStringLiteral("venue"), bold},
                 {QStringLiteral("place"), entity},
                 {QStringLiteral("country"), tag}};
    // Seeds through storage, because the ordinary edit calls would treat these values as typed
    // text.
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        s.artworks.images = artworks;
        s.cv.soloExhibitions = {show};
        s.details.currentCity = bold;
        s.details.address = tag;
        s.biography = tag;
    });

    // One edit per artwork, each touching only the field typed in that row.
    for (qsizetype i = 0; i < std::ssize(artworkCases); ++i) {
        const auto& c = artworkCases[i];
        store->updateArtwork(QStringLiteral("A%1").arg(i), [&](Artwork& a) { a.*c.typedField = c.typed; });
    }
    // "Done" on the entry hands every field back; only the title was typed.
    CVEntry edited = show;
    // Two spaces in the new title prove that the changed field is still laid out, while its
    // neighbours in the same entry stay as they were.
    edited.insert(QStringLiteral("title"), QStringLiteral("New  show"));
    store->updateCvEntry(CVSectionKey::soloExhibitions, 0, edited);
    // The details editor hands every field back too.
    QMap<QString, QString> details{{QStringLiteral("firstName"), QStringLiteral(" Ada ")},
                                   {QStringLiteral("currentCity"), bold},
                                   {QStringLiteral("address"), tag}};
    // Two of the three values equal what is stored and must pass through unchanged; the first name
    // is new and gets trimmed.
    store->updateArtistDetails(details);
    // A text editor hands back its whole text as it shows it, what was typed cleaned.
    store->setBiography(store->snapshot().biography + QStringLiteral(" a &"));

    // Run once on the live snapshot and once on the one read back, so both are held to the same
    // expectations. The trace tells them apart in a failure message.
    auto check = [&](const StudioSnapshot& s, const char* where) {
        SCOPED_TRACE(where);
        for (qsizetype i = 0; i < std::ssize(artworkCases); ++i) {
            const auto& c = artworkCases[i];
            const Artwork& a = s.artworks.images.at(i);
            EXPECT_EQ(a.*c.kept, c.stored) << i;
            EXPECT_EQ(a.*c.typedField, c.cleaned) << i;
        }
        // Stops the check before the first entry is taken, which would be invalid on an empty
        // list.
        ASSERT_EQ(s.cv.soloExhibitions.size(), 1);
        const CVEntry& entry = s.cv.soloExhibitions.first();
        EXPECT_EQ(entry.value(QStringLiteral("title")), QStringLiteral("New show"));
        for (const char* key : {"venue", "place", "country"})
            EXPECT_EQ(entry.value(QLatin1String(key)), show.value(QLatin1String(key))) << key;
        EXPECT_EQ(s.details.firstName, QStringLiteral("Ada"));
        EXPECT_EQ(s.details.currentCity, bold);
        EXPECT_EQ(s.details.address, tag);
        EXPECT_EQ(s.biography, tag + QStringLiteral(" a &"));
    };
    check(store->snapshot(), "in memory");
    // Waits for the saves and then reads the database, so a value altered only on its way to
    // storage is caught as well.
    check(storedSnapshot(), "reopened");
}

// A field's editor cleans what is typed; what that produced ("<b>" decoded from "&lt;b&gt;")
// stays through later edits of the same field, laid out only, in memory and on disk.
TEST_F(EditingStore, WhatAnEditorProducedStaysThroughLaterEditsOfTheField)
{
    // Names the three kinds of record, because an artwork, a CV entry and the artist's details are
    // edited through different calls.
    enum class Record { artwork, cv, details };
    // Each row makes two rounds: typed must be stored as cleaned, then edited as kept. For the
    // year, " <i>  1990 " becomes "<i> 1990", and "<i> 1990s  " becomes "<i> 1990s". The layout
    // rules still apply in the second round: four line feeds shrink to two, the indented "Town" is
    // trimmed, and the website loses its path.
    const struct {
        Record record;
        const char* field;
        QString typed, cleaned;  // as the editor hands it, then as stored
        QString edited, kept;    // the stored value edited elsewhere, then as stored
    } cases[] = {
        {Record::artwork, "title", QStringLiteral("Tom & Jerry <b> &#39;x&#39;"),
         QStringLiteral("Tom & Jerry <b> &#39;x&#39;"), QStringLiteral("Tom & Jerry <b> &#39;x&#39; 2"),
         QStringLiteral("Tom & Jerry <b> &#39;x&#39; 2")},
        {Record::artwork, "medium", QStringLiteral("oil &amp; tempera"), QStringLiteral("oil &amp; tempera"),
         QStringLiteral("Fine oil &amp; tempera"), QStringLiteral("Fine oil &amp; tempera")},
        {Record::artwork, "year", QStringLiteral(" <i>  1990 "), QStringLiteral("<i> 1990"),
         QStringLiteral("<i> 1990s  "), QStringLiteral("<i> 1990s")},
        {Record::artwork, "artworkText", QStringLiteral("a <b>\nline end"),
         QStringLiteral("a <b>\nline end"), QStringLiteral("a <b>\nnew \nline end"),
         QStringLiteral("a <b>\nnew \nline end")},
        {Record::cv, "title", QStringLiteral("Show & <tell>"), QStringLiteral("Show & <tell>"),
         QStringLiteral("Show & <tell>  II"), QStringLiteral("Show & <tell> II")},
        {Record::cv, "url", QStringLiteral("<b>x.org"), QStringLiteral("<b>x.org"),
         QStringLiteral("<b>x.org/a"), QStringLiteral("<b>x.org/a")},
        {Record::cv, "roleResponsibilities", QStringLiteral("Lead\n\n<p>team"),
         QStringLiteral("Lead\n\n<p>team"), QStringLiteral("Lead\n\n<p>team\n\n\n\nmore"),
         QStringLiteral("Lead\n\n<p>team\n\nmore")},
        {Record::details, "currentCity", QStringLiteral("<i>Paris</i> &amp; Lyon"),
         QStringLiteral("<i>Paris</i> &amp; Lyon"), QStringLiteral("<i>Paris</i> &amp; Lyon Sud"),
         QStringLiteral("<i>Paris</i> &amp; Lyon Sud")},
        {Record::details, "address", QStringLiteral("12 <b>Main</b> St"), QStringLiteral("12 <b>Main</b> St"),
         QStringLiteral("12 <b>Main</b> St\n  Town  "), QStringLiteral("12 <b>Main</b> St\nTown")},
        {Record::details, "website", QStringLiteral("<b>ada.art"), QStringLiteral("<b>ada.art"),
         QStringLiteral("<b>ada.arts/works"), QStringLiteral("<b>ada.arts")},
    };
    // Translates the field names of the table into members. CV entries need no such table because
    // they are looked up by key already.
    const QMap<QString, QString Artwork::*> artworkFields{{"title", &Artwork::title},
                                                          {"medium", &Artwork::medium},
                                                          {"year", &Artwork::year},
                                                          {"artworkText", &Artwork::artworkText}};
    const QMap<QString, QString ArtistDetails::*> detailsFields{{"currentCity", &ArtistDetails::currentCity},
                                                                {"address", &ArtistDetails::address},
                                                                {"website", &ArtistDetails::website}};
    // Supplies the single artwork and the single CV entry that the helpers below address by id and
    // by index 0.
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        s.artworks.images = {test::makeArtwork(QStringLiteral("A1"), QString())};
        s.cv.workExperiences = {CVEntry{{QStringLiteral("id"), QStringLiteral("W1")}}};
    });
    // Each editor hands back its whole record, with one field changed.
    auto type = [&](Record record, const QString& field, const QString& value) {
        // Each branch starts from the current record and replaces one value, so fields set by
        // earlier rows are handed back too and must survive.
        switch (record) {
        case Record::artwork:
            store->updateArtwork(QStringLiteral("A1"), [&](Artwork& a) { a.*artworkFields.value(field) = value; });
            break;
        case Record::cv: {
            // The whole entry is read and handed back, including its id, because the update takes
            // a complete entry.
            CVEntry entry = store->cvEntries(CVSectionKey::workExperiences).first();
            entry.insert(field, value);
            store->updateCvEntry(CVSectionKey::workExperiences, 0, entry);
            break;
        }
        case Record::details: {
            // Collects the current values of all three tested details first; the new value then
            // replaces one of them.
            QMap<QString, QString> values;
            for (auto it = detailsFields.cbegin(); it != detailsFields.cend(); ++it)
                values.insert(it.key(), store->snapshot().details.*it.value());
            values.insert(field, value);
            store->updateArtistDetails(values);
            break;
        }
        }
    };
    // Reads the same field that the helper above writes, from whichever snapshot it is given, so
    // memory and storage are compared by one path.
    auto valueIn = [&](const StudioSnapshot& s, Record record, const QString& field) {
        switch (record) {
        case Record::artwork: return s.artworks.images.first().*artworkFields.value(field);
        case Record::cv: return s.cv.workExperiences.first().value(field);
        // Leaves the switch for the return below it, which also gives the function a result on its
        // last path.
        case Record::details: break;
        }
        return s.details.*detailsFields.value(field);
    };

    // All rows are typed before the first check. A later edit that damaged an earlier field of the
    // same record would therefore be noticed.
    for (const auto& c : cases)
        type(c.record, QLatin1String(c.field), c.typed);
    for (const auto& c : cases)
        EXPECT_EQ(valueIn(store->snapshot(), c.record, QLatin1String(c.field)), c.cleaned) << c.field;
    // The second round starts from values the store has already cleaned once, which is where
    // repeated cleaning would do its damage.
    for (const auto& c : cases)
        type(c.record, QLatin1String(c.field), c.edited);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    // Read after the wait, so that the second round and not the first is what comes back.
    const StudioSnapshot reopened = env.reloadedSnapshot(projectId);
    for (const auto& c : cases) {
        EXPECT_EQ(valueIn(store->snapshot(), c.record, QLatin1String(c.field)), c.kept) << c.field << " in memory";
        EXPECT_EQ(valueIn(reopened, c.record, QLatin1String(c.field)), c.kept) << c.field << " reopened";
    }
}

// Typed into any field, the joiners stay; the cut of a name at 160 characters counts the
// emoji as one and never splits it.
TEST_F(EditingStore, JoinersStayInTypedTextAndTheNameCutCountsAnEmojiWhole)
{
    const QString text = kWomanArtist + QStringLiteral(" ") + kPersianWord;
    // 159 letters and one emoji make exactly 160 characters, so the cut must drop the final b
    // alone. The emoji takes 7 UTF-16 units, so a cut that counted units would break it after the
    // first one.
    const QString longName = QString(159, QLatin1Char('a')) + kWomanArtist + QStringLiteral("b");
    ASSERT_TRUE(store->createProject(longName));
    // Remembers this project, whose stored name is checked at the very end after another one has
    // been opened.
    const QString created = store->project().id;
    EXPECT_EQ(store->project().projectName, QString(159, QLatin1Char('a')) + kWomanArtist);
    ASSERT_TRUE(store->createProject(text));
    // From here on the test works in the second project, and the stored data is read under its id.
    projectId = store->project().id;
    EXPECT_EQ(store->project().projectName, text);
    // Sends the same long text through the title, and further down through the artist's name,
    // since both share the limit of 160.
    store->setProjectTitle(longName);
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        s.artworks.images = {test::makeArtwork(QStringLiteral("A1"), QString())};
    });
    // Covers a one-line and a multi-line field of the same artwork in one edit.
    store->updateArtwork(QStringLiteral("A1"), [&](Artwork& a) { a.title = text; a.artworkText = text; });
    store->addCvEntry(CVSectionKey::soloExhibitions, {{QStringLiteral("title"), text}, {QStringLiteral("venue"), text}});
    store->updateArtistDetails({{QStringLiteral("artistName"), longName}, {QStringLiteral("currentCity"), text}});
    store->setBiography(text);

    // Takes the project and the snapshot separately, because the name and title belong to the
    // project while the texts belong to the snapshot.
    auto check = [&](const Project& p, const StudioSnapshot& s, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(p.projectName, text);
        EXPECT_EQ(p.projectTitle, QString(159, QLatin1Char('a')) + kWomanArtist);
        ASSERT_EQ(s.artworks.images.size(), 1);
        EXPECT_EQ(s.artworks.images.first().title, text);
        EXPECT_EQ(s.artworks.images.first().artworkText, text);
        ASSERT_EQ(s.cv.soloExhibitions.size(), 1);
        EXPECT_EQ(s.cv.soloExhibitions.first().value(QStringLiteral("title")), text);
        EXPECT_EQ(s.cv.soloExhibitions.first().value(QStringLiteral("venue")), text);
        EXPECT_EQ(s.details.artistName, QString(159, QLatin1Char('a')) + kWomanArtist);
        EXPECT_EQ(s.details.currentCity, text);
        EXPECT_EQ(s.biography, text);
    };
    check(store->project(), store->snapshot(), "in memory");
    ASSERT_TRUE(waitForSavesToSettle(*store));
    // Project and snapshot are fetched by two different reads here, both after the saves have
    // settled.
    check(env.stored(projectId).first, env.reloadedSnapshot(projectId), "reopened");
    EXPECT_EQ(env.stored(created).first.projectName, QString(159, QLatin1Char('a')) + kWomanArtist);
}

// The project's title and name keep what their field showed, and a subdivision flag
// typed into a name, a field or a text one character at a time stays whole.
TEST_F(EditingStore, TitleNameAndFlagsTypedKeepWhatWasStored)
{
    // The first value is confirmed before the second is set, so a failure shows which of the two
    // edits lost the text.
    ASSERT_TRUE(store->setProjectTitle(QStringLiteral("Tom & Jerry <b>")));
    ASSERT_EQ(store->project().projectTitle, QStringLiteral("Tom & Jerry <b>"));
    ASSERT_TRUE(store->setProjectTitle(QStringLiteral("The Tom & Jerry <b> 2")));
    ASSERT_TRUE(store->renameProject(QStringLiteral("Glasgow ") + kScotland + QStringLiteral(" <i>")));
    // Builds on the name the store gives back, so the flag and the "<i>" pass through the name's
    // handling twice.
    ASSERT_TRUE(store->renameProject(store->project().projectName + QStringLiteral(" 2")));
    const QString flagTyped = QStringLiteral("Glasgow ") + kScotland + QStringLiteral(" 2024");
    // Types as a person would: read what the store shows, add one scalar, hand it back. Every
    // intermediate state has to survive, including "Glasgow " with its trailing space and a flag
    // whose cancel tag has not arrived yet. A cleaner that trimmed or removed either would spoil
    // the final text.
    auto typeByScalar = [&](const std::function<QString()>& shown, const std::function<void(const QString&)>& type) {
        for (const uint scalar : flagTyped.toUcs4()) {
            // toUcs4 yields plain unsigned integers while fromUcs4 expects char32_t, hence the
            // copy into a variable whose address can be passed.
            const char32_t c = scalar;
            type(shown() + QString::fromUcs4(&c, 1));
        }
    };
    typeByScalar([&] { return store->snapshot().biography; }, [&](const QString& t) { store->setBiography(t); });
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        s.artworks.images = {test::makeArtwork(QStringLiteral("A1"), QString())};
    });
    // The same typing through an artwork's title, a one-line field, which must also keep the
    // trailing space while the text is unfinished.
    typeByScalar([&] { return store->snapshot().artworks.images.first().title; },
                 [&](const QString& t) { store->updateArtwork(QStringLiteral("A1"), [&](Artwork& a) { a.title = t; }); });

    // The flag must be whole in all three places: in the name, which was set in one go, and in the
    // two texts typed scalar by scalar.
    auto check = [&](const Project& p, const StudioSnapshot& s, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(p.projectTitle, QStringLiteral("The Tom & Jerry <b> 2"));
        EXPECT_EQ(p.projectName, QStringLiteral("Glasgow ") + kScotland + QStringLiteral(" <i> 2"));
        EXPECT_EQ(s.biography, flagTyped);
        EXPECT_EQ(s.artworks.images.first().title, flagTyped);
    };
    check(store->project(), store->snapshot(), "in memory");
    ASSERT_TRUE(waitForSavesToSettle(*store));
    check(env.stored(projectId).first, env.reloadedSnapshot(projectId), "reopened");
}

// A reused text is taken as it is stored: cleaning it again would change it, in the project
// that reuses it and in the one it comes from.
TEST_F(EditingStore, AReusedTextIsTakenAsStored)
{
    // Full cleaning would remove the "<b>" and turn "&amp;" into "&", so any change to this text
    // reveals a second cleaning.
    const QString stored = QStringLiteral("Use <b> tags &amp; more");
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        s.biography = stored;
        s.projectStatement = stored;
    });
    const QString alpha = projectId;
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    projectId = store->project().id;
    QList<ReusableTextAsset> biographies;
    QList<ReusableTextAsset> statements;
    // The lists are filled in the background, so both are asked for again until neither is empty;
    // taking the first element before that would be invalid.
    ASSERT_TRUE(waitUntil([&] {
        biographies = store->reusableBiographyAssets();
        statements = store->reusableProjectStatementAssets();
        return !biographies.isEmpty() && !statements.isEmpty();
    }));
    // Biography and project statement are separate sections with their own assets, so each is
    // reused by its own call.
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, biographies.first()));
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::projectStatement, statements.first()));
    EXPECT_EQ(store->snapshot().biography, stored);
    EXPECT_EQ(store->snapshot().projectStatement, stored);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    // Both projects are read again: after the reuse they share the assets, so a changed text saved
    // from Beta would also appear in Alpha.
    for (const QString& id : {alpha, projectId}) {
        const StudioSnapshot reopened = env.reloadedSnapshot(id);
        EXPECT_EQ(reopened.biography, stored);
        EXPECT_EQ(reopened.projectStatement, stored);
    }
    // Checked once more after the saves, in case saving or a later list read had altered the
    // snapshot.
    EXPECT_EQ(store->snapshot().biography, stored);
    EXPECT_EQ(store->snapshot().projectStatement, stored);
}

// Two projects: B reuses A's biography and shares it until it detaches its own copy.
TEST_F(EditingStore, SharedTextsBetweenTwoProjects)
{
    // Alpha's biography as a package made elsewhere may store it: longer than the limit, with a tab.
    const QString text = QStringLiteral("Born\tin Rome.  ") + QString(20001, QLatin1Char('a'));
    // Seeded through storage so that the text arrives with its tab and its excess length; an
    // ordinary edit might have altered both.
    ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.biography = text; }));
    const QString alpha = projectId;

    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    projectId = store->project().id;
    QList<ReusableTextAsset> library;
    // Assigns inside the condition, so the list that ended the wait is the one inspected below.
    ASSERT_TRUE(waitUntil([&] { return !(library = store->reusableBiographyAssets()).isEmpty(); }));
    ASSERT_EQ(library.size(), 1);
    EXPECT_EQ(library.first().sourceProjectId, alpha);
    // Being offered in the library does not make a text shared; the link is created by the reuse
    // further down.
    EXPECT_FALSE(store->isTextSharedFromAnotherProject(SaveSection::bio));

    // A copy with a blank title, which has to be replaced by the section's default title when it
    // is reused.
    ReusableTextAsset untitled = library.first();
    untitled.title = QStringLiteral("  ");
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, untitled));
    EXPECT_EQ(store->snapshot().biographyTitle, QStringLiteral("Biography"));
    EXPECT_EQ(store->snapshot().biography, text);  // as stored: a reused text is not cleaned again
    EXPECT_TRUE(store->isTextSharedFromAnotherProject(SaveSection::bio));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(store->snapshot().biography, text);
    // Both projects are read to show that linking changed neither the text Beta sees nor the one
    // Alpha owns.
    EXPECT_EQ(env.stored(projectId).second.biography, text);
    EXPECT_EQ(env.stored(alpha).second.biography, text);
    // The linked asset is not offered.
    EXPECT_TRUE(waitUntil([&] { return store->reusableBiographyAssets().isEmpty(); }));

    // While shared, B's edits reach A's text.
    store->setBiography(QStringLiteral("Shared edit"));
    // The edit is made in Beta but checked in Alpha, which works because both link to the same
    // asset.
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(alpha).second.biography, QStringLiteral("Shared edit"));

    // Detached, they are independent.
    ASSERT_TRUE(store->detachSharedText(SaveSection::bio));
    // Sharing ends at once with the detachment; no wait is needed before asking.
    EXPECT_FALSE(store->isTextSharedFromAnotherProject(SaveSection::bio));
    store->setBiography(QStringLiteral("Beta only"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    // Alpha keeps the last text from the time of sharing, and Beta's new text goes into the
    // detached copy.
    EXPECT_EQ(env.stored(alpha).second.biography, QStringLiteral("Shared edit"));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("Beta only"));

    // A new text document starts empty in an asset of B's own.
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.statementTitle = QStringLiteral("My statement"); s.statement = QStringLiteral("x"); });
    // The text becomes empty while the title set above is carried over to the new document.
    ASSERT_TRUE(store->createTextDocument(SaveSection::statement));
    EXPECT_EQ(store->snapshot().statement, QString());
    EXPECT_EQ(store->snapshot().statementTitle, QStringLiteral("My statement"));
    // Artworks are not a text section, so there is no document to create and the call reports
    // failure.
    EXPECT_FALSE(store->createTextDocument(SaveSection::artworks));
    // The scope of the CV labels is named after an asset and not after the project.
    EXPECT_TRUE(store->cvLabelScope().startsWith(QStringLiteral("cv-asset:")));
}

// An edit whose save still waits when its section is linked to another asset goes into
// the asset it was made in, and the newly linked one does not receive it (a detached copy
// starts from it).
TEST_F(EditingStore, EditWaitingForItsSaveStaysWithTheAssetItWasMadeIn)
{
    // The three ways in which a section can end up linked to a different asset: another project's,
    // a new empty one, or a copy of its own.
    enum class Change { reuse, createNew, detach };
    // Creating a new document is tried for the CV, reuse and detachment for both the CV and the
    // biography.
    const struct {
        SaveSection section;
        Change change;
    } cases[] = {
        {SaveSection::cv, Change::createNew}, {SaveSection::cv, Change::reuse}, {SaveSection::cv, Change::detach},
        {SaveSection::bio, Change::reuse},    {SaveSection::bio, Change::detach},
    };
    const QString lastEdit = QStringLiteral("Last edit");
    // The section's text: the title of the CV's first education entry, or the biography.
    auto edit = [&](SaveSection section, const QString& text) {
        // Lets the loop below treat both sections alike. For the CV the first call adds an entry
        // and later ones change it, so there is one title to compare.
        if (section == SaveSection::bio)
            store->setBiography(text);
        else if (store->cvEntries(CVSectionKey::education).isEmpty())
            store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), text}});
        else
            store->updateCvEntry(CVSectionKey::education, 0, {{QStringLiteral("title"), text}});
    };
    // What an asset holds, read on a new connection as a new launch would.
    auto storedText = [&](SaveSection section, const QString& assetId) {
        // Opens its own connection to the database file, so it sees what has really been written
        // and nothing the store merely holds in memory.
        SQLiteSnapshotRepository reader(
            std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))), env.media->directory());
        if (section == SaveSection::bio) {
            for (const ReusableTextAsset& a : reader.reusableBioAssets(std::nullopt)) {
                if (a.id == assetId)
                    return a.content;
            }
            return QString();
        }
        // The lookup goes by asset id and not by project, because the old asset may no longer be
        // linked to any project. A CV without education entries yields an empty title instead of
        // an invalid access.
        for (const ReusableCVAsset& a : reader.reusableCVAssets(std::nullopt)) {
            if (a.id == assetId)
                return a.cv.education.value(0).value(QStringLiteral("title"));
        }
        return QString();
    };
    // Finds the asset by the project it came from, since earlier cases leave assets with the same
    // titles behind. It returns false while the asset is not listed yet, which the caller uses to
    // try again.
    auto reuseOwners = [&](SaveSection section, const QString& owner) {
        if (section == SaveSection::bio) {
            for (const ReusableTextAsset& a : store->reusableBiographyAssets()) {
                if (a.sourceProjectId == owner)
                    return store->reuseTextAsset(section, a);
            }
            return false;
        }
        for (const ReusableCVAsset& a : store->reusableCVAssets()) {
            if (a.sourceProjectId == owner)
                return store->reuseCVAsset(a);
        }
        return false;
    };
    // The lists are read behind the saves: asked until the owner's asset is offered.
    auto reuseOwnersWhenListed = [&](SaveSection section, const QString& owner) {
        // The reuse happens inside the condition itself: attempts that find nothing change
        // nothing, and the first success ends the wait.
        return waitUntil([&] { return reuseOwners(section, owner); });
    };

    for (const auto& c : cases) {
        // The number in the trace is the position in the enum, so 0 is reuse, 1 is a new document
        // and 2 is detachment.
        SCOPED_TRACE(toRaw(c.section).toStdString() + " " + std::to_string(int(c.change)));
        // Every case creates a fresh pair of projects in the same store, so the links made by one
        // case do not affect the next.
        ASSERT_TRUE(store->createProject(QStringLiteral("Owner")));
        const QString owner = store->project().id;
        edit(c.section, QStringLiteral("Owner's"));
        // The owner's text must be stored before the project is left, because the library offers
        // what storage holds.
        ASSERT_TRUE(waitForSavesToSettle(*store));
        ASSERT_TRUE(store->createProject(QStringLiteral("User")));
        const QString user = store->project().id;
        // Detaching needs a shared text to begin with, so that case links to the owner's asset;
        // the others start with a text of their own.
        if (c.change == Change::detach)
            ASSERT_TRUE(reuseOwnersWhenListed(c.section, owner));
        else
            edit(c.section, QStringLiteral("User's"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        // The asset the last edit is about to be made in. It has to be read before the link
        // changes.
        const std::optional<QString> before = env.repository->linkedAssetID(user, toRaw(c.section));
        ASSERT_TRUE(before);

        edit(c.section, lastEdit);  // no time passes: its save waits
        switch (c.change) {
        case Change::reuse: ASSERT_TRUE(reuseOwnersWhenListed(c.section, owner)); break;
        case Change::createNew: ASSERT_TRUE(store->createTextDocument(c.section)); break;
        case Change::detach: ASSERT_TRUE(store->detachSharedText(c.section)); break;
        }
        ASSERT_TRUE(waitForSavesToSettle(*store));
        const std::optional<QString> after = env.repository->linkedAssetID(user, toRaw(c.section));
        ASSERT_TRUE(after);
        // Without a new link the checks below would compare an asset with itself and prove
        // nothing.
        ASSERT_NE(*after, *before);
        // The waiting edit must reach the old asset even though the section no longer points to it
        // when the save runs. After a detachment this is the asset shared with the owner.
        EXPECT_EQ(storedText(c.section, *before), lastEdit);
        // A reused or new asset must not receive the edit. A detached copy starts from the text as
        // it stood, so there the same edit is expected.
        if (c.change != Change::detach)
            EXPECT_NE(storedText(c.section, *after), lastEdit);
        else
            EXPECT_EQ(storedText(c.section, *after), lastEdit);
    }
}

// Whether a text is shared is known at once from the links read with the project; what the
// text screens read arrives later, off the interface thread, and an answer that arrives after
// another project opened is dropped.
TEST_F(EditingStore, ScreenReadsArriveLaterAndNotAfterAProjectSwitch)
{
    store->setBiography(QStringLiteral("Alpha bio"));
    // The text is written out before the project is left, so that Beta's library can offer it.
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const Project alpha = store->project();
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    // Asking for the list starts the read; the next line then takes the result that has already
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return !store->reusableBiographyAssets().isEmpty(); }));
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, store->knownReusableTextAssets(SaveSection::bio).value(0)));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    // Counts the notices that a sharing state changed. The checks below rely on no notice being
    // sent when an answer brings nothing new.
    int sharing = 0;
    QObject::connect(store.get(), &AppStore::textSharingChanged, [&] { ++sharing; });

    // Opened again, the store knows the sharing from the links it read with the project; the
    // read the question starts agrees.
    ASSERT_TRUE(store->openProject(alpha.id));
    // Going through Alpha and back makes the store read Beta's links afresh, so the answer below
    // cannot be left over from the reuse.
    ASSERT_TRUE(store->openProject(beta));
    EXPECT_TRUE(store->isTextSharedFromAnotherProject(SaveSection::bio));
    // Two steps are needed: draining lets the background read finish, and processing events then
    // delivers its answer to this thread. Without the second the counter would be checked too
    // early.
    store->saves().drainSaveQueue();
    QCoreApplication::processEvents();
    // The read confirmed what the links had already said, so no screen needs to be told.
    EXPECT_EQ(sharing, 0);
    EXPECT_TRUE(store->isTextSharedFromAnotherProject(SaveSection::bio));

    // The library's counts are known at once: they are read with the project opened.
    EXPECT_EQ(store->libraryStatistics(), env.repository->libraryKPIOverview());

    // Asked while Beta is open, answered once Alpha is: Beta's answer is not Alpha's.
    ASSERT_TRUE(store->openProject(alpha.id));
    ASSERT_TRUE(store->openProject(beta));
    // Taken after both switches, so notices that opening a project may send are not mistaken for
    // the late answer.
    const int before = sharing;
    // The result is ignored here; the call matters because it starts a read on behalf of Beta.
    store->isTextSharedFromAnotherProject(SaveSection::bio);
    // Swaps the project directly through the probe. Opening it the usual way could let the pending
    // answer arrive before the switch.
    probe(*store).setProject(alpha);  // no event loop ran in between
    // The question is now about Alpha, which owns its text, so Beta's sharing must not show
    // through.
    EXPECT_FALSE(store->isTextSharedFromAnotherProject(SaveSection::bio));
    store->saves().drainSaveQueue();
    QCoreApplication::processEvents();
    // Beta's answer has arrived by now and must have been dropped: no notice was sent, and Alpha
    // still counts as not shared.
    EXPECT_EQ(sharing, before);
    EXPECT_FALSE(store->isTextSharedFromAnotherProject(SaveSection::bio));
}

TEST(SnapshotComparison, ChangedSectionsAfterImport)
{
    // Two documents and two ordered links, so that the order of each list can be changed
    // separately below.
    StudioSnapshot a;
    a.documents = {Document{QStringLiteral("d1"), QStringLiteral("p"), DocumentType::portfolio, QStringLiteral("T"),
                            DocumentOrientation::portrait, Instant(), Instant()},
                   Document{QStringLiteral("d2"), QStringLiteral("p"), DocumentType::catalogue, QStringLiteral("U"),
                            DocumentOrientation::portrait, Instant(), Instant()}};
    a.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("l1"), QStringLiteral("d1"), QStringLiteral("a"), 0},
                              DocumentArtworkLink{QStringLiteral("l2"), QStringLiteral("d1"), QStringLiteral("b"), 1}};
    // A snapshot compared with itself is the baseline: with equal units nothing may be reported.
    EXPECT_TRUE(changedSectionsAfterImport(a, UnitSystem::cm, a, UnitSystem::cm).isEmpty());

    // Three differences that must not count: the statement's title, the order of the documents and
    // a document's time of change.
    StudioSnapshot b = a;
    b.statementTitle = QStringLiteral("Other");
    std::swap(b.documents[0], b.documents[1]);
    b.documents[0].updatedAt = Instant::fromSecondsSince1970(5);
    EXPECT_TRUE(changedSectionsAfterImport(a, UnitSystem::cm, b, UnitSystem::cm).isEmpty());
    // The unit system is passed beside the snapshot, and a difference in it is reported as a
    // change of the details.
    EXPECT_EQ(changedSectionsAfterImport(a, UnitSystem::cm, b, UnitSystem::in), QList<SaveSection>{SaveSection::details});

    // The same word written with one composed letter and with a letter plus a combining accent;
    // both must compare as equal.
    b.biography = QStringLiteral("caf\u00E9");
    a.biography = QStringLiteral("cafe\u0301");  // canonically equal
    EXPECT_TRUE(changedSectionsAfterImport(a, UnitSystem::cm, b, UnitSystem::cm).isEmpty());
    b.biography = QStringLiteral("new");
    b.cv.press = {CVEntry{{QStringLiteral("title"), QStringLiteral("x")}}};
    // Unlike the documents, links in another order do count, and they are reported under artworks.
    std::swap(b.documentArtworkLinks[0], b.documentArtworkLinks[1]);
    b.statementCreatedAt = Instant::fromSecondsSince1970(1);
    // Four real differences give four sections: the links, the biography, the statement's creation
    // time and the CV. The list is in a fixed order and not in the order the changes were made
    // above.
    EXPECT_EQ(changedSectionsAfterImport(b, UnitSystem::cm, a, UnitSystem::cm),
              (QList<SaveSection>{SaveSection::artworks, SaveSection::bio, SaveSection::statement, SaveSection::cv}));

    StudioSnapshot c;
    // White space alone does not count as a biography, so the first two flags stay false, while
    // the three empty artworks are still counted.
    c.biography = QStringLiteral(" \n ");
    c.artworks.images = {Artwork{}, Artwork{}, Artwork{}};
    EXPECT_EQ(importedSnapshotSummary(c), (ImportedSnapshotSummary{false, false, 3}));
}

TEST(Fingerprints, FeedsIgnoreOrderWhereTheyShould)
{
    StudioSnapshot a;
    a.documents = {Document{QStringLiteral("d1"), QStringLiteral("p"), DocumentType::portfolio, QStringLiteral("T"),
                            DocumentOrientation::portrait, Instant(), Instant()},
                   Document{QStringLiteral("d2"), QStringLiteral("p"), DocumentType::portfolio, QStringLiteral("U"),
                            DocumentOrientation::portrait, Instant(), Instant()}};
    // A copy whose documents are then swapped; the artworks fingerprint must not depend on their
    // order, or a mere reordering would look like an edit.
    StudioSnapshot b = a;
    std::swap(b.documents[0], b.documents[1]);
    const Project p;
    EXPECT_EQ(SaveScheduler::sectionFingerprint(SaveSection::artworks, a, p),
              SaveScheduler::sectionFingerprint(SaveSection::artworks, b, p));

    Artwork x;
    x.id = QStringLiteral("x");
    Artwork y = x;
    // One artwork keeps its default path and the other is given an empty one. Both mean that there
    // is no picture and must yield the same fingerprint.
    y.imagePath = QString();
    a.artworks.images = {x};
    b = a;
    b.artworks.images = {y};
    EXPECT_EQ(SaveScheduler::sectionFingerprint(SaveSection::artworks, a, p),
              SaveScheduler::sectionFingerprint(SaveSection::artworks, b, p));
    // The title belongs to the project and not to the snapshot, so this shows that the details
    // fingerprint takes the project into account as well.
    Project renamed = p;
    renamed.projectTitle = QStringLiteral("Other");
    EXPECT_NE(SaveScheduler::sectionFingerprint(SaveSection::details, a, p),
              SaveScheduler::sectionFingerprint(SaveSection::details, a, renamed));
}

// Equal snapshots must not look changed to the save skipping, nor changed ones equal.
TEST(Fingerprints, CanonicallyEquivalentTextsFingerprintEqually)
{
    // The accented letter is one scalar in the first string and a plain e followed by U+0301 in
    // the second; they are different bytes for the same text.
    const QString nfc = QString::fromUtf8("Caf\xC3\xA9");
    const QString nfd = QString::fromUtf8("Cafe\xCC\x81");
    // Puts the text into one field for each of the six sections in the loop below, so that every
    // fingerprint has it to work on.
    const auto snapshot = [](const QString& t) {
        StudioSnapshot s;
        s.details.currentCity = t;
        s.cv.press = {CVEntry{{"outlet", t}}};
        s.biography = t;
        s.statementTitle = t;
        s.projectStatement = t;
        Artwork a;
        a.title = t;
        s.artworks.images = {a};
        return s;
    };
    const Project p;
    // The fingerprints have to follow the equality of snapshots, so the loop means something only
    // if these two already compare as equal.
    ASSERT_EQ(snapshot(nfc), snapshot(nfd));
    for (SaveSection section : {SaveSection::artworks, SaveSection::bio, SaveSection::statement, SaveSection::cv,
                                SaveSection::details, SaveSection::projectStatement}) {
        SCOPED_TRACE(toRaw(section).toStdString());
        EXPECT_EQ(SaveScheduler::sectionFingerprint(section, snapshot(nfc), p),
                  SaveScheduler::sectionFingerprint(section, snapshot(nfd), p));
        // The opposite check: without the accent the text is a different one. A fingerprint that
        // ignored the field altogether would pass the comparison above but fail here.
        EXPECT_NE(SaveScheduler::sectionFingerprint(section, snapshot(nfc), p),
                  SaveScheduler::sectionFingerprint(section, snapshot(QStringLiteral("Cafe")), p));
    }
}

}  // namespace
}  // namespace quorvane
