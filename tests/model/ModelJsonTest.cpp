/*
 * Pins down the JSON form of the model records, which storage and packages rely on. Sample records
 * are encoded and decoded again, directly and through bytes, and then altered one key at a time to
 * see how decoding fails. A failure is expected as a JsonDecodingError that carries a kind and the
 * path to the value at fault. The rest covers the limits: lost fractions of a millisecond, numbers
 * JSON cannot hold, broken text, very deep nesting and broken Unicode.
 */
#include "model/Json.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <cmath>
#include <functional>

using namespace quorvane;
using json = nlohmann::json;
using Kind = JsonDecodingError::Kind;

namespace {

// An artwork whose values are easy to damage on the way: letters outside ASCII, a line break, a
// width written with a decimal comma, a negative price, and an aspect of 4/3, which comes back
// equal only if enough digits are written. The failure cases below start from this record and
// change one key each.
Artwork sampleArtwork()
{
    Artwork a;
    a.id = QStringLiteral("a1");
    a.title = QStringLiteral("Nuit bleue — étude");
    a.medium = QStringLiteral("Oil on linen");
    a.year = QStringLiteral("2024");
    a.artworkWidth = QStringLiteral("12,5");
    a.artworkHeight = QStringLiteral("20");
    // An empty text, not an absent one: the key is required and must still be written.
    a.artworkDepth = QString();
    a.artworkText = QStringLiteral("Line one\nLine two 😀");
    a.imagePath = QStringLiteral("sqlite-media://a1");
    a.mimeType = QStringLiteral("image/png");
    a.imageByteSize = 123456;
    a.originalByteSize = 9007199254740993LL;  // above 2^53: must not pass through a double
    a.width = 4000;
    a.height = 3000;
    a.aspect = 4.0 / 3.0;
    a.sizeWarning = QStringLiteral("big");
    a.sizeWarningDismissed = true;
    a.nearLimit = true;
    a.sortIndex = 3;
    a.status = ArtworkStatus::inProgress;
    a.priceCents = -5;
    a.priceCurrency = QStringLiteral("EUR");
    return a;
}

// A snapshot that fills its nested parts as well: CV sections, artworks, documents and links.
// DecodeFailuresNameTheirKindAndPath reaches into the lists by position, such as the second image
// and the first education entry, so keep their order when adding to them.
StudioSnapshot sampleSnapshot()
{
    StudioSnapshot s;
    s.details.firstName = QStringLiteral("Ana");
    s.details.artistName = QStringLiteral("Nox");
    // The mode is free text and not an enumeration, so a word nobody knows must survive the round
    // trip.
    s.details.nameDisplayMode = QStringLiteral("something-else");
    s.detailsCreatedAt = Instant::fromMillisecondsSince1970(1714557600123);
    s.detailsUpdatedAt = Instant::fromMillisecondsSince1970(1714557600999);
    s.cv.education.append(CVEntry{{QStringLiteral("year"), QStringLiteral("2010")},
                                  {QStringLiteral("title"), QStringLiteral("MFA")}});
    s.cv.representationEntries.append(CVEntry{});
    s.cvTitle = QStringLiteral("Lebenslauf");
    s.biography = QStringLiteral("Bio");
    // One second before 1970: times may be negative.
    s.biographyUpdatedAt = Instant::fromMillisecondsSince1970(-1000);
    s.artworks.unit = UnitSystem::in;
    s.artworks.layoutMode = ArtworkLayoutMode::artworkText;
    s.artworks.images = {sampleArtwork(), Artwork{}};
    // Time zero is a time like any other and must not be taken for an absent one.
    s.artworksCreatedAt = Instant::fromMillisecondsSince1970(0);
    Document d;
    d.id = QStringLiteral("doc:p1:default");
    d.projectId = QStringLiteral("p1");
    d.type = DocumentType::raisonne;
    d.title = QStringLiteral("Main");
    d.orientation = DocumentOrientation::landscape;
    d.createdAt = Instant::fromMillisecondsSince1970(1000);
    d.updatedAt = Instant::fromMillisecondsSince1970(2000);
    s.documents = {d};
    s.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("link:doc:p1:default:a1"), d.id,
                                                  QStringLiteral("a1"), 0}};
    return s;
}

// Sets both `catalogueKind` and `currency`, which are optional; the test of the encoded form
// clears them to see their keys disappear.
Project sampleProject()
{
    Project p;
    p.id = QStringLiteral("p1");
    p.kind = ProjectKind::catalogue;
    p.catalogueKind = CatalogueKind::raisonne;
    p.projectName = QStringLiteral("Name");
    p.projectTitle = QStringLiteral("Title");
    p.projectYear = QStringLiteral("2025");
    p.locale = QStringLiteral("fr");
    p.currency = QStringLiteral("CHF");
    p.unit = UnitSystem::in;
    p.orientation = DocumentOrientation::landscape;
    p.createdAt = Instant::fromMillisecondsSince1970(1700000000000);
    p.updatedAt = Instant::fromMillisecondsSince1970(1700000000001);
    return p;
}

// Decodes `j` as a T, expecting it to fail, and returns the kind of failure. `path` is written
// when decoding fails and left alone otherwise. If decoding succeeds the test is marked as failed
// here, so the kind returned after that has no weight, even where the caller expects
// dataCorrupted. An exception of another type is not caught and fails the test.
template <class T>
Kind decodeFailure(const json& j, QString* path = nullptr)
{
    try {
        (void)fromJson<T>(j);
    } catch (const JsonDecodingError& e) {
        if (path)
            *path = e.path;
        return e.kind;
    }
    ADD_FAILURE() << "decoding succeeded: " << j.dump();
    return Kind::dataCorrupted;
}

}  // namespace

TEST(ModelJson, RecordsRoundTripInEveryDateCoding)
{
    for (DateCoding dates : {DateCoding::millisecondsSince1970, DateCoding::secondsSinceReference,
                             DateCoding::iso8601}) {
        SCOPED_TRACE(int(dates));
        // ISO 8601 keeps whole seconds: use such times there.
        StudioSnapshot s = sampleSnapshot();
        Project p = sampleProject();
        // Three sample times carry milliseconds and are replaced: ISO 8601 would cut 1714557600123
        // to 1714557600000 and the records would differ. The other times are whole seconds
        // already, such as -1000.
        if (dates == DateCoding::iso8601) {
            s.detailsCreatedAt = Instant::fromMillisecondsSince1970(1714557600000);
            s.detailsUpdatedAt = Instant::fromMillisecondsSince1970(1714557601000);
            p.updatedAt = Instant::fromMillisecondsSince1970(1700000005000);
        }
        EXPECT_EQ(fromJson<StudioSnapshot>(toJson(s, dates), dates), s);
        EXPECT_EQ(fromJson<Project>(toJson(p, dates), dates), p);
        // Through text as well, as storage and packages do.
        EXPECT_EQ(fromJsonData<StudioSnapshot>(toJsonData(s, dates), dates), s);
    }
    const ProjectArtwork pa{QStringLiteral("p1"), QStringLiteral("a7"), 4};
    EXPECT_EQ(fromJson<ProjectArtwork>(toJson(pa)), pa);
    // The same element twice: a list keeps duplicates, it is not a set.
    const QList<ProjectArtwork> list{pa, pa};
    EXPECT_EQ(fromJson<QList<ProjectArtwork>>(toJson(list)), list);
    EXPECT_EQ(pa.identity(), QStringLiteral("p1:a7"));
}

TEST(ModelJson, EncodedFormUsesFieldNamesAndLeavesAbsentOptionalsOut)
{
    const json snapshot = toJson(StudioSnapshot{});
    ASSERT_TRUE(snapshot.is_object());
    EXPECT_EQ(snapshot.size(), 12u);  // 24 fields minus the 12 absent times
    // The absent times are left out altogether, not written as null.
    for (const auto& [key, value] : snapshot.items())
        EXPECT_EQ(QString::fromStdString(key).contains(QStringLiteral("At")), false) << key;
    EXPECT_EQ(snapshot["cvTitle"], "CV");
    // An empty list is written as [], not left out, because decoding requires the key.
    EXPECT_EQ(snapshot["artworks"], json({{"unit", "cm"}, {"layoutMode", "artwork"}, {"images", json::array()}}));
    EXPECT_EQ(fromJson<StudioSnapshot>(snapshot), StudioSnapshot{});

    Project portfolio = sampleProject();
    portfolio.kind = ProjectKind::portfolio;
    portfolio.catalogueKind.reset();
    portfolio.currency.reset();
    const json p = toJson(portfolio);
    EXPECT_FALSE(p.contains("catalogueKind"));
    EXPECT_FALSE(p.contains("currency"));
    EXPECT_EQ(p["kind"], "portfolio");
    EXPECT_EQ(p["createdAt"], 1700000000000);
    // The comparison above would also accept 1700000000000.0, since the JSON library compares
    // numbers by value; this makes sure that an integer is written.
    EXPECT_TRUE(p["createdAt"].is_number_integer());

    const json a = toJson(sampleArtwork());
    EXPECT_EQ(a["status"], "in_progress");
    // This is 2^53 + 1; on its way through a double it would become 9007199254740992.
    EXPECT_EQ(a["originalByteSize"].get<std::int64_t>(), 9007199254740993LL);
    EXPECT_EQ(toJson(Artwork{}).size(), 13u);  // only the required keys

    // Dates in the other codings.
    Document d;
    // An Instant counts seconds from the reference date, so this coding writes its number
    // unchanged, fraction included.
    d.createdAt = Instant(10.5);
    EXPECT_EQ(toJson(d, DateCoding::secondsSinceReference)["createdAt"], 10.5);
    d.createdAt = Instant::fromMillisecondsSince1970(1714557600000);
    EXPECT_EQ(toJson(d, DateCoding::iso8601)["createdAt"], "2024-05-01T10:00:00Z");
}

// The time is 1714557600123.4567 in milliseconds and is cut to 1714557600123. A record with a
// finer time is therefore not equal to its own copy read back, although both give the same whole
// milliseconds. Code that compares a record in memory with a stored one has to allow for this.
TEST(ModelJson, MillisecondCodingTruncatesFractionsSoTheReadBackValueDiffers)
{
    Document d;
    d.createdAt = Instant::fromSecondsSince1970(1714557600.1234567);
    const json j = toJson(d);
    EXPECT_EQ(j["createdAt"], 1714557600123);
    const Document back = fromJson<Document>(j);
    EXPECT_NE(back, d);
    EXPECT_EQ(back.createdAt.millisecondsSince1970(), 1714557600123);
    // Any JSON number is read as milliseconds.
    json fractional = j;
    // Times are more lenient than the integer fields: 1500.0 is read as 1500 ms, while 2.0 for
    // `sortIndex` is refused in the next test.
    fractional["createdAt"] = 1500.0;
    EXPECT_EQ(fromJson<Document>(fractional).createdAt, Instant::fromMillisecondsSince1970(1500));
}

TEST(ModelJson, DecodeFailuresNameTheirKindAndPath)
{
    const json artwork = toJson(sampleArtwork());
    const json snapshot = toJson(sampleSnapshot());
    const json project = toJson(sampleProject());

    struct Case {
        const char* name;
        std::function<Kind(QString*)> decode;
        Kind kind;
        const char* path;
    };
    // Both helpers take the JSON by value and change their copy, so each case starts from the
    // untouched sample.
    const auto without = [](json j, const char* key) {
        j.erase(key);
        return j;
    };
    const auto with = [](json j, const char* key, json v) {
        j[key] = std::move(v);
        return j;
    };
    // The inner lambda holds its own copy of `j`, because it runs in the loop at the end, when the
    // parameter is long gone.
    const auto artworkCase = [&](json j) { return [j](QString* p) { return decodeFailure<Artwork>(j, p); }; };
    const auto snapshotCase = [&](json j) { return [j](QString* p) { return decodeFailure<StudioSnapshot>(j, p); }; };

    json nestedNull = snapshot;
    // The second image is a default Artwork; the expected path must give its position, [1].
    nestedNull["artworks"]["images"][1]["nearLimit"] = nullptr;
    json nestedMissing = snapshot;
    nestedMissing["details"].erase("nameDisplayMode");
    json cvMissing = snapshot;
    cvMissing["cv"].erase("representationEntries");
    json cvNumber = snapshot;
    cvNumber["cv"]["education"][0]["year"] = 2010;
    json cvNull = snapshot;
    cvNull["cv"]["education"][0]["year"] = nullptr;
    json badEnumInList = snapshot;
    badEnumInList["documents"][0]["type"] = "Portfolio";
    json listNull = snapshot;
    listNull["documentArtworkLinks"][0] = nullptr;

    // The kinds divide as follows: a missing key is keyNotFound, a null where a value is required
    // is valueNotFound, a wrong JSON type is typeMismatch, and the right type with an unusable
    // value is dataCorrupted. So 1 << 63, one more than a signed 64-bit integer holds, is
    // dataCorrupted, while 1.5 is a typeMismatch. In a path, names are joined by dots and list
    // positions stand in brackets; a fault in the top-level value itself has an empty path.
    const Case cases[] = {
        {"missing required key", artworkCase(without(artwork, "nearLimit")), Kind::keyNotFound, "nearLimit"},
        {"missing dimension text", artworkCase(without(artwork, "artworkDepth")), Kind::keyNotFound, "artworkDepth"},
        {"null required", artworkCase(with(artwork, "title", nullptr)), Kind::valueNotFound, "title"},
        {"fraction for an integer", artworkCase(with(artwork, "sortIndex", 1.5)), Kind::typeMismatch, "sortIndex"},
        {"whole float for an integer", artworkCase(with(artwork, "sortIndex", 2.0)), Kind::typeMismatch, "sortIndex"},
        {"fraction for an optional integer", artworkCase(with(artwork, "width", 1.5)), Kind::typeMismatch, "width"},
        {"number for a string", artworkCase(with(artwork, "year", 2024)), Kind::typeMismatch, "year"},
        {"string for a flag", artworkCase(with(artwork, "nearLimit", "true")), Kind::typeMismatch, "nearLimit"},
        {"integer for a flag", artworkCase(with(artwork, "nearLimit", 1)), Kind::typeMismatch, "nearLimit"},
        {"string for a double", artworkCase(with(artwork, "aspect", "1.3")), Kind::typeMismatch, "aspect"},
        {"integer beyond 64 bits", artworkCase(with(artwork, "sortIndex", json(std::uint64_t(1) << 63))),
         Kind::dataCorrupted, "sortIndex"},
        {"bad raw value", artworkCase(with(artwork, "status", "In_progress")), Kind::dataCorrupted, "status"},
        {"case name instead of raw value", artworkCase(with(artwork, "status", "inProgress")), Kind::dataCorrupted,
         "status"},
        {"number for an enum", artworkCase(with(artwork, "status", 1)), Kind::typeMismatch, "status"},
        {"not an object", artworkCase(json::array()), Kind::typeMismatch, ""},
        {"top-level null", artworkCase(json(nullptr)), Kind::valueNotFound, ""},
        {"snapshot without cvTitle", snapshotCase(without(snapshot, "cvTitle")), Kind::keyNotFound, "cvTitle"},
        {"nested null in a list", snapshotCase(nestedNull), Kind::valueNotFound, "artworks.images[1].nearLimit"},
        {"details without mode", snapshotCase(nestedMissing), Kind::keyNotFound, "details.nameDisplayMode"},
        {"cv without a section", snapshotCase(cvMissing), Kind::keyNotFound, "cv.representationEntries"},
        {"cv entry with a number", snapshotCase(cvNumber), Kind::typeMismatch, "cv.education[0].year"},
        {"cv entry with a null", snapshotCase(cvNull), Kind::valueNotFound, "cv.education[0].year"},
        {"bad enum in a list", snapshotCase(badEnumInList), Kind::dataCorrupted, "documents[0].type"},
        {"null list element", snapshotCase(listNull), Kind::valueNotFound, "documentArtworkLinks[0]"},
        {"string time", snapshotCase(with(snapshot, "cvCreatedAt", "2024")), Kind::typeMismatch, "cvCreatedAt"},
        {"project without locale", [&](QString* p) { return decodeFailure<Project>(without(project, "locale"), p); },
         Kind::keyNotFound, "locale"},
        {"project with a null time",
         [&](QString* p) { return decodeFailure<Project>(with(project, "createdAt", nullptr), p); },
         Kind::valueNotFound, "createdAt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so no path is carried over from the case before.
        QString path;
        EXPECT_EQ(c.decode(&path), c.kind);
        EXPECT_EQ(path, QString::fromLatin1(c.path));
    }
}

TEST(ModelJson, OptionalKeysMayBeMissingOrNullAndUnknownKeysAreIgnored)
{
    json j = toJson(sampleArtwork());
    // Null, here, and a missing key, as for `aspect` below, both read as absent.
    j["imagePath"] = nullptr;
    j["status"] = nullptr;
    j.erase("aspect");
    j["somethingNew"] = {{"nested", 1}};
    const Artwork a = fromJson<Artwork>(j);
    EXPECT_FALSE(a.imagePath.has_value());
    EXPECT_FALSE(a.status.has_value());
    EXPECT_FALSE(a.aspect.has_value());
    const json again = toJson(a);
    EXPECT_FALSE(again.contains("imagePath"));
    // An unknown key is dropped on reading, so it is lost once the record is written again.
    EXPECT_FALSE(again.contains("somethingNew"));

    // Sections without entries are written as well and read back as empty; a section whose key is
    // missing is an error, as the cases above show.
    json cvEmptySection = toJson(CVData{});
    EXPECT_EQ(fromJson<CVData>(cvEmptySection), CVData::empty());

    // An integer literal is a valid double.
    j["aspect"] = 2;
    // The reverse is refused: a number with a fraction part does not do for an integer field.
    EXPECT_EQ(fromJson<Artwork>(j).aspect, 2.0);
}

// JSON has no way to write NaN or infinity. Leaving the key out works because `aspect` is
// optional, so the record can still be read back.
TEST(ModelJson, NonFiniteAspectIsWrittenAsAbsent)
{
    Artwork a = sampleArtwork();
    a.aspect = std::nan("");
    EXPECT_FALSE(toJson(a).contains("aspect"));
    a.aspect = HUGE_VAL;
    EXPECT_FALSE(toJson(a).contains("aspect"));
}

TEST(ModelJson, UnreadableTextIsDataCorrupted)
{
    // In turn: no text at all, an object left open, a comma before the closing brace, bytes that
    // are not UTF-8, and a missing comma. The parser's own exception must be turned into a
    // JsonDecodingError, since nothing else is caught here.
    for (const char* text : {"", "{", "{\"a\":1,}", "\xff\xfe", "[1 2]"}) {
        SCOPED_TRACE(text);
        try {
            (void)fromJsonData<CVData>(QByteArray(text));
            ADD_FAILURE() << "parsed";
        } catch (const JsonDecodingError& e) {
            EXPECT_EQ(e.kind, Kind::dataCorrupted);
        }
    }
}

// The word in the JSON is the raw value and may differ from the case's name: `printQuality` is
// written as "print", and "printQuality" is refused on reading. Renaming a case is harmless to
// stored data, changing its raw value is not.
TEST(ModelJson, EnumerationsCodeByRawValue)
{
    EXPECT_EQ(toJson(ExportImageQuality::printQuality), json("print"));
    EXPECT_EQ(fromJson<ExportImageQuality>(json("web")), ExportImageQuality::webOptimized);
    EXPECT_EQ(decodeFailure<ExportImageQuality>(json("printQuality")), Kind::dataCorrupted);
    EXPECT_EQ(fromJson<ArtworkLayoutMode>(json("artwork_text")), ArtworkLayoutMode::artworkText);
    EXPECT_EQ(decodeFailure<PdfFormat>(json(4)), Kind::typeMismatch);
}

TEST(ModelJson, DeeplyNestedInputFailsCleanly)
{
    // Deep enough that a parser calling itself once per level would risk running out of stack. The
    // text is valid JSON, so it parses, and the failure is the type: a list where CVData needs an
    // object.
    const int depth = 200000;
    QByteArray text = QByteArray(depth, '[') + QByteArray(depth, ']');
    try {
        (void)fromJsonData<CVData>(text);
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind, Kind::typeMismatch);
    }
    // Deep nesting under an unknown key is never looked at.
    text = "{\"x\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    // The unknown key "x" is ignored, so what is reported is the first section found missing, not
    // the nesting.
    EXPECT_EQ(decodeFailure<CVData>(parseJson(text)), Kind::keyNotFound);
}

TEST(ModelJson, TextsSurviveAsUtf8IncludingBrokenSurrogates)
{
    ArtistDetails d;
    d.firstName = QStringLiteral("Zoé 😀 \"q\" \\ \n");
    d.lastName = QString(QChar(0xD800));  // a lone surrogate still gives valid JSON text
    const QByteArray text = toJsonData(d);
    const ArtistDetails back = fromJsonData<ArtistDetails>(text);
    EXPECT_EQ(back.firstName, d.firstName);
    // UTF-8 cannot carry a lone surrogate, so the same character is not expected back, just that
    // one character still stands in its place.
    EXPECT_EQ(back.lastName.size(), 1);
}
