// What two projects share is one record: a text one project reuses from another, a CV that an
// import gives a copy of its own, an artwork added from the library; so is each section title.
// An older change of such a record (kept beside another program's lock, retried, or made on an
// older copy of it) never overwrites a newer one, a write of a project writes only what it
// changed, and an edit goes into the text its project links now, never into another project's.
//
// Each test takes the artist's road through the store's public API on a real data folder, and
// reads the database back on a new connection. A kill is a copy of the data folder as it
// stands once the writes under way and the kept file's write are done: the next start runs on
// the copy. The seeded test kills a child process (this test executable run again with the
// filter of SharedRecordsChild) at random instants instead.

#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "storage/UnwrittenSaves.h"
#include "storage/WriteStamps.h"
#include "store/AppBoot.h"
#include "store/ChildProcess.h"
#include "store/EditingTestSupport.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/WebCVImports.h"
#include "webcv/WebCVTestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <future>
#include <memory>
#include <random>

namespace quorvane {
namespace {

using test::copyFolder;
using test::DatabaseHolder;
using test::monotonicMs;
using test::report;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

const QString kEnglish = QStringLiteral("en");

// The biography's and the statement's titles, where the portfolio's title editor writes them.
const QList<std::pair<QString, QString>> kBiographyTitle{
    {QStringLiteral("bio"), QStringLiteral("pdf.biography.title")},
    {QStringLiteral("portfolio"), QStringLiteral("pdf.portfolio.section.biography_title")},
};
const QList<std::pair<QString, QString>> kStatementTitle{
    {QStringLiteral("statement"), QStringLiteral("pdf.statement.title")},
    {QStringLiteral("portfolio"), QStringLiteral("pdf.portfolio.section.statement_title")},
};

// Another program that reads the database in a transaction (the sqlite3 shell, a backup
// tool): reads go on, every write waits for it.
const QString kReading = QStringLiteral("BEGIN; SELECT count(*) FROM projects;");
const QString kWriting = QStringLiteral("BEGIN EXCLUSIVE;");

StorageLocations locationsIn(const QString& folder)
{
    return StorageLocations{folder, folder + QStringLiteral("/fallback")};
}

QString databaseIn(const QString& folder)
{
    return locationsIn(folder).databasePath();
}

// What a data folder's database holds, read on a new connection as a new launch would.
class Database {
public:
    explicit Database(const QString& folder)
        : m_repository(std::make_shared<SQLiteDatabase>(databaseIn(folder)), locationsIn(folder).mediaFolder())
    {
    }
    StudioSnapshot snapshot(const QString& projectId) { return m_repository.load(projectId).second; }
    Project project(const QString& projectId) { return m_repository.load(projectId).first; }
    std::optional<QString> title(const std::pair<QString, QString>& target)
    {
        return m_repository.labelOverride(target.first, kEnglish, target.second);
    }
    QStringList projectIds()
    {
        QStringList ids;
        for (const ProjectSummary& project : m_repository.fetchProjectList().second)
            ids.append(project.id);
        return ids;
    }
    // The text asset the project's section links.
    std::optional<QString> linkedAsset(const QString& projectId, SaveSection section)
    {
        return m_repository.linkedAssetID(projectId, toRaw(section));
    }
    // The project whose text the project's biography is.
    std::optional<QString> biographyOwner(const QString& projectId) { return textOwner(projectId, SaveSection::bio); }
    // The project whose text (or CV) the project's section is.
    std::optional<QString> textOwner(const QString& projectId, SaveSection section)
    {
        return m_repository.linkedAssetOwnerProjectID(projectId, toRaw(section));
    }

private:
    SQLiteSnapshotRepository m_repository;
};

QStringList entryTitles(const QList<CVEntry>& entries)
{
    QStringList titles;
    for (const CVEntry& entry : entries)
        titles.append(entry.value(QStringLiteral("title")));
    return titles;
}

CVEntry cvEntry(const QString& title)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("year"), QStringLiteral("2020")}};
}

std::optional<Artwork> artworkIn(const StudioSnapshot& snapshot, const QString& id)
{
    for (const Artwork& artwork : snapshot.artworks.images) {
        if (artwork.id == id)
            return artwork;
    }
    return std::nullopt;
}

QString artworkTitle(const StudioSnapshot& snapshot, const QString& id)
{
    const std::optional<Artwork> artwork = artworkIn(snapshot, id);
    return artwork ? artwork->title : QStringLiteral("<no artwork>");
}

// The kept file of a data folder.
QString keptIn(const QString& folder)
{
    return unwrittenSavesPath(locationsIn(folder).mediaFolder());
}

// A web CV file whose CV has one solo exhibition, `title`.
QByteArray webCVWithExhibition(const QString& title)
{
    return test::webCVFile(
        QStringLiteral("{}"),
        test::webCVObject({{QStringLiteral("soloExhibitions"),
                            QStringLiteral(R"([{"year":"2021","title":"%1"}])").arg(title)}}));
}

// Imports the web CV file into the open project, replacing its CV and keeping its details;
// null when it went through.
std::exception_ptr importWebCV(AppStore& store, const QByteArray& file)
{
    std::exception_ptr error;
    bool finished = false;
    try {
        const WebCVPreparedImport prepared = store.webCVImports().prepareWebCVImport(file);
        store.webCVImports().applyWebCVImport(prepared, WebCVImportChoice::keep, WebCVImportChoice::replace,
                                              [&](std::exception_ptr e) {
                                                  error = e;
                                                  finished = true;
                                              });
    } catch (...) {
        return std::current_exception();
    }
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    return error;
}

// A program on a real data folder whose delays run on a manual clock, with the roads the tests
// take to share things between its projects.
class Studio {
public:
    QString newProject(const QString& name)
    {
        EXPECT_TRUE(store->createProject(name));
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return store->project().id;
    }
    void open(const QString& projectId)
    {
        ASSERT_TRUE(store->openProject(projectId));
        ASSERT_EQ(store->project().id, projectId);
    }
    void settle() { ASSERT_TRUE(waitForSavesToSettle(*store)); }
    // Opens the project while writes are refused: the writes that the opening sends of the
    // project left are refused too before the lock is let go.
    void openWhileRefused(const QString& projectId)
    {
        ASSERT_NO_FATAL_FAILURE(open(projectId));
        settle();
    }

    // The open project's biography becomes `owner`'s text.
    void reuseBiographyOf(const QString& owner) { reuseTextOf(SaveSection::bio, owner, false); }
    // The open project's biography or statement becomes `owner`'s (`now`: without waiting for
    // the link to be stored).
    void reuseTextOf(SaveSection section, const QString& owner, bool now)
    {
        bool linked = false;
        ASSERT_TRUE(waitUntil([&] {
            const QList<ReusableTextAsset> offered =
                section == SaveSection::bio ? store->reusableBiographyAssets() : store->reusableStatementAssets();
            for (const ReusableTextAsset& asset : offered) {
                if (asset.sourceProjectId == owner)
                    linked = store->reuseTextAsset(section, asset);
            }
            return linked;
        }));
        if (!now)
            settle();
    }
    // The open project's CV becomes `owner`'s.
    void reuseCVOf(const QString& owner)
    {
        bool linked = false;
        ASSERT_TRUE(waitUntil([&] {
            for (const ReusableCVAsset& asset : store->reusableCVAssets()) {
                if (asset.sourceProjectId == owner)
                    linked = store->reuseCVAsset(asset);
            }
            return linked;
        }));
        settle();
    }
    // An artwork with an image in the open project, titled `title`: its id (empty when none).
    QString addArtwork(const QString& title)
    {
        const qsizetype before = store->snapshot().artworks.images.size();
        EXPECT_TRUE(test::runAndWait(
            [&](auto done) { store->addArtworkImageData({test::makeImage(40, 30, ".png")}, done); }));
        if (store->snapshot().artworks.images.size() != before + 1) {
            ADD_FAILURE() << "the artwork was not added";
            return {};
        }
        const QString id = store->snapshot().artworks.images.last().id;
        setArtworkTitle(id, title);
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return id;
    }
    // The artwork `id` of another project, added to the open one from the library.
    void addFromLibrary(const QString& id)
    {
        ASSERT_NO_FATAL_FAILURE(addFrom(library(), id));
        settle();
    }
    // The library list as it is read now.
    QList<ReusableArtworkAsset> library()
    {
        Task<QList<ReusableArtworkAsset>> library = store->libraryArtworks();
        EXPECT_TRUE(waitUntil([&] { return library.isFinished(); }));
        EXPECT_TRUE(library.result());
        return library.result().value_or(QList<ReusableArtworkAsset>{});
    }
    // The artwork `id`, added to the open project from `list`.
    void addFrom(const QList<ReusableArtworkAsset>& list, const QString& id)
    {
        std::optional<ReusableArtworkAsset> offered;
        for (const ReusableArtworkAsset& asset : list) {
            if (asset.artwork.id == id)
                offered = asset;
        }
        ASSERT_TRUE(offered) << "the library does not offer the artwork";
        ASSERT_GE(store->addArtworksFromLibrary({*offered}), 1);
    }
    void setArtworkTitle(const QString& id, const QString& title)
    {
        store->updateArtwork(id, [&](Artwork& a) { a.title = title; });
    }
    void addCvEntry(const QString& title) { store->addCvEntry(CVSectionKey::education, cvEntry(title)); }

    // Writes give up soon beside another program's lock: the refusal comes within the test's
    // patience, and the change waits for its retry, which comes only when the clock is moved.
    void refuseWritesSoon() { env.repository->limitWaitForOtherPrograms(200); }
    // Another program that reads the database until it is let go: every write waits for it.
    std::unique_ptr<DatabaseHolder> otherProgramReads()
    {
        auto reader = std::make_unique<DatabaseHolder>(databasePath(), kReading);
        EXPECT_TRUE(reader->holds()) << reader->failure().toStdString();
        return reader;
    }
    // Another program that holds the database for writing until it is let go (the sqlite3
    // shell's BEGIN IMMEDIATE): reads go on, every write waits for it.
    std::unique_ptr<DatabaseHolder> otherProgramWrites()
    {
        auto writer = std::make_unique<DatabaseHolder>(databasePath(), QStringLiteral("BEGIN IMMEDIATE;"));
        EXPECT_TRUE(writer->holds()) << writer->failure().toStdString();
        return writer;
    }
    // The changes made wait out their delay, are refused and kept for the next start.
    void waitForRefusal()
    {
        settle();
        ASSERT_TRUE(QFileInfo::exists(keptIn(env.dir.path()))) << "nothing was refused and kept";
    }
    // Time passes until everything unwritten is written (the kept file goes with it).
    void retryUntilWritten()
    {
        ASSERT_TRUE(waitUntil([&] {
            if (!QFileInfo::exists(keptIn(env.dir.path())))
                return true;
            env.clock->advance(61);  // past the longest delay of a retry
            return false;
        }));
        settle();
    }

    QString databasePath() const { return databaseIn(env.dir.path()); }
    Database database() const { return Database(env.dir.path()); }

    // The data folder as a kill at this instant leaves it, and the next start run on it;
    // `keeps`: something unwritten is kept at the kill.
    std::unique_ptr<QTemporaryDir> killAndStart(bool keeps = true)
    {
        settle();
        store->saves().drainSaveQueue();
        probe(store->saves()).keptFileQueue().sync([] {});
        auto copy = std::make_unique<QTemporaryDir>();
        copyFolder(env.dir.path(), copy->path());
        if (keeps)
            EXPECT_TRUE(QFileInfo::exists(keptIn(copy->path()))) << "nothing was kept at the kill";
        BootedAppStore next = bootAppStore(locationsIn(copy->path()), *env.defaults);
        EXPECT_FALSE(next.storage.keptSavesSetAside);
        EXPECT_FALSE(next.store->errorToast());
        return copy;
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
};

// --- Section titles ------------------------------------------------------------------------------

// Another program's lock that keeps everyone out, taken on a connection of this process or by
// another process.
class WriteLock {
public:
    WriteLock(const QString& databasePath, bool otherProcess)
    {
        if (otherProcess) {
            m_holder = std::make_unique<DatabaseHolder>(databasePath, kWriting);
            m_holds = m_holder->holds();
            return;
        }
        m_connection = std::make_unique<SQLiteDatabase>(databasePath);
        m_connection->exec(kWriting);
        m_holds = true;
    }
    ~WriteLock() { letGo(); }
    bool holds() const { return m_holds; }
    bool letGo()
    {
        if (!std::exchange(m_holds, false))
            return true;
        if (m_holder)
            return m_holder->letGo();
        m_connection->exec(QStringLiteral("COMMIT;"));
        m_connection.reset();
        return true;
    }

private:
    std::unique_ptr<DatabaseHolder> m_holder;
    std::unique_ptr<SQLiteDatabase> m_connection;
    bool m_holds = false;
};

// A title refused beside another program's lock and kept, then another title (of other keys)
// stored once the lock is let go, and a kill before the first one's retry: the next start
// stores the first title too.
TEST(SharedRecordsTitles, ATitleKeptBesideALockOutlivesAnotherTitleStoredBeforeItsRetry)
{
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "the lock of another process" : "the lock of another connection");
        Studio studio;
        studio.newProject(QStringLiteral("Alpha"));
        studio.refuseWritesSoon();
        AppStore& store = *studio.store;
        const QString kept = QStringLiteral("A life in paint");
        const QString later = QStringLiteral("Why I paint");
        {
            WriteLock lock(studio.databasePath(), otherProcess);
            ASSERT_TRUE(lock.holds());
            ASSERT_TRUE(store.writeSectionTitle(kBiographyTitle, kEnglish, kept));
            // The second title's write comes once the first one was refused and the lock let go.
            test::HeldSaveQueue held(store);
            ASSERT_TRUE(store.writeSectionTitle(kStatementTitle, kEnglish, later));
            // On the save road's own record: a message may come first from another read the
            // lock refused (the list of projects brought up to date after the create).
            ASSERT_TRUE(waitUntil([&] {
                const auto& changes = probe(store.saves()).unwrittenChanges();
                return std::any_of(changes.cbegin(), changes.cend(),
                                   [](const PendingChange& c) { return c.failed && !c.labels.isEmpty(); });
            })) << "the title was not refused";
            ASSERT_TRUE(lock.letGo());
        }
        studio.settle();
        {
            Database stored = studio.database();
            ASSERT_EQ(stored.title(kStatementTitle.first()), later);
            ASSERT_NE(stored.title(kBiographyTitle.first()), kept) << "the first title was written before the kill";
        }

        const std::unique_ptr<QTemporaryDir> started = studio.killAndStart();
        Database after(started->path());
        for (const auto& target : kBiographyTitle)
            EXPECT_EQ(after.title(target), kept) << target.second.toStdString() << ": the kept title was dropped";
        for (const auto& target : kStatementTitle)
            EXPECT_EQ(after.title(target), later) << target.second.toStdString();
    }
}

// --- A CV that a web CV import gives a copy of its own -------------------------------------------

// User reuses Owner's CV. Owner's CV edit is refused beside another program's lock and kept;
// once the lock is let go, a web CV import in User gives User a CV of its own; a kill before
// Owner's retry: the next start stores Owner's edit in Owner's CV.
TEST(SharedRecordsCV, AnImportThatCopiesASharedCVLeavesTheOtherProjectsKeptEditToTheNextStart)
{
    Studio studio;
    AppStore& store = *studio.store;
    const QString owner = studio.newProject(QStringLiteral("Owner"));
    studio.addCvEntry(QStringLiteral("Owner's first"));
    const QString user = studio.newProject(QStringLiteral("User"));
    ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner));
    ASSERT_EQ(entryTitles(store.snapshot().cv.education), QStringList{QStringLiteral("Owner's first")});

    studio.refuseWritesSoon();
    {
        const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
        ASSERT_NO_FATAL_FAILURE(studio.open(owner));
        studio.addCvEntry(QStringLiteral("Owner's kept"));
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(user));
        ASSERT_TRUE(reader->letGo());
    }
    ASSERT_FALSE(importWebCV(store, webCVWithExhibition(QStringLiteral("Imported show"))));
    studio.settle();
    ASSERT_FALSE(entryTitles(studio.database().snapshot(owner).cv.education).contains(QStringLiteral("Owner's kept")))
        << "Owner's edit was written before the kill";

    const std::unique_ptr<QTemporaryDir> started = studio.killAndStart();
    Database after(started->path());
    EXPECT_EQ(entryTitles(after.snapshot(owner).cv.education),
              (QStringList{QStringLiteral("Owner's first"), QStringLiteral("Owner's kept")}))
        << "Owner's kept CV edit was dropped";
    const CVData userCV = after.snapshot(user).cv;
    EXPECT_EQ(entryTitles(userCV.soloExhibitions), QStringList{QStringLiteral("Imported show")});
    EXPECT_FALSE(entryTitles(userCV.education).contains(QStringLiteral("Owner's kept")));
}

// User reuses Owner's CV and edits it; a web CV import in User gives User a CV of its own.
// User's next CV edit goes into that copy and leaves Owner's CV as it was: written at once,
// or kept beside another program's lock and written by the next start after a kill.
TEST(SharedRecordsCV, AfterAnImportCopiedASharedCVTheProjectsEditsGoIntoItsOwnCopy)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "kept beside a lock, stored by the next start" : "written at once");
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        studio.addCvEntry(QStringLiteral("Owner's entry"));
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner));
        studio.addCvEntry(QStringLiteral("User's, while shared"));
        studio.settle();
        const QStringList shared{QStringLiteral("Owner's entry"), QStringLiteral("User's, while shared")};
        ASSERT_EQ(entryTitles(studio.database().snapshot(owner).cv.education), shared);

        ASSERT_FALSE(importWebCV(store, webCVWithExhibition(QStringLiteral("Imported show"))));
        studio.settle();
        const QString typed = QStringLiteral("User's, after the import");
        std::unique_ptr<QTemporaryDir> started;
        if (killed) {
            studio.refuseWritesSoon();
            {
                const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
                studio.addCvEntry(typed);
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_TRUE(reader->letGo());
            }
            started = studio.killAndStart();
        } else {
            studio.addCvEntry(typed);
            studio.settle();
        }
        Database after(killed ? started->path() : studio.env.dir.path());
        EXPECT_EQ(entryTitles(after.snapshot(owner).cv.education), shared) << "User's edit went into Owner's CV";
        EXPECT_TRUE(after.snapshot(owner).cv.soloExhibitions.isEmpty());
        const CVData userCV = after.snapshot(user).cv;
        EXPECT_EQ(entryTitles(userCV.soloExhibitions), QStringList{QStringLiteral("Imported show")});
        EXPECT_EQ(entryTitles(userCV.education), QStringList{typed}) << "User's own CV did not get the edit";
    }
}

// --- A biography two projects share ------------------------------------------------------------

// User reuses Owner's biography. Owner's newer text of it is refused beside another program's
// lock while User is opened, and stored by its retry once the lock is let go. A rename and a
// focus loss in User (a write of the whole project, which does not change the biography) then
// leave Owner's newer text as it is: written at once, or kept beside the lock and written by
// the next start after a kill.
TEST(SharedRecordsBiography, AWholeWriteOfAProjectLeavesTheNewerTextOfABiographyItSharesAlone)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "kept beside a lock, stored by the next start" : "written at once");
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        store.setBiography(QStringLiteral("The shared biography"));
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.reuseBiographyOf(owner));
        ASSERT_EQ(store.snapshot().biography, QStringLiteral("The shared biography"));

        studio.refuseWritesSoon();
        const QString newer = QStringLiteral("The shared biography, revised in Owner");
        {
            const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
            ASSERT_NO_FATAL_FAILURE(studio.open(owner));
            store.setBiography(newer);
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(user));
            ASSERT_TRUE(reader->letGo());
        }
        ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
        ASSERT_EQ(studio.database().snapshot(owner).biography, newer) << "Owner's retry did not store the text";

        const QString renamed = QStringLiteral("User, renamed");
        std::unique_ptr<QTemporaryDir> started;
        if (killed) {
            {
                const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
                ASSERT_TRUE(store.renameProject(renamed));
                store.flushPendingSaves(true);
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_TRUE(reader->letGo());
            }
            started = studio.killAndStart();
        } else {
            ASSERT_TRUE(store.renameProject(renamed));
            store.flushPendingSaves(true);
            studio.settle();
        }
        Database after(killed ? started->path() : studio.env.dir.path());
        EXPECT_EQ(after.snapshot(owner).biography, newer) << "the older text came back";
        EXPECT_EQ(after.snapshot(user).biography, newer);
        EXPECT_EQ(after.project(user).projectName, renamed);
    }
}

// --- An artwork two projects show --------------------------------------------------------------

// User shows Owner's artwork (added from the library). User's title of it is refused beside
// another program's lock and kept while Owner is opened; once the lock is let go, Owner's newer
// title is stored. User's older title does not overwrite it: at the retry, or at the next start
// after a kill before the retry.
TEST(SharedRecordsArtwork, AnOlderKeptTitleOfASharedArtworkDoesNotOverwriteTheNewerOne)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "a kill before the retry, and the next start" : "the retry");
        Studio studio;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        const QString artwork = studio.addArtwork(QStringLiteral("First title"));
        ASSERT_FALSE(artwork.isEmpty());
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));

        studio.refuseWritesSoon();
        {
            const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
            studio.setArtworkTitle(artwork, QStringLiteral("User's older title"));
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(owner));
            ASSERT_TRUE(reader->letGo());
        }
        const QString newer = QStringLiteral("Owner's newer title");
        studio.setArtworkTitle(artwork, newer);
        studio.settle();
        ASSERT_EQ(artworkTitle(studio.database().snapshot(owner), artwork), newer) << "Owner's title was not stored";
        ASSERT_TRUE(QFileInfo::exists(keptIn(studio.env.dir.path()))) << "User's title was written already";

        std::unique_ptr<QTemporaryDir> started;
        if (killed)
            started = studio.killAndStart();
        else
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
        Database after(killed ? started->path() : studio.env.dir.path());
        EXPECT_EQ(artworkTitle(after.snapshot(owner), artwork), newer) << "the older title came back";
        EXPECT_EQ(artworkTitle(after.snapshot(user), artwork), newer);
    }
}

// --- Opening a project within an edit's delay -------------------------------------------------

enum class Shared { biography, cv, artwork };

// Owner's biography, CV and artwork, which User shows too. An edit of one of them in one project,
// and the other project opened at once (the edit still waits out its delay): the opened project
// shows the edit, and its own next edit of the same thing is made on it, so both are stored.
TEST(SharedRecordsOpening, AProjectOpenedWithinTheDelayOfAnEditOfWhatItSharesShowsItAndKeepsIt)
{
    for (const Shared shared : {Shared::biography, Shared::cv, Shared::artwork}) {
        for (const bool fromOwner : {true, false}) {
            const char* thing = shared == Shared::biography ? "the biography" : shared == Shared::cv ? "the CV" : "the artwork";
            SCOPED_TRACE(std::string(thing) + (fromOwner ? ", edited in Owner" : ", edited in User"));
            Studio studio;
            AppStore& store = *studio.store;
            const QString owner = studio.newProject(QStringLiteral("Owner"));
            store.setBiography(QStringLiteral("The shared biography"));
            studio.addCvEntry(QStringLiteral("Owner's entry"));
            const QString artwork = studio.addArtwork(QStringLiteral("First title"));
            ASSERT_FALSE(artwork.isEmpty());
            const QString user = studio.newProject(QStringLiteral("User"));
            ASSERT_NO_FATAL_FAILURE(studio.reuseBiographyOf(owner));
            ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner));
            ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));

            const QString first = fromOwner ? owner : user;
            const QString second = fromOwner ? user : owner;
            if (store.project().id != first) {
                ASSERT_NO_FATAL_FAILURE(studio.open(first));
            }
            const QString edited = QStringLiteral("Edited first");
            switch (shared) {
            case Shared::biography: store.setBiography(edited); break;
            case Shared::cv: studio.addCvEntry(edited); break;
            case Shared::artwork: studio.setArtworkTitle(artwork, edited); break;
            }
            // The clock has not moved: the edit still waits out its delay.
            ASSERT_NO_FATAL_FAILURE(studio.open(second));
            const StudioSnapshot shown = store.snapshot();
            switch (shared) {
            case Shared::biography:
                EXPECT_EQ(shown.biography, edited) << "the opened project does not show the edit";
                store.setBiography(shown.biography + QStringLiteral(", then more"));
                break;
            case Shared::cv:
                EXPECT_TRUE(entryTitles(shown.cv.education).contains(edited)) << "the opened project does not show the edit";
                studio.addCvEntry(QStringLiteral("Edited second"));
                break;
            case Shared::artwork:
                EXPECT_EQ(artworkTitle(shown, artwork), edited) << "the opened project does not show the edit";
                store.updateArtwork(artwork, [](Artwork& a) { a.year = QStringLiteral("1999"); });
                break;
            }
            studio.settle();

            Database after = studio.database();
            for (const QString& project : {owner, user}) {
                SCOPED_TRACE(project == owner ? "as Owner reads it" : "as User reads it");
                const StudioSnapshot stored = after.snapshot(project);
                switch (shared) {
                case Shared::biography:
                    EXPECT_EQ(stored.biography, edited + QStringLiteral(", then more"));
                    break;
                case Shared::cv:
                    EXPECT_EQ(entryTitles(stored.cv.education),
                              (QStringList{QStringLiteral("Owner's entry"), edited, QStringLiteral("Edited second")}));
                    break;
                case Shared::artwork: {
                    const std::optional<Artwork> stored = artworkIn(after.snapshot(project), artwork);
                    ASSERT_TRUE(stored);
                    EXPECT_EQ(stored->title, edited);
                    EXPECT_EQ(stored->year, QStringLiteral("1999"));
                    break;
                }
                }
            }
        }
    }
}

// --- A stamp is the age of a value -------------------------------------------------------------

// Sets and reads the text of what User and Owner share: the biography, the CV (the title of its
// last education entry) or the artwork.
struct SharedValue {
    Shared shared;
    Studio& studio;
    QString artwork;

    void set(const QString& text) const
    {
        switch (shared) {
        case Shared::biography: studio.store->setBiography(text); break;
        case Shared::cv: studio.addCvEntry(text); break;
        case Shared::artwork: studio.setArtworkTitle(artwork, text); break;
        }
    }
    QString in(const StudioSnapshot& snapshot) const
    {
        switch (shared) {
        case Shared::biography: return snapshot.biography;
        case Shared::cv: return snapshot.cv.education.isEmpty() ? QString() : entryTitles(snapshot.cv.education).last();
        case Shared::artwork: return artworkTitle(snapshot, artwork);
        }
        return {};
    }
    const char* name() const
    {
        return shared == Shared::biography ? "the biography" : shared == Shared::cv ? "the CV" : "the artwork";
    }
};

// Owner with a biography, a CV and an artwork; User, open, reusing the first two and showing
// the artwork. Returns the artwork's id.
QString ownerAndUser(Studio& studio, QString& owner, QString& user)
{
    owner = studio.newProject(QStringLiteral("Owner"));
    studio.store->setBiography(QStringLiteral("The shared biography"));
    studio.addCvEntry(QStringLiteral("The first entry"));
    const QString artwork = studio.addArtwork(QStringLiteral("First title"));
    user = studio.newProject(QStringLiteral("User"));
    studio.reuseBiographyOf(owner);
    studio.reuseCVOf(owner);
    studio.addFromLibrary(artwork);
    return artwork;
}

// Both projects hold `text` of what they share, in the folder the retry wrote or the start after
// a kill.
void expectBothHold(const QString& folder, const SharedValue& value, const QString& owner, const QString& user,
                    const QString& text)
{
    Database after(folder);
    EXPECT_EQ(value.in(after.snapshot(owner)), text) << "Owner";
    EXPECT_EQ(value.in(after.snapshot(user)), text) << "User";
}

// User's edit of what it shares with Owner waits beside another program's write lock; Owner's
// newer edit of it waits too; User is opened again and the window loses the focus. User shows
// Owner's edit, and once the lock is let go (at the retry, or at the start after a kill) both
// projects hold it: the older edit, shown no more, is not stored over it.
TEST(SharedRecordsAges, AProjectReopenedShowsTheNewerEditOfWhatItSharesAndAFocusLossKeepsIt)
{
    for (const Shared shared : {Shared::biography, Shared::artwork}) {
        for (const bool killed : {false, true}) {
            Studio studio;
            QString owner, user;
            const SharedValue value{shared, studio, ownerAndUser(studio, owner, user)};
            SCOPED_TRACE(std::string(value.name()) + (killed ? ", a kill and the next start" : ", the retry"));
            studio.refuseWritesSoon();
            std::unique_ptr<QTemporaryDir> started;
            {
                const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
                value.set(QStringLiteral("User's older edit"));
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(owner));
                value.set(QStringLiteral("Owner's newer edit"));
                ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(user));
                EXPECT_EQ(value.in(studio.store->snapshot()), QStringLiteral("Owner's newer edit"))
                    << "the reopened project shows its older edit";
                studio.store->flushPendingSaves(true);
                studio.settle();
                if (killed)
                    started = studio.killAndStart();
                ASSERT_TRUE(writer->letGo());
            }
            if (!killed)
                ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            expectBothHold(killed ? started->path() : studio.env.dir.path(), value, owner, user,
                           QStringLiteral("Owner's newer edit"));
        }
    }
}

// Owner's edit waits for its retry (another program's lock, let go since); meanwhile User takes
// the record in: reuses Owner's biography or CV, or adds Owner's artwork from the library. User
// shows Owner's edit, and the edit is stored: at the retry, or at the start after a kill. The
// value taken in is not stored over it.
TEST(SharedRecordsAges, ARecordTakenInWhileItsOwnersEditWaitsShowsTheEditAndKeepsIt)
{
    for (const Shared shared : {Shared::biography, Shared::cv, Shared::artwork}) {
        for (const bool killed : {false, true}) {
            Studio studio;
            const QString owner = studio.newProject(QStringLiteral("Owner"));
            studio.store->setBiography(QStringLiteral("The shared biography"));
            studio.addCvEntry(QStringLiteral("The first entry"));
            const SharedValue value{shared, studio, studio.addArtwork(QStringLiteral("First title"))};
            const QString user = studio.newProject(QStringLiteral("User"));
            SCOPED_TRACE(std::string(value.name()) + (killed ? ", a kill and the next start" : ", the retry"));
            studio.refuseWritesSoon();
            {
                const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
                ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(owner));
                value.set(QStringLiteral("Owner's edit"));
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(user));
                ASSERT_TRUE(writer->letGo());
            }
            // Within the retry's delay: the clock has not moved.
            switch (shared) {
            case Shared::biography: ASSERT_NO_FATAL_FAILURE(studio.reuseBiographyOf(owner)); break;
            case Shared::cv: ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner)); break;
            case Shared::artwork: ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(value.artwork)); break;
            }
            EXPECT_EQ(value.in(studio.store->snapshot()), QStringLiteral("Owner's edit")) << "User shows the older value";
            std::unique_ptr<QTemporaryDir> started;
            if (killed)
                started = studio.killAndStart();
            else
                ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            expectBothHold(killed ? started->path() : studio.env.dir.path(), value, owner, user,
                           QStringLiteral("Owner's edit"));
        }
    }
}

// User retitles the artwork it shows from Owner's library, then imports a package of Owner's
// that holds the same artwork, within the title's save delay or once its write, refused beside a
// lock, waits for its retry: the import takes the stored artwork in and leaves the new title alone.
TEST(SharedRecordsAges, AnImportThatTakesInAStoredArtworkLeavesItsNewerTitleAlone)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the title refused beside a lock, let go since" : "within the title's save delay");
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        const QString artwork = studio.addArtwork(QStringLiteral("First title"));
        const std::optional<QByteArray> package = store.exports().exportProjectPackage();
        ASSERT_TRUE(package);
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));
        const QString retitled = QStringLiteral("Retitled in User");
        if (refused) {
            studio.refuseWritesSoon();
            const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            studio.setArtworkTitle(artwork, retitled);
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_TRUE(writer->letGo());
        } else {
            studio.setArtworkTitle(artwork, retitled);
        }
        Task<bool> road = store.imports().importProjectPackage(*package);
        ASSERT_TRUE(waitUntil([&] { return road.isFinished(); }));
        ASSERT_EQ(road.result(), std::optional(true));
        const QString imported = store.project().id;
        ASSERT_NE(imported, user);
        ASSERT_TRUE(artworkIn(store.snapshot(), artwork)) << "the import did not take the stored artwork in";
        if (refused)
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
        studio.settle();
        Database after = studio.database();
        for (const QString& project : {owner, user, imported})
            EXPECT_EQ(artworkTitle(after.snapshot(project), artwork), retitled);
    }
}

// User is deleted within the save delay of its edit of what Owner shows too, or while that edit
// waits for its retry (another program's lock, let go since): Owner keeps the edit.
TEST(SharedRecordsAges, ADeletedProjectsEditOfWhatAnotherShowsIsKept)
{
    for (const Shared shared : {Shared::biography, Shared::artwork}) {
        for (const bool refused : {false, true}) {
            Studio studio;
            QString owner, user;
            const SharedValue value{shared, studio, ownerAndUser(studio, owner, user)};
            SCOPED_TRACE(std::string(value.name()) + (refused ? ", refused beside a lock, let go since" : ", within its delay"));
            const QString edit = QStringLiteral("Edited in User");
            if (refused) {
                studio.refuseWritesSoon();
                const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
                value.set(edit);
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_TRUE(writer->letGo());
            } else {
                value.set(edit);
            }
            ASSERT_TRUE(studio.store->deleteCurrentProject());
            studio.settle();
            ASSERT_NO_FATAL_FAILURE(studio.open(owner));
            EXPECT_EQ(value.in(studio.store->snapshot()), edit);
            EXPECT_EQ(value.in(studio.database().snapshot(owner)), edit);
        }
    }
}

// User's edit of what Owner shows too is refused beside another program's lock; its retry is on
// its way, meets the lock again, and User is deleted meanwhile: the lock is let go just after
// the retry gave up and before the delete runs, or held through the delete. The delete is
// refused and User stays; the edit is stored at its next retry, or at the start after a kill,
// and the delete that follows goes through with Owner holding the edit.
TEST(SharedRecordsAges, ADeleteWhoseProjectsEditCouldNotBeWrittenIsRefusedAndTheEditKept)
{
    for (const Shared shared : {Shared::biography, Shared::artwork}) {
        for (const bool letGoBeforeDelete : {true, false}) {
            Studio studio;
            AppStore& store = *studio.store;
            QString owner, user;
            const SharedValue value{shared, studio, ownerAndUser(studio, owner, user)};
            SCOPED_TRACE(std::string(value.name())
                         + (letGoBeforeDelete ? ", the lock let go before the delete runs" : ", the lock held through it"));
            const QString edit = QStringLiteral("Edited in User");
            studio.refuseWritesSoon();
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            value.set(edit);
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            studio.env.clock->advance(61);  // the retry goes, and waits for the lock
            ASSERT_TRUE(probe(store.saves()).activeSaveOperations() > 0);
            if (letGoBeforeDelete) {
                // Behind the retry on the save queue, ahead of the delete: the retry has given up.
                const auto released = std::make_shared<std::promise<void>>();
                probe(store.saves()).saveQueue().async([&writer, released] {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [&writer, released] {
                            EXPECT_TRUE(writer->letGo());
                            released->set_value();
                        },
                        Qt::QueuedConnection);
                    released->get_future().wait();
                });
            }
            EXPECT_FALSE(store.deleteCurrentProject()) << "the delete went through without the edit";
            EXPECT_EQ(store.project().id, user);
            ASSERT_TRUE(store.errorToast());
            EXPECT_EQ(store.errorToast()->text.in(QStringLiteral("en")), localizedString(QStringLiteral("storage.database.busy.refused"), kEnglish));
            ASSERT_TRUE(writer->letGo());
            writer.reset();
            studio.settle();

            const std::unique_ptr<QTemporaryDir> started = studio.killAndStart();
            expectBothHold(started->path(), value, owner, user, edit);
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            ASSERT_TRUE(store.deleteCurrentProject());
            studio.settle();
            ASSERT_NO_FATAL_FAILURE(studio.open(owner));
            EXPECT_EQ(value.in(store.snapshot()), edit);
            EXPECT_EQ(value.in(studio.database().snapshot(owner)), edit);
        }
    }
}

// User's edit of what Owner shows too waits out its delay beside another program's lock, and
// User is deleted: the delete sends the edit, which is refused, so the delete is refused too.
// The kept file's write is stalled (as behind a slow disk) until the refusal is under way; the
// refusal is said only once the file holds the edit, and a kill right after it loses nothing.
TEST(SharedRecordsAges, ADeletesRefusalIsSaidOnceTheKeptFileHoldsTheEdit)
{
    for (const Shared shared : {Shared::biography, Shared::artwork}) {
        Studio studio;
        AppStore& store = *studio.store;
        QString owner, user;
        const SharedValue value{shared, studio, ownerAndUser(studio, owner, user)};
        SCOPED_TRACE(value.name());
        const QString edit = QStringLiteral("Edited in User");
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        value.set(edit);

        std::promise<void> stall;
        probe(store.saves()).keptFileQueue().async([stalled = stall.get_future().share()] { stalled.wait(); });
        bool stalling = true;
        const auto release = [&] {
            if (std::exchange(stalling, false))
                stall.set_value();
        };
        const auto unstall = qScopeGuard(release);
        // The stall ends once the edit's write was refused, while the delete is still under way.
        bool releasedInTime = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QList<PendingChange>& changes = probe(store.saves()).unwrittenChanges();
            if (!stalling || std::none_of(changes.cbegin(), changes.cend(), [&](const PendingChange& c) {
                    return c.projectId == user && c.failed;
                }))
                return;
            EXPECT_FALSE(store.errorToast()) << "said before the kept file's write could run";
            releasedInTime = true;
            release();
        });
        watch.start();
        const bool deleted = store.deleteCurrentProject();
        // A kill as the artist reads the refusal.
        QTemporaryDir killed;
        copyFolder(studio.env.dir.path(), killed.path());
        watch.stop();
        release();
        EXPECT_FALSE(deleted);
        ASSERT_TRUE(store.errorToast());
        EXPECT_EQ(store.errorToast()->text.in(QStringLiteral("en")), localizedString(QStringLiteral("storage.database.busy.refused"), kEnglish));
        EXPECT_TRUE(releasedInTime) << "the refusal was said while the kept file's write was stalled";

        BootedAppStore next = bootAppStore(locationsIn(killed.path()), *studio.env.defaults);
        EXPECT_FALSE(next.storage.keptSavesSetAside);
        expectBothHold(killed.path(), value, owner, user, edit);
        ASSERT_TRUE(writer->letGo());
    }
}

// --- A change carries what was edited ------------------------------------------------------------

enum class Wait { delay, retry, kill };

const char* describeWait(Wait wait)
{
    switch (wait) {
    case Wait::delay: return "within the save delay";
    case Wait::retry: return "refused beside a lock, let go since, then the retry";
    case Wait::kill: return "refused beside a lock, then a kill and the next start";
    }
    return "";
}

// What holds the folder to check: the retry wrote it, or the start after a kill ran on a copy.
QString settledFolder(Studio& studio, Wait wait, std::unique_ptr<QTemporaryDir>& started)
{
    if (wait == Wait::kill) {
        started = studio.killAndStart();
        return started->path();
    }
    if (wait == Wait::retry)
        studio.retryUntilWritten();
    studio.settle();
    return studio.env.dir.path();
}

// User renames the artwork it shows from Owner's library, then removes it from User: within the
// rename's save delay, or while the rename waits for its retry (the lock let go before the
// removal), or with both refused beside the lock until a kill; and the window loses the focus
// after the removal (a write of the whole project), or not. Owner gets the new title.
TEST(SharedRecordsEdits, ARenameOfASharedArtworkOutlivesItsRemovalFromTheProject)
{
    for (const auto& [wait, focusLost] : {std::pair{Wait::delay, false}, std::pair{Wait::delay, true},
                                          std::pair{Wait::retry, false}, std::pair{Wait::retry, true},
                                          std::pair{Wait::kill, false}, std::pair{Wait::kill, true}}) {
        SCOPED_TRACE(std::string(describeWait(wait)) + (focusLost ? ", the focus lost after the removal" : ""));
        Studio studio;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        const QString artwork = studio.addArtwork(QStringLiteral("First title"));
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));
        const QString renamed = QStringLiteral("Renamed in User");
        std::unique_ptr<QTemporaryDir> started;
        QString folder;
        if (wait == Wait::delay) {
            studio.setArtworkTitle(artwork, renamed);
            studio.store->deleteArtwork(artwork);
            if (focusLost)
                studio.store->flushPendingSaves(true);
            folder = settledFolder(studio, wait, started);
        } else {
            studio.refuseWritesSoon();
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            studio.setArtworkTitle(artwork, renamed);
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            if (wait == Wait::retry)
                ASSERT_TRUE(writer->letGo());
            studio.store->deleteArtwork(artwork);
            if (focusLost)
                studio.store->flushPendingSaves(true);
            studio.settle();
            folder = settledFolder(studio, wait, started);
        }
        Database after(folder);
        EXPECT_EQ(artworkTitle(after.snapshot(owner), artwork), renamed) << "the removal dropped the rename";
        EXPECT_FALSE(artworkIn(after.snapshot(user), artwork)) << "the removal was not stored";
    }
}

// Owner's rename of its artwork and User's year edit of it (shown from Owner's library) are
// refused beside another program's lock; the window loses the focus (a write of User whole,
// refused too) and User removes the artwork; then the lock is let go and the writes are
// retried, or a kill comes first. The year reaches the artwork with the rename; the removal
// is stored.
TEST(SharedRecordsEdits, AYearEditRefusedWithTheWholeProjectReachesAnArtworkRemovedSince)
{
    for (const Wait wait : {Wait::retry, Wait::kill}) {
        SCOPED_TRACE(describeWait(wait));
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        const QString artwork = studio.addArtwork(QStringLiteral("First title"));
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));
        const QString renamed = QStringLiteral("Renamed in Owner");
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(owner));
        studio.setArtworkTitle(artwork, renamed);
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(user));
        store.updateArtwork(artwork, [](Artwork& a) { a.year = QStringLiteral("1999"); });
        studio.settle();
        store.flushPendingSaves(true);
        studio.settle();
        store.deleteArtwork(artwork);
        studio.settle();
        if (wait == Wait::retry)
            ASSERT_TRUE(writer->letGo());

        std::unique_ptr<QTemporaryDir> started;
        Database after(settledFolder(studio, wait, started));
        const std::optional<Artwork> row = artworkIn(after.snapshot(owner), artwork);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->year, QStringLiteral("1999")) << "the year edit did not reach the artwork";
        EXPECT_EQ(row->title, renamed);
        EXPECT_FALSE(artworkIn(after.snapshot(user), artwork)) << "the removal was not stored";
    }
}

// User's year edit of the artwork it shows from Owner's library is refused beside another
// program's lock; its retry goes, and the lock is let go just after the retry gave up, while
// User's removal of the artwork waits behind it and is written. The next retry brings the year
// to the artwork, and does not take it back into User.
TEST(SharedRecordsEdits, AnEditRetriedAfterTheArtworksRemovalWasWrittenDoesNotBringItBack)
{
    for (const Wait wait : {Wait::retry, Wait::kill}) {
        SCOPED_TRACE(describeWait(wait));
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        const QString artwork = studio.addArtwork(QStringLiteral("First title"));
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        store.updateArtwork(artwork, [](Artwork& a) { a.year = QStringLiteral("1999"); });
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        studio.env.clock->advance(61);  // the retry goes, and waits for the lock
        ASSERT_TRUE(probe(store.saves()).activeSaveOperations() > 0);
        // Behind the retry on the save queue, ahead of the removal's write.
        const auto released = std::make_shared<std::promise<void>>();
        probe(store.saves()).saveQueue().async([&writer, released] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&writer, released] {
                    EXPECT_TRUE(writer->letGo());
                    released->set_value();
                },
                Qt::QueuedConnection);
            released->get_future().wait();
        });
        store.deleteArtwork(artwork);
        studio.settle();
        ASSERT_FALSE(artworkIn(studio.database().snapshot(user), artwork)) << "the removal was not written";

        std::unique_ptr<QTemporaryDir> started;
        Database after(settledFolder(studio, wait, started));
        const std::optional<Artwork> row = artworkIn(after.snapshot(owner), artwork);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->year, QStringLiteral("1999")) << "the year edit did not reach the artwork";
        EXPECT_FALSE(artworkIn(after.snapshot(user), artwork)) << "the edit took the removed artwork back into User";
        EXPECT_FALSE(artworkIn(store.snapshot(), artwork));
    }
}

// User renames the artwork it shows from Owner's library; a package of Owner's that holds the
// same artwork is imported within the rename's save delay, or while it waits for its retry, and
// the imported project (which took in the artwork as stored) shows the rename and edits the
// year: both edits stay, in every project, also when a kill follows at once.
TEST(SharedRecordsEdits, AYearEditInAnImportedProjectLeavesTheRenameItDidNotShowAlone)
{
    for (const Wait wait : {Wait::delay, Wait::retry, Wait::kill}) {
        SCOPED_TRACE(describeWait(wait));
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        const QString artwork = studio.addArtwork(QStringLiteral("First title"));
        const std::optional<QByteArray> package = store.exports().exportProjectPackage();
        ASSERT_TRUE(package);
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));
        const QString renamed = QStringLiteral("Renamed in User");
        if (wait == Wait::delay) {
            studio.setArtworkTitle(artwork, renamed);
        } else {
            studio.refuseWritesSoon();
            const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            studio.setArtworkTitle(artwork, renamed);
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_TRUE(writer->letGo());
        }
        Task<bool> road = store.imports().importProjectPackage(*package);
        ASSERT_TRUE(waitUntil([&] { return road.isFinished(); }));
        ASSERT_EQ(road.result(), std::optional(true));
        const QString imported = store.project().id;
        ASSERT_TRUE(artworkIn(store.snapshot(), artwork)) << "the import did not take the stored artwork in";
        EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "the imported project shows the older title";
        store.updateArtwork(artwork, [](Artwork& a) { a.year = QStringLiteral("1999"); });
        studio.settle();
        EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed);

        // The import may have written the waiting rename first: nothing need be kept at a kill.
        std::unique_ptr<QTemporaryDir> started;
        if (wait == Wait::kill)
            started = studio.killAndStart(false);
        Database after(started ? started->path() : settledFolder(studio, wait, started));
        for (const QString& project : {owner, user, imported}) {
            const std::optional<Artwork> row = artworkIn(after.snapshot(project), artwork);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->title, renamed) << "the year edit wrote the older title back";
            EXPECT_EQ(row->year, QStringLiteral("1999"));
        }
    }
}

// Owner's rename of its artwork waits for its retry beside a reader's lock; User reads the
// library list meanwhile and keeps it; the retry stores the rename; User adds the artwork from
// the list it kept and edits its year: the rename stays.
TEST(SharedRecordsEdits, AnArtworkAddedFromALibraryListReadBeforeARenameKeepsTheRename)
{
    Studio studio;
    AppStore& store = *studio.store;
    const QString owner = studio.newProject(QStringLiteral("Owner"));
    const QString artwork = studio.addArtwork(QStringLiteral("First title"));
    const QString user = studio.newProject(QStringLiteral("User"));
    const QString renamed = QStringLiteral("Renamed in Owner");
    studio.refuseWritesSoon();
    std::optional<QList<ReusableArtworkAsset>> listed;
    {
        const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
        ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(owner));
        studio.setArtworkTitle(artwork, renamed);
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(user));
        Task<QList<ReusableArtworkAsset>> library = store.libraryArtworks();
        ASSERT_TRUE(waitUntil([&] { return library.isFinished(); }));
        listed = library.result();
        ASSERT_TRUE(reader->letGo());
    }
    ASSERT_TRUE(listed);
    ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
    ASSERT_EQ(artworkTitle(studio.database().snapshot(owner), artwork), renamed);

    std::optional<ReusableArtworkAsset> offered;
    for (const ReusableArtworkAsset& asset : *listed) {
        if (asset.artwork.id == artwork)
            offered = asset;
    }
    ASSERT_TRUE(offered);
    ASSERT_GE(store.addArtworksFromLibrary({*offered}), 1);
    studio.settle();
    EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "the project shows the listed title";
    store.updateArtwork(artwork, [](Artwork& a) { a.year = QStringLiteral("1999"); });
    studio.settle();
    EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed);
    Database after = studio.database();
    for (const QString& project : {owner, user}) {
        const std::optional<Artwork> row = artworkIn(after.snapshot(project), artwork);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title, renamed) << "the year edit wrote the listed title back";
        EXPECT_EQ(row->year, QStringLiteral("1999"));
    }
}

// --- An artwork taken back into the project that removed it ----------------------------------

// How the changes made end: the window loses the focus, the program quits, or (refused beside
// another program's lock) the lock is let go and the retry runs, or a kill and the next start.
enum class End { focusLost, quit, retry, kill };

const char* describeEnd(End end)
{
    switch (end) {
    case End::focusLost: return "the focus lost within the save delay";
    case End::quit: return "a quit within the save delay";
    case End::retry: return "refused beside a lock, let go since, then the retry";
    case End::kill: return "refused beside a lock, then a kill and the next start";
    }
    return "";
}

// The artwork is removed from the open project while the edit it waits for its retry is on
// its way beside `writer`'s lock: the lock is let go just after that retry gave up, before the
// removal's write, which goes through. The edit waits for its next retry.
// Alpha owns artwork "T0"; Beta shows it, added from the library list it read (`listed`).
struct SharedArtwork {
    QString alpha, artwork, beta;
    QList<ReusableArtworkAsset> listed;
};

void shareAnArtwork(Studio& studio, SharedArtwork& shared)
{
    shared.alpha = studio.newProject(QStringLiteral("Alpha"));
    shared.artwork = studio.addArtwork(QStringLiteral("T0"));
    shared.beta = studio.newProject(QStringLiteral("Beta"));
    shared.listed = studio.library();
    ASSERT_NO_FATAL_FAILURE(studio.addFrom(shared.listed, shared.artwork));
    studio.settle();
}

// The rename is stored in both projects of the database in `folder`.
void expectRenamedInBoth(const QString& folder, const SharedArtwork& shared, const QString& renamed)
{
    Database after(folder);
    for (const QString& project : {shared.alpha, shared.beta})
        EXPECT_EQ(artworkTitle(after.snapshot(project), shared.artwork), renamed) << "the take-back undid the rename";
}

void removeWhileTheRetryMeetsTheLock(Studio& studio, DatabaseHolder& writer, const QString& artwork)
{
    AppStore& store = *studio.store;
    studio.env.clock->advance(61);  // the retry goes, and waits for the lock
    ASSERT_TRUE(probe(store.saves()).activeSaveOperations() > 0);
    const auto released = std::make_shared<std::promise<void>>();
    probe(store.saves()).saveQueue().async([&writer, released] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&writer, released] {
                EXPECT_TRUE(writer.letGo());
                released->set_value();
            },
            Qt::QueuedConnection);
        released->get_future().wait();
    });
    store.deleteArtwork(artwork);
    studio.env.clock->advance(1);  // the removal's delay, not the next retry's
    ASSERT_TRUE(waitUntil([&] { return probe(store.saves()).activeSaveOperations() == 0; }));
    ASSERT_FALSE(artworkIn(studio.database().snapshot(store.project().id), artwork)) << "the removal was not written";
}

// Beta shows Alpha's artwork, added from the library list it read. In Beta the artwork is
// renamed, removed and taken back, from that list or from one read fresh (which offers the
// artwork back, with the rename, also while its removal waits to be written): within the
// rename's save delay, or with the writes refused beside another program's lock (the removal
// also written while the rename waits for its retry). Beta shows the rename from the take-back
// on, also once it is stored, and the rename is stored in both projects.
TEST(SharedRecordsTakeBacks, AnArtworkTakenBackIntoTheProjectThatRenamedItKeepsTheRename)
{
    struct Case {
        End end;
        bool removalStored;
        bool fresh;
    };
    for (const Case& c : {Case{End::focusLost, false, false}, Case{End::focusLost, false, true},
                          Case{End::quit, false, false}, Case{End::retry, false, false}, Case{End::retry, false, true},
                          Case{End::kill, false, false}, Case{End::retry, true, false}, Case{End::retry, true, true},
                          Case{End::kill, true, false}, Case{End::kill, true, true}}) {
        SCOPED_TRACE(std::string(describeEnd(c.end)) + (c.removalStored ? ", the removal written before the retry" : "")
                     + (c.fresh ? ", taken back from a list read fresh" : ", taken back from the list read before"));
        Studio studio;
        AppStore& store = *studio.store;
        SharedArtwork shared;
        ASSERT_NO_FATAL_FAILURE(shareAnArtwork(studio, shared));
        const QString& artwork = shared.artwork;
        const QString renamed = QStringLiteral("Renamed in Beta");
        std::unique_ptr<DatabaseHolder> writer;
        if (c.end == End::retry || c.end == End::kill) {
            studio.refuseWritesSoon();
            writer = studio.otherProgramWrites();
        }
        studio.setArtworkTitle(artwork, renamed);
        if (c.removalStored) {
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_NO_FATAL_FAILURE(removeWhileTheRetryMeetsTheLock(studio, *writer, artwork));
        } else {
            store.deleteArtwork(artwork);
        }
        const QList<ReusableArtworkAsset> list = c.fresh ? studio.library() : shared.listed;
        for (const ReusableArtworkAsset& offered : list) {
            if (c.fresh && offered.artwork.id == artwork)
                EXPECT_EQ(offered.artwork.title, renamed) << "the list read fresh offers the stored title";
        }
        ASSERT_NO_FATAL_FAILURE(studio.addFrom(list, artwork));
        EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "the take-back shows the listed title";

        std::unique_ptr<QTemporaryDir> started;
        QString folder = studio.env.dir.path();
        switch (c.end) {
        case End::focusLost:
            store.flushPendingSaves(true);
            studio.settle();
            break;
        case End::quit: store.saves().flushOnExit(); break;
        case End::retry:
            if (!c.removalStored) {
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_TRUE(writer->letGo());
            }
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            break;
        case End::kill:
            // The lock, let go for the removal, is taken again: the kill comes before the retry.
            if (c.removalStored)
                writer = studio.otherProgramWrites();
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            started = studio.killAndStart();
            folder = started->path();
            break;
        }
        EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "Beta shows an older title";
        expectRenamedInBoth(folder, shared, renamed);
    }
}

// Alpha's rename of its artwork is refused beside another program's lock. Beta is opened (it
// shows the rename); the lock is let go, and Beta removes the artwork (written before Alpha's
// retry) and takes it back from the list it read before the rename, or from one read fresh;
// Beta's write goes before Alpha's retry. The rename is stored in both projects (at the retry,
// or at the start after a kill), and Beta shows it throughout.
TEST(SharedRecordsTakeBacks, AnArtworkTakenBackBesideAnotherProjectsWaitingRenameKeepsIt)
{
    for (const bool killed : {false, true}) {
        for (const bool fresh : {false, true}) {
            SCOPED_TRACE(std::string(killed ? "a kill and the next start" : "the retry") + (fresh ? ", a list read fresh" : ", the list read before"));
            Studio studio;
            AppStore& store = *studio.store;
            SharedArtwork shared;
            ASSERT_NO_FATAL_FAILURE(shareAnArtwork(studio, shared));
            const QString& alpha = shared.alpha;
            const QString& artwork = shared.artwork;
            const QString& beta = shared.beta;
            const QString renamed = QStringLiteral("Renamed in Alpha");
            studio.refuseWritesSoon();
            {
                const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
                ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(alpha));
                studio.setArtworkTitle(artwork, renamed);
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
                ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(beta));
                ASSERT_TRUE(writer->letGo());
            }
            ASSERT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "Beta opened shows the older title";
            // Beta's writes are due before Alpha's retry: their delay is shorter.
            const auto writeBeta = [&] {
                studio.env.clock->advance(1);
                return waitUntil([&] {
                    return probe(store.saves()).activeSaveOperations() == 0
                        && !probe(store.saves()).hasUnwrittenChange(beta, SaveSection::artworks);
                });
            };
            store.deleteArtwork(artwork);
            ASSERT_TRUE(writeBeta());
            ASSERT_NO_FATAL_FAILURE(studio.addFrom(fresh ? studio.library() : shared.listed, artwork));
            EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "the take-back shows the listed title";
            ASSERT_TRUE(writeBeta());
            ASSERT_TRUE(probe(store.saves()).hasUnwrittenChange(alpha, SaveSection::artworks)) << "Alpha's retry went first";

            std::unique_ptr<QTemporaryDir> started;
            if (killed)
                started = studio.killAndStart();
            else
                ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "Beta shows an older title";
            expectRenamedInBoth(killed ? started->path() : studio.env.dir.path(), shared, renamed);
        }
    }
}

// Beta's rename of the artwork it shows from Alpha's library waits for its retry beside another
// program's lock; a package of Beta made before is imported meanwhile (it takes the stored
// artwork in, as it was before the rename), and the lock is let go while the import's write
// waits for it. The imported project shows the rename; the rename is stored in every project
// (at the retry, or at the start after a kill), and nothing is kept once it is.
TEST(SharedRecordsTakeBacks, APackageImportedBesideAWaitingRenameOfAnArtworkItTakesInKeepsTheRename)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "a kill and the next start" : "the retry");
        Studio studio;
        AppStore& store = *studio.store;
        const QString alpha = studio.newProject(QStringLiteral("Alpha"));
        const QString artwork = studio.addArtwork(QStringLiteral("T0"));
        const QString beta = studio.newProject(QStringLiteral("Beta"));
        ASSERT_NO_FATAL_FAILURE(studio.addFromLibrary(artwork));
        const std::optional<QByteArray> package = store.exports().exportProjectPackage();
        ASSERT_TRUE(package);
        const QString renamed = QStringLiteral("Renamed in Beta");
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        studio.setArtworkTitle(artwork, renamed);
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        // The import's write waits for the lock instead of giving up.
        studio.env.repository->limitWaitForOtherPrograms(60000);
        Task<bool> road = store.imports().importProjectPackage(*package);
        ASSERT_TRUE(waitUntil([&] { return road.isFinished() || store.project().id != beta; }));
        ASSERT_TRUE(writer->letGo());
        ASSERT_TRUE(waitUntil([&] { return road.isFinished(); }));
        ASSERT_EQ(road.result(), std::optional(true));
        const QString imported = store.project().id;
        ASSERT_NE(imported, beta);
        EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "the imported project shows the older title";

        // Opening the imported project sent the rename again: it may be written already.
        std::unique_ptr<QTemporaryDir> started;
        if (killed)
            started = studio.killAndStart(false);
        else
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
        const QString folder = killed ? started->path() : studio.env.dir.path();
        EXPECT_FALSE(QFileInfo::exists(keptIn(folder))) << "something is still kept";
        EXPECT_EQ(artworkTitle(store.snapshot(), artwork), renamed) << "the imported project shows an older title";
        Database after(folder);
        for (const QString& project : {alpha, beta, imported})
            EXPECT_EQ(artworkTitle(after.snapshot(project), artwork), renamed) << "the import undid the rename";
    }
}

// User reuses Owner's CV; User's edit of it waits out its save delay, or its retry (refused
// beside a reader's lock, let go since); a web CV import in User replaces its CV meanwhile,
// giving User a copy of its own: the edit stays in Owner's CV, also when a kill follows at once.
TEST(SharedRecordsEdits, AWebCVImportLeavesAWaitingEditOfTheCVAnotherProjectUses)
{
    for (const Wait wait : {Wait::delay, Wait::retry, Wait::kill}) {
        SCOPED_TRACE(describeWait(wait));
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        studio.addCvEntry(QStringLiteral("Owner's first"));
        const QString user = studio.newProject(QStringLiteral("User"));
        ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner));
        if (wait == Wait::delay) {
            studio.addCvEntry(QStringLiteral("User's, while shared"));
        } else {
            studio.refuseWritesSoon();
            const std::unique_ptr<DatabaseHolder> reader = studio.otherProgramReads();
            studio.addCvEntry(QStringLiteral("User's, while shared"));
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_TRUE(reader->letGo());
        }
        ASSERT_FALSE(importWebCV(store, webCVWithExhibition(QStringLiteral("Imported show"))));
        studio.settle();

        // The import may have written the waiting edit first: nothing need be kept at a kill.
        std::unique_ptr<QTemporaryDir> started;
        if (wait == Wait::kill)
            started = studio.killAndStart(false);
        Database after(started ? started->path() : settledFolder(studio, wait, started));
        EXPECT_EQ(entryTitles(after.snapshot(owner).cv.education),
                  (QStringList{QStringLiteral("Owner's first"), QStringLiteral("User's, while shared")}))
            << "the import dropped the edit of the CV Owner uses";
        const CVData userCV = after.snapshot(user).cv;
        EXPECT_EQ(entryTitles(userCV.soloExhibitions), QStringList{QStringLiteral("Imported show")});
        EXPECT_FALSE(entryTitles(userCV.education).contains(QStringLiteral("User's, while shared")));
    }
}

// User, with a biography of its own, reuses Owner's from a list read before Owner's last edit,
// while another program holds the database, and types into it before the link is made. Once the
// lock is let go the link lands (at once, or refused first and tried again), and what was typed
// is the shared text; User's own keeps what it held.
TEST(SharedRecordsEdits, TextTypedWhileAReuseIsOnItsWayIsKept)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the link refused at first" : "the link made once the lock is let go");
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        store.setBiography(QStringLiteral("Owner's biography"));
        const QString user = studio.newProject(QStringLiteral("User"));
        store.setBiography(QStringLiteral("User's own"));
        studio.settle();
        std::optional<ReusableTextAsset> offered;
        ASSERT_TRUE(waitUntil([&] {
            for (const ReusableTextAsset& asset : store.reusableBiographyAssets()) {
                if (asset.sourceProjectId == owner)
                    offered = asset;
            }
            return offered.has_value();
        }));
        ASSERT_NO_FATAL_FAILURE(studio.open(owner));
        store.setBiography(QStringLiteral("Owner's newer biography"));
        ASSERT_NO_FATAL_FAILURE(studio.open(user));
        studio.settle();
        if (refused)
            studio.refuseWritesSoon();
        const QString typed = QStringLiteral("Owner's biography, typed on in User");
        {
            const std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            ASSERT_TRUE(store.reuseTextAsset(SaveSection::bio, *offered));
            store.setBiography(typed);
            if (refused)
                ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_TRUE(writer->letGo());
        }
        if (refused)
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
        studio.settle();
        EXPECT_EQ(store.snapshot().biography, typed) << "what was typed is not shown";
        Database after = studio.database();
        EXPECT_EQ(after.snapshot(user).biography, typed) << "what was typed was not stored";
        EXPECT_EQ(after.snapshot(owner).biography, typed);
        EXPECT_EQ(after.biographyOwner(user), owner);
    }
}

// The section's text as the tests compare it: the biography, the statement, or the titles of
// the CV's education entries.
QString sectionValue(const StudioSnapshot& snapshot, SaveSection section)
{
    switch (section) {
    case SaveSection::bio: return snapshot.biography;
    case SaveSection::statement: return snapshot.statement;
    default: return entryTitles(snapshot.cv.education).join(QLatin1Char('|'));
    }
}

// Types `text` into the open project's section (or adds an entry of that title to its CV).
void typeInto(AppStore& store, SaveSection section, const QString& text)
{
    switch (section) {
    case SaveSection::bio: store.setBiography(text); break;
    case SaveSection::statement: store.setArtistStatement(text); break;
    default: store.addCvEntry(CVSectionKey::education, cvEntry(text)); break;
    }
}

// Beta types into the biography it shares with Alpha (Alpha's text) beside another program's
// lock; Alpha is opened while the edit waits; the lock goes and the retry writes it: the
// database holds Alpha changed at the edit's time, and Alpha, open, shows that time at once.
TEST(SharedRecordsEdits, TheOpenOwnerOfASharedTextShowsTheTimeASharersWriteStored)
{
    Studio studio;
    AppStore& store = *studio.store;
    const QString alpha = studio.newProject(QStringLiteral("Alpha"));
    store.setBiography(QStringLiteral("Alpha's biography"));
    studio.settle();
    studio.env.clock->advance(60);
    const QString beta = studio.newProject(QStringLiteral("Beta"));
    ASSERT_NO_FATAL_FAILURE(studio.reuseBiographyOf(alpha));
    studio.env.clock->advance(60);
    studio.refuseWritesSoon();
    std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
    const qint64 edited = studio.env.clock->now().millisecondsSince1970();
    store.setBiography(QStringLiteral("Alpha's biography, typed on in Beta"));
    ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
    studio.env.clock->advance(3);
    ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(alpha));
    ASSERT_TRUE(writer->letGo());
    ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
    store.saves().drainSaveQueue();
    QCoreApplication::processEvents();
    Database after = studio.database();
    ASSERT_EQ(after.snapshot(alpha).biography, QStringLiteral("Alpha's biography, typed on in Beta"));
    EXPECT_EQ(after.project(alpha).updatedAt.millisecondsSince1970(), edited);
    ASSERT_EQ(store.project().id, alpha);
    EXPECT_EQ(store.project().updatedAt.millisecondsSince1970(), edited) << "Alpha shows an older time";
    Q_UNUSED(beta);

    // Alpha's own edit beside the lock, then a web CV import the lock refuses: the edit, tried
    // again once the lock goes, is stored at its time, and Alpha shows that time.
    studio.env.clock->advance(60);
    writer = studio.otherProgramWrites();
    const qint64 typedAt = studio.env.clock->now().millisecondsSince1970();
    store.setBiography(QStringLiteral("Typed in Alpha beside the lock"));
    ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
    studio.env.clock->advance(2);
    EXPECT_TRUE(importWebCV(store, webCVWithExhibition(QStringLiteral("Refused show"))));
    ASSERT_TRUE(writer->letGo());
    ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
    store.saves().drainSaveQueue();
    QCoreApplication::processEvents();
    EXPECT_EQ(studio.database().project(alpha).updatedAt.millisecondsSince1970(), typedAt);
    EXPECT_EQ(store.project().updatedAt.millisecondsSince1970(), typedAt) << "Alpha shows an older time";
}

// Beside another program's lock Beta types into its biography, and 3 s later reuses Alpha's;
// both wait, and land once the lock goes, minutes later: Beta was last changed by the reuse,
// and its modification time is the reuse's, in the database and on screen.
TEST(SharedRecordsEdits, ALinkChangeThatLandsLateKeepsTheTimeItWasMadeAt)
{
    Studio studio;
    AppStore& store = *studio.store;
    const QString alpha = studio.newProject(QStringLiteral("Alpha"));
    store.setBiography(QStringLiteral("Alpha's biography"));
    studio.settle();
    studio.env.clock->advance(60);
    const QString beta = studio.newProject(QStringLiteral("Beta"));
    store.setBiography(QStringLiteral("Beta's own"));
    studio.settle();
    studio.env.clock->advance(60);
    studio.refuseWritesSoon();
    std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
    store.setBiography(QStringLiteral("Beta's own, typed on"));
    ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
    studio.env.clock->advance(3);
    const qint64 reused = studio.env.clock->now().millisecondsSince1970();
    ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(SaveSection::bio, alpha, true));
    studio.settle();
    studio.env.clock->advance(120);
    ASSERT_TRUE(writer->letGo());
    ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
    store.saves().drainSaveQueue();
    QCoreApplication::processEvents();
    Database after = studio.database();
    EXPECT_EQ(after.biographyOwner(beta), alpha);
    EXPECT_EQ(after.project(beta).updatedAt.millisecondsSince1970(), reused);
    EXPECT_EQ(store.project().updatedAt.millisecondsSince1970(), reused);
}

// A link change beside another program's lock is a change like every other: User, sharing
// Owner's biography, statement or CV, asks for a new one (or a Detach's copy); or, with a text
// of its own, reuses Owner's. It shows at once, waits for the lock and is kept with what is
// typed after it; once written (the lock let go, or at the start after a kill under the lock
// or once it went), what was typed is in the text User links, and Owner's text is as it was
// (but after a reuse, which makes it the text typed into).
TEST(SharedRecordsEdits, ALinkChangeBesideALockWaitsAndWhatIsTypedAfterItLandsInTheTextItLinks)
{
    enum class Action { newText, detach, reuse };
    enum class Then { letGo, killUnderLock, killOnceLetGo, openOwner };
    const struct {
        Action action;
        SaveSection section;
        Then then;
        bool typed;
    } cases[] = {
        {Action::newText, SaveSection::bio, Then::letGo, true},
        {Action::newText, SaveSection::bio, Then::killUnderLock, true},
        {Action::newText, SaveSection::bio, Then::killOnceLetGo, true},
        {Action::newText, SaveSection::bio, Then::letGo, false},
        {Action::newText, SaveSection::bio, Then::openOwner, true},
        {Action::newText, SaveSection::statement, Then::killUnderLock, true},
        {Action::newText, SaveSection::cv, Then::letGo, true},
        {Action::newText, SaveSection::cv, Then::killUnderLock, true},
        {Action::newText, SaveSection::cv, Then::killUnderLock, false},
        {Action::newText, SaveSection::cv, Then::openOwner, true},
        {Action::detach, SaveSection::bio, Then::letGo, true},
        {Action::detach, SaveSection::bio, Then::killUnderLock, true},
        {Action::detach, SaveSection::bio, Then::killUnderLock, false},
        {Action::detach, SaveSection::cv, Then::killOnceLetGo, true},
        {Action::reuse, SaveSection::bio, Then::letGo, true},
        {Action::reuse, SaveSection::bio, Then::killUnderLock, true},
        {Action::reuse, SaveSection::bio, Then::killUnderLock, false},
    };
    const QString owners = QStringLiteral("Owner's words");
    const QString users = QStringLiteral("User's own words");
    const QString typed = QStringLiteral("Fresh words typed by hand");
    for (const auto& c : cases) {
        const QByteArrayList trace{c.action == Action::newText ? "new" : c.action == Action::detach ? "detach" : "reuse",
                                   toRaw(c.section).toLatin1(), c.typed ? "typed" : "nothing typed",
                                   c.then == Then::letGo           ? "the lock let go"
                                   : c.then == Then::killUnderLock ? "killed under the lock"
                                   : c.then == Then::killOnceLetGo ? "killed once the lock went"
                                                                   : "Owner opened at once"};
        SCOPED_TRACE(trace.join(", ").toStdString());
        Studio studio;
        AppStore& store = *studio.store;
        const QString owner = studio.newProject(QStringLiteral("Owner"));
        typeInto(store, c.section, owners);
        const QString user = studio.newProject(QStringLiteral("User"));
        studio.settle();
        if (c.action == Action::reuse) {
            typeInto(store, c.section, users);
            studio.settle();
        } else if (c.section == SaveSection::cv) {
            ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner));
        } else {
            ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(c.section, owner, false));
        }
        QStringList said;
        QObject::connect(&store, &AppStore::errorToastChanged, &store, [&] {
            if (store.errorToast())
                said.append(store.errorToast()->text.in(QStringLiteral("en")));
        });

        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        switch (c.action) {
        case Action::newText:
            ASSERT_TRUE(store.createTextDocument(c.section));
            ASSERT_EQ(sectionValue(store.snapshot(), c.section), QString());
            break;
        case Action::detach:
            ASSERT_TRUE(store.detachSharedText(c.section));
            break;
        case Action::reuse:
            ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(c.section, owner, true));
            ASSERT_EQ(sectionValue(store.snapshot(), c.section), owners);
            break;
        }
        const QString shownAfterClick = sectionValue(store.snapshot(), c.section);
        if (c.typed)
            typeInto(store, c.section, typed);
        const QString expected = !c.typed ? shownAfterClick
                                 : c.section == SaveSection::cv && c.action != Action::newText
                                     ? shownAfterClick + QLatin1Char('|') + typed
                                     : typed;
        if (c.then == Then::openOwner) {
            // Owner, opened at once, shows its own text as it is.
            ASSERT_NO_FATAL_FAILURE(studio.open(owner));
            EXPECT_EQ(sectionValue(store.snapshot(), c.section), owners);
        }
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        // What waits is said as waiting, never as a change refused.
        EXPECT_FALSE(said.join(QLatin1Char(' ')).contains(QStringLiteral("Nothing was changed")))
            << said.join(QLatin1Char('\n')).toStdString();
        if (c.then != Then::openOwner) {
            EXPECT_EQ(sectionValue(store.snapshot(), c.section), expected) << "what was typed is not shown";
            EXPECT_TRUE(store.saves().unwrittenSections(user).contains(c.section));
        }
        // Nothing of it has reached Owner's text.
        EXPECT_EQ(sectionValue(studio.database().snapshot(owner), c.section), owners);

        std::unique_ptr<QTemporaryDir> started;
        switch (c.then) {
        case Then::letGo:
        case Then::openOwner:
            ASSERT_TRUE(writer->letGo());
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            EXPECT_EQ(sectionValue(studio.database().snapshot(user), c.section), expected)
                << "what was typed is not stored";
            started = studio.killAndStart(false);
            break;
        case Then::killUnderLock:
            started = studio.killAndStart(true);
            ASSERT_TRUE(writer->letGo());
            break;
        case Then::killOnceLetGo:
            ASSERT_TRUE(writer->letGo());
            started = studio.killAndStart(true);
            break;
        }
        // On a new connection after the start that wrote what was kept, and in the start after it.
        Database after(started->path());
        EXPECT_EQ(sectionValue(after.snapshot(user), c.section), expected) << "what was typed is not stored";
        const bool shares = c.action == Action::reuse;
        EXPECT_EQ(sectionValue(after.snapshot(owner), c.section), shares ? expected : owners)
            << "Owner's text changed";
        EXPECT_EQ(after.textOwner(user, c.section), shares ? owner : user);
        BootedAppStore next = bootAppStore(locationsIn(started->path()), *studio.env.defaults);
        ASSERT_TRUE(next.store->openProject(user));
        EXPECT_EQ(sectionValue(next.store->snapshot(), c.section), expected) << "the next start does not show it";
        ASSERT_TRUE(next.store->openProject(owner));
        EXPECT_EQ(sectionValue(next.store->snapshot(), c.section), shares ? expected : owners);
    }
}

// Beta's biography (or CV) is "b0"; beside another program's lock Beta types "tokB", which
// waits; Alpha reuses Beta's text from a list read now, which holds "b0": Alpha shows Beta's
// waiting words at once, and what Alpha types next is written on them. Once the lock goes, and
// after a kill under it, both projects hold both words.
TEST(SharedRecordsEdits, AReuseShowsTheWordsStillWaitingForItsTextAndWhatIsTypedNextKeepsThem)
{
    for (const SaveSection section : {SaveSection::bio, SaveSection::cv}) {
        for (const bool kill : {false, true}) {
            SCOPED_TRACE(toRaw(section).toStdString() + (kill ? ", killed under the lock" : ", the lock let go"));
            const bool bio = section == SaveSection::bio;
            Studio studio;
            AppStore& store = *studio.store;
            const QString alpha = studio.newProject(QStringLiteral("Alpha"));
            const QString beta = studio.newProject(QStringLiteral("Beta"));
            typeInto(store, section, QStringLiteral("b0"));
            studio.settle();
            studio.refuseWritesSoon();
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            typeInto(store, section, bio ? QStringLiteral("b0 tokB") : QStringLiteral("tokB"));
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(alpha));
            if (bio)
                ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(section, beta, true));
            else
                ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(beta));
            const QString both = bio ? QStringLiteral("b0 tokB") : QStringLiteral("b0|tokB");
            EXPECT_EQ(sectionValue(store.snapshot(), section), both) << "the reuse does not show Beta's waiting words";
            typeInto(store, section, bio ? QStringLiteral("b0 tokB tokA") : QStringLiteral("tokA"));
            const QString expected = bio ? QStringLiteral("b0 tokB tokA") : QStringLiteral("b0|tokB|tokA");
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            std::unique_ptr<QTemporaryDir> started;
            if (kill) {
                started = studio.killAndStart(true);
            } else {
                ASSERT_TRUE(writer->letGo());
                ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
                EXPECT_EQ(sectionValue(store.snapshot(), section), expected);
                started = studio.killAndStart(false);
            }
            Database after(started->path());
            EXPECT_EQ(sectionValue(after.snapshot(alpha), section), expected);
            EXPECT_EQ(sectionValue(after.snapshot(beta), section), expected) << "Beta's accepted words are gone";
            EXPECT_EQ(after.textOwner(alpha, section), beta);
            BootedAppStore next = bootAppStore(locationsIn(started->path()), *studio.env.defaults);
            for (const QString& project : {alpha, beta}) {
                ASSERT_TRUE(next.store->openProject(project));
                EXPECT_EQ(sectionValue(next.store->snapshot(), section), expected);
            }
        }
    }
}

// `owner`'s text (or CV) as the open project's reuse picker lists it when read: what it shows
// of it, and the reuse the picker makes of it.
struct Listed {
    SaveSection section = SaveSection::bio;
    ReusableTextAsset text;
    ReusableCVAsset cv;

    QString value() const
    {
        return section == SaveSection::cv ? entryTitles(cv.cv.education).join(QLatin1Char('|')) : text.content;
    }
    bool reuse(AppStore& store) const
    {
        return section == SaveSection::cv ? store.reuseCVAsset(cv) : store.reuseTextAsset(section, text);
    }
};

std::optional<Listed> listedNow(AppStore& store, SaveSection section, const QString& owner)
{
    std::optional<Listed> listed;
    EXPECT_TRUE(waitUntil([&] {
        if (section == SaveSection::cv) {
            for (const ReusableCVAsset& asset : store.reusableCVAssets()) {
                if (asset.sourceProjectId == owner)
                    listed = Listed{section, {}, asset};
            }
        } else {
            const QList<ReusableTextAsset> offered =
                section == SaveSection::bio ? store.reusableBiographyAssets() : store.reusableStatementAssets();
            for (const ReusableTextAsset& asset : offered) {
                if (asset.sourceProjectId == owner)
                    listed = Listed{section, asset, {}};
            }
        }
        return listed.has_value();
    }));
    return listed;
}

// Beta's biography, statement or CV is "b0"; beside another program's lock Beta types "tokB" and
// the window loses the focus, so Beta's edits wait as one write of the whole project. Alpha's
// reuse picker lists "b0"; the lock goes and the retry stores Beta's words; the lock is taken
// again and Beta's text is picked from the list still open. Alpha shows Beta's words at the
// click, and what it types next is written on them: once the lock goes, and at the start after
// a kill under it.
TEST(SharedRecordsEdits, AReuseFromAListReadBeforeAnotherProjectsWholeWriteShowsAndKeepsItsWords)
{
    for (const SaveSection section : {SaveSection::bio, SaveSection::statement, SaveSection::cv}) {
        for (const bool kill : {false, true}) {
            SCOPED_TRACE(toRaw(section).toStdString() + (kill ? ", killed under the lock" : ", the lock let go"));
            const bool cv = section == SaveSection::cv;
            Studio studio;
            AppStore& store = *studio.store;
            const QString alpha = studio.newProject(QStringLiteral("Alpha"));
            const QString beta = studio.newProject(QStringLiteral("Beta"));
            typeInto(store, section, QStringLiteral("b0"));
            studio.settle();
            studio.refuseWritesSoon();
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            typeInto(store, section, cv ? QStringLiteral("tokB") : QStringLiteral("b0 tokB"));
            store.flushPendingSaves(false);  // another window clicked
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(alpha));
            const std::optional<Listed> listed = listedNow(store, section, beta);
            ASSERT_TRUE(listed);
            ASSERT_EQ(listed->value(), QStringLiteral("b0"));
            ASSERT_TRUE(writer->letGo());
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            const QString betas = cv ? QStringLiteral("b0|tokB") : QStringLiteral("b0 tokB");
            ASSERT_EQ(sectionValue(studio.database().snapshot(beta), section), betas);

            writer = studio.otherProgramWrites();
            ASSERT_TRUE(listed->reuse(store));
            EXPECT_EQ(sectionValue(store.snapshot(), section), betas) << "the reuse does not show Beta's stored words";
            // Typed on what the section shows.
            typeInto(store, section, cv ? QStringLiteral("tokA") : sectionValue(store.snapshot(), section) + QStringLiteral(" tokA"));
            const QString expected = cv ? QStringLiteral("b0|tokB|tokA") : QStringLiteral("b0 tokB tokA");
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            std::unique_ptr<QTemporaryDir> started;
            if (kill) {
                started = studio.killAndStart(true);
            } else {
                ASSERT_TRUE(writer->letGo());
                ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
                EXPECT_EQ(sectionValue(store.snapshot(), section), expected);
                started = studio.killAndStart(false);
            }
            Database after(started->path());
            EXPECT_EQ(sectionValue(after.snapshot(alpha), section), expected);
            EXPECT_EQ(sectionValue(after.snapshot(beta), section), expected) << "Beta's stored words are gone";
            EXPECT_EQ(after.textOwner(alpha, section), beta);
            BootedAppStore next = bootAppStore(locationsIn(started->path()), *studio.env.defaults);
            for (const QString& project : {alpha, beta}) {
                ASSERT_TRUE(next.store->openProject(project));
                EXPECT_EQ(sectionValue(next.store->snapshot(), section), expected);
            }
        }
    }
}

// Beta's CV is listed in Alpha's reuse picker; a web CV import into Beta then writes it. Beside
// another program's lock Beta's CV is picked from the list still open and an entry added: Alpha
// shows the imported CV at the click, and what it adds is written on it, once the lock goes and
// at the start after a kill under it.
TEST(SharedRecordsEdits, AReuseFromAListReadBeforeAWebCVImportShowsAndKeepsTheImportedCV)
{
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed under the lock" : "the lock let go");
        Studio studio;
        AppStore& store = *studio.store;
        const QString alpha = studio.newProject(QStringLiteral("Alpha"));
        const QString beta = studio.newProject(QStringLiteral("Beta"));
        studio.addCvEntry(QStringLiteral("b0"));
        studio.settle();
        ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
        const std::optional<Listed> listed = listedNow(store, SaveSection::cv, beta);
        ASSERT_TRUE(listed);
        ASSERT_EQ(listed->value(), QStringLiteral("b0"));
        ASSERT_NO_FATAL_FAILURE(studio.open(beta));
        ASSERT_FALSE(importWebCV(store, webCVWithExhibition(QStringLiteral("Imported show"))));
        studio.settle();
        const CVData imported = studio.database().snapshot(beta).cv;
        ASSERT_EQ(entryTitles(imported.soloExhibitions), QStringList{QStringLiteral("Imported show")});

        ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        ASSERT_TRUE(listed->reuse(store));
        EXPECT_EQ(entryTitles(store.snapshot().cv.soloExhibitions), QStringList{QStringLiteral("Imported show")})
            << "the reuse does not show the imported CV";
        typeInto(store, SaveSection::cv, QStringLiteral("tokA"));
        const QStringList expected = entryTitles(imported.education) << QStringLiteral("tokA");
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        std::unique_ptr<QTemporaryDir> started;
        if (kill) {
            started = studio.killAndStart(true);
        } else {
            ASSERT_TRUE(writer->letGo());
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            started = studio.killAndStart(false);
        }
        Database after(started->path());
        for (const QString& project : {alpha, beta}) {
            const CVData cv = after.snapshot(project).cv;
            EXPECT_EQ(entryTitles(cv.soloExhibitions), QStringList{QStringLiteral("Imported show")})
                << "the imported entries are gone";
            EXPECT_EQ(entryTitles(cv.education), expected);
        }
        EXPECT_EQ(after.textOwner(alpha, SaveSection::cv), beta);
    }
}

// Alpha uses Beta's biography or statement and empties it; beside another program's lock Beta
// types "y", which waits; Alpha, opened, shows it and empties the text again. Once the lock goes
// the text is empty: on screen, in the database, and when Alpha is opened again.
TEST(SharedRecordsEdits, EmptyingASharedTextOverAnotherProjectsWaitingEditIsStored)
{
    for (const SaveSection section : {SaveSection::bio, SaveSection::statement}) {
        SCOPED_TRACE(toRaw(section).toStdString());
        Studio studio;
        AppStore& store = *studio.store;
        const QString beta = studio.newProject(QStringLiteral("Beta"));
        typeInto(store, section, QStringLiteral("b0"));
        const QString alpha = studio.newProject(QStringLiteral("Alpha"));
        ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(section, beta, false));
        typeInto(store, section, QString());
        studio.settle();
        ASSERT_EQ(sectionValue(studio.database().snapshot(beta), section), QString());
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        ASSERT_NO_FATAL_FAILURE(studio.open(beta));
        typeInto(store, section, QStringLiteral("y"));
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(alpha));
        ASSERT_EQ(sectionValue(store.snapshot(), section), QStringLiteral("y")) << "Alpha does not show Beta's edit";
        typeInto(store, section, QString());
        studio.settle();
        ASSERT_TRUE(writer->letGo());
        ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
        EXPECT_EQ(sectionValue(store.snapshot(), section), QString());
        Database after = studio.database();
        EXPECT_EQ(sectionValue(after.snapshot(alpha), section), QString()) << "Beta's older edit was written over it";
        EXPECT_EQ(sectionValue(after.snapshot(beta), section), QString());
        ASSERT_NO_FATAL_FAILURE(studio.open(beta));
        ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
        EXPECT_EQ(sectionValue(store.snapshot(), section), QString()) << "Alpha opened again shows Beta's older edit";
    }
}

// Beside another program's lock Alpha reuses Beta's text and then links another, equal to it
// (its own copy by a Detach, or Gamma's copy of Beta's CV); then Beta types into its own text and
// Alpha is opened again. The reuse's landing writes only its link: Beta's words stay in Beta's
// text, live and after a kill.
TEST(SharedRecordsEdits, AReusesLandingWritesNothingIntoATextLinkedAfterIt)
{
    for (const SaveSection section : {SaveSection::bio, SaveSection::cv}) {
        for (const bool kill : {false, true}) {
            SCOPED_TRACE(toRaw(section).toStdString() + (kill ? ", killed under the lock" : ", the lock let go"));
            const bool bio = section == SaveSection::bio;
            Studio studio;
            AppStore& store = *studio.store;
            const QString beta = studio.newProject(QStringLiteral("Beta"));
            typeInto(store, section, QStringLiteral("b0"));
            // Gamma's text is a copy of Beta's, equal to it (a CV with the same entries).
            const QString gamma = studio.newProject(QStringLiteral("Gamma"));
            if (bio) {
                typeInto(store, section, QStringLiteral("b0"));
            } else {
                ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(beta));
                ASSERT_TRUE(store.detachSharedText(section));
            }
            const QString alpha = studio.newProject(QStringLiteral("Alpha"));
            studio.settle();
            studio.refuseWritesSoon();
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            if (bio) {
                ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(section, beta, true));
                ASSERT_TRUE(store.detachSharedText(section));
            } else {
                ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(beta));
                // Gamma's copy, not the empty CV it had before.
                bool linked = false;
                ASSERT_TRUE(waitUntil([&] {
                    for (const ReusableCVAsset& asset : store.reusableCVAssets()) {
                        if (asset.sourceProjectId == gamma && !asset.cv.education.isEmpty())
                            linked = store.reuseCVAsset(asset);
                    }
                    return linked;
                }));
                ASSERT_EQ(sectionValue(store.snapshot(), section), QStringLiteral("b0"));
            }
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(beta));
            typeInto(store, section, bio ? QStringLiteral("b0 tokB") : QStringLiteral("tokB"));
            ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
            // Alpha is open when the links land.
            ASSERT_NO_FATAL_FAILURE(studio.openWhileRefused(alpha));
            std::unique_ptr<QTemporaryDir> started;
            if (kill) {
                started = studio.killAndStart(true);
            } else {
                ASSERT_TRUE(writer->letGo());
                ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
                EXPECT_EQ(sectionValue(store.snapshot(), section), QStringLiteral("b0")) << "Alpha shows Beta's words";
                started = studio.killAndStart(false);
            }
            const QString betas = bio ? QStringLiteral("b0 tokB") : QStringLiteral("b0|tokB");
            Database after(started->path());
            EXPECT_EQ(sectionValue(after.snapshot(beta), section), betas);
            EXPECT_EQ(sectionValue(after.snapshot(alpha), section), QStringLiteral("b0")) << "Beta's words reached Alpha";
            EXPECT_EQ(sectionValue(after.snapshot(gamma), section), QStringLiteral("b0")) << "Beta's words reached Gamma";
            EXPECT_EQ(after.textOwner(alpha, section), bio ? alpha : gamma);
        }
    }
}

// Beside another program's lock Alpha links another text (a reuse of Beta's biography, a new
// text, a Detach's copy) and types into it; the lock goes and, before the retry, Alpha is
// deleted: the delete writes what was typed first, and the words stand, live and after a kill.
TEST(SharedRecordsEdits, ADeleteRightAfterTheLockWentWritesWhatWasTypedAfterALinkChange)
{
    enum class Action { reuse, newText, detach };
    for (const Action action : {Action::reuse, Action::newText, Action::detach}) {
        SCOPED_TRACE(action == Action::reuse ? "reuse" : action == Action::newText ? "new text" : "detach");
        Studio studio;
        AppStore& store = *studio.store;
        const QString beta = studio.newProject(QStringLiteral("Beta"));
        store.setBiography(QStringLiteral("b0"));
        const QString alpha = studio.newProject(QStringLiteral("Alpha"));
        if (action == Action::detach)
            ASSERT_NO_FATAL_FAILURE(studio.reuseBiographyOf(beta));
        else
            store.setBiography(QStringLiteral("a0"));
        studio.settle();
        studio.refuseWritesSoon();
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        switch (action) {
        case Action::reuse: ASSERT_NO_FATAL_FAILURE(studio.reuseTextOf(SaveSection::bio, beta, true)); break;
        case Action::newText: ASSERT_TRUE(store.createTextDocument(SaveSection::bio)); break;
        case Action::detach: ASSERT_TRUE(store.detachSharedText(SaveSection::bio)); break;
        }
        const QString typed = action == Action::newText ? QStringLiteral("tokA") : QStringLiteral("b0 tokA");
        store.setBiography(typed);
        ASSERT_NO_FATAL_FAILURE(studio.waitForRefusal());
        ASSERT_TRUE(writer->letGo());
        ASSERT_TRUE(store.deleteCurrentProject());
        std::unique_ptr<QTemporaryDir> started = studio.killAndStart(false);
        for (const QString& folder : {studio.env.dir.path(), started->path()}) {
            SQLiteDatabase db(databaseIn(folder));
            SQLiteStatement texts = db.prepare(QStringLiteral("SELECT count(*) FROM text_assets WHERE content = ?"));
            texts.bindText(1, typed);
            ASSERT_TRUE(texts.next());
            EXPECT_EQ(texts.int64(0), 1) << "what was typed after the link change is not stored";
            EXPECT_EQ(Database(folder).snapshot(beta).biography, action == Action::reuse ? typed : QStringLiteral("b0"));
        }
    }
}

// --- Stamps another program stored ahead of this machine's clock --------------------------------

// Another program, on a machine whose clock is `seconds` ahead of this one, stores the project's
// text of the section (`words` into a biography or statement; a CV as it is) and commits.
void storeAhead(Studio& studio, const QString& projectId, SaveSection section, int seconds, const QString& words)
{
    const std::optional<QString> asset = studio.database().linkedAsset(projectId, section);
    ASSERT_TRUE(asset);
    const qint64 stamp = nextWriteStamp() + qint64(seconds) * 1'000'000;
    QString sql = QStringLiteral("BEGIN IMMEDIATE; INSERT INTO write_stamps(subject, stamp) VALUES('text' || char(31) || '%1', %2)"
                                 " ON CONFLICT(subject) DO UPDATE SET stamp = excluded.stamp;")
                      .arg(*asset)
                      .arg(stamp);
    if (section != SaveSection::cv)
        sql += QStringLiteral(" UPDATE text_assets SET content = '%1' WHERE id = '%2';").arg(words, *asset);
    DatabaseHolder writer(studio.databasePath(), sql, QStringLiteral("COMMIT;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    ASSERT_TRUE(writer.letGo());
}

// Types " handtyped" at the end of what the open project's section shows (a CV: an entry);
// what the section then shows.
QString typeHandtyped(AppStore& store, SaveSection section)
{
    const QString shown = sectionValue(store.snapshot(), section);
    if (section == SaveSection::cv) {
        typeInto(store, section, QStringLiteral("handtyped"));
        return shown + QStringLiteral("|handtyped");
    }
    typeInto(store, section, shown + QStringLiteral(" handtyped"));
    return shown + QStringLiteral(" handtyped");
}

// Another program stored Alpha's biography, statement or CV with a stamp 3 s, 60 s or 1,000 s
// ahead of this machine's clock; then Alpha is opened, or Beta reuses the text from a list read
// before (the other program holding the database through the click, so that the reuse lands
// later). What is typed next is stored: the badge says "Saved" only once it is, a reopen shows
// it, and so does the start after a quit.
TEST(SharedRecordsAhead, WhatIsTypedAfterSeeingATextStampedAheadIsStored)
{
    enum class Road { opened, reused };
    const struct {
        Road road;
        SaveSection section;
        int seconds;
    } cases[] = {
        {Road::opened, SaveSection::bio, 3},        {Road::opened, SaveSection::statement, 60},
        {Road::opened, SaveSection::cv, 1000},      {Road::opened, SaveSection::bio, 1000},
        {Road::reused, SaveSection::bio, 1000},     {Road::reused, SaveSection::statement, 3},
        {Road::reused, SaveSection::cv, 60},        {Road::reused, SaveSection::bio, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toRaw(c.section).toStdString() + (c.road == Road::opened ? ", opened" : ", reused") + ", "
                     + std::to_string(c.seconds) + " s ahead");
        Studio studio;
        AppStore& store = *studio.store;
        const QString alpha = studio.newProject(QStringLiteral("Alpha"));
        typeInto(store, c.section, QStringLiteral("a0"));
        const QString beta = studio.newProject(QStringLiteral("Beta"));
        typeInto(store, c.section, QStringLiteral("b0"));
        studio.settle();
        const QString ahead = QStringLiteral("Stored ahead");
        const QString shownAhead = c.section == SaveSection::cv ? QStringLiteral("a0") : ahead;
        QString typedIn;
        if (c.road == Road::opened) {
            ASSERT_NO_FATAL_FAILURE(storeAhead(studio, alpha, c.section, c.seconds, ahead));
            ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
            typedIn = alpha;
        } else {
            const std::optional<Listed> listed = listedNow(store, c.section, alpha);
            ASSERT_TRUE(listed);
            ASSERT_NO_FATAL_FAILURE(storeAhead(studio, alpha, c.section, c.seconds, ahead));
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            ASSERT_TRUE(listed->reuse(store));
            ASSERT_TRUE(writer->letGo());
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            ASSERT_EQ(studio.database().textOwner(beta, c.section), alpha) << "the reuse did not land";
            typedIn = beta;
        }
        ASSERT_EQ(sectionValue(store.snapshot(), c.section), shownAhead) << "the stored text is not shown";
        const QString expected = typeHandtyped(store, c.section);
        studio.settle();
        const QString stored = sectionValue(studio.database().snapshot(typedIn), c.section);
        EXPECT_EQ(stored, expected) << "what was typed was not stored";
        // The badge says "Saving" for a section whose change is not stored yet, else "Saved".
        EXPECT_TRUE(stored == expected || store.saves().unwrittenSections(typedIn).contains(c.section))
            << "the badge says Saved for what was not stored";
        EXPECT_EQ(sectionValue(studio.database().snapshot(alpha), c.section), expected);

        ASSERT_NO_FATAL_FAILURE(studio.open(typedIn == alpha ? beta : alpha));
        ASSERT_NO_FATAL_FAILURE(studio.open(typedIn));
        EXPECT_EQ(sectionValue(store.snapshot(), c.section), expected) << "a reopen does not show what was typed";

        store.saves().flushOnExit();
        const std::unique_ptr<QTemporaryDir> started = studio.killAndStart(false);
        BootedAppStore next = bootAppStore(locationsIn(started->path()), *studio.env.defaults);
        ASSERT_TRUE(next.store->openProject(typedIn));
        EXPECT_EQ(sectionValue(next.store->snapshot(), c.section), expected) << "the start after a quit does not show it";
    }
}

// Alpha is open when another program stores its biography with a stamp a minute ahead: what
// is typed into the older words Alpha still shows is older than the stored text. The write that
// keeps the stored text over it is a failure said in words, never "Saved"; what is typed next,
// after the stored stamp was seen, is stored.
TEST(SharedRecordsAhead, AnEditKeptOutByANewerTextStoredMeanwhileIsSaidAndTheNextEditIsStored)
{
    Studio studio;
    AppStore& store = *studio.store;
    const QString alpha = studio.newProject(QStringLiteral("Alpha"));
    store.setBiography(QStringLiteral("a0"));
    studio.settle();
    ASSERT_NO_FATAL_FAILURE(storeAhead(studio, alpha, SaveSection::bio, 60, QStringLiteral("Stored meanwhile")));
    store.setBiography(QStringLiteral("a0 handtyped"));
    studio.settle();
    ASSERT_EQ(studio.database().snapshot(alpha).biography, QStringLiteral("Stored meanwhile"));
    EXPECT_TRUE(store.saves().unwrittenSections(alpha).contains(SaveSection::bio))
        << "the badge says Saved for what was not stored";
    ASSERT_TRUE(waitUntil([&] { return store.errorToast().has_value(); })) << "the failure is not said";
    EXPECT_EQ(store.errorToast()->text.in(kEnglish), localizedString(QStringLiteral("storage.write.newer_stored"), kEnglish));
    EXPECT_EQ(store.snapshot().biography, QStringLiteral("a0 handtyped"));

    store.setBiography(QStringLiteral("a0 handtyped again"));
    studio.settle();
    EXPECT_EQ(studio.database().snapshot(alpha).biography, QStringLiteral("a0 handtyped again"));
    EXPECT_FALSE(store.saves().unwrittenSections(alpha).contains(SaveSection::bio));
    EXPECT_FALSE(store.errorToast()) << "the failure is still said";
}

// Another program (another computer syncing the data folder, its clock ahead) stores the stamps
// of `subjects` `seconds` ahead of this machine's clock, and nothing else.
void stampAhead(Studio& studio, const QStringList& subjects, int seconds)
{
    const qint64 stamp = nextWriteStamp() + qint64(seconds) * 1'000'000;
    QString sql = QStringLiteral("BEGIN IMMEDIATE;");
    for (const QString& subject : subjects) {
        const QString literal = QLatin1Char('\'') + subject.split(QChar(0x1f)).join(QStringLiteral("' || char(31) || '"))
            + QLatin1Char('\'');
        sql += QStringLiteral(" INSERT INTO write_stamps(subject, stamp) VALUES(%1, %2)"
                              " ON CONFLICT(subject) DO UPDATE SET stamp = excluded.stamp;")
                   .arg(literal)
                   .arg(stamp);
    }
    DatabaseHolder writer(studio.databasePath(), sql, QStringLiteral("COMMIT;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    ASSERT_TRUE(writer.letGo());
}

QStringList artworkIds(const StudioSnapshot& snapshot)
{
    QStringList ids;
    for (const Artwork& artwork : snapshot.artworks.images)
        ids.append(artwork.id);
    return ids;
}

// Another program stamps an artwork row, the project's artworks or a section title 60 s or a
// day ahead. Opened again after that, the project takes an artwork added, an artwork moved, an
// artwork's title or a section title, and the start after a quit shows it. Left open, the
// edit is stored, or it is said and the badge says it is not saved; the next edit of the same
// kind, made once the stamp was seen, is stored, also after a quit and a start.
TEST(SharedRecordsAhead, EveryKindOfRecordTakesAnEditMadeAfterAnotherProgramStampedItAhead)
{
    enum class Edit { addArtwork, moveArtwork, artworkTitle, sectionTitle };
    const struct {
        Edit edit;
        const char* name;
    } edits[] = {{Edit::addArtwork, "an artwork added"},
                 {Edit::moveArtwork, "an artwork moved"},
                 {Edit::artworkTitle, "an artwork's title"},
                 {Edit::sectionTitle, "a section title"}};
    for (const auto& e : edits) {
        for (const int seconds : {60, 86400}) {
            for (const bool reopened : {true, false}) {
                SCOPED_TRACE(std::string(e.name) + ", " + std::to_string(seconds) + " s ahead, "
                             + (reopened ? "opened again" : "left open"));
                Studio studio;
                AppStore& store = *studio.store;
                const QString beta = studio.newProject(QStringLiteral("Beta"));
                const QString alpha = studio.newProject(QStringLiteral("Alpha"));
                const QString first = studio.addArtwork(QStringLiteral("First"));
                const QString second = studio.addArtwork(QStringLiteral("Second"));
                ASSERT_FALSE(second.isEmpty());
                QStringList subjects;
                switch (e.edit) {
                case Edit::addArtwork:
                case Edit::moveArtwork:
                    subjects = {write_stamps::section(alpha, toRaw(SaveSection::artworks))};
                    break;
                case Edit::artworkTitle: subjects = {write_stamps::artwork(first)}; break;
                case Edit::sectionTitle:
                    for (const auto& [scope, key] : kBiographyTitle)
                        subjects.append(write_stamps::title(scope, kEnglish, key));
                    break;
                }
                ASSERT_NO_FATAL_FAILURE(stampAhead(studio, subjects, seconds));
                if (reopened) {
                    ASSERT_NO_FATAL_FAILURE(studio.open(beta));
                    ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
                }
                int round = 0;
                // The edit, made anew in each round; what it leaves in the database.
                const auto makeEdit = [&] {
                    const QString value = QStringLiteral("Edit %1").arg(++round);
                    switch (e.edit) {
                    case Edit::addArtwork: studio.addArtwork(value); break;
                    case Edit::moveArtwork: store.moveArtworks({int(store.snapshot().artworks.images.size()) - 1}, 0); break;
                    case Edit::artworkTitle: studio.setArtworkTitle(first, value); break;
                    case Edit::sectionTitle: EXPECT_TRUE(store.writeSectionTitle(kBiographyTitle, kEnglish, value)); break;
                    }
                    studio.settle();
                };
                const auto storedIn = [&](Database stored) {
                    if (e.edit == Edit::sectionTitle)
                        return stored.title(kBiographyTitle.first()) == QStringLiteral("Edit %1").arg(round);
                    const StudioSnapshot snapshot = stored.snapshot(alpha);
                    if (e.edit == Edit::artworkTitle)
                        return artworkTitle(snapshot, first) == QStringLiteral("Edit %1").arg(round);
                    return artworkIds(snapshot) == artworkIds(store.snapshot());
                };
                makeEdit();
                if (!storedIn(studio.database())) {
                    EXPECT_FALSE(reopened) << "what was done after the project was opened again was not stored";
                    const bool said = waitUntil([&] { return store.errorToast().has_value(); });
                    EXPECT_TRUE(said) << "nothing was said";
                    if (!said)
                        continue;
                    EXPECT_EQ(store.errorToast()->text.in(kEnglish),
                              localizedString(QStringLiteral("storage.write.newer_stored_change"), kEnglish));
                    EXPECT_TRUE(store.hasKeptOutEdits());
                    if (e.edit != Edit::sectionTitle)
                        EXPECT_TRUE(store.keptOutSections().contains(SaveSection::artworks)) << "the badge says it is saved";
                    makeEdit();
                    EXPECT_TRUE(storedIn(studio.database())) << "the next edit was not stored";
                    EXPECT_FALSE(store.hasKeptOutEdits());
                }
                const QStringList shown = artworkIds(store.snapshot());
                store.saves().flushOnExit();
                const std::unique_ptr<QTemporaryDir> started = studio.killAndStart(false);
                BootedAppStore next = bootAppStore(locationsIn(started->path()), *studio.env.defaults);
                ASSERT_TRUE(next.store->openProject(alpha));
                EXPECT_EQ(artworkIds(next.store->snapshot()), shown) << "the start after a quit shows other artworks";
                EXPECT_TRUE(storedIn(Database(started->path()))) << "the start after a quit does not show the edit";
            }
        }
    }
}

// Another program stores the biography a minute ahead while the project is open: what is typed
// meanwhile is kept out and said. It is not tried again, as it could never pass: the section
// is not saved, not "Saving", also as time passes or the open project is flushed; another
// project opened takes it off the screen and out of the list (the window asks first).
TEST(SharedRecordsAhead, AnEditKeptOutIsNotSavedAndNotTriedAgain)
{
    Studio studio;
    AppStore& store = *studio.store;
    const QString beta = studio.newProject(QStringLiteral("Beta"));
    const QString alpha = studio.newProject(QStringLiteral("Alpha"));
    store.setBiography(QStringLiteral("a0"));
    studio.settle();
    ASSERT_NO_FATAL_FAILURE(storeAhead(studio, alpha, SaveSection::bio, 60, QStringLiteral("Stored meanwhile")));
    store.setBiography(QStringLiteral("a0 handtyped"));
    studio.settle();
    ASSERT_TRUE(waitUntil([&] { return store.errorToast().has_value(); })) << "the failure is not said";
    EXPECT_EQ(store.keptOutSections(), QSet<SaveSection>{SaveSection::bio});
    EXPECT_TRUE(store.hasKeptOutEdits());
    const auto tries = [&] {
        const auto& changes = probe(store.saves()).unwrittenChanges();
        return std::count_if(changes.cbegin(), changes.cend(), [](const PendingChange& c) { return c.writing || c.due; });
    };
    for (int i = 0; i < 5; ++i) {
        studio.env.clock->advance(61);
        studio.settle();
        EXPECT_EQ(tries(), 0) << "the edit kept out is written again";
        EXPECT_FALSE(store.isSaving());
        EXPECT_EQ(store.keptOutSections(), QSet<SaveSection>{SaveSection::bio});
    }
    // Nor by a flush (the window losing the focus): only a new edit sends it.
    store.flushPendingSaves(false);
    studio.settle();
    EXPECT_EQ(store.keptOutSections(), QSet<SaveSection>{SaveSection::bio});
    EXPECT_EQ(studio.database().snapshot(alpha).biography, QStringLiteral("Stored meanwhile"));

    ASSERT_NO_FATAL_FAILURE(studio.open(beta));
    EXPECT_FALSE(store.hasKeptOutEdits());
    EXPECT_TRUE(probe(store.saves()).unwrittenChanges().isEmpty());
    ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
    EXPECT_EQ(store.snapshot().biography, QStringLiteral("Stored meanwhile"));
    EXPECT_TRUE(store.keptOutSections().isEmpty());
    EXPECT_FALSE(store.errorToast());
}

// The open project's sharing of the section as the screen shows it (Detach offered or not),
// once the reads that answer it have come back.
bool sharingShown(AppStore& store, SaveSection section)
{
    store.isTextSharedFromAnotherProject(section);
    store.saves().drainSaveQueue();
    QCoreApplication::processEvents();
    return store.isTextSharedFromAnotherProject(section);
}

// Beta detaches its biography or CV: the text it leaves is still offered for reuse, and no
// project uses it. Beside another program's lock Alpha reuses it: Detach is not offered while
// the reuse waits, nor once it landed, nor after a reopen. A text another project uses is
// shared at once and stays so.
TEST(SharedRecordsEdits, ATextItsOwnerLeftIsNotSharedWhileItsReuseWaitsNorOnceItLanded)
{
    for (const SaveSection section : {SaveSection::bio, SaveSection::cv}) {
        for (const bool left : {true, false}) {
            SCOPED_TRACE(toRaw(section).toStdString() + (left ? ", left by its owner" : ", used by its owner"));
            Studio studio;
            AppStore& store = *studio.store;
            const QString alpha = studio.newProject(QStringLiteral("Alpha"));
            typeInto(store, section, QStringLiteral("a0"));
            const QString beta = studio.newProject(QStringLiteral("Beta"));
            typeInto(store, section, QStringLiteral("b0"));
            studio.settle();
            const std::optional<QString> old = studio.database().linkedAsset(beta, section);
            ASSERT_TRUE(old);
            if (left) {
                ASSERT_TRUE(store.detachSharedText(section));
                studio.settle();
                ASSERT_NE(studio.database().linkedAsset(beta, section), old);
            }
            ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
            std::optional<Listed> listed;
            ASSERT_TRUE(waitUntil([&] {
                store.reusableBiographyAssets();
                store.reusableCVAssets();
                QCoreApplication::processEvents();
                if (section == SaveSection::cv) {
                    for (const ReusableCVAsset& asset : store.knownReusableCVAssets()) {
                        if (asset.id == *old)
                            listed = Listed{section, {}, asset};
                    }
                } else {
                    for (const ReusableTextAsset& asset : store.knownReusableTextAssets(section)) {
                        if (asset.id == *old)
                            listed = Listed{section, asset, {}};
                    }
                }
                return listed.has_value();
            })) << "the text Beta left is not offered";
            const bool shared = !left;
            studio.refuseWritesSoon();
            std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
            ASSERT_TRUE(listed->reuse(store));
            ASSERT_TRUE(store.saves().linkWaits(alpha, section));
            EXPECT_EQ(sharingShown(store, section), shared) << "while the reuse waits";
            ASSERT_TRUE(writer->letGo());
            ASSERT_NO_FATAL_FAILURE(studio.retryUntilWritten());
            ASSERT_EQ(studio.database().linkedAsset(alpha, section), old) << "the reuse did not land";
            EXPECT_EQ(sharingShown(store, section), shared) << "once the reuse landed";
            ASSERT_NO_FATAL_FAILURE(studio.open(beta));
            ASSERT_NO_FATAL_FAILURE(studio.open(alpha));
            EXPECT_EQ(sharingShown(store, section), shared) << "after a reopen";
        }
    }
}

// A seeded script over four projects' biographies: typing that leaves a unique word, reuses of
// listed texts, new texts, Detach copies, another program's lock taken and let go, kills (the
// next start run on a copy of the data folder), switches and deletes. After every step the open
// project shows the text it links with every word typed into it; at rest the database, and
// after every kill the next start, hold in each project's biography exactly the words typed into
// the text it links, and in no other. QUORVANE_LINK_SCRIPT_SEEDS="first-last" runs other seeds.
// With `aheadSeconds`, another program now and then stores every record's stamp (texts, links,
// artworks, titles) that far ahead of this machine's clock, and the open project is opened again.
class LinkScript {
public:
    explicit LinkScript(unsigned seed, int aheadSeconds = 0) : m_random(seed), m_aheadSeconds(aheadSeconds) {}

    void run(int steps)
    {
        AppStore& store = *m_studio.store;
        for (int i = 0; i < 4; ++i) {
            m_projects.append(m_studio.newProject(QStringLiteral("P%1").arg(i)));
            const int text = newText(QStringLiteral("s%1").arg(i));
            m_links.insert(m_projects.last(), text);
            store.setBiography(m_texts[text]);
        }
        m_studio.settle();
        m_studio.refuseWritesSoon();
        ASSERT_NO_FATAL_FAILURE(checkAtRest());
        for (int step = 0; step < steps; ++step) {
            const int action = pick(100);
            if (action < 35)
                ASSERT_NO_FATAL_FAILURE(type());
            else if (action < 50)
                ASSERT_NO_FATAL_FAILURE(reuse());
            else if (action < 57)
                ASSERT_NO_FATAL_FAILURE(createOrDetach(true));
            else if (action < 64)
                ASSERT_NO_FATAL_FAILURE(createOrDetach(false));
            else if (action < 76)
                ASSERT_NO_FATAL_FAILURE(toggleLock());
            else if (action < 84)
                ASSERT_NO_FATAL_FAILURE(kill());
            else if (action < 94 && m_aheadSeconds > 0 && action >= 90)
                ASSERT_NO_FATAL_FAILURE(storeStampsAhead());
            else if (action < 94)
                ASSERT_NO_FATAL_FAILURE(open(m_projects.at(pick(m_projects.size()))));
            else
                ASSERT_NO_FATAL_FAILURE(remove());
            ASSERT_NO_FATAL_FAILURE(checkShown());
        }
        if (m_writer)
            ASSERT_NO_FATAL_FAILURE(toggleLock());
        ASSERT_NO_FATAL_FAILURE(kill());
    }

private:
    int pick(qsizetype n) { return int(std::uniform_int_distribution<qsizetype>(0, n - 1)(m_random)); }
    int newText(const QString& words)
    {
        m_texts.append(words);
        return int(m_texts.size() - 1);
    }
    QString trace(const char* what) { return QString::fromLatin1(what) + QStringLiteral(" #%1").arg(++m_step); }
    AppStore& store() { return *m_studio.store; }
    // The project to act in, opened.
    QString someProject()
    {
        const QString project = m_projects.at(pick(m_projects.size()));
        open(project);
        return project;
    }
    void open(const QString& project)
    {
        SCOPED_TRACE(trace("open").toStdString());
        if (store().project().id != project)
            ASSERT_NO_FATAL_FAILURE(m_studio.open(project));
        m_studio.settle();
    }
    void type()
    {
        const QString project = someProject();
        const QString word = QStringLiteral("w%1").arg(++m_words);
        QString& text = m_texts[m_links.value(project)];
        text = text.isEmpty() ? word : text + QLatin1Char(' ') + word;
        store().setBiography(store().snapshot().biography.isEmpty() ? word
                                                                     : store().snapshot().biography + QLatin1Char(' ') + word);
        m_studio.settle();
    }
    void reuse()
    {
        const QString project = someProject();
        SCOPED_TRACE(trace("reuse").toStdString());
        store().reusableBiographyAssets();
        store().saves().drainSaveQueue();
        QCoreApplication::processEvents();
        QList<ReusableTextAsset> offered;
        for (const ReusableTextAsset& row : store().knownReusableTextAssets(SaveSection::bio)) {
            if (m_assets.contains(row.id) && m_assets.value(row.id) != m_links.value(project))
                offered.append(row);
        }
        if (offered.isEmpty())
            return;
        const ReusableTextAsset row = offered.at(pick(offered.size()));
        ASSERT_TRUE(store().reuseTextAsset(SaveSection::bio, row));
        m_links.insert(project, m_assets.value(row.id));
        // At the click: the text's newest accepted words, whichever project typed them.
        EXPECT_EQ(store().snapshot().biography, m_texts[m_links.value(project)]) << "the reuse shows older words";
        m_studio.settle();
    }
    void createOrDetach(bool create)
    {
        const QString project = someProject();
        SCOPED_TRACE(trace(create ? "new text" : "detach").toStdString());
        const QString copy = create ? QString() : m_texts[m_links.value(project)];
        ASSERT_TRUE(create ? store().createTextDocument(SaveSection::bio) : store().detachSharedText(SaveSection::bio));
        m_links.insert(project, newText(copy));
        m_studio.settle();
    }
    void toggleLock()
    {
        SCOPED_TRACE(trace(m_writer ? "the lock let go" : "the lock taken").toStdString());
        if (!m_writer) {
            m_writer = m_studio.otherProgramWrites();
            return;
        }
        ASSERT_TRUE(m_writer->letGo());
        m_writer.reset();
        ASSERT_NO_FATAL_FAILURE(m_studio.retryUntilWritten());
        ASSERT_NO_FATAL_FAILURE(checkAtRest());
    }
    // Beside no lock of the script's own: what is typed next is typed on what was opened since.
    void storeStampsAhead()
    {
        if (m_writer)
            return;
        SCOPED_TRACE(trace("stamps stored ahead").toStdString());
        m_studio.settle();
        const qint64 stamp = nextWriteStamp() + qint64(m_aheadSeconds) * 1'000'000;
        DatabaseHolder other(m_studio.databasePath(),
                             QStringLiteral("BEGIN IMMEDIATE; UPDATE write_stamps SET stamp = %1;").arg(stamp),
                             QStringLiteral("COMMIT;"));
        ASSERT_TRUE(other.holds()) << other.failure().toStdString();
        ASSERT_TRUE(other.letGo());
        const QString shown = store().project().id;
        if (!m_projects.contains(shown))
            return;
        for (const QString& project : {m_projects.at(m_projects.first() == shown ? 1 : 0), shown})
            ASSERT_NO_FATAL_FAILURE(m_studio.open(project));
        m_studio.settle();
    }
    void kill()
    {
        SCOPED_TRACE(trace("kill").toStdString());
        const std::unique_ptr<QTemporaryDir> started = m_studio.killAndStart(false);
        ASSERT_NO_FATAL_FAILURE(checkStored(started->path(), false));
    }
    void remove()
    {
        if (m_projects.size() <= 2)
            return;
        const QString project = someProject();
        SCOPED_TRACE(trace("delete").toStdString());
        if (store().deleteCurrentProject())
            m_projects.removeAll(project);
        m_studio.settle();
    }
    void checkShown()
    {
        if (!m_projects.contains(store().project().id))
            return;
        EXPECT_EQ(store().snapshot().biography, m_texts[m_links.value(store().project().id)]) << "the open project shows another text";
    }
    void checkAtRest()
    {
        ASSERT_NO_FATAL_FAILURE(checkStored(m_studio.env.dir.path(), true));
    }
    // Each project's biography holds the words typed into the text it links; at rest the
    // assets the projects link are learnt, so that a listed one can be reused.
    void checkStored(const QString& folder, bool learn)
    {
        Database database(folder);
        for (const QString& project : std::as_const(m_projects)) {
            EXPECT_EQ(database.snapshot(project).biography, m_texts[m_links.value(project)])
                << "a text lost or gained words (" << m_step << ")";
            if (learn) {
                const std::optional<QString> asset = database.linkedAsset(project, SaveSection::bio);
                ASSERT_TRUE(asset);
                m_assets.insert(*asset, m_links.value(project));
            }
        }
    }

    Studio m_studio;
    std::mt19937 m_random;
    const int m_aheadSeconds;
    QStringList m_projects;            // alive
    QStringList m_texts;               // the words of each text, by its number
    QHash<QString, int> m_links;       // the text each project links
    QHash<QString, int> m_assets;      // the text each asset learnt holds
    std::unique_ptr<DatabaseHolder> m_writer;
    int m_words = 0;
    int m_step = 0;
};

TEST(SharedRecordsLinkScript, EveryWordTypedStaysInTheTextItWasTypedIntoAndNoOther)
{
    unsigned first = 1;
    unsigned last = 3;
    if (const QByteArray seeds = qgetenv("QUORVANE_LINK_SCRIPT_SEEDS"); !seeds.isEmpty()) {
        const QList<QByteArray> range = seeds.split('-');
        first = range.first().toUInt();
        last = range.last().toUInt();
    }
    for (unsigned seed = first; seed <= last; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LinkScript script(seed);
        ASSERT_NO_FATAL_FAILURE(script.run(30));
    }
}

TEST(SharedRecordsLinkScript, EveryWordTypedIsStoredBesideTextsStampedAheadOfTheClock)
{
    const struct {
        unsigned seed;
        int aheadSeconds;
    } runs[] = {{1, 3}, {2, 60}, {3, 1000}, {4, 86400}};
    for (const auto& run : runs) {
        SCOPED_TRACE("seed " + std::to_string(run.seed) + ", " + std::to_string(run.aheadSeconds) + " s ahead");
        LinkScript script(run.seed, run.aheadSeconds);
        ASSERT_NO_FATAL_FAILURE(script.run(30));
    }
}

// --- The store's own writes ----------------------------------------------------------------------

// No other program wrote: no failure is said (a toast the store shows for its own work may be).
bool saysNoFailure(AppStore& store)
{
    return !store.errorToast() || store.errorToast()->style != ToastStyle::error;
}

// A biography typed while the store writes a new project (the write waiting behind another
// program's lock, or behind the writes queued before it) is newer than that write: it is stored
// within its save delay, nothing is said, and a kill and the next start keep it.
TEST(SharedRecordsOwnWrites, ABiographyTypedWhileANewProjectIsWrittenIsStored)
{
    for (const bool besideALock : {true, false}) {
        SCOPED_TRACE(besideALock ? "beside another program's lock" : "behind the queued writes");
        Studio studio;
        AppStore& store = *studio.store;
        const QString first = studio.newProject(QStringLiteral("First"));
        std::unique_ptr<DatabaseHolder> writer = besideALock ? studio.otherProgramWrites() : nullptr;
        std::promise<void> release;
        if (!besideALock)
            probe(store.saves()).saveQueue().async([held = release.get_future().share()] { held.wait(); });
        const QString typed = QStringLiteral("typed while the project was written");
        QString typedInto;
        // Runs in the wait of the creation's write, which goes once it is done.
        QTimer::singleShot(0, [&] {
            typedInto = store.project().id;
            store.setBiography(typed);
            if (writer)
                EXPECT_TRUE(writer->letGo());
            else
                release.set_value();
        });
        ASSERT_TRUE(store.createProject(QStringLiteral("New")));
        const QString created = store.project().id;
        ASSERT_NE(created, first);
        ASSERT_EQ(typedInto, created) << "the biography was not typed while the creation's write waited";

        studio.env.clock->advanceMs(2000);  // the longest save delay, short of a retry
        store.saves().drainSaveQueue();
        ASSERT_TRUE(waitUntil([&] { return probe(store.saves()).activeSaveOperations() == 0; }));
        EXPECT_EQ(studio.database().snapshot(created).biography, typed) << "not stored within its save delay";
        EXPECT_FALSE(store.saves().unwrittenSections(created).contains(SaveSection::bio));
        EXPECT_TRUE(saysNoFailure(store)) << store.errorToast()->text.in(kEnglish).toStdString();

        const std::unique_ptr<QTemporaryDir> started = studio.killAndStart(false);
        EXPECT_EQ(Database(started->path()).snapshot(created).biography, typed) << "gone after a kill and the next start";
    }
}

// The open project's biography, statement or CV is typed (stored, or still within its save
// delay), the project is duplicated, and the original reuses the copy's text, which this run
// copied: nothing is said of another program, and the badge comes back to "Saved".
TEST(SharedRecordsOwnWrites, AReuseOfTheTextOfADuplicateIsSavedWithoutWordOfAnotherProgram)
{
    for (const SaveSection section : {SaveSection::bio, SaveSection::statement, SaveSection::cv}) {
        for (const bool stored : {true, false}) {
            SCOPED_TRACE(toRaw(section).toStdString() + (stored ? ", stored before" : ", within its save delay"));
            Studio studio;
            AppStore& store = *studio.store;
            const QString original = studio.newProject(QStringLiteral("Original"));
            typeInto(store, section, QStringLiteral("typed"));
            if (stored)
                studio.settle();
            ASSERT_TRUE(store.duplicateCurrentProject());
            ASSERT_TRUE(waitUntil([&] { return store.errorToast().has_value(); }));  // the copy is there
            ASSERT_EQ(store.errorToast()->style, ToastStyle::success);
            ASSERT_EQ(store.project().id, original);
            QStringList copies = studio.database().projectIds();
            copies.removeAll(original);
            ASSERT_EQ(copies.size(), 1);
            const std::optional<Listed> listed = listedNow(store, section, copies.first());
            ASSERT_TRUE(listed);
            ASSERT_TRUE(listed->reuse(store));
            studio.settle();
            EXPECT_EQ(studio.database().textOwner(original, section), copies.first()) << "the reuse did not land";
            EXPECT_TRUE(saysNoFailure(store)) << store.errorToast()->text.in(kEnglish).toStdString();
            EXPECT_FALSE(store.saves().unwrittenSections(original).contains(section)) << "the badge stays Saving";
            EXPECT_EQ(sectionValue(studio.database().snapshot(original), section), QStringLiteral("typed"));
        }
    }
}

// --- Kills at random instants ---------------------------------------------------------------------

// The child is this test executable run again with the filter of SharedRecordsChild, the data
// folder in QUORVANE_SHARED_CHILD_DIR, its seed in QUORVANE_SHARED_CHILD_SEED and the ids of
// Alpha, Beta, their artwork and Gamma in QUORVANE_SHARED_CHILD_IDS (none: a wipe went
// through and the projects are to be made again). It reports, on the monotonic clock every
// process of the machine shares (ages are measured from them):
//   "A <what> <number> <ms>"  an edit it accepted (what: "bio", "art", "own" for Gamma's
//                             biography of its own, or the project whose statement it is);
//   "I <project> <number> <ms>"  a web CV import that went through;
//   "L relink|detach <ms>"    Gamma's biography is to be linked to Alpha's again, or detached;
//   "L linked|detached <ms>"  what the database says of that link since (no biography is
//                             edited while it is not known);
//   "wipe <ms>", then "wiped <ms>" or "unwiped"  everything deleted, or refused;
//   "W <alpha> <beta> <artwork> <gamma> <number> <ms>"  the projects made again after a wipe.
constexpr const char* kFolderVariable = "QUORVANE_SHARED_CHILD_DIR";
constexpr const char* kSeedVariable = "QUORVANE_SHARED_CHILD_SEED";
constexpr const char* kIdsVariable = "QUORVANE_SHARED_CHILD_IDS";

// The number of a text "<prefix> <number>"; -1 when it is not one.
int numberOf(const QString& text, const QString& prefix)
{
    if (!text.startsWith(prefix + QLatin1Char(' ')))
        return -1;
    bool ok = false;
    const int n = text.mid(prefix.size() + 1).toInt(&ok);
    return ok ? n : -1;
}

// Alpha, with the biography "bio <n>", the statement "alpha <n>" and an artwork titled
// "art <n>"; Beta and Gamma, each with a statement of its own ("beta <n>", "gamma <n>"), reuse
// Alpha's biography and show the artwork (added from the library). The ids of Alpha, Beta, the
// artwork and Gamma; none when a step did not go through.
QStringList makeSharedProjects(AppStore& store, int n)
{
    const QString number = QLatin1Char(' ') + QString::number(n);
    if (!store.createProject(QStringLiteral("Alpha")))
        return {};
    const QString alpha = store.project().id;
    store.setBiography(QStringLiteral("bio") + number);
    store.setArtistStatement(QStringLiteral("alpha") + number);
    if (!test::runAndWait([&](auto done) { store.addArtworkImageData({test::makeImage(40, 30, ".png")}, done); })
        || store.snapshot().artworks.images.size() != 1)
        return {};
    const QString artwork = store.snapshot().artworks.images.first().id;
    store.updateArtwork(artwork, [&](Artwork& a) {
        a.title = QStringLiteral("art") + number;
        a.year = QStringLiteral("year") + number;
    });

    QStringList others;
    for (const QString& name : {QStringLiteral("Beta"), QStringLiteral("Gamma")}) {
        if (!store.createProject(name))
            return {};
        others.append(store.project().id);
        store.setArtistStatement(name.toLower() + number);
        bool linked = false;
        const bool reused = waitUntil([&] {
            for (const ReusableTextAsset& asset : store.reusableBiographyAssets()) {
                if (asset.sourceProjectId == alpha)
                    linked = store.reuseTextAsset(SaveSection::bio, asset);
            }
            return linked;
        });
        // The library is read off the interface thread, not behind the saves: read until it
        // offers Alpha's artwork.
        std::optional<Task<QList<ReusableArtworkAsset>>> library;
        std::optional<ReusableArtworkAsset> offered;
        const bool listed = reused && waitUntil([&] {
            if (library && library->isFinished()) {
                for (const ReusableArtworkAsset& asset : library->result().value_or(QList<ReusableArtworkAsset>{})) {
                    if (asset.artwork.id == artwork)
                        offered = asset;
                }
                library.reset();
            }
            if (!offered && !library)
                library.emplace(store.libraryArtworks());
            return offered.has_value();
        });
        if (!listed || store.addArtworksFromLibrary({*offered}) != 1)
            return {};
    }
    return {alpha, others[0], artwork, others[1]};
}

// A data folder with three projects that share a biography and an artwork (above, numbered 0).
struct SharedFolder {
    explicit SharedFolder(const QString& path) : path(path) {}

    void create()
    {
        BootedAppStore booted = bootAppStore(locationsIn(path), defaults);
        const QStringList ids = makeSharedProjects(*booted.store, 0);
        ASSERT_EQ(ids.size(), 4);
        setIds(ids);
        booted.store->saves().flushOnExit();

        Database stored(path);
        for (const QString& project : {betaId, gammaId}) {
            const StudioSnapshot snapshot = stored.snapshot(project);
            ASSERT_EQ(snapshot.biography, QStringLiteral("bio 0"));
            ASSERT_EQ(artworkTitle(snapshot, artworkId), QStringLiteral("art 0"));
        }
        ASSERT_EQ(stored.snapshot(alphaId).statement, QStringLiteral("alpha 0"));
        ASSERT_EQ(stored.snapshot(gammaId).statement, QStringLiteral("gamma 0"));
    }
    QStringList ids() const
    {
        return alphaId.isEmpty() ? QStringList() : QStringList{alphaId, betaId, artworkId, gammaId};
    }
    void setIds(const QStringList& ids)
    {
        alphaId = ids.value(0);
        betaId = ids.value(1);
        artworkId = ids.value(2);
        gammaId = ids.value(3);
    }

    QString path;
    UserDefaults defaults{path + QStringLiteral("/defaults.ini")};
    QString alphaId, betaId, artworkId, gammaId;
};

// The child: every 150 ms it reports the time, and makes an edit or a move chosen by its seed,
// until killed: the shared biography, the shared artwork's title, the open project's own
// statement, a switch to another of the three, a focus loss, and now and then a web CV import
// into the open project; in Gamma, a detach of its biography or a reuse of Alpha's again
// (Gamma's biography of its own is "own <number>"); a wipe, after which it makes the three
// projects again; or a third project: a new one, a package of the open one imported, a
// duplicate of the open one (or one left over, opened). The third takes the shared biography
// and the artwork in (a reuse, a library add) while edits of them may wait, gets an edit of
// the artwork and is deleted within its save delay. Its edits are numbered from
// QUORVANE_SHARED_CHILD_FIRST on.
constexpr const char* kFirstVariable = "QUORVANE_SHARED_CHILD_FIRST";

TEST(SharedRecordsChild, EditsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the seeded shared records test";
    // Alpha, Beta, the artwork, Gamma; none while the projects are to be made again.
    QStringList ids = qEnvironmentVariable(kIdsVariable).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_TRUE(ids.isEmpty() || ids.size() == 4);
    std::mt19937 random(qEnvironmentVariable(kSeedVariable).toUInt());
    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    BootedAppStore booted = bootAppStore(locationsIn(folder), defaults);
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    report("ready");
    // The test reads what the start stored before anything else is written.
    char go[16];
    ASSERT_TRUE(std::fgets(go, sizeof go, stdin));

    int number = qEnvironmentVariable(kFirstVariable).toInt();
    bool busy = false;
    bool importing = false;
    bool rebuilding = ids.isEmpty();
    // Whether Gamma's biography is Alpha's, as the database says behind the saves; unknown
    // while a link moves. `generation` counts the wipes: a read of projects gone is dropped.
    std::optional<bool> gammaLinked;
    bool readingLink = false;
    int generation = 0;
    // The third project's package, its import under way, and its library read.
    std::optional<QByteArray> package = store.exports().exportProjectPackage();
    std::optional<Task<bool>> packageImport;
    std::optional<Task<QList<ReusableArtworkAsset>>> library;
    // Beta's library list, read while it shows the artwork (or when it removes it) and kept
    // until it takes it back; `betaListFresh`: read again since the removal.
    std::optional<Task<QList<ReusableArtworkAsset>>> betaLibrary;
    bool betaListFresh = false;
    const auto ms = [] { return QByteArray::number(monotonicMs()); };
    const auto accepted = [&](const QByteArray& what) { report("A " + what + ' ' + QByteArray::number(number) + ' ' + ms()); };
    QTimer ticks;
    const auto readLink = [&] {
        // A link change on its way (kept beside a lock) is what the database will say.
        if (readingLink || ids.isEmpty() || store.saves().linkWaits(ids[3], SaveSection::bio))
            return;
        readingLink = true;
        probe(store.saves()).saveQueue().async(
            [&, repository = booted.storage.repository, alpha = ids[0], gamma = ids[3], read = generation] {
                // Gamma's biography is always some text's: none is a read that another program's
                // lock refused, read again at the next tick.
                std::optional<bool> linked;
                if (const std::optional<QString> owner = repository->linkedAssetOwnerProjectID(gamma, toRaw(SaveSection::bio)))
                    linked = *owner == alpha;
                QMetaObject::invokeMethod(
                    &ticks,
                    [&, linked, read] {
                        readingLink = false;
                        if (!linked || read != generation)
                            return;
                        gammaLinked = linked;
                        report(QByteArray("L ") + (*linked ? "linked " : "detached ") + ms());
                    },
                    Qt::QueuedConnection);
            });
    };
    // Deletes everything and makes the three projects again; tried again at the next tick
    // until it went through.
    const auto wipeAndMakeAgain = [&] {
        report("wipe " + ms());
        store.deleteAllData();
        if (!store.projectSummaries().isEmpty()) {
            report("unwiped");
            rebuilding = ids.isEmpty();  // refused: nothing changed
            return;
        }
        report("wiped " + ms());
        rebuilding = true;
        ids.clear();
        ++generation;
        gammaLinked.reset();
        package.reset();
        library.reset();
        betaLibrary.reset();
        betaListFresh = false;
        packageImport.reset();
        const QStringList made = makeSharedProjects(store, ++number);
        if (made.size() != 4 || !waitForSavesToSettle(store, 60000))
            return;
        ids = made;
        rebuilding = false;
        gammaLinked = true;
        package = store.exports().exportProjectPackage();
        report("W " + ids.join(QLatin1Char(' ')).toLatin1() + ' ' + QByteArray::number(number) + ' ' + ms());
    };
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        report("T " + ms());
        // The artist waits while the window does (an opening beside the lock, say).
        if (busy)
            return;
        busy = true;
        const auto idle = qScopeGuard([&] { busy = false; });
        if (rebuilding) {
            wipeAndMakeAgain();
            return;
        }
        if (!gammaLinked)
            readLink();
        if (packageImport) {
            if (!packageImport->isFinished())
                return;
            packageImport.reset();
        }
        const QStringList three{ids[0], ids[1], ids[3]};
        if (store.isProjectShellActive()) {
            // A third project was deleted: back to one of the three.
            store.openProject(three[std::uniform_int_distribution<int>(0, 2)(random)]);
            return;
        }
        if (!three.contains(store.project().id)) {
            // The third project: Alpha's biography and the artwork taken in, the artwork edited,
            // and the project deleted within the edit's delay (tried again when refused).
            if (!library) {
                for (const ReusableTextAsset& asset : store.reusableBiographyAssets()) {
                    if (asset.sourceProjectId == ids[0])
                        store.reuseTextAsset(SaveSection::bio, asset);
                }
                library.emplace(store.libraryArtworks());
                return;
            }
            if (!library->isFinished())
                return;
            for (const ReusableArtworkAsset& asset : library->result().value_or(QList<ReusableArtworkAsset>{})) {
                if (asset.artwork.id == ids[2] && !artworkIn(store.snapshot(), ids[2]))
                    store.addArtworksFromLibrary({asset});
            }
            if (artworkIn(store.snapshot(), ids[2])) {
                ++number;
                store.updateArtwork(ids[2], [&](Artwork& a) { a.title = QStringLiteral("art %1").arg(number); });
                accepted("art");
                // Removed again within the edit's delay, half of the times.
                if (std::uniform_int_distribution<int>(0, 1)(random))
                    store.deleteArtwork(ids[2]);
            }
            if (store.deleteCurrentProject())
                library.reset();
            report("D " + ms());
            return;
        }
        const qsizetype open = three.indexOf(store.project().id);
        const bool inGamma = open == 2;
        const QByteArray here = QByteArrayList{"alpha", "beta", "gamma"}[open];
        // Beta reads the list it may take the artwork back from while it still shows it.
        if (open == 1 && !betaLibrary && artworkIn(store.snapshot(), ids[2]))
            betaLibrary.emplace(store.libraryArtworks());
        // Gamma detached offers Alpha's biography once the list is read again.
        if (inGamma && gammaLinked == false)
            store.reusableBiographyAssets();
        const int choice = std::uniform_int_distribution<int>(0, 99)(random);
        ++number;
        if (choice < 16) {
            // Which records an edit of the biography reaches is known only with the link.
            if (gammaLinked) {
                const QByteArray what = inGamma && !*gammaLinked ? "own" : "bio";
                store.setBiography(QString::fromLatin1(what) + QStringLiteral(" %1").arg(number));
                accepted(what);
            }
        } else if (choice < 32) {
            // Beta shows the artwork while it has not removed it: its title, its year (a
            // field of its own), or, in Beta, its removal and its return from a library list:
            // the one Beta read before (perhaps before edits of the artwork), or one read fresh
            // (half of the times).
            const bool shown = artworkIn(store.snapshot(), ids[2]).has_value();
            if (choice < 25 && shown) {
                store.updateArtwork(ids[2], [&](Artwork& a) { a.title = QStringLiteral("art %1").arg(number); });
                accepted("art");
            } else if (choice < 29 && shown) {
                store.updateArtwork(ids[2], [&](Artwork& a) { a.year = QStringLiteral("year %1").arg(number); });
                accepted("year");
            } else if (open == 1 && shown) {
                store.deleteArtwork(ids[2]);
                if (!betaLibrary)
                    betaLibrary.emplace(store.libraryArtworks());
            } else if (open == 1 && betaLibrary && betaLibrary->isFinished()) {
                if (!betaListFresh && choice % 2 == 0) {
                    betaLibrary.emplace(store.libraryArtworks());
                    betaListFresh = true;
                    return;
                }
                for (const ReusableArtworkAsset& asset : betaLibrary->result().value_or(QList<ReusableArtworkAsset>{})) {
                    if (asset.artwork.id == ids[2])
                        store.addArtworksFromLibrary({asset});
                }
                betaLibrary.reset();
                betaListFresh = false;
            }
        } else if (choice < 45) {
            store.setArtistStatement(QString::fromLatin1(here) + QStringLiteral(" %1").arg(number));
            accepted(here);
        } else if (choice < 60) {
            store.openProject(three[(open + std::uniform_int_distribution<int>(1, 2)(random)) % 3]);
        } else if (choice < (gammaLinked == false ? 72 : 66)) {
            // In Gamma: a detach of its biography, or, detached (a wider band), a reuse of
            // Alpha's again.
            if (!inGamma || !gammaLinked || readingLink)
                return;
            if (*gammaLinked) {
                report("L detach " + ms());
                store.detachSharedText(SaveSection::bio);
                gammaLinked.reset();
                return;
            }
            for (const ReusableTextAsset& asset : store.reusableBiographyAssets()) {
                if (asset.sourceProjectId == ids[0]) {
                    report("L relink " + ms());
                    store.reuseTextAsset(SaveSection::bio, asset);
                    gammaLinked.reset();
                    return;
                }
            }
        } else if (choice < 81) {
            store.flushPendingSaves(true);
        } else if (choice < 84) {
            store.createProject(QStringLiteral("Third %1").arg(number));
        } else if (choice < 87) {
            if (package)
                packageImport.emplace(store.imports().importProjectPackage(*package));
        } else if (choice < 90) {
            // A project left over (a duplicate, or a third a kill kept) is opened as the third.
            for (const ProjectSummary& summary : store.projectSummaries()) {
                if (!three.contains(summary.id)) {
                    store.openProject(summary.id);
                    return;
                }
            }
            store.duplicateCurrentProject();
        } else if (choice < 91) {
            wipeAndMakeAgain();
        } else if (!importing) {
            const int imported = number;
            try {
                const WebCVPreparedImport prepared = store.webCVImports().prepareWebCVImport(
                    webCVWithExhibition(QStringLiteral("import %1 %2").arg(QString::fromLatin1(here)).arg(imported)));
                importing = true;
                store.webCVImports().applyWebCVImport(
                    prepared, WebCVImportChoice::keep, WebCVImportChoice::replace,
                    [&importing, here, imported](std::exception_ptr error) {
                        importing = false;
                        if (!error)
                            report("I " + here + ' ' + QByteArray::number(imported) + ' ' + QByteArray::number(monotonicMs()));
                    });
            } catch (...) {
                importing = false;  // refused before it began: nothing was accepted
            }
        }
    });
    ticks.start(150);
    QEventLoop().exec();  // until killed
}

// The child on `folder`, with its seed and the number of its first edit.
class Child : public test::Child {
public:
    Child(const SharedFolder& folder, unsigned seed, int first)
        : test::Child(QStringLiteral("SharedRecordsChild.*"),
                      {{QString::fromLatin1(kFolderVariable), folder.path},
                       {QString::fromLatin1(kSeedVariable), QString::number(seed)},
                       {QString::fromLatin1(kFirstVariable), QString::number(first)},
                       {QString::fromLatin1(kIdsVariable), folder.ids().join(QLatin1Char(','))}})
    {
    }
};

// The numbers of what a folder holds, or of what its kept file would write: the shared
// biography's, the shared artwork title's, Gamma's biography's (Alpha's or its own), each
// project's statement's and the newest web CV import each project's CV holds (-1: none).
struct Numbers {
    int bio = -1;
    int art = -1;
    int gammaBio = -1;
    QMap<QString, int> statement;
    QMap<QString, int> imported;
    int year = -1;

    bool operator==(const Numbers& other) const
    {
        return bio == other.bio && art == other.art && gammaBio == other.gammaBio && statement == other.statement
               && imported == other.imported && year == other.year;
    }
};

const QStringList kProjects{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};

// The newest of each: what was seen so far, and `now`.
Numbers newestOf(const Numbers& seen, const Numbers& now)
{
    Numbers newest = now;
    newest.bio = std::max(seen.bio, now.bio);
    newest.art = std::max(seen.art, now.art);
    newest.gammaBio = std::max(seen.gammaBio, now.gammaBio);
    newest.year = std::max(seen.year, now.year);
    for (const QString& name : kProjects) {
        newest.statement[name] = std::max(seen.statement.value(name, -1), now.statement.value(name, -1));
        newest.imported[name] = std::max(seen.imported.value(name, -1), now.imported.value(name, -1));
    }
    return newest;
}

// `now` holds nothing older than `earlier` (`why` says where it came from).
void expectNothingOlder(const Numbers& now, const Numbers& earlier, const char* why)
{
    SCOPED_TRACE(why);
    EXPECT_GE(now.bio, earlier.bio) << "the shared biography";
    EXPECT_GE(now.art, earlier.art) << "the shared artwork's title";
    EXPECT_GE(now.gammaBio, earlier.gammaBio) << "Gamma's biography";
    EXPECT_GE(now.year, earlier.year) << "the shared artwork's year";
    for (const QString& name : kProjects) {
        EXPECT_GE(now.statement.value(name, -1), earlier.statement.value(name, -1)) << name.toStdString() << "'s statement";
        EXPECT_GE(now.imported.value(name, -1), earlier.imported.value(name, -1)) << name.toStdString() << "'s CV";
    }
}

// One seeded run of a few lives on one data folder. In each, the child starts on what the last
// one left (its start writes what was kept), edits and moves; another program takes the lock and
// lets it go at ticks chosen at random, and the child is killed at a tick chosen at random.
struct SharedRun {
    static constexpr int kLives = 2;

    SharedRun(unsigned seed, const QString& path) : seed(seed), random(seed), folder(path) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void start(const SharedFolder& from)
    {
        copyFolder(from.path, folder.path);
        folder.setIds(from.ids());
        database = std::make_unique<Database>(folder.path);
        seen = stored(true);
        startLife();
    }
    // Starts the child of the next life; it reports "ready" once its start is over.
    void startLife()
    {
        ticks = 0;
        accepted.clear();
        imports.clear();
        killedAt = 0;
        running = false;
        killAt = between(30, 56);
        // A first hold, then a second one that half of the lives still have at the kill.
        lockPoints[0] = between(0, killAt / 2);
        lockPoints[1] = between(lockPoints[0], killAt / 2);
        lockPoints[2] = between(lockPoints[1], killAt - 1);
        lockPoints[3] = between(0, 1) ? killAt + 1 : between(lockPoints[2], killAt);
        child = std::make_unique<Child>(folder, seed * 100 + unsigned(life), (life + 1) * 10000);
    }
    // No lock while the projects are made again after a wipe: the child's making them waits
    // for nothing, and gives up on nothing.
    bool wantsLock() const
    {
        return !wiped()
               && ((ticks >= lockPoints[0] && ticks < lockPoints[1]) || (ticks >= lockPoints[2] && ticks < lockPoints[3]));
    }
    // The projects were wiped and are not made again yet.
    bool wiped() const { return folder.alphaId.isEmpty(); }
    // Takes in one line the child reported.
    void takeIn(const QList<QByteArray>& parts)
    {
        const QByteArray& kind = parts[0];
        if ((kind == "A" || kind == "I") && parts.size() == 4) {
            const Report report{QString::fromLatin1(parts[1]), parts[2].toInt(), parts[3].toLongLong()};
            if (kind == "I") {
                imports.append(report);
            } else if (report.what == QStringLiteral("own")) {
                accepted.append({QStringLiteral("gamma-bio"), report.number, report.at});
            } else {
                accepted.append(report);
                if (report.what == QStringLiteral("bio") && gammaLinked)
                    accepted.append({QStringLiteral("gamma-bio"), report.number, report.at});
            }
        } else if (kind == "L" && parts.size() == 3) {
            if (parts[1] == "relink" || parts[1] == "detach") {
                linking = true;
                if (parts[1] == "relink") {
                    // Gamma then shows Alpha's biography, which may be older than its own.
                    seen.gammaBio = -1;
                    accepted.append({QStringLiteral("relink"), 0, parts[2].toLongLong()});
                }
            } else {
                linking = false;
                gammaLinked = parts[1] == "linked";
            }
        } else if (kind == "D" && between(0, 3) == 0) {
            killAt = std::min(killAt, ticks + 1);  // a kill right after a delete, refused or not
        } else if (kind == "wipe") {
            wiping = true;
        } else if (kind == "unwiped") {
            wiping = false;
        } else if (kind == "wiped") {
            wiping = false;
            forget();
            letGo();
        } else if (kind == "W" && parts.size() == 7) {
            folder.setIds({QString::fromLatin1(parts[1]), QString::fromLatin1(parts[2]), QString::fromLatin1(parts[3]),
                           QString::fromLatin1(parts[4])});
            // Made anew with this number: nothing older may come back.
            const int n = parts[5].toInt();
            seen = Numbers{n, n, n, {}, {}, n};
            for (const QString& name : kProjects)
                seen.statement[name] = n;
            accepted.clear();
            imports.clear();
            gammaLinked = true;
            linking = false;
        }
    }
    // The projects of before a wipe are gone for good.
    void forget()
    {
        for (const QString& id : {folder.alphaId, folder.betaId, folder.gammaId}) {
            if (!id.isEmpty())
                gone.insert(id);
        }
        folder.setIds({});
    }
    // Takes in what the child reported; false once the last life has ended.
    bool step()
    {
        while (child->hasLine()) {
            const QByteArray line = child->nextLine();
            if (!running) {
                if (line != "ready")
                    continue;
                if (life > 0)
                    checkTheStart();
                running = true;
                child->tell("go");
                continue;
            }
            const QList<QByteArray> parts = line.split(' ');
            if (parts[0] != "T") {
                takeIn(parts);
                continue;
            }
            ++ticks;
            if (wantsLock() && !lock) {
                lock = std::make_unique<SQLiteDatabase>(databaseIn(folder.path));
                lock->setBusyTimeout(50);  // the other children go on meanwhile
                try {
                    lock->exec(kWriting);
                } catch (const StorageError&) {
                    lock.reset();  // the child was writing: taken at a later tick
                }
            } else if (!wantsLock() && lock) {
                letGo();
            }
            observe = observe || ticks % 6 == 0;
            if (ticks >= killAt)
                return killed();
        }
        // While the program runs, what it stored never goes back to something older. Gamma's
        // biography is read only at rest: a link that moves may show an older text. A read
        // that a line came beside (a wipe asked, say) is not taken.
        if (observe && !lock && !wiping && !wiped()) {
            std::string faults;
            Numbers now = read(false, faults);
            now.gammaBio = seen.gammaBio;
            if (!child->process().waitForReadyRead(0) && !child->hasLine()) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", life " << life << ", while the program runs");
                EXPECT_TRUE(faults.empty()) << faults;
                expectNothingOlder(now, seen, "nothing older");
                seen = newestOf(seen, now);
                observe = false;
            }
        }
        // A child that ended on its own (a failure of its own, said on the error channel).
        if (child->ended()) {
            ADD_FAILURE() << "seed " << seed << ": the child ended before it was killed";
            return false;
        }
        return true;
    }
    // The kill: what the folder holds as the kill left it, and the next life, whose start is
    // checked once it reports; after the last one the start runs here.
    bool killed()
    {
        killedAt = child->kill();
        EXPECT_TRUE(child->endedByKill());
        letGo();
        // What it reported after the tick of the kill.
        while (child->hasLine()) {
            const QList<QByteArray> parts = child->nextLine().split(' ');
            if (parts[0] != "T")
                takeIn(parts);
        }
        lastKill = trace();
        SCOPED_TRACE(lastKill);
        // A wipe asked: whether it went through, the database says.
        if (wiping && !database->projectIds().contains(folder.alphaId))
            forget();
        wiping = false;
        beforeTheStart = stored(true);
        if (!wiped())
            expectNothingOlder(beforeTheStart, seen, "at the kill");
        keptAtTheKill = kept();
        acceptedLongBeforeTheKill = acceptedLongBefore();
        if (++life < kLives) {
            startLife();
            return true;
        }
        {
            BootedAppStore next = bootAppStore(locationsIn(folder.path), folder.defaults);
            EXPECT_FALSE(next.storage.keptSavesSetAside);
        }
        checkTheStart();
        const Numbers started = stored(true);
        // Settled: a start that writes every section of the project it opens changes nothing.
        {
            BootedAppStore again = bootAppStore(locationsIn(folder.path), folder.defaults);
            again.store->bootstrapWorkspace();
            again.store->saves().flushOnExit();
        }
        EXPECT_TRUE(stored(true) == started) << lastKill << ": the database the start left was not settled";
        return false;
    }
    void letGo()
    {
        if (lock)
            lock->exec(QStringLiteral("COMMIT;"));
        lock.reset();
    }
    std::string trace() const
    {
        return (testing::Message() << "seed " << seed << ", life " << life << ": killed after " << killAt
                                   << " ticks, lock " << lockPoints[0] << '-' << lockPoints[1] << ", " << lockPoints[2]
                                   << '-' << lockPoints[3])
            .GetString();
    }

    // What the database holds. No project of before a wipe is back. Each project's statement
    // and CV are its own, and Alpha's and Beta's biography is the shared one: another
    // record's text in them fails the test. `atRest`: no program writes meanwhile, so the
    // projects' reads agree on what they share, and Gamma's link is the one last reported.
    Numbers stored(bool atRest)
    {
        std::string faults;
        const Numbers numbers = read(atRest, faults);
        EXPECT_TRUE(faults.empty()) << faults;
        return numbers;
    }
    // The same, with what fails said in `faults`.
    Numbers read(bool atRest, std::string& faults)
    {
        const auto expect = [&](bool holds, const std::string& what) {
            if (!holds)
                faults += what + '\n';
        };
        Numbers numbers;
        for (const QString& id : database->projectIds())
            expect(!gone.contains(id), "a project wiped came back");
        if (wiped())
            return numbers;
        const QMap<QString, StudioSnapshot> projects{{kProjects[0], database->snapshot(folder.alphaId)},
                                                     {kProjects[1], database->snapshot(folder.betaId)},
                                                     {kProjects[2], database->snapshot(folder.gammaId)}};
        const StudioSnapshot& alpha = projects[kProjects[0]];
        const StudioSnapshot& gamma = projects[kProjects[2]];
        const QString title = artworkTitle(alpha, folder.artworkId);
        numbers.bio = numberOf(alpha.biography, QStringLiteral("bio"));
        expect(numbers.bio >= 0, "the shared biography is " + alpha.biography.toStdString());
        numbers.art = numberOf(title, QStringLiteral("art"));
        expect(numbers.art >= 0, "the shared artwork's title is " + title.toStdString());
        const std::optional<Artwork> row = artworkIn(alpha, folder.artworkId);
        const QString year = row ? row->year : QString();
        numbers.year = numberOf(year, QStringLiteral("year"));
        expect(numbers.year >= 0, "the shared artwork's year is " + year.toStdString());
        numbers.gammaBio = std::max(numberOf(gamma.biography, QStringLiteral("bio")), numberOf(gamma.biography, QStringLiteral("own")));
        expect(numbers.gammaBio >= 0, "Gamma's biography is " + gamma.biography.toStdString());
        if (atRest) {
            for (const QString& name : {kProjects[1], kProjects[2]}) {
                // Beta may have removed it.
                const std::optional<Artwork> shown = artworkIn(projects[name], folder.artworkId);
                expect(shown || name == kProjects[1], name.toStdString() + " lost the artwork");
                expect(!shown || (shown->title == title && shown->year == year),
                       name.toStdString() + " shows another artwork title or year");
            }
            expect(projects[kProjects[1]].biography == alpha.biography, "the shared biography became two texts");
            const bool linked = database->biographyOwner(folder.gammaId) == std::optional(folder.alphaId);
            expect(linking || linked == gammaLinked, "Gamma's biography link came undone");
            expect(!linked || gamma.biography == alpha.biography, "Gamma's biography is Alpha's, with another text");
        }
        for (const auto& [name, snapshot] : projects.asKeyValueRange()) {
            numbers.statement[name] = numberOf(snapshot.statement, name);
            expect(numbers.statement[name] >= 0, name.toStdString() + "'s statement is " + snapshot.statement.toStdString());
            int newest = -1;
            for (const QString& title : entryTitles(snapshot.cv.soloExhibitions)) {
                const int n = numberOf(title, QStringLiteral("import ") + name);
                expect(n >= 0, name.toStdString() + "'s CV holds " + title.toStdString());
                newest = std::max(newest, n);
            }
            numbers.imported[name] = newest;
        }
        return numbers;
    }
    // The newest of each shared text and statement that the kept file would write.
    Numbers kept()
    {
        Numbers numbers;
        if (wiped() || !QFileInfo::exists(keptIn(folder.path)))
            return numbers;
        QList<UnwrittenSave> saves;
        try {
            saves = readUnwrittenSaves(keptIn(folder.path));
        } catch (...) {
            ADD_FAILURE() << "the kept file cannot be read";
            return numbers;
        }
        const QStringList ids{folder.alphaId, folder.betaId, folder.gammaId};
        for (const UnwrittenSave& save : saves) {
            if (save.section == SaveSection::bio) {
                numbers.bio = std::max(numbers.bio, numberOf(save.snapshot.biography, QStringLiteral("bio")));
            } else if (save.section == SaveSection::artworks) {
                numbers.art =
                    std::max(numbers.art, numberOf(artworkTitle(save.snapshot, folder.artworkId), QStringLiteral("art")));
                if (const std::optional<Artwork> row = artworkIn(save.snapshot, folder.artworkId))
                    numbers.year = std::max(numbers.year, numberOf(row->year, QStringLiteral("year")));
            } else if (save.section == SaveSection::statement && ids.contains(save.project.id)) {
                const QString name = kProjects[ids.indexOf(save.project.id)];
                numbers.statement[name] = std::max(numbers.statement.value(name, -1), numberOf(save.snapshot.statement, name));
            }
        }
        return numbers;
    }
    // The newest of each that the child accepted more than 5 s before the kill. A reuse of
    // Alpha's biography in Gamma asked since an edit of Gamma's own leaves that edit behind.
    Numbers acceptedLongBefore() const
    {
        Numbers numbers;
        for (const auto& [what, number, at] : accepted) {
            if (what == QStringLiteral("relink"))
                numbers.gammaBio = -1;
            if (killedAt - at < 5000)
                continue;
            if (what == QStringLiteral("bio"))
                numbers.bio = std::max(numbers.bio, number);
            else if (what == QStringLiteral("art"))
                numbers.art = std::max(numbers.art, number);
            else if (what == QStringLiteral("year"))
                numbers.year = std::max(numbers.year, number);
            else if (what == QStringLiteral("gamma-bio"))
                numbers.gammaBio = std::max(numbers.gammaBio, number);
            else if (what != QStringLiteral("relink"))
                numbers.statement[what] = std::max(numbers.statement.value(what, -1), number);
        }
        for (const auto& [project, number, at] : imports) {
            if (killedAt - at >= 5000)
                numbers.imported[project] = std::max(numbers.imported.value(project, -1), number);
        }
        return numbers;
    }

    // The start after a kill: nothing accepted more than 5 s before the kill is lost, nothing
    // older than what was stored comes back, and the newest of what the kept file held is stored.
    void checkTheStart()
    {
        SCOPED_TRACE(lastKill + ", at the start after it");
        const Numbers after = stored(true);
        if (wiped())
            return;
        expectNothingOlder(after, newestOf(seen, beforeTheStart), "an older text came back");
        expectNothingOlder(after, keptAtTheKill, "the start did not store the newest kept text");
        expectNothingOlder(after, acceptedLongBeforeTheKill, "an edit accepted more than 5 s before the kill is lost");
        seen = newestOf(seen, after);
        // A link under way at the kill went through or not: the database says which.
        gammaLinked = database->biographyOwner(folder.gammaId) == std::optional(folder.alphaId);
        linking = false;
    }

    unsigned seed;
    std::mt19937 random;
    SharedFolder folder;
    std::unique_ptr<Database> database;
    int life = 0;
    bool running = false;
    int ticks = 0;
    int killAt = 0;
    int lockPoints[4] = {};
    std::unique_ptr<Child> child;
    std::unique_ptr<SQLiteDatabase> lock;
    struct Report {
        QString what;
        int number = 0;
        qint64 at = 0;
    };
    QList<Report> accepted;
    QList<Report> imports;
    qint64 killedAt = 0;
    // The newest of each seen stored so far, and what the last kill left.
    Numbers seen;
    Numbers beforeTheStart;
    Numbers keptAtTheKill;
    Numbers acceptedLongBeforeTheKill;
    std::string lastKill;
    bool ended = false;
    bool observe = false;
    // Gamma's biography is Alpha's, as last reported; a detach or a reuse is under way.
    bool gammaLinked = true;
    bool linking = false;
    // A wipe asked and not answered yet; the projects a wipe took.
    bool wiping = false;
    QSet<QString> gone;
};

// Three projects that share a biography and an artwork; the child edits both from any of
// them and their own statements, switches projects, loses the focus, imports web CVs, detaches
// Gamma's biography and links it to Alpha's again, wipes everything (and makes the three
// again), and makes third projects (new, imported from a package, or duplicates) that take
// both in and are deleted; another program takes the lock and lets it go at random; kills at
// random instants, each followed by a start. Nothing accepted more than 5 s before a kill is
// lost, nothing older comes back (while the program runs or at a start), nothing wiped comes
// back, nothing lands in another record, and the start leaves the newest of everything in a
// settled database.
TEST(SharedRecordsSeeded, KillsAtRandomWhileTwoProjectsEditWhatTheyShare)
{
    constexpr unsigned kSeeds = 24;
    constexpr qsizetype kAtOnce = 12;
    // QUORVANE_SHARED_SEEDS="23,23,5" runs only those (a seed named twice runs twice).
    QList<unsigned> seeds;
    for (const QString& seed : qEnvironmentVariable("QUORVANE_SHARED_SEEDS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        seeds.append(seed.trimmed().toUInt());
    if (seeds.isEmpty()) {
        for (unsigned seed = 1; seed <= kSeeds; ++seed)
            seeds.append(seed);
    }
    QTemporaryDir templateDir;
    SharedFolder start(templateDir.path());
    ASSERT_NO_FATAL_FAILURE(start.create());
    for (qsizetype first = 0; first < seeds.size(); first += kAtOnce) {
        QList<std::shared_ptr<QTemporaryDir>> dirs;
        std::vector<std::unique_ptr<SharedRun>> runs;
        for (const unsigned seed : seeds.mid(first, kAtOnce)) {
            dirs.append(std::make_shared<QTemporaryDir>());
            runs.push_back(std::make_unique<SharedRun>(seed, dirs.last()->path()));
            ASSERT_NO_FATAL_FAILURE(runs.back()->start(start));
        }
        for (bool running = true; running;) {
            running = false;
            for (const auto& run : runs) {
                if (run->ended)
                    continue;
                run->ended = !run->step();
                if (!run->ended) {
                    running = true;
                    run->child->process().waitForReadyRead(10);
                }
            }
        }
    }
}

// --- A link change killed on the real clock ------------------------------------------------------

// The child of the link kill test (this executable on the filter SharedRecordsLinkChild), on
// the data folder of QUORVANE_SHARED_CHILD_DIR with User's and Owner's ids in
// QUORVANE_SHARED_CHILD_IDS, makes the change of QUORVANE_LINK_CHILD_ACTION ("new", "cv",
// "detach" or "reuse") in User once told "go" (the test then holds the database), and types
// on until killed. It reports "C <ms>" at the click; "A <n> <ms>" for the text typed n-th
// ("typed <n>", or a CV entry of that title); "K <n>" once the kept file holds the n-th.
constexpr const char* kLinkActionVariable = "QUORVANE_LINK_CHILD_ACTION";

SaveSection linkActionSection(const QByteArray& action)
{
    return action == "cv" ? SaveSection::cv : SaveSection::bio;
}

TEST(SharedRecordsLinkChild, TypesAfterALinkChangeUntilKilled)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    const QByteArray action = qgetenv(kLinkActionVariable);
    if (folder.isEmpty() || action.isEmpty())
        GTEST_SKIP() << "runs only as the child of the link kill test";
    const QStringList ids = qEnvironmentVariable(kIdsVariable).split(QLatin1Char(','));
    ASSERT_EQ(ids.size(), 2);
    const SaveSection section = linkActionSection(action);
    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    BootedAppStore booted = bootAppStore(locationsIn(folder), defaults);
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    ASSERT_TRUE(store.openProject(ids[0]));
    const QString kept = unwrittenSavesPath(booted.storage.mediaStore->directory());
    // Owner's text, offered for reuse, is known before the lock.
    if (action == "reuse")
        ASSERT_TRUE(waitUntil([&] { return !store.reusableBiographyAssets().isEmpty(); }, test::kHangCeilingMs));
    report("ready");
    char go[16];
    ASSERT_TRUE(std::fgets(go, sizeof go, stdin));
    if (action == "new" || action == "cv")
        ASSERT_TRUE(store.createTextDocument(section));
    else if (action == "detach")
        ASSERT_TRUE(store.detachSharedText(section));
    else
        ASSERT_TRUE(store.reuseTextAsset(section, store.knownReusableTextAssets(section).first()));
    report("C " + QByteArray::number(monotonicMs()));
    int typed = 0;
    int keptUpTo = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // What the file holds of the section: the newest it names.
        try {
            for (const UnwrittenSave& save : readUnwrittenSaves(kept)) {
                const QString value = save.section == section ? sectionValue(save.snapshot, section) : QString();
                const int n = value.section(QLatin1Char('|'), -1).section(QLatin1Char(' '), -1).toInt();
                if (value.section(QLatin1Char('|'), -1).startsWith(QStringLiteral("typed ")) && n > keptUpTo) {
                    keptUpTo = n;
                    report("K " + QByteArray::number(n));
                }
            }
        } catch (...) {
            // Read again at the next tick (the file is being replaced).
        }
        ++typed;
        typeInto(store, section, QStringLiteral("typed %1").arg(typed));
        report("A " + QByteArray::number(typed) + ' ' + QByteArray::number(monotonicMs()));
    });
    ticks.start(150);
    QEventLoop().exec();  // until killed
}

// User shares Owner's biography or CV (or, for a reuse, has its own) and makes a link change
// while another program holds the database, then types on; the program is killed on the real
// clock 1 to 5 s after the click (once the kept file has begun to follow). The next start,
// the lock let go, stores in User's text everything the file held at the kill, and Owner's
// text is as it was (after a reuse: the text User typed into).
TEST(SharedRecordsEdits, ALinkChangeBesideALockKilledSecondsLaterLosesNothingTyped)
{
    const struct {
        const char* action;
        int killAfterMs;
    } cases[] = {{"new", 1000}, {"cv", 4000}, {"detach", 2500}, {"reuse", 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + ", killed " + std::to_string(c.killAfterMs) + " ms after the click");
        const SaveSection section = linkActionSection(c.action);
        const QString owners = QStringLiteral("Owner's words");
        QString user, owner;
        Studio studio;
        {
            AppStore& store = *studio.store;
            owner = studio.newProject(QStringLiteral("Owner"));
            typeInto(store, section, owners);
            user = studio.newProject(QStringLiteral("User"));
            studio.settle();
            if (QByteArray(c.action) == "reuse")
                typeInto(store, section, QStringLiteral("User's own"));
            else if (section == SaveSection::cv)
                ASSERT_NO_FATAL_FAILURE(studio.reuseCVOf(owner));
            else
                ASSERT_NO_FATAL_FAILURE(studio.reuseBiographyOf(owner));
            studio.settle();
            studio.store->saves().drainSaveQueue();
        }
        const QString path = studio.env.dir.path();
        test::Child child(QStringLiteral("SharedRecordsLinkChild.*"),
                          {{QString::fromLatin1(kFolderVariable), path},
                           {QString::fromLatin1(kIdsVariable), user + QLatin1Char(',') + owner},
                           {QString::fromLatin1(kLinkActionVariable), QString::fromLatin1(c.action)}});
        ASSERT_TRUE(child.reported("ready"));
        std::unique_ptr<DatabaseHolder> writer = studio.otherProgramWrites();
        child.tell("go");
        qint64 clickedAt = -1;
        int keptUpTo = 0;
        for (QByteArray line = child.nextLine(); !line.isEmpty(); line = child.nextLine()) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts[0] == "C" && parts.size() == 2)
                clickedAt = parts[1].toLongLong();
            else if (parts[0] == "K" && parts.size() == 2)
                keptUpTo = std::max(keptUpTo, parts[1].toInt());
            else if (parts[0] == "A" && parts.size() == 3 && clickedAt >= 0
                     && parts[2].toLongLong() - clickedAt >= (keptUpTo > 0 ? c.killAfterMs : test::kHangCeilingMs))
                break;  // nothing kept that long after the click: only a fault gets there
        }
        ASSERT_GE(clickedAt, 0) << "the child did not click";
        ASSERT_GT(keptUpTo, 0) << "nothing typed after the click was kept";
        child.kill();
        ASSERT_TRUE(child.endedByKill());
        ASSERT_TRUE(writer->letGo());
        // The next start writes what was kept.
        {
            BootedAppStore next = bootAppStore(locationsIn(path), *studio.env.defaults);
            EXPECT_FALSE(next.storage.keptSavesSetAside);
        }
        Database after(path);
        const QString stored = sectionValue(after.snapshot(user), section);
        const int storedUpTo = stored.section(QLatin1Char('|'), -1).section(QLatin1Char(' '), -1).toInt();
        EXPECT_TRUE(stored.section(QLatin1Char('|'), -1).startsWith(QStringLiteral("typed "))) << stored.toStdString();
        EXPECT_GE(storedUpTo, keptUpTo) << "what the kept file held at the kill is lost";
        const bool shares = QByteArray(c.action) == "reuse";
        EXPECT_EQ(after.textOwner(user, section), shares ? owner : user);
        if (shares)
            EXPECT_EQ(sectionValue(after.snapshot(owner), section), stored);
        else
            EXPECT_EQ(sectionValue(after.snapshot(owner), section), owners) << "Owner's text changed";
    }
}

}  // namespace
}  // namespace quorvane
