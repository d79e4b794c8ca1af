/*
 * Tests how the store turns a package's project, snapshot and images into something it can add
 * next to existing work. Each test starts with one stored sample project and a second, nearly
 * identical incoming one, edits the incoming side and checks which identities, names and settings
 * come out. Preparing takes two steps, first reading facts about what is stored and then deciding
 * with them. The last test runs a whole import from package bytes instead.
 */
#include "common/SnapshotEdits.h"
#include "store/PackageImports.h"
#include "transfer/StorePackageSupport.h"

#include "transfer/ArtworkLimitError.h"
#include "store/CurrentProject.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using namespace test;

// Both samples come from fullSampleProject, so their artworks match by id and content until a test
// changes one. The stored project gets its own id and the name "my work", which the naming test
// collides with.
struct PrepareFixture : ::testing::Test {
    void SetUp() override
    {
        store = env.makeStore();
        stored = fullSampleProject();
        stored.project.id = QStringLiteral("stored-project");
        stored.project.projectName = QStringLiteral("my work");
        seedProject(env, *store, stored);
        incoming = fullSampleProject();
    }

    // Uses incoming as it stands at the call, so edits must come first. Exceptions from the second
    // step pass through to the test.
    PreparedImportedProject prepare()
    {
        const Task<StoredImportFacts> facts = store->imports().readStoredImportFacts(incoming.snapshot, incoming.images);
        // A fatal ASSERT cannot be used in a function that returns a value. If the wait fails, the
        // failure is recorded and the code goes on with empty facts, so value_or never reads a
        // missing result.
        EXPECT_TRUE(waitUntil([&] { return facts.result().has_value(); }));
        return store->imports().prepareImportedProject(incoming.project, incoming.snapshot, incoming.images,
                                                       facts.result().value_or(StoredImportFacts{}));
    }

    QString uniqueName(const QString& name)
    {
        // Fetches the project list anew on each call, so projects created earlier in the test
        // count as taken.
        return store->imports().uniqueImportedProjectName(name, env.repository->fetchProjectList().second);
    }

    // Declared before the store because members are destroyed in reverse order: the environment
    // that made the store must outlive it.
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    SampleProject stored;
    SampleProject incoming;
};

TEST_F(PrepareFixture, ArtworksAreReusedKeptOrReidentifiedAndTheirImagesFollow)
{
    // artwork-0: same record, same stored original -> reused.
    // artwork-1: same id, another title -> fresh id, its image and link follow.
    incoming.snapshot.artworks.images[1].title = QStringLiteral("Retitled");
    // orphan: no stored record, but a stored original of that id -> fresh id.
    Artwork orphan = incoming.snapshot.artworks.images[4];
    // The copied template has no image path, so only the id ties this record to the file written
    // below.
    orphan.id = QStringLiteral("orphan");
    orphan.sortIndex = 5;
    incoming.snapshot.artworks.images.append(orphan);
    incoming.images.insert(QStringLiteral("orphan"), makeImage(QStringLiteral("jpeg"), 7, 7));
    QFile leftover(env.media->directory() + QStringLiteral("/orphan_orig.jpg"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    // A 5 by 5 image, unlike the incoming 7 by 7 one, so the stored original and the imported
    // image cannot be taken for the same.
    leftover.write(makeImage(QStringLiteral("jpeg"), 5, 5));
    leftover.close();
    // new-one: unknown here -> keeps its id.
    Artwork unknown = incoming.snapshot.artworks.images[4];
    unknown.id = QStringLiteral("new-one");
    unknown.sortIndex = 6;
    incoming.snapshot.artworks.images.append(unknown);
    incoming.images.insert(QStringLiteral("new-one"), makeImage(QStringLiteral("png"), 9, 9));

    const PreparedImportedProject p = prepare();
    const QList<Artwork>& a = p.snapshot.artworks.images;
    // Five sample artworks plus orphan and new-one. Being fatal, the check also protects the
    // indexing up to a[6].
    ASSERT_EQ(a.size(), 7);
    // The expected record is the stored one with just the sort index taken from the import, so
    // every other field must equal the stored value.
    EXPECT_EQ(a[0], [&] {
        Artwork kept = store->snapshot().artworks.images[0];
        kept.sortIndex = incoming.snapshot.artworks.images[0].sortIndex;
        return kept;
    }());
    EXPECT_FALSE(p.mediaByArtworkId.contains(QStringLiteral("artwork-0")));
    EXPECT_EQ(a[2].id, QStringLiteral("artwork-2"));
    // Index 1 is the retitled artwork and 5 the orphan. A fresh id is an upper-case UUID without
    // braces: 32 digits and 4 hyphens make 36 characters.
    for (int i : {1, 5}) {
        EXPECT_NE(a[i].id, incoming.snapshot.artworks.images[i].id);
        EXPECT_EQ(a[i].id, a[i].id.toUpper());
        EXPECT_EQ(a[i].id.size(), 36);
        // The bytes must be filed under the new id and equal those that came in under the old one.
        // A missing key would give an empty array and fail.
        EXPECT_EQ(p.mediaByArtworkId.value(a[i].id), incoming.images.value(incoming.snapshot.artworks.images[i].id));
    }
    EXPECT_EQ(a[6].id, QStringLiteral("new-one"));
    EXPECT_TRUE(p.mediaByArtworkId.contains(QStringLiteral("new-one")));
    // Links follow the final identities; every link and document is new.
    ASSERT_EQ(p.snapshot.documentArtworkLinks.size(), 2);
    EXPECT_EQ(p.snapshot.documentArtworkLinks[0].artworkId, a[0].id);
    EXPECT_EQ(p.snapshot.documentArtworkLinks[1].artworkId, a[2].id);
    ASSERT_EQ(p.snapshot.documents.size(), 1);
    EXPECT_NE(p.snapshot.documents[0].id, incoming.snapshot.documents[0].id);
    EXPECT_EQ(p.snapshot.documents[0].projectId, p.project.id);
    for (const DocumentArtworkLink& link : p.snapshot.documentArtworkLinks) {
        EXPECT_EQ(link.documentId, p.snapshot.documents[0].id);
        EXPECT_NE(link.id, QStringLiteral("link-0"));
    }
}

TEST_F(PrepareFixture, TheProjectGetsANewIdentityAFreeNameAndCleanSettings)
{
    store->currentProject().markProjectListChanged();
    // Without its outer spaces and ignoring case this equals the stored "my work", so the result
    // is numbered. The title matches the name in the same way and therefore follows it to "My Work
    // (2)".
    incoming.project.projectName = QStringLiteral("  My Work ");
    incoming.project.projectTitle = QStringLiteral("MY WORK");
    // Tags are removed and each run of white space becomes one space, leaving "1990 - " (7
    // characters) and 100 x. The result is cut to 80 characters, so 73 x remain.
    incoming.project.projectYear = QStringLiteral("<b>1990</b>\t -\n") + QString(100, QLatin1Char('x'));
    incoming.project.kind = ProjectKind::portfolio;
    incoming.project.orientation = DocumentOrientation::landscape;
    incoming.snapshot.documentArtworkLinks.append(
        DocumentArtworkLink{QStringLiteral("stray"), QStringLiteral("no-such-document"), QStringLiteral("artwork-0"), 9});

    PreparedImportedProject p = prepare();
    EXPECT_EQ(p.project.projectName, QStringLiteral("My Work (2)"));
    EXPECT_EQ(p.project.projectTitle, QStringLiteral("My Work (2)"));
    EXPECT_EQ(p.project.projectYear, QStringLiteral("1990 - ") + QString(73, QLatin1Char('x')));
    EXPECT_EQ(p.project.orientation, DocumentOrientation::portrait);
    EXPECT_FALSE(p.project.catalogueKind.has_value());
    EXPECT_NE(p.project.id, incoming.project.id);
    EXPECT_EQ(p.snapshot.documentArtworkLinks.size(), 2);  // the stray link is dropped

    // A catalogue without a kind becomes a price catalogue and keeps its orientation and title.
    incoming.project.kind = ProjectKind::catalogue;
    // The sample is an exhibition catalogue, so the kind has to be cleared to reach the default.
    incoming.project.catalogueKind.reset();
    // Differs from the project name, so it is kept as it is, outer spaces included.
    incoming.project.projectTitle = QStringLiteral("  Another title ");
    p = prepare();
    EXPECT_EQ(p.project.catalogueKind, std::optional<CatalogueKind>(CatalogueKind::price));
    EXPECT_EQ(p.project.orientation, DocumentOrientation::landscape);
    EXPECT_EQ(p.project.projectTitle, QStringLiteral("  Another title "));

    // The numbered form skips every name already taken.
    store->createProject(QStringLiteral("My Work (2)"));
    // "my work" and "My Work (2)" are both taken, so 3 is the first free number. The result keeps
    // the spelling that was asked for, and a blank name falls back to "Portfolio".
    EXPECT_EQ(uniqueName(QStringLiteral("my work")), QStringLiteral("my work (3)"));
    EXPECT_EQ(uniqueName(QStringLiteral("  ")), QStringLiteral("Portfolio"));
}

TEST_F(PrepareFixture, APortfolioOverFifteenArtworksIsRefusedAndFifteenPass)
{
    incoming.project.kind = ProjectKind::portfolio;
    incoming.images.clear();
    QList<Artwork> many;
    // Makes p-0 to p-15, one more than allowed. The template has no image, so clearing the images
    // leaves a consistent import.
    for (int i = 0; i < 16; ++i) {
        Artwork a = incoming.snapshot.artworks.images[4];
        a.id = QStringLiteral("p-%1").arg(i);
        many.append(a);
    }
    incoming.snapshot.artworks.images = many;
    try {
        prepare();
        FAIL() << "a portfolio of 16 artworks was prepared";
    } catch (const ArtworkLimitError& e) {
        EXPECT_EQ(e.maximum, 15);
        EXPECT_EQ(e.actual, 16);
    }
    // Dropping one artwork gives exactly 15, which shows that the limit itself is still accepted.
    incoming.snapshot.artworks.images.removeLast();
    EXPECT_EQ(prepare().snapshot.artworks.images.size(), 15);
}

TEST_F(PrepareFixture, TheOpenProjectsIdentityDetailsSurviveAnImport)
{
    // Only an e-mail address: identity content, so the open project's details stay.
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        s.details = ArtistDetails{};
        s.details.email = QStringLiteral("me@example.org");
    });
    // A copy taken before the import, since the store's snapshot may change during it. The package
    // carries a full set of other details, so equality afterwards means none were taken over.
    const ArtistDetails mine = store->snapshot().details;
    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(fullSampleProject().write())));
    EXPECT_EQ(store->snapshot().details, mine);
    // Finalization and saving may still be running after the import task ends. Both are awaited
    // before the fixture destroys the store and its environment.
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

}  // namespace
}  // namespace quorvane
