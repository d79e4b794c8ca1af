/*
 * Builds the names of exported PDF files from the artist's details, the document kind, the export
 * language and an instant. The name is chosen first, by display mode and then by fallbacks, and
 * slug reduces it to lower-case ASCII; a document word and the date follow. The words go in
 * without passing through slug, so they must already be plain ASCII with hyphens.
 */
#include "model/ExportFileNaming.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace quorvane::ExportFileNaming {

namespace {

QString fallbackName() { return QStringLiteral("quorvane"); }

QString trimHyphens(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char('-'))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char('-'))
        --end;
    return text.mid(begin, end - begin);
}

// Case and diacritic folding: decompose, drop the combining marks, lower-case.
QString fold(const QString& text)
{
    // Form D splits an accented letter into base and mark, é into e and U+0301, so dropping the
    // marks leaves the plain letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    // Full case folding writes the sharp s as "ss"; Qt's folding is the simple one.
    return out.toCaseFolded().toLower().replace(QChar(0x00DF), QLatin1String("ss"));
}

// Quotes go before the blanks are collapsed, so the gap left by a free-standing quote closes too.
// A name of quotes and blanks alone becomes empty and counts as not filled.
QString cleanedName(QString name)
{
    name.remove(QLatin1Char('"'));
    return collapseWhitespace(name);
}

}  // namespace

QString fileName(ExportFileKind kind, const ArtistDetails& details, const QString& exportLanguage, Instant at)
{
    const QString artist = slug(artistNameSource(details), kArtistSlugMaximumLength);
    const QString date = dateStamp(at);
    // Normalized once here because the word functions compare exact lower-case codes; "FR" passed
    // to them directly would give the English word.
    const QString lang = languageCode(exportLanguage);
    const QString suffix = QStringLiteral(".pdf");
    switch (kind) {
    case ExportFileKind::portfolio:
        return artist + QStringLiteral("-portfolio-") + date + suffix;
    case ExportFileKind::cv:
        return artist + QStringLiteral("-cv-") + date + suffix;
    case ExportFileKind::biography:
        return artist + QLatin1Char('-') + biographyWord(lang) + QLatin1Char('-') + date + suffix;
    case ExportFileKind::statement:
        return artist + QLatin1Char('-') + statementWord(lang) + QLatin1Char('-') + date + suffix;
    case ExportFileKind::projectStatement:
        return artist + QLatin1Char('-') + projectStatementWord(lang) + QLatin1Char('-') + date + suffix;
    }
    return artist + QLatin1Char('-') + date + suffix;
}

QString artistNameSource(const ArtistDetails& details)
{
    const QString first = cleanedName(details.firstName);
    const QString last = cleanedName(details.lastName);
    const QString artist = cleanedName(details.artistName);

    // composedName does not fall back between display modes, so an empty result is handled here:
    // full name, then artist name, then the fixed name.
    const QString composed = details.composedName(artist, first, last);
    if (!composed.isEmpty())
        return composed;
    // Collapsing also trims the blank left when one part is missing: an empty first name with
    // "Ruiz" gives "Ruiz".
    const QString full = collapseWhitespace(first + QLatin1Char(' ') + last);
    if (!full.isEmpty())
        return full;
    if (!artist.isEmpty())
        return artist;
    return fallbackName();
}

QString slug(const QString& text, std::optional<int> maximumLength)
{
    static const QRegularExpression disallowed(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression hyphens(QStringLiteral("-+"));

    // Folding must come first, or accented and upper-case letters would turn into hyphens. "Zoë
    // O'Neil" folds to "zoe o'neil" and ends as "zoe-o-neil".
    QString out = fold(text);
    out.replace(disallowed, QStringLiteral("-"));
    out.replace(hyphens, QStringLiteral("-"));
    out = trimHyphens(out);
    // The cut can fall just after a hyphen, hence the second trim: "zoe-o-neil" cut to 4 is
    // "zoe-", then "zoe".
    if (maximumLength && *maximumLength > 0 && out.size() > *maximumLength)
        out = trimHyphens(out.left(*maximumLength));
    return out.isEmpty() ? fallbackName() : out;
}

QString dateStamp(Instant at)
{
    return dateStamp(at, QTimeZone::systemTimeZone(), QCalendar());
}

QString dateStamp(Instant at, const QTimeZone& zone, QCalendar calendar)
{
    // Floor keeps instants before 1970 on the right day: -0.0004 s is -0.4 ms and becomes -1,
    // which is 1969-12-31 in UTC, where truncation would give 1970-01-01. The range check must
    // precede the cast, since converting a non-finite or too large double to qint64 is undefined.
    const double ms = std::floor(at.secondsSince1970() * 1000.0);
    // Outside what a date can show: keep the name well-formed rather than empty.
    if (!std::isfinite(ms) || std::fabs(ms) > 8.0e15)
        return QStringLiteral("0000-00-00");
    const QDate date = QDateTime::fromMSecsSinceEpoch(qint64(ms), zone).date();
    const QCalendar::YearMonthDay parts = calendar.partsFromDate(date);
    // Zero padding keeps the widths fixed, so month 3 and day 7 give "03-07".
    return QStringLiteral("%1-%2-%3")
        .arg(parts.year, 4, 10, QLatin1Char('0'))
        .arg(parts.month, 2, 10, QLatin1Char('0'))
        .arg(parts.day, 2, 10, QLatin1Char('0'));
}

// Only the bare code matches: " FR " gives "fr", but "fr-CA" gives "en".
QString languageCode(const QString& language)
{
    const QString code = language.trimmed().toLower();
    static const QStringList known = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("it"),
                                      QStringLiteral("es"), QStringLiteral("de")};
    return known.contains(code) ? code : QStringLiteral("en");
}

QString biographyWord(const QString& code)
{
    if (code == QLatin1String("fr"))
        return QStringLiteral("biographie");
    if (code == QLatin1String("it") || code == QLatin1String("es"))
        return QStringLiteral("biografia");
    if (code == QLatin1String("de"))
        return QStringLiteral("biografie");
    return QStringLiteral("biography");
}

QString statementWord(const QString& code)
{
    if (code == QLatin1String("fr"))
        return QStringLiteral("demarche-artistique");
    if (code == QLatin1String("it"))
        return QStringLiteral("statement-artista");
    if (code == QLatin1String("es"))
        return QStringLiteral("declaracion-artistica");
    if (code == QLatin1String("de"))
        return QStringLiteral("kuenstlerisches-statement");
    return QStringLiteral("artist-statement");
}

// Only French has its own word; the other languages share the English one.
QString projectStatementWord(const QString& code)
{
    if (code == QLatin1String("fr"))
        return QStringLiteral("statement-de-projet");
    return QStringLiteral("project-statement");
}

}  // namespace quorvane::ExportFileNaming
