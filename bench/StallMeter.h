#pragma once

// How long the interface thread stays away from its event loop while a road runs: a
// timer on that thread ticks every millisecond, and the meter keeps the longest gap
// between two ticks (the time the window could neither repaint nor take input). On a busy
// machine that gap also holds the time the thread waited for a core, so the meter keeps
// the most processor time the thread spent between two ticks as well: the work itself.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>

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

}  // namespace quorvane::bench
