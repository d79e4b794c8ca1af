/*
 * Checks the clean-up of imported text: removing markup, folding breaks and spaces, telling
 * whether content would be lost, and judging websites, field limits, digits and character counts.
 * Most tests are tables of inputs and results, with text beyond ASCII written as UTF-8 bytes.
 * webCVPlainText is checked twice, against fixed results and against referencePlainText, which
 * takes the same steps with regular expressions. Inputs cannot be moved freely between the two
 * tables, because the reference drops joiners and flag tags that the fixed results keep.
 */
#include "webcv/WebCVTextNormalization.h"

#include "common/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct PlainCase {
    const char* input;
    bool multiline;
    const char* expected;
};

TEST(WebCVTextNormalization, PlainText)
{
    // Some literals are split because a hex escape takes in all hex digits after it: without the
    // split, the b after \x01 would become part of the escape. Entities are decoded after tags are
    // removed, so &lt;b&gt; ends as a visible <b>. Numeric entities such as &#233; stay as they
    // are.
    const PlainCase cases[] = {
        {"a<br>b", false, "a b"},
        {"a<br>b", true, "a\nb"},
        {"a<BR/>b", false, "a b"},
        {"a<BR/>b", true, "a\nb"},
        {"a<br  />b", true, "a\nb"},
        {"<p>One</p><p>Two</p>", false, "One Two"},
        {"<p>One</p><p>Two</p>", true, "One\n\nTwo\n\n"},
        {"<div>a</div><div>b</div >", true, "a\nb\n"},
        {"x<style type=\"text/css\">\nbody { color: red; }\n</style>y", false, "xy"},
        {"x<SCRIPT>alert(1)</script>y", true, "xy"},
        {"<style>a</style>keep<script>b</script>", false, "keep"},
        {"Tom &amp; Jerry", false, "Tom & Jerry"},
        {"&amp;lt;b&amp;gt;", false, "<b>"},
        {"&lt;b&gt;", false, "<b>"},
        {"&quot;q&quot;&nbsp;x", false, "\"q\" x"},
        {"caf&#233;", false, "caf&#233;"},
        {"a\r\nb\rc", true, "a\nb\nc"},
        {"a\r\nb\rc", false, "a b c"},
        {"a\tb", false, "a b"},
        {"  a    b  ", false, "a b"},
        {"\xC2\xA0" "a" "\xC2\xA0", false, "a"},
        {"zero\xE2\x80\x8Bwidth soft\xC2\xADhyphen", false, "zerowidth softhyphen"},
        {"a\x01" "b\x7F" "c", false, "abc"},
        {"one\n\n\n\n\ntwo", true, "one\n\ntwo"},
        {"  one  \n\t two   three \n", true, "one\ntwo three\n"},
        {"\n\nx\n\n\n", true, "\n\nx\n\n"},
        // Every line-breaking character folds in one line as a line feed does, and is a
        // line feed in several.
        {"l1\xE2\x80\xA8l2\xE2\x80\xA9l3\vl4\fl5\xC2\x85l6\rl7\r\nl8", false, "l1 l2 l3 l4 l5 l6 l7 l8"},
        {"l1\xE2\x80\xA8\xE2\x80\xA8l2", false, "l1 l2"},
        {"l1\xE2\x80\xA8l2", true, "l1\xE2\x80\xA8l2"},
        // A word processor's manual line break (a vertical tab), a form feed and a next line
        // break a line of several; never deleted between two words.
        {"sierra\vtango\ffoxtrot\xC2\x85yankee", true, "sierra\ntango\nfoxtrot\nyankee"},
        // The joiners are part of the text: woman artist (one emoji), a Persian word.
        {"\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x8E\xA8" " " "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85", true, "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x8E\xA8" " " "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85"},
        // A subdivision flag (Scotland) stays whole; a tag character outside one goes.
        {"Glasgow " "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF" " 2024", false, "Glasgow " "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF" " 2024"},
        {"a\xF3\xA0\x81\xA7" "b", false, "ab"},
        {"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF" "\xF3\xA0\x81\xA7", true, "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF"},
        {"<b>Anna</b>", false, "Anna"},
        {"plain", true, "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webCVPlainText(QString::fromUtf8(c.input), c.multiline), QString::fromUtf8(c.expected))
            << "input: " << c.input << " multiline: " << c.multiline;
    }
}

// Decoding can produce text that a second call takes for a tag. Running the function on its own
// result can therefore delete content, here all of it.
TEST(WebCVTextNormalization, EntityDecodedTextIsNotStable)
{
    const QString once = webCVPlainText(QStringLiteral("&lt;b&gt;"), false);
    EXPECT_EQ(once, QStringLiteral("<b>"));
    EXPECT_EQ(webCVPlainText(once, false), QString());
}

// Loss means that a tag or an invisible character would be dropped; folding white space and
// decoding entities do not count. A tag is recognised by its brackets alone: 2 < 3 > 1 contains
// one, while a < b has no closing bracket.
TEST(WebCVTextNormalization, Lossy)
{
    const std::pair<const char*, bool> cases[] = {
        {"<b>x</b>", true},
        {"a <br> b", true},
        {"zero\xE2\x80\x8Bwidth", true},
        {"soft\xC2\xADhyphen", true},
        {"\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x8E\xA8" " " "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85", false},
        {"bell\x07", true},
        {"tab\there", false},
        {"cr\rlf\n", false},
        {"vt\vff\fnel\xC2\x85", false},
        {"&lt;b&gt; &amp; &#233;", false},
        {"a    b", false},
        {"2 < 3 > 1", true},
        {"a < b", false},
        {"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF", false},
        {"a\xF3\xA0\x81\xA7", true},
        {"", false},
    };
    for (const auto& [input, lossy] : cases)
        EXPECT_EQ(webCVIsLossy(QString::fromUtf8(input)), lossy) << input;
}

TEST(WebCVTextNormalization, WebsiteHostAndLoss)
{
    struct Case {
        const char* input;
        const char* host;
        bool losesContent;
    };
    const Case cases[] = {
        {"https://example.com/path/page", "example.com", true},
        {"https://example.com/", "example.com", true},
        {"https://example.com", "example.com", false},
        {"HTTPS://Example.com", "Example.com", false},
        {"example.com", "example.com", false},
        {"//example.com", "example.com", false},
        {"////example.com/x", "example.com", true},
        {"example.com?q=1#top", "example.com?q=1#top", false},
        {"git+ssh://host.org", "host.org", false},
        {" example.com ", "example.com", false},
        {"1http://x.org", "1http:", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webCVWebsiteHost(QString::fromUtf8(c.input)), QString::fromUtf8(c.host)) << c.input;
        EXPECT_EQ(webCVWebsiteWouldLoseContent(QString::fromUtf8(c.input)), c.losesContent) << c.input;
    }
}

TEST(WebCVTextNormalization, FieldLimits)
{
    // Case does not matter, and website wins over address when an id contains both:
    // websiteUrlAddress gets 500 and false, not the 2000 and true of address.
    const std::pair<const char*, WebCVFieldLimit> cases[] = {
        {"url", {500, false}},
        {"website", {500, false}},
        {"email", {200, false}},
        {"phone", {80, false}},
        {"address", {2000, true}},
        {"roleResponsibilities", {2000, true}},
        {"materials", {2000, true}},
        {"keyAchievements", {2000, true}},
        {"title", {500, true}},
        {"year", {500, true}},
        {"EMAIL", {200, false}},
        {"websiteUrlAddress", {500, false}},
    };
    for (const auto& [id, limit] : cases)
        EXPECT_EQ(webCVFieldLimit(QString::fromLatin1(id)), limit) << id;
}

TEST(WebCVTextNormalization, AsciiDigitsAndCharacterCount)
{
    EXPECT_TRUE(isASCIIDigits(QStringLiteral("1987")));
    // Empty text passes, as it holds no character other than digits; a caller that needs a number
    // must test for emptiness itself.
    EXPECT_TRUE(isASCIIDigits(QString()));
    EXPECT_FALSE(isASCIIDigits(QStringLiteral("19 8")));
    EXPECT_FALSE(isASCIIDigits(QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x98\xEF\xBC\x97")));  // full width
    EXPECT_FALSE(isASCIIDigits(QStringLiteral("-987")));
    EXPECT_FALSE(isASCIIDigits(QString::fromUtf8("1\xCC\x81" "987")));  // digit with a combining mark
    EXPECT_FALSE(isASCIIDigits(QString::fromUtf8("\xD9\xA1\xD9\xA9")));  // Arabic-Indic digits

    // The count follows what a reader sees as one character, not UTF-16 units: the thumb with its
    // skin tone takes four units and counts as 1.
    EXPECT_EQ(webCVCharacterCount(QString()), 0);
    EXPECT_EQ(webCVCharacterCount(QStringLiteral("abc")), 3);
    EXPECT_EQ(webCVCharacterCount(QString::fromUtf8("e\xCC\x81")), 1);             // e + combining acute
    EXPECT_EQ(webCVCharacterCount(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")), 1);  // thumbs up + skin tone
    EXPECT_EQ(webCVCharacterCount(QStringLiteral("\r\n")), 1);
}

// The steps as regular expressions, the way the rules state them: quadratic on hostile
// text, so the code does them in one pass each; both must agree.
QString referencePlainText(const QString& input, bool multiline)
{
    const auto re = [](const char* p) {
        return QRegularExpression(QString::fromUtf8(p), QRegularExpression::UseUnicodePropertiesOption);
    };
    QString text = input;
    // The pair must go first; replacing single carriage returns before it would turn one \r\n into
    // two line feeds.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!multiline)
        text.replace(re("[\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"), QStringLiteral("\n"));
    // Must run before the general tag removal, which would leave the script or style text behind.
    // The match ends at the first closing tag of the same name, so
    // <style>a<style>b</style>c</style>d becomes c</style>d here and cd later. The name may be
    // followed by more letters, so <styles> matches too.
    text.replace(re(R"((?is)<(script|style)[^>]*>.*?</\1>)"), QString());
    // This and the next two steps turn breaking tags into line feeds before the last pattern
    // deletes the remaining tags.
    text.replace(re(R"((?i)<br\s*/?>)"), QStringLiteral("\n"));
    text.replace(re(R"((?i)</p\s*>)"), QStringLiteral("\n\n"));
    text.replace(re(R"((?i)</div\s*>)"), QStringLiteral("\n"));
    text.replace(re(R"(<[^>]+>)"), QString());
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // The lines below decode what this one uncovers, so &amp;lt; ends as <. The space entity was
    // handled earlier, so &amp;nbsp; stops at &nbsp;.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    QList<uint> kept;
    // Goes by code points, since half of a surrogate pair does not show the category of the
    // character. Format characters are dropped without exception, joiners and flag tags included.
    for (uint c : text.toUcs4()) {
        const auto category = QChar::category(char32_t(c));
        if (c == 0x0B || c == 0x0C || c == 0x85)
            c = '\n';
        else if ((category == QChar::Other_Control || category == QChar::Other_Format) && c != '\t' && c != '\n')
            continue;
        kept.append(c);
    }
    text = QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const auto trim = [](QString t, bool newlines) {
        const auto trimmed = [&](QChar c) {
            // Within several lines only tabs and space separators are trimmed, U+00A0 and U+3000
            // among them, so a U+2028 at the end of a line survives.
            return newlines ? c.isSpace() : (c == QLatin1Char('\t') || c.category() == QChar::Separator_Space);
        };
        while (!t.isEmpty() && trimmed(t.front()))
            t.remove(0, 1);
        while (!t.isEmpty() && trimmed(t.back()))
            t.chop(1);
        return t;
    };
    if (!multiline) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(re(" {2,}"), QStringLiteral(" "));
        return trim(text, true);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // Trimming comes before blank lines are merged, so that a line holding only a tab counts as
    // blank: b\n\t\n\nc gives b\n\nc.
    for (QString& line : lines)
        line = trim(line.replace(re(" {2,}"), QStringLiteral(" ")), false);
    text = lines.join(QLatin1Char('\n'));
    // One pass does not look again at its own result: five line feeds become four, then three,
    // then two.
    while (text.contains(QLatin1String("\n\n\n")))
        text.replace(QLatin1String("\n\n\n"), QLatin1String("\n\n"));
    return text;
}

TEST(WebCVTextNormalization, OnePassStepsMatchThePatterns)
{
    // Nested, unclosed and mismatched tags, stray brackets and runs of blank lines are where a
    // single pass could part from the patterns. The long s, U+017F, folds to s, so the pattern
    // that ignores case takes it for a style tag.
    const char* cases[] = {
        "a<style>x</style>b",
        "a<STYLE media=\"x\">x\ny</StYlE>b",
        "<style>a</style><style>b</style>c",
        "<style>never closed",
        "<style<style>x</style>",
        "<style>x</script>y</style>z",
        "<script>x</style>y</script>z",
        "<styles>x</style>y",
        "<scriptx>x</script>",
        "<style>x</style >y</style>z",
        "<style>a<style>b</style>c</style>d",
        "<style x=\"a>b\">c</style>d",
        "<style",
        "<style>",
        "</style><style>",
        "<\xC5\xBFtyle>long s</style>x",
        "<\xC4\xB0script>dotted</script>x",
        "<style>open<script>x</script>y",
        "<script>a</script><style>b</style><script>c",
        "<<style>>x</style>>",
        "a<>b<<>>c<<x>d<",
        "x<b\ny>z<",
        "<a<b<c",
        "a>b<c>d",
        "<>",
        "a\n\n\n\nb\n\n\n\n\nc\n\n",
        "\n\n\n",
        "  a  \n\n\n\n  b \xC2\xA0\n\t\n\nc",
        "x\xE2\x80\xA8y\xF0\x9D\x90\x80\xE3\x80\x80",
        "a\vb\fc\xC2\x85" "d\xE2\x80\xA9e\r\n\xE2\x80\xA8f",
        "\xE3\x80\x80 a \xE3\x80\x80",
        "plain text",
    };
    for (const char* c : cases) {
        const QString input = QString::fromUtf8(c);
        for (bool multiline : {false, true})
            EXPECT_EQ(webCVPlainText(input, multiline), referencePlainText(input, multiline)) << c << multiline;
        // Holds in one direction only: a tag means loss, but text without a tag can still lose an
        // invisible character.
        if (QRegularExpression(QStringLiteral("<[^>]+>")).match(input).hasMatch())
            EXPECT_TRUE(webCVIsLossy(input)) << c;
    }
}

}  // namespace
}  // namespace quorvane
