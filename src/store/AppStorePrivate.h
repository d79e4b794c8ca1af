#pragma once

// The store's private part: its plain state, the services it owns, and the host side of
// each service's interface (what a service may read and change of the store). Included
// by the store's own definitions only.

#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "store/CurrentProject.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "store/Thumbnails.h"
#include "store/WebCVImports.h"

#include "model/TextStats.h"
#include "platform/Clock.h"

#include <QMetaObject>

namespace quorvane {

struct AppStore::Private final : SaveScheduler::Host,
                                 CurrentProject::Host,
                                 BackupReminders::Host,
                                 WebCVImports::Host,
                                 RenderHost,
                                 ThumbnailHost,
                                 ImportHost,
                                 ExportHost {
    explicit Private(AppStore& store) : q(store) {}

    AppStore& q;
    CurrentProject projects{*this};
    BackupReminders backups{*this};
    WebCVImports webCV{*this};

    // Settings: the section titles' switch is settled once per launch.
    bool hasHydratedEditTitlesAvailability = false;

    // Artwork import sessions.
    bool artworkImportSessionHasMutations = false;
    qint64 artworkImportSessionSignificantChangeCount = 0;
    QList<OversizedImageNotice> artworkImportSessionOversizedNotices;
    qint64 runningImagePreparations = 0;
    // Images that running adds have accepted and not yet put into the snapshot, by project:
    // they count against the artwork limit of every later add to that project.
    QHash<QString, qint64> reservedArtworkSlots;
    const ArtworkValidationPolicy validationPolicy{};

    // Observer registrations (null until registered).
    std::optional<QMetaObject::Connection> localeDidChangeObserver;
    std::optional<QMetaObject::Connection> memoryWarningObserver;
    std::optional<QMetaObject::Connection> lowPowerObserver;
    std::optional<QMetaObject::Connection> thermalObserver;
    std::optional<QMetaObject::Connection> didBecomeActiveObserver;
    std::optional<QMetaObject::Connection> willResignActiveObserver;
    std::optional<QMetaObject::Connection> willTerminateObserver;

    // AppStore_Observers.cpp: the application's and the system's notices.
    void registerLocaleAndMemoryObservers();
    void registerAppStateObservers();
    void handleMemoryWarning();
    void handleLocaleChange();
    // Writes pending saves when the program quits (any road: window, menu, signal).
    void handleApplicationWillTerminate();

    // AppStore_CVEditing.cpp: publishes a CV section's new entries as one counted, saved edit
    // (inside the caller's change batch).
    void commitCvEntries(const QList<CVEntry>& entries, CVSectionKey key);

    // AppStore_Resets.cpp. The shared core of deleteAllData and developerReset; false when
    // it stopped on an error.
    bool resetAllDataAndSettings();
    void publishPlaceholder(const QString& locale);
    void showSuccessMessage(const QString& text, std::optional<ToastAction> action = std::nullopt);

    // The change batch: depth, and what it holds back until the outermost one ends.
    int batchDepth = 0;
    QList<FieldSignal> heldFieldSignals;
    QStringList heldChangedArtworkIDs;
    QList<SaveSection> heldChangedSections;
    // Expires when the store's tear-down begins; checked off the main thread.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);

    // --- ServiceHost: shared by the hosts
    QObject* context() override { return &q; }
    const Project& project() const override { return q.m_project; }
    const StudioSnapshot& snapshot() const override { return q.m_snapshot; }
    bool isPlaceholderProject() const override { return projects.isPlaceholder(); }
    const std::shared_ptr<SnapshotRepository>& repository() const override { return q.snapshotRepository; }
    const std::shared_ptr<LabelOverrideRepository>& labelOverrides() const override { return q.labelOverrides; }
    const std::shared_ptr<FilesMediaStore>& media() const override { return q.mediaStore; }
    UserDefaults& defaults() const override { return q.userDefaults; }
    Instant now() const override { return q.now(); }
    const std::shared_ptr<quorvane::Clock>& time() const override { return q.timeSource; }
    const ExportOptions& exportOptions() const override { return q.m_exportOptions; }
    QMap<QString, QString> effectiveLabelOverrides(const QString& scope, const QString& locale) const override
    {
        return q.effectiveLabelOverrides(scope, locale);
    }
    const std::optional<QString>& webCVImportTargetID() const override { return q.m_webCVImportTargetID; }
    const std::optional<Instant>& lastProjectDataExportAt() const override { return q.m_lastProjectDataExportAt; }
    const BackupReminderState& backupReminderState() const override { return q.m_backupReminderState; }
    void announceProjectChange() override { q.announceProjectChange(); }
    void publishProject(const Project& project) override { q.setProject(project); }
    void publishSnapshot(const StudioSnapshot& snapshot) override { q.setSnapshot(snapshot); }
    void editSnapshot(const std::function<void(StudioSnapshot&)>& change) override { q.mutateSnapshot(change); }
    void projectListChanged() override { projects.markProjectListChanged(); }
    void setIsSaveWaiting(bool waiting) override { q.setIsSaveWaiting(waiting); }
    QString describeError(const std::exception_ptr& error) const override { return q.describeError(error); }
    void showErrorMessage(const QString& text) override { q.showErrorMessage(text); }
    void showErrorToast(const QString& key) override { q.showErrorToast(key); }

    // --- SaveScheduler::Host
    void beginChangeBatch() override { ++batchDepth; }
    void endChangeBatch() override { q.endChangeBatch(); }
    void setIsSaving(bool saving) override { q.setIsSaving(saving); }
    const QHash<SaveSection, bool>& savedFlags() const override { return q.m_savedFlags; }
    void setSavedFlags(const QHash<SaveSection, bool>& flags) override { q.setSavedFlags(flags); }
    const QSet<SaveSection>& autosaveBadgePrimedSections() const override { return q.m_autosaveBadgePrimedSections; }
    void setAutosaveBadgePrimedSections(const QSet<SaveSection>& sections) override
    {
        q.setAutosaveBadgePrimedSections(sections);
    }
    void sectionWillBeWritten(SaveSection section) override { q.m_renders->invalidateSectionRenderCache(section); }
    void refreshDocumentThumbnail(SaveSection section, const QString& reason) override
    {
        q.m_thumbs->enqueueDocumentThumbnailRefresh(section, reason);
    }

    // --- CurrentProject::Host
    bool isProjectShellActive() const override { return q.m_isProjectShellActive; }
    void setIsProjectShellActive(bool active) override { q.setIsProjectShellActive(active); }
    const QList<ProjectSummary>& projectSummaries() const override { return q.m_projectSummaries; }
    void setProjectSummaries(const QList<ProjectSummary>& summaries) override { q.setProjectSummaries(summaries); }
    void clearErrorToast() override { q.setErrorToast(std::nullopt); }
    void flushPendingSaves(bool force) override { q.m_saves->flushPendingSaves(force); }
    void seedSavedSectionFingerprints() override { q.m_saves->seedSavedSectionFingerprints(); }
    void projectOpened() override;
    // Settles the section titles' switch from the stored titles, once per launch.
    void hydrateEditTitlesAvailability();

    // --- BackupReminders::Host
    bool isImportingProjectPackage() const override { return q.m_isImportingProjectPackage; }
    qint64 completePortfolioExportCount() const override { return q.m_completePortfolioExportCount; }
    void setCompletePortfolioExportCount(qint64 count) override { q.setCompletePortfolioExportCount(count); }
    void setLastProjectDataExportAt(const std::optional<Instant>& at) override { q.setLastProjectDataExportAt(at); }
    void setLastProjectDataImportAt(const std::optional<Instant>& at) override { q.setLastProjectDataImportAt(at); }
    void setBackupReminderState(const BackupReminderState& state) override { q.setBackupReminderState(state); }
    const std::optional<BackupReminderLevel>& activeBackupReminderLevel() const override
    {
        return q.m_activeBackupReminderLevel;
    }
    void setActiveBackupReminderLevel(const std::optional<BackupReminderLevel>& level) override
    {
        q.setActiveBackupReminderLevel(level);
    }
    bool showBackupReminderSheet() const override { return q.m_showBackupReminderSheet; }
    void setShowBackupReminderSheet(bool show) override { q.setShowBackupReminderSheet(show); }
    void showSuccessToast(const QString& key) override { q.showSuccessToast(key); }

    // --- WebCVImports::Host
    SaveScheduler& saves() override { return *q.m_saves; }
    void setWebCVImportTargetID(const std::optional<QString>& id) override { q.setWebCVImportTargetID(id); }
    void adoptImportedSection(SaveSection section, const WebCVPersistenceContext& result) override;

    // --- RenderHost
    bool isEditTitlesEnabled() const override { return q.m_isEditTitlesEnabled; }
    bool isAppActive() const override { return q.m_imports->isAppActiveForFinalization; }
    void setIsPdfRendering(bool rendering) override { q.setIsPdfRendering(rendering); }
    void publishPdfPreview(const PdfRenderResult& result) override;

    // --- ThumbnailHost
    std::optional<QString> worksInspectorArtworkID() const override { return q.m_worksInspectorArtworkID; }
    const QHash<QString, qint64>& artworkPdfThumbVersionByID() const override { return q.m_artworkPdfThumbVersionByID; }
    void setArtworkPdfThumbVersionByID(const QHash<QString, qint64>& value) override
    {
        q.setArtworkPdfThumbVersionByID(value);
    }
    const QHash<QString, QString>& artworkPdfThumbGeneratedSignatureByID() const override
    {
        return q.m_artworkPdfThumbGeneratedSignatureByID;
    }
    void setArtworkPdfThumbGeneratedSignatureByID(const QHash<QString, QString>& value) override
    {
        q.setArtworkPdfThumbGeneratedSignatureByID(value);
    }
    const QHash<SaveSection, qint64>& documentPdfThumbVersionBySection() const override
    {
        return q.m_documentPdfThumbVersionBySection;
    }
    void setDocumentPdfThumbVersionBySection(const QHash<SaveSection, qint64>& value) override
    {
        q.setDocumentPdfThumbVersionBySection(value);
    }
    const QHash<SaveSection, QString>& documentPdfThumbGeneratedSignatureBySection() const override
    {
        return q.m_documentPdfThumbGeneratedSignatureBySection;
    }
    void setDocumentPdfThumbGeneratedSignatureBySection(const QHash<SaveSection, QString>& value) override
    {
        q.setDocumentPdfThumbGeneratedSignatureBySection(value);
    }

    // --- ImportHost
    QString currentUILanguage() const override { return q.currentUILanguage(); }
    qint64 editingEpoch() const override { return q.editingEpoch; }
    void setErrorToast(const std::optional<ToastMessage>& toast) override { q.setErrorToast(toast); }
    void setIsImportingProjectPackage(bool importing) override { q.setIsImportingProjectPackage(importing); }
    const std::optional<ImportFinalizationStatus>& importFinalizationStatus() const override
    {
        return q.m_importFinalizationStatus;
    }
    void setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& status) override
    {
        q.setImportFinalizationStatus(status);
    }
    QList<ProjectSummary> loadProjectList() override;
    void setIsPlaceholderProject(bool placeholder) override { projects.setPlaceholder(placeholder); }
    void normalizeSnapshot() override { projects.normalizeSnapshot(); }
    void scheduleSave(SaveSection section) override { q.m_saves->scheduleSave(section, true); }
    void clearAutosaveBadgePrimedSections(const QString& projectId) override
    {
        q.m_saves->clearAutosaveBadgePrimedSections(projectId);
    }
    void adoptImportedPackage(const ImportedProjectPackage& package) override;

    // --- ExportHost
    const std::optional<Instant>& lastProjectDataImportAt() const override { return q.m_lastProjectDataImportAt; }
};

}  // namespace quorvane
