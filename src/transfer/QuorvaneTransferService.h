#pragma once

// The project package service: the format version, the limits of the format, the
// writer, the reader and the record checks. Packages are read from bytes or from a file,
// whose images stay there until asked for (see PackageLocation.h for package folders).

#include "model/Project.h"
#include "platform/Instant.h"
#include "storage/LabelOverrideEntry.h"
#include "transfer/PackageFormat.h"
#include "transfer/PackageMedia.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvane {

class InterfaceText;

// The one error type of the package writer and reader, in this order.
enum class QuorvaneTransferError {
    invalidPackage,
    packageTooLarge,
    missingManifest,
    unsupportedVersion,
    invalidFormat,
    missingProjectData,
    missingArtworksData,
    invalidManifestCounts,
    unsafeIdentifier,
    duplicateIdentifier,
    unsafeMediaPath,
    missingMedia,
    unexpectedMedia,
    invalidMedia,
    invalidRelationships,
    invalidLabelOverrides,
    dataTooLarge,
};

// The case name, e.g. "missingMedia".
QString toString(QuorvaneTransferError error);

// Thrown by the writer and the reader. Domain "QuorvaneTransferError", code = case index;
// the description is the generic one of an error without text of its own, from the tables.
class QuorvaneTransferException : public std::runtime_error {
public:
    explicit QuorvaneTransferException(QuorvaneTransferError error);

    QuorvaneTransferError error() const { return m_error; }
    QString domain() const { return QStringLiteral("QuorvaneTransferError"); }
    int code() const { return static_cast<int>(m_error); }
    InterfaceText description() const;

private:
    QuorvaneTransferError m_error;
};

// The result of reading a package.
struct ImportedProjectPackage {
    Project project;
    StudioSnapshot snapshot;
    // Every artwork's packaged image, for every artwork whose record names one.
    PackageMedia mediaByArtworkId;
    QList<LabelOverrideEntry> labelOverrides;
    std::optional<Instant> lastProjectDataExportAt;
    std::optional<Instant> lastProjectDataImportAt;
    std::optional<BackupReminderDataFileV1> backupReminder;

    bool operator==(const ImportedProjectPackage&) const = default;
};

class PackageArchive;
class PackageArchiveWriter;

// How writing a package to a file ended.
enum class PackageWriteOutcome { written, cancelled, failed };

// How a package written to a file follows its progress: `progress` gets the fraction done
// (0 to 1) and `isCancelled` is asked between steps; both are called on the writing
// thread and either may be empty.
struct PackageWriteControl {
    std::function<void(double)> progress;
    std::function<bool()> isCancelled;
};

// The image source of the writer: the stored source image of an artwork, or none. For
// an artwork whose image lives in the database ("sqlite-media://" + id) the caller returns
// the database's bytes (see packageImageSource).
using OriginalMediaSource = std::function<std::optional<QByteArray>(const Artwork&)>;

// The value that owns the package format. Immutable; copies are independent; every
// operation is synchronous and may run on any thread.
struct QuorvaneTransferService {
    qint64 currentFormatVersion = 4;
    qint64 maximumPackageBytes = 536870912;
    qint64 maximumManifestBytes = 262144;
    qint64 maximumProjectDataBytes = 8388608;
    qint64 maximumArtworksDataBytes = 33554432;
    qint64 maximumLabelOverridesBytes = 8388608;
    qint64 maximumMediaBytes = 104857600;
    qint64 maximumArtworkCount = 10000;
    qint64 maximumDocumentCount = 10000;
    qint64 maximumLinkCount = 100000;
    qint64 maximumLabelOverrideCount = 10000;

    static constexpr qint64 minimumFormatVersion = 3;

    // --- writer ---

    // The bytes of a package of the project. Throws QuorvaneTransferException
    // (missingMedia when an artwork with an image path gets no bytes; the reader's own
    // error when the package would break one of its checks or limits, so that a package
    // written here always reads back) or JsonEncodingError.
    QByteArray exportProject(const Project& project, const StudioSnapshot& snapshot,
                             const QList<LabelOverrideEntry>& labelOverrides,
                             const std::optional<Instant>& lastProjectDataExportAt,
                             const std::optional<Instant>& lastProjectDataImportAt,
                             const std::optional<BackupReminderDataFileV1>& backupReminder,
                             const OriginalMediaSource& originalMediaData) const;

    // The same package written to the file at `filePath`, one image at a time in memory.
    // The file is replaced only when the whole package was written. Same errors; a file
    // that cannot be written is invalidPackage. False, with the file as it was, when
    // `control` reports a cancel.
    bool exportProjectToFile(const Project& project, const StudioSnapshot& snapshot,
                             const QList<LabelOverrideEntry>& labelOverrides,
                             const std::optional<Instant>& lastProjectDataExportAt,
                             const std::optional<Instant>& lastProjectDataImportAt,
                             const std::optional<BackupReminderDataFileV1>& backupReminder,
                             const OriginalMediaSource& originalMediaData, const QString& filePath,
                             const PackageWriteControl& control = {}) const;

    // The record of one artwork; it names the packaged image when the map (of image
    // sizes) holds the id.
    static PackagedArtwork exportedArtworkEntry(const Artwork& artwork, const QHash<QString, qint64>& mediaByArtworkId);

    // --- reader ---

    // Reads and validates package bytes. Throws QuorvaneTransferException, or the
    // JsonDecodingError of "manifest.json", "project.json", "artworks.json" or
    // "project_artworks.json".
    ImportedProjectPackage importProject(const QByteArray& packageData) const;
    // The same for the package file at `filePath`, read where it lies: every image is
    // checked, and read again, one at a time, when the result's media are asked for.
    // A file over the size limit is packageTooLarge before anything is read; one that
    // cannot be read is invalidPackage.
    ImportedProjectPackage importProjectFile(const QString& filePath) const;

    // --- record checks (each throws the first QuorvaneTransferException deserved) ---

    // Not empty, at most 128 user-perceived characters, not "." or "..", first scalar a
    // Unicode letter, mark or digit, every scalar one of those or one of "._:-".
    static bool isSafeIdentifier(const QString& text);

    void validateArtworkEntries(const QList<PackagedArtwork>& entries, qint64 expectedMediaCount) const;
    // Gives each artwork record the order of its relationship record, after all checks passed.
    void validateProjectArtworks(const QList<ProjectArtwork>& records, QList<PackagedArtwork>& artworks,
                                 const QString& projectId) const;
    void validateProjectData(const ProjectDataFileV1& data, const QList<PackagedArtwork>& artworks) const;
    void validateLabelOverrides(const QList<LabelOverrideDataFileV1Entry>& entries) const;

    bool operator==(const QuorvaneTransferService&) const = default;

private:
    ImportedProjectPackage importArchive(const std::shared_ptr<const PackageArchive>& archive) const;
    // Checks everything and adds every entry; the caller finishes the archive.
    void writePackage(PackageArchiveWriter& writer, const Project& project, const StudioSnapshot& snapshot,
                      const QList<LabelOverrideEntry>& labelOverrides,
                      const std::optional<Instant>& lastProjectDataExportAt,
                      const std::optional<Instant>& lastProjectDataImportAt,
                      const std::optional<BackupReminderDataFileV1>& backupReminder,
                      const OriginalMediaSource& originalMediaData,
                      const PackageWriteControl& control = {}) const;
};

}  // namespace quorvane
