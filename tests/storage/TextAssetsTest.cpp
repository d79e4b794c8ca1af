/*
 * Checks how the repository links, inserts, lists and counts reusable texts, CVs and artworks
 * across projects. Each case fills a fresh in-memory database, partly with raw SQL and partly
 * through the repository's own calls, then compares what the repository returns with exact ids,
 * names and order. Times are small hand-picked numbers, since several listings sort by them. Rows
 * that must be left out often carry the newest time, so a lost filter would put them at the top of
 * the list.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "StorageTestSupport.h"

#include "model/Json.h"

#include <gtest/gtest.h>

using namespace quorvane;
using storagetest::count;

namespace {

// A repository on an in-memory database, filled with plain SQL so that every row and
// time is exactly what the case needs.
class LibraryTest : public ::testing::Test {
protected:
    // An in-memory database lives as long as its connection, so each test starts without rows from
    // another. The tables are there as soon as the repository is built.
    LibraryTest() : repo(std::make_shared<SQLiteDatabase>(QStringLiteral(":memory:")), QString()) {}

    void sql(const QString& text)
    {
        // The helpers reach the database inside onQueue, and code that calls repo.database() or
        // the fetch methods directly has to do the same.
        repo.onQueue([&] { repo.database().exec(text); });
    }
    qint64 rows(const QString& text)
    {
        return repo.onQueue([&] { return count(repo.database(), text); });
    }
    std::optional<QString> single(const QString& text, const QStringList& parameters = {})
    {
        return repo.onQueue([&] { return repo.fetchSingleText(text, parameters); });
    }

    void addProject(const QString& id, const QString& name, qint64 updatedAt, bool archived = false,
                    qint64 createdAt = 1)
    {
        // Values are pasted into the SQL text, so an id or name with an apostrophe would break the
        // statement. For example, addProject("P1", "One", 10) stores createdAt 1, updatedAt 10 and
        // a NULL archivedAt; an archived project gets 5 there.
        sql(QStringLiteral("INSERT INTO projects(id, kind, projectName, projectTitle, locale, unit, createdAt, updatedAt, "
                           "archivedAt) VALUES('%1','portfolio','%2','%2','en','cm',%3,%4,%5)")
                .arg(id, name)
                .arg(createdAt)
                .arg(updatedAt)
                .arg(archived ? QStringLiteral("5") : QStringLiteral("NULL")));
    }
    void addAsset(const QString& id, const QString& type, const QString& owner, const QString& content,
                  const QString& json = QStringLiteral("NULL"), qint64 updatedAt = 1,
                  const QString& title = QStringLiteral("'T'"))
    {
        // The content is put in quotes here, but title and json go in as raw SQL. Callers
        // therefore pass either NULL or a literal with its own quotes, such as "'Empty'".
        sql(QStringLiteral("INSERT INTO text_assets(id, type, ownerProjectId, title, content, json, createdAt, "
                           "updatedAt) VALUES('%1','%2','%3',%4,'%5',%6,1,%7)")
                .arg(id, type, owner, title, content, json)
                .arg(updatedAt));
    }

    SQLiteSnapshotRepository repo;
};

// Reduces a listing to its ids, so that one comparison checks both membership and order.
QStringList ids(const QList<ReusableTextAsset>& assets)
{
    QStringList out;
    for (const auto& asset : assets) {
        out.append(asset.id);
    }
    return out;
}

}  // namespace

TEST_F(LibraryTest, LinkingPointsAtOwnOrGivenAssetAndCreatesMissingOnes)
{
    addProject("P1", "One", 10);
    addProject("P2", "Two", 20);

    // A blank id links the project's own asset, created when missing.
    repo.linkTextAsset("P1", "statement", "  ");
    EXPECT_EQ(repo.linkedAssetID("P1", "statement"), QString("asset:statement:P1"));
    // In SQL, joining with a NULL gives NULL, so this match also shows that the new row has an
    // empty content and not a missing one.
    EXPECT_EQ(single("SELECT ownerProjectId || '|' || title || '|' || content FROM text_assets WHERE id = ?",
                     {"asset:statement:P1"}),
              QString("P1|Artist statement|"));

    // A padded id of another project's asset is trimmed; the missing row is owned by P2.
    repo.linkTextAsset("P1", "bio", " asset:bio:P2 ");
    EXPECT_EQ(repo.linkedAssetID("P1", "bio"), QString("asset:bio:P2"));
    EXPECT_EQ(repo.linkedAssetOwnerProjectID("P1", "bio"), QString("P2"));

    // An unknown type links "bio"; a foreign id becomes an asset of the linking project.
    repo.linkTextAsset("P1", "notes", "custom");
    EXPECT_EQ(repo.linkedAssetID("P1", "bio"), QString("custom"));
    EXPECT_EQ(repo.linkedAssetOwnerProjectID("P1", "bio"), QString("P1"));
    // P1 linked two bio assets in turn. The second link took the place of the first, so a project
    // has one link for the type.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM project_text_asset_links WHERE projectId = 'P1' AND type = 'bio'"), 1);

    // A CV asset made by a link holds the empty JSON object.
    repo.linkTextAsset("P2", "cv", "");
    EXPECT_EQ(single("SELECT json FROM text_assets WHERE id = 'asset:cv:P2'"), QString("{}"));

    // An unknown project gives no value instead of an error.
    EXPECT_EQ(repo.linkedAssetID("P9", "bio"), std::nullopt);
    EXPECT_EQ(repo.linkedAssetOwnerProjectID("P9", "bio"), std::nullopt);
}

// A project's link names its asset, the asset's owner and the other projects that link it
// too and are not deleted.
TEST_F(LibraryTest, OtherUsersOfTheLinkedAssetAreTheOtherLiveProjectsThatLinkIt)
{
    addProject("P1", "One", 10);
    addProject("P2", "Two", 20);
    addProject("P3", "Three", 30, true);
    // The marker text keeps a missing link apart from a link that nobody else uses, which gives an
    // empty list.
    const auto otherUsers = [&](const char* projectId, const char* type) {
        const std::optional<TextAssetStore::Link> link = repo.linkedAsset(projectId, type);
        return link ? link->otherUsers : QStringList{QStringLiteral("(no link)")};
    };
    repo.linkTextAsset("P1", "cv", "");
    EXPECT_EQ(otherUsers("P1", "cv"), QStringList{}) << "its own, alone";
    repo.linkTextAsset("P2", "cv", "asset:cv:P1");
    EXPECT_EQ(otherUsers("P1", "cv"), QStringList{"P2"}) << "the owner, beside P2";
    EXPECT_EQ(otherUsers("P2", "cv"), QStringList{"P1"}) << "P2, beside the owner";
    const std::optional<TextAssetStore::Link> shared = repo.linkedAsset("P2", "cv");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->assetId, QStringLiteral("asset:cv:P1"));
    EXPECT_EQ(shared->ownerProjectId, QStringLiteral("P1"));
    EXPECT_EQ(otherUsers("P2", "bio"), QStringList{"(no link)"}) << "another type";

    // The owner takes another asset: P2 is left alone with it; a deleted project is no user.
    repo.insertTextAsset("asset:cv:new", "cv", "P1", "CV", "", QStringLiteral("{}"), 100);
    // Inserting an asset also links it to its owner, so P1 has left asset:cv:P1. P1 still owns
    // that row, but ownership alone does not make it a user.
    EXPECT_EQ(otherUsers("P2", "cv"), QStringList{});
    // P3 was added as archived, so its link is stored but must not show up among the users.
    repo.linkTextAsset("P3", "cv", "asset:cv:P1");
    EXPECT_EQ(otherUsers("P2", "cv"), QStringList{});
    EXPECT_EQ(otherUsers("P9", "cv"), QStringList{"(no link)"});
}

TEST_F(LibraryTest, InsertKeepsExistingRowAndRelinksOwner)
{
    addProject("P1", "One", 10);
    // The insert does two things: it stores the row with the given time and links it to the owning
    // project.
    repo.insertTextAsset("asset:bio:X", "bio", "P1", "Mine", "first", std::nullopt, 100);
    EXPECT_EQ(repo.linkedAssetID("P1", "bio"), QString("asset:bio:X"));
    EXPECT_EQ(single("SELECT title || '|' || content || '|' || createdAt FROM text_assets WHERE id = 'asset:bio:X'"),
              QString("Mine|first|100"));

    // Moves P1 to its default asset first. Without this step the link would still point at
    // asset:bio:X, and the last check could not tell whether the second insert had set it again.
    repo.linkTextAsset("P1", "bio", "");
    ASSERT_EQ(repo.linkedAssetID("P1", "bio"), QString("asset:bio:P1"));
    repo.insertTextAsset("asset:bio:X", "bio", "P1", "Other", "second", std::nullopt, 200);
    // The second insert used an id that exists, so its title, content and time 200 are dropped and
    // the first row stays as it was.
    EXPECT_EQ(single("SELECT title || '|' || content || '|' || createdAt FROM text_assets WHERE id = 'asset:bio:X'"),
              QString("Mine|first|100"));
    EXPECT_EQ(repo.linkedAssetID("P1", "bio"), QString("asset:bio:X"));

    // JSON given to an insert is stored as it is, unlike a CV row made by a link, which starts as
    // the empty object.
    repo.insertTextAsset("asset:cv:Y", "cv", "P1", "CV 2", "", QStringLiteral("{\"press\":[]}"), 300);
    EXPECT_EQ(single("SELECT json FROM text_assets WHERE id = 'asset:cv:Y'"), QString("{\"press\":[]}"));
    EXPECT_EQ(repo.linkedAssetID("P1", "cv"), QString("asset:cv:Y"));
}

TEST_F(LibraryTest, ReusableTextListingsFilterAndOrder)
{
    addProject("P1", "One", 10);
    addProject("P2", "Two", 20);
    addProject("P3", "Gone", 30, /*archived*/ true);
    addAsset("b1", "bio", "P1", "bio of one", "NULL", 100);
    addAsset("b2", "bio", "P2", "bio of two", "NULL", 300);
    addAsset("b3", "bio", "P3", "bio of the archived project", "NULL", 200);
    // Content of spaces alone counts as empty. With time 900 this row would come before b2 if it
    // were listed.
    addAsset("blank", "bio", "P2", "   ", "NULL", 900);
    addAsset("s1", "statement", "P1", "statement", "NULL", 50);
    addAsset("ps1", "project_statement", "P2", "project", "NULL", 50);
    // This asset is archived itself and has the newest time, 999, so it would lead the list if
    // that filter were lost. Asset b3 is different: its project is archived but the asset is not,
    // and it stays listed.
    sql("INSERT INTO text_assets(id, type, ownerProjectId, title, content, updatedAt, archivedAt) "
        "VALUES('dead', 'bio', 'P1', 'T', 'archived asset', 999, 7)");

    const auto all = repo.reusableBioAssets(std::nullopt);
    // Newest first by updatedAt: b2 has 300, b3 has 200 and b1 has 100.
    EXPECT_EQ(ids(all), QStringList({"b2", "b3", "b1"}));
    EXPECT_EQ(all[1].sourceProjectName, QString("Gone"));
    EXPECT_EQ(all[0], (ReusableTextAsset{"b2", "P2", "Two", "T", "bio of two"}));

    // The argument names a project whose own assets are left out, as when offering texts to that
    // project.
    const auto withoutP2 = repo.reusableBioAssets(QStringLiteral("P2"));
    EXPECT_EQ(ids(withoutP2), QStringList({"b3", "b1"}));

    EXPECT_EQ(ids(repo.reusableStatementAssets(std::nullopt)), QStringList({"s1"}));
    // The two statement types are listed apart: ps1 must not appear among the statements, nor s1
    // here.
    const auto projectStatements = repo.reusableProjectStatementAssets(std::nullopt);
    EXPECT_EQ(ids(projectStatements), QStringList({"ps1"}));
    EXPECT_TRUE(repo.reusableStatementAssets(QStringLiteral("P1")).isEmpty());
}

TEST_F(LibraryTest, ReusableCVsSkipUndecodableJson)
{
    addProject("P1", "One", 10);
    addProject("P2", "Two", 20);
    CVData cv = CVData::empty();
    cv.press.append(CVEntry{{"title", "Review"}});
    // Apostrophes are doubled because the JSON is pasted into an SQL literal.
    const QString cvJson = QString::fromUtf8(toJsonData(cv)).replace("'", "''");
    const QString emptyJson = QString::fromUtf8(toJsonData(CVData::empty()));
    addAsset("cv1", "cv", "P1", "", "'" + cvJson + "'", 100);
    addAsset("cv2", "cv", "P2", "", "'" + emptyJson + "'", 200, "'Empty'");
    // The unreadable row and the one without JSON are newer than the good ones. They must be
    // skipped without an exception that would cost the caller the whole list.
    addAsset("broken", "cv", "P2", "", "'{not json'", 300);
    addAsset("nojson", "cv", "P2", "", "NULL", 400);

    const auto cvs = repo.reusableCVAssets(std::nullopt);
    ASSERT_EQ(cvs.size(), 2);
    // An empty CV is valid JSON and is still listed, first because its time 200 is later than 100.
    // Unlike a bio, a CV is not dropped for its empty content column.
    EXPECT_EQ(cvs[0].id, QString("cv2"));
    EXPECT_EQ(cvs[0].title, QString("Empty"));
    EXPECT_EQ(cvs[0].cv, CVData::empty());
    EXPECT_EQ(cvs[1], (ReusableCVAsset{"cv1", "P1", "One", "T", cv}));

    const auto others = repo.reusableCVAssets(QStringLiteral("P2"));
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].id, QString("cv1"));
}

TEST_F(LibraryTest, CountsLiveProjectsWithRecordedSectionTimes)
{
    // An empty database gives zeros, not an error.
    EXPECT_EQ(repo.libraryKPIOverview(), (LibraryKPIOverview{0, 0, 0, 0}));

    addProject("P1", "One", 10);
    addProject("P2", "Two", 20);
    addProject("P3", "Gone", 30, /*archived*/ true);
    // The last two values of each row are the creation and update times. A row alone is not enough
    // to count: P2 has a cv row with both times NULL. The rows of P3 add nothing because that
    // project is archived.
    sql("INSERT INTO section_timestamps VALUES "
        "('P1','cv',NULL,5), ('P2','cv',NULL,NULL), ('P3','cv',1,1), "
        "('P1','bio',0,0), ('P2','bio',3,NULL), "
        "('P1','statement',1,1), ('P1','project_statement',1,2), ('P2','statement',0,NULL), "
        "('P3','statement',1,1)");
    // Two artworks count, a1 and a2 of P1. The project of a3 is archived, and a4 names a project
    // that does not exist.
    sql("INSERT INTO artworks(id, projectId) VALUES ('a1','P1'), ('a2','P1'), ('a3','P3'), ('a4','missing')");
    // A shared artwork counts once, by the project stored in its row.
    sql("INSERT INTO project_artworks VALUES ('P1','a1',0), ('P2','a1',0)");

    EXPECT_EQ(repo.libraryKPIOverview(), (LibraryKPIOverview{1, 1, 2, 2}));
    // P2 and P3 differ from the bound id, so the result is 2; this plain query does not leave out
    // archived projects.
    EXPECT_EQ(repo.onQueue([&] {
                  return repo.fetchSingleInteger("SELECT COUNT(*) FROM projects WHERE id <> ?", {"P1"});
              }),
              2);
    // A query without rows gives no value, which differs from a count of 0.
    EXPECT_EQ(repo.onQueue([&] { return repo.fetchSingleInteger("SELECT 1 FROM projects WHERE 0", {}); }),
              std::nullopt);
}

TEST_F(LibraryTest, ReusableArtworksListEveryStoredArtworkOnce)
{
    addProject("P1", "Zoo", 100);
    addProject("P2", "Apple", 300);
    addProject("P3", "Gone", 50, /*archived*/ true);
    addProject("P4", "Current", 10);
    // The projectId here is the one stored with the artwork, while the rows of project_artworks
    // say which projects place it. The two can differ: 'lost' belongs to P4 but is placed nowhere,
    // and project X does not exist.
    sql("INSERT INTO artworks(id, projectId, title, sortIndex, sizeBytes) VALUES "
        "('shared','P1','Shared',7,NULL), ('old','P3','Old',1,NULL), ('lost','P4','Lost',2,NULL), "
        "('mine','P4','Mine',0,NULL), ('orphanB','X','B',5,NULL), ('orphanA','X','A',5,NULL)");
    sql("INSERT INTO project_artworks VALUES ('P1','shared',0), ('P2','shared',1), ('P3','old',0), ('P4','mine',0)");
    // The artwork's own sizeBytes is NULL, so the 42 expected below can only come from this media
    // row.
    sql("INSERT INTO media(id, artworkId, mimeType, byteSize) VALUES ('m1','shared','image/png',42)");

    const auto all = repo.reusableArtworkAssets(std::nullopt);
    QStringList order;
    for (const auto& asset : all) {
        order.append(asset.id);
        // Stored sort indexes such as 7 or 5 are not passed on; each listed artwork starts at 0.
        EXPECT_EQ(asset.artwork.sortIndex, 0);
    }
    // Newest placing project first; unplaced artworks last by their own sort index, then id.
    EXPECT_EQ(order, QStringList({"artwork:P1:shared", "artwork:P3:old", "artwork:P4:mine", "artwork:P4:lost",
                                  "artwork:X:orphanA", "artwork:X:orphanB"}));
    const ReusableArtworkAsset& shared = all[0];
    // The id comes from the artwork's row, P1, but the name from the most recently updated project
    // that places it: P2, "Apple", with 300 against 100.
    EXPECT_EQ(shared.sourceProjectId, QString("P1"));
    EXPECT_EQ(shared.sourceProjectName, QString("Apple"));
    EXPECT_EQ(shared.artwork.title, QString("Shared"));
    EXPECT_EQ(shared.artwork.imagePath, QString("sqlite-media://m1"));
    EXPECT_EQ(shared.artwork.mimeType, QString("image/png"));
    EXPECT_EQ(shared.artwork.imageByteSize, 42);
    EXPECT_EQ(all[1].sourceProjectName, QString("Gone"));
    // An unplaced artwork has no project name, even though P4 exists.
    EXPECT_EQ(all[3].sourceProjectName, QString(""));
    // Without a media row there is no image path, and the type falls back to JPEG.
    EXPECT_EQ(all[3].artwork.imagePath, std::nullopt);
    EXPECT_EQ(all[3].artwork.mimeType, QString("image/jpeg"));

    // The current project's placed artwork is not offered; the one it no longer places is.
    const auto forP4 = repo.reusableArtworkAssets(QStringLiteral("P4"));
    QStringList offered;
    for (const auto& asset : forP4) {
        offered.append(asset.id);
    }
    EXPECT_FALSE(offered.contains("artwork:P4:mine"));
    EXPECT_TRUE(offered.contains("artwork:P4:lost"));
    // Six artworks in total, less the one that P4 places.
    EXPECT_EQ(offered.size(), 5);
}
