#include "common/SnapshotEdits.h"
#include "store/Thumbnails.h"
#include "store/EditingTestSupport.h"
#include "storage/UnwrittenSaves.h"
#include "store/SaveScheduler.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <thread>

namespace quorvane {
namespace {

using test::InstrumentedRepository;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

// Blocks the calling thread until work waits on the queue behind the item it runs.
void waitUntilQueued(const SerialQueue& queue)
{
    while (queue.pendingCount() == 0)
        std::this_thread::yield();
}

class SavePipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        wrapper = std::make_shared<InstrumentedRepository>(env.repository);
        store = env.makeInstrumentedStore(wrapper);
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
        wrapper->wholeWrites = 0;
    }

    void editBiography(const QString& text)
    {
        store->setBiography(text);
    }

    // Each project's modification time as the database holds it, newest first, read on a
    // connection of its own.
    QList<std::pair<QString, qint64>> storedTimes() const
    {
        SQLiteSnapshotRepository reader(
            std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))), env.media->directory());
        QList<std::pair<QString, qint64>> list;
        for (const ProjectSummary& s : reader.fetchProjectList().second)
            list.append({s.id, s.updatedAt.value_or(Instant()).millisecondsSince1970()});
        return list;
    }

    StoreEnvironment env;
    std::shared_ptr<InstrumentedRepository> wrapper;
    std::unique_ptr<AppStore> store;
    QString projectId;
};

TEST_F(SavePipeline, EditsWithinTheDebounceGiveOneWriteOfTheLatestText)
{
    editBiography(QStringLiteral("one"));
    env.clock->advance(0.3);
    editBiography(QStringLiteral("two"));
    env.clock->advance(0.3);
    editBiography(QStringLiteral("three"));
    EXPECT_TRUE(store->isSaveWaiting());
    env.clock->advance(0.89);  // 1.49 s after the first edit, 0.89 s after the last
    store->saves().drainSaveQueue();
    EXPECT_TRUE(wrapper->sections().isEmpty());
    EXPECT_EQ(env.clock->pendingCount(), 1);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->sections(), QStringList{QStringLiteral("bio")});
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("three"));
    EXPECT_TRUE(store->savedFlags().value(SaveSection::bio));
    EXPECT_TRUE(store->showsAutosaveBadge(SaveSection::bio));
    EXPECT_EQ(env.defaults->stringListValue(QStringLiteral("quorvane.autosaveBadgePrimedSections.v1.") + projectId),
              QStringList{QStringLiteral("bio")});
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->documents.last(),
              std::make_pair(SaveSection::bio, QStringLiteral("autosave_commit")));
}

TEST_F(SavePipeline, UnchangedSectionIsSkippedByFingerprint)
{
    editBiography(QStringLiteral("text"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_EQ(wrapper->sections().size(), 1);

    // A new document for the empty statement leaves the section as it was stored (stamping
    // skips an empty section): its save request is skipped and nothing is written.
    ASSERT_TRUE(store->createTextDocument(SaveSection::statement));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->sections().size(), 1);

    // Detaching saves the biography with stamping, which moves updatedAt: the same text is
    // written again (once the copy is made).
    ASSERT_TRUE(store->detachSharedText(SaveSection::bio));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->sections().size(), 2);
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("text"));
}

TEST_F(SavePipeline, StampingOnlyTouchesSectionsWithContent)
{
    // A new biography document saves the still empty section with stamping.
    ASSERT_TRUE(store->createTextDocument(SaveSection::bio));
    EXPECT_FALSE(store->snapshot().biographyCreatedAt);
    EXPECT_FALSE(store->snapshot().biographyUpdatedAt);
    editBiography(QStringLiteral("text"));
    const auto created = store->snapshot().biographyCreatedAt;
    ASSERT_TRUE(created);
    env.clock->advance(0.02);
    editBiography(QStringLiteral("text, revised"));
    EXPECT_EQ(store->snapshot().biographyCreatedAt, created);
    EXPECT_GT(*store->snapshot().biographyUpdatedAt, *created);
}

TEST_F(SavePipeline, FailedWriteIsShownAndTheEditStaysToBeWrittenAgain)
{
    wrapper->failWrites = true;
    editBiography(QStringLiteral("kept"));
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("SQLite statement failed with code 5"));
    EXPECT_EQ(store->lastErrorMessage(), store->errorToast()->text.in(QStringLiteral("en")));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("kept"));
    // Not marked saved; its badge shows while the change waits to be written again.
    EXPECT_FALSE(store->savedFlags().value(SaveSection::bio, false));
    EXPECT_FALSE(store->autosaveBadgePrimedSections().contains(SaveSection::bio));
    EXPECT_EQ(store->unwrittenSections(), QSet<SaveSection>{SaveSection::bio});
    EXPECT_TRUE(store->showsAutosaveBadge(SaveSection::bio));
    EXPECT_EQ(env.stored(projectId).second.biography, QString());

    // No fingerprint was recorded: an unstamped request writes it now.
    wrapper->failWrites = false;
    probe(store->saves()).requestUnstampedSave(SaveSection::bio);
    EXPECT_TRUE(store->isSaveWaiting());
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("kept"));
    EXPECT_TRUE(store->unwrittenSections().isEmpty());
}

// A failure is said when an edit meets it, not again at each retry of the same cause, and
// the message goes once the writes go through.
TEST_F(SavePipeline, ARetrysFailureIsSaidOnceAndItsMessageGoesWhenTheWriteGoesThrough)
{
    const auto settledAsFailed = [&] {
        const auto& changes = probe(store->saves()).unwrittenChanges();
        return probe(store->saves()).activeSaveOperations() == 0 && changes.size() == 1 && changes.first().failed;
    };
    wrapper->failWrites = true;
    editBiography(QStringLiteral("kept"));
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil(settledAsFailed));
    ASSERT_TRUE(store->errorToast().has_value());
    const QString said = store->errorToast()->text.in(QStringLiteral("en"));

    store->setErrorToast(std::nullopt);  // the artist closed it
    env.clock->advance(5);  // the first retry
    ASSERT_TRUE(probe(store->saves()).unwrittenChanges().first().writing);
    ASSERT_TRUE(waitUntil(settledAsFailed));
    EXPECT_FALSE(store->errorToast().has_value());

    editBiography(QStringLiteral("kept, and edited"));  // a new edit meets it: said again
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil(settledAsFailed));
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), said);

    wrapper->failWrites = false;
    env.clock->advance(60);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_TRUE(probe(store->saves()).unwrittenChanges().isEmpty());
    EXPECT_FALSE(store->errorToast().has_value());
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("kept, and edited"));
}

// An edit back to the value last written, made while the write of another value is on its
// way (an undo and a redo, within the same millisecond of the clock): it is written after that
// one, and the database ends with what the field shows.
TEST_F(SavePipeline, AnEditBackToTheStoredValueWhileAnotherWriteRunsIsWrittenAfterIt)
{
    editBiography(QStringLiteral("first"));
    store->flushPendingSaves(false);
    store->saves().drainSaveQueue();
    QCoreApplication::processEvents();
    ASSERT_EQ(env.stored(projectId).second.biography, QStringLiteral("first"));
    wrapper->hold();
    editBiography(QStringLiteral("second"));
    store->flushPendingSaves(false);
    ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).activeSaveOperations() == 1; }));
    editBiography(QStringLiteral("first"));
    wrapper->release();
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("first"));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("first")) << "the older write came last";
}

TEST_F(SavePipeline, CompletionKeepsEditsMadeWhileTheWriteRan)
{
    env.clock->advance(60);  // the edit comes after the project's creation
    wrapper->hold();
    editBiography(QStringLiteral("bio"));
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).activeSaveOperations() == 1; }));
    const Instant before = store->project().updatedAt;

    Project edited = store->project();
    edited.projectTitle = QStringLiteral("Typed title");
    edited.projectName = QStringLiteral("Typed name");
    edited.projectYear = QStringLiteral("2024");
    probe(*store).setProject(edited);

    wrapper->release();
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(store->project().projectTitle, QStringLiteral("Typed title"));
    EXPECT_EQ(store->project().projectName, QStringLiteral("Typed name"));
    EXPECT_EQ(store->project().projectYear, QStringLiteral("2024"));
    EXPECT_GT(store->project().updatedAt, before);
}

TEST_F(SavePipeline, SwitchingProjectsStillWritesTheCapturedContentAndShowsItsFailure)
{
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ASSERT_TRUE(store->openProject(projectId));
    editBiography(QStringLiteral("alpha bio"));
    ASSERT_TRUE(store->openProject(beta));
    const Project betaProject = store->project();

    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("alpha bio"));
    EXPECT_EQ(store->project(), betaProject);  // the completion did not count for Beta
    EXPECT_EQ(store->snapshot().biography, QString());

    // A failure of a project that is no longer current is still shown.
    ASSERT_TRUE(store->openProject(projectId));
    editBiography(QStringLiteral("alpha again"));
    wrapper->failWrites = true;
    ASSERT_TRUE(store->openProject(beta));
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("SQLite statement failed with code 5"));
}

TEST_F(SavePipeline, DetailsSaveRefreshesTheFourDocumentThumbnailsAndArtworksNone)
{
    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) { s.artworks.images.append(test::makeArtwork("A1", "One")); });
    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();
    store->updateArtwork(QStringLiteral("A1"), [](Artwork& a) { a.title = QStringLiteral("Two"); });
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->documents.isEmpty());

    store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ada")}});
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QList<std::pair<SaveSection, QString>> expected{
        {SaveSection::cv, QStringLiteral("autosave_details_commit")},
        {SaveSection::bio, QStringLiteral("autosave_details_commit")},
        {SaveSection::statement, QStringLiteral("autosave_details_commit")},
        {SaveSection::projectStatement, QStringLiteral("autosave_details_commit")},
    };
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->documents, expected);
}

TEST_F(SavePipeline, FlushQueuesTheWholeProjectWithoutWaitingForTheDisk)
{
    // Nothing pending and not forced: no write.
    store->flushPendingSaves(false);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->wholeWrites, 0);

    editBiography(QStringLiteral("flushed"));
    // A slow disk: the flush returns before its write is done, and says it is saving.
    wrapper->holdWholeProjectCalls();
    store->flushPendingSaves(false);
    EXPECT_EQ(wrapper->wholeWrites, 0);
    EXPECT_FALSE(store->isSaveWaiting());
    EXPECT_TRUE(store->isSaving());
    wrapper->release();
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->wholeWrites, 1);
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("flushed"));
    env.clock->advance(1.1);
    store->saves().drainSaveQueue();
    EXPECT_TRUE(wrapper->sections().isEmpty());  // the cancelled section save never ran
    EXPECT_FALSE(store->isSaving());

    store->flushPendingSaves(true);  // forced: writes even with nothing pending
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->wholeWrites, 2);
}

// A project's modification time is the time of its last change: a flush with nothing waiting
// (forced too) moves it in neither the database nor the list; an edit moves it to the edit's
// time, written by its own write or by a flush, and the project shows what was stored.
TEST_F(SavePipeline, AFlushWithNothingWaitingMovesNoModificationTime)
{
    const qint64 created = store->project().updatedAt.millisecondsSince1970();
    env.clock->advance(60);
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    const qint64 betaCreated = store->project().updatedAt.millisecondsSince1970();
    ASSERT_TRUE(store->openProject(projectId));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QList<std::pair<QString, qint64>> before{{beta, betaCreated}, {projectId, created}};
    ASSERT_EQ(storedTimes(), before);

    for (const bool force : {false, true}) {
        env.clock->advance(60);
        store->flushPendingSaves(force);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(storedTimes(), before) << "force " << force;
        EXPECT_EQ(store->project().updatedAt.millisecondsSince1970(), created);
    }

    // An edit, written after its delay, then one written by a forced flush at once.
    for (const bool flushed : {false, true}) {
        SCOPED_TRACE(flushed ? "flushed" : "after the delay");
        env.clock->advance(60);
        const qint64 edited = env.clock->now().millisecondsSince1970();
        editBiography(flushed ? QStringLiteral("flushed") : QStringLiteral("edited"));
        if (flushed)
            store->flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(storedTimes(), (QList<std::pair<QString, qint64>>{{projectId, edited}, {beta, betaCreated}}));
        EXPECT_EQ(store->project().updatedAt.millisecondsSince1970(), edited);
    }
}

// A card dropped back in its own place leaves the order as it was: no write, no time moved.
// A real move is an edit like any other.
TEST_F(SavePipeline, AMoveThatLeavesTheOrderAsItWasWritesNothing)
{
    ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        s.artworks.images = {test::makeArtwork("A", "a"), test::makeArtwork("B", "b"), test::makeArtwork("C", "c")};
    }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const qint64 created = store->project().updatedAt.millisecondsSince1970();
    const QList<std::pair<QString, qint64>> before{{projectId, created}};
    ASSERT_EQ(storedTimes(), before);
    const int writes = int(wrapper->sections().size());
    // B dropped on the leading half of C, on the trailing half of A, or on itself.
    for (const int destination : {1, 2}) {
        env.clock->advance(60);
        store->moveArtworks({1}, destination);
        EXPECT_FALSE(store->isSaveWaiting()) << destination;
        env.clock->advance(3);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(storedTimes(), before) << destination;
        EXPECT_EQ(int(wrapper->sections().size()), writes) << destination;
        EXPECT_EQ(store->project().updatedAt.millisecondsSince1970(), created);
    }
    env.clock->advance(60);
    const qint64 moved = env.clock->now().millisecondsSince1970();
    store->moveArtworks({0}, 3);
    env.clock->advance(3);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(storedTimes(), (QList<std::pair<QString, qint64>>{{projectId, moved}}));
    QStringList order;
    for (const Artwork& a : env.stored(projectId).second.artworks.images)
        order.append(a.id);
    EXPECT_EQ(order, (QStringList{"B", "C", "A"}));
}

// Creating and opening a project wait for the disk in an event loop that keeps running
// (the window paints): a timer of the interface thread is what releases the held call.
TEST_F(SavePipeline, CreatingOrOpeningAProjectKeepsTheEventLoopRunning)
{
    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "create" : "open");
        wrapper->holdWholeProjectCalls();
        bool released = false;
        QTimer::singleShot(0, [&] {
            released = true;
            wrapper->release();
        });
        if (create)
            ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
        else
            ASSERT_TRUE(store->openProject(projectId));
        EXPECT_TRUE(released);
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }
    EXPECT_EQ(store->project().id, projectId);
}

// The project left behind keeps its edit: it is written before the next project is read, so
// that what the two share shows it. On a slow disk the opening waits behind that write.
TEST_F(SavePipeline, LeavingAProjectWritesItsPendingSavesBeforeTheNextIsRead)
{
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ASSERT_TRUE(store->openProject(projectId));
    editBiography(QStringLiteral("alpha pending"));
    wrapper->hold();
    // Released once the reading of Beta waits behind the held write.
    std::thread releaser([w = wrapper, &queue = probe(store->saves()).saveQueue()] {
        waitUntilQueued(queue);
        w->release();
    });
    ASSERT_TRUE(store->openProject(beta));
    releaser.join();
    EXPECT_TRUE(probe(store->saves()).saveWorkItems().isEmpty());  // the switch started the write
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("alpha pending"));
    EXPECT_EQ(store->project().id, beta);
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

// A quit's writes wait only briefly for another program's lock from the first try on, so
// the window says at once that the quit waits for it rather than after every try's full wait.
TEST_F(SavePipeline, AQuitsWritesWaitOnlyBrieflyForAnotherProgramsLock)
{
    editBiography(QStringLiteral("typed just before quitting"));
    const int writesBefore = wrapper->wholeWrites + int(wrapper->sections().size());
    store->saves().flushOnExit();
    ASSERT_GT(wrapper->wholeWrites + int(wrapper->sections().size()), writesBefore);
    EXPECT_EQ(wrapper->waitLimitOfLastWriteMs.load(), 250);
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("typed just before quitting"));
}

TEST_F(SavePipeline, FlushIsNotOvertakenByAnOlderQueuedSectionWrite)
{
    editBiography(QStringLiteral("old"));
    wrapper->hold();
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).activeSaveOperations() == 1; }));  // "old" waits on the save queue
    store->setBiography(QStringLiteral("new"));
    // Release the queued write once the flush waits behind it.
    std::thread releaser([w = wrapper, &queue = probe(store->saves()).saveQueue()] {
        waitUntilQueued(queue);
        w->release();
    });
    store->flushPendingSaves(true);
    releaser.join();
    ASSERT_TRUE(waitUntil([&] { return wrapper->sections().size() == 1; }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("new"));
}

// Images added while a write is held on a slow disk: their files are placed behind it, off
// the interface thread, and once the disk answers every image is recorded once, in order.
TEST_F(SavePipeline, AddedImagesArePlacedBehindAHeldWrite)
{
    editBiography(QStringLiteral("slow"));
    wrapper->hold();
    const std::shared_ptr<void> releaseOnExit(nullptr, [w = wrapper](void*) { w->release(); });
    env.clock->advance(0.9);
    ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).activeSaveOperations() == 1; }));
    bool added = false;
    store->addArtworkImageData({test::makeImage(30, 20, ".jpg"), test::makeImage(20, 30, ".png"),
                                test::makeImage(10, 10, ".jpg")},
                               [&] { added = true; });
    // The first batch is prepared and waits to be placed; the event loop keeps running.
    ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).saveQueue().pendingCount() > 0; }));
    EXPECT_FALSE(added);
    EXPECT_TRUE(store->snapshot().artworks.images.isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files).isEmpty());  // staged only

    wrapper->release();
    ASSERT_TRUE(waitUntil([&] { return added; }));
    const QList<Artwork> images = store->snapshot().artworks.images;
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(images[0].width, 30);
    EXPECT_EQ(images[1].width, 20);
    EXPECT_EQ(images[2].width, 10);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QList<Artwork> stored = env.stored(projectId).second.artworks.images;
    ASSERT_EQ(stored.size(), 3);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].id, images[i].id);
        EXPECT_EQ(test::mediaFiles(*env.media, images[i].id).size(), 2);
    }
    EXPECT_TRUE(env.media->placedOriginalIDs().isEmpty());
    EXPECT_TRUE(test::mediaFiles(*env.media, QStringLiteral(".")).isEmpty());  // no staging file left
}

// The four texts of a project, edited, listed for reuse and reused through the store.
struct TextSection {
    SaveSection section;
    // The section's text: the biography or a statement, or the title of the CV's first
    // education entry.
    static QString of(SaveSection section, const StudioSnapshot& s)
    {
        switch (section) {
        case SaveSection::bio: return s.biography;
        case SaveSection::statement: return s.statement;
        case SaveSection::projectStatement: return s.projectStatement;
        default: return s.cv.education.value(0).value(QStringLiteral("title"));
        }
    }
    static void set(SaveSection section, StudioSnapshot& s, const QString& text)
    {
        switch (section) {
        case SaveSection::bio: s.biography = text; break;
        case SaveSection::statement: s.statement = text; break;
        case SaveSection::projectStatement: s.projectStatement = text; break;
        default: s.cv.education = {{{QStringLiteral("id"), QStringLiteral("e1")}, {QStringLiteral("title"), text}}};
        }
    }
    static void edit(AppStore& store, SaveSection section, const QString& text)
    {
        switch (section) {
        case SaveSection::bio: store.setBiography(text); break;
        case SaveSection::statement: store.setArtistStatement(text); break;
        case SaveSection::projectStatement: store.updateProjectStatement(text); break;
        default:
            if (store.cvEntries(CVSectionKey::education).isEmpty())
                store.addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), text}});
            else
                store.updateCvEntry(CVSectionKey::education, 0, {{QStringLiteral("title"), text}});
        }
    }
    // What the section's reuse list offers of `owner`'s asset: its id and text.
    static std::optional<std::pair<QString, QString>> offered(AppStore& store, SaveSection section, const QString& owner)
    {
        if (section == SaveSection::cv) {
            for (const ReusableCVAsset& a : store.reusableCVAssets()) {
                if (a.sourceProjectId == owner)
                    return std::pair(a.id, a.cv.education.value(0).value(QStringLiteral("title")));
            }
            return std::nullopt;
        }
        const QList<ReusableTextAsset> list = section == SaveSection::bio ? store.reusableBiographyAssets()
            : section == SaveSection::statement                         ? store.reusableStatementAssets()
                                                                        : store.reusableProjectStatementAssets();
        for (const ReusableTextAsset& a : list) {
            if (a.sourceProjectId == owner)
                return std::pair(a.id, a.content);
        }
        return std::nullopt;
    }
    // Reuses `owner`'s asset as listed, with the listed text `text`.
    static bool reuse(AppStore& store, SaveSection section, const QString& owner, const QString& assetId,
                      const QString& text)
    {
        if (section == SaveSection::cv) {
            StudioSnapshot listed;
            set(section, listed, text);
            return store.reuseCVAsset({assetId, owner, QStringLiteral("Owner"), QStringLiteral("CV"), listed.cv});
        }
        return store.reuseTextAsset(section, {assetId, owner, QStringLiteral("Owner"), QStringLiteral("Text"), text});
    }
};

// What an asset holds, read on a new connection as a new launch would (the section's text
// as TextSection::of reads it).
QString storedText(const StoreEnvironment& env, SaveSection section, const QString& assetId)
{
    SQLiteSnapshotRepository reader(
        std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))), env.media->directory());
    if (section == SaveSection::cv) {
        for (const ReusableCVAsset& a : reader.reusableCVAssets(std::nullopt)) {
            if (a.id == assetId)
                return a.cv.education.value(0).value(QStringLiteral("title"));
        }
        return QString();
    }
    const QList<ReusableTextAsset> list = section == SaveSection::bio ? reader.reusableBioAssets(std::nullopt)
        : section == SaveSection::statement                          ? reader.reusableStatementAssets(std::nullopt)
                                                                     : reader.reusableProjectStatementAssets(std::nullopt);
    for (const ReusableTextAsset& a : list) {
        if (a.id == assetId)
            return a.content;
    }
    return QString();
}

// A project's last edit, still on the save queue when another project opens its reuse list,
// is what the list offers; and the reuse takes the text the asset holds when it is linked,
// also when a later write made the listed one old: the newest text is never overwritten.
TEST_F(SavePipeline, ReuseOffersAndTakesTheNewestTextOfAnotherProject)
{
    for (SaveSection section :
         {SaveSection::bio, SaveSection::statement, SaveSection::projectStatement, SaveSection::cv}) {
        SCOPED_TRACE(toRaw(section).toStdString());
        ASSERT_TRUE(store->createProject(QStringLiteral("User")));
        const QString user = store->project().id;
        ASSERT_TRUE(store->createProject(QStringLiteral("Owner")));
        const QString owner = store->project().id;
        TextSection::edit(*store, section, QStringLiteral("stored"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        TextSection::edit(*store, section, QStringLiteral("latest"));

        // Leaving the owner writes its last edit before the user is read; the disk holds it
        // until the reading waits behind it.
        wrapper->hold();
        std::thread releaser([w = wrapper, &queue = probe(store->saves()).saveQueue()] {
            waitUntilQueued(queue);
            w->release();
        });
        ASSERT_TRUE(store->openProject(user));
        releaser.join();
        // Asked now, the list is offered once that edit is stored.
        std::optional<std::pair<QString, QString>> offered = TextSection::offered(*store, section, owner);
        if (!offered) {
            ASSERT_TRUE(waitUntil([&] { return (offered = TextSection::offered(*store, section, owner)).has_value(); }));
        }
        EXPECT_EQ(offered->second, QStringLiteral("latest"));
        ASSERT_TRUE(waitForSavesToSettle(*store));

        // Another program writes the owner's text after the list was read.
        auto [ownerProject, ownerSnapshot] = env.repository->load(owner);
        TextSection::set(section, ownerSnapshot, QStringLiteral("newest"));
        env.repository->save(ownerProject, ownerSnapshot);

        ASSERT_TRUE(TextSection::reuse(*store, section, owner, offered->first, offered->second));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(TextSection::of(section, store->snapshot()), QStringLiteral("newest"));
        EXPECT_EQ(TextSection::of(section, env.reloadedSnapshot(owner)), QStringLiteral("newest"));
        EXPECT_EQ(TextSection::of(section, env.reloadedSnapshot(user)), QStringLiteral("newest"));
    }
}

// A section save out of its debounce and waiting on the save queue when the section is linked
// to another asset lands in the asset it was made for; the newly linked one does not receive
// it (a detached copy starts from it).
TEST_F(SavePipeline, AQueuedSectionSaveLandsInTheAssetItWasMadeFor)
{
    enum class Change { reuse, createNew, detach };
    const struct {
        SaveSection section;
        Change change;
    } cases[] = {
        {SaveSection::bio, Change::reuse},
        {SaveSection::bio, Change::createNew},
        {SaveSection::cv, Change::createNew},
        {SaveSection::statement, Change::detach},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toRaw(c.section).toStdString() + " " + std::to_string(int(c.change)));
        ASSERT_TRUE(store->createProject(QStringLiteral("Owner")));
        const QString owner = store->project().id;
        TextSection::edit(*store, c.section, QStringLiteral("Owner's"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        ASSERT_TRUE(store->createProject(QStringLiteral("User")));
        const QString user = store->project().id;
        std::optional<std::pair<QString, QString>> offered;
        ASSERT_TRUE(waitUntil([&] { return (offered = TextSection::offered(*store, c.section, owner)).has_value(); }));
        if (c.change == Change::detach)
            ASSERT_TRUE(TextSection::reuse(*store, c.section, owner, offered->first, offered->second));
        else
            TextSection::edit(*store, c.section, QStringLiteral("User's"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        const std::optional<QString> before = env.repository->linkedAssetID(user, toRaw(c.section));
        ASSERT_TRUE(before);

        TextSection::edit(*store, c.section, QStringLiteral("Last edit"));
        wrapper->hold();
        env.clock->advance(0.9);
        ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).activeSaveOperations() == 1; }));  // queued, held
        switch (c.change) {
        case Change::reuse:
            ASSERT_TRUE(TextSection::reuse(*store, c.section, owner, offered->first, offered->second));
            break;
        case Change::createNew: ASSERT_TRUE(store->createTextDocument(c.section)); break;
        case Change::detach: ASSERT_TRUE(store->detachSharedText(c.section)); break;
        }
        wrapper->release();
        ASSERT_TRUE(waitForSavesToSettle(*store));

        const std::optional<QString> after = env.repository->linkedAssetID(user, toRaw(c.section));
        ASSERT_TRUE(after);
        ASSERT_NE(*after, *before);
        EXPECT_EQ(storedText(env, c.section, *before), QStringLiteral("Last edit"));
        if (c.change == Change::detach)
            EXPECT_EQ(storedText(env, c.section, *after), QStringLiteral("Last edit"));
        else
            EXPECT_NE(storedText(env, c.section, *after), QStringLiteral("Last edit"));
    }
}

TEST_F(SavePipeline, SavingIndicatorStaysOnForItsMinimumTime)
{
    auto& clock = *env.clock;
    auto timed = env.makeInstrumentedStore(wrapper);

    // A short save keeps the indicator until 650 ms after it began.
    timed->saves().beginSaveOperation();
    clock.advance(0.1);
    timed->saves().endSaveOperation();
    EXPECT_TRUE(timed->isSaving());
    ASSERT_TRUE(probe(timed->saves()).savingStateResetWorkItem());
    clock.advance(0.549);
    EXPECT_TRUE(timed->isSaving());
    clock.advance(0.001);
    EXPECT_FALSE(timed->isSaving());

    // A save that begins while the reset waits keeps it on; overlapping saves end at the last.
    timed->saves().beginSaveOperation();
    clock.advance(0.2);
    timed->saves().endSaveOperation();
    timed->saves().beginSaveOperation();
    timed->saves().beginSaveOperation();
    clock.advance(2.0);
    timed->saves().endSaveOperation();
    EXPECT_TRUE(timed->isSaving());
    timed->saves().endSaveOperation();  // 2.2 s after the run began: off at once
    EXPECT_FALSE(timed->isSaving());

    // An extra end leaves the count at 0.
    timed->saves().endSaveOperation();
    EXPECT_EQ(probe(timed->saves()).activeSaveOperations(), 0);
    EXPECT_FALSE(timed->isSaving());
}

// The editor cleans what is typed; the store keeps the text it shows, to the limit.
TEST_F(SavePipeline, ProjectStatementIsBoundedAndTurnsTheExportOptionOnOnce)
{
    EXPECT_FALSE(store->exportOptions().includeProjectStatement);
    store->updateProjectStatement(QStringLiteral("Hello world"));
    EXPECT_EQ(store->snapshot().projectStatement, QStringLiteral("Hello world"));
    EXPECT_TRUE(store->exportOptions().includeProjectStatement);
    EXPECT_EQ(env.defaults->boolValue(QStringLiteral("quorvane.export.includeProjectStatement")), true);
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, 1);

    store->updateProjectStatement(QStringLiteral("Hello world"));  // same text: nothing
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, 1);

    ExportOptions off = store->exportOptions();
    off.includeProjectStatement = false;
    store->setExportOptions(off);
    store->updateProjectStatement(QString());
    store->updateProjectStatement(QStringLiteral("again"));
    EXPECT_FALSE(store->exportOptions().includeProjectStatement);  // created time is set already

    store->updateProjectStatement(QString(25000, QLatin1Char('x')));
    EXPECT_EQ(store->snapshot().projectStatement.size(), 20000);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.projectStatement.size(), 20000);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(SaveTeardown, AWriteAlreadyQueuedIsNotDroppedWhenTheStoreGoesAway)
{
    test::StoreEnvironment env;
    auto wrapper = std::make_shared<test::InstrumentedRepository>(env.repository);
    auto store = env.makeInstrumentedStore(wrapper);
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString id = store->project().id;
    store->setBiography(QStringLiteral("first"));
    store->setArtistStatement(QStringLiteral("on its way"));
    wrapper->hold();
    probe(store->saves()).saveWorkItems().value(SaveSection::bio)->perform();        // running, held
    probe(store->saves()).saveWorkItems().value(SaveSection::statement)->perform();  // queued behind it
    // Released once the store's tear-down has begun (its lifetime token expires first).
    std::thread releaser([w = wrapper, token = store->lifetimeToken()] {
        while (!token.expired())
            std::this_thread::yield();
        w->release();
    });
    store.reset();  // the save queue drains on tear-down
    releaser.join();
    EXPECT_EQ(env.stored(id).second.biography, QStringLiteral("first"));
    EXPECT_EQ(env.stored(id).second.statement, QStringLiteral("on its way"));
    QCoreApplication::processEvents();  // the completions find no store and do nothing
}

}  // namespace
}  // namespace quorvane
