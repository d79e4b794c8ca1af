// Edits that must survive failed writes, project switches, endless typing, deleted
// projects, concurrent image adds and images replaced while background work ran.

#include "app/ProgramProcess.h"
#include "common/FileSizeLimit.h"
#include "common/SnapshotEdits.h"
#include "store/PackageImports.h"
#include "store/AppBoot.h"
#include "store/EditingTestSupport.h"

#include "model/LocalizedStrings.h"
#include "rendering/PortfolioImageMaps.h"
#include "store/SaveScheduler.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <cstdio>

namespace quorvane {
namespace {

using test::InstrumentedRepository;
using test::makeImage;
using test::runAndWait;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

class SavesKeepEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        wrapper = std::make_shared<InstrumentedRepository>(env.repository);
        store = env.makeInstrumentedStore(wrapper);
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }

    void edit(SaveSection section, const QString& text)
    {
        if (section == SaveSection::bio)
            store->setBiography(text);
        else
            store->setArtistStatement(text);
    }

    StoreEnvironment env;
    std::shared_ptr<InstrumentedRepository> wrapper;
    std::unique_ptr<AppStore> store;
    QString projectId;
};

// A failed section write stays to be written: by the project's next save of any section,
// or by the quit flush when nothing else waits.
TEST_F(SavesKeepEdits, AFailedSectionIsWrittenAgainByTheNextSaveOrTheQuitFlush)
{
    for (const bool byFlush : {false, true}) {
        SCOPED_TRACE(byFlush ? "quit flush" : "next save");
        const QString bio = byFlush ? QStringLiteral("bio for the flush") : QStringLiteral("bio for the next save");
        wrapper->failWrites = true;
        edit(SaveSection::bio, bio);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        ASSERT_TRUE(store->lastErrorMessage());
        EXPECT_EQ(*store->lastErrorMessage(), QStringLiteral("SQLite statement failed with code 5"));
        EXPECT_NE(env.stored(projectId).second.biography, bio);

        wrapper->failWrites = false;
        if (byFlush) {
            store->saves().flushOnExit();
        } else {
            edit(SaveSection::statement, QStringLiteral("statement"));
            ASSERT_TRUE(waitForSavesToSettle(*store));
            EXPECT_EQ(env.stored(projectId).second.statement, QStringLiteral("statement"));
        }
        EXPECT_EQ(env.stored(projectId).second.biography, bio);
        EXPECT_TRUE(probe(store->saves()).unwrittenChanges().isEmpty());
    }
}

// Leaving a project writes its waiting edits at once, whichever road leaves it.
TEST_F(SavesKeepEdits, LeavingAProjectWritesItsWaitingEdits)
{
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ASSERT_TRUE(store->openProject(projectId));

    const QList<std::pair<const char*, std::function<void()>>> roads = {
        {"open another project", [&] { ASSERT_TRUE(store->openProject(beta)); }},
        {"create a project", [&] { ASSERT_TRUE(store->createProject(QStringLiteral("Gamma"))); }},
    };
    for (const auto& [name, leave] : roads) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(store->openProject(projectId));
        const QString title = QStringLiteral("Title before: ") + QString::fromLatin1(name);
        test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
            s.artworks.images = {test::makeArtwork(QStringLiteral("art-1"), QStringLiteral("Stored title"))};
        });
        store->updateArtwork(QStringLiteral("art-1"), [&](Artwork& a) { a.title = title; });
        edit(SaveSection::bio, title);
        leave();
        // The new project's own edit of the same section must not drop the old one.
        edit(SaveSection::bio, QStringLiteral("new project's bio"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        const auto stored = env.stored(projectId).second;
        ASSERT_EQ(stored.artworks.images.size(), 1);
        EXPECT_EQ(stored.artworks.images.first().title, title);
        EXPECT_EQ(stored.biography, title);
    }
}

// Typing without a pause for longer than the debounce is still written within the bound.
TEST_F(SavesKeepEdits, ASectionThatKeepsChangingIsWrittenWithinTheBound)
{
    // An edit every half second: each one alone would wait 900 ms more.
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            env.clock->advance(0.5);
        edit(SaveSection::bio, QStringLiteral("typing %1").arg(i));
    }
    env.clock->advance(0.25);
    EXPECT_TRUE(wrapper->sections().isEmpty());
    // Two seconds after the first edit the write starts, with the last text.
    env.clock->advance(0.25);
    EXPECT_TRUE(waitUntil([&] { return wrapper->sections() == QStringList{QStringLiteral("bio")}; }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(wrapper->sections(), QStringList{QStringLiteral("bio")});
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("typing 3"));
}

// A database that SQLite calls damaged is named as such, in the interface language; a row it
// turns down is said in words too, never as a code.
TEST_F(SavesKeepEdits, ADamagedDatabaseIsSaidPlainly)
{
    StorageError damaged = StorageError::statementFailed(11);
    EXPECT_TRUE(damaged.isDatabaseDamaged());
    EXPECT_FALSE(StorageError::statementFailed(19).isDatabaseDamaged());
    store->setUiLanguage(QStringLiteral("fr"));
    EXPECT_EQ(store->describeError(std::make_exception_ptr(damaged)),
              localizedString(QStringLiteral("storage.database.damaged"), QStringLiteral("fr")));
    EXPECT_EQ(store->describeError(std::make_exception_ptr(StorageError::statementFailed(19))),
              localizedString(QStringLiteral("storage.write.refused"), QStringLiteral("fr")));
}

StorageLocations locationsIn(const QString& folder)
{
    return StorageLocations{folder + QStringLiteral("/Quorvane"), folder + QStringLiteral("/fallback")};
}

// Deleting the first project and launching again: the new first project is live, and
// what the user types in it is there at the launch after.
TEST(FirstProject, ANewPlaceholderStoredAfterDeletingTheFirstProjectStaysLive)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    const StorageLocations locations = locationsIn(dir.path());
    {
        BootedAppStore launch = bootAppStore(locations, defaults);
        launch.store->bootstrapWorkspace();
        ASSERT_EQ(launch.store->project().id, QStringLiteral("single"));
        ASSERT_TRUE(launch.store->deleteCurrentProject());
        launch.store->saves().flushOnExit();
    }
    {
        BootedAppStore launch = bootAppStore(locations, defaults);
        launch.store->bootstrapWorkspace();
        ASSERT_EQ(launch.store->project().id, QStringLiteral("single"));
        EXPECT_EQ(launch.store->projectSummaries().size(), 1);
        launch.store->setBiography(QStringLiteral("typed in launch 2"));
        launch.store->saves().flushOnExit();
    }
    BootedAppStore launch = bootAppStore(locations, defaults);
    launch.store->bootstrapWorkspace();
    EXPECT_EQ(launch.store->project().id, QStringLiteral("single"));
    EXPECT_EQ(launch.store->snapshot().biography, QStringLiteral("typed in launch 2"));
}

// A project deleted while one of its saves waited is not brought back by that save.
TEST(FirstProject, AWaitingSaveOfADeletedProjectIsDropped)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Kept")));
    const QString kept = store->project().id;
    ASSERT_TRUE(store->createProject(QStringLiteral("Deleted")));
    store->setBiography(QStringLiteral("late"));
    ASSERT_TRUE(store->deleteCurrentProject());
    EXPECT_TRUE(probe(store->saves()).saveWorkItems().isEmpty());
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.storedProjectIds(), QStringList{kept});
}

// Garbage over the pages of a project's artworks: the start says the database is damaged
// instead of showing a project without its works, writes nothing over the file, and the next
// start sets the file aside whole and begins afresh.
TEST(DamagedDatabase, IsSaidAtTheStartAndNothingIsWrittenOverIt)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    defaults.setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
    const StorageLocations locations = locationsIn(dir.path());
    {
        Project project;
        project.id = QStringLiteral("p1");
        project.projectName = project.projectTitle = QStringLiteral("Tidelines");
        project.locale = QStringLiteral("en");
        StudioSnapshot snapshot;
        for (int i = 0; i < 8; ++i) {
            Artwork artwork = test::makeArtwork(QStringLiteral("a%1").arg(i), QStringLiteral("Work %1").arg(i));
            artwork.artworkText = QStringLiteral("salt and slate ").repeated(100);
            snapshot.artworks.images.append(artwork);
        }
        StorageStartup::boot(locations).repository->save(project, snapshot);
    }
    const QString path = locations.databasePath();
    // Every page of the artworks' table; the first page, with the schema, stays whole.
    qint64 pageSize = 0;
    QList<qint64> damaged;
    {
        SQLiteDatabase db(path);
        SQLiteStatement size = db.prepare(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(size.next());
        pageSize = size.int64(0);
        SQLiteStatement pages = db.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'artworks'"));
        while (pages.next())
            damaged.append(pages.int64(0));
    }
    ASSERT_GE(damaged.size(), 2);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        quint32 seed = 7;
        for (const qint64 page : std::as_const(damaged)) {
            ASSERT_GT(page, 1);
            QByteArray noise(int(pageSize), Qt::Uninitialized);
            for (char& byte : noise)
                byte = char((seed = seed * 1664525u + 1013904223u) >> 24);
            file.seek((page - 1) * pageSize);
            file.write(noise);
        }
    }
    const QByteArray damagedBytes = FilesMediaStore::readFileData(path).value_or(QByteArray());
    const QString message = localizedString(QStringLiteral("storage.database.damaged"), QStringLiteral("en"));
    {
        BootedAppStore launch = bootAppStore(locations, defaults);
        AppStore& store = *launch.store;
        store.bootstrapWorkspace();
        EXPECT_EQ(store.lastErrorMessage().value_or(QString()), message);
        EXPECT_TRUE(store.isProjectShellActive()) << "opened with " << store.snapshot().artworks.images.size() << " artworks";
        // Nothing goes over the damaged file, not even a new project.
        EXPECT_FALSE(store.createProject(QStringLiteral("Fresh start")));
        store.saves().flushOnExit();
    }
    EXPECT_TRUE(FilesMediaStore::readFileData(path) == damagedBytes) << "the damaged file was written to";

    BootedAppStore next = bootAppStore(locations, defaults);
    EXPECT_EQ(next.storage.outcome, BootedStorage::Outcome::persistentRecovered);
    ASSERT_TRUE(next.storage.recoveryArchivePath);
    EXPECT_TRUE(FilesMediaStore::readFileData(*next.storage.recoveryArchivePath + QStringLiteral("/quorvane.sqlite"))
                == damagedBytes)
        << "the archive is not the damaged file as it was";
    next.store->bootstrapWorkspace();
    EXPECT_FALSE(next.store->isProjectShellActive());
}

class ImageSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Works")));
    }
    QString addOne(const QByteArray& image)
    {
        EXPECT_TRUE(runAndWait([&](auto done) { store->addArtworkImageData({image}, done); }));
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return store->snapshot().artworks.images.isEmpty() ? QString() : store->snapshot().artworks.images.last().id;
    }
    std::pair<int, int> decodedSize(const QString& path)
    {
        const std::optional<QByteArray> bytes = FilesMediaStore::readFileData(path);
        if (!bytes)
            return {0, 0};
        vips::VImage image = vips::VImage::new_from_buffer(bytes->constData(), size_t(bytes->size()), "");
        return {image.width(), image.height()};
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
};

TEST_F(ImageSafety, ConcurrentAddsKeepThePortfolioLimit)
{
    QList<Artwork> artworks;
    for (int i = 0; i < 14; ++i)
        artworks.append(test::makeArtwork(QStringLiteral("a%1").arg(i), QStringLiteral("Work %1").arg(i)));
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.artworks.images = artworks; });

    int finished = 0;
    for (int call = 0; call < 3; ++call)
        store->addArtworkImageData({makeImage(16, 16, ".jpg")}, [&] { ++finished; });
    ASSERT_TRUE(waitUntil([&] { return finished == 3; }));
    EXPECT_EQ(store->snapshot().artworks.images.size(), 15);
    EXPECT_FALSE(store->holdsReservedArtworkSlots());
}

// The import finalization worker made a web image from the original that a replacement
// has since swapped: the replacement's picture stays.
TEST_F(ImageSafety, AFinalizationResultForAReplacedImageIsDropped)
{
    const QString id = addOne(makeImage(300, 200, ".jpg"));
    ASSERT_FALSE(id.isEmpty());
    const ImportFinalizationOutcome outcome = PackageImports::runImportFinalizationJob(*env.media, id);
    ASSERT_TRUE(outcome.derived);
    ASSERT_TRUE(runAndWait([&](auto done) { store->replaceArtworkImage(id, makeImage(100, 400, ".jpg"), done); }));

    store->imports().applyImportFinalizationResult(outcome);
    const Artwork artwork = store->snapshot().artworks.images.last();
    EXPECT_EQ(std::make_pair(int(artwork.width.value_or(0)), int(artwork.height.value_or(0))), std::make_pair(100, 400));
    EXPECT_EQ(decodedSize(store->imports().importWebDerivativePath(id)), std::make_pair(100, 400));
    EXPECT_TRUE(test::mediaFiles(*env.media, QStringLiteral(".")).filter(QStringLiteral("staging")).isEmpty());

    // Unreplaced, the same road places its image.
    const ImportFinalizationOutcome fresh = PackageImports::runImportFinalizationJob(*env.media, id);
    store->imports().applyImportFinalizationResult(fresh);
    EXPECT_EQ(decodedSize(store->imports().importWebDerivativePath(id)), std::make_pair(100, 400));
    EXPECT_TRUE(test::mediaFiles(*env.media, QStringLiteral(".")).filter(QStringLiteral("staging")).isEmpty());
}

// A print derivative made while its original was replaced serves that render only.
TEST_F(ImageSafety, APrintDerivativeOfAReplacedOriginalIsNotKept)
{
    const QString id = addOne(makeImage(300, 200, ".jpg"));
    const QList<Artwork> artworks = store->snapshot().artworks.images;
    const QString printPath = env.media->printDerivativeURL(id, ImageDerivativePreset::print().version);

    const auto map = loadPrintImageMap(artworks, env.media, env.repository, [&](const QString&) {
        writeFileAtomically(env.media->originalFileURL(id).first(), makeImage(100, 400, ".jpg"));
    });
    EXPECT_TRUE(map.contains(id));
    EXPECT_FALSE(QFileInfo::exists(printPath));

    const auto again = loadPrintImageMap(artworks, env.media, env.repository);
    EXPECT_TRUE(QFileInfo::exists(printPath));
    EXPECT_EQ(decodedSize(printPath), std::make_pair(100, 400));
}

// An added image is marked in the media folder only until its record is stored.
TEST_F(ImageSafety, AnAddedImageIsMarkedUntilItsRecordIsStored)
{
    bool done = false;
    store->addArtworkImageData({makeImage(16, 16, ".jpg")}, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const QString id = store->snapshot().artworks.images.first().id;
    EXPECT_EQ(env.media->placedOriginalIDs(), QStringList{id});
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_TRUE(env.media->placedOriginalIDs().isEmpty());
}

// The child of the size-limit test: with a project open and one image in it, no file of the
// process may grow past 16 KiB; it adds a larger image, then replaces the first with it, and
// reports after each what the window says, the artworks' count and the media files left.
constexpr const char* kSizeLimitChildVariable = "QUORVANE_IMAGE_SIZE_LIMIT_CHILD";

TEST(ImageSizeLimitChild, AddsAndReplacesAnImagePastTheLimit)
{
    if (qEnvironmentVariable(kSizeLimitChildVariable).isEmpty())
        GTEST_SKIP() << "runs only as the child of the size-limit test";
    StoreEnvironment env;
    const std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Works")));
    ASSERT_TRUE(runAndWait([&](auto done) { store->addArtworkImageData({makeImage(16, 16, ".png")}, done); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QString id = store->snapshot().artworks.images.first().id;
    const QStringList filesBefore = QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray large = makeImage(200, 200, ".tif");  // uncompressed: 120 KB
    const auto report = [&](const char* road) {
        const QStringList files = QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden);
        std::printf("%s said: %s\n%s artworks: %lld\n%s files as before: %s\n", road,
                    qPrintable(store->lastErrorMessage().value_or(QString())), road,
                    static_cast<long long>(store->snapshot().artworks.images.size()), road,
                    files == filesBefore ? "yes" : qPrintable(files.join(QLatin1Char(' '))));
        std::fflush(stdout);
    };
    const test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.isSet());
    ASSERT_TRUE(runAndWait([&](auto done) { store->addArtworkImageData({large}, done); }));
    report("add");
    ASSERT_TRUE(runAndWait([&](auto done) { store->replaceArtworkImage(id, large, done); }));
    report("replace");
}

// An image past the file-size limit (ulimit -f, a quota) is refused in the words a database
// write past it uses, not as an image that could not be made, whether added or put in place of
// another; nothing is added and no file is left. The limit is the process's: in a child.
TEST(ImageSizeLimit, AnImagePastTheLimitIsSaidAsSuchAndLeavesNothing)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSizeLimitChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ImageSizeLimitChild.*")});
    ASSERT_TRUE(child.waitForFinished(test::kHangCeilingMs));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QString said = localizedString(QStringLiteral("storage.write.file_too_large"), QStringLiteral("en"));
    for (const QString road : {QStringLiteral("add"), QStringLiteral("replace")}) {
        EXPECT_TRUE(output.contains(road + QStringLiteral(" said: ") + said + QLatin1Char('\n'))) << road.toStdString();
        EXPECT_TRUE(output.contains(road + QStringLiteral(" artworks: 1\n"))) << road.toStdString();
        EXPECT_TRUE(output.contains(road + QStringLiteral(" files as before: yes\n"))) << road.toStdString();
    }
}

}  // namespace
}  // namespace quorvane
