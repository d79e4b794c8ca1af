#include "ui/kit/Delay.h"

#include <QList>
#include <QTimerEvent>

#include <algorithm>

namespace quorvane {

namespace {
bool g_manual = false;
qint64 g_now = 0;
QList<Delay*> g_pending;  // manual time only
}  // namespace

Delay::Delay(QObject* parent) : QObject(parent) {}

Delay::~Delay()
{
    g_pending.removeAll(this);
}

void Delay::start(int ms, std::function<void()> action)
{
    cancel();
    m_action = std::move(action);
    if (g_manual) {
        m_due = g_now + qMax(0, ms);
        g_pending.append(this);
    } else {
        m_timerId = startTimer(qMax(0, ms), Qt::PreciseTimer);
    }
}

void Delay::cancel()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    g_pending.removeAll(this);
    m_action = nullptr;
}

void Delay::fire()
{
    auto action = std::move(m_action);
    cancel();
    if (action)
        action();
}

void Delay::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        fire();
}

void setManualTime(bool on)
{
    g_manual = on;
}

bool isManualTime()
{
    return g_manual;
}

void advanceManualTime(int ms)
{
    const qint64 end = g_now + qMax(0, ms);
    for (;;) {
        // The earliest due delay; an action may start or cancel others.
        const auto next = std::min_element(g_pending.begin(), g_pending.end(),
                                           [](Delay* a, Delay* b) { return a->m_due < b->m_due; });
        if (next == g_pending.end() || (*next)->m_due > end)
            break;
        Delay* delay = *next;
        g_now = delay->m_due;
        delay->fire();
    }
    g_now = end;
}

}  // namespace quorvane
