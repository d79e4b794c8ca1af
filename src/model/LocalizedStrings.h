#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quorvane {

// The interface text for `key` in `language` ("fr", "fr-CA", "DE", ...): that
// language's table, then English, then the key itself. Safe from any thread.
QString localizedString(const QString& key, const QString& language);

// Keys of one language's table ("en", "fr", "it", "de", "es"); empty for another code.
QStringList localizedKeys(const QString& languageCode);

// Fills the placeholders of an interface text ("%@", "%d", "%.1f", "%%") from
// `args`, in order; numbers use `language`'s decimal separator. The text is never
// used as a C format string, so a stray "%" cannot read past the arguments.
QString fillPlaceholders(const QString& text, const QVariantList& args, const QString& language = {});

// localizedString followed by fillPlaceholders.
QString localizedFormat(const QString& key, const QString& language, const QVariantList& args);

// An interface text kept as what it is made of, so that a screen makes it in the language of
// the moment rather than in the one it was posted in.
class InterfaceText {
public:
    InterfaceText() = default;
    // A table's text; an argument may be an InterfaceText, made in the same language.
    static InterfaceText fromKey(const QString& key, const QVariantList& arguments = {});
    // Words no table holds (another program's message), shown as they are.
    static InterfaceText verbatim(const QString& words);
    // A count as the language writes it ("20,000", "20.000").
    static InterfaceText number(qint64 value);
    // Several texts, a line each.
    static InterfaceText lines(const QList<InterfaceText>& lines);

    QString in(const QString& language) const;
    bool operator==(const InterfaceText&) const = default;

private:
    enum class Kind { key, words, number, lines };
    Kind m_kind = Kind::words;
    QString m_text;  // the key or the words
    QVariantList m_arguments;  // the key's arguments, the number, or the lines
};

}  // namespace quorvane
