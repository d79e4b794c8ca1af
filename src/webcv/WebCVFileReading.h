#pragma once

#include "webcv/WebCVReader.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quorvane {

// The picked file could not be read: missing, unreadable, not a regular file, or a
// read failed. Shown as "cv.import.error.readOrSave".
class WebCVFileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a regular file of at most `limit` bytes in 65,536-byte pieces, reading no
// more than `limit` + 1 bytes in all. A FIFO, socket or device is refused without
// waiting on it. Throws WebCVImportError(tooLarge) or WebCVFileReadError. Safe on
// any thread.
QByteArray readWebCVFile(const QString& path, qint64 limit = kWebCVMaximumFileSize);

}  // namespace quorvane
