#include "store/AppStorePrivate.h"

#include "storage/SnapshotRepository.h"
#include "store/SaveScheduler.h"

namespace quorvane {

bool AppStore::writeSectionTitle(const QList<std::pair<QString, QString>>& targets, const QString& locale,
                                 const QString& value)
{
    if (!d->m_labelOverrides)
        return false;
    QList<LabelOverrideEntry> entries;
    for (const auto& [scope, key] : targets) {
        entries.append(LabelOverrideEntry{scope, locale, key, value});
        d->m_labels.set(entries.last());
    }
    // Shown at once; the write follows the queued saves, and a failure is reported then.
    d->m_saves->scheduleLabelWrite(entries);
    for (const auto& target : targets)
        refreshThumbnailsForLabelScope(target.first);
    d->emitChanged(&AppStore::labelOverridesChanged);
    return true;
}

}  // namespace quorvane
