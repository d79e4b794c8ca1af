#include "webcv/WebCVTextNormalization.h"

#include <QChar>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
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

// Removes every script and style element with its content: an opening tag "<script"
// or "<style" in any case, anything up to the first ">", then everything up to the
// nearest "</script>" or "</style>" of the same name. An opening tag without its
// closing tag stays. One pass: every search resumes where the last one ended.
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

const QRegularExpression& anyTag()
{
    static const QRegularExpression re = pattern(R"(<[^>]+>)");
    return re;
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

bool isControlOrFormat(char32_t scalar)
{
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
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

template <class Predicate>
QString trimScalars(const QString& text, Predicate isTrimmed)
{
    const QList<uint> scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isTrimmed(char32_t(scalars[begin])))
        ++begin;
    while (end > begin && isTrimmed(char32_t(scalars[end - 1])))
        --end;
    if (begin == 0 && end == scalars.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData() + begin), end - begin);
}

QString withoutControlCharacters(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    QList<char32_t> kept;
    kept.reserve(scalars.size());
    bool removed = false;
    for (uint scalar : scalars) {
        const auto c = char32_t(scalar);
        if (isControlOrFormat(c) && c != U'\t' && c != U'\n') {
            removed = true;
            continue;
        }
        kept.append(c);
    }
    if (!removed)
        return text;
    return QString::fromUcs4(kept.constData(), kept.size());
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

}  // namespace

QString webCVPlainText(const QString& input, bool multiline)
{
    QString text = input;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    text = withoutScriptAndStyleElements(text);
    text.replace(lineBreakTag(), QStringLiteral("\n"));
    text.replace(paragraphEnd(), QStringLiteral("\n\n"));
    text.replace(divisionEnd(), QStringLiteral("\n"));
    text.replace(anyTag(), QString());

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

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line.replace(spaceRun(), QStringLiteral(" "));
        line = trimScalars(line, isInlineSpace);
    }
    text = lines.join(QLatin1Char('\n'));
    while (text.contains(QLatin1String("\n\n\n")))
        text.replace(QLatin1String("\n\n\n"), QLatin1String("\n\n"));
    return text;
}

bool webCVIsLossy(const QString& text)
{
    if (anyTag().match(text).hasMatch())
        return true;
    for (uint scalar : text.toUcs4()) {
        const auto c = char32_t(scalar);
        if (isControlOrFormat(c) && c != U'\r' && c != U'\n' && c != U'\t')
            return true;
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
