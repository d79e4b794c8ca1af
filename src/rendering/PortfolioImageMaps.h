#pragma once

// Gathering the image bytes of a portfolio's artworks into one map before drawing.
// Both loaders run off the main thread and never fail: an artwork whose image cannot
// be had is absent from the map.

#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "pdf/PortfolioPdfRenderer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class FilesMediaStore;
class SnapshotRepository;

// The bytes behind an image reference: the database blob of `artworkID` for a
// "sqlite-media://" reference (when the repository is the SQLite one), else the file
// at `imagePath` when it lies directly inside `mediaDirectory`. None on any failure.
std::optional<QByteArray> readImageReference(const QString& artworkID, const QString& imagePath,
                                             SnapshotRepository* repository, const QString& mediaDirectory);

// True when `path` names an entry directly inside `directory`.
bool isDirectlyInside(const QString& path, const QString& directory);

// The image each artwork currently references, by artwork id.
QHash<QString, QByteArray> loadWebImageMap(const QList<Artwork>& artworks,
                                           const std::shared_ptr<SnapshotRepository>& repository,
                                           const QString& mediaDirectory);

// The print derivative (version 1) of each artwork: reused when its file exists,
// otherwise made from the stored original (or the referenced image) and written
// first. The bytes are always those of the file as stored. A derivative made from an
// original that was replaced meanwhile is used for this map only, not kept.
// `afterDerive` (tests) runs between making a derivative and checking its original.
QHash<QString, QByteArray> loadPrintImageMap(const QList<Artwork>& artworks,
                                             const std::shared_ptr<FilesMediaStore>& mediaStore,
                                             const std::shared_ptr<SnapshotRepository>& repository,
                                             const std::function<void(const QString& id)>& afterDerive = {});

// The renderer of portfolio pages, reading each artwork's image from `images`.
PortfolioPdfRenderer makePortfolioRenderer(const PdfStrings& labels, const QHash<QString, QByteArray>& images,
                                           ExportImageQuality quality);

}  // namespace quorvane
