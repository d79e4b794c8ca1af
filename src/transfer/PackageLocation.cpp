/*
 * Turns a path or local URL into the bytes of one package. A plain file is read directly; a folder
 * is walked depth first, its entries are added to an archive writer, and the finished archive is
 * returned. One byte budget is passed by reference through the recursion, so the limit covers the
 * sum of the tree's files.
 */
#include "transfer/PackageLocation.h"

#include "platform/RegularFile.h"
#include "transfer/PackageArchive.h"

#include <QDir>
#include <QFileInfo>

namespace quorvane {

namespace {

// Adds the folder's entries under `prefix`; false when something cannot be read or the
// files pass the size limit.
bool addFolder(PackageArchiveWriter& writer, const QString& folder, const QString& prefix, qint64& remaining)
{
    // Sorting by name gives the same tree the same entry order.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        // This test must come first: isDir() and isFile() follow a link to its target.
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
            // With 100 bytes allowed, files of 60 and 30 leave 10 for the rest of the tree,
            // subfolders included.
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
