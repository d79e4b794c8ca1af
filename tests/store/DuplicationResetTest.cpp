#include "common/AppStoreTestAccess.h"
#include "store/EditingTestSupport.h"

#include "platform/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryFile>

#include <chrono>
#include <thread>

namespace quorvane {
namespace {

using test::makeImage;
using test::runAndWait;
using test::StoreEnvironment;
using test::waitForSavesToSettle;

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
        store->mutateSnapshot([](StudioSnapshot& s) { s.biography = QStringLiteral("Bio"); });
        store->scheduleSave(SaveSection::bio);
        ASSERT_TRUE(waitForSavesToSettle(*store));
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString original;
};

TEST_F(ProjectCopies, DuplicateIsIndependentOfTheOriginal)
{
    const StudioSnapshot source = store->snapshot();
    ASSERT_TRUE(store->duplicateCurrentProject());
    EXPECT_EQ(store->project().id, original);  // the open project stays
    ASSERT_TRUE(store->errorToast());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    EXPECT_TRUE(store->errorToast()->text.contains(QStringLiteral("Original")));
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
    store->mutateSnapshot([](StudioSnapshot& s) { s.biography = QStringLiteral("Copy bio"); });
    store->scheduleSave(SaveSection::bio);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const StudioSnapshot after = env.stored(original).second;
    ASSERT_EQ(after.artworks.images.size(), 2);
    EXPECT_EQ(after.artworks.images.first().title, QStringLiteral("First"));
    EXPECT_EQ(after.biography, QStringLiteral("Bio"));
    EXPECT_EQ(after.documentArtworkLinks, source.documentArtworkLinks);
    EXPECT_EQ(env.stored(copyId).second.biography, QStringLiteral("Copy bio"));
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
    EXPECT_EQ(store->errorToast()->text, QStringLiteral("Your data has been deleted."));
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

TEST_F(Resets, ASaveUnderWayCannotWriteIntoTheWipedDatabase)
{
    // A job ahead of the section write keeps the save queue busy until it is released.
    std::atomic_bool released{false};
    internals(*store).saveQueue().async([&] {
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    store->mutateSnapshot([](StudioSnapshot& s) { s.statement = QStringLiteral("late"); });
    store->scheduleSave(SaveSection::statement);
    env.clock->advance(0.9);
    ASSERT_TRUE(test::waitUntil([&] { return internals(*store).activeSaveOperations() > 0; }, 5000));  // queued behind it
    // The reset waits for the write under way; it is released from another thread once
    // the reset waits behind it.
    std::thread releaser([&, &queue = internals(*store).saveQueue()] {
        while (queue.pendingCount() < 2)
            std::this_thread::yield();
        released = true;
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
