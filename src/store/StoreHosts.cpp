/*
 * Passes the calls of the render, thumbnail, import and export hosts on to one AppStore, most of
 * them one to one. Nothing is kept on this side, so a getter answers with what the store holds at
 * that moment. Some calls go past the store to its save scheduler or its imports object. Control
 * does more than pass through when a preview is published, when the project list is loaded and
 * when an imported package is adopted; there several store calls follow one another and their
 * order counts.
 */
#include "store/StoreHosts.h"

#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "store/SettingsKeys.h"

namespace quorvane {

// Hands out the store itself, so a caller that uses this as a Qt context gets the store's lifetime
// and thread, not those of this object.
QObject* StoreHosts::context()
{
    return &m_store;
}
const Project& StoreHosts::project() const
{
    return m_store.project();
}
// No copy is made here. A caller that needs the old contents across a later setSnapshot or
// mutateSnapshot has to copy them first.
const StudioSnapshot& StoreHosts::snapshot() const
{
    return m_store.snapshot();
}
const ExportOptions& StoreHosts::exportOptions() const
{
    return m_store.exportOptions();
}
QMap<QString, QString> StoreHosts::effectiveLabelOverrides(const QString& scope, const QString& locale) const
{
    return m_store.effectiveLabelOverrides(scope, locale);
}
std::shared_ptr<SnapshotRepository> StoreHosts::snapshotRepository() const
{
    return m_store.snapshotRepository;
}
std::shared_ptr<LabelOverrideRepository> StoreHosts::labelOverrides() const
{
    return m_store.labelOverrides;
}
std::shared_ptr<FilesMediaStore> StoreHosts::mediaStore() const
{
    return m_store.mediaStore;
}
void StoreHosts::showErrorToast(const QString& key)
{
    m_store.showErrorToast(key);
}

bool StoreHosts::isEditTitlesEnabled() const
{
    return m_store.isEditTitlesEnabled();
}
// Reads the flag the imports object keeps for finalization, so rendering and import finalization
// go by one value. `m_imports` must be set before the first call.
bool StoreHosts::isAppActive() const
{
    return m_store.m_imports->isAppActiveForFinalization;
}
void StoreHosts::setIsPdfRendering(bool rendering)
{
    m_store.setIsPdfRendering(rendering);
}
// The order shows to whoever reacts to the single setters: when the data arrives, the rendering
// flag is already down and the warnings are those of this result, not of the one before.
void StoreHosts::publishPdfPreview(const PdfRenderResult& result)
{
    m_store.setIsPdfRendering(false);
    m_store.setPdfWarnings(result.warnings);
    m_store.setPdfPreviewData(result.data);
}

std::shared_ptr<Clock> StoreHosts::timeSource() const
{
    return m_store.timeSource;
}
std::optional<QString> StoreHosts::worksInspectorArtworkID() const
{
    return m_store.worksInspectorArtworkID();
}
const QHash<QString, qint64>& StoreHosts::artworkPdfThumbVersionByID() const
{
    return m_store.artworkPdfThumbVersionByID();
}
// Takes the whole map, not one entry: to change a single ID, copy the current map, edit the copy
// and hand it back.
void StoreHosts::setArtworkPdfThumbVersionByID(const QHash<QString, qint64>& value)
{
    m_store.setArtworkPdfThumbVersionByID(value);
}
const QHash<QString, QString>& StoreHosts::artworkPdfThumbGeneratedSignatureByID() const
{
    return m_store.artworkPdfThumbGeneratedSignatureByID();
}
void StoreHosts::setArtworkPdfThumbGeneratedSignatureByID(const QHash<QString, QString>& value)
{
    m_store.setArtworkPdfThumbGeneratedSignatureByID(value);
}
const QHash<SaveSection, qint64>& StoreHosts::documentPdfThumbVersionBySection() const
{
    return m_store.documentPdfThumbVersionBySection();
}
void StoreHosts::setDocumentPdfThumbVersionBySection(const QHash<SaveSection, qint64>& value)
{
    m_store.setDocumentPdfThumbVersionBySection(value);
}
const QHash<SaveSection, QString>& StoreHosts::documentPdfThumbGeneratedSignatureBySection() const
{
    return m_store.documentPdfThumbGeneratedSignatureBySection();
}
void StoreHosts::setDocumentPdfThumbGeneratedSignatureBySection(const QHash<SaveSection, QString>& value)
{
    m_store.setDocumentPdfThumbGeneratedSignatureBySection(value);
}

UserDefaults& StoreHosts::defaults() const
{
    return m_store.defaults();
}
Instant StoreHosts::now() const
{
    return m_store.now();
}
QString StoreHosts::currentUILanguage() const
{
    return m_store.currentUILanguage();
}
qint64 StoreHosts::editingEpoch() const
{
    return m_store.editingEpoch;
}
void StoreHosts::setErrorToast(const std::optional<ToastMessage>& toast)
{
    m_store.setErrorToast(toast);
}
void StoreHosts::setIsImportingProjectPackage(bool importing)
{
    m_store.setIsImportingProjectPackage(importing);
}
const std::optional<ImportFinalizationStatus>& StoreHosts::importFinalizationStatus() const
{
    return m_store.importFinalizationStatus();
}
void StoreHosts::setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& status)
{
    m_store.setImportFinalizationStatus(status);
}
// Prefers freshly loaded data and falls back to the summaries the store already holds when the
// load gives no result. A load that succeeds with no projects is still a result, so it returns an
// empty list and does not fall back.
QList<ProjectSummary> StoreHosts::loadProjectList()
{
    if (const std::optional<AppStore::ProjectShellData> data = m_store.loadProjectShellData(true))
        return data->projects;
    return m_store.projectSummaries();
}
// Uses a static helper, so the open project plays no part: the result depends on the arguments,
// and `map` is open to writing by the helper.
QList<Document> StoreHosts::remapDocumentIDs(const QList<Document>& documents, QHash<QString, QString>& map,
                                             const QString& newProjectId) const
{
    return AppStore::remapDocumentIDs(documents, map, newProjectId);
}
QList<DocumentArtworkLink> StoreHosts::remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                                 const QHash<QString, QString>& artworkMap) const
{
    return AppStore::remapDocumentArtworkLinks(links, artworkMap);
}
void StoreHosts::announceProjectChange()
{
    m_store.announceProjectChange();
}
bool StoreHosts::isPlaceholderProject() const
{
    return m_store.isPlaceholderProject;
}
// A plain write to the store's member, unlike the neighbours that go through a setter.
void StoreHosts::setIsPlaceholderProject(bool placeholder)
{
    m_store.isPlaceholderProject = placeholder;
}
void StoreHosts::setProject(const Project& project)
{
    m_store.setProject(project);
}
void StoreHosts::setSnapshot(const StudioSnapshot& snapshot)
{
    m_store.setSnapshot(snapshot);
}
void StoreHosts::mutateSnapshot(const std::function<void(StudioSnapshot&)>& change)
{
    m_store.mutateSnapshot(change);
}
void StoreHosts::normalizeSnapshot()
{
    m_store.normalizeSnapshot();
}
// The scheduler's second argument is fixed to true here, so a host chooses the section and nothing
// else.
void StoreHosts::scheduleSave(SaveSection section)
{
    m_store.m_saves->scheduleSave(section, true);
}
void StoreHosts::clearAutosaveBadgePrimedSections(const QString& projectId)
{
    m_store.m_saves->clearAutosaveBadgePrimedSections(projectId);
}

// Works in three stages: the values in memory, then their copies in the user defaults, then the
// project shell and the list of projects.
void StoreHosts::adoptImportedPackage(const ImportedProjectPackage& package)
{
    AppStore& store = m_store;
    // The package's backup bookkeeping becomes this machine's.
    store.setLastProjectDataExportAt(package.lastProjectDataExportAt);
    store.setLastProjectDataImportAt(package.lastProjectDataImportAt);
    BackupReminderState reminder = BackupReminderState::fromDataFile(package.backupReminder);
    // The reminder's own export time wins; the package's fills the gap. A package with an export
    // time but no reminder block thus gets default reminder settings with that time, and when
    // neither has one the field stays unset.
    if (!reminder.lastExportAt)
        reminder.lastExportAt = package.lastProjectDataExportAt;
    store.setBackupReminderState(reminder);
    // A missing time removes the key, otherwise the value of an earlier import or export would
    // stay in the defaults. The number counts seconds from 1970, whereas
    // BackupReminderState::encoded counts from Instant's reference point, so the two are not
    // interchangeable.
    const auto storeTime = [&](const QString& key, const std::optional<Instant>& time) {
        if (time)
            store.userDefaults.setDouble(key, time->secondsSince1970());
        else
            store.userDefaults.remove(key);
    };
    storeTime(settings_keys::lastProjectDataExportAt, package.lastProjectDataExportAt);
    storeTime(settings_keys::lastProjectDataImportAt, package.lastProjectDataImportAt);
    // Takes no argument and so relies on the state set above; it has to follow
    // setBackupReminderState.
    store.persistBackupReminderState();

    // The stored setting and the flag in memory change together, so the shell is closed now and
    // recorded as completed.
    store.userDefaults.setBool(settings_keys::projectShellCompleted, true);
    store.setIsProjectShellActive(false);
    // Marked before the refresh below, so that the summaries are not taken from a cache filled
    // before the import.
    store.projectShellCacheDirty = true;
    store.refreshProjectSummaries(true);
}

const std::optional<Instant>& StoreHosts::lastProjectDataExportAt() const
{
    return m_store.lastProjectDataExportAt();
}
const std::optional<Instant>& StoreHosts::lastProjectDataImportAt() const
{
    return m_store.lastProjectDataImportAt();
}
const BackupReminderState& StoreHosts::backupReminderState() const
{
    return m_store.backupReminderState();
}

}  // namespace quorvane
