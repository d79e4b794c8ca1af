#pragma once

// The current project: opening a stored project, creating one, the start-up choice
// (bootstrap), the launch placeholder and the cached project list of the project shell.

#include "model/Project.h"
#include "storage/LabelOverrideEntry.h"
#include "storage/LibraryKPIOverview.h"
#include "platform/Instant.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class SnapshotRepository;
class UserDefaults;

class SaveScheduler;

class CurrentProject {
public:
    // What opening and switching need of the store: its published project, snapshot and
    // shell state, the snapshot's normalisation and the reports of the other services.
    class Host : public virtual ServiceHost {
    public:
        virtual bool isProjectShellActive() const = 0;
        virtual void setIsProjectShellActive(bool active) = 0;
        virtual const QList<ProjectSummary>& projectSummaries() const = 0;
        virtual void setProjectSummaries(const QList<ProjectSummary>& summaries) = 0;
        virtual void clearErrorToast() = 0;
        virtual void flushPendingSaves(bool force) = 0;
        // Runs `work` behind the queued saves, while the window keeps painting when asked.
        virtual void waitBehindSaves(const std::function<void()>& work, bool painting) = 0;
        virtual SaveScheduler& saves() = 0;
        // What an opened project starts: the import finalization left pending, once, and
        // the section titles' availability.
        virtual void projectOpened() = 0;
        // Runs `work` on the save queue, behind every write queued before it; no wait.
        virtual void afterQueuedSaves(std::function<void()> work) = 0;
        // The library's figures, read in the trip to the storage that opens or creates a
        // project (a ticket taken before it, the figures or none after it).
        virtual qint64 beginLibraryRead() = 0;
        virtual void libraryRead(qint64 ticket, const std::optional<LibraryKPIOverview>& figures) = 0;
    };

    explicit CurrentProject(Host& host) : m_host(host) {}
    CurrentProject(const CurrentProject&) = delete;
    CurrentProject& operator=(const CurrentProject&) = delete;

    bool openProject(const QString& projectId);
    bool createProject(const QString& name);
    // Reopens the last project, else the newest; without any, stores the placeholder.
    void bootstrapWorkspace();
    // Asked while a storage call of bootstrapWorkspace meets another program's lock: true
    // runs it again, false lets it fail. Used by one start only.
    void setStartBusyWait(std::function<bool()> wait) { m_startBusyWait = std::move(wait); }
    // False when the repository can tell that no live project has the id.
    bool projectExists(const QString& projectId);

    // The open project's snapshot made whole: a portfolio is portrait, there is a document,
    // its orientation follows the project, and artworks are linked to a single document.
    void normalizeSnapshot();
    void normalizeDocumentOrientations();
    // Links every artwork, in order, to the one document (nothing with several).
    void rebuildDocumentArtworkLinks();
    // A section with content and no times takes the project's.
    void backfillSectionTimestamps();
    bool snapshotHasContent() const;

    // True while the current project is the launch's placeholder that no stored project
    // has replaced yet: it is never written, so it can neither blank a stored project of
    // the same id nor appear as a phantom project.
    bool isPlaceholder() const { return m_isPlaceholder; }
    void setPlaceholder(bool placeholder) { m_isPlaceholder = placeholder; }

    // The project whose portfolio title the user has edited.
    const std::optional<QString>& editedTitleProjectID() const { return m_editedTitleProjectID; }
    void setEditedTitleProjectID(const QString& projectId) { m_editedTitleProjectID = projectId; }

    // The project list, cached for a few seconds unless a write changed it.
    std::optional<ProjectShellData> loadProjectShellData(bool forceRefresh);
    // The first read at start-up: cached, and an unreadable list said at once.
    std::optional<ProjectShellData> loadStartupProjectList();
    // Publishes the cached list when it is fresh; otherwise the last known list stays and
    // the list read behind the queued saves is published when it returns (`arrived` runs
    // then, or at once with a fresh list). During the start-up it reads at once.
    void refreshProjectSummaries(bool forceRefresh, std::function<void()> arrived = {});
    // A write changed what the list shows: the next read goes to the repository.
    void markProjectListChanged() { m_cacheDirty = true; }
    bool isProjectListChanged() const { return m_cacheDirty; }
    // After a reset: the list is empty, and known to be.
    void resetProjectList();

private:
    // Runs a storage call behind the queued saves while the window keeps painting; plainly
    // during the start-up, when nothing is on screen yet and nothing else may run before
    // the window opens on its project.
    void onStorage(const std::function<void()>& work);
    // `sayBusy`: a read that met another program's lock is said too.
    std::optional<ProjectShellData> readProjectList(bool sayBusy = true);
    // A list that could not be read: its error, another program's lock once.
    void sayListUnread(const std::exception_ptr& error);
    // Every stored label override; run inside a storage call, with the project's load.
    QList<LabelOverrideEntry> readLabelOverrides() const;
    void publishProjectList(const ProjectShellData& data);
    void startProjectListRead();
    void projectListRead(qint64 ticket, const std::optional<ProjectShellData>& data, const std::exception_ptr& error);
    // Stores the published project and makes it the open one, the one the next start opens.
    bool storeAndOpen();
    // After a refused open or create: the launch screen gives way to the project still open.
    void returnToOpenProject();
    // The defaults, normalisation and times of a snapshot that has just been published.
    void completeOpenedSnapshot();

    Host& m_host;
    bool m_isPlaceholder = true;
    bool m_starting = false;
    std::function<bool()> m_startBusyWait;
    std::optional<QString> m_editedTitleProjectID;
    std::optional<ProjectShellData> m_cachedData;
    std::optional<Instant> m_cacheUpdatedAt;
    bool m_cacheDirty = false;
    static constexpr double cacheTTLSeconds = 4.0;
    // The list read under way (the latest one's ticket) and who waits for its answer.
    qint64 m_listReadTicket = 0;
    bool m_listReadRunning = false;
    QList<std::function<void()>> m_listArrivals;
    // Another program's lock on the list was said; no read has gone through since.
    bool m_listBusySaid = false;
    // Expires with the service: an answer that comes back later does nothing.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace quorvane
