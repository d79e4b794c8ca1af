#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane {

// The whole content of the regular file at `path`, at most `maximumBytes`; none for a
// folder, a FIFO, a device, a file over the limit (also one that grows past it while it
// is read, or a /proc file of unknown size) and a failed read. The file is opened without
// blocking and its type checked on the open descriptor, so nothing put in a file's place
// can stall the read or fill memory. `followLink` false refuses a symbolic link. Blocking:
// call off the main thread.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumBytes, bool followLink = true);

}  // namespace quorvane
