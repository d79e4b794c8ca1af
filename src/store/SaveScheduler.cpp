#include "store/SaveScheduler.h"

#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "model/SnapshotSections.h"

#include "storage/FilesMediaStore.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/TextAssetStore.h"
#include "storage/UnwrittenSaves.h"
#include "platform/Clock.h"
#include "platform/Task.h"
#include "platform/UserDefaults.h"
#include "store/SettingsKeys.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace quorvane {

namespace {

constexpr int kSaveDebounceMs = 900;
constexpr qint64 kMinimumSavingVisibleMs = 650;
constexpr int kSavedFlagMs = 2400;
// A failed save goes again after 5 s, then 10, 20, 40 and every 60 s.
constexpr int kFailedSaveRetryMs = 5000;
constexpr int kFailedSaveRetryMaxMs = 60000;
// At quit, while another program holds the database, each try gives up this soon, so the
// artist's choice to stop waiting takes effect without delay.
constexpr int kExitLockWaitMs = 1000;

// The artworks of a written snapshot have their records stored now: their files are no
// longer an import's leftovers.
void forgetPlacedOriginals(const FilesMediaStore& media, const StudioSnapshot& snapshot)
{
    // Marks are few: one listing of the folder, not one removal per artwork of every save.
    const QStringList placed = media.placedOriginalIDs();
    if (placed.isEmpty())
        return;
    QSet<QString> written;
    for (const Artwork& artwork : snapshot.artworks.images)
        written.insert(artwork.id);
    for (const QString& id : placed) {
        if (written.contains(id))
            media.forgetPlacedOriginal(id);
    }
}

// Writes one captured section through its repository; a text section into its asset, which
// the first write fixes (see CapturedSave::textAssetId) and `save` keeps.
void writeCapturedSection(CapturedSave& save)
{
    IncrementalSnapshotRepository* incremental = save.repository->incremental();
    if (!incremental) {
        save.repository->save(save.project, save.snapshot);
        return;
    }
    if (describe(save.section).hasDocument() && !save.textAssetId) {
        if (TextAssetStore* assets = save.repository->textAssets())
            save.textAssetId = assets->linkedAssetID(save.projectId, toRaw(save.section));
    }
    if (save.textAssetId)
        incremental->saveTextSectionInto(*save.textAssetId, save.section, save.project, save.snapshot);
    else
        incremental->saveSection(save.section, save.project, save.snapshot);
}

}  // namespace

// The store's change batch, through the host.
class SaveScheduler::Batch {
public:
    explicit Batch(Host& host) : m_host(host) { m_host.beginChangeBatch(); }
    ~Batch() { m_host.endChangeBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    Host& m_host;
};

// --- Section save pipeline -------------------------------------------------------------------

void SaveScheduler::stampSection(SaveSection section, Instant date)
{
    const SnapshotSectionDescriptor& d = describe(section);
    m_host.editSnapshot([&](StudioSnapshot& s) {
        if (!sectionHasContent(s, section))
            return;
        if (!(s.*d.createdAt))
            s.*d.createdAt = date;
        s.*d.updatedAt = date;
    });
}

void SaveScheduler::scheduleSave(SaveSection section, bool stamp)
{
    const Batch batch(m_host);
    if (stamp)
        stampSection(section, m_host.time()->now());

    if (m_host.webCVImportTargetID() && *m_host.webCVImportTargetID() == m_host.project().id) {
        webCVDeferredSections[m_host.project().id].insert(section);
        webCVDeferredSnapshots.insert(m_host.project().id, {m_host.project(), m_host.snapshot()});
        return;
    }

    if (m_heldProjectID && *m_heldProjectID == m_host.project().id) {
        m_heldSections.insert(section);
        m_heldState = {m_host.project(), m_host.snapshot()};
        return;
    }

    // The section's link is changing: its edits wait in memory until the change is back.
    if (auto relink = m_relinks.constFind(section);
        relink != m_relinks.constEnd() && relink->projectId == m_host.project().id)
        return;

    // The launch placeholder is kept in memory only (see isPlaceholderProject).
    if (m_host.isPlaceholderProject())
        return;

    const qint64 fingerprint = sectionFingerprint(section, m_host.snapshot(), m_host.project());
    if (auto it = lastSavedSectionFingerprints.constFind(section);
        it != lastSavedSectionFingerprints.constEnd() && *it == fingerprint) {
        if (auto failed = failedSaves.find(m_host.project().id); failed != failedSaves.end())
            failed->remove(section);  // what is stored is what the user sees again
        return;
    }

    std::optional<Instant> firstRequestedAt;
    if (auto pending = saveWorkItems.value(section)) {
        if (saveWorkItemProjectIDs.value(section) == m_host.project().id) {
            pending->cancel();
            firstRequestedAt = saveWorkItemFirstRequestedAt.value(section);
        } else {
            // Another project's edits are written from their captured copy, never dropped.
            pending->perform();
        }
    }
    if (auto failed = failedSaves.find(m_host.project().id); failed != failedSaves.end())
        failed->remove(section);  // the new request writes the section again

    m_host.sectionWillBeWritten(section);

    const CapturedSave save = captureSave(section, fingerprint);

    // The debounce never holds a section back longer than the maximum delay in all.
    const Instant first = firstRequestedAt.value_or(m_host.time()->now());
    const qint64 waitedMs = qint64((m_host.time()->now().secondsSinceReference() - first.secondsSinceReference()) * 1000.0);
    const int delayMs = int(std::clamp<qint64>(maximumSaveDelayMs - waitedMs, 0, kSaveDebounceMs));

    std::weak_ptr<int> alive = m_alive;
    auto item = m_host.time()->after(delayMs, [this, alive, save] {
        if (!alive.expired())
            performScheduledSave(save);
    });
    saveWorkItems.insert(section, item);
    saveWorkItemProjectIDs.insert(section, save.projectId);
    saveWorkItemFirstRequestedAt.insert(section, first);
    m_host.setIsSaveWaiting(true);
    if (delayMs == 0)
        item->perform();
}

CapturedSave SaveScheduler::captureSave(SaveSection section, qint64 fingerprint) const
{
    CapturedSave save;
    save.section = section;
    save.projectId = m_host.project().id;
    save.project = m_host.project();
    save.snapshot = m_host.snapshot();
    save.repository = m_host.repository();
    save.generation = webCVSaveGenerations.value(m_host.project().id, 0);
    save.fingerprint = fingerprint;
    save.relinks = m_relinkCounts.value(section, 0);
    return save;
}

void SaveScheduler::performScheduledSave(const CapturedSave& save)
{
    const Batch batch(m_host);  // waiting ends and saving begins: one notice
    saveWorkItems.remove(save.section);
    saveWorkItemFirstRequestedAt.remove(save.section);
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
    startSectionWrite(save);
    // Sections of the project whose last write failed go again with this one.
    const QHash<SaveSection, CapturedSave> failed = failedSaves.take(save.projectId);
    for (const CapturedSave& retry : failed) {
        if (retry.section != save.section)
            startSectionWrite(retry);
    }
}

void SaveScheduler::startSectionWrite(const CapturedSave& save)
{
    beginSaveOperation();

    const bool isCurrent =
        m_host.project().id == save.projectId && save.relinks == m_relinkCounts.value(save.section, 0);
    CapturedSave written = save;
    if (isCurrent) {
        written.project = m_host.project();
        written.snapshot = m_host.snapshot();
    }
    written.project.updatedAt = m_host.time()->now();
    written.project.unit = written.snapshot.artworks.unit;

    std::weak_ptr<int> alive = m_alive;
    auto media = m_host.media();
    // The write runs even when the store is gone by then (its queue drains on tear-down):
    // an edit already on its way to the database is not dropped. Only the report needs the store.
    queueWrite(written.projectId, [this, alive, written, media]() mutable {
        std::exception_ptr failure;
        try {
            writeCapturedSection(written);
            if (media && (written.section == SaveSection::artworks
                          || !written.repository->incremental()))
                forgetPlacedOriginals(*media, written.snapshot);
        } catch (...) {
            failure = std::current_exception();
        }
        runOnMainThread([this, alive, failure, written] {
            if (alive.expired())
                return;
            if (failure)
                failScheduledSave(written, failure);
            else
                completeScheduledSave(written.projectId, written.generation, written.section, written.fingerprint,
                                      written.project);
        });
    });
}

void SaveScheduler::writePendingSavesOfProject(const QString& projectId)
{
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections) {
        if (saveWorkItemProjectIDs.value(section) == projectId)
            saveWorkItems.value(section)->perform();  // also takes the project's failed saves
    }
    const QHash<SaveSection, CapturedSave> failed = failedSaves.take(projectId);
    for (const CapturedSave& retry : failed)
        startSectionWrite(retry);
}

void SaveScheduler::discardPendingSavesOfProject(const QString& projectId)
{
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections) {
        if (saveWorkItemProjectIDs.value(section) != projectId)
            continue;
        saveWorkItems.take(section)->cancel();
        saveWorkItemFirstRequestedAt.remove(section);
    }
    failedSaves.remove(projectId);
    if (m_heldProjectID == projectId) {
        // The import's write may still end well: nothing parked outlives the project.
        m_heldSections.clear();
        m_heldState.reset();
    }
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

struct SaveScheduler::ImportWrite {
    std::function<void(const std::exception_ptr&)> finished;
    std::mutex mutex;
    std::exception_ptr error;  // set on the save queue
};

void SaveScheduler::writeImportedProject(const QString& projectId, std::function<void()> write,
                                         std::function<void(const std::exception_ptr&)> finished)
{
    m_heldProjectID = projectId;
    const auto job = std::make_shared<ImportWrite>();
    job->finished = std::move(finished);
    m_importWrite = job;
    std::weak_ptr<int> alive = m_alive;
    saveQueue.async([this, alive, job, write = std::move(write)] {
        std::exception_ptr error;
        try {
            write();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(job->mutex);
            job->error = error;
        }
        runOnMainThread([this, alive, job] {
            if (!alive.expired())
                reportImportWrite(job);
        });
    });
}

void SaveScheduler::reportImportWrite(const std::shared_ptr<ImportWrite>& write)
{
    if (m_importWrite != write)
        return;  // handed over already
    m_importWrite.reset();
    std::exception_ptr error;
    {
        std::lock_guard lock(write->mutex);
        error = write->error;
    }
    write->finished(error);
}

void SaveScheduler::finishImportWrite(bool painting)
{
    const std::shared_ptr<ImportWrite> write = m_importWrite;
    if (!write)
        return;
    // The write is on the save queue ahead of this wait.
    waitBehindSaves([] {}, painting);
    reportImportWrite(write);
}

void SaveScheduler::queueWrite(const QString& projectId, std::function<void()> write)
{
    if (m_removedProjectIDs.contains(projectId)) {
        endSaveOperation();  // the project is gone: a write would bring it back
        return;
    }
    if (m_removing && (m_removing->isEmpty() || *m_removing == projectId))
        m_writesHeldByRemoval.append(std::move(write));
    else
        saveQueue.async(std::move(write));
}

void SaveScheduler::removeBehindSaves(const std::optional<QString>& projectId, const std::function<void()>& work)
{
    m_removing = projectId.value_or(QString());
    std::exception_ptr error;
    try {
        waitBehindSaves(work);
    } catch (...) {
        error = std::current_exception();
    }
    m_removing.reset();
    if (!error && projectId)
        m_removedProjectIDs.insert(*projectId);
    for (std::function<void()>& write : std::exchange(m_writesHeldByRemoval, {})) {
        if (error)
            saveQueue.async(std::move(write));
        else
            endSaveOperation();  // its report never comes
    }
    if (error)
        std::rethrow_exception(error);
}

void SaveScheduler::endHold(bool keep)
{
    const std::optional<QString> projectId = std::exchange(m_heldProjectID, std::nullopt);
    const QSet<SaveSection> sections = std::exchange(m_heldSections, {});
    const std::optional<std::pair<Project, StudioSnapshot>> state = std::exchange(m_heldState, std::nullopt);
    if (!projectId)
        return;
    if (!keep) {
        discardPendingSavesOfProject(*projectId);
        return;
    }
    for (SaveSection section : sections) {
        if (m_host.project().id == *projectId) {
            scheduleSave(section, false);
        } else if (state) {
            beginSaveOperation();
            writeDeferredSection(section, state->first, state->second, m_host.repository());
        }
    }
}

void SaveScheduler::completeScheduledSave(const QString& projectId, qint64 generation, SaveSection section,
                                     qint64 fingerprint, const Project& written)
{
    const Batch batch(m_host);
    if (auto failed = failedSaves.find(projectId); failed != failedSaves.end()) {
        failed->remove(section);  // a later write of the section went through
        if (failed->isEmpty())
            failedSaves.erase(failed);
    }
    m_failedSaveRetries = 0;
    const bool counts = m_host.project().id == projectId && webCVSaveGenerations.value(projectId, 0) == generation;
    if (counts) {
        lastSavedSectionFingerprints.insert(section, fingerprint);
        // Take only what the write changed: edits made while it ran stay.
        Project adopted = m_host.project();
        adopted.updatedAt = written.updatedAt;
        adopted.unit = m_host.snapshot().artworks.unit;
        m_host.publishProject(adopted);
        m_host.projectListChanged();
        markSectionSaved(section);
        if (section == SaveSection::details) {
            for (SaveSection s : {SaveSection::cv, SaveSection::bio, SaveSection::statement, SaveSection::projectStatement})
                m_host.refreshDocumentThumbnail(s, QStringLiteral("autosave_details_commit"));
        } else if (describe(section).hasDocument()) {
            m_host.refreshDocumentThumbnail(section, QStringLiteral("autosave_commit"));
        }
    }
    endSaveOperation();
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

void SaveScheduler::failScheduledSave(const CapturedSave& written, const std::exception_ptr& error)
{
    // The section stays unsaved until a write of it goes through: it is written again after
    // a delay, with the project's next save, when the user leaves the project, and by the flush.
    failedSaves[written.projectId].insert(written.section, written);
    m_lastFailureWasBusy = StorageError::isBusyError(error);
    // A failed write is always shown, also when the user has moved on to another project.
    m_host.showErrorMessage(m_host.describeError(error));
    endSaveOperation();
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
    scheduleFailedSaveRetry();
}

void SaveScheduler::scheduleFailedSaveRetry()
{
    if (m_failedSaveRetry || failedSaves.isEmpty())
        return;
    const int delayMs = std::min(kFailedSaveRetryMs << std::min(m_failedSaveRetries, 4), kFailedSaveRetryMaxMs);
    m_failedSaveRetries += 1;
    std::weak_ptr<int> alive = m_alive;
    m_failedSaveRetry = m_host.time()->after(delayMs, [this, alive] {
        if (alive.expired())
            return;
        m_failedSaveRetry.reset();
        retryFailedSaves();
    });
}

int SaveScheduler::retryFailedSaves()
{
    const Batch batch(m_host);
    int started = 0;
    const QStringList projects = failedSaves.keys();
    for (const QString& projectId : projects) {
        // An import that writes the project decides what becomes of its saves.
        if ((m_heldProjectID && *m_heldProjectID == projectId)
            || (m_host.webCVImportTargetID() && *m_host.webCVImportTargetID() == projectId))
            continue;
        const QHash<SaveSection, CapturedSave> failed = failedSaves.take(projectId);
        for (const CapturedSave& retry : failed) {
            startSectionWrite(retry);
            ++started;
        }
    }
    scheduleFailedSaveRetry();  // those an import keeps back
    return started;
}

void SaveScheduler::writeDeferredSection(SaveSection section, const Project& project, const StudioSnapshot& snapshot,
                                    const std::shared_ptr<SnapshotRepository>& repository)
{
    std::weak_ptr<int> alive = m_alive;
    auto media = m_host.media();
    CapturedSave save;
    save.section = section;
    save.projectId = project.id;
    save.project = project;
    save.snapshot = snapshot;
    save.repository = repository;
    queueWrite(project.id, [this, alive, save, media]() mutable {
        std::exception_ptr failure;
        try {
            if (!save.repository->incremental())
                throw StorageError::webCV(WebCVPersistenceError::unsupportedRepository);
            writeCapturedSection(save);
            if (media && save.section == SaveSection::artworks)
                forgetPlacedOriginals(*media, save.snapshot);
        } catch (...) {
            failure = std::current_exception();
        }
        runOnMainThread([this, alive, failure] {
            if (!alive.expired())
                completeDeferredSectionSave(failure ? std::optional<QString>(m_host.describeError(failure))
                                                    : std::nullopt);
        });
    });
}

void SaveScheduler::writeBeforeRelink(SaveSection section)
{
    const QString projectId = m_host.project().id;
    bool unwritten = false;
    if (auto item = saveWorkItems.value(section); item && saveWorkItemProjectIDs.value(section) == projectId) {
        item->cancel();
        saveWorkItems.remove(section);
        saveWorkItemFirstRequestedAt.remove(section);
        m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
        unwritten = true;
    }
    std::optional<CapturedSave> failed;
    if (auto project = failedSaves.find(projectId); project != failedSaves.end() && project->contains(section)) {
        failed = project->take(section);
        if (project->isEmpty())
            failedSaves.erase(project);
    }
    // Queued ahead of the link change, so its asset is the one linked now.
    if (failed)
        startSectionWrite(*failed);
    else if (unwritten)
        startSectionWrite(captureSave(section, sectionFingerprint(section, m_host.snapshot(), m_host.project())));
    ++m_relinkCounts[section];
    beginSaveOperation();  // a write, until the change is back
    Relink& relink = m_relinks[section];
    if (relink.projectId != projectId)
        relink = Relink{projectId};
    ++relink.underWay;
}

void SaveScheduler::endRelink(SaveSection section, const std::function<void()>& settle)
{
    if (auto relink = m_relinks.find(section); relink != m_relinks.end() && --relink->underWay == 0)
        m_relinks.erase(relink);
    settle();
    if (m_flushAfterRelink && !relinkUnderWay(m_host.project().id)) {
        m_flushAfterRelink = false;
        flushPendingSaves(true);
    }
    endSaveOperation();
}

bool SaveScheduler::relinkUnderWay(const QString& projectId) const
{
    for (const Relink& relink : m_relinks) {
        if (relink.projectId == projectId)
            return true;
    }
    return false;
}

void SaveScheduler::completeDeferredSectionSave(const std::optional<QString>& errorDescription)
{
    endSaveOperation();
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
    if (errorDescription)
        m_host.showErrorMessage(*errorDescription);
}

void SaveScheduler::drainSaveQueue()
{
    saveQueue.sync([] {});
}

void SaveScheduler::waitBehindSaves(const std::function<void()>& work, bool painting)
{
    if (!painting || !QCoreApplication::instance() || !isMainThread()) {
        saveQueue.sync(work);
        return;
    }
    struct Wait {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::exception_ptr error;
    };
    const auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    saveQueue.async([wait, &work, &loop] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Under the lock: the loop exists until the waiter has seen `done`.
        std::lock_guard lock(wait->mutex);
        wait->error = error;
        wait->done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        wait->finished.notify_all();
    });

    bool shownWaiting = false;
    QTimer progress;
    progress.setSingleShot(true);
    QObject::connect(&progress, &QTimer::timeout, &loop, [&] {
        shownWaiting = true;
        m_host.setIsWaitingForStorage(true);
    });
    progress.start(1000);
    for (;;) {
        {
            std::lock_guard lock(wait->mutex);
            if (wait->done)
                break;
        }
        // A loop asked to stop with the application runs no more: wait plainly then.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) < 0) {
            std::unique_lock lock(wait->mutex);
            wait->finished.wait(lock, [&] { return wait->done; });
            break;
        }
    }
    if (shownWaiting)
        m_host.setIsWaitingForStorage(false);
    if (wait->error)
        std::rethrow_exception(wait->error);
}

void SaveScheduler::flushOnExit()
{
    // An import's report would come after the quit: its outcome is taken here.
    finishImportWrite();
    // From the first try on, a write waits only briefly for another program's lock, so the
    // window can say at once that the quit waits for it.
    if (const std::shared_ptr<SnapshotRepository>& repository = m_host.repository())
        repository->limitWaitForOtherPrograms(kExitLockWaitMs);
    flushPendingSaves(false);
    // Writes that were queued before the flush must reach the database before exit.
    waitBehindSaves([] {});
    waitWhileOtherProgramHoldsStorage();
    keepUnwrittenSaves();
}

void SaveScheduler::waitWhileOtherProgramHoldsStorage()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !isMainThread())
        return;
    // The reports of the writes just waited for.
    QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    if (failedSaves.isEmpty() || !m_lastFailureWasBusy || m_stopWaitingForOtherProgram)
        return;
    m_host.setIsWaitingForOtherProgram(true);
    while (!failedSaves.isEmpty() && m_lastFailureWasBusy && !m_stopWaitingForOtherProgram) {
        if (m_failedSaveRetry) {
            m_failedSaveRetry->cancel();
            m_failedSaveRetry.reset();
        }
        if (retryFailedSaves() == 0)
            break;
        // The writes' reports and the artist's answer in the window come in as events.
        while (activeSaveOperations > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_host.setIsWaitingForOtherProgram(false);
}

void SaveScheduler::stopWaitingForOtherProgram()
{
    m_stopWaitingForOtherProgram = true;
    if (const std::shared_ptr<SnapshotRepository>& repository = m_host.repository())
        repository->limitWaitForOtherPrograms(0);  // the try under way gives up too
}

void SaveScheduler::keepUnwrittenSaves()
{
    if (failedSaves.isEmpty() || !m_host.media())
        return;
    QList<UnwrittenSave> saves;
    for (const QHash<SaveSection, CapturedSave>& sections : std::as_const(failedSaves)) {
        for (const CapturedSave& save : sections)
            saves.append({save.section, save.project, save.snapshot});
    }
    // The next start writes them in the order they were made.
    std::stable_sort(saves.begin(), saves.end(), [](const UnwrittenSave& a, const UnwrittenSave& b) {
        return a.project.updatedAt.secondsSinceReference() < b.project.updatedAt.secondsSinceReference();
    });
    try {
        quorvane::keepUnwrittenSaves(unwrittenSavesPath(m_host.media()->directory()), saves);
        failedSaves.clear();
    } catch (...) {
        const QByteArray line = QStringLiteral("Quorvane could not keep the changes it could not save: %1\n")
                                    .arg(m_host.describeError(std::current_exception()))
                                    .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

// --- Saving state and badges -----------------------------------------------------------------

void SaveScheduler::beginSaveOperation()
{
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    if (activeSaveOperations == 0)
        savingStateBeganAt = m_host.time()->now();
    activeSaveOperations += 1;
    m_host.setIsSaving(true);
}

void SaveScheduler::endSaveOperation()
{
    activeSaveOperations = std::max<qint64>(activeSaveOperations - 1, 0);
    if (activeSaveOperations > 0)
        return;
    const Instant began = savingStateBeganAt.value_or(m_host.time()->now());
    const qint64 elapsedMs = qint64((m_host.time()->now().secondsSinceReference() - began.secondsSinceReference()) * 1000.0);
    const qint64 remaining = kMinimumSavingVisibleMs - elapsedMs;
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    if (remaining > 0) {
        std::weak_ptr<int> alive = m_alive;
        savingStateResetWorkItem = m_host.time()->after(int(remaining), [this, alive] {
            if (!alive.expired())
                resetSavingStateIfIdle();
        });
    } else {
        savingStateBeganAt = std::nullopt;
        m_host.setIsSaving(false);
    }
}

void SaveScheduler::resetSavingStateIfIdle()
{
    if (activeSaveOperations != 0)
        return;
    savingStateBeganAt = std::nullopt;
    m_host.setIsSaving(false);
}

void SaveScheduler::clearSavingState()
{
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    activeSaveOperations = 0;
    savingStateBeganAt = std::nullopt;
    m_host.setIsSaving(false);
}

void SaveScheduler::markSectionSaved(SaveSection section)
{
    primeAutosaveBadge(section);
    QHash<SaveSection, bool> flags = m_host.savedFlags();
    flags.insert(section, true);
    m_host.setSavedFlags(flags);
    std::weak_ptr<int> alive = m_alive;
    m_host.time()->after(kSavedFlagMs, [this, alive, section] {
        if (!alive.expired())
            clearSavedFlag(section);
    });
}

void SaveScheduler::clearSavedFlag(SaveSection section)
{
    QHash<SaveSection, bool> flags = m_host.savedFlags();
    flags.insert(section, false);
    m_host.setSavedFlags(flags);
}

void SaveScheduler::primeAutosaveBadge(SaveSection section)
{
    if (m_host.autosaveBadgePrimedSections().contains(section))
        return;
    QSet<SaveSection> sections = m_host.autosaveBadgePrimedSections();
    sections.insert(section);
    m_host.setAutosaveBadgePrimedSections(sections);
    persistAutosaveBadgePrimedSections(m_host.project().id, sections);
}

QSet<SaveSection> SaveScheduler::loadAutosaveBadgePrimedSections(const QString& projectId) const
{
    QSet<SaveSection> out;
    const auto stored = m_host.defaults().stringListValue(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId);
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
        lastSavedSectionFingerprints.insert(s, sectionFingerprint(s, m_host.snapshot(), m_host.project()));
}

void SaveScheduler::persistAutosaveBadgePrimedSections(const QString& projectId, const QSet<SaveSection>& sections)
{
    QStringList raw;
    for (SaveSection s : sections)
        raw.append(toRaw(s));
    raw.sort();
    m_host.defaults().setStringList(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId, raw);
}

void SaveScheduler::clearAutosaveBadgePrimedSections(const QString& projectId)
{
    if (projectId == m_host.project().id)
        m_host.setAutosaveBadgePrimedSections({});
    m_host.defaults().remove(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId);
}

void SaveScheduler::clearAllAutosaveBadgePrimedSections()
{
    m_host.setAutosaveBadgePrimedSections({});
    m_host.defaults().remove(settings_keys::autosaveBadgePrimedSections);
    const QString prefix = settings_keys::autosaveBadgePrimedSections + QLatin1Char('.');
    for (const QString& key : m_host.defaults().allKeys()) {
        if (key.startsWith(prefix))
            m_host.defaults().remove(key);
    }
}

// --- Flush ------------------------------------------------------------------------------------

void SaveScheduler::flushPendingSaves(bool force)
{
    if (m_host.webCVImportTargetID()) {
        if (*m_host.webCVImportTargetID() == m_host.project().id)
            return;  // the import is writing this project; its requests are parked
        const QList<SaveSection> sections = saveWorkItems.keys();
        for (SaveSection section : sections) {
            if (saveWorkItemProjectIDs.value(section) != m_host.project().id)
                continue;
            auto item = saveWorkItems.value(section);
            item->perform();
            item->cancel();
            saveWorkItems.remove(section);
            saveWorkItemProjectIDs.remove(section);
        }
        m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
        return;
    }

    if (!force && saveWorkItems.isEmpty() && failedSaves.isEmpty())
        return;

    // Pending and failed saves of a project that is no longer current are written from the
    // copies they captured; the whole-project write below covers those of the current project,
    // unless a link of it is changing: its sections are written one by one then, and the
    // whole write waits until the link is settled (it would write the section's text into
    // the new asset).
    const bool relinking = relinkUnderWay(m_host.project().id);
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections) {
        auto item = saveWorkItems.value(section);
        if (saveWorkItemProjectIDs.value(section) != m_host.project().id || relinking)
            item->perform();
        item->cancel();
        saveWorkItems.remove(section);
        saveWorkItemFirstRequestedAt.remove(section);
    }
    const QStringList failedProjects = failedSaves.keys();
    for (const QString& projectId : failedProjects) {
        if (projectId != m_host.project().id)
            writePendingSavesOfProject(projectId);
    }
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());

    if (m_host.isPlaceholderProject())
        return;
    // A package import is writing the current project; its requests are parked.
    if (m_heldProjectID && *m_heldProjectID == m_host.project().id)
        return;
    if (relinking) {
        m_flushAfterRelink = true;
        return;
    }
    // Queued behind the section writes already on the save queue, so none of them lands
    // after (and over) it.
    CapturedSave whole = captureSave(SaveSection::details, 0);
    beginSaveOperation();
    std::weak_ptr<int> alive = m_alive;
    auto media = m_host.media();
    queueWrite(whole.projectId, [this, alive, whole, media] {
        std::exception_ptr failure;
        try {
            whole.repository->save(whole.project, whole.snapshot);
            if (media)
                forgetPlacedOriginals(*media, whole.snapshot);
        } catch (...) {
            failure = std::current_exception();
        }
        runOnMainThread([this, alive, whole, failure] {
            if (!alive.expired())
                completeWholeProjectSave(whole, failure);
        });
    });
}

void SaveScheduler::completeWholeProjectSave(const CapturedSave& written, const std::exception_ptr& error)
{
    const bool isCurrent = m_host.project().id == written.projectId
        && webCVSaveGenerations.value(written.projectId, 0) == written.generation;
    if (!error) {
        // The section failures reported before it are covered by it.
        failedSaves.remove(written.projectId);
        m_failedSaveRetries = 0;
        if (isCurrent) {
            for (SaveSection s : allCases<SaveSection>())
                lastSavedSectionFingerprints.insert(s, sectionFingerprint(s, written.snapshot, written.project));
        }
        m_host.projectListChanged();
    } else {
        // Every section stays to be written again, as after a failed section write.
        for (SaveSection section : allCases<SaveSection>()) {
            CapturedSave retry = written;
            retry.section = section;
            retry.fingerprint = sectionFingerprint(section, written.snapshot, written.project);
            failedSaves[written.projectId].insert(section, retry);
        }
        m_lastFailureWasBusy = StorageError::isBusyError(error);
        m_host.showErrorMessage(m_host.describeError(error));
    }
    endSaveOperation();
    scheduleFailedSaveRetry();
}

void SaveScheduler::discardAllSaves()
{
    for (const auto& item : std::as_const(saveWorkItems)) {
        if (item)
            item->cancel();
    }
    saveWorkItems.clear();
    saveWorkItemProjectIDs.clear();
    saveWorkItemFirstRequestedAt.clear();
    failedSaves.clear();
    if (m_failedSaveRetry) {
        m_failedSaveRetry->cancel();
        m_failedSaveRetry.reset();
    }
    lastSavedSectionFingerprints.clear();
    m_relinks.clear();
    m_flushAfterRelink = false;
    m_heldSections.clear();
    m_heldState.reset();
    clearSavingState();
}

}  // namespace quorvane
