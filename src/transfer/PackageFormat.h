#pragma once

// The records of a project package and their JSON coding. A package is a tree of
// named entries (kept as a ZIP archive, see PackageArchive.h):
//
//   manifest.json                    QuorvanePackageManifestV1
//   data/project.json                ProjectDataFileV1
//   data/artworks.json               [PackagedArtwork]
//   data/project_artworks.json       [ProjectArtwork]   (read from format version 4 on)
//   data/label_overrides.json        [LabelOverrideDataFileV1Entry]
//   media/original/<artwork id>.jpg  the artwork's stored source image, whatever its type
//
// Decoding is strict: a required key that is missing or null, or a value of the wrong
// JSON type, throws JsonDecodingError; an optional key may be missing or null; unknown
// keys are ignored. Only ProjectDataFileV1 has defaults for absent keys.

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/Json.h"
#include "platform/Instant.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvane {

// A value that JSON cannot hold (a non-finite number, a time outside the 64-bit
// millisecond range). `path` names the key, e.g. "artworks.json[3].aspect".
struct JsonEncodingError : std::runtime_error {
    explicit JsonEncodingError(QString path);

    QString path;
};

// The backup-reminder bookkeeping carried by "project.json" ("backupReminder"), times
// as milliseconds since 1970. `frequency` is free text ("minimal", "balanced", "frequent").
struct BackupReminderDataFileV1 {
    std::optional<qint64> lastExportAtMs;
    qint64 changesSinceLastExport = 0;
    std::optional<qint64> lastReminderAtMs;
    std::optional<qint64> dismissedUntilMs;
    bool strongReminderShown = false;
    bool remindersEnabled = true;
    QString frequency;
    bool remindBeforeLargeEdits = false;
    qint64 sessionSignificantChanges = 0;

    bool operator==(const BackupReminderDataFileV1&) const = default;
};

struct QuorvanePackageManifestV1 {
    struct AppInfo {
        QString name = QStringLiteral("Quorvane");
        QString edition = QStringLiteral("universal");
        QString platform = QStringLiteral("macCatalyst");

        bool operator==(const AppInfo&) const = default;
    };

    // Kind, catalogue kind and unit are plain text here; the reader settles their meaning.
    struct ProjectInfo {
        QString id;
        QString kind;
        std::optional<QString> catalogueKind;
        QString projectName;
        QString projectTitle;
        QString projectYear;
        QString locale;
        QString unit;
        std::optional<QString> currency;
        std::optional<Instant> createdAt;  // seconds since 2001 as a JSON number
        std::optional<Instant> updatedAt;

        bool operator==(const ProjectInfo&) const = default;
    };

    struct Counts {
        qint64 artworks = 0;
        qint64 media = 0;
        qint64 textBlocks = 7;

        bool operator==(const Counts&) const = default;
    };

    QString format = QStringLiteral("quorvane");
    qint64 formatVersion = 4;
    QString exportedAt;  // ISO 8601, UTC, whole seconds, "Z"
    AppInfo app;
    ProjectInfo project;
    Counts counts;

    bool operator==(const QuorvanePackageManifestV1&) const = default;
};

struct ProjectDataFileV1 {
    ArtistDetails details;
    CVData cv = CVData::empty();
    QString cvTitle = QStringLiteral("CV");
    QString statement;
    QString statementTitle = QStringLiteral("Artist statement");
    QString projectStatement;
    QString projectStatementTitle;  // required: no default
    QString biography;
    QString biographyTitle = QStringLiteral("Biography");
    UnitSystem unit = UnitSystem::cm;
    DocumentOrientation projectOrientation = DocumentOrientation::portrait;
    ArtworkLayoutMode layoutMode = ArtworkLayoutMode::artwork;
    QList<Document> documents;  // dates as seconds since 2001
    QList<DocumentArtworkLink> documentArtworkLinks;
    std::optional<qint64> detailsCreatedAtMs;
    std::optional<qint64> detailsUpdatedAtMs;
    std::optional<qint64> cvCreatedAtMs;
    std::optional<qint64> cvUpdatedAtMs;
    std::optional<qint64> statementCreatedAtMs;
    std::optional<qint64> statementUpdatedAtMs;
    std::optional<qint64> projectStatementCreatedAtMs;
    std::optional<qint64> projectStatementUpdatedAtMs;
    std::optional<qint64> biographyCreatedAtMs;
    std::optional<qint64> biographyUpdatedAtMs;
    std::optional<qint64> artworksCreatedAtMs;
    std::optional<qint64> artworksUpdatedAtMs;
    std::optional<qint64> lastProjectDataExportAtMs;
    std::optional<qint64> lastProjectDataImportAtMs;
    std::optional<BackupReminderDataFileV1> backupReminder;

    bool operator==(const ProjectDataFileV1&) const = default;
};

// An artwork as "artworks.json" carries it: its packaged fields (model/Artwork.h) and, when
// it has an image, the image's path in the package. A status the reader does not know is none.
struct PackagedArtwork : Artwork {
    std::optional<QString> originalMediaFile;  // "media/original/<id>.jpg"

    bool operator==(const PackagedArtwork&) const = default;
};

struct LabelOverrideDataFileV1Entry {
    QString scope;
    QString locale;
    QString key;
    QString value;

    bool operator==(const LabelOverrideDataFileV1Entry&) const = default;
};

// Entry names of the package tree.
namespace package_names {
inline const QString manifest = QStringLiteral("manifest.json");
inline const QString data = QStringLiteral("data");
inline const QString projectData = QStringLiteral("project.json");
inline const QString artworks = QStringLiteral("artworks.json");
inline const QString projectArtworks = QStringLiteral("project_artworks.json");
inline const QString labelOverrides = QStringLiteral("label_overrides.json");
inline const QString media = QStringLiteral("media");
inline const QString original = QStringLiteral("original");
inline const QString originalMediaPrefix = QStringLiteral("media/original/");
inline const QString imageExtension = QStringLiteral(".jpg");
}  // namespace package_names

// "media/original/" + id + ".jpg"
QString packagedMediaPath(const QString& artworkId);

// Encoding: every present field under its key, absent optionals left out. Throws
// JsonEncodingError for a value JSON cannot hold.
nlohmann::json encodeManifest(const QuorvanePackageManifestV1& manifest);
nlohmann::json encodeProjectData(const ProjectDataFileV1& data);
nlohmann::json encodeArtworkEntries(const QList<PackagedArtwork>& entries);
nlohmann::json encodeProjectArtworks(const QList<ProjectArtwork>& records);
nlohmann::json encodeLabelOverrideEntries(const QList<LabelOverrideDataFileV1Entry>& entries);
nlohmann::json encodeBackupReminder(const BackupReminderDataFileV1& reminder);

// Pretty-printed UTF-8 text with sorted keys.
QByteArray packageJsonText(const nlohmann::json& value);

// Decoding of parsed JSON; throws JsonDecodingError.
QuorvanePackageManifestV1 decodeManifest(const nlohmann::json& json);
ProjectDataFileV1 decodeProjectData(const nlohmann::json& json);
QList<PackagedArtwork> decodeArtworkEntries(const nlohmann::json& json);
QList<ProjectArtwork> decodeProjectArtworks(const nlohmann::json& json);
QList<LabelOverrideDataFileV1Entry> decodeLabelOverrideEntries(const nlohmann::json& json);
BackupReminderDataFileV1 decodeBackupReminder(const nlohmann::json& json);

// Milliseconds since 1970, truncated toward zero; JsonEncodingError(path) when the instant
// is not finite or does not fit 64 bits.
qint64 packageMilliseconds(Instant instant, const QString& path);
std::optional<qint64> packageMilliseconds(const std::optional<Instant>& instant, const QString& path);
// ms / 1000.0 seconds after 1970.
std::optional<Instant> instantFromPackageMilliseconds(const std::optional<qint64>& ms);

}  // namespace quorvane
