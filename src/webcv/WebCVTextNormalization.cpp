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

const QRegularExpression& scriptOrStyleElement()
{
    static const QRegularExpression re = pattern(R"((?is)<(script|style)[^>]*>.*?</\1>)");
    return re;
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

    text.replace(scriptOrStyleElement(), QString());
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
