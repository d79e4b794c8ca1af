#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vips/vips8>

#include <optional>

namespace quorvane {

struct PdfThumbRasterizedResult {
    QByteArray encodedData;
    // "webp" or "jpg"; the thumbnail file takes it.
    QString fileExtension;

    bool operator==(const PdfThumbRasterizedResult&) const = default;
};

// Draws page 1 of `pdfData` on white, at one pixel per point but no wider than
// `maxWidth` pixels (below 1 counts as 1), and encodes it as WebP at `quality` (0 to 1),
// or as JPEG when WebP cannot be written. No value on any failure. Pure: no state, no
// file; callable from any thread, any number of times at once.
std::optional<PdfThumbRasterizedResult> encodeThumbnailImage(const QByteArray& pdfData, int maxWidth, double quality);

// Encodes one 8-bit RGB bitmap as "public.webp" or "public.jpeg" at `quality`; no
// value for another type or a failed encode.
std::optional<QByteArray> encodeThumbnailBitmap(const vips::VImage& image, const QString& typeIdentifier,
                                                double quality);

// The type identifiers encodeThumbnailBitmap can write on this machine, asked afresh.
QStringList thumbnailWritableTypeIdentifiers();

namespace detail {
// encodeThumbnailImage with the writable types given instead of asked for.
std::optional<PdfThumbRasterizedResult> encodeThumbnailImage(const QByteArray& pdfData, int maxWidth, double quality,
                                                             const QStringList& writableTypes);
}  // namespace detail

}  // namespace quorvane
