/*
 * Makes a per-user folder, checks it on each call and clears it on request. The clearing function
 * asks for the folder first, so it deletes nothing when that check fails.
 */
#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

QString programTemporaryFolder()
{
    const QString path = QDir::temp().filePath(QStringLiteral("quorvane-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // An existing entry must be our own real folder, not a link or someone else's folder.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QString();
    // An existing folder keeps its old mode through mkdir: 0755 & 0077 leaves 0055, so it is
    // narrowed to 0700 here.
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    return path;
}

void removeTemporaryDirectoryContents()
{
    const QString folder = programTemporaryFolder();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;  // hidden entries stay
        // isDir() follows links, so a link to a folder is removed as a link and its target keeps
        // its contents.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

}  // namespace quorvane
