/*
 * Exercises applying a prepared web CV import to a store whose own saves are waiting, arrive
 * during the write or fail. Each test prepares an import from a small file built in code, starts
 * the apply and, unless it ends at once, turns the event loop until the callback has set the
 * result fields. The store writes through an instrumented wrapper around the environment's
 * repository, which lets a test count writes, hold the import or make saves fail. The outcome is
 * then compared between the store's snapshot and what was stored. A preview has to be prepared
 * after the edits it should accept, because a changed CV makes it stale.
 */
#include "common/SnapshotEdits.h"
#include "store/StoreTestSupport.h"
#include "webcv/WebCVTestFiles.h"
#include "store/WebCVImports.h"
#include "store/SaveScheduler.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::InstrumentedRepository;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

// Keeps the order of the entries, so comparing the result with a list checks their number and
// order as well as the titles.
QStringList titlesOf(const QList<CVEntry>& entries)
{
    QStringList out;
    for (const CVEntry& e : entries)
        out.append(e.value(QStringLiteral("title")));
    return out;
}

class WebCVApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The wrapper comes first because the store is built on it. A failed ASSERT in SetUp keeps
        // the test body from running, so tests can rely on an open project.
        wrapper = std::make_shared<InstrumentedRepository>(env.repository);
        store = env.makeInstrumentedStore(wrapper);
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }

    // The preview is built against the store's state at the time of the call, unsaved edits
    // included, so a test that edits the CV calls this again. The file holds Anna Berg and one
    // solo exhibition, which is why the tests look for "Berg" and a single entry.
    WebCVPreparedImport prepare()
    {
        return store->webCVImports().prepareWebCVImport(test::webCVFile(
            R"({"firstName":"Anna","lastName":"Berg"})",
            test::webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show"}])"}})));
    }

    // Starts the apply; the result arrives through the event loop.
    void start(const WebCVPreparedImport& prepared, WebCVImportChoice identity, WebCVImportChoice cv)
    {
        // Reset before the call and not after it: a stale preview or an import that keeps both
        // groups calls back before applyWebCVImport returns, and a later reset would wipe that
        // result.
        finished = false;
        error = nullptr;
        store->webCVImports().applyWebCVImport(prepared, identity, cv, [this](std::exception_ptr e) {
            error = e;
            finished = true;
        });
    }

    // An exception_ptr can only be inspected by rethrowing it. No error and an error of another
    // type both give nullopt, so a comparison with a specific case fails for either.
    std::optional<WebCVPersistenceError> errorCase() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const StorageError& e) {
            return e.webCVError();
        } catch (...) {
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the store goes before the wrapper and the
    // environment it works on.
    StoreEnvironment env;
    std::shared_ptr<InstrumentedRepository> wrapper;
    std::unique_ptr<AppStore> store;
    QString projectId;
    bool finished = false;
    std::exception_ptr error;
};

TEST_F(WebCVApply, ParksSavesOfItsTargetProjectAndWritesThemAfterwards)
{
    const WebCVPreparedImport prepared = prepare();
    // Drops what SetUp counted, so the check after the flush sees only writes made since the apply
    // started.
    wrapper->wholeWrites = 0;
    start(prepared, WebCVImportChoice::replace, WebCVImportChoice::replace);
    ASSERT_EQ(store->webCVImportTargetID(), projectId);

    // While the import writes the project, its saves are parked and the flush does nothing.
    store->setBiography(QStringLiteral("typed during import"));
    // The change is neither scheduled nor waiting, yet it is still remembered as unwritten; that
    // last part is what lets it be saved once the import ends.
    EXPECT_TRUE(probe(store->saves()).saveWorkItems().isEmpty());
    EXPECT_FALSE(store->isSaveWaiting());
    EXPECT_TRUE(probe(store->saves()).hasUnwrittenChange(projectId, SaveSection::bio));
    store->flushPendingSaves(true);
    EXPECT_EQ(wrapper->wholeWrites, 0);

    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(error);
    EXPECT_FALSE(store->webCVImportTargetID());
    EXPECT_EQ(store->snapshot().details.firstName, QStringLiteral("Anna"));
    ASSERT_EQ(store->snapshot().cv.soloExhibitions.size(), 1);
    EXPECT_TRUE(store->showsAutosaveBadge(SaveSection::details));
    EXPECT_TRUE(store->showsAutosaveBadge(SaveSection::cv));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("typed during import"));

    // The parked biography is on its way once the import has ended.
    EXPECT_TRUE(store->isSaving());
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const StudioSnapshot stored = env.stored(projectId).second;
    EXPECT_EQ(stored.biography, QStringLiteral("typed during import"));
    EXPECT_EQ(stored.details.lastName, QStringLiteral("Berg"));
    EXPECT_EQ(stored.cv.soloExhibitions, store->snapshot().cv.soloExhibitions);
}

TEST_F(WebCVApply, PendingDetailsSaveIsWrittenFirstAndAPendingCVSaveIsSuperseded)
{
    const WebCVPreparedImport prepared = prepare();
    store->setBiography(QStringLiteral("bio before"));
    probe(*store).publishSnapshot([](StudioSnapshot& s) { s.cvTitle = QStringLiteral("Curriculum"); });
    store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")}});
    ASSERT_TRUE(probe(store->saves()).saveWorkItems().contains(SaveSection::cv));

    // The CV title changed since the preview: stale, and nothing was touched.
    start(prepared, WebCVImportChoice::keep, WebCVImportChoice::replace);
    // No event loop is turned here: the refusal has already called back when start returns.
    EXPECT_TRUE(finished);
    EXPECT_EQ(errorCase(), WebCVPersistenceError::stalePreview);
    EXPECT_FALSE(store->webCVImportTargetID());

    // The second preview includes the new CV title and entry although their save is still waiting,
    // so it is accepted.
    const WebCVPreparedImport fresh = prepare();
    start(fresh, WebCVImportChoice::keep, WebCVImportChoice::replace);
    EXPECT_TRUE(probe(store->saves()).saveWorkItems().isEmpty());  // bio ran at once, cv superseded
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(error);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->sections().first(), QStringLiteral("bio"));
    const StudioSnapshot stored = env.stored(projectId).second;
    EXPECT_EQ(stored.biography, QStringLiteral("bio before"));
    EXPECT_EQ(stored.cv.soloExhibitions.size(), 1);
    // The CV title edited in the superseded save is not lost.
    EXPECT_EQ(stored.cvTitle, QStringLiteral("Curriculum"));
}

// Keeping both groups leaves nothing to write and completes at once. A second apply during a
// running one is refused at once and does not disturb the first.
TEST_F(WebCVApply, SecondApplyAndKeepBoth)
{
    const WebCVPreparedImport prepared = prepare();
    start(prepared, WebCVImportChoice::keep, WebCVImportChoice::keep);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(error);
    EXPECT_FALSE(store->isSaving());

    // The same preview can be used again because keeping both groups changed neither of them.
    start(prepared, WebCVImportChoice::replace, WebCVImportChoice::keep);
    // The second apply has its own result variables, since start would reset the fields that the
    // first one has yet to fill.
    bool secondFinished = false;
    std::exception_ptr secondError;
    store->webCVImports().applyWebCVImport(prepared, WebCVImportChoice::replace, WebCVImportChoice::keep,
                            [&](std::exception_ptr e) {
                                secondError = e;
                                secondFinished = true;
                            });
    EXPECT_TRUE(secondFinished);
    ASSERT_TRUE(secondError);
    try {
        std::rethrow_exception(secondError);
    } catch (const StorageError& e) {
        EXPECT_EQ(e.webCVError(), WebCVPersistenceError::importInProgress);
    }
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(error);
}

// The import is written off the interface thread, which keeps turning meanwhile: until the
// write ends the store shows the old details and CV and refuses edits of them, then it
// publishes both sections in one change, as stored.
TEST_F(WebCVApply, TheWriteRunsOffTheInterfaceThreadAndBothSectionsArePublishedTogether)
{
    const WebCVPreparedImport prepared = prepare();
    int published = 0;
    int halfPublished = 0;
    QObject::connect(store.get(), &AppStore::snapshotChanged, store.get(), [&] {
        const bool details = store->snapshot().details.lastName == QLatin1String("Berg");
        const bool cv = !store->snapshot().cv.soloExhibitions.isEmpty();
        // Each bool adds 0 or 1: with new details and the old CV, published gains 0 and
        // halfPublished gains 1. A single signal between the two sections would therefore be
        // caught.
        published += details && cv;
        halfPublished += details != cv;
    });
    // Without the hold the write could end before the checks of the intermediate state below.
    wrapper->hold(/*import=*/true);
    start(prepared, WebCVImportChoice::replace, WebCVImportChoice::replace);
    ASSERT_TRUE(waitUntil([&] { return wrapper->importWriteStarted.load(); }));
    // The thread id is read only after the started flag has been seen, as it is recorded on the
    // other thread.
    EXPECT_NE(wrapper->importWriteThread, std::this_thread::get_id());

    EXPECT_FALSE(finished);
    EXPECT_EQ(store->webCVImportTargetID(), projectId);
    EXPECT_TRUE(store->snapshot().details.lastName.isEmpty());
    // Unlike a biography, which is accepted and parked, edits of the two sections being imported
    // are dropped.
    store->addCvEntry(CVSectionKey::soloExhibitions, {{QStringLiteral("title"), QStringLiteral("typed")}});
    store->updateArtistDetails({{QStringLiteral("phone"), QStringLiteral("+47 123")}});
    EXPECT_TRUE(store->snapshot().cv.soloExhibitions.isEmpty());
    EXPECT_TRUE(store->snapshot().details.phone.isEmpty());

    wrapper->release();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(error);
    EXPECT_GE(published, 1);
    EXPECT_EQ(halfPublished, 0);
    EXPECT_FALSE(store->webCVImportTargetID());
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const StudioSnapshot stored = env.reloadedSnapshot(projectId);
    EXPECT_EQ(stored.details, store->snapshot().details);
    EXPECT_EQ(stored.cv, store->snapshot().cv);
    EXPECT_EQ(titlesOf(stored.cv.soloExhibitions), QStringList{QStringLiteral("Solo show")});
}

// A rename or a project title typed while the import writes is made on the imported
// identity: the window and the database keep both the imported details and the new name.
TEST_F(WebCVApply, ANameTypedWhileTheImportWritesIsStoredWithTheImportedIdentity)
{
    const QString typed = QStringLiteral("Typed meanwhile");
    // Pairs each edit with the project field it changes, so one loop body checks both.
    const std::pair<std::function<bool(AppStore&)>, QString Project::*> edits[] = {
        {[&](AppStore& s) { return s.renameProject(typed); }, &Project::projectName},
        {[&](AppStore& s) { return s.setProjectTitle(typed); }, &Project::projectTitle},
    };
    for (const auto& [edit, field] : edits) {
        // A new project for each round: in the first one the second import would find "Berg"
        // already stored, and the checks would prove nothing.
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
        ASSERT_TRUE(waitForSavesToSettle(*store));
        const WebCVPreparedImport prepared = prepare();
        // The flag is still true from the previous round, and the wait below would return before
        // this import has started writing.
        wrapper->importWriteStarted = false;
        wrapper->hold(/*import=*/true);
        start(prepared, WebCVImportChoice::replace, WebCVImportChoice::keep);
        ASSERT_TRUE(waitUntil([&] { return wrapper->importWriteStarted.load(); }));
        ASSERT_TRUE(edit(*store));
        wrapper->release();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        ASSERT_FALSE(error);
        ASSERT_TRUE(waitForSavesToSettle(*store));

        EXPECT_EQ(store->snapshot().details.lastName, QStringLiteral("Berg"));
        const auto [project, snapshot] = env.stored(projectId);
        EXPECT_EQ(snapshot.details.lastName, QStringLiteral("Berg"));
        EXPECT_EQ(project.*field, typed);
        EXPECT_EQ(store->project().*field, typed);
    }
}

// A details edit refused before the import, whose write is refused again beside it: the
// import replaces it, and the retry once writes go through keeps the imported identity.
TEST_F(WebCVApply, ADetailsEditRefusedBeforeTheImportDoesNotUndoIt)
{
    // This makes the store's section saves fail but not the import, which has to succeed below
    // while the flag is still set.
    wrapper->failWrites = true;
    store->updateArtistDetails({{QStringLiteral("lastName"), QStringLiteral("Before")}});
    // The save waits for the environment's clock, so time has to move before the write can be
    // refused; the toast shows that it was.
    env.clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    start(prepare(), WebCVImportChoice::replace, WebCVImportChoice::keep);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_FALSE(error);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    wrapper->failWrites = false;
    // The retries run on their own.
    while (probe(store->saves()).hasUnwrittenChange(projectId, SaveSection::details) && env.clock->advanceToNext())
        ASSERT_TRUE(waitForSavesToSettle(*store));

    EXPECT_EQ(store->snapshot().details.lastName, QStringLiteral("Berg"));
    EXPECT_EQ(env.reloadedSnapshot(projectId).details.lastName, QStringLiteral("Berg"));
    // Opening the project again replaces the state in memory with the stored one, where a late
    // write of "Before" would show.
    ASSERT_TRUE(store->openProject(projectId));
    EXPECT_EQ(store->snapshot().details.lastName, QStringLiteral("Berg"));
}

// A CV edit waiting when an import that replaces the CV starts does not run, also when
// another section was edited after it: the import goes through and its CV is stored.
TEST_F(WebCVApply, AWaitingCVEditDoesNotRunBeforeAnImportThatReplacesTheCV)
{
    store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")}});
    store->setBiography(QStringLiteral("typed after the CV"));
    const WebCVPreparedImport prepared = prepare();
    start(prepared, WebCVImportChoice::keep, WebCVImportChoice::replace);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(error);
    ASSERT_TRUE(waitForSavesToSettle(*store));

    // The import's own CV write is not listed among the section saves, so a "cv" here could only
    // come from the waiting edit.
    EXPECT_FALSE(wrapper->sections().contains(QStringLiteral("cv")));
    const StudioSnapshot stored = env.reloadedSnapshot(projectId);
    EXPECT_EQ(titlesOf(stored.cv.soloExhibitions), QStringList{QStringLiteral("Solo show")});
    EXPECT_EQ(stored.cv, store->snapshot().cv);
    EXPECT_EQ(stored.biography, QStringLiteral("typed after the CV"));
}

}  // namespace
}  // namespace quorvane
