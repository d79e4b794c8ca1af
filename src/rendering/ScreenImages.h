#pragma once

// Pictures decoded for the screen. The interface reaches libvips only through these, and
// they start it first.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quorvane {

// The picture with its longest side at most `maxPixel`, orientation applied, decoded at
// that size (never enlarged), as 8-bit RGB or RGBA. None for bytes that do not decode. Any thread.
std::optional<QImage> decodeShrunkImage(const QByteArray& data, int maxPixel);

// The whole picture as 8-bit RGBA; Qt's own decoders first. Null when nothing decodes it.
// Any thread.
QImage decodeWholeImage(const QByteArray& bytes);

}  // namespace quorvane
