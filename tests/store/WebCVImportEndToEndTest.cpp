// The web CV import from a file on disk through the session, the real store and the
// SQLite repository, checked by reading the database back on a new connection.

#include "pdf/PdfRenders.h"
#include "pdf/canvas/PdfReader.h"
#include "store/StoreTestSupport.h"
#include "webcv/WebCVImportSession.h"
#include "webcv/WebCVTestFiles.h"
#include "store/WebCVImports.h"
#include "store/SaveScheduler.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;
using C = WebCVImportChoice;

const QMap<QString, QString>& oldDetails()
{
    static const QMap<QString, QString> values = {{"firstName", "Old"},
                                                  {"lastName", "Name"},
                                                  {"email", "old@example.org"},
                                                  {"currentCity", "Lyon"},
                                                  {"zipcode", "69001"}};
    return values;
}

// A file as the generator writes it: an identity and two CV sections.
QByteArray generatorFile()
{
    return test::webCVFile(
        R"({"firstName":"Anna","lastName":"Berg","email":"anna@example.org","currentCity":"Oslo","currentCountry":"Norway"})",
        test::webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show","venue":"Kunsthall"}])"},
                           {"education", R"([{"year":"2004","majorDegree":"MFA","institution":"Academy"}])"}}));
}

// One project with saved details, CV and biography, a store on it and a session
// with the store as host.
class ImportRoad {
public:
    void start()
    {
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
        // Existing data, entered and saved as the editors do.
        store->updateArtistDetails(oldDetails());
        store->addCvEntry(CVSectionKey::groupExhibitions,
                          CVEntry{{"year", "2019"}, {"title", "Group show"}, {"venue", "Museum"}});
        store->setBiography(QStringLiteral("Born in Lyon."));
        store->flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        before = stored();
        ASSERT_EQ(before.details.firstName, QStringLiteral("Old"));
        ASSERT_EQ(before.cv.groupExhibitions.size(), 1);
        ASSERT_EQ(before.biography, QStringLiteral("Born in Lyon."));
        session = std::make_unique<WebCVImportSession>(store->webCVImports());
    }

    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("cv-session.json"))
    {
        const QString path = env.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    void load(const QByteArray& bytes)
    {
        session->load(QUrl::fromLocalFile(write(bytes)), projectId);
        ASSERT_TRUE(waitUntil([&] { return !session->isLoading(); }));
    }

    // Commits with the session's choices; the result once the store has finished.
    std::optional<bool> commit()
    {
        std::optional<bool> result;
        session->commit([&](bool ok) { result = ok; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value() && !session->isCommitting(); }));
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return result;
    }

    // What the database holds, read on a new connection as a new launch would.
    StudioSnapshot stored(const QString& id = {})
    {
        return env.reloadedSnapshot(id.isEmpty() ? projectId : id);
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<WebCVImportSession> session;
    QString projectId;
    StudioSnapshot before;
};

TEST(WebCVImportEndToEnd, WritesExactlyTheChosenGroups)
{
    struct Case {
        const char* name;
        C identity;
        C cv;
    };
    const Case cases[] = {
        {"identity replaced, CV kept", C::replace, C::keep},
        {"CV replaced, identity kept", C::keep, C::replace},
        {"both replaced", C::replace, C::replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportRoad road;
        ASSERT_NO_FATAL_FAILURE(road.start());
        ASSERT_NO_FATAL_FAILURE(road.load(generatorFile()));
        ASSERT_TRUE(road.session->prepared());
        EXPECT_FALSE(road.session->errorKey());
        const WebCVImportPlan plan = road.session->prepared()->plan;
        EXPECT_EQ(plan.currentDetails, road.before.details);
        EXPECT_EQ(plan.currentCV, road.before.cv);
        // Nothing is written before the commit.
        EXPECT_EQ(road.stored(), road.before);

        road.session->setIdentity(c.identity);
        road.session->setCV(c.cv);
        ASSERT_TRUE(road.session->canConfirm());
        EXPECT_EQ(road.commit(), true);
        EXPECT_FALSE(road.session->errorKey());
        EXPECT_FALSE(road.session->prepared());
        EXPECT_FALSE(road.store->webCVImportTargetID());

        const bool identity = c.identity == C::replace;
        const bool cv = c.cv == C::replace;
        const StudioSnapshot after = road.stored();
        EXPECT_EQ(after.details, identity ? plan.proposedDetails : road.before.details);
        EXPECT_EQ(after.cv, cv ? plan.proposedCV : road.before.cv);
        // A kept group keeps its timestamps too.
        if (!identity) {
            EXPECT_EQ(after.detailsUpdatedAt, road.before.detailsUpdatedAt);
        }
        if (!cv) {
            EXPECT_EQ(after.cvUpdatedAt, road.before.cvUpdatedAt);
        }
        if (identity) {
            EXPECT_EQ(after.details.firstName, QStringLiteral("Anna"));
            EXPECT_EQ(after.details.country, QStringLiteral("Norway"));
        }
        if (cv) {
            ASSERT_EQ(after.cv.soloExhibitions.size(), 1);
            EXPECT_EQ(after.cv.soloExhibitions.first().value("title"), QStringLiteral("Solo show"));
            EXPECT_EQ(after.cv.education.size(), 1);
            EXPECT_TRUE(after.cv.groupExhibitions.isEmpty());  // replaced, not merged
        }
        // The rest of the project is untouched, and the store shows what was written.
        EXPECT_EQ(after.biography, road.before.biography);
        EXPECT_EQ(after.cvTitle, road.before.cvTitle);
        EXPECT_EQ(after.artworks, road.before.artworks);
        // The store holds what was written, timestamps included (documents are stamped by
        // the repository on every save and are not the import's concern).
        StudioSnapshot inMemory = road.store->snapshot();
        inMemory.documents = after.documents;
        EXPECT_EQ(inMemory, after);

        // A later edit saves on top of the import without undoing it.
        road.store->setBiography(QStringLiteral("Moved to Oslo."));
        road.store->flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(*road.store));
        const StudioSnapshot later = road.stored();
        EXPECT_EQ(later.biography, QStringLiteral("Moved to Oslo."));
        EXPECT_EQ(later.details, after.details);
        EXPECT_EQ(later.cv, after.cv);
    }
}

// A word processor's manual line break (a vertical tab) in a value of several lines is a
// line break: the file imports, and the words on either side stay apart in the store and
// on the CV's pages.
TEST(WebCVImportEndToEnd, AVerticalTabInAValueOfSeveralLinesImportsAsALineBreak)
{
    ImportRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    ASSERT_NO_FATAL_FAILURE(road.load(test::webCVFile(
        R"({"firstName":"Anna","address":"1 Rue\u000bParis"})",
        test::webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"sierra\u000btango","venue":"Kunsthall"}])"}}))));
    ASSERT_TRUE(road.session->prepared());
    road.session->setIdentity(C::replace);
    road.session->setCV(C::replace);
    ASSERT_TRUE(road.session->canConfirm());
    EXPECT_EQ(road.commit(), true);

    const StudioSnapshot after = road.stored();
    EXPECT_EQ(after.details.address, QStringLiteral("1 Rue\nParis"));
    ASSERT_EQ(after.cv.soloExhibitions.size(), 1);
    EXPECT_EQ(after.cv.soloExhibitions.first().value("title"), QStringLiteral("sierra\ntango"));
    CvPdfRenderer renderer;
    renderer.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}};
    const PdfReader pdf(renderCvPdf(renderer, PdfFormat::a4, after.details, after.cv).data);
    ASSERT_TRUE(pdf.isOpen());
    const QString text = pdf.pageText(0);
    EXPECT_TRUE(text.contains(QStringLiteral("sierra"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("tango"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("sierratango"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("RueParis"))) << qPrintable(text);
}

// The preview goes stale when the details or the CV are edited and saved after it was
// made: the session no longer offers the commit, the store refuses the preview with the
// stale key, and the database keeps the edit and nothing of the file.
TEST(WebCVImportEndToEnd, PreviewMadeStaleByASavedEditWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(AppStore&)> edit;
    };
    const Case cases[] = {
        {"details edited",
         [](AppStore& store) {
             QMap<QString, QString> values = oldDetails();
             values.insert("firstName", "Edited");
             store.updateArtistDetails(values);
         }},
        {"CV edited",
         [](AppStore& store) {
             store.addCvEntry(CVSectionKey::soloExhibitions, CVEntry{{"year", "2024"}, {"title", "Added later"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportRoad road;
        ASSERT_NO_FATAL_FAILURE(road.start());
        ASSERT_NO_FATAL_FAILURE(road.load(generatorFile()));
        ASSERT_TRUE(road.session->prepared());
        road.session->setIdentity(C::replace);
        road.session->setCV(C::replace);
        ASSERT_TRUE(road.session->canConfirm());

        c.edit(*road.store);
        road.store->flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(*road.store));
        const StudioSnapshot edited = road.stored();
        ASSERT_NE(edited, road.before);  // the edit reached the database

        EXPECT_TRUE(road.session->isStale());
        EXPECT_FALSE(road.session->canConfirm());
        EXPECT_EQ(road.commit(), false);
        EXPECT_TRUE(road.session->prepared());  // the sheet keeps showing the stale banner

        // The store itself refuses the stale preview.
        std::optional<std::exception_ptr> error;
        road.store->webCVImports().applyWebCVImport(*road.session->prepared(), C::replace, C::replace,
                                     [&](std::exception_ptr e) { error = e; });
        ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
        EXPECT_EQ(WebCVImportSession::localizedErrorKey(*error), QStringLiteral("cv.import.error.stale"));
        ASSERT_TRUE(waitForSavesToSettle(*road.store));
        EXPECT_EQ(road.stored(), edited);
        EXPECT_FALSE(road.store->webCVImportTargetID());
    }
}

// The database changed behind the store (another connection saved the CV after the
// preview) while the store's own copy did not: the commit ends with the stale key and
// neither group is written.
TEST(WebCVImportEndToEnd, StoredCVChangedBehindThePreviewIsRefusedWithTheStaleKey)
{
    ImportRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    ASSERT_NO_FATAL_FAILURE(road.load(generatorFile()));
    ASSERT_TRUE(road.session->prepared());
    road.session->setIdentity(C::replace);
    road.session->setCV(C::replace);

    {
        SQLiteSnapshotRepository other(
            std::make_shared<SQLiteDatabase>(road.env.dir.filePath(QStringLiteral("quorvane.sqlite"))),
            road.env.media->directory());
        auto [project, snapshot] = other.load(road.projectId);
        snapshot.cv.press.append(CVEntry{{"id", "P-1"}, {"title", "Review"}, {"outlet", "Daily"}});
        other.saveSection(SaveSection::cv, project, snapshot);
    }
    const StudioSnapshot changed = road.stored();
    ASSERT_EQ(changed.cv.press.size(), 1);
    ASSERT_TRUE(road.session->canConfirm());  // the store's copy still matches the preview

    EXPECT_EQ(road.commit(), false);
    EXPECT_EQ(road.session->errorKey(), QStringLiteral("cv.import.error.stale"));
    EXPECT_TRUE(road.session->prepared());
    EXPECT_FALSE(road.store->webCVImportTargetID());
    const StudioSnapshot after = road.stored();
    EXPECT_EQ(after, changed);
    EXPECT_EQ(after.details, road.before.details);
    EXPECT_EQ(road.store->snapshot().details, road.before.details);
    EXPECT_EQ(road.store->snapshot().cv, road.before.cv);
}

// A file that fails validation ends as one error key, offers no commit and writes nothing.
TEST(WebCVImportEndToEnd, RefusedFileEndsAsOneKeyAndWritesNothing)
{
    ImportRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* key;
    };
    const Case cases[] = {
        {"other kind", test::webCVFile("{}", test::webCVObject(), {{"kind", "\"quorvane.other\""}}),
         "cv.import.error.invalid"},
        {"newer schema", test::webCVFile("{}", test::webCVObject(), {{"schemaVersion", "2"}}),
         "cv.import.error.invalid"},
        {"no cv", test::webCVFile("{}", test::webCVObject(), {{"cv", ""}}), "cv.import.error.invalid"},
        {"not JSON", QByteArray("{\"kind\":"), "cv.import.error.invalid"},
        {"over 10 MiB", QByteArray(10 * 1024 * 1024 + 1, ' '), "cv.import.error.size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(road.load(c.bytes));
        EXPECT_EQ(road.session->errorKey(), QString::fromLatin1(c.key));
        EXPECT_FALSE(road.session->prepared());
        road.session->setIdentity(C::replace);
        road.session->setCV(C::replace);
        EXPECT_FALSE(road.session->canConfirm());
        EXPECT_EQ(road.commit(), false);
        EXPECT_EQ(road.stored(), road.before);
    }
}

// A CV that another project also uses: the import gives the project a copy of its own,
// the other project keeps the old CV, and later edits go to the copy.
TEST(WebCVImportEndToEnd, SharedCVIsCopiedAndLaterEditsStayInTheCopy)
{
    ImportRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    const QString alpha = road.projectId;
    ASSERT_TRUE(road.store->createProject(QStringLiteral("Beta")));
    const QString beta = road.store->project().id;
    ASSERT_TRUE(waitForSavesToSettle(*road.store));
    const QString asset = road.env.repository->webCVPersistenceContext(alpha).assetID;
    road.env.repository->linkTextAsset(beta, QStringLiteral("cv"), asset);
    ASSERT_EQ(road.stored(beta).cv, road.before.cv);
    ASSERT_TRUE(road.store->openProject(alpha));

    ASSERT_NO_FATAL_FAILURE(road.load(generatorFile()));
    ASSERT_TRUE(road.session->prepared());
    EXPECT_TRUE(road.session->isSharedCV());
    const WebCVImportPlan plan = road.session->prepared()->plan;
    road.session->setCV(C::replace);
    EXPECT_EQ(road.commit(), true);
    EXPECT_EQ(road.stored(alpha).cv, plan.proposedCV);
    EXPECT_EQ(road.stored(beta).cv, road.before.cv);
    EXPECT_NE(road.env.repository->webCVPersistenceContext(alpha).assetID, asset);

    road.store->addCvEntry(CVSectionKey::press, CVEntry{{"title", "Review"}, {"outlet", "Daily"}});
    road.store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*road.store));
    const StudioSnapshot later = road.stored(alpha);
    EXPECT_EQ(later.cv.press.size(), 1);
    EXPECT_EQ(later.cv.soloExhibitions, plan.proposedCV.soloExhibitions);
    EXPECT_EQ(road.stored(beta).cv, road.before.cv);
}

}  // namespace
}  // namespace quorvane
