#pragma once

// How long the interface thread stays away from its event loop while a road runs: a
// timer on that thread ticks every millisecond, and the meter keeps the longest gap
// between two ticks (the time the window could neither repaint nor take input). On a busy
// machine that gap also holds the time the thread waited for a core, so the meter keeps
// the most processor time the thread spent between two ticks as well: the work itself.
// While a road runs the benchmark waits with `waitUntil`, which sleeps in the event loop
// as the application's own loop does: a loop that spun would count its own turns as work.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace quorvane::bench {

class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_longestNs = 0;
        m_longestCpuNs = 0;
        m_cpuBeat = threadCpuNs();
        m_beat.start();
        m_timer.start();
    }
    // Counts the stretch since the last tick too, then stops.
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs() const { return m_longestNs / 1e6; }
    double longestCpuMs() const { return m_longestCpuNs / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    void tick()
    {
        m_longestNs = std::max(m_longestNs, m_beat.nsecsElapsed());
        m_beat.restart();
        const qint64 cpu = threadCpuNs();
        m_longestCpuNs = std::max(m_longestCpuNs, cpu - m_cpuBeat);
        m_cpuBeat = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_beat;
    qint64 m_longestNs = 0;
    qint64 m_cpuBeat = 0;
    qint64 m_longestCpuNs = 0;
};

// The worst of several runs: the longest gap and the most processor time between ticks.
struct StallFigures {
    double wallMs = 0;
    double cpuMs = 0;
    void add(const StallMeter& meter)
    {
        wallMs = std::max(wallMs, meter.longestMs());
        cpuMs = std::max(cpuMs, meter.longestCpuMs());
    }
};

// Runs the event loop until `done` (asked every 2 ms), at most `timeoutMs`; false on timeout.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 600'000)
{
    if (done())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

inline void waitFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    waitUntil([&] { return elapsed.elapsed() >= ms; });
}

}  // namespace quorvane::bench
