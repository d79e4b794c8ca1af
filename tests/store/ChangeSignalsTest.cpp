#include "store/EditingTestSupport.h"
#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace quorvane {
namespace {

using test::makeArtwork;
using test::StoreEnvironment;

class ChangeSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Signals")));
        test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
            s.artworks.images = {makeArtwork("A1", "One"), makeArtwork("A2", "Two"), makeArtwork("A3", "Three")};
        });
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
};

TEST_F(ChangeSignals, ATitleEditIsOneNotificationNamingTheArtworkAndItsSection)
{
    QSignalSpy snapshot(store.get(), &AppStore::snapshotChanged);
    QSignalSpy artwork(store.get(), &AppStore::artworkChanged);
    QSignalSpy section(store.get(), &AppStore::sectionChanged);
    QSignalSpy inserted(store.get(), &AppStore::artworksInserted);
    QSignalSpy removed(store.get(), &AppStore::artworksRemoved);
    QSignalSpy moved(store.get(), &AppStore::artworksMoved);

    // The edit also stamps the section, counts a change and schedules the save.
    store->updateArtwork(QStringLiteral("A2"), [](Artwork& a) { a.title = QStringLiteral("Renamed"); });
    EXPECT_TRUE(store->isSaveWaiting());
    EXPECT_EQ(snapshot.count(), 1);
    ASSERT_EQ(artwork.count(), 1);
    EXPECT_EQ(artwork.at(0).at(0).toString(), QStringLiteral("A2"));
    ASSERT_EQ(section.count(), 1);
    EXPECT_EQ(section.at(0).at(0).value<SaveSection>(), SaveSection::artworks);
    EXPECT_EQ(inserted.count() + removed.count() + moved.count(), 0);

    // An edit that changes nothing says nothing.
    store->updateArtwork(QStringLiteral("A2"), [](Artwork& a) { a.title = QStringLiteral("Renamed"); });
    EXPECT_EQ(snapshot.count(), 1);
}

TEST_F(ChangeSignals, InsertedRemovedAndMovedArtworksAreNamed)
{
    QSignalSpy inserted(store.get(), &AppStore::artworksInserted);
    QSignalSpy removed(store.get(), &AppStore::artworksRemoved);
    QSignalSpy moved(store.get(), &AppStore::artworksMoved);
    QSignalSpy artwork(store.get(), &AppStore::artworkChanged);
    QSignalSpy snapshot(store.get(), &AppStore::snapshotChanged);

    probe(*store).publishSnapshot([](StudioSnapshot& s) { s.artworks.images.append(makeArtwork("A4", "Four")); });
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).toStringList(), QStringList{QStringLiteral("A4")});

    store->deleteArtwork(QStringLiteral("A1"));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toStringList(), QStringList{QStringLiteral("A1")});

    artwork.clear();  // the deletion renumbered the others
    probe(*store).publishSnapshot([](StudioSnapshot& s) { s.artworks.images.move(0, 2); });
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(artwork.count(), 0);  // a move changes no artwork
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(snapshot.count(), 3);  // one per edit
}

TEST_F(ChangeSignals, ATextEditNamesOnlyItsSection)
{
    QSignalSpy section(store.get(), &AppStore::sectionChanged);
    QSignalSpy snapshot(store.get(), &AppStore::snapshotChanged);
    QSignalSpy artwork(store.get(), &AppStore::artworkChanged);
    store->updateProjectStatement(QStringLiteral("A statement"));  // also turns an export option on
    ASSERT_EQ(section.count(), 1);
    EXPECT_EQ(section.at(0).at(0).value<SaveSection>(), SaveSection::projectStatement);
    EXPECT_EQ(snapshot.count(), 1);
    EXPECT_EQ(artwork.count(), 0);
}

// One keystroke in the biography: one notification for each thing it changed (the text,
// its section, the save state, the backup counter), none twice.
TEST_F(ChangeSignals, AKeystrokeIsOneNotificationPerChangedThing)
{
    QSignalSpy snapshot(store.get(), &AppStore::snapshotChanged);
    QSignalSpy section(store.get(), &AppStore::sectionChanged);
    std::vector<std::unique_ptr<QSignalSpy>> every;
    const QMetaObject& meta = AppStore::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            every.push_back(std::make_unique<QSignalSpy>(store.get(), meta.method(i)));
    }

    EXPECT_FALSE(store->setBiography(QStringLiteral("Born in Lyon.")));  // also stamps the section
    EXPECT_EQ(snapshot.count(), 1);
    ASSERT_EQ(section.count(), 1);
    EXPECT_EQ(section.at(0).at(0).value<SaveSection>(), SaveSection::bio);
    EXPECT_TRUE(store->isSaveWaiting());
    for (const auto& spy : every)
        EXPECT_LE(spy->count(), 1) << spy->signal().toStdString();
}

// A completion may read what the store published or run an event loop of its own: the
// import's notifications reach everyone before it runs.
TEST_F(ChangeSignals, AnImportsCompletionRunsAfterItsNotifications)
{
    QSignalSpy inserted(store.get(), &AppStore::artworksInserted);
    QSignalSpy theme(store.get(), &AppStore::themeModeChanged);
    int insertedBeforeDone = -1;
    int themeInDone = -1;
    bool done = false;
    store->addArtworkImageData({test::makeImage(16, 16, ".jpg")}, [&] {
        insertedBeforeDone = int(inserted.count());
        store->setThemeMode(store->themeMode() == ThemeMode::light ? ThemeMode::dark : ThemeMode::light);
        themeInDone = int(theme.count());  // not held by a batch still open around the completion
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(insertedBeforeDone, 1);
    EXPECT_EQ(themeInDone, 1);
}

}  // namespace
}  // namespace quorvane
