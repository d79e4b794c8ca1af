#pragma once

#include "model/RawValue.h"

#include <QHash>
#include <QString>

namespace quorvane {

// The unit of autosave, of the saved badge and of document thumbnails. The raw values are
// also the section names stored in the database.
enum class SaveSection { artworks, bio, statement, cv, details, projectStatement };
QString toRaw(SaveSection value);
template <> std::optional<SaveSection> fromRaw<SaveSection>(const QString& raw);
template <> QList<SaveSection> allCases<SaveSection>();
inline size_t qHash(SaveSection s, size_t seed = 0) noexcept { return ::qHash(int(s), seed); }

}  // namespace quorvane
