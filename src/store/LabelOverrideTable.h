#pragma once

// The label overrides of the database, kept in memory: screens and renders read them on
// every refresh, and a read of the database would wait behind the write under way.

#include "storage/LabelOverrideEntry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quorvane {

class LabelOverrideTable {
public:
    LabelOverrideTable() = default;
    explicit LabelOverrideTable(const QList<LabelOverrideEntry>& entries);

    // Adds the entry, or gives its scope, locale and key the new value.
    void set(const LabelOverrideEntry& entry);
    // The value as stored, or none.
    std::optional<QString> value(const QString& scope, const QString& locale, const QString& key) const;
    // Key to value of one scope and locale, values as stored.
    QMap<QString, QString> values(const QString& scope, const QString& locale) const;
    // Every entry, in the order first stored.
    const QList<LabelOverrideEntry>& entries() const { return m_entries; }

private:
    static QString indexKey(const QString& scope, const QString& locale, const QString& key);
    QList<LabelOverrideEntry> m_entries;
    QHash<QString, qsizetype> m_index;
};

}  // namespace quorvane
