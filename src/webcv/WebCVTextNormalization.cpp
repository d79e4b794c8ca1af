#include "webcv/WebCVTextNormalization.h"

#include "model/ArtistDetails.h"

#include <QChar>
#include <QList>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace quorvane {

namespace {

// Unicode properties make \s and case folding behave as in ICU, which the patterns
// were written for.
QRegularExpression pattern(const char* source)
{
    return QRegularExpression(QString::fromUtf8(source), QRegularExpression::UseUnicodePropertiesOption);
}

// One character of a tag, as a case-insensitive Unicode match sees it: ASCII letters
// in either case, and the long s, which folds to "s".
bool matchesLetter(QChar c, char lower)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z' ? u + 32 : u) == char16_t(lower);
    return lower == 's' && u == 0x017F;
}

bool matchesName(const QString& text, qsizetype at, QLatin1StringView name)
{
    if (text.size() - at < name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!matchesLetter(text[at + i], name[i].toLatin1()))
            return false;
    }
    return true;
}

// The first position at or after `from` where "</name>" starts, or -1. Positions
// only grow between calls, so the cached answer stays right while it lies ahead,
// and a search that found nothing never needs repeating.
class NextMatch {
public:
    NextMatch(const QString& text, QLatin1StringView close)
        : m_text(text), m_close(close)
    {
    }

    qsizetype from(qsizetype position)
    {
        if (m_found == -1 || m_found >= position)
            return m_found;
        for (qsizetype i = position; i < m_text.size(); ++i) {
            if (m_text[i] == QLatin1Char('<') && matchesName(m_text, i, m_close)) {
                m_found = i;
                return i;
            }
        }
        m_found = -1;
        return -1;
    }

private:
    const QString& m_text;
    QLatin1StringView m_close;
    qsizetype m_found = -2;  // not searched yet
};

}  // namespace

// One pass: every search resumes where the last one ended.
QString withoutScriptAndStyleElements(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    QString result;
    NextMatch closeScript(text, QLatin1StringView("</script>"));
    NextMatch closeStyle(text, QLatin1StringView("</style>"));
    qsizetype nextGreater = -2;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('<')) {
            ++i;
            continue;
        }
        NextMatch* close = nullptr;
        qsizetype nameEnd = 0;
        if (matchesName(text, i + 1, QLatin1StringView("script"))) {
            close = &closeScript;
            nameEnd = i + 7;
        } else if (matchesName(text, i + 1, QLatin1StringView("style"))) {
            close = &closeStyle;
            nameEnd = i + 6;
        }
        if (!close) {
            ++i;
            continue;
        }
        if (nextGreater != -1 && nextGreater < nameEnd)
            nextGreater = text.indexOf(QLatin1Char('>'), nameEnd);
        const qsizetype closing = nextGreater == -1 ? -1 : close->from(nextGreater + 1);
        if (closing == -1) {
            ++i;
            continue;
        }
        result.append(QStringView(text).mid(copied, i - copied));
        i = closing + (close == &closeScript ? 9 : 8);
        copied = i;
    }
    if (copied == 0)
        return text;
    result.append(QStringView(text).mid(copied));
    return result;
}

namespace {

const QRegularExpression& lineBreakTag()
{
    static const QRegularExpression re = pattern(R"((?i)<br\s*/?>)");
    return re;
}

const QRegularExpression& paragraphEnd()
{
    static const QRegularExpression re = pattern(R"((?i)</p\s*>)");
    return re;
}

const QRegularExpression& divisionEnd()
{
    static const QRegularExpression re = pattern(R"((?i)</div\s*>)");
    return re;
}

// The first tag at or after `from`, as the pattern "<[^>]+>" finds it: a "<", at least
// one character that is not ">", and the first ">" after them. Returns the tag's start
// and sets `end` behind its ">", or -1. Each search moves forward only, so that a text
// of many "<" without a ">" is not scanned again from every one of them.
qsizetype nextTag(const QString& text, qsizetype from, qsizetype& end)
{
    qsizetype open = text.indexOf(QLatin1Char('<'), from);
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            return -1;
        if (close > open + 1) {
            end = close + 1;
            return open;
        }
        open = text.indexOf(QLatin1Char('<'), close + 1);
    }
    return -1;
}

QString withoutTags(const QString& text)
{
    qsizetype end = 0;
    qsizetype tag = nextTag(text, 0, end);
    if (tag < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    while (tag >= 0) {
        result.append(QStringView(text).mid(copied, tag - copied));
        copied = end;
        tag = nextTag(text, end, end);
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

// Every run of three or more line feeds becomes two, in one pass: what replacing
// "\n\n\n" by "\n\n" until none is left ends with.
QString withBlankLinesCollapsed(const QString& text)
{
    if (!text.contains(QLatin1String("\n\n\n")))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == QLatin1Char('\n') ? run + 1 : 0;
        if (run <= 2)
            result.append(c);
    }
    return result;
}

const QRegularExpression& spaceRun()
{
    static const QRegularExpression re = pattern(" {2,}");
    return re;
}

const QRegularExpression& urlScheme()
{
    static const QRegularExpression re = pattern(R"(^[A-Za-z][A-Za-z0-9+\-.]*://)");
    return re;
}

// Space separators and tab: the white-space set without line breaks.
bool isInlineSpace(char32_t scalar)
{
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

// White space and line breaks: space, line and paragraph separators, tab to
// carriage return and next line.
bool isSpaceOrNewline(char32_t scalar)
{
    return QChar::isSpace(scalar);
}

// The scalar that ends just before `end` (a surrogate pair counts as one).
char32_t scalarBefore(const QString& text, qsizetype end, qsizetype& start)
{
    start = end - 1;
    if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) {
        --start;
        return QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
    }
    return text.at(start).unicode();
}

char32_t scalarAt(const QString& text, qsizetype begin, qsizetype& next)
{
    next = begin + 1;
    if (next < text.size() && text.at(begin).isHighSurrogate() && text.at(next).isLowSurrogate()) {
        ++next;
        return QChar::surrogateToUcs4(text.at(begin), text.at(begin + 1));
    }
    return text.at(begin).unicode();
}

template <class Predicate>
QString trimScalars(const QString& text, Predicate isTrimmed)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    qsizetype next = 0;
    while (begin < end && isTrimmed(scalarAt(text, begin, next)))
        begin = next;
    qsizetype start = 0;
    while (end > begin && isTrimmed(scalarBefore(text, end, start)))
        end = start;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

// Each line with its runs of spaces made one and its inline white space trimmed.
QString withLinesTidied(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QString line = trimScalars(text.mid(start, end - start), isInlineSpace);
        // Trimmed first: the ends then hold no spaces, and the runs inside are the same.
        bool afterSpace = false;
        for (QChar c : line) {
            const bool space = c == QLatin1Char(' ');
            if (!(space && afterSpace))
                result.append(c);
            afterSpace = space;
        }
        if (last)
            return result;
        result.append(QLatin1Char('\n'));
        start = end + 1;
    }
}

// Scheme and leading slashes removed: the common start of both website rules.
QString withoutSchemeAndLeadingSlashes(const QString& text)
{
    QString rest = text;
    const auto match = urlScheme().match(rest);
    if (match.hasMatch())
        rest.remove(0, match.capturedLength());
    while (rest.startsWith(QLatin1String("//")))
        rest.remove(0, 2);
    return rest;
}

// Control characters that break a line (a word processor's manual line break is a
// vertical tab): dropped, they would glue the words on either side together.
bool isControlLineBreak(char32_t c)
{
    return c == U'\v' || c == U'\f' || c == 0x0085;
}

}  // namespace

bool isControlOrFormat(char32_t scalar, char32_t previous)
{
    if (scalar == 0x200C || scalar == 0x200D)
        return false;
    // The cancel tag ends a sequence: what follows it starts none.
    if (isTagCharacter(scalar) && (previous == 0x1F3F4 || (isTagCharacter(previous) && previous != 0xE007F)))
        return false;
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Works on the UTF-16 text itself: a file's text can be ten million characters, and
// a copy of it as scalars costs more than the whole rule.
QString withoutControlCharacters(const QString& text)
{
    QString result;
    qsizetype copied = 0;
    qsizetype next = 0;
    char32_t kept = 0;
    for (qsizetype i = 0; i < text.size(); i = next) {
        const char32_t c = scalarAt(text, i, next);
        if (!isControlOrFormat(c, kept) || c == U'\t' || c == U'\n') {
            kept = c;
            continue;
        }
        if (copied == 0)
            result.reserve(text.size());
        result.append(QStringView(text).mid(copied, i - copied));
        if (isControlLineBreak(c)) {
            result.append(QLatin1Char('\n'));
            kept = U'\n';
        }
        copied = next;
    }
    if (copied == 0)
        return text;
    result.append(QStringView(text).mid(copied));
    return result;
}

QString withLineBreaksAsLineFeeds(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : result) {
        if (isLineBreak(c))
            c = QLatin1Char('\n');
    }
    return result;
}

QString webCVPlainText(const QString& input, bool multiline)
{
    // A one-line field folds every line break; several lines keep those they kept before.
    QString text = multiline ? input : withLineBreaksAsLineFeeds(input);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    text = withoutScriptAndStyleElements(text);
    text.replace(lineBreakTag(), QStringLiteral("\n"));
    text.replace(paragraphEnd(), QStringLiteral("\n\n"));
    text.replace(divisionEnd(), QStringLiteral("\n"));
    text = withoutTags(text);

    // "&amp;" goes before the others, so "&amp;lt;" ends as "<".
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));

    text = withoutControlCharacters(text);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));

    if (!multiline) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(spaceRun(), QStringLiteral(" "));
        return trimScalars(text, isSpaceOrNewline);
    }

    return withBlankLinesCollapsed(withLinesTidied(text));
}

bool webCVIsLossy(const QString& text)
{
    qsizetype end = 0;
    if (nextTag(text, 0, end) >= 0)
        return true;
    qsizetype next = 0;
    char32_t kept = 0;
    for (qsizetype i = 0; i < text.size(); i = next) {
        const char32_t c = scalarAt(text, i, next);
        if (isControlOrFormat(c, kept) && c != U'\r' && c != U'\n' && c != U'\t' && !isControlLineBreak(c))
            return true;
        kept = c;
    }
    return false;
}

QString webCVWebsiteHost(const QString& text)
{
    QString rest = withoutSchemeAndLeadingSlashes(text);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        rest.truncate(slash);
    return trimScalars(rest, isSpaceOrNewline);
}

bool webCVWebsiteWouldLoseContent(const QString& text)
{
    return withoutSchemeAndLeadingSlashes(text).contains(QLatin1Char('/'));
}

WebCVFieldLimit webCVFieldLimit(const QString& fieldID)
{
    const QString id = fieldID.toLower();
    if (id.contains(QLatin1String("url")) || id.contains(QLatin1String("website")))
        return {500, false};
    if (id.contains(QLatin1String("email")))
        return {200, false};
    if (id.contains(QLatin1String("phone")))
        return {80, false};
    for (const char* word : {"responsibilit", "achievement", "materials", "address"}) {
        if (id.contains(QLatin1String(word)))
            return {2000, true};
    }
    return {500, true};
}

bool isASCIIDigits(const QString& text)
{
    // A digit followed by a combining mark is one character of two scalars, so any
    // unit that is not a plain digit already makes the answer false.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int webCVCharacterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

}  // namespace quorvane
