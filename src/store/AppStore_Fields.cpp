/*
 * Gives callers access to the store's private state. For most fields the macro writes a getter
 * that returns a const reference and a setter that goes through the private assign with the
 * field's change signal. The accessors written by hand differ from that pattern: some can only be
 * read here, while the error toast and the snapshot have setters that go through private methods
 * of their own.
 */
#include "store/AppStorePrivate.h"

namespace quorvane {

// The published fields without after-write action; a field no view follows has no signal.
#define QUORVANE_FIELD(Type, name, Name, changedSignal)                   \
    auto AppStore::name() const -> const Type&                                \
    {                                                                       \
        return d->m_##name;                                                 \
    }                                                                       \
    void AppStore::set##Name(const Type& value)                          \
    {                                                                       \
        d->assign(d->m_##name, value, changedSignal);                       \
    }

// This line yields isSaving() and setIsSaving(), both working on m_isSaving. The preprocessor
// splits arguments at commas, so a type with a comma between its template arguments needs an alias
// before it can be used here. The getters return references to the members, so a caller that needs
// the old value after a set must copy it first.
QUORVANE_FIELD(bool, isSaving, IsSaving, &AppStore::isSavingChanged)
QUORVANE_FIELD(bool, isSaveWaiting, IsSaveWaiting, &AppStore::isSaveWaitingChanged)
bool AppStore::isWaitingForStorage() const
{
    // Returned by value, with no setter beside it: the three waiting flags can be read here but
    // not assigned.
    return d->m_isWaitingForStorage;
}

bool AppStore::isWaitingForOtherProgram() const
{
    return d->m_isWaitingForOtherProgram;
}

bool AppStore::isImportWaitingForOtherProgram() const
{
    return d->m_isImportWaitingForOtherProgram;
}

std::optional<QString> AppStore::quitCannotKeepChanges() const
{
    // Asked from the save scheduler on each call, so the store has no copy to keep in step. The
    // scheduler must exist before this is called.
    return d->m_saves->quitCannotKeepChanges();
}

// The web import target below passes nullptr, so a new target is not announced through assign. The
// CV edits therefore read it again on each call.
QUORVANE_FIELD(SectionFlags, savedFlags, SavedFlags, &AppStore::savedFlagsChanged)
QUORVANE_FIELD(QSet<SaveSection>, autosaveBadgePrimedSections, AutosaveBadgePrimedSections, &AppStore::autosaveBadgePrimedSectionsChanged)
QUORVANE_FIELD(std::optional<QString>, webCVImportTargetID, WebCVImportTargetID, nullptr)
QUORVANE_FIELD(std::optional<QString>, lastErrorMessage, LastErrorMessage, nullptr)
auto AppStore::errorToast() const -> const std::optional<ToastMessage>&
{
    return d->m_errorToast;
}
// Does not assign the member itself: a value is posted as a toast, and an empty optional dismisses
// the current one.
void AppStore::setErrorToast(const std::optional<ToastMessage>& value)
{
    if (value)
        d->postToast(*value, false);
    else
        d->dismissToast();
}
// Further down, pdfWarnings and pdfCharactersWithoutFont share one signal, so a listener cannot
// tell which was written and should read both. The thumbnail version maps have signals, but the
// signature maps beside them have none, so a change to a signature alone is not announced.
QUORVANE_FIELD(QString, imageSizeWarning, ImageSizeWarning, &AppStore::imageSizeWarningChanged)
QUORVANE_FIELD(QList<OversizedImageNotice>, oversizedImageNotices, OversizedImageNotices, nullptr)
QUORVANE_FIELD(bool, showOversizedImagesHelper, ShowOversizedImagesHelper, &AppStore::showOversizedImagesHelperChanged)
QUORVANE_FIELD(QList<ProjectSummary>, projectSummaries, ProjectSummaries, &AppStore::projectSummariesChanged)
QUORVANE_FIELD(bool, isProjectShellActive, IsProjectShellActive, &AppStore::isProjectShellActiveChanged)
QUORVANE_FIELD(bool, isOnboardingCompleted, IsOnboardingCompleted, nullptr)
QUORVANE_FIELD(bool, isOnboardingNavigationRevealed, IsOnboardingNavigationRevealed, nullptr)
QUORVANE_FIELD(bool, pendingProjectImportRequest, PendingProjectImportRequest, nullptr)
QUORVANE_FIELD(bool, isStudioProfileFlowActive, IsStudioProfileFlowActive, &AppStore::isStudioProfileFlowActiveChanged)
QUORVANE_FIELD(qint64, completePortfolioExportCount, CompletePortfolioExportCount, nullptr)
QUORVANE_FIELD(std::optional<Instant>, lastProjectDataExportAt, LastProjectDataExportAt, &AppStore::lastProjectDataExportAtChanged)
QUORVANE_FIELD(std::optional<Instant>, lastProjectDataImportAt, LastProjectDataImportAt, &AppStore::lastProjectDataImportAtChanged)
QUORVANE_FIELD(BackupReminderState, backupReminderState, BackupReminderState, &AppStore::backupReminderStateChanged)
QUORVANE_FIELD(std::optional<BackupReminderLevel>, activeBackupReminderLevel, ActiveBackupReminderLevel, &AppStore::activeBackupReminderLevelChanged)
QUORVANE_FIELD(bool, showBackupReminderSheet, ShowBackupReminderSheet, &AppStore::showBackupReminderSheetChanged)
QUORVANE_FIELD(std::optional<CVAddDialogMode>, cvAddDialogMode, CvAddDialogMode, &AppStore::cvAddDialogModeChanged)
QUORVANE_FIELD(std::optional<QString>, worksInspectorArtworkID, WorksInspectorArtworkID, &AppStore::worksInspectorArtworkIDChanged)
QUORVANE_FIELD(SaveSection, activeStatementSection, ActiveStatementSection, &AppStore::activeStatementSectionChanged)
QUORVANE_FIELD(std::optional<QByteArray>, pdfPreviewData, PdfPreviewData, &AppStore::pdfPreviewDataChanged)
QUORVANE_FIELD(QList<PdfWarning>, pdfWarnings, PdfWarnings, &AppStore::pdfWarningsChanged)
QUORVANE_FIELD(QString, pdfCharactersWithoutFont, PdfCharactersWithoutFont, &AppStore::pdfWarningsChanged)
QUORVANE_FIELD(bool, isPdfRendering, IsPdfRendering, &AppStore::isPdfRenderingChanged)
QUORVANE_FIELD(VersionByID, artworkPdfThumbVersionByID, ArtworkPdfThumbVersionByID, &AppStore::artworkPdfThumbVersionByIDChanged)
QUORVANE_FIELD(SignatureByID, artworkPdfThumbGeneratedSignatureByID, ArtworkPdfThumbGeneratedSignatureByID, nullptr)
QUORVANE_FIELD(VersionBySection, documentPdfThumbVersionBySection, DocumentPdfThumbVersionBySection, &AppStore::documentPdfThumbVersionBySectionChanged)
QUORVANE_FIELD(SignatureBySection, documentPdfThumbGeneratedSignatureBySection, DocumentPdfThumbGeneratedSignatureBySection, nullptr)
QUORVANE_FIELD(std::optional<ImportFinalizationStatus>, importFinalizationStatus, ImportFinalizationStatus, &AppStore::importFinalizationStatusChanged)
QUORVANE_FIELD(bool, isImportingProjectPackage, IsImportingProjectPackage, &AppStore::isImportingProjectPackageChanged)

#undef QUORVANE_FIELD

const Project& AppStore::project() const
{
    // The CV edits compare this project's id with the web import target to decide whether they may
    // run.
    return d->m_project;
}

// Returns the live snapshot, not a copy. An artwork id taken from it by reference may not outlive
// the next mutation, which is why the artwork edits copy their id argument first.
const StudioSnapshot& AppStore::snapshot() const
{
    return d->m_snapshot;
}

// Replaces the whole snapshot, where the edit methods change parts of it through mutateSnapshot.
// Those methods also schedule a save, which is not requested here.
void AppStore::setSnapshot(const StudioSnapshot& value)
{
    d->publishSnapshot(value);
}

// The optional can be empty, so check it before use. Import finalization takes the language of its
// messages from currentUILanguage() instead.
const std::optional<QString>& AppStore::uiLanguage() const
{
    return d->m_uiLanguage;
}

ThemeMode AppStore::themeMode() const
{
    return d->m_themeMode;
}

bool AppStore::isEditTitlesEnabled() const
{
    return d->m_isEditTitlesEnabled;
}

// Returned by reference, unlike the theme mode and the title flag, so copy the options if they
// must stay fixed during longer work.
const ExportOptions& AppStore::exportOptions() const
{
    return d->m_exportOptions;
}

}  // namespace quorvane
