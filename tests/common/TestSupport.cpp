/*
 * Helpers for tests that must let Qt events run while they wait, and for tests that need a disk in
 * trouble. The two wait functions drive the event loop from the calling thread; the file system
 * class mounts a tmpfs, whose state decides what its other methods can do.
 */
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorvane::test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Sleeps until an event comes (a worker's result is posted as one), or at the latest
    // until the tick: a condition another thread changes posts nothing.
    QTimer tick;
    tick.start(1);
    while (!done()) {
        // Tested after the condition, so `done` is asked at least once even with a timeout of 0.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

SmallFileSystem::SmallFileSystem(const QString& folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    m_mounted = ::mount("quorvane-test", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts even while files on it are still open.
    if (m_mounted)
        ::umount2(m_folder.constData(), MNT_DETACH);
}

// Needs `mounted()` to be true: the writes go on until whatever holds the folder is full.
bool SmallFileSystem::fill()
{
    const int fd = ::open((m_folder + "/.filler").constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'f');
    while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
    }
    // Read before close, which may change errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallFileSystem::makeReadOnly()
{
    return ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

}  // namespace quorvane::test
