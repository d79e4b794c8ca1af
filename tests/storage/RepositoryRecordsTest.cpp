/*
 * These tests drive the SQLite snapshot repository through its public calls and then check the
 * outcome twice over, by reading it back through the repository and by querying the tables
 * directly with raw SQL. They cover label overrides, default names and documents, artwork
 * membership, the project list with archiving and wiping, and calls from several threads. A test
 * that touches the database builds its own RepositoryFixture, so no rows carry over from one test
 * to the next. Failures are provoked with duplicate rows or SQL triggers, and the tables are
 * compared before and after to show that a refused write leaves nothing behind.
 */
#include "RepositoryTestSupport.h"

#include "model/Json.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quorvane;
using namespace quorvane::storagetest;

namespace {

// Gives projectName and projectTitle the same text and uses a fixed creation time, so results
// don't depend on the clock. The kind and orientation keep their defaults; tests that need others
// set them afterwards.
Project project(const QString& id, const QString& name = QStringLiteral("Name"))
{
    Project p;
    p.id = id;
    p.projectName = name;
    p.projectTitle = name;
    p.locale = QStringLiteral("en");
    p.createdAt = at(1700000000);
    return p;
}

// The title repeats the id, so a row fetched later can be recognised by its title alone. Saving
// numbers the memberships by list position, so sortIndex matters mainly to makeDefaultDocument and
// to the clamping check further down.
Artwork artwork(const QString& id, qint64 sortIndex = 0)
{
    Artwork a;
    a.id = id;
    a.title = id;
    a.sortIndex = sortIndex;
    return a;
}

}  // namespace

// --- Label overrides

TEST(LabelOverrides, StoredByScopeLanguageAndKey)
{
    RepositoryFixture f;
    auto& repo = *f.repo;
    EXPECT_TRUE(repo.allLabelOverrides().isEmpty());
    // Nothing stored reads as nullopt, which has to stay distinct from a stored empty text,
    // checked below with the French entry.
    EXPECT_EQ(repo.labelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k")), std::nullopt);

    repo.upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("one"));
    const QString firstId = f.text(QStringLiteral("SELECT id FROM label_overrides"));
    // 36 characters is the length of a hyphenated UUID, and comparing the id with its own
    // upper-case form shows that it holds no lower-case hex digits.
    EXPECT_EQ(firstId.size(), 36);
    EXPECT_EQ(firstId, firstId.toUpper());
    // Same scope, language and key as the first call, so this has to update that row in place. The
    // later id comparison would fail if the row were deleted and inserted again under a new id.
    repo.upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("two"));
    repo.upsertLabelOverride(QStringLiteral("s"), QStringLiteral("fr"), QStringLiteral("k"), QString());
    repo.upsertLabelOverride(QStringLiteral("other"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral(" x "));

    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM label_overrides WHERE scope='s' AND locale='en'")), 1);
    EXPECT_EQ(f.text(QStringLiteral("SELECT id FROM label_overrides WHERE scope='s' AND locale='en'")), firstId);
    EXPECT_EQ(repo.labelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k")), QStringLiteral("two"));
    // An override with empty text is still an override: the lookup returns an engaged optional
    // holding an empty string. QString treats null and empty as equal, so this doesn't pin down
    // which of the two comes back.
    EXPECT_EQ(repo.labelOverride(QStringLiteral("s"), QStringLiteral("fr"), QStringLiteral("k")), QString());
    // The language is matched case-sensitively, so "EN" doesn't find the row stored under "en".
    EXPECT_EQ(repo.labelOverride(QStringLiteral("s"), QStringLiteral("EN"), QStringLiteral("k")), std::nullopt);
    // Surrounding spaces belong to the text and are not trimmed.
    EXPECT_EQ(repo.labelOverride(QStringLiteral("other"), QStringLiteral("en"), QStringLiteral("k")), QStringLiteral(" x "));
    EXPECT_EQ(repo.labelOverrides(QStringLiteral("s"), QStringLiteral("en")),
              (QMap<QString, QString>{{QStringLiteral("k"), QStringLiteral("two")}}));
    EXPECT_TRUE(repo.labelOverrides(QStringLiteral("none"), QStringLiteral("en")).isEmpty());
    // Four upserts leave three rows: s/en/k, written twice, then s/fr/k and other/en/k.
    EXPECT_EQ(repo.allLabelOverrides().size(), 3);
}

TEST(LabelOverrides, ReplaceAllIsAtomic)
{
    RepositoryFixture f;
    auto& repo = *f.repo;
    repo.upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("v"));
    const QList<LabelOverrideEntry> before = repo.allLabelOverrides();

    // This entry shares no key with the row already stored, so the refusal below can come only
    // from the list clashing with itself.
    const LabelOverrideEntry a{QStringLiteral("p"), QStringLiteral("de"), QStringLiteral("title"), QStringLiteral("Titel")};
    try {
        repo.replaceAllLabelOverrides({a, a});
        ADD_FAILURE() << "duplicate entries were accepted";
    } catch (const StorageError& error) {
        // 19 is SQLITE_CONSTRAINT. A try block is used rather than EXPECT_THROW because the text
        // of the error is checked as well as its type.
        EXPECT_EQ(error.description(), QStringLiteral("SQLite statement failed with code 19"));
    }
    // Whatever the call had deleted or inserted before the second copy was refused must be rolled
    // back, so the old row is still there and the first copy of the new entry is not.
    EXPECT_EQ(repo.allLabelOverrides(), before);

    repo.replaceAllLabelOverrides({a});
    EXPECT_EQ(repo.allLabelOverrides(), QList<LabelOverrideEntry>{a});
    // An empty list is a valid replacement and clears the table; it doesn't mean "leave as is".
    repo.replaceAllLabelOverrides({});
    EXPECT_TRUE(repo.allLabelOverrides().isEmpty());
}

TEST(LabelOverrides, UpsertThatTheDatabaseRefusesIsReported)
{
    RepositoryFixture f;
    // The trigger aborts any insert into the table, which stands for a refusal by the database
    // that has nothing to do with the values passed in.
    f.exec(QStringLiteral("CREATE TRIGGER no_labels BEFORE INSERT ON label_overrides BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    EXPECT_THROW(f.repo->upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("v")),
                 StorageError);
}

TEST(LabelOverrides, ImportReplacesThemButSaveLeavesThem)
{
    RepositoryFixture f;
    f.repo->upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("v"));
    // An ordinary save takes no label overrides and must leave the table untouched, even though
    // the stored entry has nothing to do with this project.
    f.repo->save(project(QStringLiteral("p1")), StudioSnapshot{});
    EXPECT_EQ(f.repo->allLabelOverrides().size(), 1);
    const LabelOverrideEntry entry{QStringLiteral("p1"), QStringLiteral("it"), QStringLiteral("k"), QStringLiteral("Ciao")};
    // Overrides are replaced for the whole database, not per project: importing p2 removes the
    // entry scoped "s" and stores one scoped "p1".
    f.repo->importProject(project(QStringLiteral("p2")), StudioSnapshot{}, {entry});
    EXPECT_EQ(f.repo->allLabelOverrides(), QList<LabelOverrideEntry>{entry});
    // The empty list passed here is taken literally, so an import that carries no overrides drops
    // the ones stored before.
    f.repo->importProject(project(QStringLiteral("p3")), StudioSnapshot{}, {});
    EXPECT_TRUE(f.repo->allLabelOverrides().isEmpty());
}

TEST(LabelOverrides, JsonFormIsStrict)
{
    const LabelOverrideEntry entry{QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("v")};
    EXPECT_EQ(fromJson<LabelOverrideEntry>(toJson(entry)), entry);
    nlohmann::json extra = toJson(entry);
    // Unknown keys are ignored on reading, while an absent key or a value of the wrong type
    // throws. The number 3 is not turned into the text "3".
    extra["other"] = 1;
    EXPECT_EQ(fromJson<LabelOverrideEntry>(extra), entry);
    nlohmann::json missing = toJson(entry);
    missing.erase("value");
    EXPECT_THROW(fromJson<LabelOverrideEntry>(missing), JsonDecodingError);
    nlohmann::json wrong = toJson(entry);
    wrong["key"] = 3;
    EXPECT_THROW(fromJson<LabelOverrideEntry>(wrong), JsonDecodingError);
}

// --- Naming rules and documents

TEST(RepositoryNaming, TextTypesTitlesAndDefaultDocument)
{
    EXPECT_EQ(SQLiteSnapshotRepository::normalizedTextAssetType(QStringLiteral("Bio")), QStringLiteral("bio"));
    // An empty type falls back to "bio", and known types are lower-cased first, as "Bio" shows.
    EXPECT_EQ(SQLiteSnapshotRepository::normalizedTextAssetType(QString()), QStringLiteral("bio"));
    EXPECT_EQ(SQLiteSnapshotRepository::normalizedTextAssetType(QStringLiteral("cv")), QStringLiteral("cv"));
    // The type is normalised before the id is built, so the unknown "notes" ends up at the
    // biography asset of p1 instead of getting an id of its own.
    EXPECT_EQ(SQLiteSnapshotRepository::textAssetID(QStringLiteral("notes"), QStringLiteral("p1")), QStringLiteral("asset:bio:p1"));
    EXPECT_EQ(SQLiteSnapshotRepository::defaultTextAssetTitle(QStringLiteral("statement")), QStringLiteral("Artist statement"));
    EXPECT_EQ(SQLiteSnapshotRepository::defaultTextAssetTitle(QStringLiteral("x")), QStringLiteral("Biography"));

    // A name made up only of spaces counts as blank, so the document takes the fallback title
    // "Portfolio" rather than three spaces.
    Project portfolio = project(QStringLiteral("p1"), QStringLiteral("   "));
    portfolio.orientation = DocumentOrientation::landscape;
    // Links are ordered by sortIndex and then by artwork id, not by list order. The input b(2),
    // z(0), a(0) becomes a, z, b: the tie at 0 goes to "a" although "z" was listed first.
    // Positions are then counted from 0.
    const auto [docs, links] = SQLiteSnapshotRepository::makeDefaultDocument(
        portfolio, {artwork(QStringLiteral("b"), 2), artwork(QStringLiteral("z"), 0), artwork(QStringLiteral("a"), 0)});
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].title, QStringLiteral("Portfolio"));
    EXPECT_EQ(docs[0].orientation, DocumentOrientation::portrait);
    ASSERT_EQ(links.size(), 3);
    // The link id is "link:", the document id and the artwork id joined by a colon, so building
    // the default document again gives the same ids.
    EXPECT_EQ(links[0], (DocumentArtworkLink{QStringLiteral("link:doc:p1:default:a"), QStringLiteral("doc:p1:default"), QStringLiteral("a"), 0}));
    EXPECT_EQ(links[1].artworkId, QStringLiteral("z"));
    EXPECT_EQ(links[2].artworkId, QStringLiteral("b"));

    Project catalogue = project(QStringLiteral("p2"), QStringLiteral(" Show "));
    catalogue.kind = ProjectKind::catalogue;
    catalogue.orientation = DocumentOrientation::landscape;
    const auto made = SQLiteSnapshotRepository::makeDefaultDocument(catalogue, {});
    // A name that isn't blank is taken over with its spaces; trimming happens when a document is
    // stored, as the next test shows.
    EXPECT_EQ(made.first[0].title, QStringLiteral(" Show "));
    EXPECT_EQ(made.first[0].type, DocumentType::catalogue);
    // Unlike a portfolio, a catalogue keeps the orientation of its project.
    EXPECT_EQ(made.first[0].orientation, DocumentOrientation::landscape);
    EXPECT_TRUE(made.second.isEmpty());
}

TEST(RepositoryDocuments, StoredCleaned)
{
    RepositoryFixture f;
    StudioSnapshot s;
    s.artworks.images = {artwork(QStringLiteral("a")), artwork(QStringLiteral("b")), artwork(QStringLiteral("c"))};
    // The foreign project id and the blank title are both replaced on save: the id by that of the
    // project being saved, the title by the default for this document type.
    Document raisonne{QStringLiteral("d1"), QStringLiteral("elsewhere"), DocumentType::raisonne, QStringLiteral("  "),
                      DocumentOrientation::landscape, at(1700000000), at(1700000000)};
    Document portfolio{QStringLiteral("d2"), QString(), DocumentType::portfolio, QStringLiteral("  My folio "),
                       DocumentOrientation::landscape, at(1700000001), at(1700000001)};
    s.documents = {raisonne, portfolio};
    // Of two links for the same document and artwork the first in the list wins, even though the
    // later one asks for the smaller position 0. The survivors are sorted by position, with the
    // two at 2 ordered by id rather than by list order, and then numbered from 0.
    s.documentArtworkLinks = {
        {QStringLiteral("b"), QStringLiteral("d1"), QStringLiteral("a"), 5},
        {QStringLiteral("c"), QStringLiteral("d1"), QStringLiteral("c"), 2},
        {QStringLiteral("a"), QStringLiteral("d1"), QStringLiteral("b"), 2},
        {QStringLiteral("dup"), QStringLiteral("d1"), QStringLiteral("a"), 0},          // same document and artwork: dropped
        {QStringLiteral("x"), QStringLiteral("d2"), QStringLiteral("gone"), 0},         // unknown artwork: not stored
        {QString(), QStringLiteral("d2"), QStringLiteral("a"), 1},                       // gets a fresh id
        {QStringLiteral("y"), QStringLiteral("nodoc"), QStringLiteral("a"), 0},          // unknown document: not stored
    };
    f.repo->save(project(QStringLiteral("p1")), s);

    const StudioSnapshot loaded = f.repo->load(QStringLiteral("p1")).second;
    ASSERT_EQ(loaded.documents.size(), 2);
    EXPECT_EQ(loaded.documents[0].title, QStringLiteral("Catalogue raisonne"));
    EXPECT_EQ(loaded.documents[0].orientation, DocumentOrientation::landscape);
    EXPECT_EQ(loaded.documents[0].projectId, QStringLiteral("p1"));
    EXPECT_EQ(loaded.documents[0].createdAt, at(1700000000));
    EXPECT_EQ(loaded.documents[1].title, QStringLiteral("My folio"));
    // The portfolio went in as landscape; a stored portfolio document is portrait, while the
    // raisonne document above keeps its landscape.
    EXPECT_EQ(loaded.documents[1].orientation, DocumentOrientation::portrait);

    QStringList stored;
    // A generated id differs on each run, so an id of 36 characters is printed as "uuid" to keep
    // the expected text constant.
    for (const DocumentArtworkLink& l : loaded.documentArtworkLinks)
        stored.append(QStringLiteral("%1:%2:%3:%4").arg(l.documentId, l.id.size() == 36 ? QStringLiteral("uuid") : l.id, l.artworkId).arg(l.position));
    // d1: a(b)0, c(c)1, b(a, was 5)2; d2 keeps position 1 where the dropped link sat at 0.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("d1:a:b:0"), QStringLiteral("d1:c:c:1"), QStringLiteral("d1:b:a:2"),
                                   QStringLiteral("d2:uuid:a:1")}));

    // A snapshot without documents stores the default one, whatever links it holds.
    s.documents.clear();
    f.repo->save(project(QStringLiteral("p1")), s);
    // A single id in the result also shows that d1 and d2 were deleted by the second save.
    EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(id, ',') FROM documents")), QStringLiteral("doc:p1:default"));
    // One link for each of the artworks a, b and c; the seven links still held by the snapshot
    // play no part.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM document_artworks")), 3);
}

// --- Artworks membership

TEST(RepositoryArtworks, MembershipFollowsTheListAndRowsStay)
{
    RepositoryFixture f;
    StudioSnapshot s;
    // C asks for -4 but stands third, so its membership gets index 2: the order of the list
    // decides, not the field.
    s.artworks.images = {artwork(QStringLiteral("A")), artwork(QStringLiteral("B")), artwork(QStringLiteral("C"), -4)};
    f.repo->save(project(QStringLiteral("p1")), s);
    // The inner query sorts the rows before group_concat joins them, which makes the text show the
    // membership order.
    EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(artworkId || sortIndex, ',') FROM (SELECT * FROM project_artworks ORDER BY sortIndex)")),
              QStringLiteral("A0,B1,C2"));
    // The artwork row has a sortIndex column of its own, separate from the membership, and the -4
    // given for C is stored there as 0.
    EXPECT_EQ(f.text(QStringLiteral("SELECT sortIndex FROM artworks WHERE id='C'")), QStringLiteral("0"));

    // The braces copy both artworks before the assignment replaces the list they come from. B is
    // left out, and C moves ahead of A.
    s.artworks.images = {s.artworks.images[2], s.artworks.images[0]};
    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(artworkId || sortIndex, ',') FROM (SELECT * FROM project_artworks ORDER BY sortIndex)")),
              QStringLiteral("C0,A1"));
    // Losing its membership doesn't delete an artwork, so the row of B is still counted.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM artworks")), 3);

    // The first project keeps the artwork row's project when another project saves it.
    StudioSnapshot other;
    other.artworks.images = {artwork(QStringLiteral("A"))};
    f.repo->save(project(QStringLiteral("p2")), other);
    EXPECT_EQ(f.text(QStringLiteral("SELECT projectId FROM artworks WHERE id='A'")), QStringLiteral("p1"));
    EXPECT_EQ(f.repo->onQueue([&] { return f.repo->fetchArtwork(QStringLiteral("A")); })->title, QStringLiteral("A"));
    const QHash<QString, Artwork> found = f.repo->artworks({QStringLiteral("A"), QStringLiteral("nope")});
    // An id that isn't stored is left out of the result. The keys are checked first because
    // value() would return a default Artwork for an absent key.
    EXPECT_EQ(found.keys(), QList<QString>{QStringLiteral("A")});
    EXPECT_EQ(found.value(QStringLiteral("A")).title, QStringLiteral("A"));

    s.artworks.images.clear();
    f.repo->save(project(QStringLiteral("p1")), s);
    // The query is limited to p1, because A is still a member of p2.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM project_artworks WHERE projectId='p1'")), 0);
}

// --- Project list, archive and wipe

TEST(RepositoryProjects, ListOrderArchiveAndWipe)
{
    RepositoryFixture f;
    auto& repo = *f.repo;
    EXPECT_EQ(repo.fetchProjectList(),
              (std::pair<std::optional<ArtistDetails>, QList<ProjectSummary>>{}));

    StudioSnapshot withDetails;
    withDetails.details.firstName = QStringLiteral("Newest");
    repo.save(project(QStringLiteral("p300")), withDetails);
    withDetails.details.firstName = QStringLiteral("Middle");
    repo.save(project(QStringLiteral("p200")), withDetails);
    repo.save(project(QStringLiteral("p100"), QString()), StudioSnapshot{});
    repo.save(project(QStringLiteral("pnone")), StudioSnapshot{});
    // Times are set by SQL because a save stamps its own. A project without updatedAt is ranked by
    // createdAt, so p200 counts as 200 and lands between 300 and 100; pnone has neither and comes
    // last.
    f.exec(QStringLiteral("UPDATE projects SET updatedAt = 300 WHERE id = 'p300';"
                          "UPDATE projects SET updatedAt = NULL, createdAt = 200 WHERE id = 'p200';"
                          "UPDATE projects SET updatedAt = 100 WHERE id = 'p100';"
                          "UPDATE projects SET updatedAt = NULL, createdAt = NULL, projectName = NULL WHERE id = 'pnone';"));

    auto list = repo.fetchProjectList();
    QStringList ids;
    for (const ProjectSummary& p : list.second)
        ids.append(p.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("p300"), QStringLiteral("p200"), QStringLiteral("p100"), QStringLiteral("pnone")}));
    // The artist details returned with the list are those of the project at its top.
    EXPECT_EQ(list.first->firstName, QStringLiteral("Newest"));
    EXPECT_EQ(list.second[2].projectName, QString());
    // A NULL name reads as "Portfolio", whereas the empty name of p100 above stays empty.
    EXPECT_EQ(list.second[3].projectName, QStringLiteral("Portfolio"));
    EXPECT_EQ(list.second[3].createdAt, std::nullopt);
    EXPECT_EQ(list.second[0].updatedAt, Instant::fromMillisecondsSince1970(300));

    EXPECT_TRUE(repo.projectExists(QStringLiteral("p300")));
    repo.archiveProject(QStringLiteral("p300"));
    // Archiving an unknown id is silently accepted, and the checks below show that it doesn't make
    // such a project exist.
    repo.archiveProject(QStringLiteral("unknown"));
    EXPECT_FALSE(repo.projectExists(QStringLiteral("p300")));
    EXPECT_FALSE(repo.projectExists(QStringLiteral("unknown")));
    EXPECT_TRUE(repo.projectExists(QStringLiteral("pnone")));
    list = repo.fetchProjectList();
    EXPECT_EQ(list.second.size(), 3);
    EXPECT_EQ(list.second[0].id, QStringLiteral("p200"));
    // With p300 archived, p200 heads the list and supplies the details.
    EXPECT_EQ(list.first->firstName, QStringLiteral("Middle"));

    // Details that can't be parsed cost only the details: the call doesn't throw, and the three
    // projects are still listed.
    f.exec(QStringLiteral("UPDATE details SET json = 'not json' WHERE projectId = 'p200'"));
    list = repo.fetchProjectList();
    EXPECT_EQ(list.first, std::nullopt);
    EXPECT_EQ(list.second.size(), 3);

    repo.upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("v"));
    repo.deleteAllData();
    EXPECT_TRUE(repo.fetchProjectList().second.isEmpty());
    // Counting raw rows includes the archived p300, which the project list would hide, so this
    // shows that the wipe takes archived projects too.
    for (const char* table : {"projects", "text_assets", "artworks", "documents", "details", "section_timestamps"})
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    // Label overrides belong to no project and survive the wipe.
    EXPECT_EQ(repo.allLabelOverrides().size(), 1);
}

TEST(RepositoryProjects, FailedWipeLeavesEverything)
{
    RepositoryFixture f;
    f.repo->save(project(QStringLiteral("p1")), StudioSnapshot{});
    f.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON projects BEGIN SELECT RAISE(ABORT, 'keep'); END;"));
    // Taken after the trigger exists, so that only the failed wipe lies between the two dumps.
    const QStringList before = f.dump();
    EXPECT_THROW(f.repo->deleteAllData(), StorageError);
    EXPECT_EQ(f.dump(), before);
}

TEST(RepositoryConcurrency, CallsFromSeveralThreadsRunOneAfterTheOther)
{
    RepositoryFixture f;
    f.repo->save(project(QStringLiteral("p1")), StudioSnapshot{});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop counter is captured by value because it changes while the thread runs. An
        // exception that escaped from a thread would end the test program, so any StorageError
        // raised here shows up as a crash.
        threads.emplace_back([&f, t] {
            for (int i = 0; i < 10; ++i) {
                StudioSnapshot s;
                s.biography = QStringLiteral("t%1 i%2").arg(t).arg(i);
                // Each thread lists only its own artwork, so an artworks save replaces the
                // membership left by another thread instead of adding to it.
                s.artworks.images = {artwork(QStringLiteral("a%1").arg(t))};
                f.repo->saveSection(i % 2 ? SaveSection::bio : SaveSection::artworks, project(QStringLiteral("p1")), s);
                f.repo->upsertLabelOverride(QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k%1").arg(t), s.biography);
                (void)f.repo->load(QStringLiteral("p1"));
            }
        });
    }
    // The threads must be joined before the fixture they refer to is read and destroyed.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(f.repo->allLabelOverrides().size(), 4);
    // Whichever artworks save ran last decides the membership, but it has to be exactly one row;
    // two would mean that the delete and insert steps of different saves had mixed.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM project_artworks WHERE projectId='p1'")), 1);
}
