#pragma once

// The central store: the one main-thread object that holds the open project and its
// content, the settings, the save and feedback state, and the state of rendering and
// imports. Every screen reads and changes the current project through it.
//
// Layout: the public part is the screens' API: the published fields, the change signals
// and the operations that the screens and the application call. The save scheduler, the
// render service, thumbnails, the package import and the package export are services with
// their own headers (SaveScheduler.h, RenderService.h, Thumbnails.h, PackageImports.h,
// PackageExports.h) that own their state and threads; the screens reach their operations
// through `renders()`, `thumbnails()`, `imports()` and `exports()`. The store's own definitions are split by concern over AppStore_<Concern>.cpp.
//
// Published fields: each is a private `m_<name>` with a getter `<name>()`, a setter
// `set<Name>()` and, when a view follows it, a signal `<name>Changed()`; every published
// write that changes the value also emits `changed()` (the store's single change
// notification). Views listen to the fine signals of what they show, never to `changed()`. One edit gives
// one notification: an edit runs in a change batch, which emits each changed field's
// signal once and `changed()` once when it ends. Beside the fields, finer signals say
// which artworks and sections a snapshot change touched, so a view updates only those. The setters of
// `project`, `uiLanguage`, `themeMode`, `isEditTitlesEnabled` and `exportOptions` run
// their after-write actions (also when the value did not change, where that is the rule).
// Only store code changes the snapshot (`mutateSnapshot`, private). Plain fields are private members
// named as in the store's design; they are touched on the main thread only.

#include "model/ArtistDetails.h"
#include "model/ExportOptions.h"
#include "model/Project.h"
#include "model/TextStats.h"
#include "platform/Clock.h"
#include "platform/Instant.h"
#include "platform/SerialQueue.h"
#include "platform/Task.h"
#include "platform/UserDefaults.h"
#include "store/StoreTypes.h"
#include "store/StoreEditing.h"
#include "store/ImageImportFiles.h"
#include "rendering/AsyncPermitLimiter.h"
#include "rendering/ImageOptimizer.h"
#include "storage/LibraryKPIOverview.h"
#include "webcv/WebCVImportSession.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class SnapshotRepository;
class LabelOverrideRepository;
class FilesMediaStore;
class AtomicProjectImportRepository;
class OriginalMediaImportTransaction;
class SaveScheduler;
class RenderService;
class PackageImports;
class PackageExports;
class Thumbnails;
class StoreHosts;
class ImageOptimizer;  // image derivatives: created by the rendering subsystem
struct ImageImportRun;

using PreparedWebCVImport = WebCVPreparedImport;

// Getter and setter of a published field without after-write action.
#define QUORVANE_PUBLISHED(Type, name, Name)                                         \
    const Type& name() const { return m_##name; }                                    \
    void set##Name(const Type& value) { assign(m_##name, value, &AppStore::name##Changed); }
// The same for a field no view follows: a change notifies only `changed()`.
#define QUORVANE_PUBLISHED_PLAIN(Type, name, Name)                                   \
    const Type& name() const { return m_##name; }                                    \
    void set##Name(const Type& value) { assign(m_##name, value, nullptr); }

class AppStore : public QObject, public WebCVImportHost {
    Q_OBJECT
    friend class AppStoreTestAccess;
    friend class SaveScheduler;
    friend class StoreHosts;  // the services' hosts

public:
    using ThemeMode = quorvane::ThemeMode;
    using SaveSection = quorvane::SaveSection;
    using OversizedImageNotice = quorvane::OversizedImageNotice;
    using ImportFinalizationStatus = quorvane::ImportFinalizationStatus;
    using ToastMessage = quorvane::ToastMessage;
    using ToastStyle = quorvane::ToastStyle;
    using ToastAction = quorvane::ToastAction;
    using ToastPlacement = quorvane::ToastPlacement;
    using BackupReminderState = quorvane::BackupReminderState;
    using BackupReminderFrequency = quorvane::BackupReminderFrequency;
    using BackupReminderLevel = quorvane::BackupReminderLevel;
    using CVAddDialogMode = quorvane::CVAddDialogMode;
    // The instant source of the first constructor (delays then run on Qt timers).
    using Clock = std::function<Instant()>;
    using SectionFlags = QHash<SaveSection, bool>;
    using VersionByID = QHash<QString, qint64>;
    using SignatureByID = QHash<QString, QString>;
    using VersionBySection = QHash<SaveSection, qint64>;
    using SignatureBySection = QHash<SaveSection, QString>;

    // Details and projects of a project-list read.
    struct ProjectShellData {
        std::optional<ArtistDetails> details;
        QList<ProjectSummary> projects;
    };

    // Arguments in the store's order: the repository as snapshot repository and as label
    // override repository (the start-up passes one SQLite repository as both), the media
    // store and the initial interface language. `defaults` and the time are injected so
    // tests run on a temporary file and a fixed time: `clock` gives the instants only,
    // `timeSource` also runs the delays (a test moves it instead of sleeping). Without
    // either: the system clock and Qt timers.
    AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository,
             std::shared_ptr<LabelOverrideRepository> labelOverrides, std::shared_ptr<FilesMediaStore> mediaStore,
             const QString& initialLanguage, UserDefaults& defaults = UserDefaults::standard(), Clock clock = {},
             QObject* parent = nullptr);
    AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository,
             std::shared_ptr<LabelOverrideRepository> labelOverrides, std::shared_ptr<FilesMediaStore> mediaStore,
             const QString& initialLanguage, UserDefaults& defaults, std::shared_ptr<quorvane::Clock> timeSource,
             QObject* parent = nullptr);
    ~AppStore() override;

    // ================================================================================
    // Published fields
    // ================================================================================

    // Current project and content.
    const Project& project() const { return m_project; }
    void setProject(const Project& value);  // runs the project's change handling
    const StudioSnapshot& snapshot() const { return m_snapshot; }
    void setSnapshot(const StudioSnapshot& value) { publishSnapshot(value); }

    // Settings (after-write actions in AppStore_Settings.cpp).
    const std::optional<QString>& uiLanguage() const { return m_uiLanguage; }
    void setUiLanguage(const std::optional<QString>& value);
    ThemeMode themeMode() const { return m_themeMode; }
    void setThemeMode(ThemeMode value);
    bool isEditTitlesEnabled() const { return m_isEditTitlesEnabled; }
    void setIsEditTitlesEnabled(bool value);
    const ExportOptions& exportOptions() const { return m_exportOptions; }
    void setExportOptions(const ExportOptions& value);

    // Save state.
    QUORVANE_PUBLISHED(bool, isSaving, IsSaving)
    QUORVANE_PUBLISHED(bool, isSaveWaiting, IsSaveWaiting)
    QUORVANE_PUBLISHED(SectionFlags, savedFlags, SavedFlags)
    QUORVANE_PUBLISHED(QSet<SaveSection>, autosaveBadgePrimedSections, AutosaveBadgePrimedSections)
    QUORVANE_PUBLISHED_PLAIN(std::optional<QString>, webCVImportTargetID, WebCVImportTargetID)

    // Feedback.
    QUORVANE_PUBLISHED_PLAIN(std::optional<QString>, lastErrorMessage, LastErrorMessage)
    QUORVANE_PUBLISHED(std::optional<ToastMessage>, errorToast, ErrorToast)
    QUORVANE_PUBLISHED(QString, imageSizeWarning, ImageSizeWarning)
    QUORVANE_PUBLISHED_PLAIN(QList<OversizedImageNotice>, oversizedImageNotices, OversizedImageNotices)
    QUORVANE_PUBLISHED(bool, showOversizedImagesHelper, ShowOversizedImagesHelper)

    // Projects, onboarding and counters.
    QUORVANE_PUBLISHED(QList<ProjectSummary>, projectSummaries, ProjectSummaries)
    QUORVANE_PUBLISHED(bool, isProjectShellActive, IsProjectShellActive)
    QUORVANE_PUBLISHED_PLAIN(bool, isOnboardingCompleted, IsOnboardingCompleted)
    QUORVANE_PUBLISHED_PLAIN(bool, isOnboardingNavigationRevealed, IsOnboardingNavigationRevealed)
    QUORVANE_PUBLISHED_PLAIN(bool, pendingProjectImportRequest, PendingProjectImportRequest)
    QUORVANE_PUBLISHED(bool, isStudioProfileFlowActive, IsStudioProfileFlowActive)
    QUORVANE_PUBLISHED_PLAIN(qint64, completePortfolioExportCount, CompletePortfolioExportCount)

    // Backup reminders.
    QUORVANE_PUBLISHED(std::optional<Instant>, lastProjectDataExportAt, LastProjectDataExportAt)
    QUORVANE_PUBLISHED(std::optional<Instant>, lastProjectDataImportAt, LastProjectDataImportAt)
    QUORVANE_PUBLISHED(BackupReminderState, backupReminderState, BackupReminderState)
    QUORVANE_PUBLISHED(std::optional<BackupReminderLevel>, activeBackupReminderLevel, ActiveBackupReminderLevel)
    QUORVANE_PUBLISHED(bool, showBackupReminderSheet, ShowBackupReminderSheet)

    // Editing state shared with the screens.
    QUORVANE_PUBLISHED(std::optional<CVAddDialogMode>, cvAddDialogMode, CvAddDialogMode)
    QUORVANE_PUBLISHED(std::optional<QString>, worksInspectorArtworkID, WorksInspectorArtworkID)
    QUORVANE_PUBLISHED(SaveSection, activeStatementSection, ActiveStatementSection)

    // Rendering and thumbnails.
    QUORVANE_PUBLISHED(std::optional<QByteArray>, pdfPreviewData, PdfPreviewData)
    QUORVANE_PUBLISHED(QList<PdfWarning>, pdfWarnings, PdfWarnings)
    QUORVANE_PUBLISHED(bool, isPdfRendering, IsPdfRendering)
    QUORVANE_PUBLISHED(VersionByID, artworkPdfThumbVersionByID, ArtworkPdfThumbVersionByID)
    QUORVANE_PUBLISHED_PLAIN(SignatureByID, artworkPdfThumbGeneratedSignatureByID, ArtworkPdfThumbGeneratedSignatureByID)
    QUORVANE_PUBLISHED(VersionBySection, documentPdfThumbVersionBySection, DocumentPdfThumbVersionBySection)
    QUORVANE_PUBLISHED_PLAIN(SignatureBySection, documentPdfThumbGeneratedSignatureBySection,
                             DocumentPdfThumbGeneratedSignatureBySection)

    // Package import and post-import finalization.
    QUORVANE_PUBLISHED(std::optional<ImportFinalizationStatus>, importFinalizationStatus, ImportFinalizationStatus)
    QUORVANE_PUBLISHED(bool, isImportingProjectPackage, IsImportingProjectPackage)

    // ================================================================================
    // Operations: the screens' API
    // ================================================================================

    // --- State (AppStore_State.cpp)
    Instant now() const;
    static QString systemUILanguage();
    // The user defaults the store was made with; screens keep their own view state there
    // (a test's store writes to its temporary file, never to the user's).
    UserDefaults& defaults() const { return userDefaults; }

    // --- Settings (AppStore_Settings.cpp)
    QString currentUILanguage() const;
    void refreshThumbnailsForLabelScope(const std::optional<QString>& scope);

    // --- Toasts (AppStore_Toasts.cpp)
    void showErrorToast(const QString& key, const QVariantList& arguments = {});
    void showSuccessToast(const QString& key, std::optional<ToastAction> action = std::nullopt,
                          const QVariantList& arguments = {});
    void showErrorMessage(const QString& text);
    // The user-facing description of a caught error (repository, web-CV, JSON, ...).
    // The error's description; for a damaged database, the plain interface text saying so.
    QString describeError(const std::exception_ptr& error) const;

    // --- Projects (AppStore_Projects.cpp)
    std::optional<ProjectShellData> loadProjectShellData(bool forceRefresh);
    void refreshProjectSummaries(bool forceRefresh);
    bool openProject(const QString& projectId);
    bool openFirstProject();
    void showProjectShell();
    bool createProject(const QString& name);
    void completeOnboarding(const QString& reason);
    bool consumePendingProjectImportRequest();
    void bootstrapWorkspace();

    // --- Limits and normalisation (AppStore_Limits.cpp)
    bool canAddArtwork(qint64 count) const;
    std::optional<qint64> artworkLimit() const;
    std::optional<qint64> remainingArtworkSlots(qint64 count) const;
    qint64 artworksOverLimitCount() const;
    qint64 completeArtworkCount() const;

    // --- Backup reminders (AppStore_Backup.cpp)
    void evaluateBackupReminder(Instant now);
    void dismissBackupReminder();
    void markProjectDataExported(Instant date);
    void markProjectDataImported(Instant date);
    void setBackupRemindersEnabled(bool enabled);
    void persistBackupReminderState();
    void recordCompletePortfolioExport();

    // --- Label overrides (AppStore_Labels.cpp)
    QMap<QString, QString> effectiveLabelOverrides(const QString& scope, const QString& locale) const;
    bool hasLabelOverride(const QString& scope, const QString& locale, const QString& key) const;
    bool hasLabelOverrideInAnyLanguage(const QString& scope, const QString& key) const;
    // The stored override of one title, as stored; none without a label override repository.
    std::optional<QString> labelOverride(const QString& scope, const QString& locale, const QString& key) const;

    // --- Section titles (AppStore_Titles.cpp)
    // Writes `value` as it stands under every (scope, key) of `targets` in `locale`, all
    // in one transaction. On success refreshes the thumbnails of each target's scope and
    // announces the change; on failure nothing is kept, the error is shown, and false.
    bool writeSectionTitle(const QList<std::pair<QString, QString>>& targets, const QString& locale,
                           const QString& value);

    // --- Section save pipeline, saving state, flush (AppStore_Saving.cpp)
    bool showsAutosaveBadge(SaveSection section) const;
    void flushPendingSaves(bool force);

    // --- Web-CV apply (AppStore_WebCV.cpp); the store is the web-CV session's host
    QString currentProjectID() const override { return m_project.id; }
    ArtistDetails currentDetails() const override { return m_snapshot.details; }
    CVData currentCV() const override { return m_snapshot.cv; }
    QString currentCVTitle() const override { return m_snapshot.cvTitle; }
    PreparedWebCVImport prepareWebCVImport(const QByteArray& fileData) override;
    // Main thread; `done` receives null on success or the error, from the event loop
    // unless the apply ends before it waits for the save queue.
    void applyWebCVImport(const PreparedWebCVImport& prepared, WebCVImportChoice identity, WebCVImportChoice cv,
                          std::function<void(std::exception_ptr)> done) override;
    // The repository's web-CV context of the current project, for a prepare made outside the
    // store. Throws StorageError (unsupportedRepository) when the repository cannot import.
    WebCVPersistenceContext webCVPersistenceContext() const;

    // ==== Services: rendering (RenderService.h), page thumbnails (Thumbnails.h), package
    // import and finalization (PackageImports.h), package export (PackageExports.h).
    RenderService& renders() const { return *m_renders; }
    Thumbnails& thumbnails() const { return *m_thumbs; }
    PackageImports& imports() const { return *m_imports; }
    PackageExports& exports() const { return *m_exports; }

    // ==== Editing operations ======================================================
    // --- Texts: typed texts, library lists, reuse, shared texts, new documents (AppStore_Text.cpp)
    // A typed text is cleaned (no markup, tabs made spaces, at most 20000 characters);
    // a changed one is published, counted once and saved with stamping. True when the
    // typed text was shortened to the limit.
    bool setBiography(const QString& typed);
    bool setArtistStatement(const QString& typed);
    // Also turns the export option on for the first text of an empty section.
    bool updateProjectStatement(const QString& typed);
    QList<ReusableTextAsset> reusableBiographyAssets();
    QList<ReusableTextAsset> reusableStatementAssets();
    QList<ReusableTextAsset> reusableProjectStatementAssets();
    QList<ReusableCVAsset> reusableCVAssets();
    bool reuseBiographyAsset(const ReusableTextAsset& asset);
    bool reuseStatementAsset(const ReusableTextAsset& asset);
    bool reuseProjectStatementAsset(const ReusableTextAsset& asset);
    bool reuseCVAsset(const ReusableCVAsset& asset);
    bool isTextSharedFromAnotherProject(SaveSection section);
    bool detachSharedText(SaveSection section);
    bool createTextDocument(SaveSection section);
    QString cvLabelScope();

    // --- Library artworks and statistics (AppStore_Library.cpp)
    // The artworks of the other projects that have an image, once each, read off the
    // interface thread; none when the library cannot be read.
    Task<QList<ReusableArtworkAsset>> libraryArtworks();
    LibraryKPIOverview libraryStatistics();

    // --- Project title, name, orientation, duplication, deletion (AppStore_ProjectEditing.cpp)
    bool setProjectTitle(const QString& title);
    bool renameProject(const QString& name);
    bool setPageOrientation(DocumentOrientation requested);
    bool duplicateCurrentProject();
    bool deleteCurrentProject();

    // --- Document-artwork links and artwork order (AppStore_Links.cpp)
    qint64 addArtworksFromLibrary(const QList<ReusableArtworkAsset>& assets,
                                  const std::optional<QString>& documentId = std::nullopt);
    void refreshArtworkLinks();
    // Moves the artworks at `sources` before the one at `destination`; one edit, saved.
    void moveArtworks(const QList<int>& sources, int destination);

    // --- CV entries and artist details (AppStore_CVEditing.cpp)
    QList<CVEntry> cvEntries(CVSectionKey key) const;
    void addCvEntry(CVSectionKey key, const CVEntry& entry);
    void updateCvEntry(CVSectionKey key, qint64 index, const CVEntry& entry);
    void deleteCvEntry(CVSectionKey key, qint64 index);
    void moveCvEntry(CVSectionKey key, qint64 index, qint64 offset);
    void updateArtistDetails(const QMap<QString, QString>& values);

    // --- Artwork metadata, settings and deletion (AppStore_Artworks.cpp)
    void updateArtwork(const QString& id, const std::function<void(Artwork&)>& edit);
    void finalizeArtworkDimensions(const QString& id);
    void setArtworksUnit(UnitSystem unit);
    void setArtworksLayoutMode(ArtworkLayoutMode mode);
    void deleteArtwork(const QString& id);

    // --- Adding and replacing images (AppStore_ImageImport.cpp). Preparation runs off the
    // main thread, two images at a time; `done` runs on the main thread when the call ends.
    struct PickedImage {
        QByteArray data;
        std::optional<QString> displayName;
    };
    void addArtworkImages(const QList<PickedImage>& items, bool isArtworkImport, std::function<void()> done = {});
    void addArtworkImageData(const QList<QByteArray>& images, std::function<void()> done = {});
    // A file import session: opened before its first `addArtworkImages` with the import
    // flag, ended by `endArtworkImportSession`, which records what it added.
    // `discardArtworkImportSession` forgets its counts unrecorded (its project has closed).
    void beginArtworkImportSession();
    bool artworkImportSessionHasUnsavedAdds() const { return artworkImportSessionHasMutations; }
    // Keeps a save pending for what the running session added, so that nothing it added
    // is lost if another project opens before it ends.
    void saveArtworkImportSessionAdds();
    void discardArtworkImportSession();
    void endArtworkImportSession();
    void replaceArtworkImage(const QString& id, const QByteArray& data, std::function<void()> done = {});

    // --- Data resets (AppStore_Resets.cpp)
    // False when the database could not be wiped (the error is shown, nothing else changes).
    bool resetAllData();
    void deleteAllData();
    void developerReset();

Q_SIGNALS:
    void changed();  // once per edit (or per change of a published field outside an edit)

    // Finer snapshot notifications, emitted with snapshotChanged. An artwork whose fields
    // changed in place; artworks added or removed (ids in snapshot order); the artwork
    // order changed; a section's content or times changed (documents and placements
    // count as `artworks`).
    void artworkChanged(const QString& id);
    void artworksInserted(const QStringList& ids);
    void artworksRemoved(const QStringList& ids);
    void artworksMoved();
    void sectionChanged(quorvane::SaveSection section);
    // The customised section titles were written or cleared.
    void labelOverridesChanged();

    void projectChanged();
    // Emitted by every road that replaces the current project (open, new, package import,
    // deletion, reset) before it changes anything, while `projectId` is still current: a
    // screen commits its working copy of that project now, through the usual operations.
    void currentProjectWillChange(const QString& projectId);
    void snapshotChanged();
    void uiLanguageChanged();
    void themeModeChanged();
    void isEditTitlesEnabledChanged();
    void exportOptionsChanged();
    void isSavingChanged();
    void isSaveWaitingChanged();
    void savedFlagsChanged();
    void autosaveBadgePrimedSectionsChanged();
    void errorToastChanged();
    void imageSizeWarningChanged();
    void showOversizedImagesHelperChanged();
    void projectSummariesChanged();
    void isProjectShellActiveChanged();
    void isStudioProfileFlowActiveChanged();
    void lastProjectDataExportAtChanged();
    void lastProjectDataImportAtChanged();
    void backupReminderStateChanged();
    void activeBackupReminderLevelChanged();
    void showBackupReminderSheetChanged();
    void cvAddDialogModeChanged();
    void worksInspectorArtworkIDChanged();
    void activeStatementSectionChanged();
    void pdfPreviewDataChanged();
    void pdfWarningsChanged();
    void isPdfRenderingChanged();
    void artworkPdfThumbVersionByIDChanged();
    void documentPdfThumbVersionBySectionChanged();
    void importFinalizationStatusChanged();
    void isImportingProjectPackageChanged();

private:
    // The one editing road: the store's operations change the snapshot with
    // `mutateSnapshot`, count the change and schedule the section's save, inside a
    // ChangeBatch so that one edit gives one notification.
    // Holds back the change signals while an edit runs; the outermost batch emits each
    // changed field's signal once and `changed()` once. The store's own edits open one;
    // an operation of several steps opens one around them.
    class ChangeBatch {
    public:
        explicit ChangeBatch(AppStore& store) : m_store(store) { ++store.m_batchDepth; }
        ~ChangeBatch() { m_store.endChangeBatch(); }
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        AppStore& m_store;
    };
    void mutateSnapshot(const std::function<void(StudioSnapshot&)>& change);
    void recordSignificantChanges(qint64 count);
    bool storeLongText(const QString& typed, SaveSection section, QString StudioSnapshot::*field);
    // A real change of the artwork is published, counted, saved, and asks for a new
    // thumbnail when the artwork has an image.
    void editArtwork(const QString& id, const std::function<void(Artwork&)>& edit, const QString& reason);

    // ================================================================================
    // Plain fields (main thread only)
    // ================================================================================

    // Settings.
    bool hasHydratedEditTitlesAvailability = false;

    // The save scheduler (SaveScheduler.h).
    const std::unique_ptr<SaveScheduler> m_saves;
    // True while the current project is the launch's placeholder that no stored project
    // has replaced yet: it is never written, so it can neither blank a stored project of
    // the same id nor appear as a phantom project.
    bool isPlaceholderProject = true;

    // Projects.
    std::optional<ProjectShellData> projectShellCachedData;
    std::optional<Instant> projectShellCacheUpdatedAt;
    bool projectShellCacheDirty = false;
    static constexpr double projectShellCacheTTL = 4.0;

    // The services' hosts, then the render service (RenderService.h).
    const std::unique_ptr<StoreHosts> m_hosts;
    const std::unique_ptr<RenderService> m_renders;

    // Thumbnails (Thumbnails.h).
    const std::unique_ptr<Thumbnails> m_thumbs;

    // Artwork import sessions.
    bool artworkImportSessionHasMutations = false;
    qint64 artworkImportSessionSignificantChangeCount = 0;
    QList<OversizedImageNotice> artworkImportSessionOversizedNotices;
    bool artworkImportPipelinePrewarmed = false;

    // Package import and post-import finalization (PackageImports.h).
    const std::unique_ptr<PackageImports> m_imports;
    // Package export (PackageExports.h).
    const std::unique_ptr<PackageExports> m_exports;

    // Services.
    const std::shared_ptr<SnapshotRepository> snapshotRepository;
    const std::shared_ptr<LabelOverrideRepository> labelOverrides;
    const std::shared_ptr<FilesMediaStore> mediaStore;
    std::shared_ptr<ImageOptimizer> imageOptimizer;  // set by the rendering subsystem
    const ArtworkValidationPolicy validationPolicy{};
    UserDefaults& userDefaults;
    const Clock clock;  // as injected; empty when the store was given a time source or nothing
    const std::shared_ptr<quorvane::Clock> timeSource;  // never null

    // Observer registrations (null until registered).
    std::optional<QMetaObject::Connection> localeDidChangeObserver;
    std::optional<QMetaObject::Connection> memoryWarningObserver;
    std::optional<QMetaObject::Connection> lowPowerObserver;
    std::optional<QMetaObject::Connection> thermalObserver;
    std::optional<QMetaObject::Connection> didBecomeActiveObserver;
    std::optional<QMetaObject::Connection> willResignActiveObserver;
    std::optional<QMetaObject::Connection> willTerminateObserver;

    // Instrumentation, written by the rendering and import code.
    QHash<QString, qint64> debugPerfDurationsMs;


    // ================================================================================
    // Internal operations
    // ================================================================================

    // --- State (AppStore_State.cpp)
    static UnitSystem initialUnit(UserDefaults& defaults);
    std::optional<ProjectShellData> loadStartupProjectList();
    void normalizeDocumentOrientations();
    void rebuildDocumentArtworkLinks();
    // A weak token that expires with the store; checked off the main thread.
    std::weak_ptr<void> lifetimeToken() const { return m_lifetime; }

    // --- Settings (AppStore_Settings.cpp)
    void persistExportOptions(const ExportOptions& options);

    // --- Toasts (AppStore_Toasts.cpp)
    void showErrorToastWithAction(const QString& key, std::optional<ToastAction> action,
                                  const QVariantList& arguments = {});

    // --- Observers and tear-down (AppStore_Observers.cpp)
    void registerLocaleAndMemoryObservers();
    void registerAppStateObservers();
    void handleMemoryWarning();
    void handleLocaleChange();
    // Writes pending saves when the program quits (any road: window, menu, signal).
    void handleApplicationWillTerminate();

    // --- Projects (AppStore_Projects.cpp)
    // False when the repository can tell that no live project has the id.
    bool projectExists(const QString& projectId);
    static QString cleanedProjectName(const QString& name);

    // --- Limits and normalisation (AppStore_Limits.cpp)
    void normalizeSnapshot();
    void backfillSectionTimestamps();
    bool snapshotHasContent() const;
    static Document defaultDocument(const Project& project, Instant now);

    // --- Backup reminders (AppStore_Backup.cpp)
    qint64 daysSinceLastProjectDataExport(Instant now) const;
    static std::optional<Instant> loadLastProjectDataExportAt(UserDefaults& defaults);
    static std::optional<Instant> loadLastProjectDataImportAt(UserDefaults& defaults);
    static BackupReminderState decodeBackupReminderState(const std::optional<QByteArray>& data);

    // --- Label overrides (AppStore_Labels.cpp)
    void hydrateEditTitlesAvailability();

    // --- Identifier remapping of copied content (AppStore_Remap.cpp)
    static QList<Artwork> remapArtworksForCopy(const QList<Artwork>& artworks, const QHash<QString, QString>& map);
    static QList<Document> remapDocumentsForCopy(const QList<Document>& documents,
                                                 const QHash<QString, QString>& map);
    static QList<Document> remapDocumentIDs(const QList<Document>& documents, QHash<QString, QString>& map,
                                            const QString& newProjectId);
    static QList<DocumentArtworkLink> remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                                const QHash<QString, QString>& artworkMap);

    // --- Section save pipeline (AppStore_Saving.cpp; the rest in SaveScheduler)
    void invalidateSectionRenderCache(SaveSection section);  // the render service's

    // --- Web-CV apply (AppStore_WebCV.cpp); the store is the web-CV session's host
    void finishWebCVImport(const QString& projectId);

    // ==== Editing operations ======================================================
    // --- Texts: library lists, reuse, shared texts, new documents (AppStore_Text.cpp)
    // Creates an asset owned by the current project and links the section to it; false
    // (error shown) when the repository refuses. Schedules the section's save on success.
    bool createOwnTextAsset(SaveSection section, const QString& title, const QString& content,
                            const std::optional<QString>& json, bool scheduleSectionSave = true);

    // --- Project title, name, orientation, duplication, deletion (AppStore_ProjectEditing.cpp)
    // The project whose portfolio title the user has edited.
    std::optional<QString> editedTitlePersistenceProjectID;

    // --- Document-artwork links and artwork order (AppStore_Links.cpp)
    qint64 linkArtworksToDocument(const QStringList& artworkIds, const std::optional<QString>& documentId);
    bool linkArtworkToDocument(const QString& artworkId, const std::optional<QString>& documentId);
    void normalizeDocumentArtworkLinkPositions();

    // --- CV entries and artist details (AppStore_CVEditing.cpp)
    void setCvEntries(const QList<CVEntry>& entries, CVSectionKey key);

    // --- Artwork metadata, settings and deletion (AppStore_Artworks.cpp)
    void enqueueThumbnailRefreshForAllArtworks(const QString& reason);

    // --- Adding and replacing images (AppStore_ImageImport.cpp). Preparation runs off the
    // main thread, two images at a time; `done` runs on the main thread when the call ends.
    struct PreparedImportItem {
        qint64 sourceDataCount = 0;
        DerivedImageResult derivedWeb;
        QString path;
        QString id;
    };
    void continueArtworkImport(const std::shared_ptr<ImageImportRun>& run);
    void finishArtworkImport(const std::shared_ptr<ImageImportRun>& run);
    void applyFinishedArtworkImport(ImageImportRun& run);
    Artwork importedArtworkRecord(const StagedImageFiles& staged, qint64 sourceDataCount) const;
    void applyReplacedImage(qsizetype index, const StagedImageFiles& staged, qint64 sourceDataCount);
    // Images whose preparation is still running (for the screens and tests).
    qint64 runningImagePreparations = 0;
    // Images that running adds have accepted and not yet put into the snapshot, by project:
    // they count against the artwork limit of every later add to that project.
    QHash<QString, qint64> reservedArtworkSlots;
    // Bumped by every reset and project switch seen by a running preparation: a result
    // prepared under an older epoch is dropped with its files.
    qint64 editingEpoch = 0;

    // --- Data resets (AppStore_Resets.cpp)
    // The shared core of deleteAllData and developerReset; false when it stopped on an error.
    bool resetAllDataAndSettings();
    void publishPlaceholder(const QString& locale);
    void showSuccessMessage(const QString& text, std::optional<ToastAction> action = std::nullopt);
    void clearSavingIndicatorIfIdle();

    // Helpers of one concern each, defined beside it (in its AppStore_<Concern>.cpp):
    // nested, so they reach the private state.
    struct ImageImportSteps;
    struct TextAssetLinks;

    struct TimeInjection {};
    AppStore(TimeInjection, std::shared_ptr<SnapshotRepository> snapshotRepository,
             std::shared_ptr<LabelOverrideRepository> labelOverrides, std::shared_ptr<FilesMediaStore> mediaStore,
             const QString& initialLanguage, UserDefaults& defaults, Clock clock,
             std::shared_ptr<quorvane::Clock> timeSource, QObject* parent);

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
    void endChangeBatch();
    // Publishes a new snapshot with its finer notifications; nothing when it is equal.
    void publishSnapshot(const StudioSnapshot& next);

    int m_batchDepth = 0;
    QList<FieldSignal> m_heldFieldSignals;
    QStringList m_heldChangedArtworkIDs;
    QList<SaveSection> m_heldChangedSections;
    void projectDidSet(const Project& oldValue);
    // Lets the screens commit their working copies before a road replaces the project.
    void announceProjectChange() { Q_EMIT currentProjectWillChange(m_project.id); }
    void uiLanguageDidSet();
    void themeModeDidSet();
    void isEditTitlesEnabledDidSet(bool oldValue);
    void exportOptionsDidSet(const ExportOptions& oldValue);

    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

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
    std::optional<QString> m_webCVImportTargetID;
    std::optional<QString> m_lastErrorMessage;
    std::optional<ToastMessage> m_errorToast;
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
    bool m_isPdfRendering = false;
    QHash<QString, qint64> m_artworkPdfThumbVersionByID;
    QHash<QString, QString> m_artworkPdfThumbGeneratedSignatureByID;
    QHash<SaveSection, qint64> m_documentPdfThumbVersionBySection;
    QHash<SaveSection, QString> m_documentPdfThumbGeneratedSignatureBySection;
    std::optional<ImportFinalizationStatus> m_importFinalizationStatus;
    bool m_isImportingProjectPackage = false;
};

#undef QUORVANE_PUBLISHED

}  // namespace quorvane