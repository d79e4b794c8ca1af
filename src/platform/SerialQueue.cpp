/*
 * Feeds a deque of functions to one worker thread, which takes each from the front under the mutex
 * and runs it with the mutex released, so work may submit more work. `sync` builds on `async`: it
 * queues a wrapper and waits for that wrapper to report back. On destruction the worker leaves
 * once the deque is empty.
 */
#include "platform/SerialQueue.h"

#include <QtGlobal>

#include <exception>
#include <pthread.h>
#include <stdexcept>

namespace quorvane {

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
{
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
    // Linux thread names hold at most 15 bytes; keep the distinctive tail of the label.
    QByteArray name = m_label.toUtf8();
    // pthread_setname_np refuses a longer name outright instead of shortening it.
    if (name.size() > 15)
        name = name.right(15);
    pthread_setname_np(m_thread.native_handle(), name.constData());
}

SerialQueue::~SerialQueue()
{
    Q_ASSERT_X(!isCurrent(), "SerialQueue", "a queue cannot be destroyed from its own thread");
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& work)
{
    Q_ASSERT_X(!isCurrent(), "SerialQueue::sync", "called from its own queue: this would deadlock");
    if (isCurrent())
        throw std::logic_error("SerialQueue::sync called from its own queue");

    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr error;

    // The wrapper can hold these locals by reference because the caller stays in this frame until
    // `done` is set.
    async([&] {
        try {
            work();
        } catch (...) {
            // Caught here, since the worker loop would swallow it and `done` would never be set,
            // leaving the caller waiting.
            error = std::current_exception();
        }
        // Held through the notify, so the caller cannot wake, return and destroy `doneSignal`
        // while it is still in use.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });

    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

std::size_t SerialQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_threadId;
}

void SerialQueue::run()
{
    for (;;) {
        // Declared inside the loop so that the function and its captures are destroyed after each
        // item, not kept while the worker waits.
        std::function<void()> item;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty())
                return;  // stopping and drained
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        try {
            item();
        } catch (...) {
            // Fire-and-forget work has nobody to report to.
        }
    }
}

}  // namespace quorvane
