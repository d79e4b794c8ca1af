#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace quorvane {

// One named worker thread that runs submitted work in order, one item at a time.
// `sync` blocks its caller until the work has run and hands back what the work threw.
// Work that `async` runs must not throw; anything it throws is swallowed so the queue survives.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Runs everything already submitted, then stops the worker.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    // Calling this from the queue's own thread would wait on itself forever: it asserts in
    // debug builds and throws std::logic_error otherwise.
    void sync(const std::function<void()>& work);

    // Convenience: runs `work` on the queue and returns its result (or rethrows its error).
    template <class F>
    auto syncResult(F&& work) -> decltype(work())
    {
        using R = decltype(work());
        if constexpr (std::is_void_v<R>) {
            sync(std::forward<F>(work));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    bool isCurrent() const;
    // Work submitted and not yet started (what a caller blocked in `sync` waits behind).
    std::size_t pendingCount() const;
    const QString& label() const { return m_label; }

private:
    void run();

    QString m_label;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_items;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

}  // namespace quorvane
