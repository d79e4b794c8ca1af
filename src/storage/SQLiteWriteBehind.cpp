#include "storage/SQLiteWriteBehind.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane {

namespace {

// Writes to consecutive offsets join one run, up to this size: one system call instead of
// one per page. The layer below writes less than 128 KiB at a time.
constexpr size_t kLongestRunBytes = size_t(64) << 10;
// The connection waits once this much is queued: memory stays bounded.
constexpr size_t kMostQueuedBytes = size_t(8) << 20;
constexpr size_t kSpareBuffers = 8;

struct Run {
    sqlite3_int64 offset = 0;
    std::vector<char> bytes;
};

// The writes of one open database file and the thread that does them. The connection
// grows the open run on its own; only a complete run (a later write does not join it), or
// the open one when asked to settle, is handed to the thread.
class WriteQueue {
public:
    explicit WriteQueue(sqlite3_file* target) : m_target(target) {}
    ~WriteQueue()
    {
        {
            const std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    int write(const void* data, int amount, sqlite3_int64 offset)
    {
        const char* bytes = static_cast<const char*>(data);
        if (!m_open.bytes.empty() && m_open.offset + sqlite3_int64(m_open.bytes.size()) == offset
            && m_open.bytes.size() + size_t(amount) <= kLongestRunBytes) {
            m_open.bytes.insert(m_open.bytes.end(), bytes, bytes + amount);
            return SQLITE_OK;
        }
        std::unique_lock guard(m_lock);
        if (const int failed = std::exchange(m_error, SQLITE_OK); failed != SQLITE_OK) {
            m_open.bytes.clear();
            return failed;
        }
        handOver(guard);
        m_open.offset = offset;
        if (!m_spare.empty()) {
            m_open.bytes = std::move(m_spare.back());
            m_spare.pop_back();
        }
        m_open.bytes.insert(m_open.bytes.end(), bytes, bytes + amount);
        return SQLITE_OK;
    }

    // Returns once every write so far is done; the first failure since the last report,
    // which is then forgotten when `report` is set.
    int settle(bool report)
    {
        std::unique_lock guard(m_lock);
        handOver(guard);
        m_changed.wait(guard, [&] { return m_runs.empty() && !m_writing; });
        return report ? std::exchange(m_error, SQLITE_OK) : SQLITE_OK;
    }

private:
    // Queues the open run, once there is room for it.
    void handOver(std::unique_lock<std::mutex>& guard)
    {
        if (m_open.bytes.empty())
            return;
        m_changed.wait(guard, [&] { return m_queuedBytes < kMostQueuedBytes; });
        m_queuedBytes += m_open.bytes.size();
        m_runs.push_back(std::move(m_open));
        m_open = Run{};
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_changed.notify_all();
    }

    void run()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [&] { return m_stopping || !m_runs.empty(); });
            if (m_runs.empty())
                return;
            Run next = std::move(m_runs.front());
            m_runs.pop_front();
            m_writing = true;
            guard.unlock();
            const int rc = m_target->pMethods->xWrite(m_target, next.bytes.data(), int(next.bytes.size()), next.offset);
            guard.lock();
            m_writing = false;
            m_queuedBytes -= next.bytes.size();
            if (rc != SQLITE_OK) {
                // The transaction fails with the first error and is rolled back from its
                // journal: the writes queued behind it no longer matter.
                if (m_error == SQLITE_OK)
                    m_error = rc;
                m_runs.clear();
                m_queuedBytes = 0;
            }
            // Buffers go round instead of being allocated for every run.
            if (m_spare.size() < kSpareBuffers && next.bytes.capacity() >= kLongestRunBytes) {
                next.bytes.clear();
                m_spare.push_back(std::move(next.bytes));
            }
            m_changed.notify_all();
        }
    }

    sqlite3_file* m_target;
    Run m_open;  // the connection's own
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Run> m_runs;
    std::vector<std::vector<char>> m_spare;
    size_t m_queuedBytes = 0;
    bool m_writing = false;
    bool m_stopping = false;
    int m_error = SQLITE_OK;
    std::thread m_thread;
};

// A database file: the queue, then the file of the layer below.
struct File {
    sqlite3_file base;
    WriteQueue* queue;
};
constexpr size_t kTargetOffset = (sizeof(File) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
    * alignof(std::max_align_t);

sqlite3_vfs* g_below = nullptr;

File* asFile(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

sqlite3_file* below(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kTargetOffset);
}

// Waits for the queued writes; with `report`, what failed among them is the answer.
int settle(sqlite3_file* file, bool report)
{
    return asFile(file)->queue->settle(report);
}

int xClose(sqlite3_file* file)
{
    File* self = asFile(file);
    self->queue->settle(false);
    delete self->queue;
    self->queue = nullptr;
    return below(file)->pMethods->xClose(below(file));
}

int xRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = settle(file, true); rc != SQLITE_OK)
        return rc;
    return below(file)->pMethods->xRead(below(file), data, amount, offset);
}

int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    return asFile(file)->queue->write(data, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (const int rc = settle(file, true); rc != SQLITE_OK)
        return rc;
    return below(file)->pMethods->xTruncate(below(file), size);
}

int xSync(sqlite3_file* file, int flags)
{
    if (const int rc = settle(file, true); rc != SQLITE_OK)
        return rc;
    return below(file)->pMethods->xSync(below(file), flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (const int rc = settle(file, true); rc != SQLITE_OK)
        return rc;
    return below(file)->pMethods->xFileSize(below(file), size);
}

int xLock(sqlite3_file* file, int level)
{
    settle(file, false);
    return below(file)->pMethods->xLock(below(file), level);
}

int xUnlock(sqlite3_file* file, int level)
{
    settle(file, false);
    return below(file)->pMethods->xUnlock(below(file), level);
}

int xCheckReservedLock(sqlite3_file* file, int* reserved)
{
    settle(file, false);
    return below(file)->pMethods->xCheckReservedLock(below(file), reserved);
}

int xFileControl(sqlite3_file* file, int op, void* argument)
{
    // The size hint comes with every page a large write spills; the layer below only uses
    // it for preallocation and memory maps, which these connections leave off.
    if (op == SQLITE_FCNTL_SIZE_HINT)
        return SQLITE_OK;
    settle(file, false);
    return below(file)->pMethods->xFileControl(below(file), op, argument);
}

int xSectorSize(sqlite3_file* file)
{
    return below(file)->pMethods->xSectorSize(below(file));
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return below(file)->pMethods->xDeviceCharacteristics(below(file));
}

int xShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    settle(file, false);
    return below(file)->pMethods->xShmMap(below(file), region, size, extend, memory);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    settle(file, false);
    return below(file)->pMethods->xShmLock(below(file), offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    settle(file, false);
    below(file)->pMethods->xShmBarrier(below(file));
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    settle(file, false);
    return below(file)->pMethods->xShmUnmap(below(file), deleteFlag);
}

int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer)
{
    if (const int rc = settle(file, true); rc != SQLITE_OK)
        return rc;
    return below(file)->pMethods->xFetch(below(file), offset, amount, pointer);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
{
    return below(file)->pMethods->xUnfetch(below(file), offset, pointer);
}

const sqlite3_io_methods kMethods = {
    3,     xClose,       xRead,   xWrite,    xTruncate, xSync,      xFileSize, xLock,  xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
    xShmUnmap, xFetch, xUnfetch,
};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    // Anything but a main database file is the layer below's own, in place.
    if (!(flags & SQLITE_OPEN_MAIN_DB))
        return g_below->xOpen(g_below, name, file, flags, outFlags);
    File* self = asFile(file);
    self->base.pMethods = nullptr;
    self->queue = nullptr;
    sqlite3_file* target = below(file);
    target->pMethods = nullptr;
    const int rc = g_below->xOpen(g_below, name, target, flags, outFlags);
    if (rc != SQLITE_OK || !target->pMethods || target->pMethods->iVersion < 3) {
        if (target->pMethods)
            target->pMethods->xClose(target);
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    self->queue = new (std::nothrow) WriteQueue(target);
    if (!self->queue) {
        target->pMethods->xClose(target);
        return SQLITE_NOMEM;
    }
    self->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDirectory)
{
    return g_below->xDelete(g_below, name, syncDirectory);
}

int xAccess(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return g_below->xAccess(g_below, name, flags, result);
}

int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_below->xFullPathname(g_below, name, size, out);
}

void* xDlOpen(sqlite3_vfs*, const char* name)
{
    return g_below->xDlOpen(g_below, name);
}

void xDlError(sqlite3_vfs*, int size, char* message)
{
    g_below->xDlError(g_below, size, message);
}

void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_below->xDlSym(g_below, handle, symbol);
}

void xDlClose(sqlite3_vfs*, void* handle)
{
    g_below->xDlClose(g_below, handle);
}

int xRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_below->xRandomness(g_below, size, out);
}

int xSleep(sqlite3_vfs*, int microseconds)
{
    return g_below->xSleep(g_below, microseconds);
}

int xCurrentTime(sqlite3_vfs*, double* now)
{
    return g_below->xCurrentTime(g_below, now);
}

int xGetLastError(sqlite3_vfs*, int size, char* message)
{
    return g_below->xGetLastError ? g_below->xGetLastError(g_below, size, message) : 0;
}

int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return g_below->xCurrentTimeInt64(g_below, now);
}

}  // namespace

const char* writeBehindVfsName()
{
    static constexpr const char* kName = "quorvane-write-behind";
    static const bool registered = [] {
        g_below = sqlite3_vfs_find(nullptr);
        if (!g_below || g_below->iVersion < 2)
            return false;
        static sqlite3_vfs vfs{};
        vfs.iVersion = 2;
        vfs.szOsFile = int(kTargetOffset) + std::max(g_below->szOsFile, 0);
        vfs.mxPathname = g_below->mxPathname;
        vfs.zName = kName;
        vfs.xOpen = xOpen;
        vfs.xDelete = xDelete;
        vfs.xAccess = xAccess;
        vfs.xFullPathname = xFullPathname;
        vfs.xDlOpen = xDlOpen;
        vfs.xDlError = xDlError;
        vfs.xDlSym = xDlSym;
        vfs.xDlClose = xDlClose;
        vfs.xRandomness = xRandomness;
        vfs.xSleep = xSleep;
        vfs.xCurrentTime = xCurrentTime;
        vfs.xGetLastError = xGetLastError;
        vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    // Without it the layer below serves as it is.
    return registered ? kName : nullptr;
}

}  // namespace quorvane
