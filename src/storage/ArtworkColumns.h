#pragma once

// The artwork fields kept in the artworks table, each under its column: the row's upsert,
// its binds, the selects and the reads of a row all take the list from here. The id, the
// project, the image (media table) and `nearLimit` (never stored) are each coded apart.

#include "model/Artwork.h"
#include "storage/SQLiteDatabase.h"

#include <QString>
#include <QStringList>

namespace quorvane {

// Calls visit(column, record.field...) per stored field, in column order.
template <class Visit, class... Records>
void forEachArtworkColumn(Visit&& visit, Records&... records)
{
    visit("title", records.title...);
    visit("medium", records.medium...);
    visit("year", records.year...);
    visit("width", records.artworkWidth...);
    visit("height", records.artworkHeight...);
    visit("depth", records.artworkDepth...);
    visit("artworkText", records.artworkText...);
    visit("imgWidth", records.width...);
    visit("imgHeight", records.height...);
    visit("aspect", records.aspect...);
    visit("sortIndex", records.sortIndex...);
    visit("status", records.status...);
    visit("priceCents", records.priceCents...);
    visit("priceCurrency", records.priceCurrency...);
    visit("sizeWarning", records.sizeWarning...);
    visit("sizeWarningDismissed", records.sizeWarningDismissed...);
    visit("sizeBytes", records.imageByteSize...);
    visit("originalSizeBytes", records.originalByteSize...);
}

// The stored columns in order, each as `prefix` + name.
inline QStringList artworkColumnNames(const QString& prefix = QString())
{
    QStringList names;
    const Artwork none;
    forEachArtworkColumn([&](const char* column, const auto&) { names.append(prefix + QLatin1String(column)); }, none);
    return names;
}

namespace artwork_columns {

inline void bind(SQLiteStatement& row, int index, const QString& value) { row.bindText(index, value); }
inline void bind(SQLiteStatement& row, int index, const std::optional<QString>& value) { row.bindText(index, value); }
inline void bind(SQLiteStatement& row, int index, qint64 value) { row.bindInt64(index, value); }
inline void bind(SQLiteStatement& row, int index, const std::optional<qint64>& value) { row.bindInt64(index, value); }
inline void bind(SQLiteStatement& row, int index, const std::optional<double>& value) { row.bindDouble(index, value); }
inline void bind(SQLiteStatement& row, int index, bool value) { row.bindInt64(index, value ? 1 : 0); }
inline void bind(SQLiteStatement& row, int index, const std::optional<ArtworkStatus>& value)
{
    row.bindText(index, value ? std::optional<QString>(toRaw(*value)) : std::nullopt);
}

inline void read(const SQLiteStatement& row, int column, QString& value) { value = row.text(column); }
inline void read(const SQLiteStatement& row, int column, std::optional<QString>& value)
{
    value = row.optionalText(column);
}
inline void read(const SQLiteStatement& row, int column, qint64& value) { value = row.int64(column); }
inline void read(const SQLiteStatement& row, int column, std::optional<qint64>& value)
{
    value = row.optionalInt64(column);
}
inline void read(const SQLiteStatement& row, int column, std::optional<double>& value)
{
    value = row.optionalDouble(column);
}
inline void read(const SQLiteStatement& row, int column, bool& value) { value = row.optionalInt64(column) == qint64(1); }
inline void read(const SQLiteStatement& row, int column, std::optional<ArtworkStatus>& value)
{
    const std::optional<QString> raw = row.optionalText(column);
    value = raw ? fromRaw<ArtworkStatus>(*raw) : std::nullopt;
}

}  // namespace artwork_columns

// Binds the stored fields from parameter `first` on, in column order.
inline void bindArtworkColumns(SQLiteStatement& row, int first, const Artwork& artwork)
{
    int index = first;
    forEachArtworkColumn([&](const char*, const auto& value) { artwork_columns::bind(row, index++, value); }, artwork);
}

// Reads the stored fields from result column `first` on, in column order.
inline void readArtworkColumns(const SQLiteStatement& row, int first, Artwork& artwork)
{
    int column = first;
    forEachArtworkColumn([&](const char*, auto& value) { artwork_columns::read(row, column++, value); }, artwork);
}

}  // namespace quorvane
