#pragma once

#include <QObject>

#include <functional>

namespace quorvane {

// The interface's delays and debounces run through here, so tests can drive them.
// Normally a call is a QTimer::singleShot on the main thread; in manual mode calls wait
// until `advance` moves the interface clock past their due time. Main thread only.
namespace interfaceTime {

// Runs `action` after `ms` milliseconds unless `context` is gone by then.
void singleShot(int ms, QObject* context, std::function<void()> action);

// Tests: switch the manual clock on or off (off drops what waits).
void setManual(bool manual);
// Manual mode: moves the clock on by `ms` and runs, in due order, what became due.
void advance(int ms);
// Manual mode: how many calls wait.
int pendingCount();

}  // namespace interfaceTime

// One process-wide switch: when on, every transition of the interface is immediate.
namespace motion {
bool reduceMotion();
void setReduceMotion(bool reduce);
}  // namespace motion

}  // namespace quorvane
