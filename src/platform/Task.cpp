#include "platform/Task.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <latch>

namespace quorvane {

void startPoolThreads(QThreadPool& pool)
{
    pool.setExpiryTimeout(-1);
    // Each holds its thread until all have one, so the pool starts a thread for each.
    const int count = pool.maxThreadCount();
    auto started = std::make_shared<std::latch>(count);
    for (int i = 0; i < count; ++i)
        pool.start([started] { started->arrive_and_wait(); });
}

void runOnMainThread(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;  // no event loop left: the process is ending
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::shared_ptr<DeferredWork> DeferredWork::after(int delayMs, std::function<void()> work)
{
    std::shared_ptr<DeferredWork> item(new DeferredWork(std::move(work)));
    // The timer holds the work: a caller may drop the handle of work it never cancels.
    QTimer::singleShot(std::max(delayMs, 0), QCoreApplication::instance(), [item] { item->perform(); });
    return item;
}

std::shared_ptr<DeferredWork> DeferredWork::make(std::function<void()> work)
{
    return std::shared_ptr<DeferredWork>(new DeferredWork(std::move(work)));
}

void DeferredWork::perform()
{
    if (m_cancelled || m_ran)
        return;
    m_ran = true;
    auto work = std::move(m_work);
    m_work = nullptr;
    if (work)
        work();
}

}  // namespace quorvane
