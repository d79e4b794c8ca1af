/*
 * Delays calls in one of two ways: through Qt timers, or in manual mode through a list that
 * `advance` works off on its caller's stack. The mode, the manual time and the waiting calls share
 * one static object without a lock. The reduce-motion switch is a separate flag that the clock
 * does not consult.
 */
#include "platform/InterfaceTime.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace quorvane {

namespace {

struct Waiting {
    qint64 due = 0;
    quint64 order = 0;
    QPointer<QObject> context;
    // Tells a call made without a context from one whose context has died: `context` is null in
    // both, but just the first may still run.
    bool hasContext = false;
    std::function<void()> action;
};

struct ManualClock {
    bool manual = false;
    qint64 now = 0;
    quint64 nextOrder = 0;
    std::vector<Waiting> waiting;
};

ManualClock& clock()
{
    static ManualClock c;
    return c;
}

bool reduceMotionFlag = false;

}  // namespace

namespace interfaceTime {

void singleShot(int ms, QObject* context, std::function<void()> action)
{
    ManualClock& c = clock();
    if (!c.manual) {
        if (context)
            QTimer::singleShot(std::max(ms, 0), context, std::move(action));
        else
            QTimer::singleShot(std::max(ms, 0), std::move(action));
        return;
    }
    c.waiting.push_back(
        Waiting{c.now + std::max(ms, 0), c.nextOrder++, context, context != nullptr, std::move(action)});
}

// Switching on empties the list too. The time reached so far is kept, and timers already handed to
// Qt still fire.
void setManual(bool manual)
{
    ManualClock& c = clock();
    c.manual = manual;
    c.waiting.clear();
}

void advance(int ms)
{
    ManualClock& c = clock();
    const qint64 target = c.now + std::max(ms, 0);
    // Searches afresh each round, as an action may queue more: in advance(100) from 0, a call due
    // at 40 that queues another for 50 ms later gets that one run too, at 90.
    for (;;) {
        auto next = std::min_element(c.waiting.begin(), c.waiting.end(), [](const Waiting& a, const Waiting& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == c.waiting.end() || next->due > target)
            break;
        // Taken out before it runs, because the action may call `singleShot` or `setManual` and so
        // invalidate `next`.
        Waiting w = std::move(*next);
        c.waiting.erase(next);
        c.now = w.due;
        if (!w.hasContext || w.context)
            w.action();
    }
    c.now = target;
}

int pendingCount()
{
    return int(clock().waiting.size());
}

}  // namespace interfaceTime

namespace motion {

bool reduceMotion()
{
    return reduceMotionFlag;
}

void setReduceMotion(bool reduce)
{
    reduceMotionFlag = reduce;
}

}  // namespace motion

}  // namespace quorvane
