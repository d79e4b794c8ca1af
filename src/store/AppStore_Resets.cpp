#include "store/AppStorePrivate.h"
#include "store/Thumbnails.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include "platform/TemporaryFolder.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "store/SettingsKeys.h"

#include <QScopeGuard>
#include <QTimer>

#include <cmath>
#include <limits>

namespace quorvane {

// --- Backup-reminder data file ------------------------------------------------------------------

BackupReminderDataFileV1 BackupReminderState::toDataFile() const
{
    auto milliseconds = [](const std::optional<Instant>& date) -> std::optional<qint64> {
        if (!date)
            return std::nullopt;
        const double ms = date->secondsSince1970() * 1000.0;
        // Dates beyond the 64-bit range are clamped instead of overflowing.
        if (!(ms < 9.2e18))
            return std::numeric_limits<qint64>::max();
        if (!(ms > -9.2e18))
            return std::numeric_limits<qint64>::min();
        return qint64(std::trunc(ms));
    };
    BackupReminderDataFileV1 file;
    file.lastExportAtMs = milliseconds(lastExportAt);
    file.changesSinceLastExport = changesSinceLastExport;
    file.lastReminderAtMs = milliseconds(lastReminderAt);
    file.dismissedUntilMs = milliseconds(dismissedUntil);
    file.strongReminderShown = strongReminderShown;
    file.remindersEnabled = remindersEnabled;
    file.frequency = toRaw(frequency);
    file.remindBeforeLargeEdits = remindBeforeLargeEdits;
    file.sessionSignificantChanges = sessionSignificantChanges;
    return file;
}

// --- Resets -------------------------------------------------------------------------------------

namespace {

// No preview, no warnings and no section marked saved, as in a store just emptied (the
// caller clears the image size warning).
void clearPreviewAndSavedMarks(AppStore& store, SaveScheduler::Host& saveState)
{
    store.clearPdfPreview();
    AppStore::SectionFlags flags;
    for (SaveSection s : allCases<SaveSection>())
        flags.insert(s, false);
    saveState.setSavedFlags(flags);
}

}  // namespace

void AppStore::Private::showSuccessMessage(const InterfaceText& text, std::optional<ToastAction> action)
{
    q.setErrorToast(ToastMessage{QUuid::createUuid(), std::nullopt, text, ToastStyle::success, action, ToastPlacement::top});
}

bool AppStore::Private::afterImportWrite()
{
    const QString projectId = m_project.id;
    m_saves->finishImportWrite();
    return m_project.id == projectId;
}

void AppStore::Private::publishPlaceholder(const QString& locale)
{
    q.setProject(placeholderProject(locale, UnitSystem::cm, q.now()));
    // Kept in memory only, as at a first launch.
    projects.setPlaceholder(true);
    StudioSnapshot snapshot;
    snapshot.artworks.unit = UnitSystem::cm;
    q.setSnapshot(snapshot);
    projects.normalizeSnapshot();
}

void AppStore::Private::afterWipeWait(std::function<void()> run)
{
    if (m_wipeWaits)
        m_afterWipe.append(std::move(run));
    else
        run();
}

void AppStore::Private::endWipeWait()
{
    m_wipeWaits = false;
    // Each on its own turn, after the reset has ended; a wipe begun meanwhile holds it again.
    for (std::function<void()>& run : std::exchange(m_afterWipe, {}))
        QTimer::singleShot(0, &q, [this, run = std::move(run)] { afterWipeWait(run); });
}

bool AppStore::resetAllData()
{
    const auto wait = d->actionLockWait();
    d->afterImportWrite();
    d->announceProjectChange();
    // An import's apply step or an image replacement that comes while the wipe waits holds
    // its result until the wipe has gone through (then it is dropped) or been refused.
    d->m_wipeWaits = true;
    const auto endWait = qScopeGuard([this] { d->endWipeWait(); });

    // 1. Database, and then the media folder. Behind the section writes already handed to
    // the save queue, never before them; the window paints meanwhile. A failed wipe changes
    // nothing else: the projects are still stored, so their media and the store's state
    // must stay too. The folder is marked first, so that a start after a kill finishes
    // the removal once the records are gone.
    try {
        d->m_saves->removeBehindSaves(std::nullopt, [library = d->m_repository->library(), media = d->m_media,
                                                     copies = d->m_copies] {
            const std::lock_guard lock(copies->mutex);
            if (media)
                media->markRemovingAll();
            try {
                if (library)
                    library->deleteAllData();
            } catch (...) {
                if (media)
                    media->forgetRemovingAll();
                throw;
            }
            if (media)
                media->removeAll();
            removeTemporaryDirectoryContents();
            ++copies->wipes;
        });
    } catch (...) {
        showRefusal(d->describeRefusal(std::current_exception()));
        return false;
    }
    ++d->m_editingEpoch;
    // 2. Saves.
    d->m_saves->discardAllSaves();
    setIsSaveWaiting(false);

    // 3. Import finalization.
    d->m_imports->abandonAllWork();
    setImportFinalizationStatus(std::nullopt);

    // 4. Work in flight; 5. no preview publishes.
    d->m_thumbs->abandonAllWork();
    d->m_renders->abandonAllWork();

    // 6. Files: the media folder and the program's own temporary folder only (above).

    // 7. Caches.
    d->m_renders->clearCaches();
    setArtworkPdfThumbVersionByID({});
    setArtworkPdfThumbGeneratedSignatureByID({});
    setDocumentPdfThumbVersionBySection({});
    setDocumentPdfThumbGeneratedSignatureBySection({});

    // 8. Feedback.
    setOversizedImageNotices({});
    setShowOversizedImagesHelper(false);
    d->artworkImportSessionHasMutations = false;
    d->artworkImportSessionSignificantChangeCount = 0;
    d->artworkImportSessionOversizedNotices.clear();
    setLastErrorMessage(std::nullopt);
    d->m_toastsWaiting.clear();
    setErrorToast(std::nullopt);

    // 9. User defaults.
    for (const QString& key : settings_keys::clearedByDataReset())
        d->m_defaults.remove(key);

    // 10. Flags (the setter's after-write action stores false and refreshes thumbnails).
    setIsEditTitlesEnabled(false);
    setCompletePortfolioExportCount(0);
    setIsOnboardingNavigationRevealed(isOnboardingCompleted());
    setIsProjectShellActive(true);

    // 11. Project list.
    d->projects.resetProjectList();
    setProjectSummaries({});

    // 12. Backup and import state.
    setLastProjectDataExportAt(std::nullopt);
    setLastProjectDataImportAt(std::nullopt);
    setBackupReminderState(BackupReminderState{});
    setActiveBackupReminderLevel(std::nullopt);
    setShowBackupReminderSheet(false);
    setPendingProjectImportRequest(false);

    // 13-14. Placeholder project and snapshot.
    d->publishPlaceholder(d->m_project.locale);

    // 15. Preview and save state.
    setImageSizeWarning(QString());
    clearPreviewAndSavedMarks(*this, *d);
    d->m_saves->clearAllAutosaveBadgePrimedSections();
    refreshProjectSummaries(true);

    // 16-17.
    d->m_defaults.remove(settings_keys::firstLaunchWindowSizeApplied);
    return true;
}

bool AppStore::Private::resetAllDataAndSettings()
{
    const auto wait = actionLockWait();  // the wipe and the titles' removal together
    if (!q.resetAllData())
        return false;
    try {
        if (m_labelOverrides)
            m_saves->waitBehindSaves([overrides = m_labelOverrides] { overrides->replaceAllLabelOverrides({}); });
    } catch (...) {
        q.showRefusal(describeRefusal(std::current_exception()));
        return false;
    }
    m_saves->discardAllSaves(true);
    m_labels = LabelOverrideTable();
    for (const QString& key : settings_keys::clearedBySettingsReset())
        m_defaults.remove(key);
    q.setUiLanguage(std::nullopt);
    q.setThemeMode(ThemeMode::dark);
    m_defaults.setString(settings_keys::themeMode, QStringLiteral("dark"));
    q.setIsOnboardingCompleted(false);
    q.setIsOnboardingNavigationRevealed(false);
    const QString language = q.systemUILanguage();
    publishPlaceholder(language);
    ExportOptions options;
    options.exportLocale = language;
    q.setExportOptions(options);
    q.setImageSizeWarning(QString());
    clearPreviewAndSavedMarks(q, *this);
    m_saves->clearAllAutosaveBadgePrimedSections();
    q.setIsSaveWaiting(false);
    m_saves->clearSavingState();
    emitChanged(&AppStore::labelOverridesChanged);
    return true;
}

void AppStore::deleteAllData()
{
    if (d->resetAllDataAndSettings())
        showSuccessToast(QStringLiteral("settings.desktop.delete_done"));
}

void AppStore::developerReset()
{
    if (d->resetAllDataAndSettings())
        d->showSuccessMessage(InterfaceText::verbatim(QStringLiteral("Dev reset DB done")));
}

}  // namespace quorvane
