/*
 * Resolves the label texts a user has typed over the standard ones, by scope, locale and key.
 * Lookups read the in-memory table `m_labels`, and blank values count as unset except in the exact
 * lookup. Two private steps keep that state in line with storage: one settles the edit-titles
 * switch once, the other takes in a freshly read table without losing unwritten edits.
 */
#include "store/AppStorePrivate.h"

#include "store/SaveScheduler.h"
#include "storage/SnapshotRepository.h"
#include "store/SettingsKeys.h"

#include <utility>

namespace quorvane {

namespace {
const QStringList kOverrideLanguages{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"),
                                     QStringLiteral("it"), QStringLiteral("es")};
}

// Empty while title editing is off, whereas the single-key lookups below ignore that switch.
QMap<QString, QString> AppStore::effectiveLabelOverrides(const QString& scope, const QString& locale) const
{
    QMap<QString, QString> merged;
    if (!d->m_isEditTitlesEnabled || !d->m_labelOverrides)
        return merged;
    const QStringList candidates = localeCandidates(locale);
    // Later candidates first, so earlier (more specific) ones overwrite them.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        const QMap<QString, QString> entries = d->m_labels.values(scope, *it);
        for (auto e = entries.cbegin(); e != entries.cend(); ++e) {
            // Stored as typed; printed without the spaces and line breaks around it.
            if (!isBlank(e.value()))
                merged.insert(e.key(), e.value().trimmed());
        }
    }
    return merged;
}

// Unlike the exact lookup below, this walks the fallback locales and skips blank values, so a
// blank entry does not hide a filled one further down.
bool AppStore::hasLabelOverride(const QString& scope, const QString& locale, const QString& key) const
{
    if (!d->m_labelOverrides)
        return false;
    for (const QString& candidate : localeCandidates(locale)) {
        const std::optional<QString> value = d->m_labels.value(scope, candidate, key);
        if (value && !isBlank(*value))
            return true;
    }
    return false;
}

// Reads one exact locale with no fallback, and hands a blank value back as stored.
std::optional<QString> AppStore::labelOverride(const QString& scope, const QString& locale, const QString& key) const
{
    if (!d->m_labelOverrides)
        return std::nullopt;
    return d->m_labels.value(scope, locale, key);
}

bool AppStore::hasLabelOverrideInAnyLanguage(const QString& scope, const QString& key) const
{
    for (const QString& language : kOverrideLanguages) {
        if (hasLabelOverride(scope, language, key))
            return true;
    }
    return false;
}

void AppStore::Private::hydrateEditTitlesAvailability()
{
    if (hasHydratedEditTitlesAvailability)
        return;
    // The stored switch counts only while some override has text. With a stored true and only
    // blank entries, the switch goes off and the setting is reset to false.
    const bool stored = settings_keys::read(m_defaults, settings_keys::editTitlesEnabled);
    bool anySet = false;
    for (const LabelOverrideEntry& entry : m_labels.entries()) {
        if (!isBlank(entry.value)) {
            anySet = true;
            break;
        }
    }
    q.setIsEditTitlesEnabled(anySet ? stored : false);
    if (!anySet && stored)
        m_defaults.setBool(settings_keys::editTitlesEnabled.key, false);
    hasHydratedEditTitlesAvailability = true;
}

void AppStore::Private::adoptStoredLabelOverrides(const QList<LabelOverrideEntry>& stored)
{
    LabelOverrideTable table(stored);
    // What is still to be written stays as the artist set it.
    for (const LabelOverrideEntry& entry : m_saves->unwrittenLabels())
        table.set(entry);
    // An unchanged table ends here, so no change signal goes out for it.
    if (table.entries() == m_labels.entries())
        return;
    m_labels = table;
    emitChanged(&AppStore::labelOverridesChanged);
}

}  // namespace quorvane
