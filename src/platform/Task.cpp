#include "platform/Task.h"

#include <QThread>
#include <QTimer>

namespace quorvane {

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
    std::weak_ptr<DeferredWork> weak = item;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [weak] {
        if (auto strong = weak.lock())
            strong->perform();
    });
    return item;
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
