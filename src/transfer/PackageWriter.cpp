/*
 * Builds a project package in two passes over the images. The first pass reads each image once,
 * checks it and keeps only its size; the records are then encoded, checked and queued in the
 * archive writer with a callback for each image, and finishing the archive reads the images again.
 * Both export methods share writePackage and differ in how they finish: one returns the bytes, the
 * other writes a file, reports progress and can be cancelled. The image source must therefore give
 * the same bytes for an artwork until the export ends.
 */
#include "transfer/PackageWriter.h"

#include "rendering/ImageOptimizer.h"
#include "transfer/PackageArchive.h"
#include "transfer/PackageChecks.h"

#include <QFile>

namespace quorvane {

namespace {

// The checks read every image once and the archive reads them again to write them: the
// checks are the first third of a package written to a file.
constexpr double kCheckedShare = 1.0 / 3.0;

// Being noreturn, it lets callers carry on after a plain if: past `if (!bytes) refuse(...)` the
// optional is known to hold a value.
[[noreturn]] void refuse(QuorvaneTransferError error)
{
    throw QuorvaneTransferException(error);
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // readAll gives an empty or shortened array when reading fails, so only the error state tells
    // a truly empty file from a broken one. An empty file comes back as an engaged, empty value,
    // not as none.
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

}  // namespace

// Both callables are moved into the returned function, which calls them anew for each artwork and
// each pass; whatever they refer to must live until the export is over.
OriginalMediaSource packageImageSource(std::function<QStringList(const QString& artworkId)> originalFiles,
                                       std::function<std::optional<QByteArray>(const QString& mediaId)> mediaBlob)
{
    return [originalFiles = std::move(originalFiles), mediaBlob = std::move(mediaBlob)](
               const Artwork& artwork) -> std::optional<QByteArray> {
        if (originalFiles) {
            const QStringList files = originalFiles(artwork.id);
            if (!files.isEmpty()) {
                // Only the first listed file is tried. If it can't be read, the database image is
                // the fallback; if it is readable but empty, its empty bytes are returned and
                // writePackage refuses them as invalidMedia.
                if (auto data = readWholeFile(files.first()))
                    return data;
            }
        }
        // An image kept only in the database travels from its bytes there.
        if (mediaBlob && artwork.imagePath && artwork.imagePath->startsWith(kSqliteMediaScheme)) {
            const QString mediaId = artwork.imagePath->mid(kSqliteMediaScheme.size());
            if (!mediaId.isEmpty())
                return mediaBlob(mediaId);
        }
        // None is not yet an error here: writePackage refuses it only for an artwork that has an
        // image path.
        return std::nullopt;
    };
}

PackagedArtwork QuorvaneTransferService::exportedArtworkEntry(const Artwork& artwork,
                                                              const QHash<QString, qint64>& mediaByArtworkId)
{
    PackagedArtwork entry{artwork, std::nullopt};
    // The path in the record depends on the same map that later decides which image files are
    // added, so records and files agree.
    if (mediaByArtworkId.contains(artwork.id))
        entry.originalMediaFile = packagedMediaPath(artwork.id);
    return entry;
}

QByteArray QuorvaneTransferService::exportProject(const Project& project, const StudioSnapshot& snapshot,
                                                  const QList<LabelOverrideEntry>& labelOverrides,
                                                  const std::optional<Instant>& lastProjectDataExportAt,
                                                  const std::optional<Instant>& lastProjectDataImportAt,
                                                  const std::optional<BackupReminderDataFileV1>& backupReminder,
                                                  const OriginalMediaSource& originalMediaData) const
{
    PackageArchiveWriter writer;
    // No control is passed, so this call can't be cancelled and returns only once every entry has
    // been added.
    writePackage(writer, project, snapshot, labelOverrides, lastProjectDataExportAt, lastProjectDataImportAt,
                 backupReminder, originalMediaData);
    std::optional<QByteArray> bytes = writer.finish();
    if (!bytes)
        refuse(QuorvaneTransferError::invalidPackage);
    // writePackage has already limited the sum of the entry contents; this second check also
    // covers whatever the archive itself adds to them.
    if (bytes->size() > maximumPackageBytes)
        refuse(QuorvaneTransferError::packageTooLarge);
    return *std::move(bytes);
}

bool QuorvaneTransferService::exportProjectToFile(const Project& project, const StudioSnapshot& snapshot,
                                                  const QList<LabelOverrideEntry>& labelOverrides,
                                                  const std::optional<Instant>& lastProjectDataExportAt,
                                                  const std::optional<Instant>& lastProjectDataImportAt,
                                                  const std::optional<BackupReminderDataFileV1>& backupReminder,
                                                  const OriginalMediaSource& originalMediaData,
                                                  const QString& filePath,
                                                  const PackageWriteControl& control) const
{
    const auto cancelled = [&] { return control.isCancelled && control.isCancelled(); };
    if (cancelled())
        return false;
    PackageArchiveWriter writer(filePath);
    writePackage(writer, project, snapshot, labelOverrides, lastProjectDataExportAt, lastProjectDataImportAt,
                 backupReminder, originalMediaData, control);
    // writePackage returns nothing and simply stops early on a cancel, so the question is repeated
    // before finishing; without it an archive lacking its entries would be written. This relies on
    // isCancelled staying true once it has answered true.
    if (cancelled())
        return false;
    std::function<void(double)> progress;
    // Maps the archive's own 0 to 1 onto the remaining two thirds: 0 becomes 1/3, 0.5 becomes 2/3
    // and 1 stays 1. Without a progress callback the function stays empty.
    if (control.progress)
        progress = [&](double fraction) { control.progress(kCheckedShare + fraction * (1 - kCheckedShare)); };
    if (!writer.finishFile(progress, control.isCancelled)) {
        // finishFile returns false for a cancel as well as for a failure; asking again separates
        // the two, so that a cancel isn't reported as invalidPackage.
        if (cancelled())
            return false;
        refuse(QuorvaneTransferError::invalidPackage);
    }
    return true;
}

// Works in a fixed order: check the images, build the records, encode them, run the checks, and
// only then add entries. A refusal or a cancel thus leaves the writer without any entry.
void QuorvaneTransferService::writePackage(PackageArchiveWriter& writer, const Project& project,
                                           const StudioSnapshot& snapshot,
                                           const QList<LabelOverrideEntry>& labelOverrides,
                                           const std::optional<Instant>& lastProjectDataExportAt,
                                           const std::optional<Instant>& lastProjectDataImportAt,
                                           const std::optional<BackupReminderDataFileV1>& backupReminder,
                                           const OriginalMediaSource& originalMediaData,
                                           const PackageWriteControl& control) const
{
    const QList<Artwork>& artworks = snapshot.artworks.images;

    // Images first: a missing one ends the export before anything is encoded. An image
    // the reader would refuse (empty, too large, no image) ends it as well. Only their
    // sizes are kept: the archive asks for each image again while it is written, so
    // that one image at a time is in memory whatever the package's size.
    const ImageOptimizer optimizer;
    QHash<QString, qint64> mediaByArtworkId;
    for (qsizetype i = 0; i < artworks.size(); ++i) {
        const Artwork& artwork = artworks[i];
        if (control.isCancelled && control.isCancelled())
            return;
        // Counts images already done: with three images it reports 0, 1/9 and 2/9. The division is
        // never by zero, because an empty list doesn't enter the loop.
        if (control.progress)
            control.progress(kCheckedShare * double(i) / double(artworks.size()));
        // An empty std::function would throw when called, so a missing source counts as having no
        // image for any artwork.
        std::optional<QByteArray> data = originalMediaData ? originalMediaData(artwork) : std::nullopt;
        if (!data) {
            // An artwork with neither path nor bytes is valid: it gets a record but no map entry.
            // Bytes without a path are packaged all the same.
            if (artwork.imagePath)
                refuse(QuorvaneTransferError::missingMedia);
            continue;
        }
        // The limit itself is allowed: an image of exactly maximumMediaBytes passes, one byte more
        // is refused.
        if (data->isEmpty() || data->size() > maximumMediaBytes || !optimizer.mimeType(*data))
            refuse(QuorvaneTransferError::invalidMedia);
        mediaByArtworkId.insert(artwork.id, data->size());
    }

    QList<PackagedArtwork> entries;
    entries.reserve(artworks.size());
    qint64 mediaCount = 0;
    for (const Artwork& artwork : artworks) {
        entries.append(exportedArtworkEntry(artwork, mediaByArtworkId));
        // Counts the records that name an image, the number validateArtworkEntries is given below.
        // Three artworks of which one has no image give 3 artworks and 2 media.
        if (entries.constLast().originalMediaFile)
            ++mediaCount;
    }

    QuorvanePackageManifestV1 manifest;
    manifest.formatVersion = currentFormatVersion;
    manifest.exportedAt = Instant::now().toIso8601();
    auto& info = manifest.project;
    info.id = project.id;
    info.kind = toRaw(project.kind);
    // The catalogue kind is set for catalogues only; a catalogue without one is written as price.
    if (project.kind == ProjectKind::catalogue)
        info.catalogueKind = toRaw(project.catalogueKind.value_or(CatalogueKind::price));
    info.projectName = project.projectName;
    info.projectTitle = project.projectTitle;
    info.projectYear = project.projectYear;
    info.locale = project.locale;
    // The unit is taken from the snapshot, not the project, as is the one in the project data
    // below, so the two can't differ.
    info.unit = toRaw(snapshot.artworks.unit);
    info.currency = project.currency;
    info.createdAt = project.createdAt;
    info.updatedAt = project.updatedAt;
    manifest.counts.artworks = entries.size();
    manifest.counts.media = mediaCount;
    manifest.counts.textBlocks = 7;

    const QString projectPath = QStringLiteral("project.json.");
    ProjectDataFileV1 data;
    data.details = snapshot.details;
    data.cv = snapshot.cv;
    data.cvTitle = snapshot.cvTitle;
    data.statement = snapshot.statement;
    data.statementTitle = snapshot.statementTitle;
    data.projectStatement = snapshot.projectStatement;
    data.projectStatementTitle = snapshot.projectStatementTitle;
    data.biography = snapshot.biography;
    data.biographyTitle = snapshot.biographyTitle;
    data.unit = snapshot.artworks.unit;
    data.projectOrientation = project.orientation;
    data.layoutMode = snapshot.artworks.layoutMode;
    data.documents = snapshot.documents;
    data.documentArtworkLinks = snapshot.documentArtworkLinks;
    // Passes each instant on with its full field path, such as "project.json.cvCreatedAtMs".
    const auto ms = [&](const std::optional<Instant>& instant, const char* key) {
        return packageMilliseconds(instant, projectPath + QLatin1String(key));
    };
    data.detailsCreatedAtMs = ms(snapshot.detailsCreatedAt, "detailsCreatedAtMs");
    data.detailsUpdatedAtMs = ms(snapshot.detailsUpdatedAt, "detailsUpdatedAtMs");
    data.cvCreatedAtMs = ms(snapshot.cvCreatedAt, "cvCreatedAtMs");
    data.cvUpdatedAtMs = ms(snapshot.cvUpdatedAt, "cvUpdatedAtMs");
    data.statementCreatedAtMs = ms(snapshot.statementCreatedAt, "statementCreatedAtMs");
    data.statementUpdatedAtMs = ms(snapshot.statementUpdatedAt, "statementUpdatedAtMs");
    data.projectStatementCreatedAtMs = ms(snapshot.projectStatementCreatedAt, "projectStatementCreatedAtMs");
    data.projectStatementUpdatedAtMs = ms(snapshot.projectStatementUpdatedAt, "projectStatementUpdatedAtMs");
    data.biographyCreatedAtMs = ms(snapshot.biographyCreatedAt, "biographyCreatedAtMs");
    data.biographyUpdatedAtMs = ms(snapshot.biographyUpdatedAt, "biographyUpdatedAtMs");
    data.artworksCreatedAtMs = ms(snapshot.artworksCreatedAt, "artworksCreatedAtMs");
    data.artworksUpdatedAtMs = ms(snapshot.artworksUpdatedAt, "artworksUpdatedAtMs");
    // These two come from the caller's arguments; the snapshot isn't consulted for them.
    data.lastProjectDataExportAtMs = ms(lastProjectDataExportAt, "lastProjectDataExportAtMs");
    data.lastProjectDataImportAtMs = ms(lastProjectDataImportAt, "lastProjectDataImportAtMs");
    data.backupReminder = backupReminder;

    QList<LabelOverrideDataFileV1Entry> overrideEntries;
    overrideEntries.reserve(labelOverrides.size());
    for (const LabelOverrideEntry& entry : labelOverrides)
        overrideEntries.append(LabelOverrideDataFileV1Entry{entry.scope, entry.locale, entry.key, entry.value});

    QList<ProjectArtwork> relationships;
    relationships.reserve(artworks.size());
    // The position in the snapshot's list becomes the order, counted from 0: the third artwork
    // gets 2.
    for (qsizetype i = 0; i < artworks.size(); ++i)
        relationships.append(ProjectArtwork{project.id, artworks[i].id, qint64(i)});

    // Everything is encoded before the checks because the size limits apply to the encoded bytes.
    const QByteArray manifestText = packageJsonText(encodeManifest(manifest));
    const QByteArray projectText = packageJsonText(encodeProjectData(data));
    const QByteArray artworksText = packageJsonText(encodeArtworkEntries(entries));
    const QByteArray relationshipsText = packageJsonText(encodeProjectArtworks(relationships));
    const QByteArray overridesText = packageJsonText(encodeLabelOverrideEntries(overrideEntries));

    // The reader's checks, in the reader's order: what is written here always reads back.
    if (manifestText.size() > maximumManifestBytes)
        refuse(QuorvaneTransferError::dataTooLarge);
    if (manifest.counts.artworks > maximumArtworkCount || manifest.counts.media > maximumArtworkCount)
        refuse(QuorvaneTransferError::invalidManifestCounts);
    if (!isSafeIdentifier(project.id))
        refuse(QuorvaneTransferError::unsafeIdentifier);
    if (projectText.size() > maximumProjectDataBytes || artworksText.size() > maximumArtworksDataBytes)
        refuse(QuorvaneTransferError::dataTooLarge);
    validateArtworkEntries(entries, mediaCount);
    if (relationshipsText.size() > maximumArtworksDataBytes)
        refuse(QuorvaneTransferError::invalidRelationships);
    {
        // validateProjectArtworks writes the order into the list it is given, so it works on a
        // copy; `entries` stays as it was when artworksText was encoded.
        QList<PackagedArtwork> ordered = entries;
        validateProjectArtworks(relationships, ordered, project.id);
    }
    validateProjectData(data, entries);
    if (overridesText.size() > maximumLabelOverridesBytes)
        refuse(QuorvaneTransferError::dataTooLarge);
    validateLabelOverrides(overrideEntries);

    // Adds up content sizes, using the image sizes kept from the first pass, so an oversized
    // package is refused without reading any image again.
    qint64 total = manifestText.size() + projectText.size() + artworksText.size() + relationshipsText.size()
                   + overridesText.size();
    for (const Artwork& artwork : artworks) {
        const auto it = mediaByArtworkId.constFind(artwork.id);
        if (it != mediaByArtworkId.cend())
            total += *it;
    }
    if (total > maximumPackageBytes)
        refuse(QuorvaneTransferError::packageTooLarge);

    namespace names = package_names;
    writer.addFile(names::manifest, manifestText, true);
    writer.addDirectory(names::data);
    writer.addFile(names::data + QLatin1Char('/') + names::projectData, projectText, true);
    writer.addFile(names::data + QLatin1Char('/') + names::artworks, artworksText, true);
    writer.addFile(names::data + QLatin1Char('/') + names::projectArtworks, relationshipsText, true);
    writer.addFile(names::data + QLatin1Char('/') + names::labelOverrides, overridesText, true);
    writer.addDirectory(names::media);
    writer.addDirectory(names::media + QLatin1Char('/') + names::original);
    for (const Artwork& artwork : artworks) {
        const auto it = mediaByArtworkId.constFind(artwork.id);
        if (it == mediaByArtworkId.cend())
            continue;
        // Read again while the archive is written; an image that changed size meanwhile
        // fails the export rather than contradict the records.
        writer.addFile(packagedMediaPath(artwork.id), [originalMediaData, artwork] { return originalMediaData(artwork); },
                       *it, false);
    }
}

}  // namespace quorvane
