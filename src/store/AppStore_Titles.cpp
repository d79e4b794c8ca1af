#include "store/AppStore.h"

#include "storage/SnapshotRepository.h"

namespace quorvane {

bool AppStore::writeSectionTitle(const QList<std::pair<QString, QString>>& targets, const QString& locale,
                                 const QString& value)
{
    if (!labelOverrides)
        return false;
    QList<LabelOverrideEntry> entries;
    for (const auto& [scope, key] : targets)
        entries.append(LabelOverrideEntry{scope, locale, key, value});
    try {
        labelOverrides->upsertLabelOverrides(entries);
    } catch (...) {
        showErrorMessage(describeError(std::current_exception()));
        return false;
    }
    for (const auto& target : targets)
        refreshThumbnailsForLabelScope(target.first);
    emitChanged(&AppStore::labelOverridesChanged);
    return true;
}

}  // namespace quorvane
