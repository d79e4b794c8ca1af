/*
 * Converts the store's enums to and from strings, reads and writes the backup reminder state,
 * answers small questions about locales and section content, and reduces HTML to plain text. Each
 * enum has three parts that lean on one another: toRaw spells a value, allCases lists the values,
 * and fromRaw searches that list by spelling. The reminder state has two readers, a strict one for
 * its own JSON that throws and a lenient one for a data file that falls back to defaults. The HTML
 * part is a chain of replacements whose order decides the result.
 */
#include "store/StoreTypes.h"

#include "model/SnapshotSections.h"
#include "webcv/WebCVTextNormalization.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane {

namespace {

// Compares exactly, with case: "Light" does not find ThemeMode::light. A value left out of
// allCases is not found even when toRaw can spell it, so a new enum value has to be added to both.
template <class E>
std::optional<E> matchRaw(const QString& raw)
{
    for (E e : allCases<E>()) {
        if (toRaw(e) == raw)
            return e;
    }
    return std::nullopt;
}

}  // namespace

QString toRaw(ThemeMode value)
{
    switch (value) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    }
    // Reached only by a value the switch does not list, such as a number cast to the enum. Without
    // a default label the compiler can warn when a new value has no case.
    return {};
}
template <> QList<ThemeMode> allCases<ThemeMode>() { return {ThemeMode::system, ThemeMode::light, ThemeMode::dark}; }
template <> std::optional<ThemeMode> fromRaw<ThemeMode>(const QString& raw) { return matchRaw<ThemeMode>(raw); }

// BackupReminderState::encoded writes these spellings and decoded throws on one it does not know,
// so changing a string makes states saved earlier unreadable.
QString toRaw(BackupReminderFrequency value)
{
    switch (value) {
    case BackupReminderFrequency::minimal: return QStringLiteral("minimal");
    case BackupReminderFrequency::balanced: return QStringLiteral("balanced");
    case BackupReminderFrequency::frequent: return QStringLiteral("frequent");
    }
    return {};
}
template <> QList<BackupReminderFrequency> allCases<BackupReminderFrequency>()
{
    return {BackupReminderFrequency::minimal, BackupReminderFrequency::balanced, BackupReminderFrequency::frequent};
}
template <> std::optional<BackupReminderFrequency> fromRaw<BackupReminderFrequency>(const QString& raw)
{
    return matchRaw<BackupReminderFrequency>(raw);
}

QString toRaw(BackupReminderLevel value)
{
    switch (value) {
    case BackupReminderLevel::soft: return QStringLiteral("soft");
    case BackupReminderLevel::strong: return QStringLiteral("strong");
    case BackupReminderLevel::largeEdit: return QStringLiteral("largeEdit");
    }
    return {};
}
template <> QList<BackupReminderLevel> allCases<BackupReminderLevel>()
{
    return {BackupReminderLevel::soft, BackupReminderLevel::strong, BackupReminderLevel::largeEdit};
}
template <> std::optional<BackupReminderLevel> fromRaw<BackupReminderLevel>(const QString& raw)
{
    return matchRaw<BackupReminderLevel>(raw);
}

// --- BackupReminderState JSON ---------------------------------------------------------------

QByteArray BackupReminderState::encoded() const
{
    nlohmann::json j = nlohmann::json::object();
    // An unset time is left out instead of written as null; decoded reads both as unset. The
    // number must count from the same point as the Instant constructor that decoded calls.
    if (lastExportAt)
        j["lastExportAt"] = lastExportAt->secondsSinceReference();
    j["changesSinceLastExport"] = changesSinceLastExport;
    if (lastReminderAt)
        j["lastReminderAt"] = lastReminderAt->secondsSinceReference();
    if (dismissedUntil)
        j["dismissedUntil"] = dismissedUntil->secondsSinceReference();
    j["strongReminderShown"] = strongReminderShown;
    j["remindersEnabled"] = remindersEnabled;
    j["frequency"] = toRaw(frequency).toStdString();
    j["remindBeforeLargeEdits"] = remindBeforeLargeEdits;
    j["sessionSignificantChanges"] = sessionSignificantChanges;
    // The library keeps object keys sorted, so equal states give equal bytes whatever the order of
    // the assignments above.
    return QByteArray::fromStdString(j.dump());
}

// All or nothing: a required key that is missing, null or of the wrong type throws, so a half-read
// state is never returned. Keys it does not know are ignored.
BackupReminderState BackupReminderState::decoded(const QByteArray& data)
{
    // With exceptions off, malformed text gives a discarded value, which is not an object. Broken
    // JSON and valid JSON of another kind, such as [1], therefore end in the same throw below.
    const nlohmann::json j = nlohmann::json::parse(data.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object())
        throw std::runtime_error("backup reminder state: not an object");
    // The reference points into `j`, which stays unchanged until the function returns.
    auto required = [&](const char* key) -> const nlohmann::json& {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            throw std::runtime_error(std::string("backup reminder state: missing ") + key);
        return *it;
    };
    // Absent and null both mean unset, but a value of another type still throws: a time given as a
    // string is an error, not a missing time.
    auto instant = [&](const char* key) -> std::optional<Instant> {
        auto it = j.find(key);
        if (it == j.end() || it->is_null())
            return std::nullopt;
        if (!it->is_number())
            throw std::runtime_error(std::string("backup reminder state: not a number: ") + key);
        return Instant(it->get<double>());
    };
    // Accepts 3 but not 3.0, which the parser stores as a floating-point number. Negative counts
    // pass unchanged, whereas fromDataFile raises them to 0.
    auto integer = [&](const char* key) {
        const auto& v = required(key);
        if (!v.is_number_integer())
            throw std::runtime_error(std::string("backup reminder state: not an integer: ") + key);
        return v.get<qint64>();
    };
    // Takes JSON true or false only; 0 and 1 are refused.
    auto flag = [&](const char* key) {
        const auto& v = required(key);
        if (!v.is_boolean())
            throw std::runtime_error(std::string("backup reminder state: not a Boolean: ") + key);
        return v.get<bool>();
    };
    BackupReminderState s;
    s.lastExportAt = instant("lastExportAt");
    s.changesSinceLastExport = integer("changesSinceLastExport");
    s.lastReminderAt = instant("lastReminderAt");
    s.dismissedUntil = instant("dismissedUntil");
    s.strongReminderShown = flag("strongReminderShown");
    s.remindersEnabled = flag("remindersEnabled");
    const auto& f = required("frequency");
    if (!f.is_string())
        throw std::runtime_error("backup reminder state: frequency is not a string");
    const auto freq = fromRaw<BackupReminderFrequency>(QString::fromStdString(f.get<std::string>()));
    if (!freq)
        throw std::runtime_error("backup reminder state: unknown frequency");
    s.frequency = *freq;
    s.remindBeforeLargeEdits = flag("remindBeforeLargeEdits");
    s.sessionSignificantChanges = integer("sessionSignificantChanges");
    return s;
}

// Never throws over odd values: without a file the defaults stand, and what is out of range or
// unknown is replaced, so a package's bookkeeping cannot stop its import here.
BackupReminderState BackupReminderState::fromDataFile(const std::optional<BackupReminderDataFileV1>& file)
{
    BackupReminderState s;
    if (!file)
        return s;
    // Divides as double to keep the fraction: 1500 ms become 1.5 s, where integer division would
    // give 1.
    auto instant = [](const std::optional<qint64>& ms) -> std::optional<Instant> {
        if (!ms)
            return std::nullopt;
        return Instant::fromSecondsSince1970(double(*ms) / 1000.0);
    };
    s.lastExportAt = instant(file->lastExportAtMs);
    s.lastReminderAt = instant(file->lastReminderAtMs);
    s.dismissedUntil = instant(file->dismissedUntilMs);
    s.changesSinceLastExport = std::max<qint64>(0, file->changesSinceLastExport);
    s.sessionSignificantChanges = std::max<qint64>(0, file->sessionSignificantChanges);
    s.strongReminderShown = file->strongReminderShown;
    s.remindersEnabled = file->remindersEnabled;
    s.remindBeforeLargeEdits = file->remindBeforeLargeEdits;
    // An unknown spelling becomes balanced here, while decoded throws on it.
    s.frequency = fromRaw<BackupReminderFrequency>(file->frequency).value_or(BackupReminderFrequency::balanced);
    return s;
}

// --- Helpers --------------------------------------------------------------------------------

bool isBlank(const QString& text)
{
    // Null, empty and white space alone, line breaks included, all count as blank.
    return text.trimmed().isEmpty();
}

// Candidates run from the exact spelling to the bare language, so a caller that takes the first
// match gets the most specific one. "de-DE" gives "de-DE", "de-de", "de_de", "de"; "en_US" gives
// "en_US", "en_us", "en-us", "en". An empty locale gives an empty list.
QStringList localeCandidates(const QString& locale)
{
    const QString lower = locale.toLower();
    QString lowerHyphen = lower;
    lowerHyphen.replace(QLatin1Char('_'), QLatin1Char('-'));
    QString lowerUnderscore = lower;
    lowerUnderscore.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList raw{locale, lower, lowerHyphen, lowerUnderscore, lower.left(2)};
    // English only for English: another language's custom title would replace this
    // language's built-in one.
    if (lower.trimmed().startsWith(QLatin1String("en")))
        raw.append(QStringLiteral("en"));
    QStringList out;
    for (const QString& c : raw) {
        // Trimmed before the check for duplicates, so spellings that differ only in outer spaces
        // count once, at their first place.
        const QString t = c.trimmed();
        if (!t.isEmpty() && !out.contains(t))
            out.append(t);
    }
    return out;
}

// One filled field of these five is enough. Details in which only other fields are filled count as
// having no identity content.
bool hasArtistIdentityContent(const ArtistDetails& d)
{
    return !isBlank(d.firstName) || !isBlank(d.lastName) || !isBlank(d.artistName) || !isBlank(d.email)
        || !isBlank(d.currentCity);
}

bool sectionHasContent(const StudioSnapshot& s, SaveSection section)
{
    // Sections with a text have a member pointer in the section table, and a null one leads on to
    // the cases below. A section that matches none of them is judged by the artwork images, so a
    // new section without a text needs its own case.
    if (QString StudioSnapshot::*const text = describe(section).text)
        return !isBlank(s.*text);
    if (section == SaveSection::cv)
        return cvHasEntries(s.cv);
    if (section == SaveSection::details)
        return hasArtistIdentityContent(s.details);
    return !s.artworks.images.isEmpty();
}

namespace {

// Compares ranges because QChar::isLetter would also accept letters such as "é", which must not
// start a tag here.
bool isASCIILetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isASCIIDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Tab, line feed, vertical tab, form feed, carriage return and space; nothing beyond ASCII.
bool isTagSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isTagNameCharacter(QChar c)
{
    return isASCIILetter(c) || isASCIIDigit(c) || c == u':' || c == u'-';
}

// Digits, "-" and "." may follow but not begin a name: "data-id" is one, "2x" is not.
bool isAttributeNameStart(QChar c)
{
    return isASCIILetter(c) || c == u'_' || c == u':';
}

bool isAttributeNameCharacter(QChar c)
{
    return isAttributeNameStart(c) || isASCIIDigit(c) || c == u'-' || c == u'.';
}

// Leaving out "<" keeps a value from running into the next tag. "/" is allowed, so in "<a
// href=x/>" the slash belongs to the value and the tag still ends at ">".
bool isUnquotedValueCharacter(QChar c)
{
    return !isTagSpace(c) && c != u'"' && c != u'\'' && c != u'=' && c != u'<' && c != u'>' && c != u'`';
}

// Just past the ">" of the markup that the "<" at `open` starts: an end tag, a start tag whose
// attributes all have values, or a declaration; -1 where that "<" is text. Nothing is read
// twice across calls at rising positions: what a call reads outside quotes holds no "<",
// and each quote it opens is opened by no other call.
qsizetype tagEnd(QStringView text, qsizetype open)
{
    const qsizetype size = text.size();
    // Past the end it gives a null character, which equals none of those tested for, so the checks
    // below need no bounds of their own.
    const auto at = [&](qsizetype i) { return i < size ? text[i] : QChar(); };
    qsizetype i = open + 1;
    // Moves `i` to the first character that does not fit and tells whether it moved at all.
    const auto skip = [&](bool (*within)(QChar)) {
        const qsizetype from = i;
        while (i < size && within(text[i]))
            ++i;
        return i > from;
    };
    // Needs a letter or "[" after the "!", as in "<!DOCTYPE html>", and ends at the next ">".
    // Comments do not come this way: withoutTags handles them first.
    if (at(i) == u'!') {
        if (!isASCIILetter(at(i + 1)) && at(i + 1) != u'[')
            return -1;
        const qsizetype close = text.indexOf(u'>', i + 2);
        return close < 0 ? -1 : close + 1;
    }
    const bool isEndTag = at(i) == u'/';
    if (isEndTag)
        ++i;
    if (!isASCIILetter(at(i)))
        return -1;
    skip(isTagNameCharacter);
    // An end tag holds a name and white space only: "</p >" is markup, "</p x>" is text.
    if (isEndTag) {
        skip(isTagSpace);
        return at(i) == u'>' ? i + 1 : -1;
    }
    // Each round reads white space, a name, "=" and a value, or puts `i` back where the round
    // began. For "<a x=1 >" the first round takes x=1, the second finds no name, and the code
    // below reaches ">". For "<a b>" the name has no "=", so `i` returns to the space, the last
    // check meets "b", and the whole is text.
    for (;;) {
        const qsizetype attribute = i;
        const auto undo = [&] { i = attribute; };
        if (!skip(isTagSpace) || !isAttributeNameStart(at(i))) {
            undo();
            break;
        }
        skip(isAttributeNameCharacter);
        skip(isTagSpace);
        if (at(i) != u'=') {
            undo();
            break;
        }
        ++i;
        skip(isTagSpace);
        const QChar quote = at(i);
        if (quote == u'"' || quote == u'\'') {
            // Searches for the same quote, so a value may hold ">" or the other quote: <a t="x>y">
            // is one tag. Without a closing quote the attribute is undone and the "<" stays text.
            const qsizetype close = text.indexOf(quote, i + 1);
            if (close < 0) {
                undo();
                break;
            }
            i = close + 1;
        } else if (!skip(isUnquotedValueCharacter)) {
            undo();
            break;
        }
    }
    skip(isTagSpace);
    if (at(i) == u'/')
        ++i;
    return at(i) == u'>' ? i + 1 : -1;
}

// Removes markup where "<" opens it: an end tag, a start tag whose attributes all have
// values, a comment or a declaration. Anything else ("a < b", "<3", "a <b and c> d") is
// text the user typed and stays. One pass: every kind ends with ">", so nothing past the
// last one is tried, and once a comment has no end none after it has one either.
QString withoutTags(const QString& text)
{
    const QLatin1StringView commentOpen("<!--"), commentClose("-->");
    // It is -1 when the text has no ">", so the loop does not start and the text is returned as it
    // came.
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    bool commentsClose = true;
    QString out;
    qsizetype copied = 0;
    for (qsizetype open = text.indexOf(QLatin1Char('<')); open >= 0 && open < lastClose;) {
        qsizetype end = -1;
        if (QStringView(text).sliced(open).startsWith(commentOpen)) {
            if (commentsClose) {
                // Starts after the four opening characters, so the dashes of "<!-->" do not serve
                // as opening and end at once. When no end is found, this "<" stays and the scan
                // goes on behind it: "<!-- <b>x</b>" becomes "<!-- x".
                const qsizetype close = text.indexOf(commentClose, open + commentOpen.size());
                commentsClose = close >= 0;
                if (commentsClose)
                    end = close + commentClose.size();
            }
        } else {
            end = tagEnd(text, open);
        }
        // Copies the text between the last removed markup and this one. In "a<b>c</b>d" it adds
        // "a" and moves `copied` to 4, then adds "c" and moves it to 9; the rest, "d", follows
        // after the loop.
        if (end >= 0) {
            out += QStringView(text).sliced(copied, open - copied);
            copied = end;
        }
        open = text.indexOf(QLatin1Char('<'), end >= 0 ? end : open + 1);
    }
    // Markup is at least three characters long, so 0 means that none was removed.
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

// Each unpaired surrogate made U+FFFD, as reading the text by code point does.
QString withPairedSurrogates(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Takes both halves in one step; otherwise the next round would meet the low half alone
        // and replace it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else {
            out += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

}  // namespace

// Entities are decoded after the tags are removed, so "&lt;b&gt;" survives as the text "<b>".
// "<p>a &lt; b</p>c" first becomes "<p>a &lt; b", two line feeds and "c", then loses its "<p>",
// and only then gets its "<".
QString stripHTML(const QString& input)
{
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression paragraphEnd(QStringLiteral("</p\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression divisionEnd(QStringLiteral("</div\\s*>"), QRegularExpression::CaseInsensitiveOption);

    QString text = withPairedSurrogates(input);
    // Pairs go first; with the single "\r" first, each "\r\n" would turn into two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Has to precede withoutTags, which removes only the tags and would leave the code between
    // them in the text.
    text = withoutScriptAndStyleElements(text);
    text.replace(lineBreak, QStringLiteral("\n"));
    // These ends become line feeds while they can still be recognised; withoutTags would drop them
    // and run the paragraphs together.
    text.replace(paragraphEnd, QStringLiteral("\n\n"));
    text.replace(divisionEnd, QStringLiteral("\n"));
    text = withoutTags(text);
    // Decoded once each, in this order: "&amp;lt;" becomes "<".
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // The step for "&nbsp;" is already past, so "&amp;nbsp;" ends as the text "&nbsp;".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));

    return withoutControlCharacters(text);
}

QString collapseRepeatedOccurrences(const QString& literal, const QString& text)
{
    // An empty literal would make a pattern that matches at every position.
    if (literal.isEmpty())
        return text;
    // The literal is escaped, so "." means a full stop, and grouped, so the count applies to the
    // whole of it. With the literal "--", "a----b" becomes "a--b", while "a---b" holds only one
    // complete occurrence and stays.
    const QRegularExpression re(QStringLiteral("(?:") + QRegularExpression::escape(literal) + QStringLiteral("){2,}"));
    QString out = text;
    out.replace(re, literal);
    return out;
}

}  // namespace quorvane
