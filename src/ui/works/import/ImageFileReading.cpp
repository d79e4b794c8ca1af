#include "ui/works/import/ImageFileReading.h"

#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::works {

namespace {

const QString kDropPrefix = QStringLiteral("quorvane_drop_");

}  // namespace

std::optional<QByteArray> readImageFile(const QString& path, qint64 limit)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking open: opening a FIFO must not wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (info.st_size > limit)
        return std::nullopt;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The size may be unknown (0 for /proc files) or wrong: read at most limit + 1 bytes.
    QByteArray data;
    const qint64 cap = limit + 1;
    data.resize(qsizetype(std::min<qint64>(std::max<qint64>(info.st_size, 0) + 1, cap)));
    qint64 filled = 0;
    while (filled < cap) {
        if (filled == data.size())
            data.resize(qsizetype(std::min<qint64>(std::max<qint64>(data.size() * 2, 65536), cap)));
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > limit)
        return std::nullopt;
    data.resize(qsizetype(filled));
    return data;
}

QString dropFileFolder()
{
    return programTemporaryFolder();
}

std::optional<QString> writeDropFile(const QByteArray& data, int position)
{
    const QString folder = dropFileFolder();
    if (folder.isEmpty() || data.isEmpty())
        return std::nullopt;
    const QString name = kDropPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QLatin1Char('_') + QString::number(position) + QStringLiteral(".img");
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return std::nullopt;
    return path;
}

bool isDropFile(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = dropFileFolder();
    return !folder.isEmpty() && info.absolutePath() == QDir(folder).absolutePath()
        && info.fileName().startsWith(kDropPrefix) && info.fileName().endsWith(QStringLiteral(".img"));
}

void clearDropFileLeftovers()
{
    const QString folder = dropFileFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kDropPrefix + QStringLiteral("*.img")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

}  // namespace quorvane::works
