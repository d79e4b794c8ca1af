#pragma once

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "model/Project.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace quorvane {

// How instants appear in JSON. The repository uses whole milliseconds since 1970
// (truncated toward zero when encoding; any JSON number is read when decoding).
enum class DateCoding {
    millisecondsSince1970,  // JSON integer
    secondsSinceReference,  // JSON number, seconds since 2001-01-01
    iso8601,                // JSON string, UTC with whole seconds and "Z"
};

// A failed decode: its kind and the path of keys to the failing value, e.g.
// "artworks.images[2].nearLimit" (empty for the top-level value).
struct JsonDecodingError : std::runtime_error {
    enum class Kind {
        dataCorrupted,  // wrong shape, unreadable JSON, or a string that is no raw value
        keyNotFound,
        valueNotFound,  // null where a value is required
        typeMismatch,
    };

    JsonDecodingError(Kind kind, QString path, const QString& detail);

    Kind kind;
    QString path;
};

// Records are JSON objects keyed by field name; an optional field without a value is
// left out. Decoding is strict: a required key missing → keyNotFound, null →
// valueNotFound, wrong JSON type → typeMismatch (an integer refuses 1.5), a string
// that is no raw value → dataCorrupted. Optional keys may be missing or null; unknown
// keys are ignored; initial values never fill a missing key.
//
// Specialized for: Project, StudioSnapshot, ArtistDetails, CVData, CVEntry, Artwork,
// ArtworksData, ProjectArtwork, Document, DocumentArtworkLink, lists of Artwork,
// Document, DocumentArtworkLink and ProjectArtwork, and the JSON-coded enumerations
// (ProjectKind, CatalogueKind, UnitSystem, ArtworkLayoutMode, ArtworkStatus,
// DocumentType, DocumentOrientation, PdfFormat, ExportImageQuality, ImageDerivativeKind).
template <class T>
nlohmann::json toJson(const T& value, DateCoding dates = DateCoding::millisecondsSince1970);

template <class T>
T fromJson(const nlohmann::json& json, DateCoding dates = DateCoding::millisecondsSince1970);

// Parses JSON text; unreadable text throws JsonDecodingError (dataCorrupted).
nlohmann::json parseJson(const QByteArray& utf8);

// Compact UTF-8 JSON text of a record.
template <class T>
QByteArray toJsonData(const T& value, DateCoding dates = DateCoding::millisecondsSince1970)
{
    return QByteArray::fromStdString(toJson<T>(value, dates).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Parses and decodes; every failure is a JsonDecodingError.
template <class T>
T fromJsonData(const QByteArray& utf8, DateCoding dates = DateCoding::millisecondsSince1970)
{
    return fromJson<T>(parseJson(utf8), dates);
}

#define QUORVANE_JSON_CODED(T)                                    \
    template <> nlohmann::json toJson<T>(const T&, DateCoding);  \
    template <> T fromJson<T>(const nlohmann::json&, DateCoding);

QUORVANE_JSON_CODED(Project)
QUORVANE_JSON_CODED(StudioSnapshot)
QUORVANE_JSON_CODED(ArtistDetails)
QUORVANE_JSON_CODED(CVData)
QUORVANE_JSON_CODED(CVEntry)
QUORVANE_JSON_CODED(Artwork)
QUORVANE_JSON_CODED(ArtworksData)
QUORVANE_JSON_CODED(ProjectArtwork)
QUORVANE_JSON_CODED(Document)
QUORVANE_JSON_CODED(DocumentArtworkLink)
QUORVANE_JSON_CODED(QList<Artwork>)
QUORVANE_JSON_CODED(QList<Document>)
QUORVANE_JSON_CODED(QList<DocumentArtworkLink>)
QUORVANE_JSON_CODED(QList<ProjectArtwork>)
QUORVANE_JSON_CODED(ProjectKind)
QUORVANE_JSON_CODED(CatalogueKind)
QUORVANE_JSON_CODED(UnitSystem)
QUORVANE_JSON_CODED(ArtworkLayoutMode)
QUORVANE_JSON_CODED(ArtworkStatus)
QUORVANE_JSON_CODED(DocumentType)
QUORVANE_JSON_CODED(DocumentOrientation)
QUORVANE_JSON_CODED(PdfFormat)
QUORVANE_JSON_CODED(ExportImageQuality)
QUORVANE_JSON_CODED(ImageDerivativeKind)

#undef QUORVANE_JSON_CODED

}  // namespace quorvane
