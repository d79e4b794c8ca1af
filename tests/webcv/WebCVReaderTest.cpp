/*
 * Checks how the bytes of a CV file are read into an envelope, and which error or issues come out.
 * Most tests build JSON with webCVFile and webCVObject, spoil one aspect of it and pass it to
 * readError, which turns the thrown error into a value to compare. The cases also fix which
 * failure wins when several apply: size comes before syntax, syntax before duplicates and depth,
 * and depth before the shape of the envelope. The last two tests look at the result of a
 * successful read and at the helpers for key order and content.
 */
#include "webcv/WebCVReader.h"

#include "WebCVTestFiles.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvane {
namespace {

using test::webCVFile;
using test::webCVObject;
using Kind = WebCVImportError::Kind;

// Gives nullopt when the read succeeds. The envelope is dropped, so tests that need it call
// readWebCVEnvelope themselves. Exceptions of other types pass through and fail the running test.
std::optional<WebCVImportError> readError(const QByteArray& data)
{
    try {
        readWebCVEnvelope(data);
    } catch (const WebCVImportError& e) {
        return e;
    }
    return std::nullopt;
}

// Empty arrays nested inside "metadata" so that the innermost one lies
// `levelsBelowEnvelope` levels below the envelope.
QByteArray nestedInMetadata(int levelsBelowEnvelope)
{
    // The metadata object is level 1 and the array under "deep" is level 2, so n arrays end at
    // level n + 1: 128 levels take 127 arrays. The argument must be at least 2, or "deep" is left
    // without a value.
    const int arrays = levelsBelowEnvelope - 1;
    QByteArray nested = QByteArray(arrays, '[') + QByteArray(arrays, ']');
    return webCVFile(QStringLiteral("{}"), webCVObject(), {{"metadata", "{\"deep\":" + QString::fromLatin1(nested) + "}"}});
}

struct ErrorCase {
    const char* name;
    QByteArray data;
    // nullopt means that the file must be read without an error.
    std::optional<WebCVImportError> expected;
};

// Keys are compared after escapes are decoded and with composed and decomposed accents taken as
// equal; the error carries the spelling of the later key. The value of schemaVersion counts, not
// its notation: 1, 1.0 and 1e0 pass, while 2 and the string "1" fail. A number as large as 1e400
// is refused there but accepted inside metadata.
TEST(WebCVReader, ErrorsOfTheReadingPhase)
{
    // Faults in the four required members, and an array at top level, share this one text.
    // Optional members of a wrong type are reported under their own name, such as "toolStarted".
    const QString envelopeFailure = QStringLiteral("kind/schemaVersion/details/cv");
    const QByteArray valid = webCVFile();
    // A zero byte after each ASCII byte gives the same file as UTF-16, little-endian and without a
    // byte-order mark.
    const QByteArray utf16 = [&] {
        QByteArray out;
        for (char c : valid) {
            out.append(c);
            out.append('\0');
        }
        return out;
    }();

    // webCVFile encodes its text as UTF-8, so the first accent row writes '@' and swaps it for the
    // raw byte E9 afterwards. It also writes members sorted by key, which puts details before
    // metadata; the row with a repeated "a" and 200 nested arrays therefore meets the duplicate
    // first. A scalar counts as a level of its own: 126 arrays under "d" put the 1 at level 128,
    // and 127 arrays put it at 129.
    const ErrorCase cases[] = {
        {"valid", valid, std::nullopt},
        {"surrounding white space", " \t\r\n" + valid + "\n\r\t ", std::nullopt},
        {"byte-order mark", "\xEF\xBB\xBF" + valid, WebCVImportError::invalidJSON()},
        {"form feed before", "\f" + valid, WebCVImportError::invalidJSON()},
        {"utf-16", utf16, WebCVImportError::invalidJSON()},
        {"latin-1 accent", webCVFile("{\"firstName\":\"Ren@\"}").replace('@', '\xE9'), WebCVImportError::invalidJSON()},
        {"latin-1 accent in raw bytes", QByteArray("{\"details\":\"Ren\xE9\"}"), WebCVImportError::invalidJSON()},
        {"encoded surrogate", QByteArray("{\"a\":\"\xED\xA0\x80\"}"), WebCVImportError::invalidJSON()},
        {"overlong slash", QByteArray("{\"a\":\"\xC0\xAF\"}"), WebCVImportError::invalidJSON()},
        {"empty", QByteArray(), WebCVImportError::invalidJSON()},
        {"top-level string", QByteArray("\"quorvane\""), WebCVImportError::invalidJSON()},
        {"top-level number", QByteArray("1"), WebCVImportError::invalidJSON()},
        {"truncated object", valid.left(valid.size() - 1), WebCVImportError::invalidJSON()},
        {"trailing bytes", valid + "x", WebCVImportError::invalidJSON()},
        {"two values", valid + valid, WebCVImportError::invalidJSON()},
        {"NUL after", valid + QByteArray(1, '\0'), WebCVImportError::invalidJSON()},
        {"junk after NUL", valid + QByteArray(1, '\0') + "anything", WebCVImportError::invalidJSON()},
        {"second envelope after NUL", valid + QByteArray(1, '\0') + valid, WebCVImportError::invalidJSON()},
        {"NUL before", QByteArray(1, '\0') + valid, WebCVImportError::invalidJSON()},
        {"NUL between members", QByteArray(valid).insert(1, '\0'), WebCVImportError::invalidJSON()},
        {"escaped NUL in a string", webCVFile("{\"a\":\"x\\u0000y\"}"), std::nullopt},
        {"huge number in metadata", webCVFile("{}", webCVObject(), {{"metadata", "{\"n\":1e400,\"m\":-1e999}"}}),
         std::nullopt},
        {"tiny number in a detail", webCVFile("{\"firstName\":1e-400}"), std::nullopt},
        {"huge schemaVersion", webCVFile("{}", webCVObject(), {{"schemaVersion", "1e400"}}),
         WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"leading zero", webCVFile("{\"a\":01}"), WebCVImportError::invalidJSON()},
        {"bare minus", webCVFile("{\"a\":-}"), WebCVImportError::invalidJSON()},
        {"fraction without digits", webCVFile("{\"a\":1.}"), WebCVImportError::invalidJSON()},
        {"exponent without digits", webCVFile("{\"a\":1e+}"), WebCVImportError::invalidJSON()},
        {"plus sign", webCVFile("{\"a\":+1}"), WebCVImportError::invalidJSON()},
        {"truncated literal", webCVFile("{\"a\":tru}"), WebCVImportError::invalidJSON()},
        {"bad escape", webCVFile("{\"a\":\"\\x\"}"), WebCVImportError::invalidJSON()},
        {"short unicode escape", webCVFile("{\"a\":\"\\u12\"}"), WebCVImportError::invalidJSON()},
        {"lone low surrogate", webCVFile("{\"a\":\"\\udc00\"}"), WebCVImportError::invalidJSON()},
        {"escaped surrogate pair", webCVFile("{\"a\":\"\\ud83d\\ude00\"}"), std::nullopt},
        {"missing colon", webCVFile("{\"a\" 1}"), WebCVImportError::invalidJSON()},
        {"trailing comma in array", webCVFile("{\"a\":[1,]}"), WebCVImportError::invalidJSON()},
        {"empty key", webCVFile("{\"\":[{},[]]}"), std::nullopt},
        {"lone escaped surrogate", webCVFile("{\"a\":\"\\ud800\"}"), WebCVImportError::invalidJSON()},
        {"raw control in string", webCVFile("{\"a\":\"x\ty\"}"), WebCVImportError::invalidJSON()},
        {"comment", webCVFile("{/* c */}"), WebCVImportError::invalidJSON()},
        {"NaN", webCVFile("{}", webCVObject(), {{"schemaVersion", "NaN"}}), WebCVImportError::invalidJSON()},
        {"duplicate kind", QByteArray("{\"kind\":\"quorvane.cv-session\",\"kind\":\"x\"}"),
         WebCVImportError::duplicateKey("kind")},
        {"duplicate via escape", webCVFile("{\"email\":\"a\",\"\\u0065mail\":\"b\"}"),
         WebCVImportError::duplicateKey("email")},
        {"duplicate NFC then NFD", webCVFile("{\"caf\xC3\xA9\":\"a\",\"cafe\xCC\x81\":\"b\"}"),
         WebCVImportError::duplicateKey(QString::fromUtf8("cafe\xCC\x81"))},
        {"duplicate NFD then NFC", webCVFile("{\"cafe\xCC\x81\":\"a\",\"caf\xC3\xA9\":\"b\"}"),
         WebCVImportError::duplicateKey(QString::fromUtf8("caf\xC3\xA9"))},
        {"duplicate inside a CV entry", webCVFile("{}", webCVObject({{"press", "[{},{\"year\":\"1\",\"year\":\"2\"}]"}})),
         WebCVImportError::duplicateKey("year")},
        {"same key in sibling objects", webCVFile("{}", webCVObject({{"press", "[{\"year\":\"1\"},{\"year\":\"2\"}]"}})),
         std::nullopt},
        {"depth 128", nestedInMetadata(128), std::nullopt},
        {"depth 129", nestedInMetadata(129), WebCVImportError::tooDeep()},
        {"scalar 128 levels below", webCVFile("{}", webCVObject(),
                                       {{"metadata", "{\"d\":" + QString(126, '[') + "1" + QString(126, ']') + "}"}}),
         std::nullopt},
        {"scalar 129 levels below", webCVFile("{}", webCVObject(),
                                       {{"metadata", "{\"d\":" + QString(127, '[') + "1" + QString(127, ']') + "}"}}),
         WebCVImportError::tooDeep()},
        {"first of duplicate and depth wins", webCVFile("{\"a\":1,\"a\":2}", webCVObject(), {{"metadata", "{\"d\":" + QString(200, '[') + QString(200, ']') + "}"}}),
         WebCVImportError::duplicateKey("a")},
        {"syntax error beats earlier duplicate", QByteArray("{\"a\":1,\"a\":2,}"), WebCVImportError::invalidJSON()},
        {"top-level array", QByteArray("[1,2]"), WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"missing cv", webCVFile("{}", ""), WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"missing kind", webCVFile("{}", webCVObject(), {{"kind", ""}}), WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"wrong kind", webCVFile("{}", webCVObject(), {{"kind", "\"quorvane.cv\""}}),
         WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"details is an array", webCVFile("[]"), WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"cv is null", webCVFile("{}", "null"), WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"schemaVersion 1", webCVFile("{}", webCVObject(), {{"schemaVersion", "1"}}), std::nullopt},
        {"schemaVersion 1.0", webCVFile("{}", webCVObject(), {{"schemaVersion", "1.0"}}), std::nullopt},
        {"schemaVersion 1e0", webCVFile("{}", webCVObject(), {{"schemaVersion", "1e0"}}), std::nullopt},
        {"schemaVersion \"1\"", webCVFile("{}", webCVObject(), {{"schemaVersion", "\"1\""}}),
         WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"schemaVersion true", webCVFile("{}", webCVObject(), {{"schemaVersion", "true"}}),
         WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"schemaVersion 2", webCVFile("{}", webCVObject(), {{"schemaVersion", "2"}}),
         WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"schemaVersion missing", webCVFile("{}", webCVObject(), {{"schemaVersion", ""}}),
         WebCVImportError::invalidEnvelope(envelopeFailure)},
        {"toolStarted 1", webCVFile("{}", webCVObject(), {{"toolStarted", "1"}}), WebCVImportError::invalidEnvelope("toolStarted")},
        {"exportedAt null", webCVFile("{}", webCVObject(), {{"exportedAt", "null"}}), WebCVImportError::invalidEnvelope("exportedAt")},
        {"metadata string", webCVFile("{}", webCVObject(), {{"metadata", "\"x\""}}), WebCVImportError::invalidEnvelope("metadata")},
        {"_meta array", webCVFile("{}", webCVObject(), {{"_meta", "[]"}}), WebCVImportError::invalidEnvelope("_meta")},
        {"exportId object", webCVFile("{}", webCVObject(), {{"exportId", "{}"}}), WebCVImportError::invalidEnvelope("exportId")},
    };
    for (const auto& c : cases) {
        const auto error = readError(c.data);
        // Ends the test at the first row where just one side has an error, because the comparisons
        // below dereference both.
        ASSERT_EQ(error.has_value(), c.expected.has_value()) << c.name << (error ? std::string(": ") + error->what() : "");
        if (error) {
            EXPECT_EQ(*error, *c.expected) << c.name << ": " << error->what();
            // Compared separately, so that the check of the payload, such as the name of a
            // repeated key, does not depend on what operator== covers.
            EXPECT_EQ(error->payload(), c.expected->payload()) << c.name;
        }
    }
}

TEST(WebCVReader, SizeLimitIsCheckedBeforeParsing)
{
    // Exactly the limit: a valid file padded with trailing spaces.
    QByteArray exact = webCVFile();
    // JSON allows white space after the value, so the padding changes the size and leaves the file
    // valid.
    exact.append(QByteArray(kWebCVMaximumFileSize - exact.size(), ' '));
    ASSERT_EQ(exact.size(), 10485760);
    EXPECT_NO_THROW(readWebCVEnvelope(exact));

    // One byte more is refused as too large, although it is also invalid JSON.
    const auto error = readError(exact + "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::tooLarge);
}

TEST(WebCVReader, HostileNestingIsRefusedWithoutBuildingIt)
{
    // A million levels: a recursive parser or a document tree would overflow the stack.
    const int levels = 1'000'000;
    // Two million bytes stay well under the limit of 10485760, so the size check cannot answer
    // first. An array at top level is also an invalid envelope; expecting tooDeep shows that depth
    // is judged before that.
    QByteArray nested = QByteArray(levels, '[') + QByteArray(levels, ']');
    const auto error = readError(nested);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::tooDeep);
    // Broken at the far end: the syntax check comes first.
    nested.chop(1);
    EXPECT_EQ(readError(nested)->kind(), Kind::invalidJSON);
}

// Extra envelope members do not fail the read but come back as issues sorted by key, with upper
// case and the underscore before lower case. An unknown member gives two blocking issues, for
// identity and for cv, even when its value is null as with "Zeta". A known transport member gives
// a single one for information.
TEST(WebCVReader, EnvelopeIssuesInKeyOrder)
{
    const auto envelope = readWebCVEnvelope(webCVFile("{\"firstName\":\"A\"}", webCVObject(),
                                                      {{"toolStarted", "false"},
                                                       {"language", "\"fr\""},
                                                       {"_meta", "{\"a\":[1]}"},
                                                       {"Zeta", "null"},
                                                       {"exportedAt", "\"2024-01-01\""}}));
    using Severity = WebCVImportIssue::Severity;
    const QList<WebCVImportIssue> expected = {
        {WebCVImportGroup::identity, "Zeta", "unknownEnvelopeBusinessField", Severity::blocking},
        {WebCVImportGroup::cv, "Zeta", "unknownEnvelopeBusinessField", Severity::blocking},
        {WebCVImportGroup::transport, "_meta", "transportNotImported", Severity::information},
        {WebCVImportGroup::transport, "exportedAt", "transportNotImported", Severity::information},
        {WebCVImportGroup::identity, "language", "unknownEnvelopeBusinessField", Severity::blocking},
        {WebCVImportGroup::cv, "language", "unknownEnvelopeBusinessField", Severity::blocking},
        {WebCVImportGroup::transport, "toolStarted", "transportNotImported", Severity::information},
    };
    EXPECT_EQ(envelope.issues, expected);
    ASSERT_NE(envelope.details.member("firstName"), nullptr);
    EXPECT_EQ(envelope.details.member("firstName")->string, QStringLiteral("A"));
    // webCVObject writes twelve sections, and the read keeps them as keys although they are empty.
    EXPECT_EQ(envelope.cv.keys.size(), 12u);
}

TEST(WebCVReader, ScalarOrderAndContent)
{
    // Z is 5A, the underscore 5F and a 61, so this order differs from one that ignores case.
    EXPECT_TRUE(webCVScalarLess("Z", "_"));
    EXPECT_TRUE(webCVScalarLess("_", "a"));
    EXPECT_TRUE(webCVScalarLess("ab", "b"));
    EXPECT_TRUE(webCVScalarLess("a", "ab"));
    // U+FF21 sorts before U+1F600, although its UTF-16 unit is larger than a surrogate.
    EXPECT_TRUE(webCVScalarLess(QString::fromUtf8("\xEF\xBC\xA1"), QString::fromUtf8("\xF0\x9F\x98\x80")));
    // The same pair reversed. The emoji starts with the unit D83D, which is less than FF21, so a
    // comparison by UTF-16 units would answer true here.
    EXPECT_FALSE(webCVScalarLess(QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\xA1")));

    // One member for each kind of value. Empty text, an empty array or object and null have no
    // content; a space, 0, false and [0] do. The check does not look inside a value: {"x":null}
    // has content although its only member is null.
    const auto envelope = readWebCVEnvelope(webCVFile(
        "{\"a\":\"\",\"b\":\" \",\"c\":[],\"d\":[0],\"e\":{},\"f\":{\"x\":null},\"g\":0,\"h\":false,\"i\":null}"));
    const auto& d = envelope.details;
    EXPECT_FALSE(webCVHasContent(d.member("a")));
    EXPECT_TRUE(webCVHasContent(d.member("b")));
    EXPECT_FALSE(webCVHasContent(d.member("c")));
    EXPECT_TRUE(webCVHasContent(d.member("d")));
    EXPECT_FALSE(webCVHasContent(d.member("e")));
    EXPECT_TRUE(webCVHasContent(d.member("f")));
    EXPECT_TRUE(webCVHasContent(d.member("g")));
    EXPECT_TRUE(webCVHasContent(d.member("h")));
    EXPECT_FALSE(webCVHasContent(d.member("i")));
    // A key that the object does not hold counts as empty too, so the result of member can be
    // passed on without a test.
    EXPECT_FALSE(webCVHasContent(d.member("absent")));
}

}  // namespace
}  // namespace quorvane
