#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "store/SaveScheduler.h"

#include "storage/LibraryStore.h"
#include "storage/SnapshotRepository.h"
#include "store/SettingsKeys.h"

#include <QUuid>

namespace quorvane {

std::optional<AppStore::ProjectShellData> AppStore::loadProjectShellData(bool forceRefresh)
{
    if (!forceRefresh && !projectShellCacheDirty && projectShellCachedData && projectShellCacheUpdatedAt
        && now().secondsSinceReference() - projectShellCacheUpdatedAt->secondsSinceReference() <= projectShellCacheTTL)
        return projectShellCachedData;
    LibraryStore* library = snapshotRepository->library();
    if (!library)
        return std::nullopt;
    try {
        auto [details, projects] = library->fetchProjectList();
        projectShellCachedData = ProjectShellData{details, projects};
        projectShellCacheUpdatedAt = now();
        projectShellCacheDirty = false;
        return projectShellCachedData;
    } catch (...) {
        // Said at once: a list that cannot be read is no empty list.
        showErrorMessage(describeError(std::current_exception()));
        return std::nullopt;
    }
}

void AppStore::refreshProjectSummaries(bool forceRefresh)
{
    const std::optional<ProjectShellData> data = loadProjectShellData(forceRefresh);
    if (!data) {
        setProjectSummaries({});
        return;
    }
    if (m_isProjectShellActive && data->details)
        mutateSnapshot([&](StudioSnapshot& s) { s.details = *data->details; });
    setProjectSummaries(data->projects);
}

bool AppStore::projectExists(const QString& projectId)
{
    LibraryStore* library = snapshotRepository->library();
    if (!library)
        return true;  // another repository cannot tell; its load decides
    try {
        return library->projectExists(projectId);
    } catch (...) {
        return true;  // a failing read is reported by the load itself
    }
}

bool AppStore::openProject(const QString& projectId)
{
    // The repository answers an unknown id with a stand-by project; opening that would make
    // the next save write a project the user never had.
    if (!projectExists(projectId)) {
        showErrorToast(QStringLiteral("error.project_not_found"));
        return false;
    }
    announceProjectChange();
    std::pair<Project, StudioSnapshot> loaded;
    try {
        loaded = snapshotRepository->load(projectId);
    } catch (...) {
        showErrorMessage(describeError(std::current_exception()));
        return false;
    }
    setProject(loaded.first);
    isPlaceholderProject = false;
    setSnapshot(loaded.second);
    mutateSnapshot(applyDefaultTitles);
    normalizeSnapshot();
    backfillSectionTimestamps();
    userDefaults.setString(settings_keys::currentProjectId, m_project.id);
    setIsProjectShellActive(false);
    if (!m_imports->didResumePendingImportFinalization) {
        m_imports->resumePendingImportFinalization();
        m_imports->didResumePendingImportFinalization = true;
    }
    hydrateEditTitlesAvailability();
    return true;
}

bool AppStore::openFirstProject()
{
    if (m_projectSummaries.isEmpty())
        return false;
    return openProject(m_projectSummaries.first().id);
}

void AppStore::showProjectShell()
{
    refreshProjectSummaries(false);
    setIsProjectShellActive(true);
}

QString AppStore::cleanedProjectName(const QString& name)
{
    QString text = stripHTML(name);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = collapseRepeatedOccurrences(QStringLiteral(" "), text);
    text = text.trimmed();
    if (text.size() > 160)
        text = text.left(160);
    return text;
}

bool AppStore::createProject(const QString& name)
{
    const QString cleaned = cleanedProjectName(name);
    if (cleaned.isEmpty())
        return false;
    announceProjectChange();

    const Instant created = now();
    Project project;
    project.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    project.kind = ProjectKind::portfolio;
    project.catalogueKind = std::nullopt;
    project.projectName = cleaned;
    project.projectTitle = cleaned;
    project.projectYear = QString();
    project.locale = m_project.locale;
    project.currency = std::nullopt;
    project.unit = m_snapshot.artworks.unit;
    project.orientation = DocumentOrientation::portrait;
    project.createdAt = created;
    project.updatedAt = created;

    StudioSnapshot snapshot;
    snapshot.details = m_snapshot.details;
    snapshot.artworks.unit = project.unit;
    applyDefaultTitles(snapshot);

    setProject(project);
    setSnapshot(snapshot);
    normalizeSnapshot();
    backfillSectionTimestamps();
    setErrorToast(std::nullopt);

    try {
        snapshotRepository->save(m_project, m_snapshot);
    } catch (...) {
        showErrorMessage(describeError(std::current_exception()));
        return false;
    }
    m_saves->seedSavedSectionFingerprints();
    projectShellCacheDirty = true;
    userDefaults.setString(settings_keys::currentProjectId, m_project.id);
    setIsProjectShellActive(false);
    refreshProjectSummaries(false);
    if (!m_imports->didResumePendingImportFinalization) {
        m_imports->resumePendingImportFinalization();
        m_imports->didResumePendingImportFinalization = true;
    }
    hydrateEditTitlesAvailability();
    return true;
}

void AppStore::completeOnboarding(const QString& reason)
{
    Q_UNUSED(reason);
    if (!m_isOnboardingCompleted) {
        setIsOnboardingCompleted(true);
        userDefaults.setBool(settings_keys::freeOnboardingCompleted.key, true);
    }
    setIsOnboardingNavigationRevealed(true);
}

bool AppStore::consumePendingProjectImportRequest()
{
    const bool pending = m_pendingProjectImportRequest;
    if (pending)
        setPendingProjectImportRequest(false);
    return pending;
}

void AppStore::bootstrapWorkspace()
{
    m_saves->flushPendingSaves(true);

    if (isPlaceholderProject) {
        // Reopen the last project, else the newest one. The placeholder itself is never
        // written over a stored project.
        const std::optional<QString> storedId = userDefaults.stringValue(settings_keys::currentProjectId);
        if (storedId && !storedId->isEmpty() && projectExists(*storedId) && openProject(*storedId))
            return;
        refreshProjectSummaries(true);
        for (const ProjectSummary& summary : std::as_const(m_projectSummaries)) {
            if (openProject(summary.id))
                return;
        }
        if (!m_projectSummaries.isEmpty() || (snapshotRepository->library() && !loadProjectShellData(true)))
            return;  // projects exist but could not be opened, or the list is unreadable: stay in the shell

        // No stored project at all: the placeholder becomes the first stored project.
        try {
            snapshotRepository->save(m_project, m_snapshot);
        } catch (...) {
            showErrorMessage(describeError(std::current_exception()));
            return;
        }
        isPlaceholderProject = false;
        m_saves->seedSavedSectionFingerprints();
        projectShellCacheDirty = true;
        userDefaults.setString(settings_keys::currentProjectId, m_project.id);
        setIsProjectShellActive(false);
        refreshProjectSummaries(false);
    } else {
        normalizeSnapshot();
        backfillSectionTimestamps();
    }
    if (!m_imports->didResumePendingImportFinalization) {
        m_imports->resumePendingImportFinalization();
        m_imports->didResumePendingImportFinalization = true;
    }
    hydrateEditTitlesAvailability();
}

}  // namespace quorvane
