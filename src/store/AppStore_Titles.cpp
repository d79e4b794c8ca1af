#include "store/AppStorePrivate.h"

#include "storage/SnapshotRepository.h"

namespace quorvane {

bool AppStore::writeSectionTitle(const QList<std::pair<QString, QString>>& targets, const QString& locale,
                                 const QString& value)
{
    if (!d->m_labelOverrides)
        return false;
    QList<LabelOverrideEntry> entries;
    for (const auto& [scope, key] : targets)
        entries.append(LabelOverrideEntry{scope, locale, key, value});
    try {
        d->m_labelOverrides->upsertLabelOverrides(entries);
    } catch (...) {
        showErrorMessage(describeError(std::current_exception()));
        return false;
    }
    for (const auto& target : targets)
        refreshThumbnailsForLabelScope(target.first);
    d->emitChanged(&AppStore::labelOverridesChanged);
    return true;
}

}  // namespace quorvane
