/*
 * Pins down the plain model records by value: the raw strings of the enums, record equality, the
 * comparison of snapshots section by section, and the texts derived from fields. Many checks start
 * from a default record, alter one field and compare, so an equality that skips that field shows
 * up as a failure. Helpers in the unnamed namespaces supply the repeated steps: the enum round
 * trip, an ArtistDetails from four strings, and the overloads that give a snapshot field another
 * value. Expected strings are written out literally, so a changed raw value or signature text
 * fails here. The tests share no mutable state and can run in any order.
 */
#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "model/Project.h"
#include "model/SnapshotSections.h"

#include <gtest/gtest.h>

#include "common/ArtworkSample.h"
#include "common/TestSupport.h"

#include <cmath>

using namespace quorvane;

namespace {

// Walks allCases and the expected strings in step, checking both directions, so the order of the
// cases is tested along with the spelling. Parsing must be exact: "A4" and " a4" give nullopt
// where "a4" gives the case. Each raw value needs a lowercase letter, or its uppercase form would
// be the same string and the nullopt check would fail.
template <class E>
void expectRawValues(const QStringList& raws)
{
    const QList<E> cases = allCases<E>();
    // A differing count must stop here, since the loop indexes raws by the positions of cases.
    // ASSERT leaves only this helper; the calling test goes on to its next enum.
    ASSERT_EQ(cases.size(), raws.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(toRaw(cases[i]), raws[i]);
        EXPECT_EQ(fromRaw<E>(raws[i]), cases[i]);
        EXPECT_EQ(fromRaw<E>(raws[i].toUpper()), std::nullopt) << raws[i].toStdString();
        EXPECT_EQ(fromRaw<E>(QLatin1Char(' ') + raws[i]), std::nullopt) << raws[i].toStdString();
    }
}

// Arguments are UTF-8. The default mode matches the one a new StudioSnapshot carries in its
// details.
ArtistDetails details(const char* first, const char* last, const char* artist, const char* mode = "legal")
{
    ArtistDetails d;
    d.firstName = QString::fromUtf8(first);
    d.lastName = QString::fromUtf8(last);
    d.artistName = QString::fromUtf8(artist);
    d.nameDisplayMode = QString::fromUtf8(mode);
    return d;
}

}  // namespace

TEST(ModelEnums, RawValuesAndCaseOrder)
{
    // List the strings in case order; the same strings in another order fail.
    expectRawValues<ProjectKind>({"portfolio", "catalogue"});
    expectRawValues<CatalogueKind>({"price", "exhibition", "raisonne"});
    expectRawValues<UnitSystem>({"cm", "in"});
    expectRawValues<ArtworkLayoutMode>({"artwork", "artwork_text"});
    expectRawValues<ArtworkStatus>({"available", "sold", "in_progress"});
    expectRawValues<DocumentType>({"portfolio", "catalogue", "raisonne"});
    expectRawValues<DocumentOrientation>({"portrait", "landscape"});
    expectRawValues<PdfFormat>({"a4", "letter"});
    expectRawValues<ExportImageQuality>({"web", "print"});
    // Shares its raw strings with ExportImageQuality, so the template argument of fromRaw alone
    // decides which enum "web" becomes.
    expectRawValues<ImageDerivativeKind>({"web", "print"});
    // SelectedPagesFollowCaseOrder relies on this same order for the selected pages.
    expectRawValues<PortfolioExportSelectablePage>(
        {"tableOfContents", "projectStatement", "statement", "biography", "cv"});
    expectRawValues<PdfWarning>({"cv_truncated", "cv_longer_than_two_pages", "characters_without_font"});

    // Case names are not raw values.
    EXPECT_EQ(fromRaw<ArtworkLayoutMode>(QStringLiteral("artworkText")), std::nullopt);
    // The raw value of this case is "print".
    EXPECT_EQ(fromRaw<ExportImageQuality>(QStringLiteral("printQuality")), std::nullopt);
    EXPECT_EQ(fromRaw<PdfWarning>(QStringLiteral("cvTruncated")), std::nullopt);
    // One wrong capital is enough to be rejected; the helper tries only fully uppercased text.
    EXPECT_EQ(fromRaw<ArtworkStatus>(QStringLiteral("In_progress")), std::nullopt);
    // Empty input gives no value instead of falling back to a first case.
    EXPECT_EQ(fromRaw<ArtworkStatus>(QString()), std::nullopt);
}

TEST(ModelRecords, DefaultSnapshotAndEquality)
{
    const StudioSnapshot a;
    StudioSnapshot b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.cvTitle, QStringLiteral("CV"));
    EXPECT_EQ(a.statementTitle, QStringLiteral("Artist statement"));
    EXPECT_EQ(a.projectStatementTitle, QStringLiteral("Project Statement"));
    EXPECT_EQ(a.biographyTitle, QStringLiteral("Biography"));
    EXPECT_EQ(a.details.nameDisplayMode, QStringLiteral("legal"));
    EXPECT_EQ(a.cv, CVData::empty());
    EXPECT_EQ(a.artworks.unit, UnitSystem::cm);
    EXPECT_EQ(a.artworks.layoutMode, ArtworkLayoutMode::artwork);
    EXPECT_TRUE(a.artworks.images.isEmpty());

    // A time of zero is still a time: present zero must differ from absent.
    b.biographyUpdatedAt = Instant(0);
    EXPECT_NE(a, b);
    // Back to the default first, so that the next inequality can come only from the added link.
    b.biographyUpdatedAt.reset();
    b.documentArtworkLinks.append(DocumentArtworkLink{});
    EXPECT_NE(a, b);
}

TEST(ModelRecords, EqualityFollowsEveryField)
{
    // Times compare exactly, below a millisecond too.
    Project p1;
    Project p2;
    // Instant counts seconds, so this is a microsecond, which a comparison rounded to milliseconds
    // would lose.
    p2.updatedAt = Instant(1e-6);
    EXPECT_NE(p1, p2);

    Artwork x;
    Artwork y;
    y.aspect = 1.0;
    EXPECT_NE(x, y);  // absent and present
    // Equality has to reach the number itself: a shortcut for comparing an object with itself
    // would make x equal to x.
    x.aspect = std::nan("");
    y.aspect = x.aspect;
    EXPECT_NE(x, y);  // NaN is unequal to itself
    EXPECT_NE(x, x);

    Artwork one;
    one.id = QStringLiteral("1");
    Artwork two;
    two.id = QStringLiteral("2");
    ArtworksData ordered;
    // The same two artworks in another order are other data, because list order is part of the
    // value.
    ordered.images = {one, two};
    ArtworksData reversed;
    reversed.images = {two, one};
    EXPECT_NE(ordered, reversed);

    // Entries compare by keys and texts, whatever the insertion order.
    CVEntry e1;
    e1.insert(QStringLiteral("year"), QStringLiteral("2020"));
    e1.insert(QStringLiteral("title"), QStringLiteral("Show"));
    CVEntry e2;
    e2.insert(QStringLiteral("title"), QStringLiteral("Show"));
    e2.insert(QStringLiteral("year"), QStringLiteral("2020"));
    CVData c1;
    c1.press = {e1};
    CVData c2;
    c2.press = {e2};
    EXPECT_EQ(c1, c2);
    // The entry also stands in press, yet each list is compared on its own, so a copy in a second
    // list counts as a difference.
    c2.bibliography = {e2};
    EXPECT_NE(c1, c2);

    ExportOptions o1;
    ExportOptions o2;
    // The records differ only because this option is on by default.
    o2.showBiographyTitle = false;
    EXPECT_NE(o1, o2);
}

namespace {

// Another value of each kind of snapshot field.
void change(QString& v) { v += QStringLiteral("x"); }
// An absent time becomes second 1 and a present one moves on by a second, so the result differs
// from the input in both cases. The overloads take non-const references, so a snapshot field of a
// type without an overload stops the build instead of going untested.
void change(std::optional<Instant>& v) { v = Instant(v ? v->secondsSinceReference() + 1 : 1); }
void change(ArtistDetails& v) { v.firstName += QStringLiteral("x"); }
void change(CVData& v) { v.press.append(CVEntry{{QStringLiteral("title"), QStringLiteral("x")}}); }
// Even a default element changes the value, as the list grows by one.
void change(ArtworksData& v) { v.images.append(Artwork{}); }
void change(QList<Document>& v) { v.append(Document{}); }
void change(QList<DocumentArtworkLink>& v) { v.append(DocumentArtworkLink{}); }

}  // namespace

// The change notices and the saves come from the section table: a field no section
// compares would change without notice.
TEST(SnapshotSections, EveryFieldChangesExactlyItsSection)
{
    const StudioSnapshot base;
    EXPECT_TRUE(changedSections(base, base).isEmpty());
    // Each call mutates a fresh copy of base, so changes don't add up. The size tells the two
    // possible mistakes apart: 0 means no section compares the field, 2 means two sections claim
    // it.
    auto expectOneSection = [&](auto mutate, const std::string& field) {
        StudioSnapshot changed = base;
        mutate(changed);
        EXPECT_EQ(changedSections(base, changed).size(), 1) << field;
    };
    // Expands to one call per element of fields(), with the index as a compile-time constant for
    // std::get. A field added to that tuple is therefore tested without touching this code.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (expectOneSection(
             [](StudioSnapshot& s) {
                 auto& field = std::get<I>(s.fields());
                 // Strips the const that fields() may put on its references. Writing through the
                 // result is allowed because s refers to the non-const copy made in
                 // expectOneSection.
                 change(const_cast<std::remove_cvref_t<decltype(field)>&>(field));
             },
             "field " + std::to_string(I)),
         ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(base.fields())>>{});

    // The fields the table names are reported as their own section.
    for (const SnapshotSectionDescriptor& d : snapshotSections()) {
        // The loop above checks only how many sections changed; here the reported section must be
        // the descriptor's own.
        const QList<SaveSection> expected{d.section};
        StudioSnapshot changed = base;
        change(changed.*d.createdAt);
        EXPECT_EQ(changedSections(base, changed), expected) << d.name;
        // Restores the whole snapshot, otherwise the changed createdAt alone would satisfy the
        // updatedAt check.
        changed = base;
        change(changed.*d.updatedAt);
        EXPECT_EQ(changedSections(base, changed), expected) << d.name;
        // The descriptor holds pointers to members, and a section may lack a text or a title; the
        // null pointer is skipped because applying it to a snapshot is undefined.
        for (QString StudioSnapshot::*text : {d.text, d.title}) {
            if (!text)
                continue;
            changed = base;
            change(changed.*text);
            EXPECT_EQ(changedSections(base, changed), expected) << d.name;
        }
    }
}

// "é" precomposed and as "e" with a combining acute: one text in every record.
TEST(ModelRecords, CanonicallyEquivalentTextsAreEqual)
{
    // The literal is split before the last letter because a hex escape takes as many hex digits as
    // follow: "\xA9e" would read the e as part of the number.
    const QString nfc = QString::fromUtf8("Ren\xC3\xA9" "e");
    const QString nfd = QString::fromUtf8("Rene\xCC\x81" "e");
    const QString other = QStringLiteral("Renee");
    // QString compares code units, so the two spellings differ as plain strings. Were they equal
    // here, the checks below would prove nothing about the records.
    ASSERT_NE(nfc, nfd);

    // Builds the same record from each spelling. The comparisons with the unaccented text guard
    // against an equality that ignores the field or drops accents.
    const auto check = [&](const char* name, auto make) {
        EXPECT_EQ(make(nfc), make(nfd)) << name;
        EXPECT_NE(make(nfc), make(other)) << name;
        EXPECT_NE(make(nfd), make(other)) << name;
    };
    check("details", [](const QString& t) { ArtistDetails d; d.birthCountry = t; return d; });
    check("artwork title", [](const QString& t) { Artwork a; a.title = t; return a; });
    check("artwork optional text", [](const QString& t) { Artwork a; a.priceCurrency = t; return a; });
    // The text sits in the second element, so the comparison must go through the whole list and
    // into its records.
    check("artworks list", [](const QString& t) { ArtworksData d; d.images = {Artwork{}, Artwork{}}; d.images[1].medium = t; return d; });
    check("cv entry text", [](const QString& t) { CVData c; c.press = {CVEntry{{"title", t}}}; return c; });
    // Here the text is a key, so matching entries by exact code units would not find the
    // counterpart.
    check("cv entry key", [](const QString& t) { CVData c; c.press = {CVEntry{{t, "x"}, {"year", "2020"}}}; return c; });
    check("project", [](const QString& t) { Project p; p.projectName = t; return p; });
    check("summary", [](const QString& t) { ProjectSummary p; p.projectTitle = t; return p; });
    check("snapshot title", [](const QString& t) { StudioSnapshot s; s.cvTitle = t; return s; });
    check("snapshot details", [](const QString& t) { StudioSnapshot s; s.details.address = t; return s; });
    check("document", [](const QString& t) { Document d; d.title = t; return d; });
    check("link", [](const QString& t) { DocumentArtworkLink l; l.artworkId = t; return l; });
    check("project artwork", [](const QString& t) { ProjectArtwork a; a.projectId = t; return a; });
    check("text asset", [](const QString& t) { ReusableTextAsset a; a.content = t; return a; });
    check("cv asset", [](const QString& t) { ReusableCVAsset a; a.cv.education = {CVEntry{{"institution", t}}}; return a; });
    check("artwork asset", [](const QString& t) { ReusableArtworkAsset a; a.artwork.artworkText = t; return a; });
    check("export options", [](const QString& t) { ExportOptions o; o.exportLocale = t; return o; });
}

TEST(ModelRecords, SelectedPagesFollowCaseOrder)
{
    using P = PortfolioExportSelectablePage;
    ExportOptions all;
    all.includeCV = all.includeBiography = all.includeStatement = all.includeProjectStatement =
        all.includeTableOfContents = true;
    EXPECT_EQ(all.selectedPages(), (QList<P>{P::tableOfContents, P::projectStatement, P::statement, P::biography, P::cv}));

    ExportOptions none;
    // Switching off these three is enough for an empty result, so the project statement and the
    // table of contents are off by default.
    none.includeCV = none.includeBiography = none.includeStatement = false;
    EXPECT_TRUE(none.selectedPages().isEmpty());

    ExportOptions some = none;
    // Switched on before the table of contents but listed after it: the enum's order decides, not
    // the order of assignment.
    some.includeCV = true;
    some.includeTableOfContents = true;
    EXPECT_EQ(some.selectedPages(), (QList<P>{P::tableOfContents, P::cv}));
}

TEST(ModelDerivedTexts, ProjectSummaryDisplayNameAndTitles)
{
    struct Case {
        const char* name;
        const char* title;
        const char* expected;
    };
    // The trimmed project name wins, then the trimmed title, then "Portfolio". Trimming covers the
    // no-break space and the line separator too.
    const Case cases[] = {
        {"   ", " Spring ", "Spring"},
        {"", "", "Portfolio"},
        {" \n", "\t", "Portfolio"},
        {"  Atlas ", "Spring", "Atlas"},
        {"\u00a0Nbsp\u2028", "", "Nbsp"},
    };
    for (const Case& c : cases) {
        ProjectSummary s;
        s.projectName = QString::fromUtf8(c.name);
        s.projectTitle = QString::fromUtf8(c.title);
        EXPECT_EQ(s.displayName(), QString::fromUtf8(c.expected)) << c.name << "|" << c.title;
    }

    EXPECT_EQ(trimmedTitleOrDefault(QStringLiteral("\n\n"), QStringLiteral("CV")), QStringLiteral("CV"));
    EXPECT_EQ(trimmedTitleOrDefault(QStringLiteral("  Bio  "), QStringLiteral("Biography")), QStringLiteral("Bio"));
    // Only the title is trimmed; the fallback comes back exactly as given, spaces included.
    EXPECT_EQ(trimmedTitleOrDefault(QString(), QStringLiteral(" Fallback ")), QStringLiteral(" Fallback "));
}

TEST(ModelDerivedTexts, DisplayName)
{
    struct Case {
        ArtistDetails d;
        const char* expected;
    };
    // A blank artist name in artist mode falls back to the legal name, and blank legal names fall
    // back to the artist name. Mode both puts the quoted artist name between first and last with
    // fixed spaces, so "Ana", "" and "Nox" give "Ana "Nox" " with a trailing space. An unknown
    // mode such as "whatever" acts like legal.
    const Case cases[] = {
        {details("Ana", "", "  ", "artist"), "Ana"},
        {details(" Ana ", "", "Nox", "artist"), "Nox"},
        {details("Ana", "", "Nox", "both"), "Ana \"Nox\" "},
        {details("", "Vale", "Nox", "both"), " \"Nox\" Vale"},
        {details("Ana", "Vale", " Nox ", "both"), "Ana \"Nox\" Vale"},
        {details("", "", "Nox", "both"), "Nox"},
        {details("Ana", "Vale", "", "both"), "Ana Vale"},
        {details("", "", "Nox", "legal"), "Nox"},
        {details("", "", "Nox", "Artist"), "Nox"},
        {details(" Ana ", " Vale ", "Nox", "whatever"), "Ana Vale"},
        {details("", "", "", "artist"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.d.displayName(), QString::fromUtf8(c.expected)) << c.d.nameDisplayMode.toStdString();
}

TEST(ModelDerivedTexts, LocationAndAddressLines)
{
    ArtistDetails d;
    d.country = QStringLiteral(" France ");
    EXPECT_EQ(d.locationLine(), QStringLiteral("France"));
    d.currentCity = QStringLiteral("Lyon");
    EXPECT_EQ(d.locationLine(), QStringLiteral("Lyon, France"));
    // A blank part takes its separator with it: "Lyon", not "Lyon, ".
    d.country = QStringLiteral("\n");
    EXPECT_EQ(d.locationLine(), QStringLiteral("Lyon"));

    ArtistDetails a;
    a.zipcode = QStringLiteral(" 69001 ");
    a.phone = QStringLiteral("+33 1");
    EXPECT_EQ(a.postalAddressLines(), (QStringList{QStringLiteral("69001"), QStringLiteral("+33 1")}));

    ArtistDetails full;
    full.address = QStringLiteral("1 rue X");
    full.zipcode = QStringLiteral("69001");
    full.currentCity = QStringLiteral("Lyon");
    full.country = QStringLiteral("France");
    full.email = QStringLiteral("a@b.c");
    full.website = QStringLiteral("b.c");
    full.phone = QStringLiteral("1");
    // Street, zip code and city share one line joined by spaces; country, email, website and phone
    // follow on their own lines. Blank parts leave no empty line, as the case above shows.
    EXPECT_EQ(full.postalAddressLines(), (QStringList{"1 rue X 69001 Lyon", "France", "a@b.c", "b.c", "1"}));
    EXPECT_TRUE(ArtistDetails{}.postalAddressLines().isEmpty());
}

TEST(ModelDerivedTexts, ComposedNameAndCollapse)
{
    // The record supplies only the mode; artist, first and last name come in as arguments, in that
    // order.
    EXPECT_EQ(details("", "", "", "both").composedName(QString(), QStringLiteral("Ana"), QStringLiteral("Vale")),
              QStringLiteral("Ana Vale"));
    // No fallback here, unlike displayName, which shows the legal name when the artist name is
    // blank.
    EXPECT_EQ(details("", "", "", "artist").composedName(QString(), QStringLiteral("Ana"), QStringLiteral("Vale")),
              QString());
    EXPECT_EQ(details("", "", "", "x").composedName(QStringLiteral("Nox"), QString(), QStringLiteral("Vale")),
              QStringLiteral("Vale"));

    EXPECT_EQ(collapseWhitespace(QStringLiteral("  a \t\n b\u00a0\u2003c  ")), QStringLiteral("a b c"));
    EXPECT_EQ(collapseWhitespace(QStringLiteral(" \n ")), QString());
}

// Page thumbnails made by earlier runs are kept while their signature matches: its text
// must stay what it was.
TEST(ModelRecords, DrawnArtworkFieldsSignatureKeepsItsText)
{
    Artwork full = test::filledArtwork();
    // The expected text has no "sold" in it: the status does not enter the signature.
    full.status = ArtworkStatus::sold;
    EXPECT_EQ(drawnArtworkFieldsSignature(full),
              QStringLiteral("a-1|Tide|Oil|2021|40|30.5|2|Line\nTwo|sqlite-media://a-1|1200|3400|800x600"));
    // The ninth place, which holds the media address above, reads "nil" when absent, while the
    // missing numbers read 0.
    EXPECT_EQ(drawnArtworkFieldsSignature(Artwork{}), QStringLiteral("||||||||nil|0|0|0x0"));
}
