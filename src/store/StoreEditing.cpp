#include "store/StoreEditing.h"

#include "model/SnapshotSections.h"
#include "webcv/WebCVTextNormalization.h"

#include <QDate>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace quorvane {

// --- CV sections ----------------------------------------------------------------------------

QList<CVEntry>& cvSection(CVData& cv, CVSectionKey key)
{
    switch (key) {
    case CVSectionKey::soloExhibitions: return cv.soloExhibitions;
    case CVSectionKey::groupExhibitions: return cv.groupExhibitions;
    case CVSectionKey::artFairs: return cv.artFairs;
    case CVSectionKey::commissions: return cv.commissions;
    case CVSectionKey::residencies: return cv.residencies;
    case CVSectionKey::education: return cv.education;
    case CVSectionKey::workExperiences: return cv.workExperiences;
    case CVSectionKey::collections: return cv.collections;
    case CVSectionKey::grantsAwards: return cv.grantsAwards;
    case CVSectionKey::press: return cv.press;
    case CVSectionKey::bibliography: return cv.bibliography;
    case CVSectionKey::representation: return cv.representationEntries;
    }
    return cv.education;
}

const QList<CVEntry>& cvSection(const CVData& cv, CVSectionKey key)
{
    return cvSection(const_cast<CVData&>(cv), key);
}

// --- Text cleaning --------------------------------------------------------------------------

QString truncatedToGraphemes(const QString& text, qint64 limit)
{
    if (limit <= 0)
        return QString();
    if (text.size() <= limit)
        return text;  // a grapheme is at least one UTF-16 unit
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    qsizetype position = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

qsizetype fittingInputLength(const QString& input, const std::function<bool(qsizetype length)>& fits)
{
    if (fits(input.size()))
        return input.size();
    QList<qsizetype> ends{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, input);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < input.size(); at = finder.toNextBoundary())
        ends.append(at);
    // A start that fits whose next does not will do.
    qsizetype low = 0;
    qsizetype high = ends.size();
    while (high - low > 1) {
        const qsizetype middle = (low + high) / 2;
        (fits(ends.at(middle)) ? low : high) = middle;
    }
    return ends.at(low);
}

QString trimmedText(const QString& text)
{
    return text.trimmed();
}

QString projectDisplayName(const Project& project)
{
    const QString name = trimmedText(project.projectName);
    if (!name.isEmpty())
        return name;
    const QString title = trimmedText(project.projectTitle);
    if (!title.isEmpty())
        return title;
    return QStringLiteral("Portfolio");
}

void applyDefaultTitles(StudioSnapshot& s)
{
    s.cvTitle = trimmedTitleOrDefault(s.cvTitle, StudioSnapshot::defaultCVTitle());
    s.statementTitle = trimmedTitleOrDefault(s.statementTitle, StudioSnapshot::defaultStatementTitle());
    s.projectStatementTitle =
        trimmedTitleOrDefault(s.projectStatementTitle, StudioSnapshot::defaultProjectStatementTitle());
    s.biographyTitle = trimmedTitleOrDefault(s.biographyTitle, StudioSnapshot::defaultBiographyTitle());
}

Project placeholderProject(const QString& locale, UnitSystem unit, Instant time)
{
    Project p;
    p.id = QStringLiteral("single");
    p.kind = ProjectKind::portfolio;
    p.catalogueKind = std::nullopt;
    p.projectName = QStringLiteral("Portfolio");
    p.projectTitle = QStringLiteral("Portfolio");
    p.projectYear = QString();
    p.locale = locale;
    p.currency = std::nullopt;
    p.unit = unit;
    p.orientation = DocumentOrientation::portrait;
    p.createdAt = time;
    p.updatedAt = time;
    return p;
}

namespace {

const QString kSpace = QStringLiteral(" ");

// Spaces and tabs (no line breaks), as a whitespace-only set.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontal(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// The two halves of each field's cleaner. The markup half (tags, entities, control
// characters, tabs and line breaks) changes text that went through it once, so an edit
// runs it only over the stretch typed; the layout half (runs of spaces, the ends, blank
// lines, the limit) leaves its own result as it is, so it runs over the whole value.
// One line: every line-breaking character becomes a space, as a line feed does.
QString foldedLineBreaks(const QString& text)
{
    QString out = withLineBreaksAsLineFeeds(text);
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString singleLineMarkup(const QString& text)
{
    // Folded before the markup goes: a vertical tab or a next line is a control character.
    QString out = foldedLineBreaks(stripHTML(withLineBreaksAsLineFeeds(text)));
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

// What the layout of one line keeps before its limit: runs of spaces collapsed, ends trimmed.
QString singleLineSpaces(const QString& text)
{
    return trimmedText(collapseRepeatedOccurrences(kSpace, foldedLineBreaks(text)));
}

QString singleLineLayout(const QString& text, qint64 limit)
{
    return truncatedToGraphemes(singleLineSpaces(text), limit);
}

QString multilineMarkup(const QString& text)
{
    QString out = stripHTML(text);
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

// What the layout of lines keeps before its limit: each line's runs of spaces collapsed and
// its ends trimmed, no more than one blank line in a row.
QString multilineSpaces(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = trimmedHorizontal(collapseRepeatedOccurrences(kSpace, line));
    QString out = lines.join(QLatin1Char('\n'));
    while (out.contains(QStringLiteral("\n\n\n")))
        out.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return out;
}

QString multilineLayout(const QString& text, qint64 limit)
{
    return truncatedToGraphemes(multilineSpaces(text), limit);
}

// The layout of a field of several lines over the stretch of `text` an edit changed from
// `stored`: what was stored around it stays as stored (a package keeps texts as they came).
QString multilineEditLayout(const QString& stored, const QString& text, qint64 limit)
{
    const auto [common, same] = commonEnds(stored, text);
    const qsizetype end = text.size() - same;
    QStringList lines = text.mid(common, end - common).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = collapseRepeatedOccurrences(kSpace, lines.at(i));
        // A line's ends are trimmed where the stretch holds them.
        const bool holdsStart = i > 0 || common == 0 || text.at(common - 1) == u'\n';
        const bool holdsEnd = i + 1 < lines.size() || end == text.size() || text.at(end) == u'\n';
        qsizetype from = 0;
        qsizetype to = line.size();
        while (holdsStart && from < to && isHorizontalSpace(line.at(from)))
            ++from;
        while (holdsEnd && to > from && isHorizontalSpace(line.at(to - 1)))
            --to;
        lines[i] = line.mid(from, to - from);
    }
    QString out = lines.join(QLatin1Char('\n'));
    while (out.contains(QStringLiteral("\n\n\n")))
        out.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return truncatedToGraphemes(text.left(common) + out + text.mid(end), limit);
}

QString websiteLayout(const QString& text)
{
    QString out = singleLineLayout(text, 500);
    if (out.isEmpty())
        return out;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+\\-.]*://"));
    const QRegularExpressionMatch match = scheme.match(out);
    if (match.hasMatch())
        out.remove(0, match.capturedLength());
    while (out.startsWith(QStringLiteral("//")))
        out.remove(0, 2);
    const qsizetype slash = out.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        out.truncate(slash);
    return trimmedText(out);
}

QString birthYearLayout(const QString& text)
{
    const QString cleaned = singleLineLayout(text, 16);
    QList<char32_t> numeric;
    for (const uint scalar : cleaned.toUcs4()) {
        if (QChar::isNumber(char32_t(scalar)))
            numeric.append(char32_t(scalar));
        if (numeric.size() == 4)
            break;
    }
    QString digits;
    for (char32_t c : numeric)
        digits.append(QString::fromUcs4(&c, 1));
    if (numeric.size() != 4)
        return digits;
    // Only ASCII decimal digits read as a year.
    for (char32_t c : numeric) {
        if (c < U'0' || c > U'9')
            return digits;
    }
    const int year = digits.toInt();
    const int currentYear = QDate::currentDate().year();
    if (year >= 1850 && year <= currentYear)
        return digits;
    return QString();
}

}  // namespace

namespace {

// Where a typed stretch starting at `start` must start to be cleaned with what it belongs to.
qsizetype widenedStart(const QString& typed, qsizetype start, const std::function<bool(qsizetype)>& typedAt)
{
    // A tag or an entity that the stretch completes began before it, typed as such.
    constexpr qsizetype kLongestOpening = 64;
    for (qsizetype i = start - 1; i >= 0 && start - i <= kLongestOpening; --i) {
        const QChar c = typed.at(i);
        if (c == QLatin1Char('>') || c == QLatin1Char(';') || c == QLatin1Char('\n'))
            break;
        if (c == QLatin1Char('<') || c == QLatin1Char('&')) {
            if (typedAt(i))
                start = i;
            break;
        }
    }
    if (start > 0 && typed.at(start - 1).isHighSurrogate())
        --start;
    // Tags typed after a flag: the cleaner keeps them only behind the flag they spell.
    const auto scalarAt = [&](qsizetype i) { return QStringView(typed).mid(i, 2).toUcs4().value(0); };
    if (start >= 2 && start < typed.size() && isTagCharacter(scalarAt(start))) {
        qsizetype base = start;
        while (base >= 2 && isTagCharacter(scalarAt(base - 2)) && scalarAt(base - 2) != 0xE007F)
            base -= 2;
        if (base >= 2 && scalarAt(base - 2) == 0x1F3F4)
            start = base - 2;
    }
    return start;
}

}  // namespace

std::pair<qsizetype, qsizetype> commonEnds(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype start = 0;
    while (start < shorter && a.at(start) == b.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && a.at(a.size() - 1 - end) == b.at(b.size() - 1 - end))
        ++end;
    if (start > 0 && a.at(start - 1).isHighSurrogate())
        --start;
    if (end > 0 && a.at(a.size() - end).isLowSurrogate())
        --end;
    return {start, end};
}

bool typedBeforeCaret(QStringView before, QStringView now, qsizetype cursor)
{
    const qsizetype tail = now.size() - cursor;
    return cursor >= 0 && tail >= 0 && tail <= before.size() && before.right(tail) == now.right(tail);
}

TypedStretch typedStretch(QStringView before, QStringView now, qsizetype cursor)
{
    const auto [common, same] = commonEnds(before, now);
    if (!typedBeforeCaret(before, now, cursor))
        return {common, before.size() - same, now.size() - same};
    const qsizetype removedEnd = before.size() - (now.size() - cursor);
    return {std::min({common, cursor, removedEnd}), removedEnd, cursor};
}

TypedStretchClean typedStretchClean(const QString& text, qsizetype begin, qsizetype end, bool multiline,
                                    const std::function<bool(qsizetype)>& typedAt)
{
    begin = widenedStart(text, std::clamp<qsizetype>(begin, 0, text.size()), typedAt);
    end = std::clamp<qsizetype>(end, begin, text.size());
    if (end < text.size() && end > 0 && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
        ++end;
    const QString typed = text.mid(begin, end - begin);
    QString cleaned = multiline ? multilineMarkup(typed) : singleLineMarkup(typed);
    // Which "<" of the result an entity spelled is not told apart from a typed one: all are text.
    const bool spelled = cleaned != typed && typed.contains(QLatin1Char('&')) && typed.contains(QLatin1Char(';'));
    return {begin, end, std::move(cleaned), spelled};
}

QString normalizeSingleLineText(const QString& text, qint64 limit)
{
    return singleLineLayout(singleLineMarkup(text), limit);
}

QString normalizeMultilineText(const QString& text, qint64 limit)
{
    return multilineLayout(multilineMarkup(text), limit);
}

QString normalizeWebsite(const QString& text)
{
    return websiteLayout(singleLineMarkup(text));
}

QString normalizeBirthYear(const QString& text)
{
    return birthYearLayout(singleLineMarkup(text));
}

namespace {

// A field an editor committed: what was typed there is clean already, so only the layout
// half runs, and only over a field the edit changed.
template <class Layout>
void layOutEdited(QString& field, const QString& stored, Layout layout)
{
    if (field != stored)
        field = layout(field);
}

// The layout half of a field of one line, or of several, with its limit.
auto lineLayout(qint64 limit)
{
    return [limit](const QString& t) { return singleLineLayout(t, limit); };
}

auto linesLayout(qint64 limit)
{
    return [limit](const QString& t) { return multilineLayout(t, limit); };
}

}  // namespace

QString normalizeSingleLineEdit(const QString& stored, const QString& typed, qint64 limit)
{
    QString value = typed;
    layOutEdited(value, stored, lineLayout(limit));
    return value;
}

void normalizeArtistDetails(ArtistDetails& d, const ArtistDetails& s)
{
    const auto line = [](QStringView id) { return lineLayout(artistDetailLimit(id)); };
    layOutEdited(d.firstName, s.firstName, line(u"firstName"));
    layOutEdited(d.lastName, s.lastName, line(u"lastName"));
    layOutEdited(d.artistName, s.artistName, line(u"artistName"));
    layOutEdited(d.address, s.address, linesLayout(artistDetailLimit(u"address")));
    layOutEdited(d.zipcode, s.zipcode, line(u"zipcode"));
    layOutEdited(d.currentCity, s.currentCity, line(u"currentCity"));
    layOutEdited(d.country, s.country, line(u"country"));
    layOutEdited(d.website, s.website, websiteLayout);
    layOutEdited(d.email, s.email, line(u"email"));
    layOutEdited(d.phone, s.phone, line(u"phone"));
    layOutEdited(d.birthYear, s.birthYear, birthYearLayout);
    layOutEdited(d.birthPlace, s.birthPlace, line(u"birthPlace"));
    layOutEdited(d.birthCountry, s.birthCountry, line(u"birthCountry"));
}

qint64 artistDetailLimit(QStringView id)
{
    // The website is laid out as a line of 500 before it is reduced to its host; the birth
    // year keeps four digits of whatever was typed.
    static const QHash<QString, qint64> limits = {
        {QStringLiteral("firstName"), 120}, {QStringLiteral("lastName"), 120},  {QStringLiteral("artistName"), 160},
        {QStringLiteral("address"), 500},   {QStringLiteral("zipcode"), 40},    {QStringLiteral("currentCity"), 120},
        {QStringLiteral("country"), 120},   {QStringLiteral("website"), 500},   {QStringLiteral("email"), 200},
        {QStringLiteral("phone"), 80},      {QStringLiteral("birthPlace"), 120}, {QStringLiteral("birthCountry"), 120},
    };
    return limits.value(id.toString(), 0);
}

bool TextCap::fits(const QString& text) const
{
    if (limit <= 0)
        return true;
    const QString k = kept ? kept(text) : text;
    return truncatedToGraphemes(k, limit).size() == k.size();
}

TextCap artistDetailCap(QStringView id)
{
    // The address keeps its lines; the website is laid out as a line before it is reduced
    // to its host.
    if (id == u"address")
        return {artistDetailLimit(id), multilineSpaces};
    return {artistDetailLimit(id), singleLineSpaces};
}

TextCap projectNameCap()
{
    return {kProjectNameLimit, singleLineSpaces};
}

namespace {

// How the store lays out a CV entry's field, chosen by its key: one line, paragraphs kept as
// stored around what was typed, or lines.
enum class CVFieldLayout { line, paragraphs, lines };
struct CVFieldRule {
    CVFieldLayout layout;
    qint64 limit;
};

CVFieldRule cvFieldRule(QStringView key)
{
    const QString lower = key.toString().toLower();
    const auto has = [&lower](const char* part) { return lower.contains(QLatin1String(part)); };
    if (has("url") || has("website"))
        return {CVFieldLayout::line, 500};
    if (has("email"))
        return {CVFieldLayout::line, 200};
    if (has("phone"))
        return {CVFieldLayout::line, 80};
    if (has("responsibilit") || has("achievement") || has("materials") || has("address"))
        return {CVFieldLayout::paragraphs, 2000};
    return {CVFieldLayout::lines, 500};
}

}  // namespace

CVEntry normalizeCVEntry(const CVEntry& entry, const CVEntry& stored)
{
    CVEntry out = entry;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (it.key() == QLatin1String("id"))
            continue;
        const QString kept = stored.value(it.key());
        const CVFieldRule rule = cvFieldRule(it.key());
        switch (rule.layout) {
        case CVFieldLayout::line:
            layOutEdited(it.value(), kept, lineLayout(rule.limit));
            break;
        case CVFieldLayout::paragraphs:
            layOutEdited(it.value(), kept,
                         [&kept, &rule](const QString& t) { return multilineEditLayout(kept, t, rule.limit); });
            break;
        case CVFieldLayout::lines:
            layOutEdited(it.value(), kept, linesLayout(rule.limit));
            break;
        }
    }
    return out;
}

qint64 cvFieldLimit(QStringView key)
{
    return key == u"id" ? 0 : cvFieldRule(key).limit;
}

TextCap cvFieldCap(QStringView key)
{
    const qint64 limit = cvFieldLimit(key);
    switch (cvFieldRule(key).layout) {
    case CVFieldLayout::line: return {limit, singleLineSpaces};
    case CVFieldLayout::lines: return {limit, multilineSpaces};
    case CVFieldLayout::paragraphs: break;  // laid out around what was stored: counted as typed
    }
    return {limit, {}};
}

CleanedLongText longTextAsStored(const QString& shown)
{
    QString cut = truncatedToGraphemes(shown, kLongTextLimit);
    const bool wasCut = cut.size() != shown.size();
    return {std::move(cut), wasCut};
}

void normalizeArtworkFields(Artwork& a, const Artwork& s)
{
    // The title, the medium and the description keep their spaces as typed: only the limit,
    // and the title and the medium one line.
    const auto cut = [](qint64 limit) { return [limit](const QString& t) { return truncatedToGraphemes(t, limit); }; };
    const auto line = [](qint64 limit) {
        return [limit](const QString& t) { return truncatedToGraphemes(foldedLineBreaks(t), limit); };
    };
    layOutEdited(a.title, s.title, line(artworkFieldLimit(u"title")));
    layOutEdited(a.medium, s.medium, line(artworkFieldLimit(u"medium")));
    layOutEdited(a.year, s.year, lineLayout(artworkFieldLimit(u"year")));
    layOutEdited(a.artworkWidth, s.artworkWidth, lineLayout(artworkFieldLimit(u"artworkWidth")));
    layOutEdited(a.artworkHeight, s.artworkHeight, lineLayout(artworkFieldLimit(u"artworkHeight")));
    layOutEdited(a.artworkDepth, s.artworkDepth, lineLayout(artworkFieldLimit(u"artworkDepth")));
    layOutEdited(a.artworkText, s.artworkText, cut(artworkFieldLimit(u"artworkText")));
}

qint64 artworkFieldLimit(QStringView id)
{
    if (id == u"title")
        return 200;
    if (id == u"medium")
        return 500;
    if (id == u"year")
        return 16;
    if (id == u"artworkWidth" || id == u"artworkHeight" || id == u"artworkDepth")
        return 24;
    return id == u"artworkText" ? kArtworkTextLimit : 0;
}

TextCap artworkFieldCap(QStringView id)
{
    // The title and the medium keep their spaces, the description its lines too.
    if (id == u"title" || id == u"medium")
        return {artworkFieldLimit(id), foldedLineBreaks};
    if (id == u"artworkText")
        return {artworkFieldLimit(id), {}};
    return {artworkFieldLimit(id), singleLineSpaces};
}

void applyDetailsValues(ArtistDetails& d, const QMap<QString, QString>& v)
{
    // Only the fields the edit carries: every other keeps its stored value.
    const auto apply = [&v](const char* key, QString& field) {
        if (const auto it = v.constFind(QLatin1String(key)); it != v.constEnd())
            field = *it;
    };
    apply("firstName", d.firstName);
    apply("lastName", d.lastName);
    apply("artistName", d.artistName);
    apply("nameDisplayMode", d.nameDisplayMode);
    apply("address", d.address);
    apply("zipcode", d.zipcode);
    apply("currentCity", d.currentCity);
    apply("country", d.country);
    apply("website", d.website);
    apply("email", d.email);
    apply("phone", d.phone);
    apply("birthYear", d.birthYear);
    apply("birthPlace", d.birthPlace);
    apply("birthCountry", d.birthCountry);
}

// --- Snapshot comparison --------------------------------------------------------------------

DocumentSemanticIdentity DocumentSemanticIdentity::of(const Document& d)
{
    return DocumentSemanticIdentity{d.id, d.projectId, d.type, d.title, d.orientation};
}

bool documentsDiffer(const StudioSnapshot& a, const StudioSnapshot& b)
{
    if (a.documentArtworkLinks != b.documentArtworkLinks)
        return true;
    auto identities = [](const QList<Document>& documents) {
        QList<DocumentSemanticIdentity> out;
        for (const Document& d : documents)
            out.append(DocumentSemanticIdentity::of(d));
        std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
        return out;
    };
    return identities(a.documents) != identities(b.documents);
}

namespace {

bool textsDiffer(const QString& a, const QString& b)
{
    if (a == b)
        return false;
    return a.normalized(QString::NormalizationForm_C) != b.normalized(QString::NormalizationForm_C);
}

}  // namespace

QList<SaveSection> changedSectionsAfterImport(const StudioSnapshot& a, UnitSystem unitA, const StudioSnapshot& b,
                                              UnitSystem unitB)
{
    // An import compares less strictly than an edit: titles are not compared, texts by their
    // canonical form, documents by what they mean, and the details with the unit system.
    auto contentDiffers = [&](const SnapshotSectionDescriptor& d) {
        if (d.text)
            return textsDiffer(a.*d.text, b.*d.text);
        if (d.section == SaveSection::artworks)
            return a.artworks != b.artworks || documentsDiffer(a, b);
        return !d.sameContent(a, b) || (d.section == SaveSection::details && unitA != unitB);
    };
    QList<SaveSection> out;
    for (const SnapshotSectionDescriptor& d : snapshotSections()) {
        if (contentDiffers(d) || a.*d.createdAt != b.*d.createdAt || a.*d.updatedAt != b.*d.updatedAt)
            out.append(d.section);
    }
    return out;
}

ImportedSnapshotSummary importedSnapshotSummary(const StudioSnapshot& s)
{
    return ImportedSnapshotSummary{cvHasEntries(s.cv), !trimmedText(s.biography).isEmpty(),
                                   qint64(s.artworks.images.size())};
}

// --- Fingerprint feeders --------------------------------------------------------------------

namespace {

void feed(SeededHasher& h, const QString& s)
{
    h.combine(QStringView(s));
}
void feed(SeededHasher& h, const std::optional<QString>& s)
{
    h.combine(s ? QStringView(*s) : QStringView());
}
void feed(SeededHasher& h, qint64 v)
{
    h.combine(std::int64_t(v));
}
void feed(SeededHasher& h, const std::optional<qint64>& v)
{
    h.combine(std::int64_t(v.value_or(-1)));
}
void feedDouble(SeededHasher& h, double v)
{
    h.combine(v == 0.0 ? 0.0 : v);  // -0 hashes as 0
}

// One field of a record, whatever its type.
template <class T>
void feedField(SeededHasher& h, const T& v)
{
    feed(h, v);
}
void feedField(SeededHasher& h, bool v)
{
    h.combine(v);
}
void feedField(SeededHasher& h, const std::optional<double>& v)
{
    feedDouble(h, v.value_or(-1.0));
}
void feedField(SeededHasher& h, const std::optional<ArtworkStatus>& v)
{
    feed(h, v ? toRaw(*v) : QString());
}

}  // namespace

bool documentLinkOrderLess(const DocumentArtworkLink& a, const DocumentArtworkLink& b)
{
    if (a.documentId != b.documentId)
        return a.documentId < b.documentId;
    if (a.position != b.position)
        return a.position < b.position;
    return a.id < b.id;
}

void hashEntryList(const QList<CVEntry>& entries, SeededHasher& h)
{
    feed(h, qint64(entries.size()));
    for (const CVEntry& entry : entries) {
        // QMap iterates its keys in ascending order.
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
            feed(h, it.key());
            feed(h, it.value());
        }
    }
}

void hashPreviewArtworkInput(UnitSystem unit, ArtworkLayoutMode layout, const QList<Artwork>& artworks,
                             SeededHasher& h)
{
    feed(h, toRaw(unit));
    feed(h, toRaw(layout));
    feed(h, qint64(artworks.size()));
    for (const Artwork& a : artworks) {
        forEachArtworkField([&](const char*, auto, const auto& value) { feedField(h, value); }, a);
    }
}

void hashPreviewDocumentInput(const StudioSnapshot& s, SeededHasher& h)
{
    QList<Document> documents = s.documents;
    std::stable_sort(documents.begin(), documents.end(), [](const Document& x, const Document& y) { return x.id < y.id; });
    feed(h, qint64(documents.size()));
    for (const Document& d : documents) {
        feed(h, d.id);
        feed(h, d.projectId);
        feed(h, toRaw(d.type));
        feed(h, d.title);
        feed(h, toRaw(d.orientation));
    }
    QList<DocumentArtworkLink> links = s.documentArtworkLinks;
    std::stable_sort(links.begin(), links.end(), documentLinkOrderLess);
    feed(h, qint64(links.size()));
    for (const DocumentArtworkLink& l : links) {
        feed(h, l.id);
        feed(h, l.documentId);
        feed(h, l.artworkId);
        feed(h, l.position);
    }
}

// --- Small helpers --------------------------------------------------------------------------

QSet<QString> cacheKeysWithPrefix(const QSet<QString>& keys, const QString& prefix)
{
    QSet<QString> out;
    for (const QString& key : keys) {
        if (key.startsWith(prefix))
            out.insert(key);
    }
    return out;
}

bool hasDocumentThumbnail(SaveSection section)
{
    return describe(section).hasDocument();
}

QString thermalStateName(qint64 state)
{
    switch (state) {
    case 0: return QStringLiteral("nominal");
    case 1: return QStringLiteral("fair");
    case 2: return QStringLiteral("serious");
    case 3: return QStringLiteral("critical");
    default: return QStringLiteral("unknown(%1)").arg(state);
    }
}

std::optional<QString> imageDataCacheKey(const Artwork& artwork)
{
    if (!artwork.imagePath)
        return std::nullopt;
    if (artwork.imagePath->startsWith(QStringLiteral("sqlite-media://")))
        return QStringLiteral("sqlite:") + artwork.id;
    return QStringLiteral("file:") + *artwork.imagePath;
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace quorvane
