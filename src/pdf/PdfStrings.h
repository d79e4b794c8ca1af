#pragma once

#include <QMap>
#include <QString>

namespace quorvane {

// The texts printed inside PDFs, in one export language, the user's own titles first.
// Pure; safe to use from any thread.
struct PdfStrings {
    QString locale;
    QString scope;  // "portfolio", "cv", "bio" or "statement"; not part of the lookup
    QMap<QString, QString> overrides;

    // Override (when present and not empty), else the table of the whole locale, of its
    // first two characters, of English; else the key itself.
    QString text(const QString& key) const;
    // The text of the key with every "{name}" replaced by its value.
    QString fill(const QString& key, const QMap<QString, QString>& values) const;

    bool operator==(const PdfStrings&) const = default;
};

}  // namespace quorvane
