#pragma once

// The central store: the one main-thread object that holds the open project and its
// content, the settings, the save and feedback state, and the state of rendering and
// imports. Every screen reads and changes the current project through it.
//
// Layout: this header is the screens' API: the published fields, the change signals and
// the operations. The save scheduler, the current project, backup reminders, the web CV
// import, the render service, thumbnails, the package import and the package export are
// services with their own headers (SaveScheduler.h, CurrentProject.h, BackupReminders.h,
// WebCVImports.h, RenderService.h, Thumbnails.h, PackageImports.h, PackageExports.h) that
// own their state and threads and reach the store through a host interface. The store's
// private part (AppStorePrivate.h) holds its state and implements those hosts; the
// definitions are split by concern over AppStore_<Concern>.cpp.
//
// Published fields: each has a getter `<name>()`, a setter `set<Name>()` (private where
// only the store writes the field) and, when a view follows it, a signal `<name>Changed()`. Views listen to the fine signals of what they
// show. One edit gives one notification per changed thing: an edit runs in a change batch,
// which emits each changed field's signal once when it ends; beside the fields, finer
// signals say which artworks and sections a snapshot change touched, so a view updates
// only those. The setters of `project`, `uiLanguage`, `themeMode`, `isEditTitlesEnabled`
// and `exportOptions` run their after-write actions (also when the value did not change,
// where that is the rule). Only store code changes the snapshot. Main thread only.

#include "model/ExportOptions.h"
#include "model/Project.h"
#include "platform/Instant.h"
#include "platform/Task.h"
#include "platform/UserDefaults.h"
#include "store/StoreTypes.h"
#include "store/StoreEditing.h"
#include "store/ImageImportFiles.h"
#include "storage/LibraryKPIOverview.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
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

enum class ExportFileKind;
class BackupReminders;
class Clock;
class CurrentProject;
class FilesMediaStore;
class LabelOverrideRepository;
class PackageExports;
class PackageImports;
class RenderService;
class SaveScheduler;
class SnapshotRepository;
class Thumbnails;
class WebCVImports;

// A published field without after-write action: its getter and its setter (AppStore_Fields.cpp).
#define QUORVANE_PUBLISHED(Type, name, Name) \
    const Type& name() const;                \
    void set##Name(const Type& value);
// A published field that only the store writes (its setter is private).
#define QUORVANE_READ_ONLY(Type, name) const Type& name() const;

class AppStore : public QObject {
    Q_OBJECT

public:
    // The instant source of the first constructor (delays then run on Qt timers).
    using Clock = std::function<Instant()>;
    using SectionFlags = QHash<SaveSection, bool>;
    using VersionByID = QHash<QString, qint64>;
    using SignatureByID = QHash<QString, QString>;
    using VersionBySection = QHash<SaveSection, qint64>;
    using SignatureBySection = QHash<SaveSection, QString>;

    using ProjectShellData = quorvane::ProjectShellData;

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

    // The services, for the application and the tests (each header says what it owns).
    SaveScheduler& saves() const;
    CurrentProject& currentProject() const;
    BackupReminders& backups() const;
    // The web CV import session's host: `WebCVImportSession session(store.webCVImports())`.
    WebCVImports& webCVImports() const;
    RenderService& renders() const;
    Thumbnails& thumbnails() const;
    // Package import and post-import finalization; package export.
    PackageImports& imports() const;
    PackageExports& exports() const;
    // A weak token that expires when the store's tear-down begins.
    std::weak_ptr<void> lifetimeToken() const;

    // Current project and content.
    const Project& project() const;
    const StudioSnapshot& snapshot() const;

    // Settings (after-write actions in AppStore_Settings.cpp).
    const std::optional<QString>& uiLanguage() const;
    void setUiLanguage(const std::optional<QString>& value);
    ThemeMode themeMode() const;
    void setThemeMode(ThemeMode value);
    bool isEditTitlesEnabled() const;
    void setIsEditTitlesEnabled(bool value);
    const ExportOptions& exportOptions() const;
    void setExportOptions(const ExportOptions& value);

    // Save state.
    QUORVANE_READ_ONLY(bool, isSaving)
    QUORVANE_READ_ONLY(bool, isSaveWaiting)
    QUORVANE_READ_ONLY(SectionFlags, savedFlags)
    QUORVANE_READ_ONLY(QSet<SaveSection>, autosaveBadgePrimedSections)
    QUORVANE_READ_ONLY(std::optional<QString>, webCVImportTargetID)
    // On while the window has waited over a second for the storage (opening or creating a
    // project, say): the window shows that it is busy.
    bool isWaitingForStorage() const;
    // On while the program quits and waits to save for another program that holds the
    // database: the window says so and offers to quit anyway.
    bool isWaitingForOtherProgram() const;
    // With it while what waits is an imported project's write: quitting anyway drops the import.
    bool isImportWaitingForOtherProgram() const;
    // Why the quit could not keep its unwritten changes for the next start (a full disk, say):
    // quitting anyway loses them. None when they are kept.
    std::optional<QString> quitCannotKeepChanges() const;

    // Feedback.
    QUORVANE_READ_ONLY(std::optional<QString>, lastErrorMessage)
    // The one message on screen. Setting a message shows it, except while the answer to
    // what the artist asked is shown (a refused open, create, duplicate or delete, or a
    // package import's progress and outcome): then it waits behind that answer, unless it
    // is a failure and the answer a success. Setting none dismisses the message on screen,
    // and the first one waiting shows.
    QUORVANE_PUBLISHED(std::optional<ToastMessage>, errorToast, ErrorToast)
    QUORVANE_READ_ONLY(QString, imageSizeWarning)
    QUORVANE_PUBLISHED(QList<OversizedImageNotice>, oversizedImageNotices, OversizedImageNotices)
    QUORVANE_PUBLISHED(bool, showOversizedImagesHelper, ShowOversizedImagesHelper)

    // Projects, onboarding and counters.
    QUORVANE_READ_ONLY(QList<ProjectSummary>, projectSummaries)
    QUORVANE_READ_ONLY(bool, isProjectShellActive)
    QUORVANE_READ_ONLY(bool, isOnboardingCompleted)
    QUORVANE_PUBLISHED(bool, isOnboardingNavigationRevealed, IsOnboardingNavigationRevealed)
    QUORVANE_READ_ONLY(bool, pendingProjectImportRequest)
    QUORVANE_PUBLISHED(bool, isStudioProfileFlowActive, IsStudioProfileFlowActive)
    QUORVANE_READ_ONLY(qint64, completePortfolioExportCount)

    // Backup reminders.
    QUORVANE_READ_ONLY(std::optional<Instant>, lastProjectDataExportAt)
    QUORVANE_READ_ONLY(std::optional<Instant>, lastProjectDataImportAt)
    QUORVANE_READ_ONLY(BackupReminderState, backupReminderState)
    QUORVANE_PUBLISHED(std::optional<BackupReminderLevel>, activeBackupReminderLevel, ActiveBackupReminderLevel)
    QUORVANE_PUBLISHED(bool, showBackupReminderSheet, ShowBackupReminderSheet)

    // Editing state shared with the screens.
    QUORVANE_PUBLISHED(std::optional<CVAddDialogMode>, cvAddDialogMode, CvAddDialogMode)
    QUORVANE_PUBLISHED(std::optional<QString>, worksInspectorArtworkID, WorksInspectorArtworkID)
    QUORVANE_PUBLISHED(SaveSection, activeStatementSection, ActiveStatementSection)

    // Rendering and thumbnails.
    QUORVANE_READ_ONLY(std::optional<QByteArray>, pdfPreviewData)
    QUORVANE_READ_ONLY(QList<PdfWarning>, pdfWarnings)
    // The characters the charactersWithoutFont warning names (told by pdfWarningsChanged).
    QUORVANE_READ_ONLY(QString, pdfCharactersWithoutFont)
    QUORVANE_READ_ONLY(bool, isPdfRendering)
    // A screen that shows no preview drops the one shown, with its warnings.
    void clearPdfPreview();
    // An exported document becomes the preview; a portfolio export counts for the backup
    // reminders.
    void publishExportedPdf(ExportFileKind kind, const PdfRenderResult& rendered);
    // A preview that a screen shows itself (the portfolio sheet's) publishes its warnings.
    void showPreviewWarnings(const PdfRenderResult& rendered);
    QUORVANE_READ_ONLY(VersionByID, artworkPdfThumbVersionByID)
    QUORVANE_READ_ONLY(SignatureByID, artworkPdfThumbGeneratedSignatureByID)
    QUORVANE_READ_ONLY(VersionBySection, documentPdfThumbVersionBySection)
    QUORVANE_READ_ONLY(SignatureBySection, documentPdfThumbGeneratedSignatureBySection)

    // Package import and post-import finalization.
    QUORVANE_READ_ONLY(std::optional<ImportFinalizationStatus>, importFinalizationStatus)
    QUORVANE_READ_ONLY(bool, isImportingProjectPackage)

    // --- State (AppStore_State.cpp)
    Instant now() const;
    static QString systemUILanguage();
    // The user defaults the store was made with; screens keep their own view state there
    // (a test's store writes to its temporary file, never to the user's).
    UserDefaults& defaults() const;

    // --- Settings (AppStore_Settings.cpp)
    QString currentUILanguage() const;
    void refreshThumbnailsForLabelScope(const std::optional<QString>& scope);

    // --- Toasts (AppStore_Toasts.cpp)
    void showErrorToast(const QString& key, const QVariantList& arguments = {});
    void showSuccessToast(const QString& key, std::optional<ToastAction> action = std::nullopt,
                          const QVariantList& arguments = {});
    void showErrorMessage(const InterfaceText& text);
    // The answer to what the artist asked, when it was refused: it stays on screen until
    // dismissed, and the messages of background work that come meanwhile wait behind it.
    void showRefusal(const InterfaceText& text);
    // The user-facing description of a caught error (repository, web-CV, JSON, ...).
    // The error's description; for a damaged database, the plain interface text saying so.
    QString describeError(const std::exception_ptr& error) const;

    // --- Projects (AppStore_Projects.cpp; opening and switching in CurrentProject.h)
    std::optional<ProjectShellData> loadProjectShellData(bool forceRefresh);
    // The list is read behind the queued saves while the last known one stays published;
    // `arrived` runs once the list published is the one read (at once when it is fresh).
    void refreshProjectSummaries(bool forceRefresh, std::function<void()> arrived = {});
    bool openProject(const QString& projectId);
    bool openFirstProject();
    void showProjectShell();
    bool createProject(const QString& name);
    void completeOnboarding(const QString& reason);
    bool consumePendingProjectImportRequest();
    void bootstrapWorkspace();
    // Asked while the reads of bootstrapWorkspace meet another program's lock (the start's
    // busy window): true reads again, false gives up. Without it those reads fail as busy.
    // Once that start is over, the calls wait for locks as long as usual again.
    void setStartBusyWait(std::function<bool()> wait);

    // --- Limits and normalisation (AppStore_Limits.cpp)
    bool canAddArtwork(qint64 count) const;
    std::optional<qint64> artworkLimit() const;
    std::optional<qint64> remainingArtworkSlots(qint64 count) const;
    qint64 artworksOverLimitCount() const;
    qint64 completeArtworkCount() const;

    // --- Label overrides (AppStore_Labels.cpp)
    QMap<QString, QString> effectiveLabelOverrides(const QString& scope, const QString& locale) const;
    bool hasLabelOverride(const QString& scope, const QString& locale, const QString& key) const;
    bool hasLabelOverrideInAnyLanguage(const QString& scope, const QString& key) const;
    // The stored override of one title, as stored; none without a label override repository.
    std::optional<QString> labelOverride(const QString& scope, const QString& locale, const QString& key) const;

    // --- Section titles (AppStore_Titles.cpp)
    // Sets `value` as it stands under every (scope, key) of `targets` in `locale`: at once
    // in memory (thumbnails of each target's scope refreshed, the change announced), then
    // written in one transaction behind the queued saves. A failed write is shown and
    // written again with the next one, by a flush and at quit. False without a label
    // override store.
    bool writeSectionTitle(const QList<std::pair<QString, QString>>& targets, const QString& locale,
                           const QString& value);

    // --- Saving state and flush (SaveScheduler.h)
    // Whether the screens show the badge of `section`: saved a moment ago, saved before in
    // the open project, or a change of it not stored yet.
    bool showsAutosaveBadge(SaveSection section) const;
    // The sections of the open project with a change not stored yet: waiting for its delay,
    // on its way (also while it waits for another program), or refused and waiting to be
    // written again.
    const QSet<SaveSection>& unwrittenSections() const;
    // Of those, the sections whose change another program kept out, storing a newer version:
    // not saved, and not tried again (unwrittenSectionsChanged tells of both).
    const QSet<SaveSection>& keptOutSections() const;
    // Whether any change was kept out so (of a project, or a section title): a quit loses it,
    // as another project opened loses those of the open one.
    bool hasKeptOutEdits() const;
    void flushPendingSaves(bool force);
    // The artist quits without waiting any longer for the other program: what could not be
    // saved is kept and saved by the next start.
    void quitWithoutWaitingForOtherProgram();

    // --- Texts: typed texts, library lists, reuse, shared texts, new documents (AppStore_Text.cpp)
    // A text as its editor shows it (the editor cleaned what was typed) is kept to at most
    // 20000 characters; a changed one is published, counted once and saved with stamping.
    // True when the text was shortened to the limit.
    bool setBiography(const QString& typed);
    bool setArtistStatement(const QString& typed);
    // Also turns the export option on for the first text of an empty section.
    bool updateProjectStatement(const QString& typed);
    // The texts of other projects offered for reuse in the open project (the asset the
    // section uses left out), as last read for it. Each call also reads them again, off the
    // interface thread and behind every save accepted before; the answer comes with
    // reusableAssetsChanged (an unreadable library gives an empty list).
    QList<ReusableTextAsset> reusableBiographyAssets();
    QList<ReusableTextAsset> reusableStatementAssets();
    QList<ReusableTextAsset> reusableProjectStatementAssets();
    QList<ReusableCVAsset> reusableCVAssets();
    // The same as last read, without reading again.
    QList<ReusableTextAsset> knownReusableTextAssets(SaveSection section) const;
    QList<ReusableCVAsset> knownReusableCVAssets() const;
    // Links the section (one with a text) to the library text and takes its title and text.
    // The link is made behind every save accepted before; the text the asset holds then
    // replaces the listed one when they differ, and a refused link puts the section back
    // (with the error shown). Meanwhile the section's saves wait. The same holds for the
    // copy of a shared text and a new text document below.
    bool reuseTextAsset(SaveSection section, const ReusableTextAsset& asset);
    bool reuseCVAsset(const ReusableCVAsset& asset);
    // Whether the section's text belongs to another project and another project still uses
    // it (the owner may have taken a copy of its own), as the store last knew it for
    // the open project (its own links change it at once). Each call also reads it again off
    // the interface thread; a changed answer comes with textSharingChanged.
    bool isTextSharedFromAnotherProject(SaveSection section);
    bool detachSharedText(SaveSection section);
    bool createTextDocument(SaveSection section);
    QString cvLabelScope();

    // --- Library artworks and statistics (AppStore_Library.cpp)
    // The artworks of the other projects that have an image, once each, read off the
    // interface thread; none when the library cannot be read.
    Task<QList<ReusableArtworkAsset>> libraryArtworks();
    // The library's counts as last known: read with every project opened or created (so a
    // new project's own content counts at once), else the open project's own. Each call
    // also reads them again behind the queued saves, off the interface thread; a changed
    // answer comes with libraryStatisticsChanged.
    LibraryKPIOverview libraryStatistics();

    // --- Project title, name, orientation, duplication, deletion (AppStore_ProjectEditing.cpp)
    bool setProjectTitle(const QString& title);
    bool renameProject(const QString& name);
    bool setPageOrientation(DocumentOrientation requested);
    // The copy, with a private copy of every image, is made off the interface thread; a
    // toast says when it is stored (or the error when it could not be).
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
    bool artworkImportSessionHasUnsavedAdds() const;
    // Keeps a save pending for what the running session added, so that nothing it added
    // is lost if another project opens before it ends.
    void saveArtworkImportSessionAdds();
    void discardArtworkImportSession();
    void endArtworkImportSession();
    // Images whose preparation is still running, and whether running adds hold artwork slots.
    qint64 runningImagePreparations() const;
    bool holdsReservedArtworkSlots() const;
    void replaceArtworkImage(const QString& id, const QByteArray& data, std::function<void()> done = {});

    // --- Data resets (AppStore_Resets.cpp)
    // False when the database could not be wiped (the error is shown, nothing else changes).
    bool resetAllData();
    void deleteAllData();
    void developerReset();

Q_SIGNALS:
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
    // A screen read that arrived later changed its answer.
    void textSharingChanged();
    void libraryStatisticsChanged();
    // A reuse list of the open project was read again (knownReusable...).
    void reusableAssetsChanged(quorvane::SaveSection section);

    void projectChanged();
    // Emitted by every road that replaces the current project (open, new, package import,
    // deletion, reset) before it changes anything, while `projectId` is still current: a
    // screen commits its working copy of that project now, through the usual operations.
    void currentProjectWillChange(const QString& projectId);
    // The project's CV is about to be replaced by another one (a new CV, another project's,
    // a copy of its own): a screen commits its working copy of the CV now.
    void linkedCVWillChange();
    // The project's CV is another one now: the screens of the CV start afresh.
    void linkedCVChanged();
    void snapshotChanged();
    void uiLanguageChanged();
    void themeModeChanged();
    void isEditTitlesEnabledChanged();
    void exportOptionsChanged();
    void isSavingChanged();
    void isSaveWaitingChanged();
    void unwrittenSectionsChanged();
    void isWaitingForStorageChanged();
    void isWaitingForOtherProgramChanged();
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
    // Publishes a snapshot as it is: no counting, stamping or saving (store code only).
    void setSnapshot(const StudioSnapshot& value);
    // The tests' seam for snapshots no road reaches (tests/common/ServiceProbes.h).
    friend class AppStoreProbe;

    // The setters of the read-only published fields.
    void setProject(const Project& value);  // runs the project's change handling
    void setIsSaving(const bool& value);
    void setIsSaveWaiting(const bool& value);
    void setAutosaveBadgePrimedSections(const QSet<SaveSection>& value);
    void setWebCVImportTargetID(const std::optional<QString>& value);
    void setImageSizeWarning(const QString& value);
    void setProjectSummaries(const QList<ProjectSummary>& value);
    void setIsProjectShellActive(const bool& value);
    void setPendingProjectImportRequest(const bool& value);
    void setCompletePortfolioExportCount(const qint64& value);
    void setLastProjectDataExportAt(const std::optional<Instant>& value);
    void setLastProjectDataImportAt(const std::optional<Instant>& value);
    void setBackupReminderState(const BackupReminderState& value);
    void setPdfPreviewData(const std::optional<QByteArray>& value);
    void setPdfWarnings(const QList<PdfWarning>& value);
    void setPdfCharactersWithoutFont(const QString& value);
    void setPdfWarningsOf(const PdfRenderResult& rendered);
    void setIsPdfRendering(const bool& value);
    void setArtworkPdfThumbGeneratedSignatureByID(const SignatureByID& value);
    void setDocumentPdfThumbGeneratedSignatureBySection(const SignatureBySection& value);
    void setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& value);
    void setIsImportingProjectPackage(const bool& value);
    void setSavedFlags(const SectionFlags& value);
    void setLastErrorMessage(const std::optional<QString>& value);
    void setIsOnboardingCompleted(const bool& value);
    void setArtworkPdfThumbVersionByID(const VersionByID& value);
    void setDocumentPdfThumbVersionBySection(const VersionBySection& value);

    // The one editing road, private to the store (AppStorePrivate.h): the operations change
    // the snapshot with `mutateSnapshot`, count the change and schedule the section's save
    // inside a ChangeBatch, so that one edit gives one notification per changed thing.
    class ChangeBatch;
    // The private state, the owned services and their hosts (AppStorePrivate.h).
    struct Private;
    const std::unique_ptr<Private> d;
};

#undef QUORVANE_PUBLISHED
#undef QUORVANE_READ_ONLY

}  // namespace quorvane