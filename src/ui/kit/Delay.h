#pragma once

// A restartable one-shot delay on the main thread, for debounces. Tests switch the
// process to manual time and move it on with advanceManualTime, so nothing sleeps.

#include <QObject>

#include <functional>

namespace quorvane {

class Delay : public QObject {
    Q_OBJECT

public:
    explicit Delay(QObject* parent = nullptr);
    ~Delay() override;

    // Runs `action` once, `ms` milliseconds from now, replacing a pending run.
    void start(int ms, std::function<void()> action);
    // Drops the pending run, if any.
    void cancel();
    bool isPending() const { return bool(m_action); }

private:
    friend void advanceManualTime(int ms);
    void fire();

    std::function<void()> m_action;
    qint64 m_due = 0;  // manual time only
    int m_timerId = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
};

// Manual time: pending delays run only from advanceManualTime, in the order they fall due.
void setManualTime(bool on);
bool isManualTime();
void advanceManualTime(int ms);

}  // namespace quorvane
