#pragma once

#include "model/RecordEquality.h"

#include "model/RawValue.h"
#include "platform/Instant.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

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

    bool operator==(const Artwork& other) const;
};

// What takes an artwork field besides its record's equality, the stored snapshot's JSON and
// the preview fingerprint, which take every field. The stored columns are storage's own list
// (storage/ArtworkColumns.h).
namespace artwork_field {
enum Use : unsigned {
    packaged = 1u << 0,  // a project package's artworks.json
    drawn = 1u << 1,     // shown on the artwork's page: its thumbnail's signature takes it
    // Drawn; in the signature it follows the field before it after an "x" (the pixel size).
    drawnAfterX = 1u << 2 | drawn,
};

// A field's uses as a type, so that a visit may branch on them at compile time.
template <unsigned U>
inline constexpr std::integral_constant<unsigned, U> uses{};
}  // namespace artwork_field

// Every artwork field, in declared order, each under its JSON key with its uses. Calls
// visit(key, uses, record.field...) per field; `decltype(uses)::value` holds the Use bits.
template <class Visit, class... Records>
void forEachArtworkField(Visit&& visit, Records&... records)
{
    using namespace artwork_field;
    visit("id", uses<packaged | drawn>, records.id...);
    visit("title", uses<packaged | drawn>, records.title...);
    visit("medium", uses<packaged | drawn>, records.medium...);
    visit("year", uses<packaged | drawn>, records.year...);
    visit("artworkWidth", uses<packaged | drawn>, records.artworkWidth...);
    visit("artworkHeight", uses<packaged | drawn>, records.artworkHeight...);
    visit("artworkDepth", uses<packaged | drawn>, records.artworkDepth...);
    visit("artworkText", uses<packaged | drawn>, records.artworkText...);
    visit("imagePath", uses<drawn>, records.imagePath...);  // a package carries the image itself
    visit("mimeType", uses<packaged>, records.mimeType...);
    visit("imageByteSize", uses<packaged | drawn>, records.imageByteSize...);
    visit("originalByteSize", uses<packaged | drawn>, records.originalByteSize...);
    visit("width", uses<packaged | drawn>, records.width...);
    visit("height", uses<packaged | drawnAfterX>, records.height...);
    visit("aspect", uses<packaged>, records.aspect...);
    visit("sizeWarning", uses<packaged>, records.sizeWarning...);
    visit("sizeWarningDismissed", uses<packaged>, records.sizeWarningDismissed...);
    visit("nearLimit", uses<packaged>, records.nearLimit...);
    visit("sortIndex", uses<packaged>, records.sortIndex...);
    visit("status", uses<packaged>, records.status...);
    visit("priceCents", uses<packaged>, records.priceCents...);
    visit("priceCurrency", uses<packaged>, records.priceCurrency...);
}

inline bool Artwork::operator==(const Artwork& other) const
{
    bool equal = true;
    forEachArtworkField(
        [&](const char*, auto, const auto& a, const auto& b) { equal = equal && detail::fieldEquals(a, b); },
        *this, other);
    return equal;
}

// The drawn fields' part of the page thumbnail's signature: their texts joined by "|".
QString drawnArtworkFieldsSignature(const Artwork& artwork);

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
