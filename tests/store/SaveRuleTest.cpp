// An accepted edit is stored once, in order, in the project and the text it was made for,
// and shown until it is: through a switch and a reopen, a retry, a link change, the quit
// and the next start. Each test takes the artist's road through the store's public API;
// the database is read on a new connection, as a new launch would read it.

#include "common/OtherProgram.h"
#include "storage/UnwrittenSaves.h"
#include "store/AppBoot.h"
#include "store/PackageImports.h"
#include "store/StoreTestSupport.h"
#include "store/WebCVImports.h"
#include "transfer/QuorvaneTransferService.h"
#include "webcv/WebCVTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>

namespace quorvane {
namespace {

using test::DatabaseHolder;
using test::quitAnswering;
using test::InstrumentedRepository;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

// What the text asset holds, read on a new connection.
QString storedAssetText(const StoreEnvironment& env, const QString& assetId)
{
    SQLiteSnapshotRepository reader(
        std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))), env.media->directory());
    const std::optional<TextAssetStore::StoredText> asset = reader.textAssets()->textAsset(assetId);
    return asset ? asset->content : QStringLiteral("<no asset>");
}

// The kept file as a kill at this moment leaves it, and put back in place after the quit:
// what the next start finds.
class KeptAtAKill {
public:
    explicit KeptAtAKill(const StoreEnvironment& env) : m_path(unwrittenSavesPath(env.media->directory())) {}
    void take()
    {
        QFile file(m_path);
        m_taken = file.open(QIODevice::ReadOnly);
        m_content = file.readAll();
    }
    // The kill right behind the writes queued so far, before their reports are taken in. The
    // kept file's queue waits until then, so that no report taken between the last write and
    // the kill changes the file first.
    void takeBehindQueuedWrites(AppStore& store)
    {
        auto taken = std::make_shared<std::promise<void>>();
        probe(store.saves()).keptFileQueue().async([done = taken->get_future().share()] { done.wait(); });
        probe(store.saves()).saveQueue().async([this, taken] {
            take();
            taken->set_value();
        });
    }
    bool putBack() const
    {
        QFile file(m_path);
        return m_taken && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(m_content) == m_content.size();
    }

private:
    QString m_path;
    bool m_taken = false;
    QByteArray m_content;
};

QString linkedBiographyAsset(const StoreEnvironment& env, const QString& projectId)
{
    SQLiteSnapshotRepository reader(
        std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))), env.media->directory());
    return reader.textAssets()->linkedAssetID(projectId, QStringLiteral("bio")).value_or(QString());
}

// The other project's biography as the open project's reuse list offers it.
std::optional<ReusableTextAsset> offeredBiography(AppStore& store, const QString& owner)
{
    std::optional<ReusableTextAsset> found;
    waitUntil([&] {
        for (const ReusableTextAsset& asset : store.reusableBiographyAssets()) {
            if (asset.sourceProjectId == owner)
                found = asset;
        }
        return found.has_value();
    });
    return found;
}

class SaveRule : public ::testing::Test {
protected:
    void SetUp() override
    {
        wrapper = std::make_shared<InstrumentedRepository>(env.repository);
        store = env.makeInstrumentedStore(wrapper);
    }

    QString newProject(const QString& name, const QString& biography = {})
    {
        EXPECT_TRUE(store->createProject(name));
        if (!biography.isEmpty())
            store->setBiography(biography);
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return store->project().id;
    }

    // Lets the debounce run out and waits for the refused write to be shown.
    void waitForRefusal()
    {
        env.clock->advance(1);
        ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }

    // Alpha, whose biography edit `typed` was refused, left for Beta; returns Alpha's id.
    QString refusedEditLeftBehind(const QString& typed)
    {
        const QString alpha = newProject(QStringLiteral("Alpha"), QStringLiteral("stored before"));
        const QString beta = newProject(QStringLiteral("Beta"));
        EXPECT_TRUE(store->openProject(alpha));
        wrapper->failWrites = true;
        store->setBiography(typed);
        waitForRefusal();
        EXPECT_TRUE(store->openProject(beta));
        return alpha;
    }

    StoreEnvironment env;
    std::shared_ptr<InstrumentedRepository> wrapper;
    std::unique_ptr<AppStore> store;
};

// A refused edit is not replaced by the stored text when its project is left and reopened:
// the reopen shows it, and the write that goes through later stores it.
TEST_F(SaveRule, ARefusedEditIsShownAfterAReopenAndStoredOnceWritesGoThrough)
{
    const QString typed = QStringLiteral("typed while writes were refused");
    const QString alpha = refusedEditLeftBehind(typed);
    ASSERT_TRUE(store->openProject(alpha));
    EXPECT_EQ(store->snapshot().biography, typed);

    wrapper->failWrites = false;
    store->flushPendingSaves(false);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(store->snapshot().biography, typed);
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);
}

// Two sections of a project, both of which rewrite its row, edited just before another
// project opens: the saves written after the switch keep both edits, in either order.
TEST_F(SaveRule, TwoEditsOfAProjectLeftAtOnceAreBothStored)
{
    for (const bool renameFirst : {true, false}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE((renameFirst ? "rename, then layout; run " : "layout, then rename; run ") + std::to_string(run));
            const QString left = newProject(QStringLiteral("Left"));
            const QString other = newProject(QStringLiteral("Other"));
            ASSERT_TRUE(store->openProject(left));
            ASSERT_EQ(store->snapshot().artworks.layoutMode, ArtworkLayoutMode::artwork);

            const QString name = QStringLiteral("Renamed %1").arg(run);
            if (renameFirst)
                store->renameProject(name);
            store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
            if (!renameFirst)
                store->renameProject(name);
            ASSERT_TRUE(store->openProject(other));
            ASSERT_TRUE(waitForSavesToSettle(*store));

            const auto [project, snapshot] = env.stored(left);
            EXPECT_EQ(project.projectName, name);
            EXPECT_EQ(snapshot.artworks.layoutMode, ArtworkLayoutMode::artworkText);
        }
    }
}

// Another project opens before the link change of the one left settles: the link and the
// text it brings stay with the project it was made in, and the new project keeps its own
// empty text. The linked text is newer than the listed one (another program wrote it after
// the list was read), so the change brings a text of its own when it settles.
TEST_F(SaveRule, ALinkChangeSettlingAfterANewProjectOpenedStaysInItsOwnProject)
{
    const QString owner = newProject(QStringLiteral("Owner"), QStringLiteral("The owner's biography"));
    const QString user = newProject(QStringLiteral("User"));
    const std::optional<ReusableTextAsset> offered = offeredBiography(*store, owner);
    ASSERT_TRUE(offered);
    const QString ownerText = QStringLiteral("The owner's biography, revised elsewhere");
    auto [ownerProject, ownerSnapshot] = env.stored(owner);
    ownerSnapshot.biography = ownerText;
    env.repository->save(ownerProject, ownerSnapshot);

    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
    ASSERT_TRUE(store->createProject(QStringLiteral("Fresh")));
    const QString fresh = store->project().id;
    ASSERT_TRUE(waitForSavesToSettle(*store));
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));

    EXPECT_EQ(store->project().id, fresh);
    EXPECT_EQ(store->snapshot().biography, QString());
    EXPECT_EQ(env.reloadedSnapshot(fresh).biography, QString());
    EXPECT_EQ(env.reloadedSnapshot(user).biography, ownerText);
    EXPECT_EQ(linkedBiographyAsset(env, user), offered->id);
    EXPECT_EQ(storedAssetText(env, offered->id), ownerText);
}

// A refused edit of the project's own text, then the section linked to another project's
// text: once writes go through, the edit lands in the project's own (former) text, and the
// shared text is left as its owner wrote it.
TEST_F(SaveRule, ARefusedEditBeforeARelinkLandsInTheTextItWasMadeFor)
{
    const QString ownerText = QStringLiteral("The owner's biography");
    const QString owner = newProject(QStringLiteral("Owner"), ownerText);
    const QString user = newProject(QStringLiteral("User"), QStringLiteral("stored before"));
    const QString ownAsset = linkedBiographyAsset(env, user);
    ASSERT_FALSE(ownAsset.isEmpty());
    const std::optional<ReusableTextAsset> offered = offeredBiography(*store, owner);
    ASSERT_TRUE(offered);

    wrapper->failWrites = true;
    const QString typed = QStringLiteral("typed while writes were refused");
    store->setBiography(typed);
    waitForRefusal();
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    wrapper->failWrites = false;
    store->flushPendingSaves(false);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(storedAssetText(env, ownAsset), typed);
    EXPECT_EQ(storedAssetText(env, offered->id), ownerText);
    EXPECT_EQ(store->snapshot().biography, ownerText);
    EXPECT_EQ(env.reloadedSnapshot(user).biography, ownerText);
}

// Runs the store's delayed work (debounces, retries) until nothing of it is left unwritten.
void retryUntilWritten(StoreEnvironment& env, AppStore& store)
{
    while (!probe(store.saves()).unwrittenChanges().isEmpty() && env.clock->advanceToNext())
        ASSERT_TRUE(waitForSavesToSettle(store));
}

// A whole write of the project (a flush) after its text was linked to another project's
// text, refused: a reopening shows the edit, and the retry stores it in the text linked now.
TEST_F(SaveRule, ARefusedWholeWriteAfterARelinkIsShownOnReopeningAndStoredInTheLinkedText)
{
    const QString owner = newProject(QStringLiteral("Owner"), QStringLiteral("The owner's biography"));
    const QString other = newProject(QStringLiteral("Other"));
    const QString user = newProject(QStringLiteral("User"), QStringLiteral("stored before"));
    const QString ownAsset = linkedBiographyAsset(env, user);
    const std::optional<ReusableTextAsset> offered = offeredBiography(*store, owner);
    ASSERT_TRUE(offered);
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    wrapper->failWrites = true;
    const QString typed = QStringLiteral("typed into the shared text");
    store->setBiography(typed);
    store->flushPendingSaves(false);
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->openProject(other));
    ASSERT_TRUE(store->openProject(user));
    EXPECT_EQ(store->snapshot().biography, typed);

    wrapper->failWrites = false;
    retryUntilWritten(env, *store);
    EXPECT_EQ(storedAssetText(env, offered->id), typed);
    EXPECT_EQ(storedAssetText(env, ownAsset), QStringLiteral("stored before"));
}

// A whole write already on the save queue when the text is linked elsewhere, refused: its
// retry stores the edit in the text it was made for, not in the one linked since.
TEST_F(SaveRule, AWholeWriteQueuedBeforeARelinkIsRetriedIntoTheTextItWasMadeFor)
{
    const QString ownerText = QStringLiteral("The owner's biography");
    const QString owner = newProject(QStringLiteral("Owner"), ownerText);
    const QString user = newProject(QStringLiteral("User"), QStringLiteral("stored before"));
    const QString ownAsset = linkedBiographyAsset(env, user);
    const std::optional<ReusableTextAsset> offered = offeredBiography(*store, owner);
    ASSERT_TRUE(offered);

    wrapper->failWrites = true;
    const QString typed = QStringLiteral("typed into the project's own text");
    {
        test::HeldSaveQueue held(*store);
        store->setBiography(typed);
        store->flushPendingSaves(false);
        ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
    }
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    wrapper->failWrites = false;
    retryUntilWritten(env, *store);
    EXPECT_EQ(storedAssetText(env, ownAsset), typed);
    EXPECT_EQ(storedAssetText(env, offered->id), ownerText);
    EXPECT_EQ(linkedBiographyAsset(env, user), offered->id);
}

// A refused whole write split by a link change, and a round of refused retries: each part
// is answered on its own, and once writes go through the retries store every section.
TEST_F(SaveRule, EveryPartOfAWholeWriteSplitByARelinkIsStoredByTheRetries)
{
    const QString owner = newProject(QStringLiteral("Owner"), QStringLiteral("The owner's biography"));
    const QString user = newProject(QStringLiteral("User"), QStringLiteral("stored before"));
    const std::optional<ReusableTextAsset> offered = offeredBiography(*store, owner);
    ASSERT_TRUE(offered);

    wrapper->failWrites = true;
    const QString statement = QStringLiteral("a statement refused with the whole project");
    store->setArtistStatement(statement);
    store->flushPendingSaves(false);
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(env.clock->advanceToNext());  // a round of retries, refused too
    ASSERT_TRUE(waitForSavesToSettle(*store));

    wrapper->failWrites = false;
    retryUntilWritten(env, *store);
    for (const PendingChange& change : probe(store->saves()).unwrittenChanges())
        ADD_FAILURE() << "left unwritten: " << (change.section ? toRaw(*change.section).toStdString() : "whole")
                      << (change.writing ? ", writing" : "");
    EXPECT_EQ(env.reloadedSnapshot(user).statement, statement);
}

// The retry of a refused edit comes while its project is being reopened (its read waits for
// a slow disk): the reopened project shows the edit, and the retry stores it.
TEST_F(SaveRule, ARetryDuringAReopeningIsShownByTheReopenedProject)
{
    const QString typed = QStringLiteral("typed while writes were refused");
    const QString alpha = refusedEditLeftBehind(typed);
    ASSERT_TRUE(waitForSavesToSettle(*store));

    wrapper->failWrites = false;
    wrapper->holdWholeProjectCalls();
    bool timeMovedDuringTheRead = false;
    QTimer::singleShot(0, store.get(), [&] {
        env.clock->advance(61);  // past the retry's delay
        timeMovedDuringTheRead = true;
        wrapper->release();
    });
    ASSERT_TRUE(store->openProject(alpha));
    ASSERT_TRUE(timeMovedDuringTheRead);
    EXPECT_EQ(store->snapshot().biography, typed);
    retryUntilWritten(env, *store);
    EXPECT_EQ(store->snapshot().biography, typed);
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);
}

// The quit comes while a new biography text waits on the save queue (a slow disk), with text
// typed into it: the quit stores the typed text in the new text.
TEST_F(SaveRule, TextTypedWhileANewTextWaitsIsStoredByTheQuit)
{
    const QString projectId = newProject(QStringLiteral("Alpha"), QStringLiteral("stored before"));
    const QString ownAsset = linkedBiographyAsset(env, projectId);
    const QString typed = QStringLiteral("typed into the new text");
    {
        test::HeldSaveQueue held(*store);
        ASSERT_TRUE(store->createTextDocument(SaveSection::bio));
        store->setBiography(typed);
        // The disk answers once the quit waits for it, whether the quit's wait runs the
        // event loop or queues its own work behind the link change.
        std::atomic_bool released{false};
        QTimer loopRuns;
        loopRuns.setSingleShot(true);
        QObject::connect(&loopRuns, &QTimer::timeout, [&] {
            released = true;
            held.release();
        });
        loopRuns.start(0);
        const SerialQueue& queue = probe(store->saves()).saveQueue();
        std::thread releaser([&] {
            while (!released && queue.pendingCount() < 2)
                std::this_thread::yield();
            held.release();
        });
        store->saves().flushOnExit();
        released = true;
        releaser.join();
    }
    store.reset();

    const QString asset = linkedBiographyAsset(env, projectId);
    EXPECT_NE(asset, ownAsset);
    EXPECT_EQ(storedAssetText(env, asset), typed);
    EXPECT_EQ(env.reloadedSnapshot(projectId).biography, typed);
    EXPECT_EQ(storedAssetText(env, ownAsset), QStringLiteral("stored before"));
}

// The biography's title, where the portfolio's title editor writes it.
const QList<std::pair<QString, QString>> kBiographyTitle{
    {QStringLiteral("bio"), QStringLiteral("pdf.biography.title")},
    {QStringLiteral("portfolio"), QStringLiteral("pdf.portfolio.section.biography_title")},
};

// A project "Before" whose biography title "Refused" the database turned down once; it no
// longer does, and the title waits for its retry.
void refuseABiographyTitle(StoreEnvironment& env, AppStore& store)
{
    ASSERT_TRUE(store.createProject(QStringLiteral("Before")));
    ASSERT_TRUE(waitForSavesToSettle(store));
    env.refuseInserts("label_overrides");
    ASSERT_TRUE(store.writeSectionTitle(kBiographyTitle, QStringLiteral("en"), QStringLiteral("Refused")));
    ASSERT_TRUE(waitUntil([&] { return store.errorToast().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(store));
    env.repository->onQueue([&] { env.repository->database().exec(QStringLiteral("DROP TRIGGER refuse_label_overrides;")); });
}

// A section title written while another program holds the database counts at the quit as
// any edit does: the quit says it waits for the other program, and when the artist quits
// anyway the title is kept and stored by the next start, alone or beside a section edit.
TEST(SaveRuleQuit, ATitleTheOtherProgramKeptOutIsKeptByTheQuitAndStoredByTheNextStart)
{
    for (const bool titleAlone : {true, false}) {
        SCOPED_TRACE(titleAlone ? "the title alone" : "the title and the biography");
        QTemporaryDir dir;
        const StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        const QString title = QStringLiteral("A life in paint");
        const QString typed = QStringLiteral("the biography typed just before quitting");
        {
            BootedAppStore booted = bootAppStore(locations, defaults);
            AppStore& store = *booted.store;
            ASSERT_TRUE(store.createProject(QStringLiteral("Alpha")));
            store.flushPendingSaves(true);
            store.saves().drainSaveQueue();

            DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
            ASSERT_TRUE(store.writeSectionTitle(kBiographyTitle, QStringLiteral("en"), title));
            if (!titleAlone)
                store.setBiography(typed);
            EXPECT_EQ(quitAnswering(store, [&] { store.quitWithoutWaitingForOtherProgram(); }), 1);
            EXPECT_EQ(store.labelOverride(QStringLiteral("bio"), QStringLiteral("en"), QStringLiteral("pdf.biography.title")),
                      title);
            EXPECT_TRUE(writer.letGo());
        }
        BootedAppStore next = bootAppStore(locations, defaults);
        for (const auto& [scope, key] : kBiographyTitle)
            EXPECT_EQ(next.storage.repository->labelOverride(scope, QStringLiteral("en"), key), title) << scope.toStdString();
        next.store->bootstrapWorkspace();
        EXPECT_EQ(next.store->labelOverride(QStringLiteral("bio"), QStringLiteral("en"), QStringLiteral("pdf.biography.title")),
                  title);
        if (!titleAlone) {
            EXPECT_EQ(next.store->snapshot().biography, typed);
        }
    }
}

// The saves kept at a quit, and a second start while another program reads the database, so
// that its writes cannot go through: that start shows the kept edits, and whatever its
// session does afterwards (a newer biography, a project deleted, another project's text
// linked) no later start undoes.
TEST(SaveRuleKeptSaves, AStartThatCannotWriteTheKeptSavesShowsThemAndNoLaterStartUndoesTheSessionAfter)
{
    StoreEnvironment env;
    const StorageLocations locations{env.dir.path(), env.dir.filePath(QStringLiteral("fallback"))};
    const QString ownerText = QStringLiteral("The owner's biography");
    QString owner, alpha, beta, gamma;
    {
        // Refused writes stand in for the other program of the first quit: it keeps the
        // edits of three projects at once.
        auto wrapper = std::make_shared<InstrumentedRepository>(env.repository);
        std::unique_ptr<AppStore> store = env.makeInstrumentedStore(wrapper);
        const auto create = [&](const QString& name) {
            EXPECT_TRUE(store->createProject(name));
            store->setBiography(name + QStringLiteral(" stored"));
            EXPECT_TRUE(waitForSavesToSettle(*store));
            return store->project().id;
        };
        owner = create(QStringLiteral("Owner"));
        store->setBiography(ownerText);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        alpha = create(QStringLiteral("Alpha"));
        beta = create(QStringLiteral("Beta"));
        gamma = create(QStringLiteral("Gamma"));

        wrapper->failWrites = true;
        for (const auto& [id, kept] : {std::pair(alpha, QStringLiteral("Alpha kept")), std::pair(beta, QStringLiteral("Beta kept")),
                                       std::pair(gamma, QStringLiteral("Gamma kept"))}) {
            ASSERT_TRUE(store->openProject(id));
            store->setBiography(kept);
        }
        quitAnswering(*store, [&] { store->quitWithoutWaitingForOtherProgram(); });
        ASSERT_TRUE(QFileInfo::exists(unwrittenSavesPath(env.media->directory())));
    }
    const QString gammaOwnAsset = linkedBiographyAsset(env, gamma);
    std::optional<ReusableTextAsset> offered;
    {
        DatabaseHolder reader(locations.databasePath(), QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
        ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
        // A start that waits for the reader is let through at once.
        BootedAppStore second = bootAppStore(locations, *env.defaults, [&] { return reader.letGo(); });
        EXPECT_TRUE(reader.letGo());
        AppStore& store = *second.store;
        store.bootstrapWorkspace();
        ASSERT_EQ(store.project().id, gamma);
        EXPECT_EQ(store.snapshot().biography, QStringLiteral("Gamma kept"));

        offered = offeredBiography(store, owner);
        ASSERT_TRUE(offered);
        ASSERT_TRUE(store.reuseTextAsset(SaveSection::bio, *offered));
        ASSERT_TRUE(waitForSavesToSettle(store));
        ASSERT_TRUE(store.openProject(alpha));
        store.setBiography(QStringLiteral("Alpha newer"));
        ASSERT_TRUE(store.openProject(beta));
        ASSERT_TRUE(store.deleteCurrentProject());
        store.saves().flushOnExit();
    }
    {
        BootedAppStore third = bootAppStore(locations, *env.defaults);
        third.store->bootstrapWorkspace();
    }
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, QStringLiteral("Alpha newer"));
    EXPECT_FALSE(env.storedProjectIds().contains(beta));
    EXPECT_EQ(storedAssetText(env, offered->id), ownerText);
    EXPECT_EQ(env.reloadedSnapshot(owner).biography, ownerText);
    EXPECT_EQ(env.reloadedSnapshot(gamma).biography, ownerText);
    // The kept edit went into the text it was made for.
    EXPECT_EQ(storedAssetText(env, gammaOwnAsset), QStringLiteral("Gamma kept"));
}

// A whole write refused at the quit after the biography was linked to another project's
// text: the kept save goes into the text linked now at the next start, not into the
// project's former own text.
TEST(SaveRuleKeptSaves, AWholeWriteKeptAfterARelinkIsStoredInTheLinkedTextByTheNextStart)
{
    StoreEnvironment env;
    const StorageLocations locations{env.dir.path(), env.dir.filePath(QStringLiteral("fallback"))};
    const QString typed = QStringLiteral("typed into the shared text before quitting");
    QString user, ownAsset;
    std::optional<ReusableTextAsset> offered;
    {
        auto wrapper = std::make_shared<InstrumentedRepository>(env.repository);
        std::unique_ptr<AppStore> store = env.makeInstrumentedStore(wrapper);
        ASSERT_TRUE(store->createProject(QStringLiteral("Owner")));
        const QString owner = store->project().id;
        store->setBiography(QStringLiteral("The owner's biography"));
        ASSERT_TRUE(store->createProject(QStringLiteral("User")));
        user = store->project().id;
        store->setBiography(QStringLiteral("stored before"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        ownAsset = linkedBiographyAsset(env, user);
        offered = offeredBiography(*store, owner);
        ASSERT_TRUE(offered);
        ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
        ASSERT_TRUE(waitForSavesToSettle(*store));

        wrapper->failWrites = true;
        store->setBiography(typed);
        store->flushPendingSaves(false);
        quitAnswering(*store, [&] { store->quitWithoutWaitingForOtherProgram(); });
        ASSERT_TRUE(QFileInfo::exists(unwrittenSavesPath(env.media->directory())));
    }
    {
        BootedAppStore next = bootAppStore(locations, *env.defaults);
        next.store->bootstrapWorkspace();
        EXPECT_EQ(next.store->snapshot().biography, typed);
    }
    EXPECT_EQ(storedAssetText(env, offered->id), typed);
    EXPECT_EQ(storedAssetText(env, ownAsset), QStringLiteral("stored before"));
}

// A whole write on its way while another program holds the database, the biography then
// linked to another project's text and the statement typed, and a kill while the quit
// waits: the next start stores the biography as typed in the project's own text, then the
// link, then the statement, and leaves the other project's text as it was.
TEST(SaveRuleKeptSaves, AWholeWriteOnItsWayBeforeARelinkIsKeptWithItsOwnTextAtAKill)
{
    StoreEnvironment env;
    const StorageLocations locations{env.dir.path(), env.dir.filePath(QStringLiteral("fallback"))};
    const QString ownerText = QStringLiteral("The owner's biography");
    const QString typed = QStringLiteral("typed before the relink");
    const QString statement = QStringLiteral("typed after the relink");
    KeptAtAKill kill(env);
    QString user, ownAsset;
    std::optional<ReusableTextAsset> offered;
    {
        std::unique_ptr<AppStore> store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Owner")));
        const QString owner = store->project().id;
        store->setBiography(ownerText);
        ASSERT_TRUE(store->createProject(QStringLiteral("User")));
        user = store->project().id;
        store->setBiography(QStringLiteral("stored before"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        ownAsset = linkedBiographyAsset(env, user);
        offered = offeredBiography(*store, owner);
        ASSERT_TRUE(offered);

        DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        store->setBiography(typed);
        store->flushPendingSaves(false);
        ASSERT_TRUE(store->reuseTextAsset(SaveSection::bio, *offered));
        store->setArtistStatement(statement);
        EXPECT_GE(quitAnswering(*store,
                                [&] {
                                    kill.take();
                                    store->quitWithoutWaitingForOtherProgram();
                                }),
                  1);
        EXPECT_TRUE(writer.letGo());
    }
    ASSERT_TRUE(kill.putBack());
    bootAppStore(locations, *env.defaults);
    EXPECT_EQ(env.reloadedSnapshot(user).biography, ownerText);
    EXPECT_EQ(env.reloadedSnapshot(user).statement, statement);
    EXPECT_EQ(storedAssetText(env, ownAsset), typed);
    EXPECT_EQ(storedAssetText(env, offered->id), ownerText);
}

// The package of a project with a biography, whose biography title is `title`.
QByteArray packageWithBiographyTitle(const QString& title)
{
    StoreEnvironment source;
    std::unique_ptr<AppStore> store = source.makeStore();
    EXPECT_TRUE(store->createProject(QStringLiteral("Packaged")));
    store->setBiography(QStringLiteral("The packaged biography"));
    store->flushPendingSaves(true);
    EXPECT_TRUE(waitForSavesToSettle(*store));
    const auto [project, snapshot] = source.stored(store->project().id);
    QList<LabelOverrideEntry> labels;
    for (const auto& [scope, key] : kBiographyTitle)
        labels.append({scope, QStringLiteral("en"), key, title});
    return QuorvaneTransferService().exportProject(project, snapshot, labels, std::nullopt, std::nullopt, std::nullopt,
                                                   [](const Artwork&) { return std::optional<QByteArray>(); });
}

// A package import whose database write waits (the database is slow) until released.
class HeldImport {
public:
    HeldImport(StoreEnvironment& env, AppStore& store, const QByteArray& package)
    {
        const QString before = store.project().id;
        m_connection = QObject::connect(&store, &AppStore::projectChanged, &store, [this, &env, &store, before] {
            if (!held && store.project().id != before) {
                held = true;
                env.repository->dbQueue().async([gate = m_released] { gate.wait(); });
            }
        });
        road = store.imports().importProjectPackage(package);
    }
    ~HeldImport()
    {
        QObject::disconnect(m_connection);
        release();
    }
    void release()
    {
        if (!std::exchange(m_releasedOnce, true))
            m_release.set_value();
    }

    bool held = false;
    Task<bool> road;

private:
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
    bool m_releasedOnce = false;
    QMetaObject::Connection m_connection;
};

// A project created while an import's write runs, and the write then fails: the created
// project is the one open and stored, and the launch placeholder the import left is not
// stored as a project of its own.
TEST(SaveRuleImport, AProjectCreatedDuringAFailingImportWriteIsStoredAndStaysOpen)
{
    const QByteArray package = packageWithBiographyTitle(QStringLiteral("From the package"));
    for (const bool fromPlaceholder : {true, false}) {
        SCOPED_TRACE(fromPlaceholder ? "from the launch placeholder" : "from a stored project");
        StoreEnvironment env;
        std::unique_ptr<AppStore> store = env.makeStore();
        if (!fromPlaceholder) {
            ASSERT_TRUE(store->createProject(QStringLiteral("Before")));
            ASSERT_TRUE(waitForSavesToSettle(*store));
        }
        env.refuseInserts("label_overrides");  // only the import writes them
        QString made;
        {
            HeldImport import(env, *store, package);
            ASSERT_TRUE(waitUntil([&] { return import.held; }));
            // The creation waits behind the import's write, which goes on meanwhile.
            QTimer loopRuns;
            loopRuns.setSingleShot(true);
            QObject::connect(&loopRuns, &QTimer::timeout, [&] { import.release(); });
            loopRuns.start(0);
            ASSERT_TRUE(store->createProject(QStringLiteral("Made meanwhile")));
            ASSERT_TRUE(waitUntil([&] { return import.road.isFinished(); }));
            EXPECT_EQ(import.road.result(), std::optional(false));
        }
        ASSERT_TRUE(waitForSavesToSettle(*store));
        store->flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(*store));

        // Found by its name: the project open at the end may be another.
        for (const ProjectSummary& summary : env.repository->fetchProjectList().second) {
            if (summary.projectName == QStringLiteral("Made meanwhile"))
                made = summary.id;
        }
        ASSERT_FALSE(made.isEmpty());
        EXPECT_EQ(store->project().id, made);
        EXPECT_EQ(store->project().projectName, QStringLiteral("Made meanwhile"));
        const QStringList stored = env.storedProjectIds();
        EXPECT_FALSE(stored.contains(QStringLiteral("single")));
        EXPECT_EQ(stored.size(), fromPlaceholder ? 1 : 2);
    }
}

// A section title typed while an import's write runs is the one shown and stored after it,
// not the package's.
TEST(SaveRuleImport, ATitleTypedDuringAnImportsWriteIsShownAndStored)
{
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Before")));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QString typed = QStringLiteral("Typed during the import");
    {
        HeldImport import(env, *store, packageWithBiographyTitle(QStringLiteral("From the package")));
        ASSERT_TRUE(waitUntil([&] { return import.held; }));
        ASSERT_TRUE(store->writeSectionTitle(kBiographyTitle, QStringLiteral("en"), typed));
        import.release();
        ASSERT_TRUE(waitUntil([&] { return import.road.isFinished(); }));
        EXPECT_EQ(import.road.result(), std::optional(true));
    }
    ASSERT_TRUE(waitForSavesToSettle(*store));
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    for (const auto& [scope, key] : kBiographyTitle) {
        SCOPED_TRACE(scope.toStdString());
        EXPECT_EQ(store->labelOverride(scope, QStringLiteral("en"), key), typed);
        EXPECT_EQ(env.repository->labelOverride(scope, QStringLiteral("en"), key), typed);
    }
}

// A section title refused before a package import: the import sets every title, so the
// window and the database keep the package's title, also after the refused one's retry.
TEST(SaveRuleImport, ATitleRefusedBeforeAnImportIsReplacedByTheImportedOne)
{
    const QByteArray package = packageWithBiographyTitle(QStringLiteral("From the package"));
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_NO_FATAL_FAILURE(refuseABiographyTitle(env, *store));

    Task<bool> road = store->imports().importProjectPackage(package);
    ASSERT_TRUE(waitUntil([&] { return road.isFinished(); }));
    ASSERT_EQ(road.result(), std::optional(true));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    retryUntilWritten(env, *store);
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    for (const auto& [scope, key] : kBiographyTitle) {
        SCOPED_TRACE(scope.toStdString());
        EXPECT_EQ(store->labelOverride(scope, QStringLiteral("en"), key), QStringLiteral("From the package"));
        EXPECT_EQ(env.repository->labelOverride(scope, QStringLiteral("en"), key), QStringLiteral("From the package"));
    }
}

// A section title refused before a package import, the import's write taken by the quit,
// and a kill while the quit then waits for another program: the next start keeps the
// imported title, and stores the biography typed after the import.
TEST(SaveRuleKeptSaves, ATitleRefusedBeforeAnImportIsNotKeptOverTheImportedOneAtAKill)
{
    const QByteArray package = packageWithBiographyTitle(QStringLiteral("From the package"));
    StoreEnvironment env;
    const StorageLocations locations{env.dir.path(), env.dir.filePath(QStringLiteral("fallback"))};
    const QString typed = QStringLiteral("typed once the import was written");
    KeptAtAKill kill(env);
    QString imported;
    {
        std::unique_ptr<AppStore> store = env.makeStore();
        ASSERT_NO_FATAL_FAILURE(refuseABiographyTitle(env, *store));

        HeldImport import(env, *store, package);
        ASSERT_TRUE(waitUntil([&] { return import.held; }));
        // Once the import is written, another program takes the database and the biography
        // is typed.
        std::unique_ptr<DatabaseHolder> writer;
        QObject::connect(store.get(), &AppStore::errorToastChanged, store.get(), [&] {
            if (writer || !store->errorToast() || store->errorToast()->style != ToastStyle::success)
                return;
            writer = std::make_unique<DatabaseHolder>(env.dir.filePath(QStringLiteral("quorvane.sqlite")),
                                                      QStringLiteral("BEGIN EXCLUSIVE;"));
            store->setBiography(typed);
        });
        QTimer::singleShot(0, [&] { import.release(); });
        EXPECT_EQ(quitAnswering(*store,
                                [&] {
                                    kill.take();
                                    store->quitWithoutWaitingForOtherProgram();
                                }),
                  1);
        ASSERT_TRUE(writer && writer->holds());
        EXPECT_TRUE(writer->letGo());
        imported = store->project().id;
    }
    ASSERT_TRUE(kill.putBack());
    BootedAppStore next = bootAppStore(locations, *env.defaults);
    for (const auto& [scope, key] : kBiographyTitle)
        EXPECT_EQ(next.storage.repository->labelOverride(scope, QStringLiteral("en"), key), QStringLiteral("From the package"))
            << scope.toStdString();
    EXPECT_EQ(env.reloadedSnapshot(imported).biography, typed);
}

// A section title refused before a package import, and a kill between the import's commit and
// its report on the interface thread, while the kept file still holds the refused title: the
// next start keeps the imported title.
TEST(SaveRuleKeptSaves, ATitleKeptBeforeAnImportDoesNotComeBackAfterAKillBeforeTheImportsReport)
{
    const QByteArray package = packageWithBiographyTitle(QStringLiteral("From the package"));
    StoreEnvironment env;
    const StorageLocations locations{env.dir.path(), env.dir.filePath(QStringLiteral("fallback"))};
    KeptAtAKill kill(env);
    {
        std::unique_ptr<AppStore> store = env.makeStore();
        ASSERT_NO_FATAL_FAILURE(refuseABiographyTitle(env, *store));
        HeldImport import(env, *store, package);
        ASSERT_TRUE(waitUntil([&] { return import.held; }));
        kill.takeBehindQueuedWrites(*store);  // the import's write
        import.release();
        ASSERT_TRUE(waitUntil([&] { return import.road.isFinished(); }));
        ASSERT_EQ(import.road.result(), std::optional(true));
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }
    ASSERT_TRUE(kill.putBack());
    ASSERT_TRUE(readUnwrittenSaves(unwrittenSavesPath(env.media->directory())).size() > 0) << "the kept title lags";
    BootedAppStore next = bootAppStore(locations, *env.defaults);
    EXPECT_FALSE(next.storage.keptSavesSetAside);
    for (const auto& [scope, key] : kBiographyTitle)
        EXPECT_EQ(next.storage.repository->labelOverride(scope, QStringLiteral("en"), key), QStringLiteral("From the package"))
            << scope.toStdString();
}

// A CV edit refused before a web CV import that replaces the CV, and a kill between the
// import's commit and its report on the interface thread, while the kept file still holds
// the refused CV: the next start keeps the imported CV.
TEST(SaveRuleKeptSaves, ACVKeptBeforeAWebCVImportDoesNotComeBackAfterAKillBeforeTheImportsReport)
{
    StoreEnvironment env;
    const StorageLocations locations{env.dir.path(), env.dir.filePath(QStringLiteral("fallback"))};
    KeptAtAKill kill(env);
    QString projectId;
    {
        std::unique_ptr<AppStore> store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
        ASSERT_TRUE(waitForSavesToSettle(*store));
        env.refuseInserts("section_timestamps");
        store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("Refused")}});
        env.clock->advanceMs(2000);  // the edit's delay
        ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
        ASSERT_TRUE(probe(store->saves()).hasUnwrittenChange(projectId, SaveSection::cv));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        env.repository->onQueue([&] { env.repository->database().exec(QStringLiteral("DROP TRIGGER refuse_section_timestamps;")); });

        const WebCVPreparedImport prepared = store->webCVImports().prepareWebCVImport(test::webCVFile(
            R"({"firstName":"Anna","lastName":"Berg"})",
            test::webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show"}])"}})));
        // The kill: the first change the import's report publishes finds the kept file as it
        // was when the write committed.
        bool taken = false;
        QObject::connect(store.get(), &AppStore::projectChanged, store.get(), [&] {
            if (!std::exchange(taken, true))
                kill.take();
        });
        bool finished = false;
        store->webCVImports().applyWebCVImport(prepared, WebCVImportChoice::keep, WebCVImportChoice::replace,
                                               [&](std::exception_ptr error) {
                                                   EXPECT_FALSE(error);
                                                   finished = true;
                                               });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        ASSERT_TRUE(taken);
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }
    ASSERT_TRUE(kill.putBack());
    ASSERT_TRUE(readUnwrittenSaves(unwrittenSavesPath(env.media->directory())).size() > 0) << "the kept CV lags";
    BootedAppStore next = bootAppStore(locations, *env.defaults);
    EXPECT_FALSE(next.storage.keptSavesSetAside);
    const CVData cv = next.storage.repository->load(projectId).second.cv;
    EXPECT_TRUE(cv.education.isEmpty());
    ASSERT_EQ(cv.soloExhibitions.size(), 1);
}

}  // namespace
}  // namespace quorvane
