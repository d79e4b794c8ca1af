#include "webcv/WebCVFileReading.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {

constexpr qint64 kPieceSize = 65536;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail(const char* what, int error)
{
    throw WebCVFileReadError(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

QByteArray readWebCVFile(const QString& path, qint64 limit)
{
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.isEmpty())
        throw WebCVFileReadError("no file");

    // Non-blocking, so that opening a FIFO cannot hang; the type is checked on the
    // opened descriptor, not on the name, so nothing can be swapped in between.
    FileDescriptor fd(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        fail("open", errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        fail("stat", errno);
    if (!S_ISREG(info.st_mode))
        throw WebCVFileReadError("not a regular file");

    QByteArray result;
    QByteArray buffer(kPieceSize, '\0');
    for (;;) {
        // Never ask for more than one byte past the limit.
        const qint64 wanted = std::min<qint64>(kPieceSize, limit + 1 - result.size());
        const ssize_t count = ::read(fd.get(), buffer.data(), size_t(wanted));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail("read", errno);
        }
        if (count == 0)
            return result;
        if (result.size() + count > limit)
            throw WebCVImportError::tooLarge();
        result.append(buffer.constData(), count);
    }
}

}  // namespace quorvane
