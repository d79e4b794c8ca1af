#pragma once

// Reading picked and dropped image files, and the temporary files written for dropped
// image data. Only regular files are read, never more than the limit plus one byte, so a
// FIFO, a device or an endless /proc file can neither block nor fill memory.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane::works {

// Blocking: call off the main thread. The bytes of the regular file at `path` when it
// holds at most `limit` bytes; nothing for a directory, a device, a FIFO, a file over the
// limit or an unreadable file.
std::optional<QByteArray> readImageFile(const QString& path, qint64 limit);

// The folder of the drop files: the program's private temporary folder; empty when none.
QString dropFileFolder();
// Writes `data` as "quorvane_drop_<UUID>_<position>.img" in the drop folder; the path, or
// nothing when it could not be written.
std::optional<QString> writeDropFile(const QByteArray& data, int position);
// True for a path written by writeDropFile.
bool isDropFile(const QString& path);
// Removes every drop file of the folder: what a previous run left behind.
void clearDropFileLeftovers();

}  // namespace quorvane::works
