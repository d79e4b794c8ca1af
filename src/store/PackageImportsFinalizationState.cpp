/*
 * Keeps the queue of import finalization jobs across quits and decides when its worker may start.
 * Waiting and in-flight artwork ids go into the defaults, and a resume turns them back into jobs,
 * publishes a status through the host and then evaluates the run state. The evaluation returns
 * early without a status, so the status has to be set first.
 */
#include "store/PackageImports.h"

#include "model/LocalizedStrings.h"
#include "platform/ProcessInfo.h"
#include "store/SettingsKeys.h"

namespace quorvane {

void PackageImports::evaluateImportFinalizationRunState()
{
    if (!m_host.importFinalizationStatus())
        return;
    ImportFinalizationStatus status = *m_host.importFinalizationStatus();
    const ThermalState thermal = ProcessInfo::shared().thermalState();
    std::optional<QString> pauseKey;
    // Inactivity is tested before heat, so an inactive app on a hot device shows the inactive
    // message.
    if (!isAppActiveForFinalization)
        pauseKey = QStringLiteral("works.finalization_paused_inactive");
    else if (thermal == ThermalState::serious || thermal == ThermalState::critical)
        pauseKey = QStringLiteral("works.finalization_paused_thermal");
    status.isPaused = pauseKey.has_value();
    status.message = pauseKey ? std::optional<QString>(localizedString(*pauseKey, m_host.currentUILanguage())) : std::nullopt;
    m_host.setImportFinalizationStatus(status);
    // A task that already exists is kept, so repeated calls never start a second worker from here.
    if (!status.isPaused && !importFinalizationTask)
        startImportFinalizationWorker();
}

void PackageImports::persistPendingImportFinalizationIDs()
{
    // A job that is running still has to be redone after a quit.
    QStringList ids = importFinalizationJobsInFlight;
    // In-flight ids come first: with A running and B, C waiting, the stored order is A, B, C.
    for (const ImportFinalizationJob& job : std::as_const(pendingImportFinalizationJobs))
        ids.append(job.artworkId);
    if (ids.isEmpty())
        m_host.defaults().remove(settings_keys::importFinalizationPendingIDs);
    else
        m_host.defaults().setStringList(settings_keys::importFinalizationPendingIDs, ids);
}

void PackageImports::resumePendingImportFinalization()
{
    const QStringList ids = m_host.defaults().stringListValue(settings_keys::importFinalizationPendingIDs).value_or(QStringList());
    if (ids.isEmpty())
        return;
    QSet<QString> present;
    for (const Artwork& a : m_host.snapshot().artworks.images)
        present.insert(a.id);
    QList<ImportFinalizationJob> kept;
    for (const QString& id : ids) {
        // Ids whose artwork has left the snapshot are dropped; the rest keep their stored order.
        if (present.contains(id))
            kept.append(ImportFinalizationJob{id});
    }
    if (kept.isEmpty()) {
        m_host.defaults().remove(settings_keys::importFinalizationPendingIDs);
        return;
    }
    pendingImportFinalizationJobs = kept;
    m_host.setImportFinalizationStatus(ImportFinalizationStatus{0, qint64(kept.size()), false, std::nullopt});
    evaluateImportFinalizationRunState();
}

void PackageImports::abandonAllWork()
{
    // The ids in the defaults are left as they are; only the state in memory is cleared.
    if (importFinalizationTask) {
        importFinalizationTask->cancel();
        importFinalizationTask.reset();
    }
    pendingImportFinalizationJobs.clear();
    importFinalizationJobsInFlight.clear();
    inFlightImportPackages.clear();
    inFlightImportPackageData.clear();
}

}  // namespace quorvane
