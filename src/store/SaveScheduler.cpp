#include "store/SaveScheduler.h"

#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "model/SnapshotSections.h"

#include "storage/FilesMediaStore.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/TextAssetStore.h"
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
#include <mutex>

namespace quorvane {

namespace {

constexpr int kSaveDebounceMs = 900;
constexpr qint64 kMinimumSavingVisibleMs = 650;
constexpr int kSavedFlagMs = 2400;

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

    const bool isCurrent = m_host.project().id == save.projectId;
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
    queueWrite(written.projectId, [this, alive, written, media] {
        std::exception_ptr failure;
        try {
            if (IncrementalSnapshotRepository* incremental = written.repository->incremental())
                incremental->saveSection(written.section, written.project, written.snapshot);
            else
                written.repository->save(written.project, written.snapshot);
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
    // The section stays unsaved until a write of it goes through: it is written again with
    // the project's next save, when the user leaves the project, and by the flush.
    failedSaves[written.projectId].insert(written.section, written);
    // A failed write is always shown, also when the user has moved on to another project.
    m_host.showErrorMessage(m_host.describeError(error));
    endSaveOperation();
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

void SaveScheduler::writeDeferredSection(SaveSection section, const Project& project, const StudioSnapshot& snapshot,
                                    const std::shared_ptr<SnapshotRepository>& repository,
                                    const std::optional<QString>& textAssetId)
{
    std::weak_ptr<int> alive = m_alive;
    auto media = m_host.media();
    queueWrite(project.id, [this, alive, repository, section, project, snapshot, media, textAssetId] {
        std::exception_ptr failure;
        try {
            IncrementalSnapshotRepository* incremental = repository->incremental();
            if (!incremental)
                throw StorageError::webCV(WebCVPersistenceError::unsupportedRepository);
            if (textAssetId)
                incremental->saveTextSectionInto(*textAssetId, section, project, snapshot);
            else
                incremental->saveSection(section, project, snapshot);
            if (media && section == SaveSection::artworks)
                forgetPlacedOriginals(*media, snapshot);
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
    TextAssetStore* assets = m_host.repository()->textAssets();
    if (!assets)
        return;  // no links to change
    const QString projectId = m_host.project().id;
    bool unwritten = false;
    if (auto item = saveWorkItems.value(section); item && saveWorkItemProjectIDs.value(section) == projectId) {
        item->cancel();
        saveWorkItems.remove(section);
        saveWorkItemFirstRequestedAt.remove(section);
        m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
        unwritten = true;
    }
    if (auto failed = failedSaves.find(projectId); failed != failedSaves.end() && failed->remove(section)) {
        if (failed->isEmpty())
            failedSaves.erase(failed);
        unwritten = true;
    }
    if (!unwritten)
        return;
    // Read before the link changes; the write is queued, so the window does not wait on it.
    const QString type = toRaw(section);
    const QString assetId = assets->linkedAssetID(projectId, type).value_or(TextAssetStore::textAssetID(type, projectId));
    Project project = m_host.project();
    project.updatedAt = m_host.time()->now();
    beginSaveOperation();
    writeDeferredSection(section, project, m_host.snapshot(), m_host.repository(), assetId);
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
    flushPendingSaves(false);
    // Writes that were queued before the flush must reach the database before exit.
    waitBehindSaves([] {});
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
    // copies they captured; the whole-project write below covers those of the current project.
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections) {
        auto item = saveWorkItems.value(section);
        if (saveWorkItemProjectIDs.value(section) != m_host.project().id)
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
        m_host.showErrorMessage(m_host.describeError(error));
    }
    endSaveOperation();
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
    lastSavedSectionFingerprints.clear();
    m_heldSections.clear();
    m_heldState.reset();
    clearSavingState();
}

}  // namespace quorvane
