/*
 * Gives each run a fresh context object, so deleting that object is enough to drop the run.
 */
#include "ui/kit/Delay.h"

#include "platform/InterfaceTime.h"

namespace quorvane {

void Delay::start(int ms, std::function<void()> action)
{
    cancel();
    m_action = std::move(action);
    m_token = new QObject(this);
    interfaceTime::singleShot(ms, m_token, [this] { runNow(); });
}

void Delay::runNow()
{
    // Taken out first, as cancel() clears it; the action then runs with nothing pending and may
    // call start() again.
    auto action = std::move(m_action);
    cancel();
    if (action)
        action();
}

void Delay::cancel()
{
    delete m_token;
    m_token = nullptr;
    m_action = nullptr;
}

}  // namespace quorvane
