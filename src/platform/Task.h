#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorvane {

enum class TaskPriority { background, utility, userInitiated };

// Shared cancellation flag: the owner cancels, the work checks at its cancellation points.
class CancellationFlag {
public:
    CancellationFlag() : m_flag(std::make_shared<std::atomic_bool>(false)) {}
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

// Starts every thread of `pool` now and keeps them for the pool's life, so that no later
// submission starts one: starting a thread waits for the dynamic loader's lock, which a
// worker loading a library holds for as long as a busy disk takes to read it. Does not wait;
// called before the pool has work, as each of its threads waits until all have started.
void startPoolThreads(QThreadPool& pool);

// Runs `fn` on the main thread's event loop, from any thread.
void runOnMainThread(std::function<void()> fn);
bool isMainThread();

// A unit of work on the thread pool whose result comes back on the main thread.
// Several callers may wait for one task (`then`); a cancelled task still finishes,
// and its work decides what a cancelled result is.
template <class T>
class Task {
public:
    Task() = default;

    static Task run(TaskPriority priority, std::function<T(const CancellationFlag&)> work)
    {
        Task task;
        task.m_state = std::make_shared<State>();
        auto state = task.m_state;
        QThreadPool::globalInstance()->start(
            [state, work = std::move(work)] {
                T value = work(state->flag);
                runOnMainThread([state, value = std::move(value)]() mutable { finish(state, std::move(value)); });
            },
            poolPriority(priority));
        return task;
    }

    // A task already finished with `value` (continuations still run from the event loop).
    static Task ready(T value)
    {
        Task task;
        task.m_state = std::make_shared<State>();
        task.m_state->finished = true;
        task.m_state->value = std::move(value);
        return task;
    }

    // A task that finishes when `resolve` is called: for work that completes elsewhere
    // (a serial queue, another task) and hands its value back on the main thread.
    static Task pending()
    {
        Task task;
        task.m_state = std::make_shared<State>();
        return task;
    }
    // Main thread only; the first value wins, later calls do nothing.
    void resolve(T value) const
    {
        if (m_state && !m_state->finished)
            finish(m_state, std::move(value));
    }

    bool isValid() const { return bool(m_state); }
    void cancel() const
    {
        if (m_state)
            m_state->flag.cancel();
    }
    bool isCancelled() const { return m_state && m_state->flag.isCancelled(); }
    const CancellationFlag* flag() const { return m_state ? &m_state->flag : nullptr; }
    // Main thread only.
    bool isFinished() const { return m_state && m_state->finished; }
    const std::optional<T>& result() const { return m_state->value; }

    // Main thread only: `fn` runs on the main thread once the task finished,
    // unless `context` was destroyed first.
    void then(QObject* context, std::function<void(const T&)> fn) const
    {
        auto state = m_state;
        QPointer<QObject> guard(context);
        auto call = [guard, hasContext = context != nullptr, fn = std::move(fn)](const T& v) {
            if (hasContext && !guard)
                return;
            fn(v);
        };
        if (state->finished) {
            runOnMainThread([state, call] { call(*state->value); });
            return;
        }
        state->continuations.push_back(std::move(call));
    }

    bool operator==(const Task& other) const { return m_state == other.m_state; }

private:
    struct State {
        CancellationFlag flag;
        bool finished = false;
        std::optional<T> value;
        std::vector<std::function<void(const T&)>> continuations;
    };

    static void finish(const std::shared_ptr<State>& state, T value)
    {
        state->finished = true;
        state->value = std::move(value);
        auto continuations = std::move(state->continuations);
        state->continuations.clear();
        for (auto& c : continuations)
            c(*state->value);
    }

    static int poolPriority(TaskPriority p)
    {
        switch (p) {
        case TaskPriority::background: return -1;
        case TaskPriority::utility: return 0;
        case TaskPriority::userInitiated: return 1;
        }
        return 0;
    }

    std::shared_ptr<State> m_state;
};

// A cancellable piece of work for the main thread after a delay; `perform` runs
// it at once instead (used when pending work must be flushed). The timer keeps it alive
// until it is due; the handle is needed only to cancel or perform it.
class DeferredWork {
public:
    static std::shared_ptr<DeferredWork> after(int delayMs, std::function<void()> work);
    // Work that runs only when `perform` is called (a clock decides when).
    static std::shared_ptr<DeferredWork> make(std::function<void()> work);

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool hasRun() const { return m_ran; }
    // Runs the work now when it is neither cancelled nor already run.
    void perform();

private:
    explicit DeferredWork(std::function<void()> work) : m_work(std::move(work)) {}
    std::function<void()> m_work;
    bool m_cancelled = false;
    bool m_ran = false;
};

}  // namespace quorvane
