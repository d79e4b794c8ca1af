#pragma once

#include "model/ArtistDetails.h"
#include "model/RawValue.h"
#include "platform/Instant.h"

#include <QCalendar>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorvane {

// The kinds of exported PDF documents, in declared order.
enum class ExportFileKind { portfolio, cv, biography, statement, projectStatement };

QString toRaw(ExportFileKind value);
template <> std::optional<ExportFileKind> fromRaw<ExportFileKind>(const QString& raw);
template <> QList<ExportFileKind> allCases<ExportFileKind>();

// File names of exported PDFs: "<artist-slug>-<word>-<yyyy-MM-dd>.pdf", plain ASCII.
// Pure functions, safe from any thread.
namespace ExportFileNaming {

inline constexpr int kArtistSlugMaximumLength = 60;

QString fileName(ExportFileKind kind, const ArtistDetails& details, const QString& exportLanguage,
                 Instant at);
// The name the file name starts from; "quorvane" when no name is filled.
QString artistNameSource(const ArtistDetails& details);
// Lower-case ASCII letters, digits and single hyphens; accents folded away; cut to
// `maximumLength` characters when given and > 0; "quorvane" when nothing is left.
QString slug(const QString& text, std::optional<int> maximumLength = std::nullopt);
// The date of the instant in the user's time zone and calendar, "yyyy-MM-dd".
QString dateStamp(Instant at);
// The same in a given time zone and calendar.
QString dateStamp(Instant at, const QTimeZone& zone, QCalendar calendar);
// "fr", "en", "it", "es" or "de"; any other text gives "en".
QString languageCode(const QString& language);
QString biographyWord(const QString& languageCode);
QString statementWord(const QString& languageCode);
QString projectStatementWord(const QString& languageCode);

}  // namespace ExportFileNaming

}  // namespace quorvane
