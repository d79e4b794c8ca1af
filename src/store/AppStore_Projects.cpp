/*
 * Forwards the store's project actions to the project component in its private object, and handles
 * the onboarding and import-request flags itself. Opening and creating a project run under an
 * action-lock wait, and opening the first listed project goes through the same path. Showing the
 * shell asks for the summaries before raising its flag.
 */
#include "store/AppStorePrivate.h"

#include "store/SettingsKeys.h"

namespace quorvane {

std::optional<AppStore::ProjectShellData> AppStore::loadProjectShellData(bool forceRefresh)
{
    return d->projects.loadProjectShellData(forceRefresh);
}

void AppStore::refreshProjectSummaries(bool forceRefresh, std::function<void()> arrived)
{
    d->projects.refreshProjectSummaries(forceRefresh, std::move(arrived));
}

bool AppStore::openProject(const QString& projectId)
{
    // Named so that it lives until the open has returned; an unnamed temporary would end at once.
    const auto wait = d->actionLockWait();
    return d->projects.openProject(projectId);
}

bool AppStore::createProject(const QString& name)
{
    const auto wait = d->actionLockWait();
    return d->projects.createProject(name);
}

void AppStore::bootstrapWorkspace()
{
    d->projects.bootstrapWorkspace();
}

void AppStore::setStartBusyWait(std::function<bool()> wait)
{
    d->projects.setStartBusyWait(std::move(wait));
}

bool AppStore::openFirstProject()
{
    if (d->m_projectSummaries.isEmpty())
        return false;
    return openProject(d->m_projectSummaries.first().id);
}

void AppStore::showProjectShell()
{
    refreshProjectSummaries(false);
    setIsProjectShellActive(true);
}

void AppStore::completeOnboarding(const QString& reason)
{
    Q_UNUSED(reason);
    if (!d->m_isOnboardingCompleted) {
        setIsOnboardingCompleted(true);
        d->m_defaults.setBool(settings_keys::freeOnboardingCompleted.key, true);
    }
    setIsOnboardingNavigationRevealed(true);
}

bool AppStore::consumePendingProjectImportRequest()
{
    // Read before clearing, so one pending request answers true once and then false.
    const bool pending = d->m_pendingProjectImportRequest;
    if (pending)
        setPendingProjectImportRequest(false);
    return pending;
}

}  // namespace quorvane
