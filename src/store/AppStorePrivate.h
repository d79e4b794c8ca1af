#pragma once

// The store's private part: its plain state, the services it owns, and the host side of
// each service's interface (what a service may read and change of the store). Included
// by the store's own definitions only.

#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "store/CurrentProject.h"
#include "store/LabelOverrideTable.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "store/Thumbnails.h"
#include "store/WebCVImports.h"

#include "model/TextStats.h"
#include "platform/Clock.h"
#include "storage/SnapshotRepository.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace quorvane {

struct ImageImportRun;

struct AppStore::Private final : SaveScheduler::Host,
                                 CurrentProject::Host,
                                 BackupReminders::Host,
                                 WebCVImports::Host,
                                 RenderHost,
                                 ThumbnailHost,
                                 ImportHost,
                                 ExportHost {
    Private(AppStore& store, std::shared_ptr<SnapshotRepository> repository,
            std::shared_ptr<LabelOverrideRepository> labelOverrides, std::shared_ptr<FilesMediaStore> media,
            UserDefaults& defaults, std::shared_ptr<quorvane::Clock> time)
        : q(store),
          m_repository(std::move(repository)),
          m_labelOverrides(std::move(labelOverrides)),
          m_media(std::move(media)),
          m_defaults(defaults),
          m_time(time ? std::move(time) : quorvane::Clock::system())
    {
    }

    AppStore& q;
    // Shared with the services.
    const std::shared_ptr<SnapshotRepository> m_repository;
    const std::shared_ptr<LabelOverrideRepository> m_labelOverrides;
    const std::shared_ptr<FilesMediaStore> m_media;
    UserDefaults& m_defaults;
    const std::shared_ptr<quorvane::Clock> m_time;  // never null
    // Bumped by every reset and project switch seen by a running preparation: a result
    // prepared under an older epoch is dropped with its files.
    qint64 m_editingEpoch = 0;
    // While a wipe waits for its turn, results that would change the store or place a file
    // wait for its outcome: a wipe that goes through drops them, a refused one lets them on.
    bool m_wipeWaits = false;
    QList<std::function<void()>> m_afterWipe;
    void afterWipeWait(std::function<void()> run);
    void endWipeWait();
    // A duplicate copies and writes beside the save queue. A wipe holds the lock for its whole
    // work, so it never runs beside a copy; a copy that comes after a wipe writes nothing.
    struct ProjectCopies {
        std::mutex mutex;
        std::atomic<qint64> wipes = 0;  // changed under the lock
    };
    const std::shared_ptr<ProjectCopies> m_copies = std::make_shared<ProjectCopies>();

    // --- The editing road: every change of the snapshot goes through mutateSnapshot (or
    // publishSnapshot), inside a ChangeBatch that holds the notifications back until the
    // outermost batch ends: each changed field's signal once, each changed artwork and
    // section once.
    using FieldSignal = void (AppStore::*)();
    template <class T>
    bool assign(T& field, const T& value, FieldSignal changedSignal)
    {
        if (field == value)
            return false;
        field = value;
        emitChanged(changedSignal);
        return true;
    }
    void emitChanged(FieldSignal changedSignal);
    void mutateSnapshot(const std::function<void(StudioSnapshot&)>& change);
    void recordSignificantChanges(qint64 count);
    bool storeLongText(const QString& typed, SaveSection section, QString StudioSnapshot::*field);
    // The project statement set to a text already as stored (cleaned or reused), and saved.
    void storeProjectStatement(const QString& text);
    // The same, shown and counted but not saved; its first text also includes it in the export.
    void showProjectStatement(const QString& text);
    // A real change of the artwork is published, counted, saved, and asks for a new
    // thumbnail when the artwork has an image.
    void editArtwork(const QString& id, const std::function<void(Artwork&)>& edit, const QString& reason);

    // The setters' after-write actions (AppStore_Settings.cpp, AppStore_State.cpp).
    void projectDidSet(const Project& oldValue);
    // Reads again which sections of the open project have a change not stored yet, after the
    // save scheduler or the open project changed.
    void followUnwrittenSections();
    void uiLanguageDidSet();
    void themeModeDidSet();
    void isEditTitlesEnabledDidSet(bool oldValue);
    void exportOptionsDidSet(const ExportOptions& oldValue);
    void persistExportOptions(const ExportOptions& options);

    // AppStore_Toasts.cpp
    void showErrorToastWithAction(const QString& key, std::optional<ToastAction> action,
                                  const QVariantList& arguments = {});
    // Shows `toast`. An answer to the artist replaces any message on screen, and one it
    // covers waits behind it; any other message waits while an answer is on screen, except
    // a failure, which a success gives way to.
    void postToast(const ToastMessage& toast, bool answer);
    // The message on screen goes; the first one waiting shows.
    void dismissToast();

    // AppStore_Text.cpp. A replacement of the section's linked asset is first announced (the
    // CV's screens commit their working copy), then made a change of the save list (see
    // SaveScheduler::changeLink).
    void announceLinkChange(SaveSection section);
    // The CV's screens start afresh with the project's CV.
    void publishCVLinkChange(SaveSection section);
    // Links the section to a new asset owned by the open project, holding `content` (or the
    // CV of `json`), as the section shows `shown`.
    void createOwnTextAsset(SaveSection section, const QString& title, const QString& content,
                            const std::optional<QString>& json, const SharedText& shown);
    struct TextAssetLinks;
    // Runs `read` (which must not throw) on the save queue, behind every write accepted
    // before; `arrive` gets its answer on the interface thread unless the store is gone.
    template <class T>
    void readBehindSaves(std::function<T()> read, std::function<void(const T&)> arrive);
    // The reuse lists last read for the open project, by section (the CV's apart), and
    // the reads under way (2: asked again meanwhile, read once more when it is back).
    void readReuseList(SaveSection section);
    QHash<SaveSection, QList<ReusableTextAsset>> m_reusableTexts;
    QList<ReusableCVAsset> m_reusableCVs;
    QHash<SaveSection, int> m_reuseListReads;
    void setTextShared(SaveSection section, bool shared) override;

    // Reads that only feed a screen run off the interface thread. `arrive` gets the value
    // on the main thread, unless another project opened meanwhile or a later read of the
    // same `key` was started (their answers could cross).
    template <class T>
    void readForScreen(const QString& key, std::function<std::optional<T>()> read,
                       std::function<void(const T&)> arrive)
    {
        const qint64 ticket = ++m_screenReadTickets[key];
        Task<std::optional<T>>::run(TaskPriority::userInitiated,
                                    [read = std::move(read)](const CancellationFlag&) { return read(); })
            .then(&q, [this, key, ticket, opened = m_projectOpenings, arrive = std::move(arrive)](
                          const std::optional<T>& value) {
                if (value && opened == m_projectOpenings && ticket == m_screenReadTickets.value(key))
                    arrive(*value);
            });
    }
    // Bumped whenever another project becomes the open one.
    qint64 m_projectOpenings = 0;
    QHash<QString, qint64> m_screenReadTickets;
    // The answers of the screen reads (the text sharing of the open project only).
    QHash<SaveSection, bool> m_textSharedBySection;

    // AppStore_Library.cpp: the library's figures as last known. Every read of them runs
    // behind the queued saves and takes a ticket in that order; an answer older than the
    // one known is dropped. One read runs at a time; asks meanwhile make one more.
    std::optional<LibraryKPIOverview> m_libraryStatistics;
    qint64 m_libraryReadTickets = 0;
    qint64 m_libraryAnsweredTicket = 0;
    bool m_libraryReadRunning = false;
    bool m_libraryReadAgain = false;
    void readLibraryStatistics();
    // The wipe (editing epoch) under which the library last listed each artwork: one listed
    // before a "Delete all data" is gone, whatever a list read then still shows of it.
    QHash<QString, qint64> m_listedArtworkEpochs;

    // AppStore_Links.cpp: document-artwork links and artwork order.
    qint64 linkArtworksToDocument(const QStringList& artworkIds, const std::optional<QString>& documentId);
    bool linkArtworkToDocument(const QString& artworkId, const std::optional<QString>& documentId);
    void normalizeDocumentArtworkLinkPositions();

    // AppStore_Artworks.cpp
    void enqueueThumbnailRefreshForAllArtworks(const QString& reason);

    // AppStore_ImageImport.cpp: adding and replacing images. Preparation runs off the main
    // thread, two images at a time.
    void continueArtworkImport(const std::shared_ptr<ImageImportRun>& run);
    void finishArtworkImport(const std::shared_ptr<ImageImportRun>& run);
    void applyFinishedArtworkImport(ImageImportRun& run);
    Artwork importedArtworkRecord(const StagedImageFiles& staged, qint64 sourceDataCount) const;
    void applyReplacedImage(qsizetype index, const StagedImageFiles& staged, qint64 sourceDataCount);
    // The replaced image's files are in place (`committed`), or the record goes back to
    // `previous`, the image still on disk.
    // Without a failure the staged files are in place.
    void finishReplacedImage(const Artwork& previous, const std::exception_ptr& failure);
    struct ImageImportSteps;

    // The published fields' storage (getters and setters on the store, AppStore_Fields.cpp).
    Project m_project;
    StudioSnapshot m_snapshot;
    std::optional<QString> m_uiLanguage;
    ThemeMode m_themeMode = ThemeMode::dark;
    bool m_isEditTitlesEnabled = false;
    ExportOptions m_exportOptions;
    bool m_isSaving = false;
    bool m_isSaveWaiting = false;
    QHash<SaveSection, bool> m_savedFlags;
    QSet<SaveSection> m_autosaveBadgePrimedSections;
    QSet<SaveSection> m_unwrittenSections;
    QSet<SaveSection> m_keptOutSections;
    std::optional<QString> m_webCVImportTargetID;
    std::optional<QString> m_lastErrorMessage;
    std::optional<ToastMessage> m_errorToast;
    bool m_errorToastAnswers = false;  // the message on screen answers what the artist asked
    QList<ToastMessage> m_toastsWaiting;  // in the order they are shown once it is dismissed
    QString m_imageSizeWarning;
    QList<OversizedImageNotice> m_oversizedImageNotices;
    bool m_showOversizedImagesHelper = false;
    QList<ProjectSummary> m_projectSummaries;
    bool m_isProjectShellActive = true;
    bool m_isOnboardingCompleted = false;
    bool m_isOnboardingNavigationRevealed = false;
    bool m_pendingProjectImportRequest = false;
    bool m_isStudioProfileFlowActive = false;
    qint64 m_completePortfolioExportCount = 0;
    std::optional<Instant> m_lastProjectDataExportAt;
    std::optional<Instant> m_lastProjectDataImportAt;
    BackupReminderState m_backupReminderState;
    std::optional<BackupReminderLevel> m_activeBackupReminderLevel;
    bool m_showBackupReminderSheet = false;
    std::optional<CVAddDialogMode> m_cvAddDialogMode;
    std::optional<QString> m_worksInspectorArtworkID;
    SaveSection m_activeStatementSection = SaveSection::statement;
    std::optional<QByteArray> m_pdfPreviewData;
    QList<PdfWarning> m_pdfWarnings;
    QString m_pdfCharactersWithoutFont;
    bool m_isPdfRendering = false;
    QHash<QString, qint64> m_artworkPdfThumbVersionByID;
    QHash<QString, QString> m_artworkPdfThumbGeneratedSignatureByID;
    QHash<SaveSection, qint64> m_documentPdfThumbVersionBySection;
    QHash<SaveSection, QString> m_documentPdfThumbGeneratedSignatureBySection;
    std::optional<ImportFinalizationStatus> m_importFinalizationStatus;
    bool m_isImportingProjectPackage = false;
    bool m_isWaitingForStorage = false;
    bool m_isWaitingForOtherProgram = false;
    bool m_isImportWaitingForOtherProgram = false;

    CurrentProject projects{*this};
    BackupReminders backups{*this};
    WebCVImports webCV{*this};
    const std::unique_ptr<SaveScheduler> m_saves = std::make_unique<SaveScheduler>(*this);
    const std::unique_ptr<RenderService> m_renders = std::make_unique<RenderService>(*this);
    const std::unique_ptr<Thumbnails> m_thumbs = std::make_unique<Thumbnails>(*this, *m_renders);
    const std::unique_ptr<PackageImports> m_imports = std::make_unique<PackageImports>(*this, *m_renders);
    const std::unique_ptr<PackageExports> m_exports = std::make_unique<PackageExports>(*this);

    // Settings: the section titles' switch is settled once per launch.
    bool hasHydratedEditTitlesAvailability = false;

    // AppStore_Labels.cpp. The label overrides as the user last set them: read with each
    // opened project, changed at once by an edit and written behind the queued saves.
    LabelOverrideTable m_labels;

    // Artwork import sessions.
    bool artworkImportSessionHasMutations = false;
    // The artworks the session made: every field of each is the artist's.
    QStringList artworkImportSessionCreated;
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

    // An action the artist waits for (opening, creating, copying or deleting a project,
    // deleting all data) answers soon beside another program's lock: while the budget
    // lives, the action and the saves it waits behind wait for the lock this long in all;
    // then it is refused with nothing changed, and the saves go again later.
    static constexpr int kActionLockWaitMs = 2000;
    [[nodiscard]] std::shared_ptr<LockWaitBudget> actionLockWait() const
    {
        return std::make_shared<LockWaitBudget>(m_repository, kActionLockWaitMs);
    }

    // AppStore_Resets.cpp. The shared core of deleteAllData and developerReset; false when
    // it stopped on an error.
    bool resetAllDataAndSettings();
    void publishPlaceholder(const QString& locale);
    // An operation that writes the open project outside its section saves, or removes it,
    // waits for a package import's write under way; false when the project it was asked
    // for went with a failed import.
    bool afterImportWrite();
    void showSuccessMessage(const InterfaceText& text, std::optional<ToastAction> action = std::nullopt);

    // The change batch: depth, and what it holds back until the outermost one ends.
    int batchDepth = 0;
    QList<FieldSignal> heldFieldSignals;
    QStringList heldChangedArtworkIDs;
    QList<SaveSection> heldChangedSections;
    // Expires when the store's tear-down begins; checked off the main thread.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);

    // --- ServiceHost: shared by the hosts
    QObject* context() override { return &q; }
    const Project& project() const override { return m_project; }
    const StudioSnapshot& snapshot() const override { return m_snapshot; }
    bool isPlaceholderProject() const override { return projects.isPlaceholder(); }
    const std::shared_ptr<SnapshotRepository>& repository() const override { return m_repository; }
    const std::shared_ptr<LabelOverrideRepository>& labelOverrides() const override { return m_labelOverrides; }
    const std::shared_ptr<FilesMediaStore>& media() const override { return m_media; }
    UserDefaults& defaults() const override { return m_defaults; }
    Instant now() const override { return q.now(); }
    const std::shared_ptr<quorvane::Clock>& time() const override { return m_time; }
    const ExportOptions& exportOptions() const override { return m_exportOptions; }
    QMap<QString, QString> effectiveLabelOverrides(const QString& scope, const QString& locale) const override
    {
        return q.effectiveLabelOverrides(scope, locale);
    }
    QList<LabelOverrideEntry> labelOverrideEntries() const override { return m_labels.entries(); }
    void adoptStoredLabelOverrides(const QList<LabelOverrideEntry>& stored) override;
    const std::optional<QString>& webCVImportTargetID() const override { return m_webCVImportTargetID; }
    const std::optional<Instant>& lastProjectDataExportAt() const override { return m_lastProjectDataExportAt; }
    const BackupReminderState& backupReminderState() const override { return m_backupReminderState; }
    void announceProjectChange() override { Q_EMIT q.currentProjectWillChange(m_project.id); }
    void publishProject(const Project& project) override { q.setProject(project); }
    // Publishes a new snapshot with its finer notifications; nothing when it is equal.
    void publishSnapshot(const StudioSnapshot& next) override;
    void editSnapshot(const std::function<void(StudioSnapshot&)>& change) override { mutateSnapshot(change); }
    void projectListChanged() override { projects.markProjectListChanged(); }
    void setIsSaveWaiting(bool waiting) override
    {
        q.setIsSaveWaiting(waiting);
        followUnwrittenSections();
    }
    QString describeError(const std::exception_ptr& error) const override { return q.describeError(error); }
    InterfaceText describeRefusal(const std::exception_ptr& error) const override;
    void showErrorMessage(const InterfaceText& text) override { q.showErrorMessage(text); }
    void showRefusal(const InterfaceText& text) override { q.showRefusal(text); }
    void showRefusalToast(const QString& key) override;
    void showErrorToast(const QString& key) override { q.showErrorToast(key); }

    // --- SaveScheduler::Host
    void beginChangeBatch() override { ++batchDepth; }
    void endChangeBatch() override;
    void setIsSaving(bool saving) override
    {
        q.setIsSaving(saving);
        followUnwrittenSections();
    }
    const QHash<SaveSection, bool>& savedFlags() const override { return m_savedFlags; }
    void setSavedFlags(const QHash<SaveSection, bool>& flags) override { q.setSavedFlags(flags); }
    const QSet<SaveSection>& autosaveBadgePrimedSections() const override { return m_autosaveBadgePrimedSections; }
    void setAutosaveBadgePrimedSections(const QSet<SaveSection>& sections) override
    {
        q.setAutosaveBadgePrimedSections(sections);
    }
    void sectionWillBeWritten(SaveSection section) override { m_renders->invalidateSectionRenderCache(section); }
    // Said at once, also inside a change batch: the wait is what it reports.
    void setIsWaitingForStorage(bool waiting) override
    {
        if (m_isWaitingForStorage == waiting)
            return;
        m_isWaitingForStorage = waiting;
        Q_EMIT q.isWaitingForStorageChanged();
    }
    void setIsWaitingForOtherProgram(bool waiting, bool forImport) override
    {
        if (m_isWaitingForOtherProgram == waiting)
            return;
        m_isWaitingForOtherProgram = waiting;
        m_isImportWaitingForOtherProgram = waiting && forImport;
        Q_EMIT q.isWaitingForOtherProgramChanged();
    }
    void withdrawErrorMessage(const InterfaceText& text) override
    {
        m_toastsWaiting.removeIf([&](const ToastMessage& waiting) { return waiting.text == text; });
        if (m_errorToast && !m_errorToastAnswers && m_errorToast->text == text)
            dismissToast();
    }
    void refreshDocumentThumbnail(SaveSection section, const QString& reason) override
    {
        m_thumbs->enqueueDocumentThumbnailRefresh(section, reason);
    }

    // --- CurrentProject::Host
    bool isProjectShellActive() const override { return m_isProjectShellActive; }
    void setIsProjectShellActive(bool active) override { q.setIsProjectShellActive(active); }
    const QList<ProjectSummary>& projectSummaries() const override { return m_projectSummaries; }
    void setProjectSummaries(const QList<ProjectSummary>& summaries) override { q.setProjectSummaries(summaries); }
    void clearErrorToast() override { q.setErrorToast(std::nullopt); }
    void flushPendingSaves(bool force) override { m_saves->flushPendingSaves(force); }
    void waitBehindSaves(const std::function<void()>& work, bool painting) override
    {
        m_saves->waitBehindSaves(work, painting);
    }
    void projectOpened() override;
    void afterQueuedSaves(std::function<void()> work) override { m_saves->afterQueuedSaves(std::move(work)); }
    qint64 beginLibraryRead() override { return ++m_libraryReadTickets; }
    void libraryRead(qint64 ticket, const std::optional<LibraryKPIOverview>& figures) override;
    // Settles the section titles' switch from the stored titles, once per launch.
    void hydrateEditTitlesAvailability();

    // --- BackupReminders::Host
    bool isImportingProjectPackage() const override { return m_isImportingProjectPackage; }
    qint64 completePortfolioExportCount() const override { return m_completePortfolioExportCount; }
    void setCompletePortfolioExportCount(qint64 count) override { q.setCompletePortfolioExportCount(count); }
    void setLastProjectDataExportAt(const std::optional<Instant>& at) override { q.setLastProjectDataExportAt(at); }
    void setLastProjectDataImportAt(const std::optional<Instant>& at) override { q.setLastProjectDataImportAt(at); }
    void setBackupReminderState(const BackupReminderState& state) override { q.setBackupReminderState(state); }
    const std::optional<BackupReminderLevel>& activeBackupReminderLevel() const override
    {
        return m_activeBackupReminderLevel;
    }
    void setActiveBackupReminderLevel(const std::optional<BackupReminderLevel>& level) override
    {
        q.setActiveBackupReminderLevel(level);
    }
    bool showBackupReminderSheet() const override { return m_showBackupReminderSheet; }
    void setShowBackupReminderSheet(bool show) override { q.setShowBackupReminderSheet(show); }
    void showSuccessToast(const QString& key) override { q.showSuccessToast(key); }

    // --- WebCVImports::Host
    SaveScheduler& saves() override { return *m_saves; }
    void setWebCVImportTargetID(const std::optional<QString>& id) override { q.setWebCVImportTargetID(id); }
    void adoptImportedSection(SaveSection section, const WebCVPersistenceContext& result) override;

    // --- RenderHost
    bool isEditTitlesEnabled() const override { return m_isEditTitlesEnabled; }
    bool isAppActive() const override { return m_imports->isAppActive(); }
    void setIsPdfRendering(bool rendering) override { q.setIsPdfRendering(rendering); }
    void publishPdfPreview(const PdfRenderResult& result) override;

    // --- ThumbnailHost
    std::optional<QString> worksInspectorArtworkID() const override { return m_worksInspectorArtworkID; }
    const QHash<QString, qint64>& artworkPdfThumbVersionByID() const override { return m_artworkPdfThumbVersionByID; }
    void setArtworkPdfThumbVersionByID(const QHash<QString, qint64>& value) override
    {
        q.setArtworkPdfThumbVersionByID(value);
    }
    const QHash<QString, QString>& artworkPdfThumbGeneratedSignatureByID() const override
    {
        return m_artworkPdfThumbGeneratedSignatureByID;
    }
    void setArtworkPdfThumbGeneratedSignatureByID(const QHash<QString, QString>& value) override
    {
        q.setArtworkPdfThumbGeneratedSignatureByID(value);
    }
    const QHash<SaveSection, qint64>& documentPdfThumbVersionBySection() const override
    {
        return m_documentPdfThumbVersionBySection;
    }
    void setDocumentPdfThumbVersionBySection(const QHash<SaveSection, qint64>& value) override
    {
        q.setDocumentPdfThumbVersionBySection(value);
    }
    const QHash<SaveSection, QString>& documentPdfThumbGeneratedSignatureBySection() const override
    {
        return m_documentPdfThumbGeneratedSignatureBySection;
    }
    void setDocumentPdfThumbGeneratedSignatureBySection(const QHash<SaveSection, QString>& value) override
    {
        q.setDocumentPdfThumbGeneratedSignatureBySection(value);
    }

    // --- ImportHost
    QString currentUILanguage() const override { return q.currentUILanguage(); }
    qint64 editingEpoch() const override { return m_editingEpoch; }
    void whenNoWipeWaits(std::function<void()> run) override { afterWipeWait(std::move(run)); }
    std::function<bool(const std::function<void()>&)> unlessWiped() const override
    {
        return [copies = m_copies, wipes = m_copies->wipes.load()](const std::function<void()>& place) {
            const std::lock_guard lock(copies->mutex);
            if (copies->wipes != wipes)
                return false;
            place();
            return true;
        };
    }
    // The import's progress and outcome answer the artist who started it.
    void setErrorToast(const std::optional<ToastMessage>& toast) override
    {
        if (toast)
            postToast(*toast, true);
        else
            dismissToast();
    }
    void setIsImportingProjectPackage(bool importing) override { q.setIsImportingProjectPackage(importing); }
    const std::optional<ImportFinalizationStatus>& importFinalizationStatus() const override
    {
        return m_importFinalizationStatus;
    }
    void setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& status) override
    {
        q.setImportFinalizationStatus(status);
    }
    QList<ProjectSummary> loadProjectList() override;
    void setIsPlaceholderProject(bool placeholder) override { projects.setPlaceholder(placeholder); }
    void normalizeSnapshot() override { projects.normalizeSnapshot(); }
    void scheduleSave(SaveSection section) override { m_saves->scheduleSave(section, true); }
    void clearAutosaveBadgePrimedSections(const QString& projectId) override
    {
        m_saves->clearAutosaveBadgePrimedSections(projectId);
    }
    void adoptImportedPackage(const ImportedProjectPackage& package) override;

    // --- ExportHost
    const std::optional<Instant>& lastProjectDataImportAt() const override { return m_lastProjectDataImportAt; }
};

class AppStore::ChangeBatch {
public:
    explicit ChangeBatch(AppStore& store) : m_store(store) { ++store.d->batchDepth; }
    ~ChangeBatch() { m_store.d->endChangeBatch(); }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

private:
    AppStore& m_store;
};

}  // namespace quorvane
