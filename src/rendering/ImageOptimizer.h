#pragma once

#include "model/ExportOptions.h"
#include "pdf/ImageLibrary.h"

#include <QByteArray>
#include <QMutex>
#include <QThreadPool>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quorvane {

// The recipe of one reduced JPEG version of an artwork image.
struct ImageDerivativePreset {
    ImageDerivativeKind kind = ImageDerivativeKind::web;
    // Goes into derivative file names ("_web_v1.jpg", "_print_v1.jpg").
    qint64 version = 1;
    // Wanted length in pixels of the longer side.
    double maxLongEdge = 2000;
    // JPEG quality, 0 to 1.
    double quality = 0.82;
    QString mimeType = QStringLiteral("image/jpeg");
    // When true the output is never larger than the source.
    bool preventUpscaling = true;

    // The screen version: 2000 px long edge at quality 0.82.
    static ImageDerivativePreset web();
    // The print version: 3000 px long edge at quality 0.88.
    static ImageDerivativePreset print();

    bool operator==(const ImageDerivativePreset&) const = default;
};

struct DerivedImageResult {
    QByteArray data;
    QString mimeType;
    // Of the encoded image, after orientation.
    qint64 width = 0;
    qint64 height = 0;
    ImageDerivativeKind kind = ImageDerivativeKind::web;
    qint64 presetVersion = 0;

    bool operator==(const DerivedImageResult&) const = default;
};

enum class ImageDeriverError { decodeFailed, invalidSourceMetadata, encodeFailed };

QString toString(ImageDeriverError error);

// Thrown by ImageOptimizer::derive. Domain "ImageDeriverError", code = case index.
class ImageDeriverException : public std::runtime_error {
public:
    explicit ImageDeriverException(ImageDeriverError error);

    ImageDeriverError error() const { return m_error; }
    QString domain() const { return QStringLiteral("ImageDeriverError"); }
    int code() const { return static_cast<int>(m_error); }
    QString description() const { return toString(m_error); }

private:
    ImageDeriverError m_error;
};

// Inspects image bytes and makes JPEG derivatives. Stateless; every operation works on
// one in-memory buffer, touches no file and may run on any thread at the same time.
// Only JPEG, PNG, WebP, TIFF, GIF (and HEIF where the library has it) are opened;
// anything else counts as no image.
class ImageOptimizer {
public:
    // The MIME type of the image ("image/jpeg", "image/png", ...), or none when the
    // bytes are no image that can be opened.
    std::optional<QString> mimeType(const QByteArray& imageData) const;

    // Extension (without dot) to store an image of that MIME type under; never empty.
    QString fileExtension(const std::optional<QString>& mimeType) const;

    // Stored pixel size (before orientation), both > 0; none when it cannot be read.
    std::optional<std::pair<qint64, qint64>> imageMetadata(const QByteArray& imageData) const;

    // An upright, metadata-free sRGB JPEG whose long edge is the preset's (never above
    // the source's with preventUpscaling). `threads` caps the threads this one image uses
    // (0: the library's default), for callers that already run several side by side; with
    // 1 it is made on the calling thread where it can be. Throws ImageDeriverException.
    // A derivative that DerivativesAhead made of the same bytes and preset is taken from it.
    DerivedImageResult derive(const QByteArray& imageData, const ImageDerivativePreset& preset, int threads = 0) const;

    // Sources with more pixels than this are refused before decoding (decodeFailed).
    static constexpr qint64 maximumSourcePixels = 200'000'000;

private:
    friend class DerivativesAhead;
    DerivedImageResult deriveNow(const QByteArray& imageData, const ImageDerivativePreset& preset, int threads) const;
};

// How many derivatives are made side by side when several are wanted at once: one per
// core, at most kMaximumDerivativeWorkers, since each holds a decoded source.
int derivativeWorkerCount();
// The threads each of `jobs` derivations run side by side may use, so that together they
// keep every core busy without crowding it.
int derivativeThreadsEach(qsizetype jobs);
inline constexpr int kMaximumDerivativeWorkers = 8;

// Calls `work` for every index below `count` on up to `workers` threads (the calling one
// among them) and returns when all calls have returned. `work` must not throw.
void runConcurrently(qsizetype count, int workers, const std::function<void(qsizetype)>& work);

// Derivatives made ahead of the call that wants them, for a road that knows its next
// images before it hands them on one at a time (the works screen's import queue):
// `prepare` starts making one on a thread of its own, and the next ImageOptimizer::derive
// of the same bytes and preset (default threads) takes it, waiting while it is still being
// made; the result is the one derive would make. A web derivative also gets its artwork
// page picture made (PreparedJpegCache), which the new artwork's page thumbnail wants.
// What is not taken is dropped with `drop`, or once more than kMaximumEntries wait.
// Its threads start with it (the program makes it at start), as the interface thread
// hands it the work. Thread-safe.
class DerivativesAhead {
public:
    static DerivativesAhead& shared();

    void prepare(const QByteArray& source, const ImageDerivativePreset& preset);
    void drop(const QByteArray& source);
    // None when nothing was prepared for these bytes and preset, or its making failed.
    std::optional<DerivedImageResult> take(const QByteArray& source, const ImageDerivativePreset& preset);

    qsizetype count() const;

    static constexpr qsizetype kMaximumEntries = 2 * kMaximumDerivativeWorkers;

private:
    DerivativesAhead();
    ~DerivativesAhead();

    struct Entry;
    mutable QMutex m_lock;
    std::list<std::shared_ptr<Entry>> m_entries;  // oldest first
    std::unique_ptr<QThreadPool> m_workers;  // its own, as a derive on the shared pool may wait for them
};

}  // namespace quorvane
