#pragma once

#include "platform/Task.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>

namespace quorvane {

class Clock;
// Own namespace for the symbols: the store may include this header on its own (the
// class is header-only), and no other definition of the name can mix with it at link time.
inline namespace rendering {

// A counting semaphore for main-thread callback code: at most `limit` holders at once,
// waiters served strictly in arrival order. Main thread only; the test of a free permit
// and the queueing of a waiter happen in one call, so no release can be lost between them.
class AsyncPermitLimiter {
public:
    explicit AsyncPermitLimiter(int limit) : m_limit(limit > 0 ? limit : 0), m_availablePermits(m_limit) {}

    AsyncPermitLimiter(const AsyncPermitLimiter&) = delete;
    AsyncPermitLimiter& operator=(const AsyncPermitLimiter&) = delete;

    // `onGranted` runs once the caller holds one permit: at once when a permit is free,
    // otherwise from the event loop when a release hands one over. Waiting is not
    // interrupted by cancellation. Every grant is followed by exactly one release().
    void acquire(std::function<void()> onGranted)
    {
        Q_ASSERT(isMainThread());
        if (m_availablePermits > 0) {
            --m_availablePermits;
            onGranted();
            return;
        }
        m_waiters.push_back(std::move(onGranted));
    }

    // Gives one permit back: straight to the oldest waiter when there is one, else to
    // the free count, which never rises above the limit.
    void release()
    {
        Q_ASSERT(isMainThread());
        if (!m_waiters.empty()) {
            // The permit passes straight to the oldest waiter; the free count stays.
            std::function<void()> next = std::move(m_waiters.front());
            m_waiters.pop_front();
            runOnMainThread(std::move(next));
            return;
        }
        m_availablePermits = m_availablePermits + 1 < m_limit ? m_availablePermits + 1 : m_limit;
    }

    int limit() const { return m_limit; }
    int availablePermits() const { return m_availablePermits; }
    int waiterCount() const { return int(m_waiters.size()); }

private:
    const int m_limit;
    int m_availablePermits;
    // Discarded unresumed when the limiter goes; a waiting refresh keeps it alive.
    std::deque<std::function<void()>> m_waiters;
};

// The body of one thumbnail refresh job. `pipeline` runs the job's work and calls `done`
// exactly once when it has finished, skipped or given up.
using PermitLimitedPipeline = std::function<void(std::function<void()> done)>;

// Starts a refresh job on the main thread: it sleeps `delayMs` (negative counts as 0),
// then ends without touching the limiter when `cancellation` is set (a newer request
// superseded it) or `owner` is gone. Otherwise it takes a permit, runs `pipeline` (a job
// cancelled while it waits for its permit still runs it; the pipeline sees the flag),
// and after `done` releases the permit from the event loop and then calls
// `afterRelease` while `owner` still exists. The delay runs on `clock` when one is given.
void startPermitLimitedRefresh(QObject* owner, std::shared_ptr<AsyncPermitLimiter> limiter, int delayMs,
                               CancellationFlag cancellation, PermitLimitedPipeline pipeline,
                               std::function<void()> afterRelease, const std::shared_ptr<Clock>& clock = {});

}  // namespace rendering
}  // namespace quorvane
