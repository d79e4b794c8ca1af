#pragma once

// Reading a package from a location the user chose: a package file, or a package folder
// (the same tree as a directory), which is turned into the single-file form.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvane {

// 512 MiB: larger package files are refused from their size alone, before any byte is read.
inline constexpr qint64 kMaximumPackageFileBytes = 536870912;

// The package bytes at `path`, or none. A regular file is read whole when its size is at
// most `maximumBytes` (reading stops past it, should the file grow meanwhile). A folder
// is read from its regular files only, never following a symbolic link, and given as
// an archive of the same tree; a folder whose files add up to more than `maximumBytes`
// gives none. Never throws; blocks on file reads, so callers run it off the main thread.
std::optional<QByteArray> loadProjectPackageData(const QString& path, qint64 maximumBytes = kMaximumPackageFileBytes);
// The same for a local file URL; other URLs give none.
std::optional<QByteArray> loadProjectPackageData(const QUrl& url, qint64 maximumBytes = kMaximumPackageFileBytes);

}  // namespace quorvane
