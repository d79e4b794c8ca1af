/*
 * Provides the time and delayed work behind one interface, with real timers or with a clock moved
 * by hand. `ManualClock` queues entries, and its advancing methods run them on the caller's stack
 * in order of due time, setting the clock to each one's moment first.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {

class SystemClock final : public Clock {
public:
    Instant now() const override { return Instant::now(); }
    std::shared_ptr<DeferredWork> after(int delayMs, std::function<void()> work) override
    {
        return DeferredWork::after(delayMs, std::move(work));
    }
};

// Only the reading of the time is replaced; delays still go through `DeferredWork::after`.
class NowFunctionClock final : public Clock {
public:
    explicit NowFunctionClock(std::function<Instant()> now) : m_now(std::move(now)) {}
    Instant now() const override { return m_now(); }
    std::shared_ptr<DeferredWork> after(int delayMs, std::function<void()> work) override
    {
        return DeferredWork::after(delayMs, std::move(work));
    }

private:
    std::function<Instant()> m_now;
};

}  // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

std::shared_ptr<Clock> Clock::withNow(std::function<Instant()> now)
{
    return std::make_shared<NowFunctionClock>(std::move(now));
}

ManualClock::ManualClock(Instant start) : m_now(start) {}

std::shared_ptr<DeferredWork> ManualClock::after(int delayMs, std::function<void()> work)
{
    auto item = DeferredWork::make(std::move(work));
    // A negative delay counts as zero. The running number settles ties, so work due at the same
    // instant runs in the order it was scheduled.
    m_entries.push_back({m_now.addingSeconds(double(std::max(delayMs, 0)) / 1000.0), m_order++, item});
    return item;
}

void ManualClock::prune()
{
    std::erase_if(m_entries, [](const Entry& e) {
        return e.work->isCancelled() || e.work->hasRun();
    });
}

bool ManualClock::runNextDue(Instant limit)
{
    prune();
    auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == m_entries.end() || next->due > limit)
        return false;
    // The work is held and its entry erased before it runs, because it may call `after`, which can
    // reallocate the vector and invalidate `next`.
    auto work = next->work;
    if (next->due > m_now)
        m_now = next->due;
    m_entries.erase(next);
    work->perform();
    return true;
}

void ManualClock::advance(double seconds)
{
    const Instant target = m_now.addingSeconds(seconds);
    // Work scheduled by work that runs here is also run if it falls due by `target`: advancing 10
    // seconds runs a 4-second task and the 5-second one it schedules, at 9.
    while (runNextDue(target)) {
    }
    if (target > m_now)
        m_now = target;
}

bool ManualClock::advanceToNext()
{
    prune();
    if (m_entries.empty())
        return false;
    return runNextDue(Instant(std::numeric_limits<double>::max()));
}

qsizetype ManualClock::pendingCount() const
{
    // Counts without pruning, since this method is const and finished entries may still be queued.
    return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) {
        return !e.work->isCancelled() && !e.work->hasRun();
    });
}

}  // namespace quorvane
