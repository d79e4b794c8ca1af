#include "store/SaveScheduler.h"

#include "store/AppStore.h"
#include "store/Thumbnails.h"

#include "model/SnapshotSections.h"

#include "storage/FilesMediaStore.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "store/SettingsKeys.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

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

// --- Section save pipeline -------------------------------------------------------------------

void SaveScheduler::stampSection(SaveSection section, Instant date)
{
    const SnapshotSectionDescriptor& d = describe(section);
    m_store.mutateSnapshot([&](StudioSnapshot& s) {
        if (!sectionHasContent(s, section))
            return;
        if (!(s.*d.createdAt))
            s.*d.createdAt = date;
        s.*d.updatedAt = date;
    });
}

void SaveScheduler::scheduleSave(SaveSection section, bool stamp)
{
    const AppStore::ChangeBatch batch(m_store);
    if (stamp)
        stampSection(section, m_store.now());

    if (m_store.m_webCVImportTargetID && *m_store.m_webCVImportTargetID == m_store.m_project.id) {
        webCVDeferredSections[m_store.m_project.id].insert(section);
        webCVDeferredSnapshots.insert(m_store.m_project.id, {m_store.m_project, m_store.m_snapshot});
        return;
    }

    // The launch placeholder is kept in memory only (see isPlaceholderProject).
    if (m_store.isPlaceholderProject)
        return;

    const qint64 fingerprint = sectionFingerprint(section, m_store.m_snapshot, m_store.m_project);
    if (auto it = lastSavedSectionFingerprints.constFind(section);
        it != lastSavedSectionFingerprints.constEnd() && *it == fingerprint) {
        if (auto failed = failedSaves.find(m_store.m_project.id); failed != failedSaves.end())
            failed->remove(section);  // what is stored is what the user sees again
        return;
    }

    std::optional<Instant> firstRequestedAt;
    if (auto pending = saveWorkItems.value(section)) {
        if (saveWorkItemProjectIDs.value(section) == m_store.m_project.id) {
            pending->cancel();
            firstRequestedAt = saveWorkItemFirstRequestedAt.value(section);
        } else {
            // Another project's edits are written from their captured copy, never dropped.
            pending->perform();
        }
    }
    if (auto failed = failedSaves.find(m_store.m_project.id); failed != failedSaves.end())
        failed->remove(section);  // the new request writes the section again

    m_store.invalidateSectionRenderCache(section);

    const CapturedSave save = captureSave(section, fingerprint);

    // The debounce never holds a section back longer than the maximum delay in all.
    const Instant first = firstRequestedAt.value_or(m_store.now());
    const qint64 waitedMs = qint64((m_store.now().secondsSinceReference() - first.secondsSinceReference()) * 1000.0);
    const int delayMs = int(std::clamp<qint64>(maximumSaveDelayMs - waitedMs, 0, kSaveDebounceMs));

    QPointer<AppStore> weak(&m_store);
    auto item = m_store.timeSource->after(delayMs, [weak, save] {
        if (weak)
            weak->m_saves->performScheduledSave(save);
    });
    saveWorkItems.insert(section, item);
    saveWorkItemProjectIDs.insert(section, save.projectId);
    saveWorkItemFirstRequestedAt.insert(section, first);
    m_store.setIsSaveWaiting(true);
    if (delayMs == 0)
        item->perform();
}

CapturedSave SaveScheduler::captureSave(SaveSection section, qint64 fingerprint) const
{
    CapturedSave save;
    save.section = section;
    save.projectId = m_store.m_project.id;
    save.project = m_store.m_project;
    save.snapshot = m_store.m_snapshot;
    save.repository = m_store.snapshotRepository;
    save.generation = webCVSaveGenerations.value(m_store.m_project.id, 0);
    save.fingerprint = fingerprint;
    return save;
}

void SaveScheduler::performScheduledSave(const CapturedSave& save)
{
    const AppStore::ChangeBatch batch(m_store);  // waiting ends and saving begins: one notice
    saveWorkItems.remove(save.section);
    saveWorkItemFirstRequestedAt.remove(save.section);
    m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());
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

    const bool isCurrent = m_store.m_project.id == save.projectId;
    CapturedSave written = save;
    if (isCurrent) {
        written.project = m_store.m_project;
        written.snapshot = m_store.m_snapshot;
    }
    written.project.updatedAt = m_store.now();
    written.project.unit = written.snapshot.artworks.unit;

    QPointer<AppStore> weak(&m_store);
    auto media = m_store.mediaStore;
    // The write runs even when the store is gone by then (its queue drains on tear-down):
    // an edit already on its way to the database is not dropped. Only the report needs the store.
    saveQueue.async([weak, written, media] {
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
        runOnMainThread([weak, failure, written] {
            if (!weak)
                return;
            if (failure)
                weak->m_saves->failScheduledSave(written, failure);
            else
                weak->m_saves->completeScheduledSave(written.projectId, written.generation, written.section,
                                            written.fingerprint, written.project);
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
    m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

void SaveScheduler::completeScheduledSave(const QString& projectId, qint64 generation, SaveSection section,
                                     qint64 fingerprint, const Project& written)
{
    const AppStore::ChangeBatch batch(m_store);
    if (auto failed = failedSaves.find(projectId); failed != failedSaves.end()) {
        failed->remove(section);  // a later write of the section went through
        if (failed->isEmpty())
            failedSaves.erase(failed);
    }
    const bool counts = m_store.m_project.id == projectId && webCVSaveGenerations.value(projectId, 0) == generation;
    if (counts) {
        lastSavedSectionFingerprints.insert(section, fingerprint);
        // Take only what the write changed: edits made while it ran stay.
        Project adopted = m_store.m_project;
        adopted.updatedAt = written.updatedAt;
        adopted.unit = m_store.m_snapshot.artworks.unit;
        m_store.setProject(adopted);
        m_store.projectShellCacheDirty = true;
        markSectionSaved(section);
        if (section == SaveSection::details) {
            for (SaveSection s : {SaveSection::cv, SaveSection::bio, SaveSection::statement, SaveSection::projectStatement})
                m_store.thumbnails().enqueueDocumentThumbnailRefresh(s, QStringLiteral("autosave_details_commit"));
        } else if (describe(section).hasDocument()) {
            m_store.thumbnails().enqueueDocumentThumbnailRefresh(section, QStringLiteral("autosave_commit"));
        }
    }
    endSaveOperation();
    m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

void SaveScheduler::failScheduledSave(const CapturedSave& written, const std::exception_ptr& error)
{
    // The section stays unsaved until a write of it goes through: it is written again with
    // the project's next save, when the user leaves the project, and by the flush.
    failedSaves[written.projectId].insert(written.section, written);
    // A failed write is always shown, also when the user has moved on to another project.
    m_store.showErrorMessage(m_store.describeError(error));
    endSaveOperation();
    m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

void SaveScheduler::writeDeferredSection(SaveSection section, const Project& project, const StudioSnapshot& snapshot,
                                    const std::shared_ptr<SnapshotRepository>& repository)
{
    QPointer<AppStore> weak(&m_store);
    auto media = m_store.mediaStore;
    saveQueue.async([weak, repository, section, project, snapshot, media] {
        std::exception_ptr failure;
        try {
            IncrementalSnapshotRepository* incremental = repository->incremental();
            if (!incremental)
                throw StorageError::webCV(WebCVPersistenceError::unsupportedRepository);
            incremental->saveSection(section, project, snapshot);
            if (media && section == SaveSection::artworks)
                forgetPlacedOriginals(*media, snapshot);
        } catch (...) {
            failure = std::current_exception();
        }
        runOnMainThread([weak, failure] {
            if (weak)
                weak->m_saves->completeDeferredSectionSave(failure ? std::optional<QString>(weak->describeError(failure))
                                                          : std::nullopt);
        });
    });
}

void SaveScheduler::completeDeferredSectionSave(const std::optional<QString>& errorDescription)
{
    endSaveOperation();
    m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());
    if (errorDescription)
        m_store.showErrorMessage(*errorDescription);
}

void SaveScheduler::drainSaveQueue()
{
    saveQueue.sync([] {});
}

// --- Saving state and badges -----------------------------------------------------------------

void SaveScheduler::beginSaveOperation()
{
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    if (activeSaveOperations == 0)
        savingStateBeganAt = m_store.now();
    activeSaveOperations += 1;
    m_store.setIsSaving(true);
}

void SaveScheduler::endSaveOperation()
{
    activeSaveOperations = std::max<qint64>(activeSaveOperations - 1, 0);
    if (activeSaveOperations > 0)
        return;
    const Instant began = savingStateBeganAt.value_or(m_store.now());
    const qint64 elapsedMs = qint64((m_store.now().secondsSinceReference() - began.secondsSinceReference()) * 1000.0);
    const qint64 remaining = kMinimumSavingVisibleMs - elapsedMs;
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    if (remaining > 0) {
        QPointer<AppStore> weak(&m_store);
        savingStateResetWorkItem = m_store.timeSource->after(int(remaining), [weak] {
            if (weak)
                weak->m_saves->resetSavingStateIfIdle();
        });
    } else {
        savingStateBeganAt = std::nullopt;
        m_store.setIsSaving(false);
    }
}

void SaveScheduler::resetSavingStateIfIdle()
{
    if (activeSaveOperations != 0)
        return;
    savingStateBeganAt = std::nullopt;
    m_store.setIsSaving(false);
}

void SaveScheduler::clearSavingState()
{
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    activeSaveOperations = 0;
    savingStateBeganAt = std::nullopt;
    m_store.setIsSaving(false);
}

void SaveScheduler::markSectionSaved(SaveSection section)
{
    primeAutosaveBadge(section);
    AppStore::SectionFlags flags = m_store.m_savedFlags;
    flags.insert(section, true);
    m_store.setSavedFlags(flags);
    QPointer<AppStore> weak(&m_store);
    m_store.timeSource->after(kSavedFlagMs, [weak, section] {
        if (weak)
            weak->m_saves->clearSavedFlag(section);
    });
}

void SaveScheduler::clearSavedFlag(SaveSection section)
{
    AppStore::SectionFlags flags = m_store.m_savedFlags;
    flags.insert(section, false);
    m_store.setSavedFlags(flags);
}

void SaveScheduler::primeAutosaveBadge(SaveSection section)
{
    if (m_store.m_autosaveBadgePrimedSections.contains(section))
        return;
    QSet<SaveSection> sections = m_store.m_autosaveBadgePrimedSections;
    sections.insert(section);
    m_store.setAutosaveBadgePrimedSections(sections);
    persistAutosaveBadgePrimedSections(m_store.m_project.id, sections);
}

void SaveScheduler::persistAutosaveBadgePrimedSections(const QString& projectId, const QSet<SaveSection>& sections)
{
    QStringList raw;
    for (SaveSection s : sections)
        raw.append(toRaw(s));
    raw.sort();
    m_store.userDefaults.setStringList(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId, raw);
}

void SaveScheduler::clearAutosaveBadgePrimedSections(const QString& projectId)
{
    if (projectId == m_store.m_project.id)
        m_store.setAutosaveBadgePrimedSections({});
    m_store.userDefaults.remove(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId);
}

void SaveScheduler::clearAllAutosaveBadgePrimedSections()
{
    m_store.setAutosaveBadgePrimedSections({});
    m_store.userDefaults.remove(settings_keys::autosaveBadgePrimedSections);
    const QString prefix = settings_keys::autosaveBadgePrimedSections + QLatin1Char('.');
    for (const QString& key : m_store.userDefaults.allKeys()) {
        if (key.startsWith(prefix))
            m_store.userDefaults.remove(key);
    }
}

bool AppStore::showsAutosaveBadge(SaveSection section) const
{
    if (m_savedFlags.value(section, false))
        return true;
    return m_autosaveBadgePrimedSections.contains(section);
}

// --- Flush ------------------------------------------------------------------------------------

void SaveScheduler::flushPendingSaves(bool force)
{
    if (m_store.m_webCVImportTargetID) {
        if (*m_store.m_webCVImportTargetID == m_store.m_project.id)
            return;  // the import is writing this project; its requests are parked
        const QList<SaveSection> sections = saveWorkItems.keys();
        for (SaveSection section : sections) {
            if (saveWorkItemProjectIDs.value(section) != m_store.m_project.id)
                continue;
            auto item = saveWorkItems.value(section);
            item->perform();
            item->cancel();
            saveWorkItems.remove(section);
            saveWorkItemProjectIDs.remove(section);
        }
        m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());
        return;
    }

    if (!force && saveWorkItems.isEmpty() && failedSaves.isEmpty())
        return;

    // Pending and failed saves of a project that is no longer current are written from the
    // copies they captured; the whole-project write below covers those of the current project.
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections) {
        auto item = saveWorkItems.value(section);
        if (saveWorkItemProjectIDs.value(section) != m_store.m_project.id)
            item->perform();
        item->cancel();
        saveWorkItems.remove(section);
        saveWorkItemFirstRequestedAt.remove(section);
    }
    const QStringList failedProjects = failedSaves.keys();
    for (const QString& projectId : failedProjects) {
        if (projectId != m_store.m_project.id)
            writePendingSavesOfProject(projectId);
    }
    m_store.setIsSaveWaiting(!saveWorkItems.isEmpty());

    // Section writes already queued must not land after (and over) the whole-project write.
    drainSaveQueue();

    if (!m_store.isPlaceholderProject) {
        try {
            m_store.snapshotRepository->save(m_store.m_project, m_store.m_snapshot);
            if (m_store.mediaStore)
                forgetPlacedOriginals(*m_store.mediaStore, m_store.m_snapshot);
            failedSaves.remove(m_store.m_project.id);
            seedSavedSectionFingerprints();
            m_store.projectShellCacheDirty = true;
        } catch (...) {
            // Every section stays to be written again, as after a failed section write.
            for (SaveSection section : allCases<SaveSection>()) {
                failedSaves[m_store.m_project.id].insert(
                    section, captureSave(section, sectionFingerprint(section, m_store.m_snapshot, m_store.m_project)));
            }
            m_store.showErrorMessage(m_store.describeError(std::current_exception()));
        }
    }

    clearSavingState();
}

}  // namespace quorvane
