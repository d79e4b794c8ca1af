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

}  // namespace quorvane
