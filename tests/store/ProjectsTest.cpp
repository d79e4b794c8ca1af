/*
 * Runs an AppStore against a StoreEnvironment and compares what the store shows with what its
 * repository holds. Edits reach the repository later, through a save queue, so the tests let the
 * saves settle before they read stored data. A relaunch is played by ending one store's scope and
 * making another from the same environment; the lifetime tests also reopen the repository in
 * between. Where the moment between a request and its answer matters, the save queue is held and
 * then let go, and the cache test moves the environment's clock by hand instead of sleeping.
 */
#include "common/SnapshotEdits.h"
#include "store/StoreTestSupport.h"
#include "store/CurrentProject.h"
#include "store/SaveScheduler.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::StoreEnvironment;
using test::waitForSavesToSettle;

CVEntry entry(const QString& title)
{
    return CVEntry{{QStringLiteral("year"), QStringLiteral("2020")}, {QStringLiteral("title"), title}};
}

TEST(StoreLifetimes, EverythingEditedInTheFirstIsPresentInTheSecond)
{
    StoreEnvironment env;
    // These two outlive the inner scope: the first store is destroyed at its closing brace, and
    // the second is compared with the copies kept here.
    QString projectId;
    StudioSnapshot edited;
    {
        auto store = env.makeStore();
        store->bootstrapWorkspace();  // fresh install: the placeholder becomes the first project
        // The outer spaces go and the inner run of three becomes one, which gives the "Spring
        // show" expected below.
        ASSERT_TRUE(store->createProject(QStringLiteral("  Spring   show  ")));
        projectId = store->project().id;
        EXPECT_EQ(store->project().projectName, QStringLiteral("Spring show"));
        // Has to come before the edits, because updateArtwork below needs an artwork with the id
        // A2 to change.
        test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
            s.artworks.images = {test::makeArtwork("A1", "One"), test::makeArtwork("A2", "Two")};
        });

        store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                    {QStringLiteral("email"), QStringLiteral("ada@example.org")}});
        store->setBiography(QStringLiteral("Born somewhere."));
        store->setArtistStatement(QStringLiteral("I paint."));
        store->addCvEntry(CVSectionKey::soloExhibitions, entry(QStringLiteral("Solo")));
        store->updateArtwork(QStringLiteral("A2"), [](Artwork& a) { a.medium = QStringLiteral("Oil"); });
        store->updateProjectStatement(QStringLiteral("About this show"));
        // The last edits are still inside their debounce when the program quits.
        store->saves().flushOnExit();
        edited = store->snapshot();
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }

    // Reopened between the two stores, so what the second one shows has to come from storage and
    // not from objects the first one used.
    env.reopenRepository();
    auto second = env.makeStore();
    // A new store starts in the project shell. Checking the flag on both sides of the call shows
    // that bootstrapWorkspace is what opens the project and leaves the shell.
    EXPECT_TRUE(second->isProjectShellActive());
    second->bootstrapWorkspace();
    EXPECT_FALSE(second->isProjectShellActive());
    ASSERT_EQ(second->project().id, projectId);
    const StudioSnapshot& s = second->snapshot();
    EXPECT_EQ(s.details, edited.details);
    EXPECT_EQ(s.biography, edited.biography);
    EXPECT_EQ(s.statement, edited.statement);
    EXPECT_EQ(s.projectStatement, edited.projectStatement);
    EXPECT_EQ(s.cv, edited.cv);
    // An assertion and not an expectation, since images[1] below would be out of range on a
    // shorter list.
    ASSERT_EQ(s.artworks.images.size(), 2);
    EXPECT_EQ(s.artworks.images[1].title, QStringLiteral("Two"));
    // The test puts in two artworks and makes no link itself; the two links come from the store
    // and storage side.
    EXPECT_EQ(s.documentArtworkLinks.size(), 2);
    EXPECT_EQ(s.biographyUpdatedAt.has_value(), true);
}

TEST(StoreLifetimes, ALaunchNeverBlanksAStoredProjectNamedLikeThePlaceholder)
{
    StoreEnvironment env;
    {
        auto store = env.makeStore();
        store->bootstrapWorkspace();  // adopts the placeholder "single"
        ASSERT_EQ(store->project().id, QStringLiteral("single"));
        store->setBiography(QStringLiteral("Legacy bio"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        store->flushPendingSaves(true);
    }
    // The second round checks what the first one left behind: its early flush and its bootstrap
    // must not have changed the stored project either.
    for (int launch = 0; launch < 2; ++launch) {
        env.reopenRepository();
        auto store = env.makeStore();
        // Flushes before the bootstrap must not write the placeholder over the stored project.
        store->flushPendingSaves(true);
        store->bootstrapWorkspace();
        EXPECT_EQ(store->snapshot().biography, QStringLiteral("Legacy bio"));
        // The snapshot could look right while the row on disk was blanked, so the stored text is
        // checked as well, and then the id list, to show that no second project was added.
        EXPECT_EQ(env.stored(QStringLiteral("single")).second.biography, QStringLiteral("Legacy bio"));
        EXPECT_EQ(env.storedProjectIds(), QStringList{QStringLiteral("single")});
    }
}

TEST(StoreProjects, CreateOpenAndSwitch)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    // Both edits are made before any project is created. The artist's details follow into the new
    // project, while the biography belongs to the content left behind and starts empty.
    store->updateArtistDetails({{QStringLiteral("artistName"), QStringLiteral("A. L.")}});
    store->setBiography(QStringLiteral("not carried over"));

    // Spaces and a no-break space leave nothing once the name is trimmed, so the creation is
    // refused.
    EXPECT_FALSE(store->createProject(QStringLiteral("  \u00A0 ")));
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString alpha = store->project().id;
    EXPECT_EQ(alpha.size(), 36);
    EXPECT_EQ(store->snapshot().details.artistName, QStringLiteral("A. L."));
    EXPECT_EQ(store->snapshot().biography, QString());
    ASSERT_EQ(store->snapshot().documents.size(), 1);
    EXPECT_EQ(store->snapshot().documents[0].title, QStringLiteral("Alpha"));
    EXPECT_EQ(env.defaults->stringValue(QStringLiteral("quorvane.currentProjectId")), alpha);
    EXPECT_FALSE(store->isProjectShellActive());

    store->setArtistStatement(QStringLiteral("Alpha statement"));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    ASSERT_TRUE(store->createProject(QString(200, QLatin1Char('b'))));
    const QString beta = store->project().id;
    // Each 'b' is one UTF-16 unit, so size() equals the number of characters here: 200 typed, 160
    // kept.
    EXPECT_EQ(store->project().projectName.size(), 160);
    EXPECT_EQ(store->snapshot().statement, QString());

    // Beta's statement was just seen to be empty, so the text found after this call was read back
    // for Alpha and is no leftover in memory.
    ASSERT_TRUE(store->openProject(alpha));
    EXPECT_EQ(store->snapshot().statement, QStringLiteral("Alpha statement"));
    EXPECT_EQ(env.defaults->stringValue(QStringLiteral("quorvane.currentProjectId")), alpha);

    store->showProjectShell();
    EXPECT_TRUE(store->isProjectShellActive());
    ASSERT_TRUE(test::refreshProjectList(*store));
    ASSERT_EQ(store->projectSummaries().size(), 2);
    EXPECT_TRUE(store->openFirstProject());
    // Either project is accepted, as this test does not fix the order of the list.
    EXPECT_TRUE(store->project().id == alpha || store->project().id == beta);
}

// A name is cut at 160 user-perceived characters, on creation as on renaming: an emoji is
// never split, and the name reopened from disk is the one shown.
TEST(StoreProjects, ANewOrRenamedProjectsNameIsCutByCharactersNeverInsideOne)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const QString palette = QString::fromUcs4(U"\U0001F3A8");  // two UTF-16 units
    const QString accented = QStringLiteral("e\u0301");  // one character of two units
    const QString letters(159, QLatin1Char('a'));
    // Counted in characters, the cases hold 100, 160, 161 and 170. The first is 200 units long and
    // still kept whole. In the third, 159 letters plus the accented e make 160, so the emoji after
    // it is dropped. The last keeps 160 emoji, which are 320 units.
    const struct {
        QString typed, kept;
    } cases[] = {
        {palette.repeated(100), palette.repeated(100)},
        {letters + palette, letters + palette},
        {letters + accented + palette, letters + accented},
        {palette.repeated(170), palette.repeated(160)},
    };
    for (const auto& c : cases) {
        // The lengths in units are 200, 161, 163 and 340, all different, so the trace tells which
        // case failed.
        SCOPED_TRACE(c.typed.size());
        ASSERT_TRUE(store->createProject(c.typed));
        const QString id = store->project().id;
        EXPECT_EQ(store->project().projectName, c.kept);
        ASSERT_EQ(store->snapshot().documents.size(), 1);
        EXPECT_EQ(store->snapshot().documents[0].title, c.kept);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(env.stored(id).first.projectName, store->project().projectName);

        // The project already bears the kept name from its creation. Moving to "x" first makes the
        // next rename a real change; without it, a rename that did nothing would pass.
        store->renameProject(QStringLiteral("x"));
        store->renameProject(c.typed);
        EXPECT_EQ(store->project().projectName, c.kept);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(env.stored(id).first.projectName, c.kept);
    }
}

TEST(StoreProjects, OpeningAMissingProjectIsNotFoundAndWritesNoPhantom)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    // A full copy, so that the comparison after the failed opening covers each compared field of
    // the project and not just its id.
    const Project alpha = store->project();
    EXPECT_FALSE(store->openProject(QStringLiteral("0D6C7E9A-0000-4000-8000-000000000000")));
    EXPECT_EQ(store->project(), alpha);
    ASSERT_TRUE(store->errorToast());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    // A forced flush writes the current project even with nothing pending. Had the failed opening
    // left the missing id behind as current, this would store it and the id list would show it.
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));  // archived after the flush's write, not before it
    EXPECT_EQ(env.storedProjectIds(), QStringList{alpha.id});

    // An archived project no longer exists for the user either.
    auto repo = env.repository;
    repo->archiveProject(alpha.id);
    // Refused although Alpha is still the store's current project: the archived state in the
    // repository decides.
    EXPECT_FALSE(store->openProject(alpha.id));
}

TEST(StoreProjects, ProjectListIsCachedForFourSecondsUnlessDirtyOrForced)
{
    StoreEnvironment env;
    auto& clock = *env.clock;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    ASSERT_TRUE(test::refreshProjectList(*store));
    ASSERT_EQ(store->projectSummaries().size(), 1);

    // A project written behind the store's back shows only once the cache expires.
    Project other = store->project();
    other.id = QStringLiteral("OTHER");
    env.repository->save(other, StudioSnapshot{});
    clock.advance(3.9);
    store->refreshProjectSummaries(false);
    EXPECT_EQ(store->projectSummaries().size(), 1);
    // 3.9 s and 0.2 s add up to 4.1 s since the list was read, just past the limit. The unforced
    // call at 3.9 s must not restart the count, or the list would still be served from the cache
    // here.
    clock.advance(0.2);
    ASSERT_TRUE(test::refreshProjectList(*store, false));
    EXPECT_EQ(store->projectSummaries().size(), 2);
}

// The list is read behind the saves: the call returns at once (no event loop runs in it),
// the last known list stays meanwhile, and the list read follows.
TEST(StoreProjects, TheListIsReadBehindTheSavesWithoutHoldingTheWindow)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    ASSERT_TRUE(test::refreshProjectList(*store));
    const QList<ProjectSummary> known = store->projectSummaries();
    ASSERT_EQ(known.size(), 1);

    test::HeldSaveQueue held(*store);
    Project other = store->project();
    other.id = QStringLiteral("OTHER");
    env.repository->save(other, StudioSnapshot{});
    bool ranEventLoop = false;
    // A zero timer fires when this thread's event loop runs, and it is also what releases the
    // queue. The flag still being false after the call therefore shows that no nested loop ran
    // inside it.
    QTimer::singleShot(0, [&] {
        ranEventLoop = true;
        held.release();
    });
    bool arrived = false;
    store->refreshProjectSummaries(true, [&] { arrived = true; });
    EXPECT_FALSE(ranEventLoop);
    EXPECT_FALSE(arrived);
    EXPECT_EQ(store->projectSummaries(), known);
    // Waiting here lets the timer fire, which releases the queue; the list read can then run and
    // its callback set the flag.
    ASSERT_TRUE(test::waitUntil([&] { return arrived; }));
    EXPECT_EQ(store->projectSummaries().size(), 2);
}

// The project shell shows the stored artist, but a list read that answers after the artist
// typed their name (its save not yet written) leaves the typed details in place.
TEST(StoreProjects, AListReadInTheShellKeepsDetailsTypedMeanwhile)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    store->showProjectShell();
    ASSERT_TRUE(test::refreshProjectList(*store));

    test::HeldSaveQueue held(*store);
    bool arrived = false;
    store->refreshProjectSummaries(true, [&] { arrived = true; });
    // Typed after the read was requested and before the queue is released, so the answer brings
    // stored details without this name. Applying them as they are would blank both fields.
    store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Maren")},
                                {QStringLiteral("lastName"), QStringLiteral("Okafor")}});
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return arrived; }));
    EXPECT_EQ(store->snapshot().details.firstName, QStringLiteral("Maren"));
    EXPECT_EQ(store->snapshot().details.lastName, QStringLiteral("Okafor"));
}

// The studio's library figures: known from the opening of a project, so a new project
// never shows zeros while a read runs; a read counts the saves accepted before it.
TEST(StoreProjects, LibraryFiguresAreKnownAtOnceAndReadBehindTheSaves)
{
    StoreEnvironment env;
    {
        auto first = env.makeStore();
        ASSERT_TRUE(first->createProject(QStringLiteral("Alpha")));
        first->setBiography(QStringLiteral("Alpha bio"));
        first->setArtistStatement(QStringLiteral("Alpha statement"));
        first->addCvEntry(CVSectionKey::soloExhibitions, entry(QStringLiteral("Show")));
        first->flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(*first));
    }
    const LibraryKPIOverview alpha = env.repository->libraryKPIOverview();
    ASSERT_EQ(alpha, (LibraryKPIOverview{1, 1, 1, 0}));

    auto store = env.makeStore();
    store->bootstrapWorkspace();
    EXPECT_EQ(store->libraryStatistics(), alpha);
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    // Beta has no texts yet, so the right figures are still Alpha's; zeros here would mean the
    // store had dropped what it knew.
    EXPECT_EQ(store->libraryStatistics(), alpha);

    QList<LibraryKPIOverview> answers;
    QObject::connect(store.get(), &AppStore::libraryStatisticsChanged,
                     [&] { answers.append(store->libraryStatistics()); });
    {
        // Nothing releases this explicitly: the hold ends with the block, after which the write
        // and the read behind it can run.
        test::HeldSaveQueue held(*store);
        store->setBiography(QStringLiteral("Beta bio"));
        store->flushPendingSaves(false);
        // While the read waits behind the write, the figures stay as last known.
        EXPECT_EQ(store->libraryStatistics(), alpha);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !answers.isEmpty(); }));
    // The second figure goes from 1 to 2 with Beta's biography. It is checked on the first answer,
    // since a read that overtook the write would report the old figures first.
    EXPECT_EQ(answers.first(), (LibraryKPIOverview{1, 2, 1, 0}));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

TEST(StoreProjects, OnboardingAndImportRequestFlags)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    EXPECT_FALSE(store->isOnboardingCompleted());
    store->completeOnboarding(QStringLiteral("test"));
    EXPECT_TRUE(store->isOnboardingCompleted());
    EXPECT_TRUE(store->isOnboardingNavigationRevealed());
    EXPECT_EQ(env.defaults->boolValue(QStringLiteral("quorvane.freeOnboardingCompleted")), true);

    probe(*store).setPendingProjectImportRequest(true);
    // Consuming returns the flag and clears it, so one request is answered once: true here, false
    // on the next call.
    EXPECT_TRUE(store->consumePendingProjectImportRequest());
    EXPECT_FALSE(store->consumePendingProjectImportRequest());
}

}  // namespace
}  // namespace quorvane
