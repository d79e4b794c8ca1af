#include "store/AppStorePrivate.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "store/Thumbnails.h"

#include "platform/SeededHasher.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/SnapshotRepository.h"
#include "store/SettingsKeys.h"

#include <QLocale>

namespace quorvane {

namespace {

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
    o.format = d.stringValue(settings_keys::exportFormat) == QStringLiteral("letter") ? PdfFormat::letter
                                                                                       : PdfFormat::a4;
    for (const auto& [key, member] : settings_keys::exportSwitches)
        o.*member = d.boolValue(key).value_or(o.*member);
    for (const auto& [key, member] : settings_keys::exportTitleSwitches)
        o.*member = d.boolValue(key);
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
    const UnitSystem unit = QLocale::system().territory() == QLocale::UnitedStates ? UnitSystem::in : UnitSystem::cm;
    defaults.setString(key, toRaw(unit));
    return unit;
}

}  // namespace

AppStore::AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults, Clock clock_, QObject* parent)
    : AppStore(std::move(snapshotRepository_), std::move(labelOverrides_), std::move(mediaStore_), initialLanguage,
               defaults, clock_ ? quorvane::Clock::withNow(clock_) : std::shared_ptr<quorvane::Clock>(), parent)
{
}

AppStore::AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults,
                   std::shared_ptr<quorvane::Clock> timeSource_, QObject* parent)
    : QObject(parent),
      d(std::make_unique<Private>(*this)),
      m_saves(std::make_unique<SaveScheduler>(*d)),
      m_renders(std::make_unique<RenderService>(*d)),
      m_thumbs(std::make_unique<Thumbnails>(*d, *m_renders)),
      m_imports(std::make_unique<PackageImports>(*d, *m_renders)),
      m_exports(std::make_unique<PackageExports>(*d)),
      snapshotRepository(std::move(snapshotRepository_)),
      labelOverrides(std::move(labelOverrides_)),
      mediaStore(std::move(mediaStore_)),
      userDefaults(defaults),
      timeSource(timeSource_ ? std::move(timeSource_) : quorvane::Clock::system())
{
    if (Thumbnails::recordThumbnailRefreshes)
        m_thumbs->thumbnailRefreshLog = std::make_shared<Thumbnails::ThumbnailRefreshLog>();
    // Step 3: stored flags and texts.
    const bool storedOnboarding = settings_keys::read(userDefaults, settings_keys::freeOnboardingCompleted);
    const std::optional<QString> storedTheme = userDefaults.stringValue(settings_keys::themeMode);
    m_uiLanguage = userDefaults.stringValue(settings_keys::uiLanguage);

    // Step 4: export options (assigned in step 13).
    const ExportOptions restored = restoredExportOptions(userDefaults, m_uiLanguage, initialLanguage);

    // Steps 5-7.
    m_isProjectShellActive = true;
    m_completePortfolioExportCount = settings_keys::read(userDefaults, settings_keys::completePortfolioExportCount);
    m_isOnboardingCompleted = storedOnboarding;
    m_isOnboardingNavigationRevealed = storedOnboarding;
    m_lastProjectDataExportAt = BackupReminders::loadLastProjectDataExportAt(userDefaults);
    m_lastProjectDataImportAt = BackupReminders::loadLastProjectDataImportAt(userDefaults);
    try {
        m_backupReminderState =
            BackupReminders::decodeBackupReminderState(userDefaults.dataValue(settings_keys::backupReminderState));
    } catch (...) {
        m_backupReminderState = BackupReminderState{};
    }
    if (!m_backupReminderState.lastExportAt)
        m_backupReminderState.lastExportAt = m_lastProjectDataExportAt;

    // Step 8.
    m_themeMode = storedTheme ? fromRaw<ThemeMode>(*storedTheme).value_or(ThemeMode::dark) : ThemeMode::dark;

    // Step 9.
    const std::optional<ProjectShellData> shell = d->projects.loadStartupProjectList();

    // Steps 10-11: the placeholder project and snapshot.
    const UnitSystem unit = initialUnit(userDefaults);
    if (shell)
        m_projectSummaries = shell->projects;
    const Instant created = now();
    m_project = placeholderProject(initialLanguage, unit, created);
    m_snapshot = StudioSnapshot{};
    m_snapshot.artworks.unit = unit;
    if (shell && shell->details)
        m_snapshot.details = *shell->details;
    applyDefaultTitles(m_snapshot);

    // Step 12.
    d->projects.normalizeSnapshot();
    d->projects.backfillSectionTimestamps();

    // Step 13: through the setter, so the restored options are written back.
    setExportOptions(restored);
    persistExportOptions(m_exportOptions);

    // Step 14.
    if (!m_isOnboardingNavigationRevealed && !m_projectSummaries.isEmpty() && d->projects.snapshotHasContent()) {
        setIsOnboardingNavigationRevealed(true);
        completeOnboarding(QStringLiteral("restore_from_persisted_snapshot"));
    }

    // Step 15.
    m_autosaveBadgePrimedSections = m_saves->loadAutosaveBadgePrimedSections(m_project.id);

    // Step 16.
    d->registerLocaleAndMemoryObservers();
    m_renders->imageDataCache.setMaxCost(180);

    // Step 17.
    m_saves->seedSavedSectionFingerprints();

    // Step 18.
    d->registerAppStateObservers();
}

AppStore::~AppStore()
{
    for (auto* token : {&d->localeDidChangeObserver, &d->memoryWarningObserver, &d->lowPowerObserver,
                        &d->thermalObserver, &d->didBecomeActiveObserver, &d->willResignActiveObserver,
                        &d->willTerminateObserver}) {
        if (*token)
            QObject::disconnect(**token);
    }
    d->lifetime.reset();
}

SaveScheduler& AppStore::saves() const
{
    return *m_saves;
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
    return *m_renders;
}

Thumbnails& AppStore::thumbnails() const
{
    return *m_thumbs;
}

PackageImports& AppStore::imports() const
{
    return *m_imports;
}

PackageExports& AppStore::exports() const
{
    return *m_exports;
}

std::weak_ptr<void> AppStore::lifetimeToken() const
{
    return d->lifetime;
}

bool AppStore::showsAutosaveBadge(SaveSection section) const
{
    if (m_savedFlags.value(section, false))
        return true;
    return m_autosaveBadgePrimedSections.contains(section);
}

void AppStore::Private::projectOpened()
{
    if (!q.m_imports->didResumePendingImportFinalization) {
        q.m_imports->resumePendingImportFinalization();
        q.m_imports->didResumePendingImportFinalization = true;
    }
    hydrateEditTitlesAvailability();
}

void AppStore::Private::adoptImportedSection(SaveSection section, const WebCVPersistenceContext& result)
{
    if (section == SaveSection::details) {
        q.mutateSnapshot([&](StudioSnapshot& s) {
            s.details = result.details;
            s.detailsCreatedAt = result.detailsCreatedAt;
            s.detailsUpdatedAt = result.detailsUpdatedAt;
        });
        q.m_renders->clearPdfRenderCache();
    } else {
        q.mutateSnapshot([&](StudioSnapshot& s) {
            s.cv = result.cv;
            s.cvCreatedAt = result.cvCreatedAt;
            s.cvUpdatedAt = result.cvUpdatedAt;
        });
        q.m_renders->invalidateSectionRenderCache(section);
    }
    q.m_saves->lastSavedSectionFingerprints.insert(section, SaveScheduler::sectionFingerprint(section, q.m_snapshot, q.m_project));
    q.recordSignificantChanges(1);
    q.m_saves->markSectionSaved(section);
    if (section == SaveSection::details) {
        for (SaveSection s : {SaveSection::cv, SaveSection::bio, SaveSection::statement, SaveSection::projectStatement})
            q.m_thumbs->enqueueDocumentThumbnailRefresh(s, QStringLiteral("autosave_details_commit"));
    } else {
        q.m_thumbs->enqueueDocumentThumbnailRefresh(section, QStringLiteral("autosave_commit"));
    }
}

void AppStore::Private::publishPdfPreview(const PdfRenderResult& result)
{
    q.setIsPdfRendering(false);
    q.setPdfWarnings(result.warnings);
    q.setPdfPreviewData(result.data);
}

QList<ProjectSummary> AppStore::Private::loadProjectList()
{
    if (const std::optional<ProjectShellData> data = q.loadProjectShellData(true))
        return data->projects;
    return q.m_projectSummaries;
}

void AppStore::Private::adoptImportedPackage(const ImportedProjectPackage& package)
{
    // The package's backup bookkeeping becomes this machine's.
    q.setLastProjectDataExportAt(package.lastProjectDataExportAt);
    q.setLastProjectDataImportAt(package.lastProjectDataImportAt);
    BackupReminderState reminder = BackupReminderState::fromDataFile(package.backupReminder);
    if (!reminder.lastExportAt)
        reminder.lastExportAt = package.lastProjectDataExportAt;
    q.setBackupReminderState(reminder);
    const auto storeTime = [&](const QString& key, const std::optional<Instant>& time) {
        if (time)
            q.userDefaults.setDouble(key, time->secondsSince1970());
        else
            q.userDefaults.remove(key);
    };
    storeTime(settings_keys::lastProjectDataExportAt, package.lastProjectDataExportAt);
    storeTime(settings_keys::lastProjectDataImportAt, package.lastProjectDataImportAt);
    backups.persistBackupReminderState();

    q.userDefaults.setBool(settings_keys::projectShellCompleted, true);
    q.setIsProjectShellActive(false);
    projects.markProjectListChanged();
    q.refreshProjectSummaries(true);
}

Instant AppStore::now() const
{
    return timeSource->now();
}

void AppStore::setProject(const Project& value)
{
    const Project old = m_project;
    m_project = value;
    emitChanged(&AppStore::projectChanged);
    projectDidSet(old);
}

void AppStore::flushPendingSaves(bool force)
{
    m_saves->flushPendingSaves(force);
}

void AppStore::projectDidSet(const Project& oldValue)
{
    if (m_project.id == oldValue.id)
        return;
    // The project left behind keeps every edit: its waiting and failed saves are written
    // now, from what they captured, before anything of the new project can be scheduled.
    m_saves->writePendingSavesOfProject(oldValue.id);
    // Another project took the placeholder's place.
    d->projects.setPlaceholder(false);
    setAutosaveBadgePrimedSections(m_saves->loadAutosaveBadgePrimedSections(m_project.id));
}

void AppStore::mutateSnapshot(const std::function<void(StudioSnapshot&)>& change)
{
    StudioSnapshot copy = m_snapshot;
    change(copy);
    publishSnapshot(copy);
}

// --- Change notification -----------------------------------------------------------------------

AppStore::ChangeBatch::ChangeBatch(AppStore& store) : m_store(store)
{
    ++store.d->batchDepth;
}

AppStore::ChangeBatch::~ChangeBatch()
{
    m_store.endChangeBatch();
}

void AppStore::emitChanged(FieldSignal changedSignal)
{
    if (d->batchDepth > 0) {
        if (!d->heldFieldSignals.contains(changedSignal))
            d->heldFieldSignals.append(changedSignal);
        return;
    }
    if (changedSignal)
        Q_EMIT(this->*changedSignal)();
    Q_EMIT changed();
}

void AppStore::endChangeBatch()
{
    if (--d->batchDepth > 0)
        return;
    const QStringList artworkIDs = std::exchange(d->heldChangedArtworkIDs, {});
    const QList<SaveSection> sections = std::exchange(d->heldChangedSections, {});
    const QList<FieldSignal> fieldSignals = std::exchange(d->heldFieldSignals, {});
    for (const QString& id : artworkIDs)
        Q_EMIT artworkChanged(id);
    for (SaveSection section : sections)
        Q_EMIT sectionChanged(section);
    for (FieldSignal fieldSignal : fieldSignals) {
        if (fieldSignal)
            Q_EMIT(this->*fieldSignal)();
    }
    if (!fieldSignals.isEmpty())
        Q_EMIT changed();
}

namespace {

QList<SaveSection> changedSections(const StudioSnapshot& a, const StudioSnapshot& b)
{
    QList<SaveSection> sections;
    if (a.details != b.details || a.detailsCreatedAt != b.detailsCreatedAt || a.detailsUpdatedAt != b.detailsUpdatedAt)
        sections.append(SaveSection::details);
    if (a.biography != b.biography || a.biographyTitle != b.biographyTitle ||
        a.biographyCreatedAt != b.biographyCreatedAt || a.biographyUpdatedAt != b.biographyUpdatedAt)
        sections.append(SaveSection::bio);
    if (a.statement != b.statement || a.statementTitle != b.statementTitle ||
        a.statementCreatedAt != b.statementCreatedAt || a.statementUpdatedAt != b.statementUpdatedAt)
        sections.append(SaveSection::statement);
    if (a.projectStatement != b.projectStatement || a.projectStatementTitle != b.projectStatementTitle ||
        a.projectStatementCreatedAt != b.projectStatementCreatedAt ||
        a.projectStatementUpdatedAt != b.projectStatementUpdatedAt)
        sections.append(SaveSection::projectStatement);
    if (a.cv != b.cv || a.cvTitle != b.cvTitle || a.cvCreatedAt != b.cvCreatedAt || a.cvUpdatedAt != b.cvUpdatedAt)
        sections.append(SaveSection::cv);
    if (a.artworks != b.artworks || a.artworksCreatedAt != b.artworksCreatedAt ||
        a.artworksUpdatedAt != b.artworksUpdatedAt || a.documents != b.documents ||
        a.documentArtworkLinks != b.documentArtworkLinks)
        sections.append(SaveSection::artworks);
    return sections;
}

}  // namespace

void AppStore::publishSnapshot(const StudioSnapshot& next)
{
    if (m_snapshot == next)
        return;
    const StudioSnapshot before = std::exchange(m_snapshot, next);
    const ChangeBatch batch(*this);

    // Artworks: what was added, removed or reordered, and what changed in place.
    const QList<Artwork>& old = before.artworks.images;
    const QList<Artwork>& now = m_snapshot.artworks.images;
    if (old != now) {
        QHash<QString, const Artwork*> oldByID;
        for (const Artwork& a : old)
            oldByID.insert(a.id, &a);
        QSet<QString> nowIDs;
        QStringList inserted;
        QStringList keptOrder;
        for (const Artwork& a : now) {
            nowIDs.insert(a.id);
            const Artwork* previous = oldByID.value(a.id);
            if (!previous) {
                inserted.append(a.id);
                continue;
            }
            keptOrder.append(a.id);
            if (*previous != a && !d->heldChangedArtworkIDs.contains(a.id))
                d->heldChangedArtworkIDs.append(a.id);
        }
        QStringList removed;
        QStringList oldKeptOrder;
        for (const Artwork& a : old) {
            if (!nowIDs.contains(a.id))
                removed.append(a.id);
            else
                oldKeptOrder.append(a.id);
        }
        if (!removed.isEmpty())
            Q_EMIT artworksRemoved(removed);
        if (!inserted.isEmpty())
            Q_EMIT artworksInserted(inserted);
        if (keptOrder != oldKeptOrder)
            Q_EMIT artworksMoved();
    }
    for (SaveSection section : changedSections(before, m_snapshot)) {
        if (!d->heldChangedSections.contains(section))
            d->heldChangedSections.append(section);
    }
    emitChanged(&AppStore::snapshotChanged);
}

QString AppStore::systemUILanguage()
{
    const QStringList preferred = QLocale::system().uiLanguages();
    if (preferred.isEmpty())
        return QStringLiteral("en");
    const QString first = preferred.first();
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX"))
        return QStringLiteral("en");
    const QLocale locale(first);
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
        const QString code = QLocale::languageToCode(locale.language()).toLower();
        if (!code.isEmpty())
            return code;
    }
    QString part = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    return part.isEmpty() ? QStringLiteral("en") : part;
}

// sectionFingerprint lives with the fingerprint feeders (AppStore_Fingerprints.cpp).

void AppStore::recordSignificantChanges(qint64 count)
{
    d->backups.recordSignificantChanges(count);
}

}  // namespace quorvane
