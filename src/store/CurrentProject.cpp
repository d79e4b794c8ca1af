#include "store/CurrentProject.h"

#include "platform/Task.h"
#include "platform/UserDefaults.h"
#include "storage/LibraryStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/WriteStamps.h"
#include "store/SaveScheduler.h"
#include "store/SettingsKeys.h"
#include "store/StoreEditing.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QUuid>

#include <utility>

namespace quorvane {

namespace {

Document defaultDocument(const Project& project, Instant now)
{
    Document d;
    d.id = QStringLiteral("doc:") + project.id + QStringLiteral(":default");
    d.projectId = project.id;
    d.type = project.kind == ProjectKind::catalogue ? DocumentType::catalogue : DocumentType::portfolio;
    d.title = isBlank(project.projectName) ? QStringLiteral("Portfolio") : project.projectName;
    d.orientation = project.orientation;
    d.createdAt = now;
    d.updatedAt = now;
    return d;
}

// The library's figures, read on the storage's side of a project's opening or creation;
// none when they cannot be read (what is known stays).
std::optional<LibraryKPIOverview> libraryFigures(SnapshotRepository& repository)
{
    LibraryStore* library = repository.library();
    if (!library)
        return std::nullopt;
    try {
        return library->libraryKPIOverview();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

void CurrentProject::onStorage(const std::function<void()>& work)
{
    for (;;) {
        try {
            m_host.waitBehindSaves(work, !m_starting);
            return;
        } catch (...) {
            // A start that meets another program's lock waits for it: what it reads is busy,
            // not missing, and no empty library is shown for it.
            if (!m_starting || !m_startBusyWait || !StorageError::isBusyError(std::current_exception()))
                throw;
            if (!m_startBusyWait()) {
                // The artist quit: the start's later calls fail at once.
                m_startBusyWait = {};
                m_host.repository()->limitWaitForOtherPrograms(0);
                throw;
            }
        }
    }
}

QList<LabelOverrideEntry> CurrentProject::readLabelOverrides() const
{
    const std::shared_ptr<LabelOverrideRepository>& labels = m_host.labelOverrides();
    return labels ? labels->allLabelOverrides() : QList<LabelOverrideEntry>{};
}

std::optional<ProjectShellData> CurrentProject::readProjectList(bool sayBusy)
{
    LibraryStore* library = m_host.repository()->library();
    if (!library)
        return std::nullopt;
    try {
        ProjectShellData data;
        onStorage([&] { std::tie(data.details, data.projects) = library->fetchProjectList(); });
        m_listBusySaid = false;
        return data;
    } catch (...) {
        if (sayBusy || !StorageError::isBusyError(std::current_exception()))
            sayListUnread(std::current_exception());
        return std::nullopt;
    }
}

void CurrentProject::sayListUnread(const std::exception_ptr& error)
{
    // Said at once: a list that cannot be read is no empty list. Another program's lock is
    // said once until a read goes through: the reads that follow change nothing either,
    // and nothing retries them.
    if (!StorageError::isBusyError(error))
        m_host.showErrorMessage(errorText(error));
    else if (!std::exchange(m_listBusySaid, true))
        m_host.showErrorToast(QStringLiteral("storage.database.busy.list"));
}

std::optional<ProjectShellData> CurrentProject::loadStartupProjectList()
{
    const QScopedValueRollback starting(m_starting, true);
    // Under another program's lock the list is not known yet: the start's reads wait for it.
    m_cachedData = readProjectList(false);
    m_cacheUpdatedAt = m_cachedData ? std::optional<Instant>(m_host.now()) : std::nullopt;
    m_cacheDirty = false;
    return m_cachedData;
}

std::optional<ProjectShellData> CurrentProject::loadProjectShellData(bool forceRefresh)
{
    if (!forceRefresh && !m_cacheDirty && m_cachedData && m_cacheUpdatedAt
        && m_host.now().secondsSinceReference() - m_cacheUpdatedAt->secondsSinceReference() <= cacheTTLSeconds)
        return m_cachedData;
    std::optional<ProjectShellData> data = readProjectList();
    if (!data)
        return std::nullopt;
    m_cachedData = std::move(data);
    m_cacheUpdatedAt = m_host.now();
    m_cacheDirty = false;
    return m_cachedData;
}

void CurrentProject::resetProjectList()
{
    m_cachedData = ProjectShellData{};
    m_cacheUpdatedAt = m_host.now();
    m_cacheDirty = false;
    // A read started before knows the list of before: its answer is dropped, and who
    // waits for it has the list now.
    ++m_listReadTicket;
    m_listReadRunning = false;
    for (const std::function<void()>& arrived : std::exchange(m_listArrivals, {}))
        arrived();
}

void CurrentProject::publishProjectList(const ProjectShellData& data)
{
    // The shell shows the stored artist, unless the details in hand already name one: those
    // may be edits whose save is still on its way, which the stored ones would undo.
    if (m_host.isProjectShellActive() && data.details && !hasArtistIdentityContent(m_host.snapshot().details))
        m_host.editSnapshot([&](StudioSnapshot& s) { s.details = *data.details; });
    m_host.setProjectSummaries(data.projects);
}

void CurrentProject::refreshProjectSummaries(bool forceRefresh, std::function<void()> arrived)
{
    const bool fresh = !forceRefresh && !m_cacheDirty && m_cachedData && m_cacheUpdatedAt
        && m_host.now().secondsSinceReference() - m_cacheUpdatedAt->secondsSinceReference() <= cacheTTLSeconds;
    if (m_starting || fresh || !m_host.repository()->library()) {
        const std::optional<ProjectShellData> data = loadProjectShellData(forceRefresh);
        if (data)
            publishProjectList(*data);
        else
            m_host.setProjectSummaries({});
        if (arrived)
            arrived();
        return;
    }
    // The window keeps the last known list meanwhile: it never waits on the saves ahead.
    if (arrived)
        m_listArrivals.append(std::move(arrived));
    if (!m_listReadRunning || forceRefresh)
        startProjectListRead();
}

void CurrentProject::startProjectListRead()
{
    const qint64 ticket = ++m_listReadTicket;
    m_listReadRunning = true;
    // Behind the saves accepted so far: the list shows what they wrote.
    m_host.afterQueuedSaves([this, ticket, alive = std::weak_ptr<int>(m_alive), repository = m_host.repository()] {
        std::optional<ProjectShellData> data;
        std::exception_ptr error;
        try {
            ProjectShellData read;
            std::tie(read.details, read.projects) = repository->library()->fetchProjectList();
            data = std::move(read);
        } catch (...) {
            error = std::current_exception();
        }
        runOnMainThread([this, ticket, alive, data = std::move(data), error] {
            if (!alive.expired())
                projectListRead(ticket, data, error);
        });
    });
}

void CurrentProject::projectListRead(qint64 ticket, const std::optional<ProjectShellData>& data,
                                     const std::exception_ptr& error)
{
    if (ticket != m_listReadTicket)
        return;  // a later read answers
    m_listReadRunning = false;
    if (data) {
        m_listBusySaid = false;
        m_cachedData = data;
        m_cacheUpdatedAt = m_host.now();
        m_cacheDirty = false;
        publishProjectList(*data);
    } else {
        sayListUnread(error);
    }
    for (const std::function<void()>& arrived : std::exchange(m_listArrivals, {}))
        arrived();
}

bool CurrentProject::projectExists(const QString& projectId)
{
    LibraryStore* library = m_host.repository()->library();
    if (!library)
        return true;  // another repository cannot tell; its load decides
    try {
        bool exists = true;
        onStorage([&] { exists = library->projectExists(projectId); });
        return exists;
    } catch (...) {
        return true;  // a failing read is reported by the load itself
    }
}

bool CurrentProject::openProject(const QString& projectId)
{
    // The repository answers an unknown id with a stand-by project; opening that would make
    // the next save write a project the user never had.
    if (!projectExists(projectId)) {
        m_host.showRefusalToast(QStringLiteral("error.project_not_found"));
        return false;  // the launch screen stays: its list, read again, offers what is there
    }
    m_host.announceProjectChange();
    // The edits of the project left go before the read, which comes behind them: what the
    // two share (a text, an artwork) shows each of them.
    if (!m_isPlaceholder && m_host.project().id != projectId)
        m_host.saves().writePendingSavesOfProject(m_host.project().id);
    // A retry or a delay that ends while the load waits writes behind it: it waits until
    // the load has been shown with the changes laid over.
    m_host.saves().beginRead(projectId);
    const auto endRead = qScopeGuard([&] { m_host.saves().endRead(); });
    std::pair<Project, StudioSnapshot> loaded;
    QList<LabelOverrideEntry> labels;
    const qint64 figuresTicket = m_host.beginLibraryRead();
    std::optional<LibraryKPIOverview> figures;
    StoredValues stored;
    try {
        // Behind the queued saves: a project reopened reads what was last written of it.
        onStorage([&, readStored = m_host.saves().readStoredValues(projectId)] {
            loaded = m_host.repository()->load(projectId);
            stored = readStored(*m_host.repository(), loaded.second);
            labels = readLabelOverrides();
            figures = libraryFigures(*m_host.repository());
        });
    } catch (...) {
        m_host.showRefusal(m_host.describeRefusal(std::current_exception()));
        returnToOpenProject();
        return false;
    }
    m_host.adoptStoredLabelOverrides(labels);
    m_host.libraryRead(figuresTicket, figures);
    // What is stored counts as saved; the changes not written yet show over it, and are
    // written from what they carry.
    m_host.saves().seedSavedSectionFingerprints(loaded.first, loaded.second);
    // The reports of the writes the load waited behind: what they stored is in what it read.
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    m_host.saves().overlayUnwrittenChanges(loaded.first, loaded.second, stored);
    m_host.publishProject(loaded.first);
    m_isPlaceholder = false;
    m_host.publishSnapshot(loaded.second);
    m_host.editSnapshot(applyDefaultTitles);
    completeOpenedSnapshot();
    m_host.defaults().setString(settings_keys::currentProjectId, m_host.project().id);
    m_host.setIsProjectShellActive(false);
    m_host.projectOpened();
    return true;
}

bool CurrentProject::createProject(const QString& name)
{
    // The name field cleaned what was typed; the store lays it out only.
    const QString cleaned = normalizeSingleLineEdit(QString(), name, kProjectNameLimit);
    if (cleaned.isEmpty())
        return false;
    // An import's write decides first what becomes of the project open now; the new
    // project is published after it, so nothing of the import replaces it.
    m_host.saves().finishImportWrite();
    m_host.announceProjectChange();
    const Project previous = m_host.project();
    const StudioSnapshot previousSnapshot = m_host.snapshot();
    const bool previousWasPlaceholder = m_isPlaceholder;

    const Instant created = m_host.now();
    Project project;
    project.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    project.kind = ProjectKind::portfolio;
    project.catalogueKind = std::nullopt;
    project.projectName = cleaned;
    project.projectTitle = cleaned;
    project.projectYear = QString();
    project.locale = m_host.project().locale;
    project.currency = std::nullopt;
    project.unit = m_host.snapshot().artworks.unit;
    project.orientation = DocumentOrientation::portrait;
    project.createdAt = created;
    project.updatedAt = created;

    StudioSnapshot snapshot;
    snapshot.details = m_host.snapshot().details;
    snapshot.artworks.unit = project.unit;
    applyDefaultTitles(snapshot);

    m_host.publishProject(project);
    m_host.publishSnapshot(snapshot);
    completeOpenedSnapshot();
    m_host.clearErrorToast();

    if (storeAndOpen())
        return true;
    // Stored nowhere, it is not kept open, and nothing of it is written later: the project
    // open before stays.
    m_host.saves().discardPendingSavesOfProject(project.id);
    m_host.publishSnapshot(previousSnapshot);
    m_host.publishProject(previous);
    m_isPlaceholder = previousWasPlaceholder;
    returnToOpenProject();
    return false;
}

void CurrentProject::returnToOpenProject()
{
    // The refusal says that nothing was changed: the project the launch screen was opened
    // over is shown again with its sections and edits. A placeholder has nowhere to go back to.
    if (!m_isPlaceholder)
        m_host.setIsProjectShellActive(false);
}

void CurrentProject::bootstrapWorkspace()
{
    const QScopedValueRollback starting(m_starting, true);
    // With a busy window to wait in, the calls gave up on another program's lock soon (as
    // the opening did) and the window waits; after this start, as usual.
    const std::shared_ptr<SnapshotRepository> repository = m_host.repository();
    const bool hasBusyWait = bool(m_startBusyWait);
    const auto restore = qScopeGuard([&] {
        m_startBusyWait = {};
        if (hasBusyWait)
            repository->limitWaitForOtherPrograms(SQLiteDatabase::kBusyTimeoutMs);
    });
    m_host.flushPendingSaves(true);

    if (!m_isPlaceholder) {
        completeOpenedSnapshot();
        m_host.projectOpened();
        return;
    }
    // Reopen the last project, else the newest one. The placeholder itself is never
    // written over a stored project.
    const std::optional<QString> storedId = m_host.defaults().stringValue(settings_keys::currentProjectId);
    if (storedId && !storedId->isEmpty() && projectExists(*storedId) && openProject(*storedId))
        return;
    refreshProjectSummaries(true);
    for (const ProjectSummary& summary : m_host.projectSummaries()) {
        if (openProject(summary.id))
            return;
    }
    if (!m_host.projectSummaries().isEmpty() || (m_host.repository()->library() && !loadProjectShellData(true)))
        return;  // projects exist but could not be opened, or the list is unreadable: stay in the shell

    // No stored project at all: the placeholder becomes the first stored project.
    storeAndOpen();
}

bool CurrentProject::storeAndOpen()
{
    QList<LabelOverrideEntry> labels;
    const qint64 figuresTicket = m_host.beginLibraryRead();
    std::optional<LibraryKPIOverview> figures;
    try {
        const Project project = m_host.project();
        const StudioSnapshot snapshot = m_host.snapshot();
        // Stamped now, as it is shown: what is typed while the write waits is newer than it.
        const qint64 stamp = nextWriteStamp();
        // The figures are read after the write: the new project's own content counts at once.
        onStorage([&] {
            const WriteStampScope stamped(stamp);
            m_host.repository()->save(project, snapshot);
            labels = readLabelOverrides();
            figures = libraryFigures(*m_host.repository());
        });
    } catch (...) {
        m_host.showRefusal(m_host.describeRefusal(std::current_exception()));
        return false;
    }
    m_host.adoptStoredLabelOverrides(labels);
    m_host.libraryRead(figuresTicket, figures);
    m_isPlaceholder = false;
    m_host.saves().seedSavedSectionFingerprints();
    m_cacheDirty = true;
    m_host.defaults().setString(settings_keys::currentProjectId, m_host.project().id);
    m_host.setIsProjectShellActive(false);
    refreshProjectSummaries(false);
    m_host.projectOpened();
    return true;
}

void CurrentProject::completeOpenedSnapshot()
{
    normalizeSnapshot();
    backfillSectionTimestamps();
}

void CurrentProject::normalizeSnapshot()
{
    Project project = m_host.project();
    if (project.kind == ProjectKind::portfolio)
        project.orientation = DocumentOrientation::portrait;
    m_host.publishProject(project);  // always written back, so its change handling runs
    if (m_host.snapshot().documents.isEmpty()) {
        const Document d = defaultDocument(m_host.project(), m_host.now());
        m_host.editSnapshot([&](StudioSnapshot& s) { s.documents = {d}; });
    }
    normalizeDocumentOrientations();
    // A single document prints what the Works screen shows, whatever links were stored.
    rebuildDocumentArtworkLinks();
}


void CurrentProject::normalizeDocumentOrientations()
{
    m_host.editSnapshot([](StudioSnapshot& s) {
        for (Document& d : s.documents) {
            if (d.type == DocumentType::portfolio && d.orientation == DocumentOrientation::landscape)
                d.orientation = DocumentOrientation::portrait;
        }
    });
}


void CurrentProject::rebuildDocumentArtworkLinks()
{
    const StudioSnapshot& current = m_host.snapshot();
    if (current.documents.size() != 1)
        return;
    const QString docId = current.documents.first().id;
    QList<DocumentArtworkLink> links;
    qint64 position = 0;
    for (const Artwork& a : current.artworks.images)
        links.append(DocumentArtworkLink{QStringLiteral("link:") + docId + QLatin1Char(':') + a.id, docId, a.id, position++});
    // Links already in line are left alone: nothing changes, nothing is announced.
    if (links != current.documentArtworkLinks)
        m_host.editSnapshot([&](StudioSnapshot& s) { s.documentArtworkLinks = links; });
}


void CurrentProject::backfillSectionTimestamps()
{
    const Instant created = m_host.project().createdAt;
    const Instant updated = m_host.project().updatedAt;
    m_host.editSnapshot([&](StudioSnapshot& s) {
        auto fill = [&](bool hasContent, std::optional<Instant>& c, std::optional<Instant>& u) {
            if (!hasContent)
                return;
            if (!c)
                c = created;
            if (!u)
                u = updated;
        };
        fill(hasArtistIdentityContent(s.details), s.detailsCreatedAt, s.detailsUpdatedAt);
        fill(cvHasEntries(s.cv), s.cvCreatedAt, s.cvUpdatedAt);
        fill(!isBlank(s.biography), s.biographyCreatedAt, s.biographyUpdatedAt);
        fill(!isBlank(s.statement), s.statementCreatedAt, s.statementUpdatedAt);
        fill(!isBlank(s.projectStatement), s.projectStatementCreatedAt, s.projectStatementUpdatedAt);
        fill(!s.artworks.images.isEmpty(), s.artworksCreatedAt, s.artworksUpdatedAt);
    });
}


bool CurrentProject::snapshotHasContent() const
{
    const StudioSnapshot& s = m_host.snapshot();
    return hasArtistIdentityContent(s.details) || cvHasEntries(s.cv) || !isBlank(s.biography) || !isBlank(s.statement)
        || !isBlank(s.projectStatement) || !s.artworks.images.isEmpty();
}

}  // namespace quorvane
