#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <cmath>

using namespace quorvane;

namespace {

template <class E>
void expectRawValues(const QStringList& raws)
{
    const QList<E> cases = allCases<E>();
    ASSERT_EQ(cases.size(), raws.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(toRaw(cases[i]), raws[i]);
        EXPECT_EQ(fromRaw<E>(raws[i]), cases[i]);
        EXPECT_EQ(fromRaw<E>(raws[i].toUpper()), std::nullopt) << raws[i].toStdString();
        EXPECT_EQ(fromRaw<E>(QLatin1Char(' ') + raws[i]), std::nullopt) << raws[i].toStdString();
    }
}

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
    expectRawValues<ProjectKind>({"portfolio", "catalogue"});
    expectRawValues<CatalogueKind>({"price", "exhibition", "raisonne"});
    expectRawValues<UnitSystem>({"cm", "in"});
    expectRawValues<ArtworkLayoutMode>({"artwork", "artwork_text"});
    expectRawValues<ArtworkStatus>({"available", "sold", "in_progress"});
    expectRawValues<DocumentType>({"portfolio", "catalogue", "raisonne"});
    expectRawValues<DocumentOrientation>({"portrait", "landscape"});
    expectRawValues<PdfFormat>({"a4", "letter"});
    expectRawValues<ExportImageQuality>({"web", "print"});
    expectRawValues<ImageDerivativeKind>({"web", "print"});
    expectRawValues<PortfolioExportSelectablePage>(
        {"tableOfContents", "projectStatement", "statement", "biography", "cv"});
    expectRawValues<PdfWarning>(
        {"cv_truncated", "cv_longer_than_two_pages", "biography_truncated", "statement_truncated"});

    // Case names are not raw values.
    EXPECT_EQ(fromRaw<ArtworkLayoutMode>(QStringLiteral("artworkText")), std::nullopt);
    EXPECT_EQ(fromRaw<ExportImageQuality>(QStringLiteral("printQuality")), std::nullopt);
    EXPECT_EQ(fromRaw<PdfWarning>(QStringLiteral("cvTruncated")), std::nullopt);
    EXPECT_EQ(fromRaw<ArtworkStatus>(QStringLiteral("In_progress")), std::nullopt);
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

    b.biographyUpdatedAt = Instant(0);
    EXPECT_NE(a, b);
    b.biographyUpdatedAt.reset();
    b.documentArtworkLinks.append(DocumentArtworkLink{});
    EXPECT_NE(a, b);
}

TEST(ModelRecords, EqualityFollowsEveryField)
{
    // Times compare exactly, below a millisecond too.
    Project p1;
    Project p2;
    p2.updatedAt = Instant(1e-6);
    EXPECT_NE(p1, p2);

    Artwork x;
    Artwork y;
    y.aspect = 1.0;
    EXPECT_NE(x, y);  // absent and present
    x.aspect = std::nan("");
    y.aspect = x.aspect;
    EXPECT_NE(x, y);  // NaN is unequal to itself
    EXPECT_NE(x, x);

    Artwork one;
    one.id = QStringLiteral("1");
    Artwork two;
    two.id = QStringLiteral("2");
    ArtworksData ordered;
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
    c2.bibliography = {e2};
    EXPECT_NE(c1, c2);

    ExportOptions o1;
    ExportOptions o2;
    o2.showBiographyTitle = false;
    EXPECT_NE(o1, o2);
}

TEST(ModelRecords, SelectedPagesFollowCaseOrder)
{
    using P = PortfolioExportSelectablePage;
    ExportOptions all;
    all.includeCV = all.includeBiography = all.includeStatement = all.includeProjectStatement =
        all.includeTableOfContents = true;
    EXPECT_EQ(all.selectedPages(), (QList<P>{P::tableOfContents, P::projectStatement, P::statement, P::biography, P::cv}));

    ExportOptions none;
    none.includeCV = none.includeBiography = none.includeStatement = false;
    EXPECT_TRUE(none.selectedPages().isEmpty());

    ExportOptions some = none;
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
    EXPECT_EQ(trimmedTitleOrDefault(QString(), QStringLiteral(" Fallback ")), QStringLiteral(" Fallback "));
}

TEST(ModelDerivedTexts, DisplayName)
{
    struct Case {
        ArtistDetails d;
        const char* expected;
    };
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
    EXPECT_EQ(full.postalAddressLines(), (QStringList{"1 rue X 69001 Lyon", "France", "a@b.c", "b.c", "1"}));
    EXPECT_TRUE(ArtistDetails{}.postalAddressLines().isEmpty());
}

TEST(ModelDerivedTexts, ComposedNameAndCollapse)
{
    EXPECT_EQ(details("", "", "", "both").composedName(QString(), QStringLiteral("Ana"), QStringLiteral("Vale")),
              QStringLiteral("Ana Vale"));
    EXPECT_EQ(details("", "", "", "artist").composedName(QString(), QStringLiteral("Ana"), QStringLiteral("Vale")),
              QString());
    EXPECT_EQ(details("", "", "", "x").composedName(QStringLiteral("Nox"), QString(), QStringLiteral("Vale")),
              QStringLiteral("Vale"));

    EXPECT_EQ(collapseWhitespace(QStringLiteral("  a \t\n b\u00a0\u2003c  ")), QStringLiteral("a b c"));
    EXPECT_EQ(collapseWhitespace(QStringLiteral(" \n ")), QString());
}
