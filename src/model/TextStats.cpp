#include "model/TextStats.h"

#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>
#include <string>

namespace quorvane {

namespace {

// White_Space property and the line breaks; QChar::isSpace covers exactly these.
bool isSeparator(char32_t scalar)
{
    return QChar::isSpace(scalar);
}

bool isNumberCharacter(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

char32_t firstScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// A double whose rounded value is whole and fits 64 bits, written without a point;
// any other finite value in the shortest form that reads back the same.
std::optional<QString> formatRounded(double rounded)
{
    if (!std::isfinite(rounded))
        return std::nullopt;
    if (std::trunc(rounded) == rounded) {
        // 2^63: beyond it the conversion to a 64-bit integer is undefined.
        if (std::fabs(rounded) >= 9223372036854775808.0)
            return std::nullopt;
        return QString::number(static_cast<qint64>(rounded));
    }
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

TextStats ArtworkValidationPolicy::textStats(const QString& text) const
{
    const QString trimmed = text.trimmed();
    TextStats stats;
    if (trimmed.isEmpty())
        return stats;

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype start = 0;
    bool inWord = false;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        ++stats.characters;
        const bool separator = isSeparator(firstScalar(QStringView(trimmed).mid(start, end - start)));
        if (!separator && !inWord)
            ++stats.words;
        inWord = !separator;
        start = end;
    }
    return stats;
}

bool ArtworkValidationPolicy::isComplete(const Artwork& artwork) const
{
    if (!artwork.imagePath.has_value())
        return false;
    if (artwork.title.trimmed().isEmpty())
        return false;
    if (artwork.year.trimmed().isEmpty())
        return false;
    if (artwork.artworkWidth.trimmed().isEmpty())
        return false;
    if (artwork.artworkHeight.trimmed().isEmpty())
        return false;
    return true;
}

QString ArtworkValidationPolicy::normalizedDecimalText(const QString& text, bool finalize) const
{
    QString cleaned;
    bool seenPoint = false;
    const QList<uint> scalars = text.trimmed().toUcs4();
    for (const uint each : scalars) {
        char32_t scalar = each;
        if (scalar == U',')
            scalar = U'.';
        if (scalar == U'.') {
            if (!seenPoint)
                cleaned.append(QLatin1Char('.'));
            seenPoint = true;
            continue;
        }
        if (isNumberCharacter(scalar))
            cleaned.append(QChar::fromUcs4(scalar));
    }
    if (cleaned == QLatin1String("."))
        cleaned.clear();
    if (!finalize || cleaned.isEmpty())
        return cleaned;

    // Only ASCII digits and one point read as a number (C locale, whole text).
    const std::string ascii = cleaned.toStdString();
    double value = 0.0;
    const auto parsed = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != ascii.data() + ascii.size())
        return cleaned;

    const double rounded = std::round(value * 100.0) / 100.0;
    // A value too large to write as an integer stays as typed.
    return formatRounded(rounded).value_or(cleaned);
}

}  // namespace quorvane
