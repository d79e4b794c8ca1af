// A package import meets a reset, or a project with edits still waiting to be written.

#include "common/SnapshotEdits.h"
#include "store/PackageImports.h"
#include "transfer/StorePackageSupport.h"

#include "model/LocalizedStrings.h"
#include "store/SaveScheduler.h"
#include "common/OtherProgram.h"
#include "common/ServiceProbes.h"
#include "store/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <future>

namespace quorvane {
namespace {

using namespace test;

// "Delete all data" while the package is still being read: the import ends without a
// project, and the store lets go of the package's bytes.
TEST(ImportDataSafety, AResetWhileThePackageIsReadEndsTheImport)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_FALSE(probe(store->imports()).inFlightImportPackageData().isEmpty());
    ASSERT_TRUE(store->resetAllData());
    EXPECT_TRUE(probe(store->imports()).inFlightImportPackageData().isEmpty());

    ASSERT_TRUE(awaitTask(road));
    EXPECT_FALSE(*road.result());
    EXPECT_FALSE(store->isImportingProjectPackage());
    EXPECT_TRUE(storedProjectNames(env).isEmpty());
    EXPECT_TRUE(probe(store->imports()).pendingImportFinalizationJobs().isEmpty());
}

// "Delete all data" once the package is read, while its originals are placed off the main
// thread: they are taken out again, and nothing of the package is applied or kept.
TEST(ImportDataSafety, AResetWhileTheOriginalsArePlacedTakesThemOutAgain)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    bool reset = false;
    // The step's toast comes just before the placing starts; the queued reset runs right
    // after it has started, and before its result is taken back on the main thread.
    onceTheImportShows(*store, QStringLiteral("import.toast.step.hydrating"), [&] {
        reset = true;
        QTimer::singleShot(0, store.get(), [&] { EXPECT_TRUE(store->resetAllData()); });
    });
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(awaitTask(road));
    ASSERT_TRUE(reset);
    EXPECT_FALSE(*road.result());
    EXPECT_FALSE(store->isImportingProjectPackage());
    EXPECT_TRUE(storedProjectNames(env).isEmpty());
    EXPECT_TRUE(probe(store->imports()).pendingImportFinalizationJobs().isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// "Delete all data" while the originals are placed: whatever the placing meets (here a name
// too long for a file) ends the import as the deletion's, without an error toast.
TEST(ImportDataSafety, AWipeWhileTheOriginalsArePlacedEndsTheImportWithoutAFailureOfItsOwn)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    QThreadPool& pool = *QThreadPool::globalInstance();
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    std::atomic_int busyWorkers{0};
    std::unique_ptr<HeldSaveQueue> factsRead;
    // Once the package is read, every worker is kept busy: the placing waits for one. The
    // read of the stored artworks, which comes before the placing, waits until every worker
    // is taken: the pool does not keep to the order of the tasks queued on it.
    onceTheImportShows(*store, QStringLiteral("import.toast.step.hydrating"), [&] {
        factsRead = std::make_unique<HeldSaveQueue>(*store);
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            pool.start([&busyWorkers, opened] {
                ++busyWorkers;
                opened.wait();
            });
    });
    ToastLog log(*store);
    const Task<bool> road = store->imports().importProjectPackage(packageWithArtworkId(QString(100, QChar(0x5B57))));
    ASSERT_TRUE(waitUntil([&] { return busyWorkers == pool.maxThreadCount(); }));
    // The stored artworks are read and the project prepared: the placing is handed to the pool.
    factsRead.reset();
    store->saves().drainSaveQueue();
    QCoreApplication::processEvents();
    // The placing meets its fault; the main thread takes its result back only after the wipe.
    open.set_value();
    ASSERT_TRUE(pool.waitForDone(20000));
    EXPECT_EQ(log.count(ToastStyle::error), 0);
    EXPECT_TRUE(store->resetAllData());

    ASSERT_TRUE(awaitTask(road));
    EXPECT_FALSE(*road.result());
    EXPECT_EQ(log.count(ToastStyle::error), 0);
    EXPECT_TRUE(storedProjectNames(env).isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// "Delete all data" that waits behind the saves while the import reaches its apply step:
// the import sees that everything is going and applies nothing, or its project would be
// written after the wipe.
TEST(ImportDataSafety, AWipeWaitingBehindTheSavesDropsAnImportThatReachesItsApplyStepMeanwhile)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const QString language = store->currentUILanguage();
    const QString placing = localizedString(QStringLiteral("import.toast.step.hydrating"), language);
    const QString applying = localizedString(QStringLiteral("import.toast.step.applying"), language);
    std::unique_ptr<HeldSaveQueue> held;
    bool reset = false;
    // Should the wait ever stop delivering the import's steps, the hold goes and the test
    // fails instead of hanging.
    bool stranded = false;
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, store.get(), [&] {
        stranded = held != nullptr;
        held.reset();
    });
    // The wipe waits until the import has either ended, placed the originals it applies next,
    // or started its apply step.
    const auto releaseOnceTheImportMovesOn = [&] {
        const std::optional<ToastMessage> toast = store->errorToast();
        const bool placed =
            !QDir(env.media->directory()).entryList({QStringLiteral("*_orig.*")}, QDir::Files).isEmpty();
        if (held && (!store->isImportingProjectPackage() || placed || (toast && toast->text.in(QStringLiteral("en")).contains(applying))))
            held.reset();
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, store.get(), releaseOnceTheImportMovesOn);
    watch.start(1);
    QObject::connect(store.get(), &AppStore::errorToastChanged, store.get(), [&] {
        const std::optional<ToastMessage> toast = store->errorToast();
        if (!reset && toast && toast->text.in(QStringLiteral("en")).contains(placing)) {
            reset = true;
            // Queued after the step's read of the stored artworks, which the hold must not stop.
            QTimer::singleShot(0, store.get(), [&] {
                held = std::make_unique<HeldSaveQueue>(*store);
                stuck.start(60000);
                EXPECT_TRUE(store->resetAllData());
                EXPECT_FALSE(stranded);
            });
            return;
        }
        releaseOnceTheImportMovesOn();
    });
    QObject::connect(store.get(), &AppStore::isImportingProjectPackageChanged, store.get(), releaseOnceTheImportMovesOn);
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(awaitTask(road));
    ASSERT_TRUE(reset);
    EXPECT_FALSE(*road.result());
    ASSERT_TRUE(waitForSavesToSettle(*store));
    store->saves().drainSaveQueue();
    EXPECT_TRUE(storedProjectNames(env).isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// "Delete all data" refused because another program reads the database changes nothing: an
// image replacement and an import that come to their end while it waits go on.
TEST(ImportDataSafety, AWipeRefusedByAnotherProgramLetsAReplacementAndAnImportGoOn)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Open")));
    const QString open = store->project().id;
    ASSERT_TRUE(runAndWait([&](auto done) { store->addArtworkImageData({makeImage(32, 32, ".png")}, done); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QString id = store->snapshot().artworks.images.first().id;
    env.repository->limitWaitForOtherPrograms(100);  // the wipe gives up soon
    const auto refusedWipe = [&] {
        DatabaseHolder reader(env.dir.filePath(QStringLiteral("quorvane.sqlite")),
                              QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
        ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
        EXPECT_FALSE(store->resetAllData());
        ASSERT_TRUE(store->errorToast());
        EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
        EXPECT_EQ(store->project().id, open);
        ASSERT_TRUE(reader.letGo());
    };

    // The new image is prepared while the wipe waits.
    bool replaced = false;
    store->replaceArtworkImage(id, makeImage(640, 480, ".png"), [&] { replaced = true; });
    refusedWipe();
    ASSERT_TRUE(waitUntil([&] { return replaced; }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QList<Artwork> artworks = env.stored(open).second.artworks.images;
    ASSERT_EQ(artworks.size(), 1);
    EXPECT_EQ(artworks.first().width.value_or(0), 640);
    ASSERT_FALSE(env.media->originalFileURL(id).isEmpty());
    EXPECT_EQ(FilesMediaStore::readFileData(env.media->originalFileURL(id).first()), makeImage(640, 480, ".png"));

    // The wipe is asked for while the package's originals are placed.
    bool asked = false;
    onceTheImportShows(*store, QStringLiteral("import.toast.step.hydrating"), [&] {
        asked = true;
        QTimer::singleShot(0, store.get(), refusedWipe);
    });
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(awaitTask(road));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(*road.result());
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(storedProjectNames(env).size(), 2);
    EXPECT_EQ(store->snapshot().artworks.images.size(), fullSampleProject().snapshot.artworks.images.size());
    for (const QString& artwork : fullSampleProject().images.keys())
        EXPECT_FALSE(env.media->originalFileURL(artwork).isEmpty()) << artwork.toStdString();
}

// A package file is read where it lies, and its images again while they are placed: one
// damaged after its check ends the import with the database and media folder as they were.
TEST(ImportDataSafety, APackageFileDamagedWhileTheOriginalsArePlacedLeavesTheStoreAsItWas)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const SampleProject sample = fullSampleProject();
    QByteArray package = sample.write();
    const QByteArray image = sample.images.begin().value();
    const qsizetype at = package.indexOf(image);
    ASSERT_GE(at, 0);  // images are stored as they are
    const QString path = QDir(env.dir.path()).filePath(QStringLiteral("sample.quorvane"));
    const auto writePackage = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(package), package.size());
    };
    writePackage();
    bool damaged = false;
    // The step's toast comes once every image passed its check, just before they are placed.
    onceTheImportShows(*store, QStringLiteral("import.toast.step.hydrating"), [&] {
        damaged = true;
        package[at + image.size() / 2] = char(package[at + image.size() / 2] ^ 0x5A);
        writePackage();
    });
    ToastLog log(*store);
    const Task<bool> road = store->imports().importProjectPackageFile(path);
    ASSERT_TRUE(awaitTask(road));
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(*road.result());
    ASSERT_FALSE(log.toasts.isEmpty());
    EXPECT_EQ(log.toasts.last().style, ToastStyle::error);
    EXPECT_TRUE(storedProjectNames(env).isEmpty());
    EXPECT_TRUE(probe(store->imports()).pendingImportFinalizationJobs().isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The import switches to the new project, and its finalization saves artworks at once:
// the edits the user made just before in the project left behind are stored.
TEST(ImportDataSafety, TheProjectLeftByAnImportKeepsItsWaitingEdits)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Left behind")));
    const QString left = store->project().id;
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        s.artworks.images = {makeArtwork(QStringLiteral("art-1"), QStringLiteral("Stored title"))};
    });
    store->updateArtwork(QStringLiteral("art-1"), [](Artwork& a) { a.title = QStringLiteral("Dawn"); });

    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(fullSampleProject().write())));
    ASSERT_NE(store->project().id, left);
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QList<Artwork> stored = env.stored(left).second.artworks.images;
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().title, QStringLiteral("Dawn"));
}

}  // namespace
}  // namespace quorvane
