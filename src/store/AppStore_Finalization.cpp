/*
 * Decides whether import finalization may run and keeps the ids of unfinished jobs in the user
 * defaults. The pause state is worked out from app activity and thermal state only when asked, so
 * it must be evaluated again when either changes.
 */
#include "store/AppStore.h"
#include "store/PackageImports.h"

#include "model/LocalizedStrings.h"
#include "platform/ProcessInfo.h"
#include "store/SettingsKeys.h"

namespace quorvane {

void PackageImports::evaluateImportFinalizationRunState()
{
    if (!m_store.m_importFinalizationStatus)
        return;
    ImportFinalizationStatus status = *m_store.m_importFinalizationStatus;
    const ThermalState thermal = ProcessInfo::shared().thermalState();
    std::optional<QString> pauseKey;
    // Inactivity is tested first, so an inactive app on a hot device shows the inactive message.
    if (!isAppActiveForFinalization)
        pauseKey = QStringLiteral("works.finalization_paused_inactive");
    else if (thermal == ThermalState::serious || thermal == ThermalState::critical)
        pauseKey = QStringLiteral("works.finalization_paused_thermal");
    status.isPaused = pauseKey.has_value();
    status.message = pauseKey ? std::optional<QString>(localizedString(*pauseKey, m_store.currentUILanguage())) : std::nullopt;
    m_store.setImportFinalizationStatus(status);
    // Starts a worker only if no task is set. A pause is only published here; this method stops no
    // running task.
    if (!status.isPaused && !importFinalizationTask)
        startImportFinalizationWorker();
}

void PackageImports::persistPendingImportFinalizationIDs()
{
    // A job that is running still has to be redone after a quit.
    QStringList ids = importFinalizationJobsInFlight;
    for (const ImportFinalizationJob& job : std::as_const(pendingImportFinalizationJobs))
        ids.append(job.artworkId);
    if (ids.isEmpty())
        m_store.userDefaults.remove(settings_keys::importFinalizationPendingIDs);
    else
        m_store.userDefaults.setStringList(settings_keys::importFinalizationPendingIDs, ids);
}

}  // namespace quorvane
