// The kept file never undoes the database: every change carries a stamp that only grows,
// every write stores the stamp of what it wrote, and a start writes a kept change only when
// it is newer than what the database holds for its section and text. A kill at any moment
// beside another program's lock loses nothing accepted more than a few seconds before, and a
// kept file that lags (not yet written, not writable, not removable, stalled) brings nothing
// older back and writes nothing into another project or text.
//
// The child is this test executable run again with the filter of StampedKeptSavesChild, the
// data folder in QUORVANE_STAMPED_CHILD_DIR and what it does in QUORVANE_STAMPED_CHILD_MODE.
// It reports each edit it accepted as "A <number> <ms>" and, while it waits, "T <ms>", both
// on the monotonic clock every process of the machine shares: ages are measured from them.

#include "common/OtherProgram.h"
#include "common/ServiceProbes.h"
#include "storage/UnwrittenSaves.h"
#include "store/AppBoot.h"
#include "store/ChildProcess.h"
#include "store/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <random>

#include <unistd.h>

namespace quorvane {
namespace {

using test::copyFolder;
using test::DatabaseHolder;
using test::monotonicMs;
using test::quitAnswering;
using test::report;

constexpr const char* kFolderVariable = "QUORVANE_STAMPED_CHILD_DIR";
constexpr const char* kModeVariable = "QUORVANE_STAMPED_CHILD_MODE";

StorageLocations locationsIn(const QString& folder)
{
    return StorageLocations{folder + QStringLiteral("/Quorvane"), folder + QStringLiteral("/fallback")};
}

// What a folder's database holds.
struct Stored {
    QString alphaBio, alphaStatement, betaBio;
};

// A data folder with two stored projects: Beta, whose biography nothing touches, and Alpha,
// open, whose biography and statement the tests edit.
struct DataFolder {
    explicit DataFolder(const QString& path) : path(path) {}

    void create()
    {
        BootedAppStore booted = boot();
        AppStore& store = *booted.store;
        ASSERT_TRUE(store.createProject(QStringLiteral("Beta")));
        betaId = store.project().id;
        store.setBiography(QStringLiteral("beta stored"));
        ASSERT_TRUE(store.createProject(QStringLiteral("Alpha")));
        alphaId = store.project().id;
        store.setBiography(QStringLiteral("bio 0"));
        store.setArtistStatement(QStringLiteral("statement 0"));
        store.saves().flushOnExit();
        ASSERT_EQ(stored().alphaBio, QStringLiteral("bio 0"));
    }
    BootedAppStore boot() { return bootAppStore(locations, defaults); }
    Stored stored() const
    {
        SQLiteSnapshotRepository reader(std::make_shared<SQLiteDatabase>(locations.databasePath()), locations.mediaFolder());
        const StudioSnapshot alpha = reader.load(alphaId).second;
        return {alpha.biography, alpha.statement, reader.load(betaId).second.biography};
    }
    QString kept() const { return unwrittenSavesPath(locations.mediaFolder()); }

    QString path;
    StorageLocations locations = locationsIn(path);
    UserDefaults defaults{path + QStringLiteral("/defaults.ini")};
    QString alphaId, betaId;
};

QStringList keptBiographies(const QString& path)
{
    QStringList texts;
    if (!QFileInfo::exists(path))
        return texts;
    for (const UnwrittenSave& save : readUnwrittenSaves(path)) {
        if (save.section == SaveSection::bio)
            texts.append(save.snapshot.biography);
    }
    return texts;
}

// The child on `folder`, doing what `mode` says.
class Child : public test::Child {
public:
    Child(const QString& folder, const char* mode)
        : test::Child(QStringLiteral("StampedKeptSavesChild.*"),
                      {{QString::fromLatin1(kFolderVariable), folder}, {QString::fromLatin1(kModeVariable), QString::fromLatin1(mode)}})
    {
    }
};

// The reported time of an "A <n> <ms>" or "T <ms>" line.
qint64 reportedMs(const QByteArray& line)
{
    return line.split(' ').last().toLongLong();
}

void waitForLine(const char* expected)
{
    char line[64];
    ASSERT_TRUE(std::fgets(line, sizeof line, stdin));
    ASSERT_EQ(QByteArray(line).trimmed(), QByteArray(expected));
}

// Once the writes queued so far are done, the process dies at once, and the interface thread
// takes no event until then: no report of those writes reaches it (a report taken between the
// last write and the kill would remove the kept file the tests look at).
[[noreturn]] void dieBehindQueuedWrites(AppStore& store)
{
    probe(store.saves()).saveQueue().async([] { ::kill(::getpid(), SIGKILL); });
    for (;;)
        ::pause();
}

// The child. Modes:
// - "stream": an edit every 150 ms, the biography and the statement in turn, until killed;
// - "once": told "go", one edit of the biography, then only the time until killed;
// - "full": told "go", the biography "kept" beside the parent's lock until the kept file holds
//   it; told "next" (the media folder full, the lock let go), the biography "stored later",
//   and the process dies once it is written;
// - "relink": as "full" but refused before "kept", then the biography linked to Beta's text;
// - "stall": told "go", "old" beside the lock until kept; told "next" (the lock let go), the
//   kept file's queue stalls (reported as "stalled"), then "old" is written, then "new", and
//   the process dies.
TEST(StampedKeptSavesChild, EditsUntilKilled)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the stamped kept saves tests";
    const QByteArray mode = qgetenv(kModeVariable);
    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    BootedAppStore booted = bootAppStore(locationsIn(folder), defaults);
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    const QString kept = unwrittenSavesPath(booted.storage.mediaStore->directory());
    report("ready");
    int number = 0;
    const auto edit = [&](SaveSection section, const QString& text) {
        if (section == SaveSection::bio)
            store.setBiography(text);
        else
            store.setArtistStatement(text);
        report("A " + QByteArray::number(number) + ' ' + QByteArray::number(monotonicMs()));
    };
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (mode == "stream") {
            ++number;
            edit(number % 2 ? SaveSection::bio : SaveSection::statement,
                 (number % 2 ? QStringLiteral("bio %1") : QStringLiteral("statement %1")).arg(number));
        } else {
            report("T " + QByteArray::number(monotonicMs()));
        }
    });
    if (mode == "stream") {
        ticks.start(150);
        QEventLoop().exec();  // until killed
        return;
    }
    waitForLine("go");
    if (mode == "once") {
        number = 1;
        edit(SaveSection::bio, QStringLiteral("bio 1"));
        ticks.start(200);
        QEventLoop().exec();
        return;
    }
    const QString first = mode == "stall" ? QStringLiteral("old") : QStringLiteral("kept");
    // Before a link change the edit is refused, not merely waiting: it is still unwritten then.
    if (mode == "relink")
        booted.storage.repository->limitWaitForOtherPrograms(100);
    store.setBiography(first);
    ASSERT_TRUE(test::waitUntil([&] { return keptBiographies(kept).contains(first); }, test::kHangCeilingMs));
    if (mode == "relink") {
        // On the save road's own record, not on a message another refused read may bring.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto& changes = probe(store.saves()).unwrittenChanges();
                return std::any_of(changes.cbegin(), changes.cend(), [](const PendingChange& c) { return c.failed; });
            },
            test::kHangCeilingMs));
    }
    report("kept");
    waitForLine("next");
    if (mode == "full") {
        store.setBiography(QStringLiteral("stored later"));
        store.flushPendingSaves(false);
        dieBehindQueuedWrites(store);
    } else if (mode == "relink") {
        store.reusableBiographyAssets();
        ASSERT_TRUE(test::waitUntil([&] { return !store.knownReusableTextAssets(SaveSection::bio).isEmpty(); },
                                    test::kHangCeilingMs));
        const QList<ReusableTextAsset> texts = store.knownReusableTextAssets(SaveSection::bio);
        ASSERT_EQ(texts.size(), 1);
        ASSERT_TRUE(store.reuseTextAsset(SaveSection::bio, texts.first()));
        dieBehindQueuedWrites(store);
    } else {
        // The kept file's queue stalls, as behind a folder sync that does not end, before
        // "old" can be written and its entry removed: the file holds "old" from here on. The
        // stall reports itself from the file's queue, and the interface thread takes no event
        // until then, so no removal is queued ahead of it. Nothing below waits for the file:
        // it holds every list given so far.
        std::promise<void> stalled;
        probe(store.saves()).keptFileQueue().async([&stalled] {
            report("stalled");
            stalled.set_value();
            ::pause();
        });
        ASSERT_EQ(stalled.get_future().wait_for(std::chrono::milliseconds(test::kHangCeilingMs)),
                  std::future_status::ready);
        store.flushPendingSaves(false);
        ASSERT_TRUE(test::waitUntil([&] { return probe(store.saves()).unwrittenChanges().isEmpty(); },
                                    test::kHangCeilingMs));
        store.setBiography(QStringLiteral("new"));
        store.flushPendingSaves(false);
        dieBehindQueuedWrites(store);
    }
}

class StampedKeptSaves : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(data.create()); }

    QTemporaryDir dir;
    DataFolder data{dir.path()};
};

// An edit made beside another program's lock is on disk within seconds, long before the
// write gives up: the program killed 5 and 10 s after the edit, the next start stores it.
TEST_F(StampedKeptSaves, AnEditBesideALockOutlivesAKillSecondsLater)
{
    for (const qint64 killAfterMs : {5000, 10000}) {
        SCOPED_TRACE(killAfterMs);
        Child child(data.path, "once");
        ASSERT_TRUE(child.reported("ready"));
        {
            DatabaseHolder writer(data.locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
            child.tell("go");
            QByteArray line = child.nextLine();
            ASSERT_TRUE(line.startsWith("A ")) << line.toStdString();
            const qint64 accepted = reportedMs(line);
            do {
                line = child.nextLine();
                ASSERT_FALSE(line.isEmpty());
            } while (reportedMs(line) - accepted < killAfterMs);
            child.kill();
            ASSERT_TRUE(child.endedByKill());
            EXPECT_TRUE(writer.letGo());
        }
        BootedAppStore next = data.boot();
        EXPECT_FALSE(next.storage.keptSavesSetAside);
        EXPECT_EQ(data.stored().alphaBio, QStringLiteral("bio 1"));
        // The next round starts from what is stored.
        next.store->bootstrapWorkspace();
        next.store->setBiography(QStringLiteral("bio 0"));
        next.store->saves().flushOnExit();
    }
}

// What the tests below start from: the biography "kept" beside the parent's lock until the
// kept file holds it, in a child whose media folder is a small disk, full by the time the
// lock is let go. The child then does what `mode` says (reporting `premise` first, when
// given, once what the test relies on holds) and dies right after its last write.
void keepThenDie(DataFolder& data, const char* mode, bool fillDisk, const char* premise = nullptr)
{
    test::SmallFileSystem disk(data.locations.mediaFolder(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk is not allowed here";
    Child child(data.path, mode);
    ASSERT_TRUE(child.reported("ready"));
    {
        DatabaseHolder writer(data.locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        child.tell("go");
        ASSERT_TRUE(child.reported("kept"));
        if (fillDisk) {
            ASSERT_TRUE(disk.fill());
        }
        EXPECT_TRUE(writer.letGo());
    }
    child.tell("next");
    if (premise) {
        ASSERT_TRUE(child.reported(premise)) << "the child ended before " << premise;
    }
    ASSERT_FALSE(child.reported("never"));
    ASSERT_TRUE(child.endedByKill());
    ASSERT_TRUE(QFileInfo::exists(data.kept())) << "the file lags behind the database";
    BootedAppStore next = data.boot();
    EXPECT_FALSE(next.storage.keptSavesSetAside);
    EXPECT_FALSE(next.store->errorToast());
}

// The kept file cannot be written (the media folder is full) while the database still takes
// the newer biography: the process dies right after that write, the file still holding the
// older one. The next start keeps the newer.
TEST_F(StampedKeptSaves, AKeptFileThatCouldNotBeRewrittenBringsNothingOlderBack)
{
    ASSERT_NO_FATAL_FAILURE(keepThenDie(data, "full", true));
    if (IsSkipped())
        return;
    EXPECT_EQ(data.stored().alphaBio, QStringLiteral("stored later"));
}

// The same on a link change: the text is linked to Beta's while the kept file, which cannot be
// written, holds an edit made before without knowing its text. The next start does not write
// it into Beta's text.
TEST_F(StampedKeptSaves, AChangeKeptWithoutItsTextIsNeverWrittenIntoTheTextLinkedSince)
{
    ASSERT_NO_FATAL_FAILURE(keepThenDie(data, "relink", true));
    if (IsSkipped())
        return;
    const Stored stored = data.stored();
    EXPECT_EQ(stored.betaBio, QStringLiteral("beta stored"));
    EXPECT_EQ(stored.alphaBio, QStringLiteral("beta stored"));
}

// The kept file's queue stalls before the older biography is written, and a newer one is
// written: the file still holds the older one when the process dies. The next start keeps the
// newer.
TEST_F(StampedKeptSaves, AKeptFileWhoseQueueStalledBringsNothingOlderBack)
{
    ASSERT_NO_FATAL_FAILURE(keepThenDie(data, "stall", false, "stalled"));
    if (IsSkipped())
        return;
    EXPECT_EQ(data.stored().alphaBio, QStringLiteral("new"));
}

// A start that wrote every kept change but cannot remove the file (the media folder turned
// read-only) says nothing of setting anything aside; the start after it does not write the
// first session's biography over the second's.
TEST_F(StampedKeptSaves, AKeptFileThatCouldNotBeRemovedIsHarmless)
{
    test::SmallFileSystem disk(data.locations.mediaFolder(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk is not allowed here";
    {
        BootedAppStore booted = data.boot();
        booted.store->bootstrapWorkspace();
        DatabaseHolder writer(data.locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        booted.store->setBiography(QStringLiteral("session 1"));
        quitAnswering(*booted.store, [&] { booted.store->quitWithoutWaitingForOtherProgram(); });
        EXPECT_TRUE(writer.letGo());
        ASSERT_EQ(keptBiographies(data.kept()), QStringList{QStringLiteral("session 1")});
    }
    ASSERT_TRUE(disk.makeReadOnly());
    {
        BootedAppStore booted = data.boot();
        EXPECT_FALSE(booted.storage.keptSavesSetAside);
        EXPECT_FALSE(booted.store->errorToast());
        EXPECT_EQ(data.stored().alphaBio, QStringLiteral("session 1"));
        booted.store->bootstrapWorkspace();
        booted.store->setBiography(QStringLiteral("session 2"));
        booted.store->saves().flushOnExit();
    }
    ASSERT_TRUE(QFileInfo::exists(data.kept()));
    BootedAppStore later = data.boot();
    EXPECT_FALSE(later.storage.keptSavesSetAside);
    EXPECT_EQ(data.stored().alphaBio, QStringLiteral("session 2"));
}

// One seeded run: the child edits every 150 ms and is killed after a number of edits; another
// program takes the lock and lets it go at edits chosen at random. Nothing accepted more than
// 5 s before the kill is lost, nothing older than what was stored comes back, and nothing lands
// in another project or text.
struct SeededRun {
    explicit SeededRun(unsigned seed, const QString& folder) : seed(seed), data(folder)
    {
        std::mt19937 random(seed);
        const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        killAt = between(20, 64);
        // A first hold, then a second one that half of the runs still have at the kill.
        lockPoints[0] = between(0, killAt / 2);
        lockPoints[1] = between(lockPoints[0], killAt / 2);
        lockPoints[2] = between(lockPoints[1], killAt - 1);
        lockPoints[3] = between(0, 1) ? killAt + 1 : between(lockPoints[2], killAt);
    }
    void start(const DataFolder& from)
    {
        copyFolder(from.path, data.path);
        data.alphaId = from.alphaId;
        data.betaId = from.betaId;
        child = std::make_unique<Child>(data.path, "stream");
        ASSERT_TRUE(child->reported("ready"));
    }
    bool wantsLock(int edits) const
    {
        return (edits >= lockPoints[0] && edits < lockPoints[1]) || (edits >= lockPoints[2] && edits < lockPoints[3]);
    }
    // Takes in what the child reported; false once it is killed.
    bool step()
    {
        while (child->hasLine()) {
            const QByteArray line = child->nextLine();
            if (!line.startsWith("A "))
                continue;
            const QList<QByteArray> parts = line.split(' ');
            accepted.append({parts[1].toInt(), parts[2].toLongLong()});
            const int edits = int(accepted.size());
            if (wantsLock(edits) && !lock) {
                lock = std::make_unique<SQLiteDatabase>(data.locations.databasePath());
                lock->setBusyTimeout(50);  // the other children go on meanwhile
                try {
                    lock->exec(QStringLiteral("BEGIN EXCLUSIVE;"));
                } catch (const StorageError&) {
                    lock.reset();  // the child was writing: taken at a later edit
                }
            } else if (!wantsLock(edits) && lock) {
                letGo();
            }
            if (edits >= killAt) {
                killedAt = child->kill();
                EXPECT_TRUE(child->endedByKill());
                letGo();
                return false;
            }
        }
        return true;
    }
    void letGo()
    {
        if (lock)
            lock->exec(QStringLiteral("COMMIT;"));
        lock.reset();
    }
    // The number of the text (`prefix` and its number), -1 when it is not one.
    static int numberOf(const QString& text, const QString& prefix)
    {
        if (!text.startsWith(prefix + QLatin1Char(' ')))
            return -1;
        bool ok = false;
        const int n = text.mid(prefix.size() + 1).toInt(&ok);
        return ok ? n : -1;
    }
    void check()
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", killed after " << killAt << " edits, lock "
                                        << lockPoints[0] << '-' << lockPoints[1] << ", " << lockPoints[2] << '-'
                                        << lockPoints[3]);
        const Stored before = data.stored();
        { BootedAppStore next = data.boot(); EXPECT_FALSE(next.storage.keptSavesSetAside); }
        const Stored after = data.stored();
        EXPECT_EQ(after.betaBio, QStringLiteral("beta stored"));
        const int bio = numberOf(after.alphaBio, QStringLiteral("bio"));
        const int statement = numberOf(after.alphaStatement, QStringLiteral("statement"));
        ASSERT_GE(bio, 0) << after.alphaBio.toStdString();
        ASSERT_GE(statement, 0) << after.alphaStatement.toStdString();
        EXPECT_TRUE(bio == 0 || bio % 2 == 1);
        EXPECT_TRUE(statement % 2 == 0);
        EXPECT_GE(bio, numberOf(before.alphaBio, QStringLiteral("bio")));
        EXPECT_GE(statement, numberOf(before.alphaStatement, QStringLiteral("statement")));
        int oldBio = 0, oldStatement = 0;
        for (const auto& [number, at] : accepted) {
            if (killedAt - at < 5000)
                continue;
            (number % 2 ? oldBio : oldStatement) = number;
        }
        EXPECT_GE(bio, oldBio) << "an edit accepted more than 5 s before the kill is lost";
        EXPECT_GE(statement, oldStatement) << "an edit accepted more than 5 s before the kill is lost";
    }

    unsigned seed;
    DataFolder data;
    int killAt = 0;
    int lockPoints[4] = {};
    std::unique_ptr<Child> child;
    std::unique_ptr<SQLiteDatabase> lock;
    QList<std::pair<int, qint64>> accepted;
    qint64 killedAt = 0;
};

TEST(StampedKeptSavesSeeded, KillsAtRandomBesideALockTakenAndLetGoAtRandom)
{
    constexpr unsigned kSeeds = 24;
    constexpr unsigned kAtOnce = 8;
    QTemporaryDir templateDir;
    DataFolder start(templateDir.path());
    ASSERT_NO_FATAL_FAILURE(start.create());
    for (unsigned first = 1; first <= kSeeds; first += kAtOnce) {
        QList<std::shared_ptr<QTemporaryDir>> dirs;
        std::vector<std::unique_ptr<SeededRun>> runs;
        for (unsigned seed = first; seed < first + kAtOnce; ++seed) {
            dirs.append(std::make_shared<QTemporaryDir>());
            runs.push_back(std::make_unique<SeededRun>(seed, dirs.last()->path()));
            ASSERT_NO_FATAL_FAILURE(runs.back()->start(start));
        }
        for (bool running = true; running;) {
            running = false;
            for (const auto& run : runs) {
                if (!run->killedAt && run->step()) {
                    running = true;
                    run->child->process().waitForReadyRead(20);
                }
            }
        }
        for (const auto& run : runs)
            run->check();
    }
}

}  // namespace
}  // namespace quorvane
