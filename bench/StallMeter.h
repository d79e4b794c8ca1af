#pragma once

// How long the interface thread stays away from its event loop while a road runs: a
// timer on that thread ticks every millisecond, and the meter keeps the longest gap
// between two ticks (the time the window could neither repaint nor take input).

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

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

private:
    void tick()
    {
        m_longestNs = std::max(m_longestNs, m_beat.nsecsElapsed());
        m_beat.restart();
    }

    QTimer m_timer;
    QElapsedTimer m_beat;
    qint64 m_longestNs = 0;
};

}  // namespace quorvane::bench
