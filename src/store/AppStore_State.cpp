#include "store/AppStore.h"
#include "store/StoreHosts.h"
#include "store/SaveScheduler.h"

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

}  // namespace

AppStore::AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults, Clock clock_, QObject* parent)
    : AppStore(TimeInjection{}, std::move(snapshotRepository_), std::move(labelOverrides_), std::move(mediaStore_),
               initialLanguage, defaults, clock_, clock_ ? quorvane::Clock::withNow(clock_) : nullptr, parent)
{
}

AppStore::AppStore(std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults,
                   std::shared_ptr<quorvane::Clock> timeSource_, QObject* parent)
    : AppStore(TimeInjection{}, std::move(snapshotRepository_), std::move(labelOverrides_), std::move(mediaStore_),
               initialLanguage, defaults, {}, std::move(timeSource_), parent)
{
}

AppStore::AppStore(TimeInjection, std::shared_ptr<SnapshotRepository> snapshotRepository_,
                   std::shared_ptr<LabelOverrideRepository> labelOverrides_, std::shared_ptr<FilesMediaStore> mediaStore_,
                   const QString& initialLanguage, UserDefaults& defaults, Clock clock_,
                   std::shared_ptr<quorvane::Clock> timeSource_, QObject* parent)
    : QObject(parent),
      m_saves(std::make_unique<SaveScheduler>(*this)),
      m_hosts(std::make_unique<StoreHosts>(*this)),
      m_renders(std::make_unique<RenderService>(*m_hosts)),
      m_thumbs(std::make_unique<Thumbnails>(*m_hosts, *m_renders)),
      m_imports(std::make_unique<PackageImports>(*m_hosts, *m_renders)),
      m_exports(std::make_unique<PackageExports>(*m_hosts)),
      snapshotRepository(std::move(snapshotRepository_)),
      labelOverrides(std::move(labelOverrides_)),
      mediaStore(std::move(mediaStore_)),
      userDefaults(defaults),
      clock(std::move(clock_)),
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
    m_lastProjectDataExportAt = loadLastProjectDataExportAt(userDefaults);
    m_lastProjectDataImportAt = loadLastProjectDataImportAt(userDefaults);
    try {
        m_backupReminderState = decodeBackupReminderState(userDefaults.dataValue(settings_keys::backupReminderState));
    } catch (...) {
        m_backupReminderState = BackupReminderState{};
    }
    if (!m_backupReminderState.lastExportAt)
        m_backupReminderState.lastExportAt = m_lastProjectDataExportAt;

    // Step 8.
    m_themeMode = storedTheme ? fromRaw<ThemeMode>(*storedTheme).value_or(ThemeMode::dark) : ThemeMode::dark;

    // Step 9.
    projectShellCachedData = loadStartupProjectList();
    projectShellCacheUpdatedAt = projectShellCachedData ? std::optional<Instant>(now()) : std::nullopt;
    projectShellCacheDirty = false;

    // Steps 10-11: the placeholder project and snapshot.
    const UnitSystem unit = initialUnit(userDefaults);
    if (projectShellCachedData)
        m_projectSummaries = projectShellCachedData->projects;
    const Instant created = now();
    m_project = placeholderProject(initialLanguage, unit, created);
    m_snapshot = StudioSnapshot{};
    m_snapshot.artworks.unit = unit;
    if (projectShellCachedData && projectShellCachedData->details)
        m_snapshot.details = *projectShellCachedData->details;
    applyDefaultTitles(m_snapshot);

    // Step 12.
    normalizeSnapshot();
    backfillSectionTimestamps();

    // Step 13: through the setter, so the restored options are written back.
    setExportOptions(restored);
    persistExportOptions(m_exportOptions);

    // Step 14.
    if (!m_isOnboardingNavigationRevealed && !m_projectSummaries.isEmpty() && snapshotHasContent()) {
        setIsOnboardingNavigationRevealed(true);
        completeOnboarding(QStringLiteral("restore_from_persisted_snapshot"));
    }

    // Step 15.
    m_autosaveBadgePrimedSections = m_saves->loadAutosaveBadgePrimedSections(m_project.id);

    // Step 16.
    registerLocaleAndMemoryObservers();
    m_renders->imageDataCache.setMaxCost(180);

    // Step 17.
    m_saves->seedSavedSectionFingerprints();

    // Step 18.
    registerAppStateObservers();
}

AppStore::~AppStore()
{
    for (auto* token : {&localeDidChangeObserver, &memoryWarningObserver, &lowPowerObserver, &thermalObserver,
                        &didBecomeActiveObserver, &willResignActiveObserver, &willTerminateObserver}) {
        if (*token)
            QObject::disconnect(**token);
    }
    m_lifetime.reset();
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

void AppStore::clearSavingIndicatorIfIdle()
{
    m_saves->resetSavingStateIfIdle();
}

void AppStore::projectDidSet(const Project& oldValue)
{
    if (m_project.id == oldValue.id)
        return;
    // The project left behind keeps every edit: its waiting and failed saves are written
    // now, from what they captured, before anything of the new project can be scheduled.
    m_saves->writePendingSavesOfProject(oldValue.id);
    // Another project took the placeholder's place.
    isPlaceholderProject = false;
    setAutosaveBadgePrimedSections(m_saves->loadAutosaveBadgePrimedSections(m_project.id));
}

void AppStore::mutateSnapshot(const std::function<void(StudioSnapshot&)>& change)
{
    StudioSnapshot copy = m_snapshot;
    change(copy);
    publishSnapshot(copy);
}

// --- Change notification -----------------------------------------------------------------------

void AppStore::emitChanged(FieldSignal changedSignal)
{
    if (m_batchDepth > 0) {
        if (!m_heldFieldSignals.contains(changedSignal))
            m_heldFieldSignals.append(changedSignal);
        return;
    }
    if (changedSignal)
        Q_EMIT(this->*changedSignal)();
    Q_EMIT changed();
}

void AppStore::endChangeBatch()
{
    if (--m_batchDepth > 0)
        return;
    const QStringList artworkIDs = std::exchange(m_heldChangedArtworkIDs, {});
    const QList<SaveSection> sections = std::exchange(m_heldChangedSections, {});
    const QList<FieldSignal> fieldSignals = std::exchange(m_heldFieldSignals, {});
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
            if (*previous != a && !m_heldChangedArtworkIDs.contains(a.id))
                m_heldChangedArtworkIDs.append(a.id);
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
        if (!m_heldChangedSections.contains(section))
            m_heldChangedSections.append(section);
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

UnitSystem AppStore::initialUnit(UserDefaults& defaults)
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

// sectionFingerprint lives with the fingerprint feeders (AppStore_Fingerprints.cpp).

std::optional<AppStore::ProjectShellData> AppStore::loadStartupProjectList()
{
    LibraryStore* library = snapshotRepository->library();
    if (!library)
        return std::nullopt;
    try {
        auto [details, projects] = library->fetchProjectList();
        return ProjectShellData{details, projects};
    } catch (...) {
        showErrorMessage(describeError(std::current_exception()));
        return std::nullopt;
    }
}

QSet<AppStore::SaveSection> SaveScheduler::loadAutosaveBadgePrimedSections(const QString& projectId) const
{
    QSet<SaveSection> out;
    const auto stored = m_store.userDefaults.stringListValue(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId);
    if (!stored)
        return out;
    for (const QString& raw : *stored) {
        if (auto s = fromRaw<SaveSection>(raw))
            out.insert(*s);
    }
    return out;
}

void SaveScheduler::seedSavedSectionFingerprints()
{
    for (SaveSection s : allCases<SaveSection>())
        lastSavedSectionFingerprints.insert(s, sectionFingerprint(s, m_store.m_snapshot, m_store.m_project));
}

void AppStore::invalidateSectionRenderCache(SaveSection section)
{
    m_renders->invalidateSectionRenderCache(section);
}

void AppStore::recordSignificantChanges(qint64 count)
{
    if (count <= 0 || m_isImportingProjectPackage)
        return;
    BackupReminderState state = m_backupReminderState;
    state.changesSinceLastExport += count;
    state.sessionSignificantChanges += count;
    setBackupReminderState(state);
    persistBackupReminderState();
}

void AppStore::normalizeDocumentOrientations()
{
    mutateSnapshot([](StudioSnapshot& s) {
        for (Document& d : s.documents) {
            if (d.type == DocumentType::portfolio && d.orientation == DocumentOrientation::landscape)
                d.orientation = DocumentOrientation::portrait;
        }
    });
}

void AppStore::rebuildDocumentArtworkLinks()
{
    if (m_snapshot.documents.size() != 1)
        return;
    mutateSnapshot([](StudioSnapshot& s) {
        const QString docId = s.documents.first().id;
        QList<DocumentArtworkLink> links;
        qint64 position = 0;
        for (const Artwork& a : s.artworks.images) {
            links.append(DocumentArtworkLink{QStringLiteral("link:") + docId + QLatin1Char(':') + a.id, docId, a.id,
                                             position++});
        }
        s.documentArtworkLinks = links;
    });
}

}  // namespace quorvane
