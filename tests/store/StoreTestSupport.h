#pragma once

#include "common/SnapshotEdits.h"
#include "store/Thumbnails.h"
#include "common/TestSupport.h"
#include "platform/Clock.h"
#include "platform/Task.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "storage/StorageError.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "common/ServiceProbes.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvane::test {

// A fixed instant that a test moves; the store's delays still run on Qt timers.
struct FakeClock {
    std::shared_ptr<Instant> current = std::make_shared<Instant>(Instant::fromSecondsSince1970(1'700'000'000));
    AppStore::Clock function() const
    {
        auto c = current;
        return [c] { return *c; };
    }
    void advance(double seconds) { *current = current->addingSeconds(seconds); }
};

// Wraps the real SQLite repository: counts writes, can fail them, can hold them.
class InstrumentedRepository final : public IncrementalSnapshotRepository, public AtomicWebCVImportRepository {
public:
    explicit InstrumentedRepository(std::shared_ptr<SQLiteSnapshotRepository> inner) : inner(std::move(inner)) {}

    std::pair<Project, StudioSnapshot> load(const QString& id) override
    {
        waitWhileWholeProjectCallsHeld();
        return inner->load(id);
    }
    void save(const Project& p, const StudioSnapshot& s) override
    {
        waitWhileWholeProjectCallsHeld();
        before(false);
        wholeWrites++;
        inner->save(p, s);
    }
    // The store's write of a whole project.
    void saveSections(const QList<SaveSection>& sections, const Project& p, const StudioSnapshot& s) override
    {
        waitWhileWholeProjectCallsHeld();
        before(false);
        wholeWrites++;
        inner->saveSections(sections, p, s);
    }
    void saveSection(SaveSection section, const Project& p, const StudioSnapshot& s) override
    {
        before(true);
        std::lock_guard lock(mutex);
        sectionWrites.append(toRaw(section));
        inner->saveSection(section, p, s);
    }
    void saveTextSectionInto(const QString& assetId, SaveSection section, const Project& p,
                             const StudioSnapshot& s) override
    {
        before(true);
        std::lock_guard lock(mutex);
        sectionWrites.append(toRaw(section));
        inner->saveTextSectionInto(assetId, section, p, s);
    }
    TextAssetStore* textAssets() override { return inner->textAssets(); }
    std::optional<qint64> storedWriteStamp(const QStringList& subjects) override
    {
        return inner->storedWriteStamp(subjects);
    }
    QHash<QString, qint64> storedWriteStamps(const QStringList& subjects) override
    {
        return inner->storedWriteStamps(subjects);
    }
    qint64 newestWriteStamp() override { return inner->newestWriteStamp(); }
    void limitWaitForOtherPrograms(int milliseconds) override
    {
        waitLimitMs = milliseconds;
        inner->limitWaitForOtherPrograms(milliseconds);
    }
    void beginLockWaitBudget(int milliseconds) override { inner->beginLockWaitBudget(milliseconds); }
    void endLockWaitBudget() override { inner->endLockWaitBudget(); }
    WebCVPersistenceContext webCVPersistenceContext(const QString& id) override
    {
        return inner->webCVPersistenceContext(id);
    }
    WebCVPersistenceContext persistWebCVImport(const WebCVPersistenceContext& c, const WebCVImportSelection& s) override
    {
        {
            std::unique_lock lock(mutex);
            importWriteThread = std::this_thread::get_id();
            importWriteStarted = true;
            // Bounded: an import written on the thread that would release it does not hang.
            wake.wait_for(lock, std::chrono::seconds(3), [this] { return !heldImport; });
        }
        return inner->persistWebCVImport(c, s);
    }

    QStringList sections()
    {
        std::lock_guard lock(mutex);
        return sectionWrites;
    }
    // Holds section writes (`import`: the web CV import's write) until `release`.
    void hold(bool import = false)
    {
        std::lock_guard lock(mutex);
        (import ? heldImport : held) = true;
    }
    // Holds whole-project loads and saves (a slow disk) until `release`, for ten seconds at
    // most: a caller that waits for them on the interface thread is late, not hung.
    void holdWholeProjectCalls()
    {
        std::lock_guard lock(mutex);
        heldWhole = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
            heldImport = false;
            heldWhole = false;
        }
        wake.notify_all();
    }

    std::shared_ptr<SQLiteSnapshotRepository> inner;
    std::atomic_bool failWrites{false};
    std::atomic_int wholeWrites{0};
    std::atomic_bool importWriteStarted{false};
    // The longest wait for another program's lock set by the store (-1: none set), and the
    // one the last write went with.
    std::atomic_int waitLimitMs{-1};
    std::atomic_int waitLimitOfLastWriteMs{-1};
    std::thread::id importWriteThread;  // read once importWriteStarted

private:
    void before(bool section)
    {
        waitLimitOfLastWriteMs = waitLimitMs.load();
        if (section) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return !held; });
        }
        if (failWrites)
            throw StorageError(StorageError::kRepositoryDomain, 5, QStringLiteral("SQLite statement failed with code 5"));
    }
    void waitWhileWholeProjectCallsHeld()
    {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(10), [this] { return !heldWhole; });
    }
    std::mutex mutex;
    std::condition_variable wake;
    bool held = false;
    bool heldImport = false;
    bool heldWhole = false;
    QStringList sectionWrites;
};

// Wraps the real label overrides: while held, every call waits, as it would behind a write
// that holds the database (ten seconds at most, one on the interface thread: a caller there
// is late, not hung). Counts the calls made on the interface thread.
class HeldLabelRepository final : public LabelOverrideRepository {
public:
    explicit HeldLabelRepository(std::shared_ptr<LabelOverrideRepository> inner) : inner(std::move(inner)) {}

    template <class F>
    auto pass(F call) -> decltype(call())
    {
        const bool onInterface = isMainThread();
        if (onInterface)
            ++interfaceCalls;
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::seconds(onInterface ? 1 : 10), [this] { return !held; });
        }
        return call();
    }

    QList<LabelOverrideEntry> allLabelOverrides() override
    {
        return pass([&] { return inner->allLabelOverrides(); });
    }
    std::optional<QString> labelOverride(const QString& scope, const QString& locale, const QString& key) override
    {
        return pass([&] { return inner->labelOverride(scope, locale, key); });
    }
    void upsertLabelOverride(const QString& scope, const QString& locale, const QString& key,
                             const QString& value) override
    {
        pass([&] { inner->upsertLabelOverride(scope, locale, key, value); });
    }
    void upsertLabelOverrides(const QList<LabelOverrideEntry>& entries) override
    {
        pass([&] { inner->upsertLabelOverrides(entries); });
    }
    void replaceAllLabelOverrides(const QList<LabelOverrideEntry>& entries) override
    {
        pass([&] { inner->replaceAllLabelOverrides(entries); });
    }
    QMap<QString, QString> labelOverrides(const QString& scope, const QString& locale) override
    {
        return pass([&] { return inner->labelOverrides(scope, locale); });
    }

    void hold()
    {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        wake.notify_all();
    }

    const std::shared_ptr<LabelOverrideRepository> inner;
    std::atomic_int interfaceCalls{0};

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool held = false;
};

// A temporary data folder with a database file, a media folder and user defaults.
class StoreEnvironment {
public:
    StoreEnvironment()
    {
        ThumbnailsProbe::recordThumbnailRefreshes(true);  // stores made here record their refreshes
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        media = std::make_shared<FilesMediaStore>(dir.filePath(QStringLiteral("media")));
        reopenRepository();
    }

    // A new connection on the same database file, as a new launch would open it.
    void reopenRepository()
    {
        repository.reset();
        repository = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("quorvane.sqlite"))), media->directory());
    }

    // Stores run on the environment's manual clock unless given another time source.
    std::unique_ptr<AppStore> makeStore(std::shared_ptr<Clock> timeSource = {})
    {
        return std::make_unique<AppStore>(repository, repository, media, QStringLiteral("en"), *defaults,
                                          timeSource ? std::move(timeSource) : clock);
    }
    std::unique_ptr<AppStore> makeStore(AppStore::Clock now)
    {
        return std::make_unique<AppStore>(repository, repository, media, QStringLiteral("en"), *defaults,
                                          std::move(now));
    }

    std::unique_ptr<AppStore> makeInstrumentedStore(const std::shared_ptr<InstrumentedRepository>& wrapper,
                                                    std::shared_ptr<Clock> timeSource = {})
    {
        return std::make_unique<AppStore>(wrapper, repository, media, QStringLiteral("en"), *defaults,
                                          timeSource ? std::move(timeSource) : clock);
    }

    std::pair<Project, StudioSnapshot> stored(const QString& projectId)
    {
        return repository->load(projectId);
    }

    // What the database holds, read on a new connection as a new launch would.
    StudioSnapshot reloadedSnapshot(const QString& projectId)
    {
        SQLiteSnapshotRepository reader(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("quorvane.sqlite"))), media->directory());
        return reader.load(projectId).second;
    }

    // Every insert into `table` fails from now on.
    void refuseInserts(const char* table)
    {
        const QString sql = QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                .arg(QLatin1String(table));
        repository->onQueue([&] { repository->database().exec(sql); });
    }

    QStringList storedProjectIds()
    {
        auto repo = repository;
        const auto list = repo->fetchProjectList();
        QStringList ids;
        for (const ProjectSummary& s : list.second)
            ids.append(s.id);
        return ids;
    }

    QTemporaryDir dir;
    const std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FilesMediaStore> media;
    std::shared_ptr<SQLiteSnapshotRepository> repository;
};

// Holds the save queue (a slow disk under the writes) until released.
class HeldSaveQueue {
public:
    explicit HeldSaveQueue(AppStore& store)
    {
        probe(store.saves()).saveQueue().async([gate = m_gate] {
            std::unique_lock lock(gate->mutex);
            gate->wake.wait(lock, [&] { return gate->released; });
        });
    }
    ~HeldSaveQueue() { release(); }
    void release()
    {
        {
            std::lock_guard lock(m_gate->mutex);
            m_gate->released = true;
        }
        m_gate->wake.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
    };
    const std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

// Quits as the program does. Each time the store says that the quit waits for another
// program, `answer` runs: the artist's move or the other program's. How many times it said so.
inline int quitAnswering(AppStore& store, const std::function<void()>& answer)
{
    int shown = 0;
    const QMetaObject::Connection said =
        QObject::connect(&store, &AppStore::isWaitingForOtherProgramChanged, &store, [&] {
            if (!store.isWaitingForOtherProgram())
                return;
            ++shown;
            answer();
        });
    store.saves().flushOnExit();
    QObject::disconnect(said);
    return shown;
}

// Waits until the store has no pending or running save, by default with a ceiling only a
// hang reaches (a busy machine writes slowly). On a manual clock, time moves to each
// waiting delay in turn while a save waits, as it would pass in real time.
inline bool waitForSavesToSettle(AppStore& store, int timeoutMs = 60000)
{
    auto* manual = dynamic_cast<ManualClock*>(&store.saves().clock());
    return waitUntil(
        [&] {
            if (manual && store.isSaveWaiting())
                manual->advanceToNext();
            return !store.isSaveWaiting() && probe(store.saves()).activeSaveOperations() == 0;
        },
        timeoutMs);
}

inline Artwork makeArtwork(const QString& id, const QString& title)
{
    Artwork a;
    a.id = id;
    a.title = title;
    a.year = QStringLiteral("2020");
    a.artworkWidth = QStringLiteral("10");
    a.artworkHeight = QStringLiteral("20");
    return a;
}

}  // namespace quorvane::test
