/*
 * Exercises ArtworkValidationPolicy through three tables: word and character counts, the fields an
 * artwork needs to be complete, and the cleaning of typed decimal numbers. Each table row is
 * independent, and the policy is a const object without any setup, so rows can be added or
 * reordered freely. A failing row names itself through its trace or message.
 */
#include "model/TextStats.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

using namespace quorvane;

TEST(TextStats, CountsWordsAndGraphemeClusters)
{
    struct Case {
        QString text;
        qint64 words;
        qint64 characters;
    };
    // Characters are counted after trimming the ends, while inner spaces all count: "hello
    // world" is 5 + 3 + 5 = 13. Text of white space alone therefore counts 0.
    const Case cases[] = {
        {QStringLiteral("  hello   world \n"), 2, 13},
        {QString(), 0, 0},
        {QStringLiteral(" \t\n\u2028 "), 0, 0},
        {QStringLiteral("e\u0301te\u0301"), 1, 3},                  // combining accents count once
        {QStringLiteral("😀 👍🏽 👨‍👩‍👧"), 3, 5},                       // emoji, modifier, ZWJ family
        {QStringLiteral("🇫🇷🇮🇹"), 1, 2},                            // two flags
        {QStringLiteral("a\r\nb"), 2, 3},                            // CR LF is one character
        {QStringLiteral("a\u00a0b\u3000c\u0085d"), 4, 7},           // wide and no-break spaces separate words
        {QStringLiteral("one,two"), 1, 7},
    };
    const ArtworkValidationPolicy policy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(policy.textStats(c.text), (TextStats{c.words, c.characters}));
    }
}

TEST(TextStats, CompletenessNeedsImageTitleYearWidthHeight)
{
    Artwork base;
    base.imagePath = QString();  // present though empty
    base.title = QStringLiteral("Untitled");
    base.year = QStringLiteral("2024");
    base.artworkWidth = QStringLiteral("10");
    base.artworkHeight = QStringLiteral("20");
    const ArtworkValidationPolicy policy;
    EXPECT_TRUE(policy.isComplete(base));

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(Artwork&);
    };
    // White space alone counts as missing for the texts, whereas the image only has to be present.
    const Case incomplete[] = {
        {"no image", [](Artwork& a) { a.imagePath.reset(); }},
        {"blank title", [](Artwork& a) { a.title = QStringLiteral("   "); }},
        {"no year", [](Artwork& a) { a.year.clear(); }},
        {"blank width", [](Artwork& a) { a.artworkWidth = QStringLiteral("\n"); }},
        {"no height", [](Artwork& a) { a.artworkHeight.clear(); }},
    };
    for (const Case& c : incomplete) {
        // A fresh copy per row leaves exactly one requirement unmet, so no other gap can hide a
        // check that is missing.
        Artwork a = base;
        c.change(a);
        EXPECT_FALSE(policy.isComplete(a)) << c.name;
    }
    Artwork optional = base;
    optional.medium.clear();
    optional.artworkDepth.clear();
    optional.status.reset();
    EXPECT_TRUE(policy.isComplete(optional));
}

TEST(TextStats, DecimalTextCleaning)
{
    struct Case {
        QString text;
        // False cleans without rounding or dropping zeros, so "12.00" stays; true gives the final
        // form, "12".
        bool finalize;
        QString expected;
    };
    // Beyond the range of a double, unlike the 25 digits below, which fit its range but not its
    // precision.
    const QString hundredsOfDigits(400, QLatin1Char('9'));
    const QString twentyFiveDigits = QStringLiteral("1234567890123456789012345");
    // Cleaning drops other characters, turns the comma into a point and keeps only the first
    // point, so "1.2.3" becomes "1.23". Finalizing then rounds to two decimals and removes
    // trailing zeros. Rounding sees the binary value: 1.005 is stored slightly below the half and
    // gives "1", while 2.345 is stored slightly above and gives "2.35". The largest 64-bit integer
    // must keep its last digit, which a trip through double would turn from 7 into 8.
    const Case cases[] = {
        {QStringLiteral(" 12,5 cm"), false, QStringLiteral("12.5")},
        {QStringLiteral(" 12,5 cm"), true, QStringLiteral("12.5")},
        {QStringLiteral("1.2.3"), false, QStringLiteral("1.23")},
        {QStringLiteral(","), false, QString()},
        {QStringLiteral(","), true, QString()},
        {QStringLiteral("abc"), true, QString()},
        {QStringLiteral("12.50"), true, QStringLiteral("12.5")},
        {QStringLiteral("12.00"), true, QStringLiteral("12")},
        {QStringLiteral("12.00"), false, QStringLiteral("12.00")},
        {QStringLiteral("12."), true, QStringLiteral("12")},
        {QStringLiteral(".5"), true, QStringLiteral("0.5")},
        {QStringLiteral("2.345"), true, QStringLiteral("2.35")},
        {QStringLiteral("0.004"), true, QStringLiteral("0")},
        {QStringLiteral("1.005"), true, QStringLiteral("1")},
        {QStringLiteral("0.333"), true, QStringLiteral("0.33")},
        {QStringLiteral("-5"), true, QStringLiteral("5")},            // the sign is not a number character
        {QStringLiteral("1e5"), true, QStringLiteral("15")},          // neither is the exponent letter
        {QStringLiteral("inf"), true, QString()},
        // Number characters of other scripts are kept but do not read as a number.
        {QStringLiteral("١٢"), false, QStringLiteral("١٢")},
        {QStringLiteral("١٢"), true, QStringLiteral("١٢")},
        {QStringLiteral("½"), true, QStringLiteral("½")},
        // Too large for an integer: kept as typed.
        {hundredsOfDigits, true, hundredsOfDigits},
        {hundredsOfDigits + QStringLiteral(".5"), true, hundredsOfDigits + QStringLiteral(".5")},
        {twentyFiveDigits, true, twentyFiveDigits},
        {QStringLiteral("9223372036854775807"), true, QStringLiteral("9223372036854775807")},
        {QStringLiteral("123456789012.345"), true, QStringLiteral("123456789012.35")},
    };
    const ArtworkValidationPolicy policy;
    for (const Case& c : cases) {
        // Cut to 40 characters so that the rows with hundreds of digits don't flood the failure
        // output.
        SCOPED_TRACE(c.text.left(40).toStdString() + (c.finalize ? " final" : ""));
        EXPECT_EQ(policy.normalizedDecimalText(c.text, c.finalize), c.expected);
    }
}
