#include "store/EditingTestSupport.h"

#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "platform/TemporaryFolder.h"
#include "store/CurrentProject.h"
#include "store/SaveScheduler.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace quorvane {
namespace {

using test::makeImage;
using test::runAndWait;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

class ProjectCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Original")));
        original = store->project().id;
        ASSERT_TRUE(runAndWait([&](auto done) {
            store->addArtworkImageData({makeImage(40, 30, ".png"), makeImage(30, 40, ".jpg")}, done);
        }));
        store->updateArtwork(store->snapshot().artworks.images.first().id,
                             [](Artwork& a) { a.title = QStringLiteral("First"); });
        store->setBiography(QStringLiteral("Bio"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString original;
};

TEST_F(ProjectCopies, DuplicateIsIndependentOfTheOriginal)
{
    const StudioSnapshot source = store->snapshot();
    store->setErrorToast(std::nullopt);
    ASSERT_TRUE(store->duplicateCurrentProject());
    // The copy is made off the interface thread; its toast says when it is stored.
    EXPECT_FALSE(store->errorToast());
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    EXPECT_EQ(store->project().id, original);  // the open project stays
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    EXPECT_TRUE(store->errorToast()->text.in(QStringLiteral("en")).contains(QStringLiteral("Original")));
    QStringList ids = env.storedProjectIds();
    ids.removeAll(original);
    ASSERT_EQ(ids.size(), 1);
    const QString copyId = ids.first();

    const auto [copyProject, copy] = env.stored(copyId);
    EXPECT_EQ(copyProject.projectName, QStringLiteral("Original"));
    ASSERT_EQ(copy.artworks.images.size(), 2);
    QSet<QString> sourceLinkIds;
    for (const DocumentArtworkLink& l : source.documentArtworkLinks)
        sourceLinkIds.insert(l.id);
    QSet<QString> copyArtworkIds;
    for (int i = 0; i < 2; ++i) {
        const Artwork& a = copy.artworks.images[i];
        EXPECT_NE(a.id, source.artworks.images[i].id);
        EXPECT_EQ(a.title, source.artworks.images[i].title);
        copyArtworkIds.insert(a.id);
        // A private image file under the new id.
        EXPECT_FALSE(env.media->originalFileURL(a.id).isEmpty());
    }
    ASSERT_EQ(copy.documents.size(), 1);
    EXPECT_NE(copy.documents.first().id, source.documents.first().id);
    ASSERT_EQ(copy.documentArtworkLinks.size(), 2);
    for (const DocumentArtworkLink& l : copy.documentArtworkLinks) {
        EXPECT_FALSE(sourceLinkIds.contains(l.id));
        EXPECT_EQ(l.documentId, copy.documents.first().id);
        EXPECT_TRUE(copyArtworkIds.contains(l.artworkId));
    }

    // Editing the copy leaves the original as it was.
    ASSERT_TRUE(store->openProject(copyId));
    store->updateArtwork(store->snapshot().artworks.images.first().id,
                         [](Artwork& a) { a.title = QStringLiteral("Changed in copy"); });
    store->deleteArtwork(store->snapshot().artworks.images.last().id);
    store->setBiography(QStringLiteral("Copy bio"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const StudioSnapshot after = env.stored(original).second;
    ASSERT_EQ(after.artworks.images.size(), 2);
    EXPECT_EQ(after.artworks.images.first().title, QStringLiteral("First"));
    EXPECT_EQ(after.biography, QStringLiteral("Bio"));
    EXPECT_EQ(after.documentArtworkLinks, source.documentArtworkLinks);
    EXPECT_EQ(env.stored(copyId).second.biography, QStringLiteral("Copy bio"));
}

// The media folder's files (marks included), sorted.
QStringList mediaFiles(const StoreEnvironment& env)
{
    QStringList names = QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A copy that cannot be stored (another program holds the data) leaves no image behind, also
// for the next start, and says why it was not made: nothing tries it again.
TEST_F(ProjectCopies, ACopyThatCannotBeStoredLeavesNoImageAndSaysWhy)
{
    const QStringList before = mediaFiles(env);
    env.repository->limitWaitForOtherPrograms(100);
    test::DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    store->setErrorToast(std::nullopt);
    ASSERT_TRUE(store->duplicateCurrentProject());
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")),
              localizedString(QStringLiteral("storage.database.busy.refused"), QStringLiteral("en")));
    EXPECT_EQ(mediaFiles(env), before);
    EXPECT_TRUE(writer.letGo());
    EXPECT_EQ(env.storedProjectIds(), QStringList{original});
}

// The copied images are marked as placed before they are written and until the copy is
// stored, so that a program ended meanwhile leaves none that the next start keeps.
TEST_F(ProjectCopies, CopiedImagesAreMarkedUntilTheCopyIsStored)
{
    std::promise<void> release;
    env.repository->dbQueue().async([released = release.get_future().share()] { released.wait(); });
    store->setErrorToast(std::nullopt);
    ASSERT_TRUE(store->duplicateCurrentProject());
    // Both copies are in place; the copy's record waits behind the held queue.
    QSet<QString> sources;
    for (const Artwork& a : store->snapshot().artworks.images)
        sources.insert(a.id);
    static const QRegularExpression originalName(QStringLiteral("^(.+)_orig\\.[^.]+$"));
    QStringList copied;
    ASSERT_TRUE(waitUntil([&] {
        copied.clear();
        for (const QString& name : mediaFiles(env)) {
            const QString id = originalName.match(name).captured(1);
            if (!id.isEmpty() && !sources.contains(id))
                copied.append(id);
        }
        return copied.size() == 2;
    }));
    QStringList marked = env.media->placedOriginalIDs();
    marked.sort();
    copied.sort();
    EXPECT_EQ(marked, copied);

    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    EXPECT_TRUE(env.media->placedOriginalIDs().isEmpty());
    for (const QString& id : std::as_const(copied))
        EXPECT_EQ(env.media->originalFileURL(id).size(), 1) << id.toStdString();
}

TEST_F(ProjectCopies, DeletionArchivesAndLeavesThePlaceholder)
{
    env.defaults->setString(QStringLiteral("quorvane.currentProjectId"), original);
    ASSERT_TRUE(store->deleteCurrentProject());
    EXPECT_EQ(store->project().id, QStringLiteral("single"));
    EXPECT_TRUE(store->snapshot().artworks.images.isEmpty());
    EXPECT_TRUE(store->isProjectShellActive());
    EXPECT_FALSE(env.defaults->contains(QStringLiteral("quorvane.currentProjectId")));
    EXPECT_FALSE(env.storedProjectIds().contains(original));
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    // Nothing of its data is removed.
    EXPECT_EQ(env.stored(original).second.artworks.images.size(), 2);
}

// Another write holds the database (a commit under way on a slow disk). A deletion waits
// for it with the event loop running: the window paints, and here the loop lets the write
// go. The hold also ends by itself, at a ceiling only a blocked interface thread reaches.
struct RoadBesideAHeldWrite {
    const char* name;
    std::function<bool(AppStore&)> road;
};

class DeletionsBesideAHeldWrite : public ProjectCopies, public ::testing::WithParamInterface<RoadBesideAHeldWrite> {};

TEST_P(DeletionsBesideAHeldWrite, KeepTheEventLoopRunning)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto holding = std::make_shared<std::atomic<bool>>(true);
    env.repository->dbQueue().async([released, holding] {
        released.wait_for(std::chrono::seconds(15));
        holding->store(false);
    });
    bool ranWhileHeld = false;
    QTimer::singleShot(0, store.get(), [&] {
        ranWhileHeld = holding->load();
        release.set_value();
    });
    EXPECT_TRUE(GetParam().road(*store));
    EXPECT_TRUE(ranWhileHeld);
    EXPECT_FALSE(env.storedProjectIds().contains(original));
}

INSTANTIATE_TEST_SUITE_P(
    Storage, DeletionsBesideAHeldWrite,
    ::testing::Values(RoadBesideAHeldWrite{"DeleteProject", [](AppStore& s) { return s.deleteCurrentProject(); }},
                      RoadBesideAHeldWrite{"DeleteAllData",
                                           [](AppStore& s) {
                                               s.deleteAllData();
                                               return s.errorToast() && s.errorToast()->style == ToastStyle::success;
                                           }}),
    [](const ::testing::TestParamInfo<RoadBesideAHeldWrite>& info) { return std::string(info.param.name); });

class Resets : public ProjectCopies {};

TEST_F(Resets, DeleteAllDataEmptiesOnlyWhatIsOurs)
{
    env.repository->upsertLabelOverride(QStringLiteral("portfolio"), QStringLiteral("en"), QStringLiteral("pdf.cv.title"),
                                        QStringLiteral("Mine"));
    const QString ownTemp = programTemporaryFolder();
    ASSERT_FALSE(ownTemp.isEmpty());
    QFile(ownTemp + QStringLiteral("/export.pdf")).open(QIODevice::WriteOnly);
    QFile(ownTemp + QStringLiteral("/.keep")).open(QIODevice::WriteOnly);
    QTemporaryFile foreign(QDir::temp().filePath(QStringLiteral("other-program-XXXXXX")));
    ASSERT_TRUE(foreign.open());
    store->setThemeMode(ThemeMode::light);

    store->deleteAllData();
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("Your data has been deleted."));
    EXPECT_EQ(store->project().id, QStringLiteral("single"));
    EXPECT_EQ(store->project().unit, UnitSystem::cm);
    EXPECT_EQ(store->themeMode(), ThemeMode::dark);
    EXPECT_TRUE(env.storedProjectIds().isEmpty());
    EXPECT_TRUE(env.repository->allLabelOverrides().isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(ownTemp + QStringLiteral("/export.pdf")));
    EXPECT_TRUE(QFile::exists(ownTemp + QStringLiteral("/.keep")));
    EXPECT_TRUE(QFile::exists(foreign.fileName()));  // the shared temporary folder is not ours to empty
    QFile::remove(ownTemp + QStringLiteral("/.keep"));
}

// A duplicate whose copy has not started when everything is deleted writes nothing after
// the wipe: no project, no image file, and no toast saying the copy is there.
TEST_F(Resets, AWipeDropsADuplicateWhoseCopyHadNotStarted)
{
    // Every worker of the pool is busy: the copy waits for one until after the wipe.
    QThreadPool& pool = *QThreadPool::globalInstance();
    std::promise<void> open;
    const std::shared_future<void> opened = open.get_future().share();
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([opened] { opened.wait(); });
    ASSERT_TRUE(store->duplicateCurrentProject());
    store->deleteAllData();
    open.set_value();
    pool.waitForDone();
    QCoreApplication::processEvents();  // the copy's outcome
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("Your data has been deleted."));
    EXPECT_TRUE(env.storedProjectIds().isEmpty());
    EXPECT_TRUE(QDir(env.media->directory()).entryList(QDir::Files).isEmpty());
}

// Writes and reads a user default by the value's type; an invalid QVariant is an absent key.
void writeDefault(UserDefaults& d, const QString& key, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: d.setBool(key, value.toBool()); break;
    case QMetaType::LongLong: d.setInteger(key, value.toLongLong()); break;
    case QMetaType::Double: d.setDouble(key, value.toDouble()); break;
    case QMetaType::QStringList: d.setStringList(key, value.toStringList()); break;
    case QMetaType::QByteArray: d.setData(key, value.toByteArray()); break;
    default: d.setString(key, value.toString()); break;
    }
}

QVariant readDefault(const UserDefaults& d, const QString& key, const QVariant& like)
{
    const auto wrap = [](const auto& value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    switch (like.typeId()) {
    case QMetaType::Bool: return wrap(d.boolValue(key));
    case QMetaType::LongLong: return wrap(d.integerValue(key));
    case QMetaType::Double: return wrap(d.doubleValue(key));
    case QMetaType::QStringList: return wrap(d.stringListValue(key));
    case QMetaType::QByteArray: return wrap(d.dataValue(key));
    default: return wrap(d.stringValue(key));
    }
}

TEST_F(Resets, EachResetClearsItsOwnDefaultsAndKeepsTheRest)
{
    const QVariant absent;
    const QString badgeKey = QStringLiteral("quorvane.autosaveBadgePrimedSections.v1.") + original;
    const QString language = AppStore::systemUILanguage();
    struct Case {
        QString key;
        QVariant stored, afterDataReset, afterSettingsReset;
    };
    const Case cases[] = {
        // Choices: kept by resetAllData; the settings reset removes them or stores the defaults.
        {"quorvane.uiLanguage", "fr", "fr", absent},
        {"quorvane.themeMode", "light", "light", "dark"},
        {"quorvane.freeOnboardingCompleted", true, true, absent},
        {"quorvane.export.locale", "de", "de", language},
        {"quorvane.export.format", "letter", "letter", "a4"},
        {"quorvane.export.includeCV", false, false, true},
        {"quorvane.export.includeBiography", false, false, true},
        {"quorvane.export.includeStatement", false, false, true},
        {"quorvane.export.includeProjectStatement", true, true, false},
        {"quorvane.export.includeTableOfContents", true, true, false},
        {"quorvane.export.showBiographyTitle", false, false, absent},
        {"quorvane.export.showStatementTitle", true, true, absent},
        {"quorvane.export.showProjectStatementTitle", false, false, absent},
        // Data and progress: both resets.
        {"quorvane.editTitlesEnabled", true, false, false},
        {"quorvane.completePortfolioExportCount", qint64(4), absent, absent},
        {"quorvane.works.guidelinesSeen", true, absent, absent},
        {"quorvane.proProjectShell.completed", true, absent, absent},
        {"quorvane.currentProjectId", original, absent, absent},
        {"quorvane.importFinalization.pendingArtworkIds", QStringList{"a"}, absent, absent},
        {"quorvane.projectData.lastExportAt", 1.5e9, absent, absent},
        {"quorvane.projectData.lastImportAt", 1.5e9, absent, absent},
        {"quorvane.backupReminder.state.v1", QByteArray("{}"), absent, absent},
        {"quorvane.catalyst.firstLaunchWindowSizeApplied.v1", true, absent, absent},
        {badgeKey, QStringList{"bio"}, absent, absent},
        // Neither.
        {"quorvane.desktopInspectorPresented", false, false, false},
        {"quorvane.initialUnit", "in", "in", "in"},
        {"quorvane.works.thumbnailsRegenImportMarker", "m", "m", "m"},
    };
    for (const Case& c : cases)
        writeDefault(*env.defaults, c.key, c.stored);

    ASSERT_TRUE(store->resetAllData());
    for (const Case& c : cases)
        EXPECT_EQ(readDefault(*env.defaults, c.key, c.stored), c.afterDataReset) << c.key.toStdString();
    store->setErrorToast(std::nullopt);
    store->deleteAllData();  // the settings reset; its success toast says it went through
    ASSERT_TRUE(store->errorToast() && store->errorToast()->style == ToastStyle::success);
    for (const Case& c : cases)
        EXPECT_EQ(readDefault(*env.defaults, c.key, c.stored), c.afterSettingsReset) << c.key.toStdString();
}

TEST_F(Resets, ASaveUnderWayCannotWriteIntoTheWipedDatabase)
{
    // A job ahead of the section write keeps the save queue busy until it is released.
    std::promise<void> release;
    probe(store->saves()).saveQueue().async([released = release.get_future().share()] { released.wait(); });
    store->setArtistStatement(QStringLiteral("late"));
    env.clock->advance(0.9);
    ASSERT_TRUE(test::waitUntil([&] { return probe(store->saves()).activeSaveOperations() > 0; }));  // queued behind it
    // The reset waits for the write under way; it is released from another thread once
    // the reset waits behind it.
    std::thread releaser([&, &queue = probe(store->saves()).saveQueue()] {
        while (queue.pendingCount() < 2)
            std::this_thread::yield();
        release.set_value();
    });
    EXPECT_TRUE(store->resetAllData());
    releaser.join();
    ASSERT_TRUE(test::waitForSavesToSettle(*store));
    EXPECT_TRUE(env.storedProjectIds().isEmpty());
    const auto repo = env.repository;
    const auto count = repo->onQueue([repo] {
        return repo->fetchSingleInteger(QStringLiteral("SELECT COUNT(*) FROM text_assets"), {});
    });
    EXPECT_EQ(count.value_or(-1), 0);
    EXPECT_EQ(store->project().id, QStringLiteral("single"));
}

// An edit whose delay ends while a reset waits for the writes ahead of it goes with the
// erased data: after the reset no save waits and no project is stored, also later on.
TEST_F(Resets, AnEditWhoseDelayEndsWhileTheResetWaitsIsNotStoredAfterIt)
{
    const std::pair<const char*, std::function<bool(AppStore&)>> resets[] = {
        {"delete all data", [](AppStore& s) {
             s.deleteAllData();
             return s.errorToast() && s.errorToast()->style == ToastStyle::success;
         }},
        {"data reset", [](AppStore& s) { return s.resetAllData(); }},
    };
    for (const auto& [name, reset] : resets) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(store->createProject(QStringLiteral("Erased")));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        store->setArtistStatement(QStringLiteral("typed just before the reset"));
        {
            test::HeldSaveQueue held(*store);
            bool delayEnded = false;
            QTimer::singleShot(0, store.get(), [&] {
                while (store->isSaveWaiting() && env.clock->advanceToNext()) {
                }
                delayEnded = !store->isSaveWaiting();
                held.release();
            });
            ASSERT_TRUE(reset(*store));
            ASSERT_TRUE(delayEnded);
        }
        ASSERT_TRUE(waitForSavesToSettle(*store));
        store->flushPendingSaves(false);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_TRUE(env.storedProjectIds().isEmpty());
        EXPECT_TRUE(probe(store->saves()).unwrittenChanges().isEmpty());
    }
}

TEST_F(Resets, AFailedWipeIsShownAndChangesNothing)
{
    // Another connection holds the write lock, so the wipe's transaction cannot begin.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env.dir.filePath(QStringLiteral("quorvane.sqlite"))).constData(), &raw),
              SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> lock(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

    store->deleteAllData();
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    EXPECT_EQ(store->project().id, original);
    sqlite3_exec(raw, "ROLLBACK;", nullptr, nullptr, nullptr);
    EXPECT_TRUE(env.storedProjectIds().contains(original));
    EXPECT_FALSE(QDir(env.media->directory()).entryList(QDir::Files).isEmpty());
}

// "Delete all data" without its media folder: where the folder cannot be made again
// (something else in its place) the wipe is refused with the cause in words and every project
// stays; where it is only gone (removed by hand, a drive not mounted) it is made again and the
// wipe goes through.
TEST_F(Resets, DeleteAllDataMakesAMissingMediaFolderAgainOrSaysWhyItCannot)
{
    const QString folder = env.media->directory();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile inTheWay(folder);
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    store->deleteAllData();
    ASSERT_TRUE(store->errorToast());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    EXPECT_TRUE(store->errorToast()->text.in(QStringLiteral("en")).contains(
        localizedString(QStringLiteral("storage.write.folder_missing"), QStringLiteral("en"))))
        << store->errorToast()->text.in(QStringLiteral("en")).toStdString();
    EXPECT_EQ(store->project().id, original);
    EXPECT_EQ(env.storedProjectIds(), QStringList{original});

    ASSERT_TRUE(QFile::remove(folder));
    store->deleteAllData();
    ASSERT_TRUE(store->errorToast());
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), localizedString(QStringLiteral("settings.desktop.delete_done"), QStringLiteral("en")));
    EXPECT_TRUE(env.storedProjectIds().isEmpty());
    EXPECT_EQ(store->project().id, QStringLiteral("single"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(BackupDataFile, MillisecondsTruncateTowardZero)
{
    BackupReminderState state;
    state.frequency = BackupReminderFrequency::frequent;
    state.changesSinceLastExport = 99;
    EXPECT_EQ(state.toDataFile().lastExportAtMs, std::nullopt);
    EXPECT_EQ(state.toDataFile().frequency, QStringLiteral("frequent"));
    state.lastExportAt = Instant::fromSecondsSince1970(0.0019999);
    state.dismissedUntil = Instant::fromSecondsSince1970(-0.0015);
    EXPECT_EQ(state.toDataFile().lastExportAtMs, 1);
    EXPECT_EQ(state.toDataFile().dismissedUntilMs, -1);
    EXPECT_EQ(state.toDataFile().changesSinceLastExport, 99);
}

}  // namespace
}  // namespace quorvane
