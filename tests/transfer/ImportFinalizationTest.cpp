/*
 * Checks the background work that follows a package import: smaller web images are made from
 * stored originals and the artwork records are switched over to them. The tests queue artwork ids,
 * let the event loop run until the store's finalization status disappears, then compare files,
 * records and the pending id list kept in the defaults. That persisted list is what lets a new
 * store pick up work an earlier one left. App activity, thermal state and low power mode are
 * process-wide and decide whether work may run, so they are put back between tests.
 */
#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "transfer/StorePackageSupport.h"

#include "platform/ProcessInfo.h"
#include "rendering/ImageOptimizer.h"
#include "common/ServiceProbes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using namespace test;

// A store whose open project has five artworks; the first four have stored originals
// (JPEG, PNG, WebP, TIFF of 2400 x 1600, so the web version is smaller), the fifth none.
struct FinalizationFixture : ::testing::Test {
    // The activity and thermal states are set before the store is made, because they are shared by
    // the whole process and a value left by an earlier test could start this store paused. The
    // images go into the sample before seeding, since seeding is what puts them in the
    // environment.
    void SetUp() override
    {
        AppLifecycle::shared().setState(AppLifecycle::State::active);
        ProcessInfo::shared().setThermalState(ThermalState::nominal);
        store = env.makeStore();
        sample = fullSampleProject();
        const QStringList types = {QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
                                   QStringLiteral("tiff")};
        // Each type lands on the artwork of the same index, so artwork-0 is the JPEG and artwork-3
        // the TIFF. The sample keeps these bytes, and their sizes later serve as the expected
        // original sizes.
        for (int i = 0; i < types.size(); ++i)
            sample.images.insert(QStringLiteral("artwork-%1").arg(i), makeImage(types[i], 2400, 1600));
        seedProject(env, *store, sample);
    }

    // Puts the shared states back even when a test stopped early at a failed assertion, then lets
    // pending saves finish while the environment they write to still exists. The store can be
    // null, because the restart test destroys it before making another.
    void TearDown() override
    {
        AppLifecycle::shared().setState(AppLifecycle::State::active);
        ProcessInfo::shared().setThermalState(ThermalState::nominal);
        if (store)
            waitForSavesToSettle(*store);
    }

    // A missing status is the sign of a finished run. A paused run keeps its status, so this wait
    // gives up with false instead of mistaking a pause for the end.
    bool waitForIdle() { return waitUntil([&] { return !store->importFinalizationStatus().has_value(); }); }

    // Looks the record up in the current snapshot at each call, so a test sees what the
    // finalization has applied so far. An unknown id throws, which ends the test instead of
    // comparing against an empty record.
    const Artwork& artwork(const QString& id) const
    {
        for (const Artwork& a : store->snapshot().artworks.images) {
            if (a.id == id)
                return a;
        }
        throw std::runtime_error("no such artwork");
    }

    // Gives nullopt when the key is absent, which is different from an empty list: a finished run
    // is expected to remove the key altogether.
    std::optional<QStringList> persisted() const
    {
        return env.defaults->stringListValue(QStringLiteral("quorvane.importFinalization.pendingArtworkIds"));
    }

    // Declared before the store so that it is destroyed after it; members go in reverse order, and
    // the store works on this environment.
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    SampleProject sample;
};

// Queues three real artworks out of order plus one unknown id, and follows the run through its
// status changes. The recorded pairs of done count and list length pin down the order in which a
// result is published and the list rewritten.
TEST_F(FinalizationFixture, MakesWebDerivativesStartedInSnapshotOrder)
{
    // Jobs run side by side; every job not applied yet, running or not, stays persisted.
    QList<qint64> doneSeen;
    QList<qsizetype> persistedSeen;
    QObject::connect(store.get(), &AppStore::importFinalizationStatusChanged, [&] {
        // The change that clears the status at the end adds no entry, so three jobs give four
        // readings: one for the enqueue and one for each job applied.
        if (store->importFinalizationStatus()) {
            doneSeen.append(store->importFinalizationStatus()->done);
            persistedSeen.append(persisted().value_or(QStringList()).size());
        }
    });
    store->imports().enqueueImportFinalization(
        {QStringLiteral("artwork-2"), QStringLiteral("gone"), QStringLiteral("artwork-0"), QStringLiteral("artwork-1")});
    // No event loop turn lies between the enqueue and these checks, so the status and the
    // persisted list must be set before the call returns. The unknown id is dropped, giving a
    // total of 3 from four ids, and the list is in snapshot order, not request order.
    ASSERT_TRUE(store->importFinalizationStatus().has_value());
    EXPECT_EQ(store->importFinalizationStatus()->total, 3);
    EXPECT_EQ(persisted(), (QStringList{QStringLiteral("artwork-0"), QStringLiteral("artwork-1"), QStringLiteral("artwork-2")}));

    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(doneSeen, (QList<qint64>{0, 1, 2, 3}));
    // Each status is published just before the list is written again: the list then
    // still holds the job just applied and every job started after it.
    EXPECT_EQ(persistedSeen, (QList<qsizetype>{0, 3, 2, 1}));
    EXPECT_FALSE(persisted().has_value());
    EXPECT_FALSE(probe(store->imports()).importFinalizationTask().has_value());

    const ImageOptimizer optimizer;
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("artwork-%1").arg(i);
        const Artwork& a = artwork(id);
        const QString web = store->imports().importWebDerivativePath(id);
        EXPECT_EQ(a.imagePath, std::optional<QString>(web));
        QFile file(web);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << id.toStdString();
        const QByteArray bytes = file.readAll();
        // The sources are JPEG, PNG and WebP, yet each web version comes out as JPEG.
        EXPECT_EQ(optimizer.mimeType(bytes), std::optional<QString>(QStringLiteral("image/jpeg")));
        // The width is brought down from 2400 to 2000 and the height follows: 1600 * 2000 / 2400 =
        // 1333.3, stored as 1333.
        EXPECT_EQ(optimizer.imageMetadata(bytes), (std::optional<std::pair<qint64, qint64>>({2000, 1333})));
        EXPECT_EQ(a.mimeType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(a.width, 2000);
        EXPECT_EQ(a.height, 1333);
        EXPECT_EQ(a.imageByteSize, bytes.size());
        // The two sizes part here: the image size follows the new web file, while the original
        // size still describes the untouched source.
        EXPECT_EQ(a.originalByteSize, sample.images.value(id).size());
    }
    // Not asked for: unchanged.
    EXPECT_FALSE(QFile::exists(store->imports().importWebDerivativePath(QStringLiteral("artwork-3"))));

    // The artworks save stores the new images.
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const auto [project, stored] = env.stored(sample.project.id);
    EXPECT_EQ(stored.artworks.images[0].width, 2000);
}

TEST_F(FinalizationFixture, PausesWhileInactiveAndGoesOnWhenActiveAgain)
{
    AppLifecycle::shared().setState(AppLifecycle::State::inactive);
    // The store learns of the change through the event loop. Without this wait the enqueue could
    // still see an active app and start a worker.
    ASSERT_TRUE(waitUntil([&] { return !store->imports().isAppActive(); }));
    store->imports().enqueueImportFinalization({QStringLiteral("artwork-0"), QStringLiteral("artwork-1")});
    ASSERT_TRUE(store->importFinalizationStatus().has_value());
    EXPECT_TRUE(store->importFinalizationStatus()->isPaused);
    EXPECT_EQ(store->importFinalizationStatus()->message,
              std::optional<QString>(QStringLiteral("Optimization paused while app is inactive.")));
    // Gives a worker that ignores the pause time to start and be noticed; checking at once would
    // pass whether or not the pause holds.
    spin(300);
    EXPECT_FALSE(probe(store->imports()).importFinalizationTask().has_value());
    EXPECT_EQ(store->importFinalizationStatus()->done, 0);
    EXPECT_FALSE(QFile::exists(store->imports().importWebDerivativePath(QStringLiteral("artwork-0"))));

    // Only the activity state changes here; the store has to notice it and restart the queued work
    // without another enqueue.
    AppLifecycle::shared().setState(AppLifecycle::State::active);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(QFile::exists(store->imports().importWebDerivativePath(QStringLiteral("artwork-1"))));
}

// Covers both moments at which heat matters: before any job has started, and in the middle of a
// run. Heat does not discard a job under way; it keeps further ones from starting.
TEST_F(FinalizationFixture, PausesWhileThermallySeriousAndKeepsThePauseVisible)
{
    ProcessInfo::shared().setThermalState(ThermalState::serious);
    store->imports().enqueueImportFinalization({QStringLiteral("artwork-0"), QStringLiteral("artwork-1")});
    EXPECT_EQ(store->importFinalizationStatus()->message,
              std::optional<QString>(QStringLiteral("Optimization paused to protect your device.")));
    spin(300);
    EXPECT_EQ(store->importFinalizationStatus()->done, 0);

    // Hot again after the first job: the job completes, the worker stops, and the status
    // still tells why. Turned hot as the first job is applied: both jobs may end within
    // one turn of the event loop, and the finished run clears the status.
    bool firstApplied = false;
    const QMetaObject::Connection onApplied =
        QObject::connect(store.get(), &AppStore::importFinalizationStatusChanged, [&] {
            // The flag makes the handler act once, on the first status with a finished job. Later
            // changes, such as the pause itself, must not set the state again.
            if (!firstApplied && store->importFinalizationStatus() && store->importFinalizationStatus()->done >= 1) {
                firstApplied = true;
                ProcessInfo::shared().setThermalState(ThermalState::critical);
            }
        });
    // Fair is enough to let work go on; the device need not return to nominal.
    ProcessInfo::shared().setThermalState(ThermalState::fair);
    ASSERT_TRUE(waitUntil([&] { return firstApplied; }));
    QObject::disconnect(onApplied);
    ASSERT_TRUE(waitUntil([&] { return !probe(store->imports()).importFinalizationTask().has_value(); }));
    // Two outcomes are valid. If both jobs finished before the heat took effect, the status is
    // gone and nothing is left to check; otherwise the run is paused with artwork-1 as its one
    // remaining id.
    if (store->importFinalizationStatus()) {
        EXPECT_TRUE(store->importFinalizationStatus()->isPaused);
        EXPECT_EQ(store->importFinalizationStatus()->message,
                  std::optional<QString>(QStringLiteral("Optimization paused to protect your device.")));
        EXPECT_EQ(persisted(), (QStringList{QStringLiteral("artwork-1")}));
    }
    ProcessInfo::shared().setThermalState(ThermalState::nominal);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(QFile::exists(store->imports().importWebDerivativePath(QStringLiteral("artwork-1"))));
}

TEST_F(FinalizationFixture, LowPowerModeDoesNotPause)
{
    ProcessInfo::shared().setLowPowerModeEnabled(true);
    store->imports().enqueueImportFinalization({QStringLiteral("artwork-0")});
    EXPECT_FALSE(store->importFinalizationStatus()->isPaused);
    ASSERT_TRUE(waitForIdle());
    // TearDown restores the activity and thermal states but not this flag, which is shared by the
    // process as well.
    ProcessInfo::shared().setLowPowerModeEnabled(false);
    EXPECT_TRUE(QFile::exists(store->imports().importWebDerivativePath(QStringLiteral("artwork-0"))));
}

TEST_F(FinalizationFixture, ResumesAfterARestartFromThePersistedIdentifiers)
{
    // The old store has to be gone before the list is written, so that it cannot change the key
    // afterwards. The list then stands for what an interrupted run leaves.
    store.reset();  // quit while three jobs were still to do
    env.defaults->setStringList(QStringLiteral("quorvane.importFinalization.pendingArtworkIds"),
                                {QStringLiteral("artwork-3"), QStringLiteral("deleted-meanwhile"), QStringLiteral("artwork-1")});
    env.reopenRepository();
    store = env.makeStore();
    // Nothing is enqueued in this test: opening the workspace is what reads the persisted ids and
    // starts the work.
    store->bootstrapWorkspace();
    ASSERT_EQ(store->project().id, sample.project.id);
    ASSERT_TRUE(probe(store->imports()).didResumePendingImportFinalization());
    ASSERT_TRUE(store->importFinalizationStatus().has_value());
    // Of the three persisted ids, the one without an artwork in the project is dropped, which
    // leaves 2.
    EXPECT_EQ(store->importFinalizationStatus()->total, 2);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(artwork(QStringLiteral("artwork-1")).imagePath,
              std::optional<QString>(store->imports().importWebDerivativePath(QStringLiteral("artwork-1"))));
    EXPECT_EQ(artwork(QStringLiteral("artwork-3")).imagePath,
              std::optional<QString>(store->imports().importWebDerivativePath(QStringLiteral("artwork-3"))));
    EXPECT_FALSE(persisted().has_value());
}

TEST_F(FinalizationFixture, AnArtworkKeepsItsOriginalWhenTheWebFileCannotBeWritten)
{
    // A folder where the web file should go: the atomic write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(store->imports().importWebDerivativePath(QStringLiteral("artwork-0"))));
    // A copy is needed, as the comparison below must see the record from before the run.
    const Artwork before = artwork(QStringLiteral("artwork-0"));
    store->imports().enqueueImportFinalization({QStringLiteral("artwork-0"), QStringLiteral("artwork-4")});
    ASSERT_TRUE(waitForIdle());
    // The whole record is compared, so a failed write may not leave a new path, size or type
    // behind.
    EXPECT_EQ(artwork(QStringLiteral("artwork-0")), before);
    // The artwork without an original counts as done too.
    EXPECT_FALSE(artwork(QStringLiteral("artwork-4")).imagePath.has_value());
    // A job that failed is finished as well: its id is not kept for another try at the next start.
    EXPECT_FALSE(persisted().has_value());
}

}  // namespace
}  // namespace quorvane
