/*
 * Checks the import of a CV from the web into a project: reading the present state as a context,
 * then committing a selection against that context. The context serves as the preview; the commit
 * compares it with the stored state and refuses if the content has changed since. Tests build a
 * project with details, a CV asset and a link, alter single rows by SQL, and compare contexts
 * before and after. Where nothing may be written, full text dumps of the database are compared.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include "StorageTestSupport.h"

#include "model/Json.h"

#include <gtest/gtest.h>

using namespace quorvane;
using storagetest::dumpDatabase;

namespace {

// Runs the call and returns the web CV error it raised. Any other ending records a test failure
// and reaches the last line, whose value is there just because the function must return something;
// the test has failed by then.
WebCVPersistenceError webCVErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const StorageError& error) {
        if (auto kind = error.webCVError()) {
            return *kind;
        }
        ADD_FAILURE() << "other storage error: " << error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "other error: " << error.what();
    }
    ADD_FAILURE() << "no error";
    return WebCVPersistenceError::unsupportedRepository;
}

// Makes an SQL literal out of JSON, with apostrophes doubled. A title such as "Q's" would
// otherwise end the literal early.
QString quoted(const QByteArray& json)
{
    return "'" + QString::fromUtf8(json).replace("'", "''") + "'";
}

// A CV with one press entry, whose title lets a test tell whose text it is looking at.
CVData cvWithPress(const QString& title)
{
    CVData cv = CVData::empty();
    cv.press.append(CVEntry{{"title", title}});
    return cv;
}

class WebCVTest : public ::testing::Test {
protected:
    WebCVTest() : repo(std::make_shared<SQLiteDatabase>(QStringLiteral(":memory:")), QString()) {}

    void sql(const QString& text)
    {
        repo.onQueue([&] { repo.database().exec(text); });
    }
    std::optional<QString> single(const QString& text, const QStringList& parameters = {})
    {
        return repo.onQueue([&] { return repo.fetchSingleText(text, parameters); });
    }
    QStringList dump()
    {
        return repo.onQueue([&] { return dumpDatabase(repo.database()); });
    }

    // A live project with details, its own CV asset "asset:cv:<id>" and the link to it.
    void addProject(const QString& id, const CVData& cv = CVData::empty())
    {
        // Each project gets its own first name, so details read from the wrong project would show.
        ArtistDetails details;
        details.firstName = "First " + id;
        sql(QStringLiteral("INSERT INTO projects(id, kind, projectName, projectTitle, locale, unit, createdAt, "
                           "updatedAt) VALUES('%1','portfolio','Name %1','Title %1','en','cm',1000,2000)")
                .arg(id));
        // Both values go in with a single arg call, so a percent sign and digit inside the JSON
        // are not taken for a placeholder.
        sql(QStringLiteral("INSERT INTO details(projectId, json) VALUES('%1', %2)").arg(id, quoted(toJsonData(details))));
        sql(QStringLiteral("INSERT INTO text_assets(id, type, ownerProjectId, title, content, json, createdAt, "
                           "updatedAt) VALUES('asset:cv:%1','cv','%1','My CV','',%2,1000,2000)")
                .arg(id, quoted(toJsonData(cv))));
        sql(QStringLiteral("INSERT INTO project_text_asset_links VALUES('%1','cv','asset:cv:%1',2000)").arg(id));
    }

    WebCVPersistenceContext context(const QString& id) { return repo.webCVPersistenceContext(id); }

    SQLiteSnapshotRepository repo;
};

// Both parts are filled in whatever the flags say. A test with one flag off therefore also shows
// that the unselected part is ignored: replacing(false, true) carries the first name "Web", which
// must not be stored.
WebCVImportSelection replacing(bool identity, bool cv, const QString& name = "Web", const CVData& cvData = cvWithPress("Web"))
{
    WebCVImportSelection selection;
    selection.details.firstName = name;
    selection.cv = cvData;
    selection.replacesIdentity = identity;
    selection.replacesCV = cv;
    return selection;
}

}  // namespace

TEST_F(WebCVTest, ContextReadsWhatAnImportWouldReplace)
{
    addProject("P", cvWithPress("Old"));
    // The cv row has no creation time, to show that a NULL is read as no value and not as time 0.
    sql("INSERT INTO section_timestamps VALUES('P','details',100,200), ('P','cv',NULL,300)");
    const WebCVPersistenceContext ctx = context("P");
    EXPECT_EQ(ctx.project.id, QString("P"));
    EXPECT_EQ(ctx.project.projectName, QString("Name P"));
    EXPECT_EQ(ctx.details.firstName, QString("First P"));
    EXPECT_EQ(ctx.cv, cvWithPress("Old"));
    EXPECT_EQ(ctx.cvTitle, QString("My CV"));
    EXPECT_EQ(ctx.assetID, QString("asset:cv:P"));
    EXPECT_EQ(ctx.ownerID, QString("P"));
    // The list includes the project itself, so a CV that nobody shares has one entry.
    EXPECT_EQ(ctx.linkedProjects, QStringList({"P"}));
    EXPECT_EQ(ctx.detailsCreatedAt, Instant::fromMillisecondsSince1970(100));
    EXPECT_EQ(ctx.detailsUpdatedAt, Instant::fromMillisecondsSince1970(200));
    EXPECT_EQ(ctx.cvCreatedAt, std::nullopt);
    EXPECT_EQ(ctx.cvUpdatedAt, Instant::fromMillisecondsSince1970(300));
}

TEST_F(WebCVTest, MissingPiecesGiveNoContext)
{
    addProject("NoLink");
    sql("DELETE FROM project_text_asset_links WHERE projectId = 'NoLink'");
    addProject("ArchivedAsset");
    sql("UPDATE text_assets SET archivedAt = 1 WHERE id = 'asset:cv:ArchivedAsset'");
    addProject("Archived");
    sql("UPDATE projects SET archivedAt = 1 WHERE id = 'Archived'");
    addProject("NoDetails");
    sql("DELETE FROM details WHERE projectId = 'NoDetails'");
    // Each project lacks exactly one thing the context needs, and the last id was never added. The
    // caller gets the same error for each.
    for (const QString id : {"NoLink", "ArchivedAsset", "Archived", "NoDetails", "Unknown"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(webCVErrorOf([&] { context(id); }), WebCVPersistenceError::unavailableContext);
    }

    addProject("BadJson");
    sql("UPDATE details SET json = '{broken' WHERE projectId = 'BadJson'");
    // Broken JSON is not treated as a missing piece: the decoding error comes through as its own
    // type.
    EXPECT_THROW(context("BadJson"), JsonDecodingError);
    // The failed reads left no transaction open: a later write still works.
    addProject("After");
    EXPECT_EQ(context("After").project.id, QString("After"));
}

TEST_F(WebCVTest, OwnCVIsReplacedInPlace)
{
    addProject("P", cvWithPress("Old"));
    const WebCVPersistenceContext before = context("P");
    // P owns the asset and is the only project linked to it, so the import may overwrite the row
    // and keep its id and title.
    const WebCVPersistenceContext after = repo.persistWebCVImport(before, replacing(false, true));
    EXPECT_EQ(after.assetID, QString("asset:cv:P"));
    EXPECT_EQ(after.cv, cvWithPress("Web"));
    EXPECT_EQ(after.cvTitle, QString("My CV"));
    EXPECT_EQ(after.details, before.details);
    // The project had no recorded cv times, so the import sets both to the same moment.
    ASSERT_TRUE(after.cvCreatedAt && after.cvUpdatedAt);
    EXPECT_EQ(*after.cvCreatedAt, *after.cvUpdatedAt);
    EXPECT_GT(after.project.updatedAt, before.project.updatedAt);
    // The stored row is what a fresh read sees.
    EXPECT_EQ(context("P"), after);
}

TEST_F(WebCVTest, SharedOrForeignCVIsCopiedForTheProject)
{
    addProject("P", cvWithPress("Old"));
    addProject("Q", cvWithPress("Q's"));
    // P shares Q's CV.
    sql("UPDATE project_text_asset_links SET assetId = 'asset:cv:Q' WHERE projectId = 'P'");
    const WebCVPersistenceContext shared = context("P");
    EXPECT_EQ(shared.ownerID, QString("Q"));
    EXPECT_EQ(shared.linkedProjects, QStringList({"P", "Q"}));

    const WebCVPersistenceContext after = repo.persistWebCVImport(shared, replacing(false, true));
    EXPECT_TRUE(after.assetID.startsWith("asset:cv:"));
    EXPECT_NE(after.assetID, QString("asset:cv:Q"));
    // The id ends in a UUID without braces: 32 hex digits and 4 hyphens make 36 characters.
    EXPECT_EQ(after.assetID.size(), QString("asset:cv:").size() + 36);
    // Upper-cases the whole id and then restores the prefix, so the two are equal only if the UUID
    // part has no lower-case letters.
    EXPECT_EQ(after.assetID, after.assetID.toUpper().replace("ASSET:CV:", "asset:cv:"));
    EXPECT_EQ(after.ownerID, QString("P"));
    EXPECT_EQ(after.linkedProjects, QStringList({"P"}));
    EXPECT_EQ(after.cvTitle, QString("My CV"));
    EXPECT_EQ(after.cv, cvWithPress("Web"));
    // Q keeps its text and link.
    const WebCVPersistenceContext q = context("Q");
    EXPECT_EQ(q.cv, cvWithPress("Q's"));
    EXPECT_EQ(q.assetID, QString("asset:cv:Q"));
    EXPECT_EQ(q.linkedProjects, QStringList({"Q"}));

    // Linked only by P but owned by Q: still copied.
    addProject("R");
    sql("UPDATE project_text_asset_links SET assetId = 'asset:cv:R' WHERE projectId = 'Q'");
    // With R's own link gone, Q is the only project linked to R's asset. Ownership is then the one
    // reason left to make a copy.
    sql("DELETE FROM project_text_asset_links WHERE projectId = 'R'");
    const WebCVPersistenceContext foreign = context("Q");
    ASSERT_EQ(foreign.linkedProjects, QStringList({"Q"}));
    const WebCVPersistenceContext copied = repo.persistWebCVImport(foreign, replacing(false, true));
    EXPECT_NE(copied.assetID, QString("asset:cv:R"));
    EXPECT_EQ(copied.ownerID, QString("Q"));
    // The owner's stored JSON must be unchanged to the letter, although no project links that row
    // now.
    EXPECT_EQ(single("SELECT json FROM text_assets WHERE id = 'asset:cv:R'"), QString::fromUtf8(toJsonData(CVData::empty())));
}

TEST_F(WebCVTest, IdentityOnlyKeepsCVAndCreationTime)
{
    addProject("P", cvWithPress("Old"));
    // Known old times make it visible which ones the import touches: the details' update time
    // changes, while 100, 50 and 60 must stay.
    sql("INSERT INTO section_timestamps VALUES('P','details',100,200), ('P','cv',50,60)");
    const WebCVPersistenceContext before = context("P");
    const WebCVPersistenceContext after = repo.persistWebCVImport(before, replacing(true, false, "Ada"));
    EXPECT_EQ(after.details.firstName, QString("Ada"));
    EXPECT_EQ(after.cv, before.cv);
    EXPECT_EQ(after.cvCreatedAt, before.cvCreatedAt);
    EXPECT_EQ(after.cvUpdatedAt, before.cvUpdatedAt);
    EXPECT_EQ(after.detailsCreatedAt, Instant::fromMillisecondsSince1970(100));
    ASSERT_TRUE(after.detailsUpdatedAt.has_value());
    // The section and the project get the same time, so one import shows as one moment.
    EXPECT_EQ(after.detailsUpdatedAt->millisecondsSince1970(), after.project.updatedAt.millisecondsSince1970());
    EXPECT_GT(after.detailsUpdatedAt->millisecondsSince1970(), 200);
}

TEST_F(WebCVTest, CVCreationTimeDependsOnEntries)
{
    addProject("Empty");
    const WebCVPersistenceContext empty =
        repo.persistWebCVImport(context("Empty"), replacing(false, true, "x", CVData::empty()));
    // A CV without entries has no creation time, but its update is still recorded.
    EXPECT_EQ(empty.cvCreatedAt, std::nullopt);
    EXPECT_TRUE(empty.cvUpdatedAt.has_value());
    // Looks at the stored column itself: the row exists and holds NULL there.
    EXPECT_EQ(single("SELECT createdAt IS NULL FROM section_timestamps WHERE projectId = 'Empty' AND section = 'cv'"),
              QString("1"));

    addProject("Full");
    const WebCVPersistenceContext full = repo.persistWebCVImport(context("Full"), replacing(false, true));
    ASSERT_TRUE(full.cvCreatedAt.has_value());
    EXPECT_EQ(full.cvCreatedAt, full.cvUpdatedAt);
}

TEST_F(WebCVTest, StalePreviewIsRefusedAndNothingIsWritten)
{
    addProject("P", cvWithPress("Old"));
    addProject("Q");
    const WebCVPersistenceContext preview = context("P");

    // Only times changed: the preview still holds.
    sql("UPDATE projects SET updatedAt = 999999 WHERE id = 'P'");
    // The preview was read when no cv times were stored; rows with times appearing later do not
    // make it stale.
    sql("INSERT INTO section_timestamps VALUES('P','cv',7,8)");
    const WebCVPersistenceContext committed = repo.persistWebCVImport(preview, replacing(true, true));
    EXPECT_EQ(committed.details.firstName, QString("Web"));

    // Committing the same preview again is stale now, and writes nothing.
    QStringList before = dump();
    EXPECT_EQ(webCVErrorOf([&] { repo.persistWebCVImport(preview, replacing(true, true)); }),
              WebCVPersistenceError::stalePreview);
    EXPECT_EQ(dump(), before);

    // Each change the preview relied on makes it stale.
    const QList<QString> changes = {
        "UPDATE details SET json = replace(json, 'Web', 'Other') WHERE projectId = 'P'",
        "UPDATE text_assets SET title = 'Renamed' WHERE id = 'asset:cv:P'",
        "UPDATE text_assets SET json = replace(json, 'Web', 'Else') WHERE id = 'asset:cv:P'",
        "INSERT INTO project_text_asset_links VALUES('Q','bio','asset:cv:P',1) ",
        "UPDATE project_text_asset_links SET assetId = 'asset:cv:Q' WHERE projectId = 'P' AND type = 'cv'",
        "UPDATE projects SET projectName = 'Renamed' WHERE id = 'P'",
    };
    // The replace() changes rely on the commit above, which stored "Web" in both the details and
    // the CV; without it they would alter nothing and the preview would still hold. The link added
    // for Q has the type bio, which shows that a link of another type also counts as sharing the
    // asset.
    for (const QString& change : changes) {
        SCOPED_TRACE(change.toStdString());
        // The order matters: the context is read before the change, so that it is out of date, and
        // the dump is taken after it, so that a difference can only come from the import.
        const WebCVPersistenceContext fresh = context("P");
        sql("SAVEPOINT s");
        sql(change);
        before = dump();
        EXPECT_EQ(webCVErrorOf([&] { repo.persistWebCVImport(fresh, replacing(true, true)); }),
                  WebCVPersistenceError::stalePreview);
        EXPECT_EQ(dump(), before);
        // ROLLBACK TO undoes the change but keeps the savepoint open; RELEASE then ends it, so the
        // next round starts from the same committed state.
        sql("ROLLBACK TO s");
        sql("RELEASE s");
    }
}

TEST_F(WebCVTest, EmptySelectionWritesNothing)
{
    addProject("P");
    const WebCVPersistenceContext ctx = context("P");
    const QStringList before = dump();
    // The comparison includes times, so the project's updatedAt must not move either.
    EXPECT_EQ(repo.persistWebCVImport(ctx, replacing(false, false)), ctx);
    EXPECT_EQ(dump(), before);
}

TEST_F(WebCVTest, StalenessIgnoresOnlyTimes)
{
    addProject("P");
    const WebCVPersistenceContext a = context("P");
    WebCVPersistenceContext b = a;
    // Three times are altered at once: the project's update, the cv update and the details'
    // creation. None of them counts as content, in either direction, while plain equality does see
    // them.
    b.project.updatedAt = Instant(12345);
    b.cvUpdatedAt = Instant(1);
    b.detailsCreatedAt = std::nullopt;
    EXPECT_TRUE(a.hasSameContent(b));
    EXPECT_TRUE(b.hasSameContent(a));
    EXPECT_FALSE(a == b);
    // The project's creation time is the exception: a difference there counts as changed content.
    b.project.createdAt = Instant(1);
    EXPECT_FALSE(a.hasSameContent(b));
    // Starts again from an equal copy, so that the list of linked projects is the only difference.
    b = a;
    b.linkedProjects = {"Q", "P"};
    EXPECT_FALSE(a.hasSameContent(b));
}
