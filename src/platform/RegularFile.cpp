/*
 * Reads a file through a single descriptor, checking type and size on it before the first read and
 * the limit again before each chunk is kept.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumBytes, bool followLink)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait. O_NOFOLLOW concerns the
    // last path component; links in parent folders are still followed.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maximumBytes)
        return std::nullopt;

    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal interrupted the read before it delivered anything, so it is simply
            // repeated.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (data.size() + n > maximumBytes)
            return std::nullopt;  // grew past the limit while we read
        data.append(chunk, qsizetype(n));
    }
    return data;
}

}  // namespace quorvane
