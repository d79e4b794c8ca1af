#pragma once

#include "plugin/updater/framework/UpdaterTypes.h"

#include <QList>

#include <optional>

namespace quorvane::updater {

// The feed: {"items": [{"version", "url", "length", "edSignature", "title"?,
// "releaseNotes"?}, ...]}. Items lacking a field they need are left out.
struct UpdateFeed {
    QList<UpdateItem> items;

    // Nothing for a document that is not a feed.
    static std::optional<UpdateFeed> parse(const QByteArray& json);

    // The newest item newer than `hostVersion` whose version is not `skippedVersion`.
    std::optional<UpdateItem> bestUpdate(const QString& hostVersion,
                                         const QString& skippedVersion) const;
};

// Dotted numeric version comparison ("1.10" > "1.9", "1.0" == "1"); -1, 0 or 1.
int compareVersions(const QString& a, const QString& b);

}  // namespace quorvane::updater
