#pragma once

// The package writer (QuorvaneTransferService::exportProject) and the image source a
// store hands it.

#include "transfer/QuorvaneTransferService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane {

// "sqlite-media://"
inline const QString kSqliteMediaScheme = QStringLiteral("sqlite-media://");

// An image source over a store's media: the first stored original that `originalFiles`
// lists for the artwork id, read whole; when there is none (or it cannot be read) and
// the artwork's image path is "sqlite-media://" + media id, the bytes `mediaBlob` gives
// for that media id. Either callable may be empty, and returns none/empty when its store
// has gone.
OriginalMediaSource packageImageSource(std::function<QStringList(const QString& artworkId)> originalFiles,
                                       std::function<std::optional<QByteArray>(const QString& mediaId)> mediaBlob);

}  // namespace quorvane
