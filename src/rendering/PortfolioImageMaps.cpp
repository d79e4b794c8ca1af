#include "rendering/PortfolioImageMaps.h"

#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteSnapshotRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvane {

bool isDirectlyInside(const QString& path, const QString& directory)
{
    if (directory.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isAbsolute() && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(directory)
           && isSafeMediaNameComponent(info.fileName());
}

std::optional<QByteArray> readImageReference(const QString& artworkID, const QString& imagePath,
                                             SnapshotRepository* repository, const QString& mediaDirectory)
{
    if (imagePath.startsWith(SQLiteSnapshotRepository::kMediaScheme)) {
        if (auto* sqlite = dynamic_cast<SQLiteSnapshotRepository*>(repository)) {
            try {
                return sqlite->onQueue([sqlite, artworkID] { return sqlite->mediaBlob(artworkID); });
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    // Stored paths are trusted only inside the media folder: an imported or damaged
    // record must not pull other files of the machine into a PDF.
    if (!isDirectlyInside(imagePath, mediaDirectory))
        return std::nullopt;
    return FilesMediaStore::readFileData(imagePath);
}

QHash<QString, QByteArray> loadWebImageMap(const QList<Artwork>& artworks,
                                           const std::shared_ptr<SnapshotRepository>& repository,
                                           const QString& mediaDirectory)
{
    QHash<QString, QByteArray> map;
    map.reserve(artworks.size());
    for (const Artwork& artwork : artworks) {
        if (!artwork.imagePath)
            continue;
        if (std::optional<QByteArray> bytes =
                readImageReference(artwork.id, *artwork.imagePath, repository.get(), mediaDirectory))
            map.insert(artwork.id, *bytes);
    }
    return map;
}

QHash<QString, QByteArray> loadPrintImageMap(const QList<Artwork>& artworks,
                                             const std::shared_ptr<FilesMediaStore>& mediaStore,
                                             const std::shared_ptr<SnapshotRepository>& repository,
                                             const std::function<void(const QString& id)>& afterDerive)
{
    QHash<QString, QByteArray> map;
    map.reserve(artworks.size());
    if (!mediaStore)
        return map;
    const ImageDerivativePreset preset = ImageDerivativePreset::print();
    const ImageOptimizer optimizer;
    for (const Artwork& artwork : artworks) {
        if (!artwork.imagePath)
            continue;
        QString printPath;
        try {
            printPath = mediaStore->printDerivativeURL(artwork.id, preset.version);
        } catch (...) {
            continue;  // an id that cannot name a file of the media folder
        }
        if (!QFileInfo::exists(printPath)) {
            std::optional<QByteArray> source;
            const QString stamp = mediaStore->originalFileStamp(artwork.id);
            const QStringList originals = mediaStore->originalFileURL(artwork.id);
            if (!originals.isEmpty())
                source = FilesMediaStore::readFileData(originals.constFirst());
            else
                source = readImageReference(artwork.id, *artwork.imagePath, repository.get(), mediaStore->directory());
            if (!source)
                continue;
            try {
                const DerivedImageResult derived = optimizer.derive(*source, preset);
                writeFileAtomically(printPath, derived.data);
                if (afterDerive)
                    afterDerive(artwork.id);
                // Replaced while this ran: this render keeps the image it read, but the
                // file would serve every later export the old picture.
                if (mediaStore->originalFileStamp(artwork.id) != stamp) {
                    QFile::remove(printPath);
                    map.insert(artwork.id, derived.data);
                    continue;
                }
            } catch (...) {
                continue;  // not decodable or not writable: drawn without an image
            }
        }
        if (std::optional<QByteArray> bytes = FilesMediaStore::readFileData(printPath))
            map.insert(artwork.id, *bytes);
    }
    return map;
}

PortfolioPdfRenderer makePortfolioRenderer(const PdfStrings& labels, const QHash<QString, QByteArray>& images,
                                           ExportImageQuality quality)
{
    PortfolioPdfRenderer renderer;
    renderer.style = PDFStyle::standard();
    renderer.labels = labels;
    renderer.imageDataForArtwork = [images](const Artwork& artwork) -> std::optional<QByteArray> {
        auto it = images.constFind(artwork.id);
        if (it == images.cend())
            return std::nullopt;
        return *it;
    };
    renderer.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::forQuality(quality);
    renderer.metaTopGap = 8;
    return renderer;
}

}  // namespace quorvane
