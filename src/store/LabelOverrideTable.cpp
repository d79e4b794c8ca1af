/*
 * Keeps overrides in a list in first-stored order, plus a hash from joined scope, locale and key
 * to list position; set() alone writes both, keeping them in step.
 */
#include "store/LabelOverrideTable.h"

namespace quorvane {

LabelOverrideTable::LabelOverrideTable(const QList<LabelOverrideEntry>& entries)
{
    for (const LabelOverrideEntry& entry : entries)
        set(entry);
}

QString LabelOverrideTable::indexKey(const QString& scope, const QString& locale, const QString& key)
{
    // Scopes, locales and keys are names the program chooses: none holds a unit separator.
    const QChar separator(0x1f);
    // Unseparated, scope "a" with locale "bc" would collide with "ab" and "c".
    return scope + separator + locale + separator + key;
}

void LabelOverrideTable::set(const LabelOverrideEntry& entry)
{
    const QString k = indexKey(entry.scope, entry.locale, entry.key);
    if (const auto it = m_index.constFind(k); it != m_index.constEnd()) {
        // A repeated key changes only the value, so stored positions stay valid.
        m_entries[*it].value = entry.value;
        return;
    }
    // Must precede the append: the size is then the new entry's position, 0 for the first.
    m_index.insert(k, m_entries.size());
    m_entries.append(entry);
}

std::optional<QString> LabelOverrideTable::value(const QString& scope, const QString& locale, const QString& key) const
{
    if (const auto it = m_index.constFind(indexKey(scope, locale, key)); it != m_index.constEnd())
        return m_entries.at(*it).value;
    return std::nullopt;
}

QMap<QString, QString> LabelOverrideTable::values(const QString& scope, const QString& locale) const
{
    QMap<QString, QString> found;
    // The index needs all three parts, so this scans the whole list.
    for (const LabelOverrideEntry& entry : m_entries) {
        if (entry.scope == scope && entry.locale == locale)
            found.insert(entry.key, entry.value);
    }
    return found;
}

}  // namespace quorvane
