#pragma once

#include "model/RecordEquality.h"

#include "model/RawValue.h"
#include "platform/Instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

enum class UnitSystem { cm, in };
enum class ArtworkLayoutMode { artwork, artworkText };
enum class ArtworkStatus { available, sold, inProgress };
enum class DocumentType { portfolio, catalogue, raisonne };
enum class DocumentOrientation { portrait, landscape };

QString toRaw(UnitSystem value);
QString toRaw(ArtworkLayoutMode value);
QString toRaw(ArtworkStatus value);
QString toRaw(DocumentType value);
QString toRaw(DocumentOrientation value);

template <> std::optional<UnitSystem> fromRaw<UnitSystem>(const QString& raw);
template <> std::optional<ArtworkLayoutMode> fromRaw<ArtworkLayoutMode>(const QString& raw);
template <> std::optional<ArtworkStatus> fromRaw<ArtworkStatus>(const QString& raw);
template <> std::optional<DocumentType> fromRaw<DocumentType>(const QString& raw);
template <> std::optional<DocumentOrientation> fromRaw<DocumentOrientation>(const QString& raw);

template <> QList<UnitSystem> allCases<UnitSystem>();
template <> QList<ArtworkLayoutMode> allCases<ArtworkLayoutMode>();
template <> QList<ArtworkStatus> allCases<ArtworkStatus>();
template <> QList<DocumentType> allCases<DocumentType>();
template <> QList<DocumentOrientation> allCases<DocumentOrientation>();

// One artwork of a project. Dimensions are kept as typed.
struct Artwork {
    QString id;
    QString title;
    QString medium;
    QString year;
    QString artworkWidth;
    QString artworkHeight;
    QString artworkDepth;
    QString artworkText;
    // "sqlite-media://<id>" points into the database's media table; anything else
    // names a file of the media folder. Absent when the artwork has no image.
    std::optional<QString> imagePath;
    QString mimeType = QStringLiteral("image/jpeg");
    std::optional<qint64> imageByteSize;
    std::optional<qint64> originalByteSize;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<double> aspect;
    QString sizeWarning;
    bool sizeWarningDismissed = false;
    bool nearLimit = false;
    qint64 sortIndex = 0;
    std::optional<ArtworkStatus> status;
    std::optional<qint64> priceCents;
    std::optional<QString> priceCurrency;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, title, medium, year, artworkWidth, artworkHeight, artworkDepth, artworkText, imagePath, mimeType, imageByteSize, originalByteSize, width, height, aspect, sizeWarning, sizeWarningDismissed, nearLimit, sortIndex, status, priceCents, priceCurrency); }
    bool operator==(const Artwork& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// The fields an artwork shares with its project-package entry (transfer/PackageFormat.h),
// in declared order, each under its JSON key, which is also its name in both records. The
// stored snapshot's JSON, the package's JSON and the copies between artwork and entry all
// take the list from here; `imagePath` (stored JSON only) and the entry's
// `originalMediaFile` are each coding's own. Calls visit(key, record.field...) per field.
template <class Visit, class... Records>
void forEachSharedArtworkField(Visit&& visit, Records&... records)
{
    visit("id", records.id...);
    visit("title", records.title...);
    visit("medium", records.medium...);
    visit("year", records.year...);
    visit("artworkWidth", records.artworkWidth...);
    visit("artworkHeight", records.artworkHeight...);
    visit("artworkDepth", records.artworkDepth...);
    visit("artworkText", records.artworkText...);
    visit("mimeType", records.mimeType...);
    visit("imageByteSize", records.imageByteSize...);
    visit("originalByteSize", records.originalByteSize...);
    visit("width", records.width...);
    visit("height", records.height...);
    visit("aspect", records.aspect...);
    visit("sizeWarning", records.sizeWarning...);
    visit("sizeWarningDismissed", records.sizeWarningDismissed...);
    visit("nearLimit", records.nearLimit...);
    visit("sortIndex", records.sortIndex...);
    visit("status", records.status...);
    visit("priceCents", records.priceCents...);
    visit("priceCurrency", records.priceCurrency...);
}

// The artworks section of a snapshot.
struct ArtworksData {
    UnitSystem unit = UnitSystem::cm;
    ArtworkLayoutMode layoutMode = ArtworkLayoutMode::artwork;
    QList<Artwork> images;

    // Every field, in declared order.
    auto fields() const { return std::tie(unit, layoutMode, images); }
    bool operator==(const ArtworksData& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// Membership of an artwork in a project, with its order.
struct ProjectArtwork {
    QString projectId;
    QString artworkId;
    qint64 order = 0;

    // "projectId:artworkId"
    QString identity() const { return projectId + QLatin1Char(':') + artworkId; }

    // Every field, in declared order.
    auto fields() const { return std::tie(projectId, artworkId, order); }
    bool operator==(const ProjectArtwork& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// An output document of a project.
struct Document {
    QString id;
    QString projectId;
    DocumentType type = DocumentType::portfolio;
    QString title;
    DocumentOrientation orientation = DocumentOrientation::portrait;
    Instant createdAt;
    Instant updatedAt;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, projectId, type, title, orientation, createdAt, updatedAt); }
    bool operator==(const Document& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// Places an artwork in a document at a position (from 0).
struct DocumentArtworkLink {
    QString id;
    QString documentId;
    QString artworkId;
    qint64 position = 0;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, documentId, artworkId, position); }
    bool operator==(const DocumentArtworkLink& other) const { return detail::recordEquals(fields(), other.fields()); }
};

}  // namespace quorvane
