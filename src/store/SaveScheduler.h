#pragma once

// The save scheduler: every section edit of the current project becomes one debounced
// write of that section, run on the save queue off the interface thread. It owns the
// pending saves (debounced, but never held longer than the maximum delay), the saves that
// captured another project's state, the failed saves that are written again, the web CV
// import's parked saves, the saving indicator and the autosave badges, and the flush.

#include "model/Project.h"
#include "platform/Instant.h"
#include "platform/SerialQueue.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class Clock;
class DeferredWork;
class FilesMediaStore;
class SnapshotRepository;
class UserDefaults;

// The context of one pending section save, fixed when it was scheduled.
struct CapturedSave {
    SaveSection section = SaveSection::artworks;
    QString projectId;
    Project project;
    StudioSnapshot snapshot;
    std::shared_ptr<SnapshotRepository> repository;
    qint64 generation = 0;
    qint64 fingerprint = 0;
    // A text section's asset: fixed when the write first reaches the save queue (every link
    // change of the store is queued behind the section's writes, so that is the asset its
    // edits were made in) and kept for a write again after a failure.
    std::optional<QString> textAssetId;
    // The section's link changes before it was captured: once the link changed since, the
    // captured copy is written, not the current state.
    qint64 relinks = 0;
};

class SaveScheduler {
public:
    // What the scheduler needs of the store: the open project, the published save state,
    // and the reports of a write (thumbnails, render cache, errors).
    class Host : public virtual ServiceHost {
    public:
        // One notice for the changes between begin and end (nested pairs count once).
        virtual void beginChangeBatch() = 0;
        virtual void endChangeBatch() = 0;
        virtual void setIsSaving(bool saving) = 0;
        virtual const QHash<SaveSection, bool>& savedFlags() const = 0;
        virtual void setSavedFlags(const QHash<SaveSection, bool>& flags) = 0;
        virtual const QSet<SaveSection>& autosaveBadgePrimedSections() const = 0;
        virtual void setAutosaveBadgePrimedSections(const QSet<SaveSection>& sections) = 0;
        virtual void sectionWillBeWritten(SaveSection section) = 0;
        // On while a wait of the interface on the storage has lasted over a second.
        virtual void setIsWaitingForStorage(bool waiting) = 0;
        // On while the program quits and waits to save for another program that holds the
        // database.
        virtual void setIsWaitingForOtherProgram(bool waiting) = 0;
        virtual void refreshDocumentThumbnail(SaveSection section, const QString& reason) = 0;
    };

    explicit SaveScheduler(Host& host) : m_host(host) {}
    SaveScheduler(const SaveScheduler&) = delete;
    SaveScheduler& operator=(const SaveScheduler&) = delete;

    // Stamps the section (when asked) and schedules its write; one write per section of
    // the current project is pending at a time.
    void scheduleSave(SaveSection section, bool stamp = true);
    // Queues the write of everything pending now: the sections of other projects from what
    // they captured, the current project whole (`force`: also when nothing is pending).
    // The writes run on the save queue; the saving state lasts until they are done.
    void flushPendingSaves(bool force);
    // The project left behind keeps every edit: its pending and failed saves go now.
    void writePendingSavesOfProject(const QString& projectId);
    // Drops the pending and failed saves of a project that is gone.
    void discardPendingSavesOfProject(const QString& projectId);
    // A package import writes the project in one transaction, queued on the save queue so
    // that whatever waits behind the saves (a flush, a quit, a delete, a wipe) waits for it
    // too. Its saves wait, parked with the latest state, until the hold ends. `finished`
    // gets the write's outcome on the interface thread, once: from the write's report, or
    // earlier from finishImportWrite.
    void writeImportedProject(const QString& projectId, std::function<void()> write,
                              std::function<void(const std::exception_ptr&)> finished);
    // `keep` writes the parked saves; otherwise they go, with every pending and failed
    // save of the project, which was never stored.
    void endHold(bool keep);
    // Waits for an import's write under way (`painting`: the window paints meanwhile) and
    // hands its outcome over at once, without waiting for its report: for a quit, and for
    // the operations that must not interleave with it (delete, wipe, duplicate, links).
    void finishImportWrite(bool painting = true);
    // Runs `work` (a delete of `projectId`, or a wipe of everything when none) behind the
    // queued saves while the window paints. A write of what it removes queued meanwhile
    // would undo it: such writes wait, and go when `work` succeeded (as every later write
    // of a deleted project does), or are queued after it when it failed (its error is
    // passed on).
    void removeBehindSaves(const std::optional<QString>& projectId, const std::function<void()>& work);
    // Writes the captured copies of a pending save of another project (flush, apply).
    void writeDeferredSection(SaveSection section, const Project& project, const StudioSnapshot& snapshot,
                              const std::shared_ptr<SnapshotRepository>& repository);
    // The open project's text section is about to be linked to another asset by work queued
    // behind the saves: its save still waiting (or failed) is queued now, into the asset
    // linked at present, where its edits were made. Until endRelink, the section's saves
    // wait (its edits stay in memory) and a flush writes the project by section.
    void writeBeforeRelink(SaveSection section);
    // The link change is back on the interface thread: `settle` publishes the section's
    // state and schedules its save, then a flush that waited for the change runs.
    void endRelink(SaveSection section, const std::function<void()>& settle);
    void completeDeferredSectionSave(const std::optional<QString>& errorDescription);
    // Blocks until the save queue has run everything submitted before.
    void drainSaveQueue();
    // Runs `work` on the save queue, behind every write queued before, and waits for it
    // in an event loop that keeps painting the window (user input waits until it is
    // done); hands back what `work` threw. For the waits the user asked for; without
    // `painting` (before the window shows) it waits plainly.
    void waitBehindSaves(const std::function<void()>& work, bool painting = true);
    // The program quits: everything pending is written, and on disk before this returns.
    // While another program holds the database the writes are tried again until it lets go
    // or the artist stops the wait; what could not be written is kept for the next start.
    void flushOnExit();
    // The quit waits no longer for the other program.
    void stopWaitingForOtherProgram();

    void stampSection(SaveSection section, Instant date);
    // The open project's section as it stands now, to be written.
    CapturedSave captureSave(SaveSection section, qint64 fingerprint) const;
    void performScheduledSave(const CapturedSave& save);
    // Queues the write of one captured save (the current state when its project is open).
    void startSectionWrite(const CapturedSave& save);
    void completeScheduledSave(const QString& projectId, qint64 generation, SaveSection section, qint64 fingerprint,
                               const Project& written);
    // `written` is the save as it was written: kept to be written again.
    void failScheduledSave(const CapturedSave& written, const std::exception_ptr& error);
    // The report of a flush's whole-project write of `written`.
    void completeWholeProjectSave(const CapturedSave& written, const std::exception_ptr& error);

    // The saving indicator: on while a write runs, and at least briefly.
    void beginSaveOperation();
    void endSaveOperation();
    void resetSavingStateIfIdle();
    // Stops the saving state at once: no pending reset, no operation counted, not saving.
    void clearSavingState();

    // The autosave badges.
    void markSectionSaved(SaveSection section);
    void clearSavedFlag(SaveSection section);
    void primeAutosaveBadge(SaveSection section);
    QSet<SaveSection> loadAutosaveBadgePrimedSections(const QString& projectId) const;
    void persistAutosaveBadgePrimedSections(const QString& projectId, const QSet<SaveSection>& sections);
    void clearAutosaveBadgePrimedSections(const QString& projectId);
    void clearAllAutosaveBadgePrimedSections();

    // What each section's last write stored, so that an unchanged section is not written.
    static qint64 sectionFingerprint(SaveSection section, const StudioSnapshot& snapshot, const Project& project);
    void seedSavedSectionFingerprints();

    // The clock the delays run on (a test moves a manual one).
    Clock& clock() const { return *m_host.time(); }

    // Whether a section write still waits for its delay.
    bool hasPendingSaves() const { return !saveWorkItems.isEmpty(); }
    // Forgets every pending and failed save, the saving state and what was last written
    // (the store's reset after the data is erased).
    void discardAllSaves();
    // A section whose stored state came from elsewhere (an import) and is written as is.
    void recordSavedFingerprint(SaveSection section, const StudioSnapshot& snapshot, const Project& project);
    void forgetSavedFingerprint(SaveSection section) { lastSavedSectionFingerprints.remove(section); }

    // --- A web CV import writes its sections itself: before it starts, the project's
    // pending saves are written (a CV save it replaces is superseded, and returned); while
    // it runs, the saves of the project are parked; afterwards they are taken back.
    QList<SaveSection> writePendingSavesBeforeWebCVImport(const QString& projectId, bool replacesCV);
    void beginWebCVImportSaves(const QString& projectId);
    struct ParkedWebCVSaves {
        QSet<SaveSection> sections;
        std::optional<std::pair<Project, StudioSnapshot>> captured;
    };
    ParkedWebCVSaves takeParkedWebCVSaves(const QString& projectId);
    // Runs `work` once everything queued for writing before it has run.
    void afterQueuedSaves(std::function<void()> work);

private:
    // Failed saves go again on their own, sooner after the first failures than after many.
    void scheduleFailedSaveRetry();
    // Queues the writes of the failed saves; how many.
    int retryFailedSaves();
    // At quit: the failed saves are written again while another program holds the database.
    void waitWhileOtherProgramHoldsStorage();
    void keepUnwrittenSaves();

    // The tests' one seam into this state (tests/common/ServiceProbes.h).
    friend class SaveSchedulerProbe;

    static constexpr int maximumSaveDelayMs = 2000;
    // The pending write of each section, the project it belongs to and when the oldest
    // request behind it was made: a section that keeps changing is still written once its
    // first unsaved edit is the maximum delay old.
    QHash<SaveSection, std::shared_ptr<DeferredWork>> saveWorkItems;
    QHash<SaveSection, QString> saveWorkItemProjectIDs;
    QHash<SaveSection, Instant> saveWorkItemFirstRequestedAt;
    qint64 activeSaveOperations = 0;
    std::optional<Instant> savingStateBeganAt;
    std::shared_ptr<DeferredWork> savingStateResetWorkItem;
    SerialQueue saveQueue{QStringLiteral("app.quorvane.snapshot-save")};
    // Section writes that failed, by project: written again after a delay, with the
    // project's next save, on a switch away from it and by the flush.
    QHash<QString, QHash<SaveSection, CapturedSave>> failedSaves;
    std::shared_ptr<DeferredWork> m_failedSaveRetry;
    int m_failedSaveRetries = 0;  // in a row, without a write that went through
    bool m_lastFailureWasBusy = false;
    bool m_stopWaitingForOtherProgram = false;
    QHash<SaveSection, qint64> lastSavedSectionFingerprints;
    // The saves a running web CV import parked, by project, and the write generation that
    // tells a save started before the import from one after it.
    QHash<QString, std::pair<Project, StudioSnapshot>> webCVDeferredSnapshots;
    QHash<QString, QSet<SaveSection>> webCVDeferredSections;
    QHash<QString, qint64> webCVSaveGenerations;

    // Queues a write of `projectId`, or keeps it back while a removal of it runs.
    void queueWrite(const QString& projectId, std::function<void()> write);
    struct ImportWrite;
    void reportImportWrite(const std::shared_ptr<ImportWrite>& write);

    class Batch;
    Host& m_host;
    std::shared_ptr<ImportWrite> m_importWrite;
    // The removal under way: a project, or everything (an empty id); and the writes it holds.
    std::optional<QString> m_removing;
    QList<std::function<void()>> m_writesHeldByRemoval;
    // Projects deleted in this run: nothing is written into them any more.
    QSet<QString> m_removedProjectIDs;
    std::optional<QString> m_heldProjectID;
    QSet<SaveSection> m_heldSections;
    std::optional<std::pair<Project, StudioSnapshot>> m_heldState;
    // The link changes of text sections under way, by section; the link changes made so
    // far, by section.
    struct Relink {
        QString projectId;
        int underWay = 0;
    };
    QHash<SaveSection, Relink> m_relinks;
    QHash<SaveSection, qint64> m_relinkCounts;
    bool m_flushAfterRelink = false;
    bool relinkUnderWay(const QString& projectId) const;
    // Expires with the scheduler (declared last: first to go): a write's report that comes
    // back later finds no scheduler and does nothing.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace quorvane
