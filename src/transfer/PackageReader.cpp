/*
 * Checks a package and builds the imported project, its snapshot and its media from it. Both entry
 * points check the size and open the archive, then hand over to importArchive, which goes from the
 * manifest to the data files, their records and last the images, so cheap checks refuse a package
 * before the costly reads. Refusals leave as QuorvaneTransferException and no partial result is
 * returned. The result's media entries share the archive and read from it later.
 */
#include "transfer/PackageReader.h"

#include "model/LocalizedStrings.h"
#include "rendering/ImageOptimizer.h"
#include "transfer/PackageArchive.h"
#include "transfer/PackageChecks.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <vector>

namespace quorvane {

// The switch has no default case, so a compiler can warn about an error added without a name. A
// value outside the enumeration gives a null string.
QString toString(QuorvaneTransferError error)
{
    switch (error) {
    case QuorvaneTransferError::invalidPackage: return QStringLiteral("invalidPackage");
    case QuorvaneTransferError::packageTooLarge: return QStringLiteral("packageTooLarge");
    case QuorvaneTransferError::missingManifest: return QStringLiteral("missingManifest");
    case QuorvaneTransferError::unsupportedVersion: return QStringLiteral("unsupportedVersion");
    case QuorvaneTransferError::invalidFormat: return QStringLiteral("invalidFormat");
    case QuorvaneTransferError::missingProjectData: return QStringLiteral("missingProjectData");
    case QuorvaneTransferError::missingArtworksData: return QStringLiteral("missingArtworksData");
    case QuorvaneTransferError::invalidManifestCounts: return QStringLiteral("invalidManifestCounts");
    case QuorvaneTransferError::unsafeIdentifier: return QStringLiteral("unsafeIdentifier");
    case QuorvaneTransferError::duplicateIdentifier: return QStringLiteral("duplicateIdentifier");
    case QuorvaneTransferError::unsafeMediaPath: return QStringLiteral("unsafeMediaPath");
    case QuorvaneTransferError::missingMedia: return QStringLiteral("missingMedia");
    case QuorvaneTransferError::unexpectedMedia: return QStringLiteral("unexpectedMedia");
    case QuorvaneTransferError::invalidMedia: return QStringLiteral("invalidMedia");
    case QuorvaneTransferError::invalidRelationships: return QStringLiteral("invalidRelationships");
    case QuorvaneTransferError::invalidLabelOverrides: return QStringLiteral("invalidLabelOverrides");
    case QuorvaneTransferError::dataTooLarge: return QStringLiteral("dataTooLarge");
    }
    return QString();
}

// what() carries the error's name, e.g. "QuorvaneTransferError.missingMedia".
QuorvaneTransferException::QuorvaneTransferException(QuorvaneTransferError error)
    : std::runtime_error(("QuorvaneTransferError." + toString(error)).toStdString()), m_error(error)
{
}

// The text is the same for every error; the exact cause is found only in the stored error and in
// what().
InterfaceText QuorvaneTransferException::description() const
{
    return InterfaceText::fromKey(QStringLiteral("error.operation_failed"));
}

namespace {

[[noreturn]] void refuse(QuorvaneTransferError error)
{
    throw QuorvaneTransferException(error);
}

using Node = PackageArchive::Node;
using ReadStatus = PackageArchive::ReadStatus;

// Reading an image is mostly copying and checksumming: a few readers fill the memory bus.
constexpr qsizetype kMediaReaders = 4;

// Text that holds something besides white space and line breaks, unchanged; else the fallback.
QString nonBlankOr(const QString& text, const QString& fallback)
{
    // Trimming serves the test only: " A " is returned with its spaces, while a string of blanks
    // and line breaks gives the fallback.
    return text.trimmed().isEmpty() ? fallback : text;
}

}  // namespace

ImportedProjectPackage QuorvaneTransferService::importProject(const QByteArray& packageData) const
{
    // 1-2. Size and container.
    if (packageData.size() > maximumPackageBytes)
        refuse(QuorvaneTransferError::packageTooLarge);
    return importArchive(std::make_shared<const PackageArchive>(packageData, maximumPackageBytes));
}

ImportedProjectPackage QuorvaneTransferService::importProjectFile(const QString& filePath) const
{
    const QFileInfo info(filePath);
    // A missing path and a folder are both refused here; a package folder has to go through
    // loadProjectPackageData and importProject instead.
    if (!info.isFile())
        refuse(QuorvaneTransferError::invalidPackage);
    if (info.size() > maximumPackageBytes)
        refuse(QuorvaneTransferError::packageTooLarge);
    // An absolute path does not depend on the current directory, which may change while the result
    // still reads images from the archive.
    return importArchive(std::make_shared<const PackageArchive>(info.absoluteFilePath(), maximumPackageBytes));
}

ImportedProjectPackage QuorvaneTransferService::importArchive(const std::shared_ptr<const PackageArchive>& shared) const
{
    namespace names = package_names;
    const PackageArchive& archive = *shared;
    // The node pointers used below point into the archive, which `shared` keeps alive for the
    // whole call.
    const Node* root = &archive.root();

    // 3-4. Manifest.
    QByteArray text;
    // refuse() never returns, so the refusing cases do not run into the next one.
    switch (archive.read(PackageArchive::child(root, names::manifest), maximumManifestBytes, text)) {
    case ReadStatus::unreadable: refuse(QuorvaneTransferError::missingManifest);
    case ReadStatus::tooLarge: refuse(QuorvaneTransferError::dataTooLarge);
    case ReadStatus::ok: break;
    }
    // A JsonDecodingError from here or from the project, artwork and relationship files passes to
    // the caller as it is; only label overrides have theirs turned into a transfer error.
    const QuorvanePackageManifestV1 manifest = decodeManifest(parseJson(text));

    // 5-8. Format, version, counts, project identity.
    if (manifest.format != QLatin1String("quorvane"))
        refuse(QuorvaneTransferError::invalidFormat);
    // Both bounds are inclusive.
    if (manifest.formatVersion < minimumFormatVersion || manifest.formatVersion > currentFormatVersion)
        refuse(QuorvaneTransferError::unsupportedVersion);
    const auto& counts = manifest.counts;
    // Media share the artwork limit because an artwork carries at most one image. The declared
    // counts are bounded here, before the real records are compared with them.
    if (counts.artworks < 0 || counts.artworks > maximumArtworkCount || counts.media < 0
        || counts.media > maximumArtworkCount || counts.textBlocks != 7)
        refuse(QuorvaneTransferError::invalidManifestCounts);
    // An unknown kind is reported as unsafeIdentifier too. Past this check `kind` holds a value,
    // which the dereference further down relies on.
    const auto kind = fromRaw<ProjectKind>(manifest.project.kind);
    if (!isSafeIdentifier(manifest.project.id) || !kind)
        refuse(QuorvaneTransferError::unsafeIdentifier);

    // 9-10. Data files present and within their sizes.
    const Node* dataDirectory = PackageArchive::child(root, names::data);
    if (!dataDirectory || !dataDirectory->isDirectory)
        refuse(QuorvaneTransferError::missingProjectData);
    QByteArray projectText;
    const ReadStatus projectStatus = archive.read(PackageArchive::child(dataDirectory, names::projectData),
                                                  maximumProjectDataBytes, projectText);
    if (projectStatus == ReadStatus::unreadable)
        refuse(QuorvaneTransferError::missingProjectData);
    QByteArray artworksText;
    const ReadStatus artworksStatus = archive.read(PackageArchive::child(dataDirectory, names::artworks),
                                                   maximumArtworksDataBytes, artworksText);
    if (artworksStatus == ReadStatus::unreadable)
        refuse(QuorvaneTransferError::missingArtworksData);
    // Size is judged after both reads, so an oversized project.json together with an absent
    // artworks.json reports missingArtworksData, not dataTooLarge.
    if (projectStatus == ReadStatus::tooLarge || artworksStatus == ReadStatus::tooLarge)
        refuse(QuorvaneTransferError::dataTooLarge);

    // 11-12. Decode, and the artwork count.
    const ProjectDataFileV1 projectData = decodeProjectData(parseJson(projectText));
    // The raw text is not needed once decoded; dropping it lowers the peak memory use for large
    // files.
    projectText.clear();
    QList<PackagedArtwork> entries = decodeArtworkEntries(parseJson(artworksText));
    artworksText.clear();
    // The match must be exact: 3 declared and 4 decoded is refused. As the declared count was
    // bounded above, this bounds the decoded list too.
    if (entries.size() != counts.artworks)
        refuse(QuorvaneTransferError::invalidManifestCounts);

    // 13-16. Records.
    validateArtworkEntries(entries, counts.media);
    // Older versions skip this file even when it is present. From version 4 on it is required, and
    // an unreadable or oversized one gives invalidRelationships. The records are only checked;
    // nothing from them goes into the result.
    if (manifest.formatVersion >= 4) {
        QByteArray relationshipsText;
        if (archive.read(PackageArchive::child(dataDirectory, names::projectArtworks), maximumArtworksDataBytes,
                         relationshipsText)
            != ReadStatus::ok)
            refuse(QuorvaneTransferError::invalidRelationships);
        const QList<ProjectArtwork> relationships = decodeProjectArtworks(parseJson(relationshipsText));
        validateProjectArtworks(relationships, entries, manifest.project.id);
    }
    validateProjectData(projectData, entries);

    // Stays empty when the package has no override file, which is a valid package.
    QList<LabelOverrideDataFileV1Entry> overrideEntries;
    {
        QByteArray overridesText;
        switch (archive.read(PackageArchive::child(dataDirectory, names::labelOverrides), maximumLabelOverridesBytes,
                             overridesText)) {
        case ReadStatus::unreadable: break;  // no label overrides
        case ReadStatus::tooLarge: refuse(QuorvaneTransferError::dataTooLarge);
        case ReadStatus::ok:
            try {
                overrideEntries = decodeLabelOverrideEntries(parseJson(overridesText));
            } catch (const JsonDecodingError&) {
                refuse(QuorvaneTransferError::invalidLabelOverrides);
            }
            validateLabelOverrides(overrideEntries);
            break;
        }
    }

    // 17-18. Snapshot.
    QList<PackagedArtwork> sorted = entries;
    // Equal sort indexes keep their file order: indexes 2, 1, 1 come out as the second, third and
    // first entry. The sort works on a copy because `entries` must keep the package's order, which
    // decides the media error reported below.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PackagedArtwork& a, const PackagedArtwork& b) { return a.sortIndex < b.sortIndex; });
    ImportedProjectPackage result;
    StudioSnapshot& snapshot = result.snapshot;
    snapshot.details = projectData.details;
    snapshot.cv = projectData.cv;
    snapshot.cvTitle = trimmedTitleOrDefault(projectData.cvTitle, QStringLiteral("CV"));
    snapshot.statement = projectData.statement;
    snapshot.statementTitle = trimmedTitleOrDefault(projectData.statementTitle, QStringLiteral("Artist statement"));
    snapshot.projectStatement = projectData.projectStatement;
    snapshot.projectStatementTitle =
        trimmedTitleOrDefault(projectData.projectStatementTitle, QStringLiteral("Project Statement"));
    snapshot.biography = projectData.biography;
    snapshot.biographyTitle = trimmedTitleOrDefault(projectData.biographyTitle, QStringLiteral("Biography"));
    snapshot.artworks.unit = projectData.unit;
    snapshot.artworks.layoutMode = projectData.layoutMode;
    snapshot.artworks.images.reserve(sorted.size());
    // The cast drops originalMediaFile. From here on an artwork's image is found by its id in
    // mediaByArtworkId, not by its package path.
    for (const PackagedArtwork& entry : sorted)
        snapshot.artworks.images.append(static_cast<const Artwork&>(entry));
    snapshot.documents = projectData.documents;
    snapshot.documentArtworkLinks = projectData.documentArtworkLinks;
    // An absent time stays absent; 1500 ms becomes 1.5 seconds after 1970.
    snapshot.detailsCreatedAt = instantFromPackageMilliseconds(projectData.detailsCreatedAtMs);
    snapshot.detailsUpdatedAt = instantFromPackageMilliseconds(projectData.detailsUpdatedAtMs);
    snapshot.cvCreatedAt = instantFromPackageMilliseconds(projectData.cvCreatedAtMs);
    snapshot.cvUpdatedAt = instantFromPackageMilliseconds(projectData.cvUpdatedAtMs);
    snapshot.statementCreatedAt = instantFromPackageMilliseconds(projectData.statementCreatedAtMs);
    snapshot.statementUpdatedAt = instantFromPackageMilliseconds(projectData.statementUpdatedAtMs);
    snapshot.projectStatementCreatedAt = instantFromPackageMilliseconds(projectData.projectStatementCreatedAtMs);
    snapshot.projectStatementUpdatedAt = instantFromPackageMilliseconds(projectData.projectStatementUpdatedAtMs);
    snapshot.biographyCreatedAt = instantFromPackageMilliseconds(projectData.biographyCreatedAtMs);
    snapshot.biographyUpdatedAt = instantFromPackageMilliseconds(projectData.biographyUpdatedAtMs);
    snapshot.artworksCreatedAt = instantFromPackageMilliseconds(projectData.artworksCreatedAtMs);
    snapshot.artworksUpdatedAt = instantFromPackageMilliseconds(projectData.artworksUpdatedAtMs);

    // 19. Project.
    const Instant now = Instant::now();
    const auto& info = manifest.project;
    Project& project = result.project;
    project.id = info.id;
    project.kind = *kind;
    // Only a catalogue gets a catalogue kind from the manifest. The text is trimmed before the
    // lookup, and an absent or unknown one falls back to price.
    if (project.kind == ProjectKind::catalogue)
        project.catalogueKind = fromRaw<CatalogueKind>(info.catalogueKind.value_or(QString()).trimmed())
                                    .value_or(CatalogueKind::price);
    project.projectName = nonBlankOr(info.projectName, QStringLiteral("Portfolio"));
    project.projectTitle = nonBlankOr(info.projectTitle, QStringLiteral("Portfolio"));
    project.projectYear = info.projectYear;
    project.locale = nonBlankOr(info.locale, QStringLiteral("en"));
    project.currency = info.currency;
    // The unit comes from project.json, as does the snapshot's, so the two agree; the manifest's
    // own unit text is not used here.
    project.unit = projectData.unit;
    project.orientation = projectData.projectOrientation;
    // Both fallbacks use the same `now`, so a package without either time gets equal creation and
    // update times.
    project.createdAt = info.createdAt.value_or(now);
    project.updatedAt = info.updatedAt.value_or(now);

    // 20. Media.
    QSet<QString> expected;
    // File names are built from the artwork id; originalMediaFile only says whether an image is
    // expected.
    for (const PackagedArtwork& entry : entries) {
        if (entry.originalMediaFile)
            expected.insert(entry.id + names::imageExtension);
    }
    const Node* mediaDirectory = PackageArchive::child(root, names::media);
    const Node* imageDirectory = PackageArchive::child(mediaDirectory, names::original);
    // A plain file named "original" counts as no image folder.
    if (imageDirectory && !imageDirectory->isDirectory)
        imageDirectory = nullptr;
    QSet<QString> found;
    if (imageDirectory) {
        for (const auto& child : imageDirectory->children) {
            // Subfolders are left out of the comparison, so they neither satisfy an expected name
            // nor count as unexpected media.
            if (!child->isDirectory)
                found.insert(child->name);
        }
    }
    // The names must match exactly, and a missing image outranks a surplus one. With a.jpg and
    // b.jpg expected, finding a.jpg and c.jpg gives missingMedia; finding all three gives
    // unexpectedMedia.
    if (found != expected) {
        const bool allExpectedFound = std::all_of(expected.cbegin(), expected.cend(),
                                                  [&](const QString& name) { return found.contains(name); });
        refuse(allExpectedFound ? QuorvaneTransferError::unexpectedMedia : QuorvaneTransferError::missingMedia);
    }
    // These pointers lead into `entries`, which must not be changed or resized until the last loop
    // over them is done.
    QList<const PackagedArtwork*> withMedia;
    for (const PackagedArtwork& entry : entries) {
        if (entry.originalMediaFile)
            withMedia.append(&entry);
    }
    if (!withMedia.isEmpty() && !imageDirectory)
        refuse(QuorvaneTransferError::missingMedia);
    // The images are read, checked and sniffed side by side, each worker through its own
    // handle on the archive, and let go: the result reads them again when asked. The first
    // refused image in the package's order decides the error.
    std::vector<QString> mimeTypes(size_t(withMedia.size()));
    // Both vectors get their full size up front, and a worker writes only to the slots whose index
    // it took, so no lock is needed.
    std::vector<std::optional<QuorvaneTransferError>> refusals(size_t(withMedia.size()));
    // Each `next++` hands an index to exactly one worker, so faster workers simply take more
    // images.
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    // Two images give min(4, 2) = 2 workers, so no handle is opened for a worker without an image.
    const int workers = int(std::min<qsizetype>(kMediaReaders, withMedia.size()));
    runConcurrently(workers, workers, [&](qsizetype) {
        std::optional<PackageArchive::Reader> reader;
        // A worker that cannot open its handle reports through `failed`, and the exception does
        // not leave the worker. The flag also stops the others before their next image.
        try {
            reader = archive.reader();
        } catch (const QuorvaneTransferException&) {
            failed = true;
            return;
        }
        const ImageOptimizer optimizer;
        // The buffer belongs to one worker and is reused, so no more than kMediaReaders images are
        // held here at a time.
        QByteArray image;
        // A refused image does not end the loop. If it did, an earlier image might stay unchecked
        // and the reported error would depend on thread timing.
        for (qsizetype i = next++; i < withMedia.size() && !failed; i = next++) {
            const Node* file = PackageArchive::child(imageDirectory, withMedia[i]->id + names::imageExtension);
            switch (reader->read(file, maximumMediaBytes, image)) {
            case ReadStatus::unreadable: refusals[size_t(i)] = QuorvaneTransferError::missingMedia; break;
            case ReadStatus::tooLarge: refusals[size_t(i)] = QuorvaneTransferError::invalidMedia; break;
            case ReadStatus::ok:
                // The content decides the type, not the .jpg name. Empty data is refused without
                // asking the optimizer.
                if (const std::optional<QString> type = image.isEmpty() ? std::nullopt : optimizer.mimeType(image))
                    mimeTypes[size_t(i)] = *type;
                else
                    refusals[size_t(i)] = QuorvaneTransferError::invalidMedia;
                break;
            }
        }
    });
    // The workers use this function's locals by reference, so runConcurrently must not return
    // before they have all ended. A failed handle outranks the refusals of single images, since
    // some images may then be unchecked.
    if (failed)
        refuse(QuorvaneTransferError::invalidPackage);
    // Runs on the calling thread once the workers are done, because insertArchived changes a
    // shared hash. If images 2 and 5 were refused, image 2's error is thrown.
    for (qsizetype i = 0; i < withMedia.size(); ++i) {
        if (refusals[size_t(i)])
            refuse(*refusals[size_t(i)]);
        const QString name = withMedia[i]->id + names::imageExtension;
        // The name sets matched above, so the child exists. Its declared size is what
        // PackageMedia::value() later compares the bytes with, and the same byte limit applies to
        // that second read.
        result.mediaByArtworkId.insertArchived(withMedia[i]->id, shared, name,
                                               qint64(PackageArchive::child(imageDirectory, name)->declaredSize),
                                               maximumMediaBytes, mimeTypes[size_t(i)]);
    }

    // 21-22. Label overrides and bookkeeping.
    result.labelOverrides.reserve(overrideEntries.size());
    for (const LabelOverrideDataFileV1Entry& entry : overrideEntries)
        result.labelOverrides.append(LabelOverrideEntry{entry.scope, entry.locale, entry.key, entry.value});
    // These times are the ones stored in the package; the import now under way is not entered in
    // them.
    result.lastProjectDataExportAt = instantFromPackageMilliseconds(projectData.lastProjectDataExportAtMs);
    result.lastProjectDataImportAt = instantFromPackageMilliseconds(projectData.lastProjectDataImportAtMs);
    // The reminder is optional in project.json, so a package without one passes on none and not a
    // record of default values.
    result.backupReminder = projectData.backupReminder;
    return result;
}

}  // namespace quorvane
