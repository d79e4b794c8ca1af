#pragma once

// What the start-up row's processes report: "painted" once their main window has painted
// for the first time, then, after two and a half seconds of idling (past what the program
// loads in the background after its first frame), "rss <KiB>".

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace quorvane::bench {

inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class FirstPaintProbe : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()
            && qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window())) {
            m_done = true;
            // After this paint has finished.
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QTimer::singleShot(2500, [] {
                    std::printf("rss %lld\n", static_cast<long long>(residentKiB()));
                    std::fflush(stdout);
                });
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

}  // namespace quorvane::bench
