/*
 * Gathers image bytes by artwork id and hands the finished map to a PDF renderer. The web loader
 * reads each referenced image as it stands, one after another. The print loader first works out
 * where each derivative belongs, then makes the missing ones on workers, then reads the files into
 * the map. Both share one reference reader, which the print loader needs only for artworks without
 * a stored original. An image that cannot be read or derived leaves its artwork out of the map
 * instead of ending the run.
 */
#include "rendering/PortfolioImageMaps.h"

#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SnapshotRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace quorvane {

// Compares the cleaned parent folder of the path with the cleaned directory. With directory "/m/",
// "/m/a.jpg" passes, while "/m/sub/a.jpg" fails because "/m/sub" differs from "/m". A relative
// path is refused, since it would otherwise be resolved against the working directory.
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
    if (imagePath.startsWith(MediaBlobStore::kMediaScheme)) {
        // Without a repository or a blob store, control falls through to the folder check, which
        // refuses a scheme reference because it is not an absolute path.
        if (MediaBlobStore* media = repository ? repository->mediaBlobs() : nullptr) {
            try {
                // The lookup uses the artwork id; the rest of the reference plays no part.
                return media->mediaBlob(artworkID);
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
        // If an id occurs twice in the list, the later image that can be read replaces the earlier
        // one.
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
    struct Wanted {
        // Borrowed from the caller's list, which has to outlive the workers.
        const Artwork* artwork;
        QString printPath;
    };
    QList<Wanted> wanted;
    QList<const Wanted*> missing;
    wanted.reserve(artworks.size());
    for (const Artwork& artwork : artworks) {
        if (!artwork.imagePath)
            continue;
        try {
            wanted.append(Wanted{&artwork, mediaStore->printDerivativeURL(artwork.id, preset.version)});
        } catch (...) {
            continue;  // an id that cannot name a file of the media folder
        }
    }
    // Pointers into the list are taken only once it is complete, because a later append could move
    // its elements.
    for (const Wanted& w : std::as_const(wanted)) {
        if (!QFileInfo::exists(w.printPath))
            missing.append(&w);
    }

    // The missing derivatives are made side by side, each worker holding one source at a
    // time, so memory stays bounded by the number of workers.
    QMutex mapLock;
    const int threadsEach = derivativeThreadsEach(missing.size());
    runConcurrently(missing.size(), derivativeWorkerCount(), [&](qsizetype i) {
        const Artwork& artwork = *missing[i]->artwork;
        const QString& printPath = missing[i]->printPath;
        std::optional<QByteArray> source;
        // The stamp is taken before the original is read, so a replacement during the read or the
        // render shows up as a changed stamp afterwards. Taken after the read, it could already
        // belong to the new picture.
        const QString stamp = mediaStore->originalFileStamp(artwork.id);
        const QStringList originals = mediaStore->originalFileURL(artwork.id);
        if (!originals.isEmpty())
            source = FilesMediaStore::readFileData(originals.constFirst());
        else
            source = readImageReference(artwork.id, *artwork.imagePath, repository.get(), mediaStore->directory());
        if (!source)
            return;
        try {
            const DerivedImageResult derived = ImageOptimizer().derive(*source, preset, threadsEach);
            // The bytes normally go to disk only and are read back in the last pass, so the
            // workers don't pile up finished images in the map.
            writeFileAtomically(printPath, derived.data);
            if (afterDerive)
                afterDerive(artwork.id);
            // Replaced while this ran: this render keeps the image it read, but the
            // file would serve every later export the old picture.
            if (mediaStore->originalFileStamp(artwork.id) != stamp) {
                QFile::remove(printPath);
                // Workers share the map, so this insert needs the lock.
                const QMutexLocker locker(&mapLock);
                map.insert(artwork.id, derived.data);
            }
        } catch (...) {
            // not decodable or not writable: drawn without an image
        }
    });

    for (const Wanted& w : std::as_const(wanted)) {
        // Entries already in the map come from originals replaced during the run and must not be
        // overwritten from disk. A missing file means that its derivative could not be made or was
        // removed.
        if (map.contains(w.artwork->id) || !QFileInfo::exists(w.printPath))
            continue;
        if (std::optional<QByteArray> bytes = FilesMediaStore::readFileData(w.printPath))
            map.insert(w.artwork->id, *bytes);
    }
    return map;
}

PortfolioPdfRenderer makePortfolioRenderer(const PdfStrings& labels, const QHash<QString, QByteArray>& images,
                                           ExportImageQuality quality)
{
    PortfolioPdfRenderer renderer;
    renderer.style = PDFStyle::standard();
    renderer.labels = labels;
    // The lambda holds its own QHash, so the renderer may outlive the caller's map; implicit
    // sharing keeps that copy cheap.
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
