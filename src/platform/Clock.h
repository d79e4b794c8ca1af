#pragma once

#include "platform/Instant.h"
#include "platform/Task.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace quorvane {

// The time seam of the main thread: the current instant and work after a delay. Code
// that debounces or waits takes a Clock, so a test moves time instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Runs `work` on the main thread after `delayMs` (negative counts as 0) unless the
    // returned handle is cancelled first; `perform` on the handle runs it at once. The
    // clock keeps the work until it is due, so the handle may be dropped.
    virtual std::shared_ptr<DeferredWork> after(int delayMs, std::function<void()> work) = 0;

    // The wall clock and Qt timers; shared by everything that was given no clock.
    static std::shared_ptr<Clock> system();
    // The instants of `now`, with the delays of the system clock.
    static std::shared_ptr<Clock> withNow(std::function<Instant()> now);
};

// A clock that moves only when told. `advance` moves it and runs the work that fell
// due, in due order, each at its own time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Instant start = Instant::fromSecondsSince1970(1'700'000'000));

    Instant now() const override { return m_now; }
    std::shared_ptr<DeferredWork> after(int delayMs, std::function<void()> work) override;

    void advance(double seconds);
    void advanceMs(qint64 ms) { advance(double(ms) / 1000.0); }
    // Moves to the earliest waiting work and runs it; false when nothing waits.
    bool advanceToNext();
    // Work waiting, not cancelled and not yet run.
    qsizetype pendingCount() const;

private:
    struct Entry {
        Instant due;
        quint64 order = 0;
        std::shared_ptr<DeferredWork> work;
    };
    void prune();
    // Runs the earliest entry due at or before `limit`; false when there is none.
    bool runNextDue(Instant limit);

    Instant m_now;
    quint64 m_order = 0;
    std::vector<Entry> m_entries;
};

}  // namespace quorvane
