/*
 * Turns interface text keys into words of a chosen language, drawing on JSON tables linked into
 * the program as byte arrays. A lookup picks the language's table, parses it on first use and
 * falls back to English, then to the key itself. Formatting passes the found text through a
 * placeholder filler that takes its arguments in order. InterfaceText stores a key, words, a
 * number or lines unresolved, and goes through those same functions only when asked for a
 * language, so one value can be shown in several. The parsed tables are the only shared state, and
 * they don't change after parsing.
 */
#include "model/LocalizedStrings.h"

#include <QHash>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <cmath>
#include <mutex>
#include <span>

#define QV_DECLARE_TEXTS(lang) \
    extern const unsigned char kInterfaceTexts_##lang[]; \
    extern const unsigned long kInterfaceTexts_##lang##Size;
// English is declared without a guard because each lookup falls back to it; the other languages
// depend on their build macro.
QV_DECLARE_TEXTS(en)
#ifdef QUORVANE_HAS_TEXTS_fr
QV_DECLARE_TEXTS(fr)
#endif
#ifdef QUORVANE_HAS_TEXTS_it
QV_DECLARE_TEXTS(it)
#endif
#ifdef QUORVANE_HAS_TEXTS_de
QV_DECLARE_TEXTS(de)
#endif
#ifdef QUORVANE_HAS_TEXTS_es
QV_DECLARE_TEXTS(es)
#endif

namespace quorvane {
namespace {

using Table = QHash<QString, QString>;

// Entries that aren't strings are skipped. If a key did occur in two parts, the later part's text
// would replace the earlier one.
Table parseTable(const unsigned char* data, unsigned long size)
{
    Table table;
    // The data is ours and checked by the tests (an array of tables, one per screen area, no key
    // in two of them); a broken file yields an empty table, never a crash.
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!json.is_array())
        return table;
    for (const auto& part : json) {
        if (!part.is_object())
            continue;
        for (const auto& [key, value] : part.items()) {
            if (value.is_string())
                table.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }
    return table;
}

// One language's texts, parsed the first time they are asked for: a start-up reads only
// English and the interface language.
struct LazyTable {
    const char* code;
    const unsigned char* data;
    unsigned long size;
    std::once_flag parsed;
    Table table;

    const Table& get()
    {
        // Threads asking at the same time wait here for one parse; afterwards the table is only
        // read, so the returned reference needs no lock.
        std::call_once(parsed, [this] { table = parseTable(data, size); });
        return table;
    }
};

// English must stay the first entry, since localizedString takes front() as its fallback.
std::span<LazyTable> lazyTables()
{
    // Function-local static: built once, thread-safe.
    static LazyTable tables[] = {
        {"en", kInterfaceTexts_en, kInterfaceTexts_enSize, {}, {}},
#define QV_ADD_TEXTS(lang) {#lang, kInterfaceTexts_##lang, kInterfaceTexts_##lang##Size, {}, {}},
#ifdef QUORVANE_HAS_TEXTS_fr
        QV_ADD_TEXTS(fr)
#endif
#ifdef QUORVANE_HAS_TEXTS_it
        QV_ADD_TEXTS(it)
#endif
#ifdef QUORVANE_HAS_TEXTS_de
        QV_ADD_TEXTS(de)
#endif
#ifdef QUORVANE_HAS_TEXTS_es
        QV_ADD_TEXTS(es)
#endif
    };
    return tables;
}

// The match is exact and case-sensitive, so callers normalise the code first. The pointer stays
// valid because the tables are static.
const Table* tableFor(const QString& code)
{
    for (LazyTable& t : lazyTables()) {
        if (code == QLatin1String(t.code))
            return &t.get();
    }
    return nullptr;
}

}  // namespace

QString localizedString(const QString& key, const QString& language)
{
    // Two lower-cased letters select the table: "fr-CA" gives "fr" and "DE" gives "de". A key
    // absent from that table still falls through to English.
    if (const Table* table = tableFor(language.left(2).toLower())) {
        const auto it = table->constFind(key);
        if (it != table->constEnd())
            return *it;
    }
    const Table& english = lazyTables().front().get();
    const auto it = english.constFind(key);
    return it != english.constEnd() ? *it : key;
}

QStringList localizedKeys(const QString& languageCode)
{
    // The code is used as given, so "FR" or "fr-CA" yields an empty list here.
    const Table* table = tableFor(languageCode);
    return table ? table->keys() : QStringList{};
}

// One pass over the text: "%d of %d" with 3 and 12 gives "3 of 12". Inserted arguments aren't
// scanned again, so a "%@" inside one stays as it is.
QString fillPlaceholders(const QString& text, const QVariantList& args, const QString& language)
{
    const QLocale locale = language.isEmpty() ? QLocale::c() : QLocale(language);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype next = 0;
    // Once the arguments run out, an invalid QVariant makes "%@" empty and "%d" 0. Surplus
    // arguments are ignored.
    auto nextArg = [&]() -> QVariant { return next < args.size() ? args[next++] : QVariant(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QStringView rest = QStringView(text).mid(i + 1);
        if (rest.startsWith(QLatin1Char('@'))) {
            out += nextArg().toString();
            i += 1;
        } else if (rest.startsWith(QLatin1Char('d'))) {
            // Written without digit grouping, unlike Kind::number.
            out += QString::number(nextArg().toLongLong());
            i += 1;
        } else if (rest.startsWith(QLatin1String(".1f"))) {
            const double v = nextArg().toDouble();
            // Grouping is stripped but the decimal separator kept: 1234.5 in "de" becomes
            // "1.234,5", then "1234,5".
            out += std::isfinite(v) ? locale.toString(v, 'f', 1).remove(locale.groupSeparator())
                                    : QString::number(v);
            // Skips ".1f"; the loop's own increment steps past the last character.
            i += 3;
        } else if (rest.startsWith(QLatin1Char('%'))) {
            out += QLatin1Char('%');
            i += 1;
        } else {
            // Only the "%" is written and no argument is used up; the next character is handled by
            // the following turn.
            out += c;
        }
    }
    return out;
}

QString localizedFormat(const QString& key, const QString& language, const QVariantList& args)
{
    return fillPlaceholders(localizedString(key, language), args, language);
}

InterfaceText InterfaceText::fromKey(const QString& key, const QVariantList& arguments)
{
    InterfaceText text;
    text.m_kind = Kind::key;
    text.m_text = key;
    text.m_arguments = arguments;
    return text;
}

InterfaceText InterfaceText::verbatim(const QString& words)
{
    InterfaceText text;
    text.m_text = words;
    return text;
}

InterfaceText InterfaceText::number(qint64 value)
{
    InterfaceText text;
    text.m_kind = Kind::number;
    text.m_arguments = {value};
    return text;
}

InterfaceText InterfaceText::lines(const QList<InterfaceText>& lines)
{
    InterfaceText text;
    text.m_kind = Kind::lines;
    // Each line is wrapped as an InterfaceText, the type in() looks for when it resolves nested
    // texts.
    for (const InterfaceText& line : lines)
        text.m_arguments.append(QVariant::fromValue(line));
    return text;
}

QString InterfaceText::in(const QString& language) const
{
    // Each argument that is a text of its own, in the same language.
    QVariantList made = m_arguments;
    // Works on a copy, so the stored arguments stay unresolved for the next language. The
    // recursion covers both a key's arguments and the entries of lines, which are plain strings by
    // the time they are joined.
    for (QVariant& argument : made) {
        if (argument.metaType() == QMetaType::fromType<InterfaceText>())
            argument = argument.value<InterfaceText>().in(language);
    }
    switch (m_kind) {
    case Kind::key:
        // Without arguments a percent sign stays literal.
        return made.isEmpty() ? localizedString(m_text, language) : localizedFormat(m_text, language, made);
    case Kind::number:
        return QLocale(language).toString(made.value(0).toLongLong());
    case Kind::lines: {
        QStringList lines;
        for (const QVariant& line : std::as_const(made))
            lines.append(line.toString());
        return lines.join(QLatin1Char('\n'));
    }
    case Kind::words:
        break;
    }
    return m_text;
}

}  // namespace quorvane
