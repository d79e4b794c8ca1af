#pragma once

// A restartable one-shot delay on the main thread, for debounces. It runs on the
// interface clock (platform/InterfaceTime.h), which tests switch to manual time.

#include <QObject>

#include <functional>

namespace quorvane {

class Delay : public QObject {
    Q_OBJECT

public:
    explicit Delay(QObject* parent = nullptr) : QObject(parent) {}

    // Runs `action` once, `ms` milliseconds from now, replacing a pending run.
    void start(int ms, std::function<void()> action);
    // Drops the pending run, if any.
    void cancel();
    // Runs the pending action now instead of at its time, if any.
    void runNow();
    bool isPending() const { return m_token != nullptr; }

private:
    QObject* m_token = nullptr;  // the pending run's context; deleting it drops the run
    std::function<void()> m_action;
};

}  // namespace quorvane
