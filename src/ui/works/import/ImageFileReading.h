#pragma once

// The temporary files written for dropped image data. Picked and dropped files are read
// with readRegularFile (platform/RegularFile.h).

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane::works {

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
