/*
 * Builds small JSON documents with the shared test helpers, runs them through makeWebCVImportPlan
 * and checks the plan that comes back: its issues, its preview rows, the proposed details and CV,
 * and whether identity and CV may be replaced. The helpers below look up issues and rows by path,
 * so a test names a place such as details.zipcode and compares what was reported there. Lists are
 * compared with their order, because the order of issues and rows is part of the expected result.
 * Structural errors, such as a section that is not an array, are expected to throw
 * WebCVImportError instead of returning a plan.
 */
#include "webcv/WebCVImportPlanning.h"
#include "webcv/WebCVReader.h"

#include "WebCVTestFiles.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace quorvane {
namespace {

using test::webCVFile;
using test::webCVObject;
using Severity = WebCVImportIssue::Severity;
using Group = WebCVImportGroup;

// Passed in as the current year, so the birth year limit does not move with the clock: 2025 is
// accepted and 2026 is refused in DetailRules.
constexpr int kYear = 2025;

// AbsentDetailsAndPostalCode depends on the postal code and the email being non-empty: a file
// without these keys must keep "75001" but clear the email.
ArtistDetails currentDetails()
{
    ArtistDetails d;
    d.firstName = "Current";
    d.zipcode = "75001";
    d.email = "old@example.com";
    return d;
}

// The current CV is empty here, so entries in a proposed CV can only come from the file. Errors
// thrown by the planner pass through to the caller.
WebCVImportPlan plan(const QByteArray& data, const ArtistDetails& details = currentDetails())
{
    return makeWebCVImportPlan(data, details, CVData{}, kYear);
}

// Matches the whole path and keeps the plan's order. An issue at cv.press[0].year is therefore not
// returned for cv.press.
QList<WebCVImportIssue> issuesAt(const WebCVImportPlan& p, const QString& path)
{
    QList<WebCVImportIssue> out;
    for (const auto& issue : p.issues) {
        if (issue.path == path)
            out.append(issue);
    }
    return out;
}

// Codes come back in the order they were reported, so an expected list with the right codes in
// another order fails.
QStringList codesAt(const WebCVImportPlan& p, const QString& path)
{
    QStringList codes;
    for (const auto& issue : issuesAt(p, path))
        codes.append(issue.code);
    return codes;
}

// An empty optional means that the plan has no row for the path, which differs from a row whose
// proposed text is empty. The tests use this to tell a value of the wrong type from an absent key.
std::optional<WebCVImportFieldPreview> rowAt(const WebCVImportPlan& p, const QString& path)
{
    for (const auto& row : p.fields) {
        if (row.path == path)
            return row;
    }
    return std::nullopt;
}

// Turns text into a JSON string literal. Only backslash, quote, line feed, carriage return and tab
// are escaped, so other control characters would go into the JSON unescaped.
QString quoted(const QString& text)
{
    QString out = text;
    // Backslashes must be doubled first. If quotes went first, a\"b would have its new backslash
    // doubled as well, and the quote after it would end the JSON string early.
    out.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t");
    return "\"" + out + "\"";
}

// Woman artist (one emoji of four scalars joined by U+200D) and a Persian word with U+200C.
const QString kWomanArtist = QString::fromUcs4(U"\U0001F469\U0001F3FD\u200D\U0001F3A8");
// U+200C must survive normalization here, while the zero-width space U+200B in the "zero-width
// space" case is removed and reported as lossy.
const QString kPersianWord = QString::fromUcs4(U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");

// One detail key with one value, and what the plan must say about it. The proposed text is checked
// against the details even when no row is expected.
struct DetailCase {
    const char* name;
    // The key as written in the file. It also forms the issue path "details." + key, even where
    // the ArtistDetails field has another name.
    QString key;
    QString json;  // the value as JSON text
    QString proposed;
    // The complete list of codes at this path, in order. An empty list means that nothing at all
    // may be reported there.
    QStringList codes;
    // False for JSON values that are not strings: these get an issue but no preview row, and their
    // proposed text is empty.
    bool hasRow = true;
};

// Runs one file per case with a single detail key, then checks the issues, the preview row, the
// stored field and whether identity may still be replaced.
TEST(WebCVImportPlan, DetailRules)
{
    // The current year is itself valid, so the accepted range runs from 1850 to 2025, both ends
    // included.
    const QString upper = QString::number(kYear);
    // Length is checked twice, on the raw text and on the normalized text. 120 letters plus a
    // space are 121 raw characters, giving textTooLong, but 120 after trimming, so
    // normalizedTextTooLong is missing. Lengths count visible characters, not scalars: 159 letters
    // and the four-scalar emoji make 160 and pass, while 160 letters and the emoji make 161 and
    // fail.
    const DetailCase cases[] = {
        {"plain name", "firstName", "\"Anna\"", "Anna", {}},
        {"121 plain characters", "firstName", quoted(QString(121, 'a')), QString(121, 'a'),
         {"textTooLong", "normalizedTextTooLong"}},
        {"121 characters normalizing to 120", "firstName", quoted(QString(120, 'a') + " "), QString(120, 'a'),
         {"textTooLong", "normalizationPreview"}},
        {"120 characters of two scalars each", "firstName", quoted(QString(120, 'e').replace("e", QString::fromUtf8("e\xCC\x81"))),
         QString(120, 'e').replace("e", QString::fromUtf8("e\xCC\x81")), {}},
        {"markup", "firstName", "\"<b>Anna</b>\"", "Anna", {"lossyNormalization", "normalizationPreview"}},
        {"entities", "firstName", "\"&lt;b&gt;\"", "<b>", {"unstableNormalization", "normalizationPreview"}},
        {"zero-width space", "lastName", quoted(QString::fromUtf8("Do\xE2\x80\x8B" "e")), "Doe",
         {"lossyNormalization", "normalizationPreview"}},
        {"number", "birthYear", "1987", "", {"expectedString"}, false},
        {"null zipcode", "zipcode", "null", "", {"expectedString"}, false},
        {"empty zipcode", "zipcode", "\"\"", "", {}},
        {"birth year 1849", "birthYear", "\"1849\"", "1849", {"invalidBirthYear"}},
        {"birth year next year", "birthYear", quoted(QString::number(kYear + 1)), QString::number(kYear + 1), {"invalidBirthYear"}},
        {"birth year 1850", "birthYear", "\"1850\"", "1850", {}},
        {"birth year current", "birthYear", quoted(upper), upper, {}},
        {"birth year empty", "birthYear", "\"\"", "", {}},
        {"birth year 0987", "birthYear", "\"0987\"", "0987", {"invalidBirthYear"}},
        {"birth year padded", "birthYear", "\" 1987 \"", "1987", {"textTooLong", "normalizationPreview"}},
        {"birth year letters", "birthYear", "\"19a7\"", "19a7", {"invalidBirthYear"}},
        {"display mode Legal", "nameDisplayMode", "\"Legal\"", "Legal", {"invalidNameDisplayMode"}},
        {"display mode both", "nameDisplayMode", "\"both\"", "both", {}},
        {"website with path", "website", "\"https://example.com/work\"", "example.com",
         {"websiteWouldLoseContent", "normalizationPreview"}},
        {"website with scheme", "website", "\"https://example.com\"", "example.com", {"normalizationPreview"}},
        {"website trailing slash", "website", "\"example.com/\"", "example.com",
         {"websiteWouldLoseContent", "normalizationPreview"}},
        {"address keeps lines", "address", "\"1 Rue\\r\\nParis\"", "1 Rue\nParis", {"normalizationPreview"}},
        {"email 201", "email", quoted(QString(201, 'e')), QString(201, 'e'), {"textTooLong", "normalizedTextTooLong"}},
        {"phone 81", "phone", quoted(QString(81, '1')), QString(81, '1'), {"textTooLong", "normalizedTextTooLong"}},
        {"zipcode 41", "zipcode", quoted(QString(41, '1')), QString(41, '1'), {"textTooLong", "normalizedTextTooLong"}},
        {"artistName 161", "artistName", quoted(QString(161, 'x')), QString(161, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"artistName 160", "artistName", quoted(QString(160, 'x')), QString(160, 'x'), {}},
        {"artistName 159 and an emoji", "artistName", quoted(QString(159, 'x') + kWomanArtist), QString(159, 'x') + kWomanArtist, {}},
        {"artistName 160 and an emoji", "artistName", quoted(QString(160, 'x') + kWomanArtist), QString(160, 'x') + kWomanArtist,
         {"textTooLong", "normalizedTextTooLong"}},
        {"Persian word", "lastName", quoted(kPersianWord), kPersianWord, {}},
        {"address 501", "address", quoted(QString(501, 'x')), QString(501, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"website 501", "website", quoted(QString(501, 'x')), QString(501, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"display mode 501", "nameDisplayMode", quoted(QString(501, 'x')), QString(501, 'x'),
         {"textTooLong", "invalidNameDisplayMode", "normalizedTextTooLong"}},
        {"city 121", "currentCity", quoted(QString(121, 'x')), QString(121, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"country 121", "currentCountry", quoted(QString(121, 'x')), QString(121, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"birthPlace 121", "birthPlace", quoted(QString(121, 'x')), QString(121, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"birthCountry 121", "birthCountry", quoted(QString(121, 'x')), QString(121, 'x'), {"textTooLong", "normalizedTextTooLong"}},
        {"lastName 121", "lastName", quoted(QString(121, 'x')), QString(121, 'x'), {"textTooLong", "normalizedTextTooLong"}},
    };
    for (const auto& c : cases) {
        // The JSON value goes in unquoted, which lets a case supply null or a bare number as well
        // as a string.
        const auto p = plan(webCVFile("{" + quoted(c.key) + ":" + c.json + "}"));
        const QString path = "details." + c.key;
        EXPECT_EQ(codesAt(p, path), c.codes) << c.name;
        for (const auto& issue : issuesAt(p, path)) {
            // In this table normalizationPreview is the only code that merely informs. The other
            // codes block the identity group.
            const bool information = issue.code == "normalizationPreview";
            EXPECT_EQ(issue.severity, information ? Severity::information : Severity::blocking) << c.name << " " << issue.code.toStdString();
            EXPECT_EQ(issue.group, Group::identity);
        }
        const auto row = rowAt(p, path);
        EXPECT_EQ(row.has_value(), c.hasRow) << c.name;
        if (row) {
            EXPECT_EQ(row->proposed, c.proposed) << c.name;
            EXPECT_EQ(row->group, Group::identity);
        }
        // The file key currentCountry fills the field named country. The remaining keys share
        // their name with the field, so only this one needs translating before the lookup.
        const QString key = c.key == "currentCountry" ? "country" : c.key;
        const ArtistDetails& d = p.proposedDetails;
        // QMap::value returns an empty string for a missing key, so a detail left out of this map
        // would go unnoticed by cases that propose empty text.
        const QMap<QString, QString> fields = {
            {"firstName", d.firstName}, {"lastName", d.lastName}, {"artistName", d.artistName},
            {"nameDisplayMode", d.nameDisplayMode}, {"address", d.address}, {"zipcode", d.zipcode},
            {"currentCity", d.currentCity}, {"country", d.country}, {"website", d.website}, {"email", d.email},
            {"phone", d.phone}, {"birthYear", d.birthYear}, {"birthPlace", d.birthPlace}, {"birthCountry", d.birthCountry}};
        // A null zipcode proposes empty text although the current one is "75001". The existing
        // postal code is kept when the key is absent, not when its value has the wrong type.
        EXPECT_EQ(fields.value(key), c.proposed) << c.name;
        // The plan also carries an information issue about the preserved postal code when the case
        // leaves zipcode out. That issue does not block, so the codes of the tested path alone
        // decide the result.
        EXPECT_EQ(p.canReplaceIdentity(), c.codes.isEmpty() || c.codes == QStringList{"normalizationPreview"}) << c.name;
    }
}

// Covers a file that has no detail keys. Such a file still proposes a complete identity, so
// replacing identity overwrites fields the file never mentions, with the postal code as the
// exception.
TEST(WebCVImportPlan, AbsentDetailsAndPostalCode)
{
    const auto p = plan(webCVFile("{}"));
    // Absent keys propose empty text ("legal" for the display mode) with rows from empty to empty.
    EXPECT_EQ(p.proposedDetails.email, QString());
    EXPECT_EQ(rowAt(p, "details.email"), (WebCVImportFieldPreview{Group::identity, "details.email", QString(), QString()}));
    EXPECT_EQ(p.proposedDetails.nameDisplayMode, QStringLiteral("legal"));
    EXPECT_EQ(rowAt(p, "details.nameDisplayMode"),
              (WebCVImportFieldPreview{Group::identity, "details.nameDisplayMode", QString("legal"), "legal"}));
    // The postal code stays, with a row without original and an information issue.
    EXPECT_EQ(p.proposedDetails.zipcode, QStringLiteral("75001"));
    // A missing original tells the preserved postal code apart from the email row above, whose
    // original is present but empty. EqualityAndRawValues checks that the two compare as
    // different.
    EXPECT_EQ(rowAt(p, "details.zipcode"), (WebCVImportFieldPreview{Group::identity, "details.zipcode", std::nullopt, "75001"}));
    EXPECT_EQ(issuesAt(p, "details.zipcode"),
              (QList<WebCVImportIssue>{{Group::identity, "details.zipcode", "existingZipcodePreserved", Severity::information}}));
    // Also when the current postal code is empty.
    const auto empty = plan(webCVFile("{}"), ArtistDetails{});
    EXPECT_EQ(rowAt(empty, "details.zipcode")->original, std::nullopt);
    EXPECT_EQ(codesAt(empty, "details.zipcode"), QStringList{"existingZipcodePreserved"});
    // Replacing identity clears the email.
    EXPECT_EQ(p.selection(WebCVImportChoice::replace, WebCVImportChoice::keep).details.email, QString());

    // Fourteen rows in key order, then nothing else.
    QStringList paths;
    for (const auto& row : p.fields)
        paths.append(row.path);
    // Rows use the names of the file's keys, so the country appears as details.currentCountry.
    // Keys are sorted, which makes the order independent of the file.
    EXPECT_EQ(paths, (QStringList{"details.address", "details.artistName", "details.birthCountry", "details.birthPlace",
                                  "details.birthYear", "details.currentCity", "details.currentCountry", "details.email",
                                  "details.firstName", "details.lastName", "details.nameDisplayMode", "details.phone",
                                  "details.website", "details.zipcode"}));
}

// An unknown key blocks its group when content would be lost, as with "France", "x" or {"a":1}. An
// empty string, null or an empty array holds nothing to lose and only informs.
TEST(WebCVImportPlan, UnknownKeysAndIssueOrder)
{
    // The key "country" is unknown in a file although ArtistDetails has a field of that name. The
    // file must say currentCountry, so this value blocks instead of being imported.
    const QString details = R"({"country":"France","zz":"","aa":null,"firstName":"<i>A</i>"})";
    // The entry mixes an id of its own, an empty unknown key, a number where text is expected and
    // an unknown key with content, to show how these are reported side by side.
    const QString cv = webCVObject({{"notes", "[]"}, {"extra", "\"x\""},
                                    {"press", R"([{"id":5,"notes":"","year":2020,"title":"T","Zed":{"a":1}}])"}});
    const auto p = plan(webCVFile(details, cv, {{"exportLang", "\"fr\""}}));
    // Transport comes first, then identity, then the CV, with the note about generated identifiers
    // last. Within the details and within the entry, unknown keys precede problems with known
    // ones. Upper case sorts before lower case, so Zed stands before notes.
    const QList<WebCVImportIssue> expected = {
        {Group::transport, "exportLang", "transportNotImported", Severity::information},
        {Group::identity, "details.aa", "unknownBusinessField", Severity::information},
        {Group::identity, "details.country", "unknownBusinessField", Severity::blocking},
        {Group::identity, "details.zz", "unknownBusinessField", Severity::information},
        {Group::identity, "details.firstName", "lossyNormalization", Severity::blocking},
        {Group::identity, "details.firstName", "normalizationPreview", Severity::information},
        {Group::identity, "details.zipcode", "existingZipcodePreserved", Severity::information},
        {Group::cv, "cv.extra", "unknownBusinessField", Severity::blocking},
        {Group::cv, "cv.notes", "unknownBusinessField", Severity::information},
        {Group::cv, "cv.press[0].Zed", "unknownBusinessField", Severity::blocking},
        {Group::cv, "cv.press[0].notes", "unknownBusinessField", Severity::information},
        {Group::cv, "cv.press[0].year", "expectedString", Severity::blocking},
        {Group::cv, "cv.id", "nativeIDsGenerated", Severity::information},
    };
    EXPECT_EQ(p.issues, expected);
    // Stops the test when the entry is missing, since first() below needs a non-empty list.
    ASSERT_EQ(p.proposedCV.press.size(), 1);
    const CVEntry& entry = p.proposedCV.press.first();
    // The entry holds the full set of press fields, even those the file lacks, such as author and
    // outlet. The unknown keys Zed and notes are not carried over.
    EXPECT_EQ(entry.keys(), (QStringList{"author", "id", "outlet", "title", "url", "year"}));
    // The file's own id of 5 is dropped without an issue of its own, and a generated one takes its
    // place.
    EXPECT_NE(entry.value("id"), QStringLiteral("5"));
    // The number 2020 is not converted to text. The field stays empty, and the blocking issue is
    // what tells the user about it.
    EXPECT_EQ(entry.value("year"), QString());
    EXPECT_EQ(entry.value("title"), QStringLiteral("T"));
    // A value of the wrong type loses its row, while url, which the file does not mention, still
    // gets one.
    EXPECT_FALSE(rowAt(p, "cv.press[0].year"));
    EXPECT_TRUE(rowAt(p, "cv.press[0].url"));
}

// Checks the generated identifiers and the position of the rows in a plan with several entries.
TEST(WebCVImportPlan, EntriesGetNewDistinctIdentifiersInFileOrder)
{
    // The same entry is used twice, so nothing but the generated id can tell the two copies apart.
    // Equal content must not lead to equal identifiers or to merging.
    const QString entry = R"({"year":"2020","title":"Same","venue":"V","place":"P","country":"C"})";
    const auto p = plan(webCVFile("{}", webCVObject({{"soloExhibitions", "[" + entry + "," + entry + "]"},
                                                     {"representationEntries", R"([{"galleryName":"G"}])"}})));
    ASSERT_EQ(p.proposedCV.soloExhibitions.size(), 2);
    const QString a = p.proposedCV.soloExhibitions[0].value("id");
    const QString b = p.proposedCV.soloExhibitions[1].value("id");
    // The expected form is a UUID with upper-case hex digits and without braces.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(p.proposedCV.representationEntries.size(), 1);
    EXPECT_EQ(p.proposedCV.representationEntries[0].value("galleryName"), QStringLiteral("G"));
    EXPECT_EQ(p.proposedCV.representationEntries[0].value("website"), QString());
    // Rows: 14 details, then the CV section by section, entry by entry, field by field.
    ASSERT_EQ(p.fields.size(), 14 + 5 + 5 + 5);
    // Details take rows 0 to 13, so the first exhibition starts at 14, the second at 14 + 5 = 19
    // and the gallery at 24. Row 28 is the last of the 29.
    EXPECT_EQ(p.fields[14].path, QStringLiteral("cv.soloExhibitions[0].year"));
    EXPECT_EQ(p.fields[19].path, QStringLiteral("cv.soloExhibitions[1].year"));
    EXPECT_EQ(p.fields[24].path, QStringLiteral("cv.representationEntries[0].galleryName"));
    EXPECT_EQ(p.fields[28].path, QStringLiteral("cv.representationEntries[0].phone"));
    EXPECT_TRUE(p.canReplaceCV());
}

// Tries a field at its limit, one character over it, and with a line break inside.
TEST(WebCVImportPlan, CVFieldLimitsAndModes)
{
    // The limit is the largest accepted number of characters. The multiline flag says whether a
    // line break survives or becomes a space.
    struct Case {
        const char* section;
        const char* field;
        int limit;
        bool multiline;
    };
    const Case cases[] = {
        {"press", "url", 500, false},
        {"representationEntries", "website", 500, false},
        {"representationEntries", "email", 200, false},
        {"representationEntries", "phone", 80, false},
        {"representationEntries", "address", 2000, true},
        {"workExperiences", "roleResponsibilities", 2000, true},
        {"commissions", "materials", 2000, true},
        {"education", "year", 500, true},
        {"bibliography", "bookTitle", 500, true},
    };
    for (const auto& c : cases) {
        const QString path = QStringLiteral("cv.%1[0].%2").arg(c.section, c.field);
        const auto at = plan(webCVFile("{}", webCVObject({{c.section, "[{" + quoted(c.field) + ":" + quoted(QString(c.limit, 'x')) + "}]"}})));
        EXPECT_EQ(codesAt(at, path), QStringList()) << path.toStdString();
        // Normalization leaves a run of x unchanged, so one character too many is reported for
        // both the raw and the normalized text.
        const auto over = plan(webCVFile("{}", webCVObject({{c.section, "[{" + quoted(c.field) + ":" + quoted(QString(c.limit + 1, 'x')) + "}]"}})));
        EXPECT_EQ(codesAt(over, path), (QStringList{"textTooLong", "normalizedTextTooLong"})) << path.toStdString();
        // A fault in the CV blocks only the CV. Identity from the same file can still be replaced.
        EXPECT_FALSE(over.canReplaceCV());
        EXPECT_TRUE(over.canReplaceIdentity());
        // The JSON receives the escape \n, which the parser turns into a real line break. A
        // single-line field then shows "a b", a multiline one keeps both lines.
        const auto lines = plan(webCVFile("{}", webCVObject({{c.section, "[{" + quoted(c.field) + ":\"a\\nb\"}]"}})));
        EXPECT_EQ(rowAt(lines, path)->proposed, c.multiline ? QStringLiteral("a\nb") : QStringLiteral("a b")) << path.toStdString();
    }
}

// A section or entry of the wrong shape stops the whole plan with an exception, unlike a wrong
// value inside an entry, which becomes an issue.
TEST(WebCVImportPlan, MalformedSectionsThrow)
{
    // The second text in a pair is the path the error must carry. In [{},{},3,"x"] two elements
    // are wrong, and the error names the first of them, index 2.
    const std::pair<QString, QString> cases[] = {
        {webCVObject({{"bibliography", ""}}), "cv.bibliography"},
        {webCVObject({{"press", "{}"}}), "cv.press"},
        {webCVObject({{"press", "[{},{},3,\"x\"]"}}), "cv.press[2]"},
        {webCVObject({{"representationEntries", ""}, {"representation", "[]"}}), "cv.representationEntries"},
    };
    for (const auto& [cv, payload] : cases) {
        try {
            plan(webCVFile("{}", cv));
            // Without this line a plan that returned normally would let the case pass unnoticed.
            ADD_FAILURE() << "no error for " << payload.toStdString();
        } catch (const WebCVImportError& e) {
            EXPECT_EQ(e, WebCVImportError::invalidEnvelope(payload)) << e.what();
        }
    }
}

// A file whose values are already normalized must produce no issue in the identity group, and in
// the CV group only the note about generated identifiers.
TEST(WebCVImportPlan, CleanFileOnlyHasTransportAndIdentifierIssues)
{
    // In a raw string the \n stays a JSON escape, so the address has two lines after parsing. It
    // needs no preview issue, unlike the \r\n address in DetailRules.
    const QString details = QStringLiteral(
        R"({"firstName":"Anna","lastName":"Berg","artistName":"A. B.","nameDisplayMode":"both","address":"1 Rue\nParis",)"
        R"("zipcode":"75001","currentCity":"Paris","currentCountry":"France","website":"anna.example","email":"a@b.c",)"
        R"("phone":"+33 1","birthYear":"1980","birthPlace":"Lyon","birthCountry":"France"})");
    const auto p = plan(webCVFile(details, webCVObject({{"education", R"([{"year":"2004","majorDegree":"MFA"}])"}}),
                                  {{"toolStarted", "true"}, {"metadata", "{\"x\":[1,{\"y\":null}]}"}}));
    // The metadata value is nested and contains a null, yet it yields a single issue under its
    // top-level key.
    const QList<WebCVImportIssue> expected = {
        {Group::transport, "metadata", "transportNotImported", Severity::information},
        {Group::transport, "toolStarted", "transportNotImported", Severity::information},
        {Group::cv, "cv.id", "nativeIDsGenerated", Severity::information},
    };
    EXPECT_EQ(p.issues, expected);
    EXPECT_TRUE(p.canReplaceIdentity());
    EXPECT_TRUE(p.canReplaceCV());
    EXPECT_EQ(p.proposedDetails.country, QStringLiteral("France"));
    EXPECT_EQ(p.proposedDetails.address, QStringLiteral("1 Rue\nParis"));
    // The plan carries the current data unchanged next to the proposal, which selection() needs
    // when a group is kept.
    EXPECT_EQ(p.currentDetails, currentDetails());
    EXPECT_EQ(p.currentCV, CVData{});

    // Twelve empty sections and nothing else: one CV issue.
    const auto empty = plan(webCVFile("{}"));
    EXPECT_EQ(empty.proposedCV, CVData{});
    // Adds one for each issue in the CV group, as true counts as 1.
    int cvIssues = 0;
    for (const auto& issue : empty.issues)
        cvIssues += issue.group == Group::cv;
    EXPECT_EQ(cvIssues, 1);
}

// Fills a plan by hand, so the rules of selection() are tested without parsing a file. Changing
// p.issues is enough to change what is allowed.
TEST(WebCVImportPlan, SelectionFollowsBlockingIssues)
{
    WebCVImportPlan p;
    p.currentDetails.firstName = "Old";
    p.proposedDetails.firstName = "New";
    p.currentCV.press = {CVEntry{{"id", "old"}}};
    p.proposedCV.press = {CVEntry{{"id", "new"}}};
    using C = WebCVImportChoice;
    // Holds p by reference and so sees the issues added between calls. It tries the four
    // combinations of keep and replace against the two expected permissions.
    const auto check = [&](bool identityOk, bool cvOk) {
        for (C identity : {C::keep, C::replace}) {
            for (C cv : {C::keep, C::replace}) {
                // Keeping a group is allowed even when that group is blocked. Only replacing it
                // depends on the issues.
                const bool allowed = (identity == C::keep || identityOk) && (cv == C::keep || cvOk);
                if (!allowed) {
                    EXPECT_THROW(p.selection(identity, cv), WebCVImportError);
                    // EXPECT_THROW checks just the type of the exception, so a second call is
                    // needed to look at its kind.
                    try {
                        p.selection(identity, cv);
                    } catch (const WebCVImportError& e) {
                        EXPECT_EQ(e.kind(), WebCVImportError::Kind::incompatibleSelection);
                    }
                    continue;
                }
                const auto s = p.selection(identity, cv);
                EXPECT_EQ(s.replacesIdentity, identity == C::replace);
                EXPECT_EQ(s.replacesCV, cv == C::replace);
                EXPECT_EQ(s.details.firstName, identity == C::replace ? "New" : "Old");
                EXPECT_EQ(s.cv.press.first().value("id"), cv == C::replace ? "new" : "old");
            }
        }
    };
    check(true, true);
    p.issues = {{Group::transport, "exportId", "transportNotImported", Severity::information},
                {Group::identity, "details.x", "unknownBusinessField", Severity::information}};
    check(true, true);
    // A blocking issue in the transport group must not affect either choice, so the same check has
    // to pass again.
    p.issues.append({Group::transport, "x", "transportNotImported", Severity::blocking});
    check(true, true);
    p.issues.append({Group::cv, "cv.x", "unknownBusinessField", Severity::blocking});
    EXPECT_TRUE(p.canReplaceIdentity());
    EXPECT_FALSE(p.canReplaceCV());
    check(true, false);

    // An unrecognised envelope key blocks both groups.
    const auto unknown = plan(webCVFile("{}", webCVObject(), {{"language", "\"fr\""}}));
    EXPECT_FALSE(unknown.canReplaceIdentity());
    EXPECT_FALSE(unknown.canReplaceCV());
    EXPECT_NO_THROW(unknown.selection(C::keep, C::keep));
}

// A file with the given number of empty press entries. An empty entry still produces five rows,
// because absent fields get rows too.
QByteArray entries(int count)
{
    return webCVFile("{}", webCVObject({{"press", "[" + QStringList(count, "{}").join(",") + "]"}}));
}

// Covers the limits on the number of entries and on the number of values kept from a file. Passing
// either limit throws, while a single overlong field only blocks its group.
TEST(WebCVImportPlan, AbsurdlyLargeFilesAreRefusedOrBlocked)
{
    // The maximum itself must be accepted: 14 detail rows and five for each press entry.
    EXPECT_EQ(plan(entries(int(kWebCVMaximumEntries))).fields.size(), 14 + kWebCVMaximumEntries * 5);
    // Returns the error that planning threw, or nothing when it succeeded. An exception of another
    // type is not caught and fails the test.
    const auto refused = [](const QByteArray& data) -> std::optional<WebCVImportError> {
        try {
            plan(data);
        } catch (const WebCVImportError& e) {
            return e;
        }
        return std::nullopt;
    };
    EXPECT_EQ(refused(entries(int(kWebCVMaximumEntries) + 1)), WebCVImportError::invalidEnvelope("cv"));

    QStringList keys;
    // The loop includes the limit itself, so the object has exactly one key more than may be kept.
    for (int i = 0; i <= kWebCVMaximumKeptValues; ++i)
        keys.append(QStringLiteral("\"k%1\":0").arg(i));
    const QString object = "{" + keys.join(",") + "}";
    // The same object is refused in both places, but the error names the part where it was found:
    // details here, cv below.
    EXPECT_EQ(refused(webCVFile(object)), WebCVImportError::invalidEnvelope("details"));
    EXPECT_EQ(refused(webCVFile("{}", webCVObject({{"press", "[" + object + "]"}}))),
              WebCVImportError::invalidEnvelope("cv"));
    // Transport data is never kept, so its size does not count.
    EXPECT_NO_THROW(plan(webCVFile("{}", webCVObject(), {{"metadata", object}})));

    // The two files that froze the import: ten million bytes of empty entries, and
    // two million of opening style tags in one field, which is blocked as too long.
    EXPECT_EQ(refused(test::webCVEmptyEntriesFile(kWebCVMaximumFileSize)), WebCVImportError::invalidEnvelope("cv"));
    const auto styled = plan(test::webCVStyleTagsFile(2'000'000));
    EXPECT_TRUE(codesAt(styled, "details.address").contains("textTooLong"));
    EXPECT_FALSE(styled.canReplaceIdentity());
}

// Other tests compare whole issues, rows and errors, so their results mean something only if
// equality takes in the severity, a missing original and the payload of an error.
TEST(WebCVImportModel, EqualityAndRawValues)
{
    EXPECT_NE((WebCVImportIssue{Group::cv, "p", "c", Severity::information}),
              (WebCVImportIssue{Group::cv, "p", "c", Severity::blocking}));
    EXPECT_NE((WebCVImportFieldPreview{Group::cv, "p", std::nullopt, ""}),
              (WebCVImportFieldPreview{Group::cv, "p", QString(""), ""}));
    EXPECT_EQ((WebCVImportFieldPreview{Group::cv, "p", std::nullopt, ""}),
              (WebCVImportFieldPreview{Group::cv, "p", std::nullopt, ""}));
    EXPECT_EQ(WebCVImportError::duplicateKey("a"), WebCVImportError::duplicateKey("a"));
    EXPECT_NE(WebCVImportError::duplicateKey("a"), WebCVImportError::duplicateKey("b"));
    EXPECT_NE(WebCVImportError::invalidEnvelope("a"), WebCVImportError::duplicateKey("a"));
    EXPECT_EQ(WebCVImportError::tooDeep(), WebCVImportError::tooDeep());

    EXPECT_EQ(fromRaw<WebCVImportGroup>("identity"), Group::identity);
    EXPECT_EQ(fromRaw<WebCVImportGroup>("transport"), Group::transport);
    // Raw names are case-sensitive, and an unknown name gives no value instead of a default group.
    EXPECT_EQ(fromRaw<WebCVImportGroup>("Identity"), std::nullopt);
    // Goes through the listed groups, so a new group whose raw name does not convert back makes
    // this fail.
    for (auto group : allCases<WebCVImportGroup>())
        EXPECT_EQ(fromRaw<WebCVImportGroup>(toRaw(group)), group);
}

}  // namespace
}  // namespace quorvane
