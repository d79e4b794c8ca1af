#include "transfer/PackageLocation.h"

#include "transfer/PackageArchive.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvane {

namespace {

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The whole content of a regular file, at most `maximumBytes`; none for anything else.
// Opening without blocking keeps a pipe or device put in a file's place from stalling us.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumBytes, bool followLink)
{
    const QByteArray native = QFile::encodeName(path);
    FileDescriptor file;
    file.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (file.fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maximumBytes)
        return std::nullopt;

    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0) {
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

// Adds the folder's entries under `prefix`; false when something cannot be read or the
// files pass the size limit.
bool addFolder(PackageArchiveWriter& writer, const QString& folder, const QString& prefix, qint64& remaining)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink())
            continue;
        const QString name = prefix + info.fileName();
        if (info.isDir()) {
            if (!writer.addDirectory(name) || !addFolder(writer, info.filePath(), name + QLatin1Char('/'), remaining))
                return false;
        } else if (info.isFile()) {
            const std::optional<QByteArray> data = readRegularFile(info.filePath(), remaining, false);
            if (!data)
                return false;
            remaining -= data->size();
            if (!writer.addFile(name, *data, false))
                return false;
        }
        // Pipes, sockets and devices are no part of a package.
    }
    return true;
}

}  // namespace

std::optional<QByteArray> loadProjectPackageData(const QString& path, qint64 maximumBytes)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir()) {
        PackageArchiveWriter writer;
        qint64 remaining = maximumBytes;
        if (!addFolder(writer, info.absoluteFilePath(), QString(), remaining))
            return std::nullopt;
        return writer.finish();
    }
    return readRegularFile(path, maximumBytes, true);
}

std::optional<QByteArray> loadProjectPackageData(const QUrl& url, qint64 maximumBytes)
{
    if (!url.isLocalFile())
        return std::nullopt;
    return loadProjectPackageData(url.toLocalFile(), maximumBytes);
}

}  // namespace quorvane
