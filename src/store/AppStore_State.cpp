/*
 * Builds the store's state at startup and publishes later changes to it. The constructor restores
 * flags, export options and backup dates from the defaults, then sets up a placeholder project and
 * snapshot before it registers observers. After that, snapshot edits go through mutateSnapshot to
 * publishSnapshot, which compares old and new and raises signals. Signals raised within a change
 * batch are collected without repeats and sent when the outermost batch ends. Replacing the
 * project with one of another id drops the caches of the old one and writes its waiting saves
 * first.
 */
#include "store/AppStorePrivate.h"
#include "model/ExportFileNaming.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "store/Thumbnails.h"

#include "model/SnapshotSections.h"
#include "platform/SeededHasher.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/SnapshotRepository.h"
#include "store/SettingsKeys.h"

#include <QLocale>

namespace quorvane {

namespace {

// The export language is the stored export locale, else the stored interface language, else the
// initial language. The stored locale is trimmed first, so a value of "  " counts as unset and
// falls through to the next choice.
ExportOptions restoredExportOptions(UserDefaults& d, const std::optional<QString>& storedUILanguage,
                                    const QString& initialLanguage)
{
    ExportOptions o;
    const QString storedLocale = d.stringValue(settings_keys::exportLocale).value_or(QString()).trimmed();
    if (!storedLocale.isEmpty())
        o.exportLocale = storedLocale;
    else if (storedUILanguage)
        o.exportLocale = *storedUILanguage;
    else
        o.exportLocale = initialLanguage;
    // Anything but "letter", a missing value included, gives A4.
    o.format = d.stringValue(settings_keys::exportFormat) == QStringLiteral("letter") ? PdfFormat::letter
                                                                                       : PdfFormat::a4;
    // A switch without a stored value keeps the default that ExportOptions gives it.
    for (const auto& [key, member] : settings_keys::exportSwitches)
        o.*member = d.boolValue(key).value_or(o.*member);
    // Unlike the switches above, a missing value is carried over as missing, so "never chosen"
    // stays distinct from "off".
    for (const auto& [key, member] : settings_keys::exportTitleSwitches)
        o.*member = d.boolValue(key);
    // Image quality is not read from the defaults: the restored options start at webOptimized
    // whatever was chosen before.
    o.imageQuality = ExportImageQuality::webOptimized;
    return o;
}

// The unit of a new project: the stored choice, else the system's (stored from now on).
UnitSystem initialUnit(UserDefaults& defaults)
{
    const QString& key = settings_keys::initialUnit;
    const std::optional<QString> stored = defaults.stringValue(key);
    if (stored == QStringLiteral("cm"))
        return UnitSystem::cm;
    if (stored == QStringLiteral("in"))
        return UnitSystem::in;
    // Reached when nothing is stored or the stored text is neither "cm" nor "in"; such a text is
    // overwritten below. Once written, the choice no longer follows a change of the system's
    // region.
    const UnitSystem unit = QLocale::system().territory() == QLocale::UnitedStates ? UnitSystem::in : UnitSystem::cm;
    defaults.setString(key, toRaw(unit));
    return unit;
}

}  // namespace

// Wraps a plain time function in a clock object and delegates. An empty function is passed on as a
// null clock pointer.
AppStore::AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults, Clock clock_, QObject* parent)
    : AppStore(std::move(snapshotRepository_), std::move(labelOverrides_), std::move(mediaStore_), initialLanguage,
               defaults, clock_ ? quorvane::Clock::withNow(clock_) : std::shared_ptr<quorvane::Clock>(), parent)
{
}

// The order of the steps matters: the stored interface language feeds the export options, the
// project list must be loaded before the placeholder snapshot can take its details, and the
// snapshot is normalized before its content is judged and its fingerprints are seeded.
AppStore::AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults,
                   std::shared_ptr<quorvane::Clock> timeSource_, QObject* parent)
    : QObject(parent),
      d(std::make_unique<Private>(*this, std::move(snapshotRepository_), std::move(labelOverrides_),
                                  std::move(mediaStore_), defaults, std::move(timeSource_)))
{
    // Step 3: stored flags and texts.
    const bool storedOnboarding = settings_keys::read(d->m_defaults, settings_keys::freeOnboardingCompleted);
    const std::optional<QString> storedTheme = d->m_defaults.stringValue(settings_keys::themeMode);
    d->m_uiLanguage = d->m_defaults.stringValue(settings_keys::uiLanguage);

    // Step 4: export options (assigned in step 13).
    const ExportOptions restored = restoredExportOptions(d->m_defaults, d->m_uiLanguage, initialLanguage);

    // Steps 5-7.
    d->m_isProjectShellActive = true;
    // One stored onboarding flag sets both the completed and the revealed state; step 14 may still
    // raise them from what the library holds.
    d->m_completePortfolioExportCount = settings_keys::read(d->m_defaults, settings_keys::completePortfolioExportCount);
    d->m_isOnboardingCompleted = storedOnboarding;
    d->m_isOnboardingNavigationRevealed = storedOnboarding;
    d->m_lastProjectDataExportAt = BackupReminders::loadLastProjectDataExportAt(d->m_defaults);
    d->m_lastProjectDataImportAt = BackupReminders::loadLastProjectDataImportAt(d->m_defaults);
    // A reminder state that cannot be decoded must not stop the start: it is replaced by an empty
    // one, which then takes the export date below.
    try {
        d->m_backupReminderState =
            BackupReminders::decodeBackupReminderState(d->m_defaults.dataValue(settings_keys::backupReminderState));
    } catch (...) {
        d->m_backupReminderState = BackupReminderState{};
    }
    // The export date is also stored under a key of its own, which fills the gap when the reminder
    // state has none.
    if (!d->m_backupReminderState.lastExportAt)
        d->m_backupReminderState.lastExportAt = d->m_lastProjectDataExportAt;

    // Step 8.
    d->m_themeMode = storedTheme ? fromRaw<ThemeMode>(*storedTheme).value_or(ThemeMode::dark) : ThemeMode::dark;

    // Step 9.
    const std::optional<ProjectShellData> shell = d->projects.loadStartupProjectList();

    // Steps 10-11: the placeholder project and snapshot.
    const UnitSystem unit = initialUnit(d->m_defaults);
    // Without loaded shell data the list stays as it was, and the placeholder below still gives
    // the store a project to work on.
    if (shell)
        d->m_projectSummaries = shell->projects;
    const Instant created = now();
    d->m_project = placeholderProject(initialLanguage, unit, created);
    d->m_snapshot = StudioSnapshot{};
    // The project and its snapshot must agree on the unit, so both take the same value.
    d->m_snapshot.artworks.unit = unit;
    if (shell && shell->details)
        d->m_snapshot.details = *shell->details;
    applyDefaultTitles(d->m_snapshot);

    // Step 12.
    d->projects.normalizeSnapshot();
    d->projects.backfillSectionTimestamps();

    // Step 13: through the setter, so the restored options are written back.
    setExportOptions(restored);
    d->persistExportOptions(d->m_exportOptions);

    // Step 14.
    if (!d->m_isOnboardingNavigationRevealed && !d->m_projectSummaries.isEmpty() && d->projects.snapshotHasContent()) {
        // Onboarding counts as done when projects are listed and the snapshot has content, even if
        // the flag was never stored.
        setIsOnboardingNavigationRevealed(true);
        completeOnboarding(QStringLiteral("restore_from_persisted_snapshot"));
    }

    // Step 15.
    d->m_autosaveBadgePrimedSections = d->m_saves->loadAutosaveBadgePrimedSections(d->m_project.id);

    // Step 16.
    d->registerLocaleAndMemoryObservers();

    // Step 17.
    d->m_saves->seedSavedSectionFingerprints();

    // Step 18.
    d->registerAppStateObservers();
}

AppStore::~AppStore()
{
    // An observer that was not registered has an empty token and is skipped. Disconnecting comes
    // first, so that no notification reaches a store being torn down.
    for (auto* token : {&d->localeDidChangeObserver, &d->memoryWarningObserver, &d->lowPowerObserver,
                        &d->thermalObserver, &d->didBecomeActiveObserver, &d->willResignActiveObserver,
                        &d->willTerminateObserver}) {
        if (*token)
            QObject::disconnect(**token);
    }
    // Expires the weak tokens held by reads still under way: readBehindSaves checks its token on
    // the main thread and drops the result instead of calling into a destroyed store.
    d->lifetime.reset();
}

SaveScheduler& AppStore::saves() const
{
    return *d->m_saves;
}

CurrentProject& AppStore::currentProject() const
{
    return d->projects;
}

BackupReminders& AppStore::backups() const
{
    return d->backups;
}

WebCVImports& AppStore::webCVImports() const
{
    return d->webCV;
}

RenderService& AppStore::renders() const
{
    return *d->m_renders;
}

Thumbnails& AppStore::thumbnails() const
{
    return *d->m_thumbs;
}

PackageImports& AppStore::imports() const
{
    return *d->m_imports;
}

PackageExports& AppStore::exports() const
{
    return *d->m_exports;
}

UserDefaults& AppStore::defaults() const
{
    return d->m_defaults;
}

// The token is weak, so holding it does not keep the store alive; test it for expiry before using
// the store in a late callback.
std::weak_ptr<void> AppStore::lifetimeToken() const
{
    return d->lifetime;
}

// Returns the set last taken over by followUnwrittenSections, not a fresh query of the scheduler
// as hasKeptOutEdits makes.
const QSet<SaveSection>& AppStore::unwrittenSections() const
{
    return d->m_unwrittenSections;
}

const QSet<SaveSection>& AppStore::keptOutSections() const
{
    return d->m_keptOutSections;
}

bool AppStore::hasKeptOutEdits() const
{
    return d->m_saves->hasKeptOutChanges();
}

// Copies the scheduler's view of the current project into the store. Both sets share one signal,
// so a listener has to look at both again.
void AppStore::Private::followUnwrittenSections()
{
    assign(m_unwrittenSections, m_saves->unwrittenSections(m_project.id), &AppStore::unwrittenSectionsChanged);
    assign(m_keptOutSections, m_saves->keptOutSections(m_project.id), &AppStore::unwrittenSectionsChanged);
}

bool AppStore::showsAutosaveBadge(SaveSection section) const
{
    // A change not stored yet shows, also in a section never saved before.
    if (d->m_savedFlags.value(section, false) || d->m_unwrittenSections.contains(section))
        return true;
    // Otherwise the badge depends on the sections primed for this project, loaded at startup and
    // again when another project takes over.
    return d->m_autosaveBadgePrimedSections.contains(section);
}

void AppStore::Private::projectOpened()
{
    m_imports->resumePendingImportFinalizationOnce();
    hydrateEditTitlesAvailability();
}

// Takes over a section the import has already stored, with the import's own timestamps. No save is
// scheduled here; the section is recorded as saved instead. Any section other than details is
// handled as the CV.
void AppStore::Private::adoptImportedSection(SaveSection section, const WebCVPersistenceContext& result)
{
    if (section == SaveSection::details) {
        mutateSnapshot([&](StudioSnapshot& s) {
            s.details = result.details;
            s.detailsCreatedAt = result.detailsCreatedAt;
            s.detailsUpdatedAt = result.detailsUpdatedAt;
        });
        // Changed details drop the whole PDF cache, whereas a changed CV invalidates just its own
        // section; the thumbnail refreshes below follow the same split.
        m_renders->clearPdfRenderCache();
    } else {
        mutateSnapshot([&](StudioSnapshot& s) {
            s.cv = result.cv;
            s.cvCreatedAt = result.cvCreatedAt;
            s.cvUpdatedAt = result.cvUpdatedAt;
        });
        m_renders->invalidateSectionRenderCache(section);
    }
    // Must follow the mutation above, because the fingerprint is taken from m_snapshot as it is
    // now.
    m_saves->recordSavedFingerprint(section, m_snapshot, m_project);
    recordSignificantChanges(1);
    m_saves->markSectionSaved(section);
    if (section == SaveSection::details) {
        for (SaveSection s : {SaveSection::cv, SaveSection::bio, SaveSection::statement, SaveSection::projectStatement})
            m_thumbs->enqueueDocumentThumbnailRefresh(s, QStringLiteral("autosave_details_commit"));
    } else {
        m_thumbs->enqueueDocumentThumbnailRefresh(section, QStringLiteral("autosave_commit"));
    }
}

// The warnings are set before the data, so whoever reacts to the new preview finds the warnings
// that belong to it.
void AppStore::Private::publishPdfPreview(const PdfRenderResult& result)
{
    q.setIsPdfRendering(false);
    q.setPdfWarningsOf(result);
    q.setPdfPreviewData(result.data);
}

void AppStore::setPdfWarningsOf(const PdfRenderResult& rendered)
{
    setPdfCharactersWithoutFont(rendered.charactersWithoutFont);
    setPdfWarnings(rendered.warnings);
}

void AppStore::clearPdfPreview()
{
    setPdfPreviewData(std::nullopt);
    setPdfWarningsOf({});
}

void AppStore::showPreviewWarnings(const PdfRenderResult& rendered)
{
    setPdfWarningsOf(rendered);
}

void AppStore::publishExportedPdf(ExportFileKind kind, const PdfRenderResult& rendered)
{
    setPdfWarningsOf(rendered);
    setPdfPreviewData(rendered.data);
    // Only a complete portfolio counts towards the backup reminders; other kinds just update the
    // preview and its warnings.
    if (kind == ExportFileKind::portfolio)
        d->backups.recordCompletePortfolioExport();
}

// When the list cannot be loaded, the summaries already known are returned rather than an empty
// list.
QList<ProjectSummary> AppStore::Private::loadProjectList()
{
    if (const std::optional<ProjectShellData> data = q.loadProjectShellData(true))
        return data->projects;
    return m_projectSummaries;
}

void AppStore::Private::adoptImportedPackage(const ImportedProjectPackage& package)
{
    // The package's backup bookkeeping becomes this machine's.
    q.setLastProjectDataExportAt(package.lastProjectDataExportAt);
    q.setLastProjectDataImportAt(package.lastProjectDataImportAt);
    BackupReminderState reminder = BackupReminderState::fromDataFile(package.backupReminder);
    // Same rule as at startup: a reminder without an export date takes the package's own.
    if (!reminder.lastExportAt)
        reminder.lastExportAt = package.lastProjectDataExportAt;
    q.setBackupReminderState(reminder);
    // A missing time removes the key. Leaving it would bring this machine's former date back at
    // the next start, since the constructor reads these keys.
    const auto storeTime = [&](const QString& key, const std::optional<Instant>& time) {
        if (time)
            m_defaults.setDouble(key, time->secondsSince1970());
        else
            m_defaults.remove(key);
    };
    storeTime(settings_keys::lastProjectDataExportAt, package.lastProjectDataExportAt);
    storeTime(settings_keys::lastProjectDataImportAt, package.lastProjectDataImportAt);
    backups.persistBackupReminderState();

    m_defaults.setBool(settings_keys::projectShellCompleted, true);
    q.setIsProjectShellActive(false);
    projects.markProjectListChanged();
    q.refreshProjectSummaries(true);
}

Instant AppStore::now() const
{
    return d->m_time->now();
}

// The old project is copied before the assignment because projectDidSet needs its id to tell an
// edit from a switch. Outside a batch, projectChanged is emitted before projectDidSet runs.
void AppStore::setProject(const Project& value)
{
    const Project old = d->m_project;
    d->m_project = value;
    d->emitChanged(&AppStore::projectChanged);
    d->projectDidSet(old);
}

void AppStore::flushPendingSaves(bool force)
{
    d->m_saves->flushPendingSaves(force);
}

void AppStore::quitWithoutWaitingForOtherProgram()
{
    d->m_saves->stopWaitingForOtherProgram();
}

void AppStore::Private::projectDidSet(const Project& oldValue)
{
    // Same id means the project's own fields were edited, so its caches, warnings and pending
    // saves stay as they are.
    if (m_project.id == oldValue.id)
        return;
    followUnwrittenSections();
    // Lets late reads notice the switch: a reuse list requested at opening 4 that arrives when the
    // counter is 5 is discarded, as its project is no longer open.
    ++m_projectOpenings;
    m_textSharedBySection.clear();
    m_reusableTexts.clear();
    m_reusableCVs.clear();
    // A warning about artworks is the project's it was raised for.
    q.setImageSizeWarning(QString());
    // The project left behind keeps every edit: its waiting and failed saves are written
    // now, from what they captured, before anything of the new project can be scheduled.
    m_saves->writePendingSavesOfProject(oldValue.id);
    // What another program kept out is no longer shown: the artist was asked before leaving it.
    m_saves->forgetKeptOutChangesOf(oldValue.id);
    // Another project took the placeholder's place.
    projects.setPlaceholder(false);
    setAutosaveBadgePrimedSections(m_saves->loadAutosaveBadgePrimedSections(m_project.id));
}

// Works on a copy, so publishSnapshot can compare it with the current state: a change that alters
// nothing emits nothing, and one that throws leaves the snapshot untouched.
void AppStore::Private::mutateSnapshot(const std::function<void(StudioSnapshot&)>& change)
{
    StudioSnapshot copy = m_snapshot;
    change(copy);
    publishSnapshot(copy);
}

// --- Change notification -----------------------------------------------------------------------

void AppStore::Private::emitChanged(FieldSignal changedSignal)
{
    if (batchDepth > 0) {
        // Each signal is held once, at the place where it was first raised: three edits in one
        // batch give a single snapshotChanged.
        if (!heldFieldSignals.contains(changedSignal))
            heldFieldSignals.append(changedSignal);
        return;
    }
    if (changedSignal)
        Q_EMIT(q.*changedSignal)();
}

void AppStore::Private::endChangeBatch()
{
    // Batches nest. With a depth of 2 the inner end only lowers it to 1, and the outer end sends
    // everything.
    if (--batchDepth > 0)
        return;
    followUnwrittenSections();
    // The held lists are emptied before anything is emitted, so a slot that starts a batch of its
    // own fills new lists instead of changing the ones being walked here.
    const QStringList artworkIDs = std::exchange(heldChangedArtworkIDs, {});
    const QList<SaveSection> sections = std::exchange(heldChangedSections, {});
    const QList<FieldSignal> fieldSignals = std::exchange(heldFieldSignals, {});
    for (const QString& id : artworkIDs)
        Q_EMIT q.artworkChanged(id);
    for (SaveSection section : sections)
        Q_EMIT q.sectionChanged(section);
    for (FieldSignal fieldSignal : fieldSignals) {
        if (fieldSignal)
            Q_EMIT(q.*fieldSignal)();
    }
}

// Makes `next` the current snapshot and works out which signals describe the difference. The new
// state is in place before the first signal, so slots read the new values.
void AppStore::Private::publishSnapshot(const StudioSnapshot& next)
{
    if (m_snapshot == next)
        return;
    const StudioSnapshot before = std::exchange(m_snapshot, next);
    // Holds the artwork, section and snapshot change signals until this function returns, or
    // longer if an outer batch is open.
    const ChangeBatch batch(q);

    // Artworks: what was added, removed or reordered, and what changed in place.
    const QList<Artwork>& old = before.artworks.images;
    const QList<Artwork>& now = m_snapshot.artworks.images;
    if (old != now) {
        // The pointers refer to artworks inside `before`, which lives until the end of this
        // function.
        QHash<QString, const Artwork*> oldByID;
        for (const Artwork& a : old)
            oldByID.insert(a.id, &a);
        QSet<QString> nowIDs;
        QStringList inserted;
        // Order is compared among surviving artworks only, so adding or removing does not count as
        // moving. From A, B, C to C, A, D: B is removed, D is inserted, and the kept order C, A
        // differs from A, C, so a move is reported.
        QStringList keptOrder;
        for (const Artwork& a : now) {
            nowIDs.insert(a.id);
            const Artwork* previous = oldByID.value(a.id);
            if (!previous) {
                inserted.append(a.id);
                continue;
            }
            keptOrder.append(a.id);
            if (*previous != a && !heldChangedArtworkIDs.contains(a.id))
                heldChangedArtworkIDs.append(a.id);
        }
        QStringList removed;
        QStringList oldKeptOrder;
        for (const Artwork& a : old) {
            if (!nowIDs.contains(a.id))
                removed.append(a.id);
            else
                oldKeptOrder.append(a.id);
        }
        // These three go out at once, even within a batch, in the order removed, inserted, moved;
        // artworkChanged for edits in place waits for the batch to end.
        if (!removed.isEmpty())
            Q_EMIT q.artworksRemoved(removed);
        if (!inserted.isEmpty())
            Q_EMIT q.artworksInserted(inserted);
        if (keptOrder != oldKeptOrder)
            Q_EMIT q.artworksMoved();
    }
    for (SaveSection section : changedSections(before, m_snapshot)) {
        // A section may already be held from an earlier change in the same batch; it is announced
        // once.
        if (!heldChangedSections.contains(section))
            heldChangedSections.append(section);
    }
    emitChanged(&AppStore::snapshotChanged);
}

// Reduces the system's first preferred language to a lower-case language code, for example "de-AT"
// to "de". An empty list, an empty first entry and the "C" and "POSIX" locales give "en".
QString AppStore::systemUILanguage()
{
    const QStringList preferred = QLocale::system().uiLanguages();
    if (preferred.isEmpty())
        return QStringLiteral("en");
    const QString first = preferred.first();
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX"))
        return QStringLiteral("en");
    const QLocale locale(first);
    // QLocale falls back to the C locale for a name it does not know, so that result means the tag
    // has to be cut by hand below.
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
        const QString code = QLocale::languageToCode(locale.language()).toLower();
        if (!code.isEmpty())
            return code;
    }
    // Keeps what stands before the first hyphen or underscore, so both "abc-XY" and "abc_XY" give
    // "abc".
    QString part = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    return part.isEmpty() ? QStringLiteral("en") : part;
}

// sectionFingerprint lives with the fingerprint feeders (SaveSchedulerFingerprints.cpp).

void AppStore::Private::recordSignificantChanges(qint64 count)
{
    backups.recordSignificantChanges(count);
}

}  // namespace quorvane
