/*
 * Stored record fields become the strings that are shown, printed or compared, and export flags
 * become a list of pages. The text helpers build on one another: isLineBreak decides what a break
 * is, onOneLine folds breaks into spaces, and oneLineValue trims the result. The ArtistDetails
 * methods clean their values this way before testing them for emptiness, so a blank field leaves
 * no stray separator or line. Page choices go through describe(), with the table of contents
 * handled apart because no section owns it.
 */
#include "model/ArtistDetails.h"
#include "model/ExportOptions.h"
#include "model/Project.h"
#include "model/SnapshotSections.h"

#include <QRegularExpression>

namespace quorvane {

namespace {

// Joins the non-empty parts with the separator.
QString joinNonEmpty(std::initializer_list<QString> parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(separator);
}

QString signatureText(const QString& text)
{
    return text;
}

QString signatureText(const std::optional<QString>& text)
{
    // A missing text is written as nil, which keeps it distinct from an empty one.
    return text.value_or(QStringLiteral("nil"));
}

QString signatureText(const std::optional<qint64>& number)
{
    return QString::number(number.value_or(0));
}

}  // namespace

QString drawnArtworkFieldsSignature(const Artwork& artwork)
{
    QString out;
    bool first = true;
    forEachArtworkField(
        [&](const char*, auto uses, const auto& value) {
            constexpr unsigned use = decltype(uses)::value;
            // The flags arrive as a type, so the choice is made at compile time and a field that
            // is not drawn needs no signatureText overload.
            if constexpr ((use & artwork_field::drawn) != 0) {
                // The separator is chosen by the field that follows it: 20 after 10 gives 10x20 if
                // its flags contain all of drawnAfterX, otherwise 10|20.
                if (!first)
                    out += (use & artwork_field::drawnAfterX) == artwork_field::drawnAfterX ? QLatin1Char('x') : QLatin1Char('|');
                out += signatureText(value);
                first = false;
            }
        },
        artwork);
    return out;
}

QString collapseWhitespace(const QString& text)
{
    // Unicode-aware \s, so no-break and other wide spaces collapse too.
    static const QRegularExpression runs(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    // A run at either end shrinks to one space first, which trimmed() then removes.
    out.replace(runs, QStringLiteral(" "));
    return out.trimmed();
}

// Tabs are not breaks here: onOneLine folds them itself, while inLines keeps them.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    // Next line, line separator and paragraph separator, the Unicode breaks outside ASCII.
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString onOneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A carriage return and its line feed are one break.
        if (c == u'\n' && i > 0 && text.at(i - 1) == u'\r')
            continue;
        // The carriage return has already given the space for a CR LF pair, so "a\r\nb" becomes "a
        // b", while two separate line feeds leave two spaces.
        line.append(isLineBreak(c) || c == u'\t' ? QChar(u' ') : c);
    }
    return line;
}

QString inLines(const QString& text)
{
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' && i > 0 && text.at(i - 1) == u'\r')
            continue;
        // Of a CR LF pair, the carriage return is what becomes the line feed; the original line
        // feed is skipped above.
        lines.append(isLineBreak(c) ? QChar(u'\n') : c);
    }
    return lines;
}

QString oneLineValue(const QString& text)
{
    // Trimming comes after folding, so a value made of breaks alone ends up empty and callers can
    // rely on isEmpty().
    return onOneLine(text).trimmed();
}

QString ArtistDetails::displayName() const
{
    // A name stored with a line break (kept from before the fields folded them) is one line.
    const QString first = oneLineValue(firstName);
    const QString last = oneLineValue(lastName);
    const QString artist = oneLineValue(artistName);
    const QString legal = joinNonEmpty({first, last}, QStringLiteral(" "));

    // A mode whose names are blank falls through to the legal name, and at last to the artist
    // name, which may itself be empty.
    if (nameDisplayMode == QLatin1String("artist") && !artist.isEmpty())
        return artist;
    if (nameDisplayMode == QLatin1String("both") && !artist.isEmpty() && !legal.isEmpty())
        return first + QStringLiteral(" \"") + artist + QStringLiteral("\" ") + last;
    if (!legal.isEmpty())
        return legal;
    return artist;
}

QString ArtistDetails::locationLine() const
{
    return joinNonEmpty({oneLineValue(currentCity), oneLineValue(country)}, QStringLiteral(", "));
}

QStringList ArtistDetails::postalLines() const
{
    QStringList lines;
    // The address is trimmed at its ends only, so this entry can still hold line breaks of its
    // own.
    for (const QString& line : {joinNonEmpty({address.trimmed(), oneLineValue(zipcode), oneLineValue(currentCity)},
                                             QStringLiteral(" ")),
                                oneLineValue(country)}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QStringList ArtistDetails::postalAddressLines() const
{
    QStringList lines = postalLines();
    for (const QString& line : {oneLineValue(email), oneLineValue(website), oneLineValue(phone)}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// Works on the given names rather than the stored ones, and adds neither quotation marks nor a
// fallback as displayName() does. A blank part leaves extra spaces that collapseWhitespace()
// removes: "Ana", "" and "Li" in mode "both" give "Ana Li".
QString ArtistDetails::composedName(const QString& artist, const QString& first, const QString& last) const
{
    if (nameDisplayMode == QLatin1String("artist"))
        return collapseWhitespace(artist);
    if (nameDisplayMode == QLatin1String("both"))
        return collapseWhitespace(first + QLatin1Char(' ') + artist + QLatin1Char(' ') + last);
    return collapseWhitespace(first + QLatin1Char(' ') + last);
}

const CVData& CVData::empty()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const CVData value;
    return value;
}

bool cvHasEntries(const CVData& cv)
{
    // The sections are member pointers, so a list counts here once sections() names it.
    for (const auto section : CVData::sections()) {
        if (!(cv.*section).isEmpty())
            return true;
    }
    return false;
}

QString ProjectSummary::displayName() const
{
    const QString name = projectName.trimmed();
    if (!name.isEmpty())
        return name;
    const QString title = projectTitle.trimmed();
    if (!title.isEmpty())
        return title;
    return QStringLiteral("Portfolio");
}

QString trimmedTitleOrDefault(const QString& text, const QString& fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QList<PortfolioExportSelectablePage> ExportOptions::selectedPages() const
{
    QList<PortfolioExportSelectablePage> pages;
    // The result follows the order of allCases(), whatever order the flags were set in.
    for (PortfolioExportSelectablePage page : allCases<PortfolioExportSelectablePage>()) {
        if (includes(page))
            pages.append(page);
    }
    return pages;
}

bool ExportOptions::includes(PortfolioExportSelectablePage page) const
{
    const SnapshotSectionDescriptor* section = describe(page);
    // The arrow binds before ->*, so this reads the member that the row's includeFlag points to. A
    // row found by its page must therefore have that pointer set.
    return section ? this->*section->includeFlag : includeTableOfContents;
}

// Has to resolve a page exactly as includes() does, or a flag set through this reference would not
// be the one read back. The reference is valid as long as the options object.
bool& ExportOptions::includeFlag(PortfolioExportSelectablePage page)
{
    if (const SnapshotSectionDescriptor* section = describe(page))
        return this->*section->includeFlag;
    return includeTableOfContents;
}

}  // namespace quorvane
