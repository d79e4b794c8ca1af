#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane {

// Image bytes kept in the database; an artwork refers to them by an image path of
// kMediaScheme + media id. Calls run on the repository's queue and block their caller.
class MediaBlobStore {
public:
    static inline const QString kMediaScheme = QStringLiteral("sqlite-media://");

    virtual ~MediaBlobStore() = default;
    // The stored image bytes of the artwork, or none; errors are StorageError.
    virtual std::optional<QByteArray> mediaBlob(const QString& artworkId) = 0;
};

}  // namespace quorvane
