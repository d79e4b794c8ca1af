/*
 * Imports a CV file into the open project in two steps. prepareWebCVImport builds a plan and keeps
 * the state it was made from; applyWebCVImport compares that state with the store, settles the
 * project's pending saves, lets the save queue drain and then, on the main thread, compares again
 * with store and repository before it writes. m_webCVImportTargetID marks the running import, and
 * finishWebCVImport clears it and hands on the sections deferred meanwhile. Preparation reports
 * failure by throwing, applying through its callback.
 */
#include "store/AppStore.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"
#include "store/SaveScheduler.h"

#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "webcv/WebCVImportPlanning.h"

#include <QDateTime>
#include <QPointer>

namespace quorvane {

namespace {

[[noreturn]] void fail(WebCVPersistenceError error)
{
    throw StorageError::webCV(error);
}

// Takes its first argument by value so that the time stamp can be levelled: a save that moved
// updatedAt alone does not make a preview stale.
bool sameProjectIgnoringUpdatedAt(Project a, const Project& b)
{
    a.updatedAt = b.updatedAt;
    return a == b;
}

}  // namespace

// Changes neither the store nor its snapshot. The result has to be applied while the project,
// details, CV and CV title are still the ones recorded here, or applyWebCVImport answers with
// stalePreview.
PreparedWebCVImport AppStore::prepareWebCVImport(const QByteArray& fileData)
{
    auto* atomic = snapshotRepository->webCVImport();
    if (!atomic)
        fail(WebCVPersistenceError::unsupportedRepository);
    WebCVPersistenceContext context = atomic->webCVPersistenceContext(m_project.id);
    // The year is that of the local time zone, taken from the store's clock.
    const int year = QDateTime::fromMSecsSinceEpoch(now().millisecondsSince1970()).date().year();
    WebCVImportPlan plan = makeWebCVImportPlan(fileData, m_snapshot.details, m_snapshot.cv, year);
    PreparedWebCVImport prepared;
    prepared.context = std::move(context);
    prepared.plan = std::move(plan);
    prepared.project = m_project;
    prepared.cvTitle = m_snapshot.cvTitle;
    return prepared;
}

WebCVPersistenceContext AppStore::webCVPersistenceContext() const
{
    auto* atomic = snapshotRepository->webCVImport();
    if (!atomic)
        fail(WebCVPersistenceError::unsupportedRepository);
    return atomic->webCVPersistenceContext(m_project.id);
}

// The first checks run at once, so `done` may be called before this function returns. An empty
// `done` is allowed.
void AppStore::applyWebCVImport(const PreparedWebCVImport& prepared, WebCVImportChoice identity, WebCVImportChoice cv,
                                std::function<void(std::exception_ptr)> done)
{
    auto finish = [done](std::exception_ptr error) {
        if (done)
            done(error);
    };

    WebCVImportSelection selection;
    AtomicWebCVImportRepository* atomic = nullptr;
    try {
        selection = prepared.plan.selection(identity, cv);
        if (m_webCVImportTargetID)
            fail(WebCVPersistenceError::importInProgress);
        // This early check compares just the project's id; the resumed part compares the whole
        // project apart from updatedAt.
        if (m_project.id != prepared.project.id || m_snapshot.details != prepared.plan.currentDetails
            || m_snapshot.cv != prepared.plan.currentCV || m_snapshot.cvTitle != prepared.cvTitle)
            fail(WebCVPersistenceError::stalePreview);
        // With neither part chosen the import succeeds without a write, but a stale preview has
        // already been refused by then.
        if (!selection.replacesIdentity && !selection.replacesCV) {
            finish(nullptr);
            return;
        }
        atomic = snapshotRepository->webCVImport();
        if (!atomic)
            fail(WebCVPersistenceError::unsupportedRepository);
    } catch (...) {
        finish(std::current_exception());
        return;
    }

    // These copies outlive a switch to another project: if the import fails after one, the
    // superseded sections are written from them.
    const QString projectId = m_project.id;
    const Project projectCopy = m_project;
    const StudioSnapshot snapshotCopy = m_snapshot;

    // Pending saves of this project: a CV save that the import replaces is superseded,
    // every other one is written now, before the import.
    QList<SaveSection> superseded;
    // A list of its own, because the loop removes entries from the map. With CV and bio pending
    // and the CV being replaced, bio is performed, CV is noted as superseded, and both leave the
    // map.
    const QList<SaveSection> pending = m_saves->saveWorkItems.keys();
    for (SaveSection section : pending) {
        if (m_saves->saveWorkItemProjectIDs.value(section) != projectId)
            continue;
        auto item = m_saves->saveWorkItems.value(section);
        if (section == SaveSection::cv && selection.replacesCV)
            superseded.append(section);
        else
            item->perform();
        item->cancel();
        m_saves->saveWorkItems.remove(section);
        m_saves->saveWorkItemProjectIDs.remove(section);
    }

    // Set before the queue is entered, so a second import started while this one waits is refused
    // with importInProgress.
    setWebCVImportTargetID(projectId);
    m_saves->webCVSaveGenerations[projectId] = m_saves->webCVSaveGenerations.value(projectId, 0) + 1;
    // Matched by endSaveOperation in finishWebCVImport, which the success and the failure path
    // both reach.
    m_saves->beginSaveOperation();
    // What is left in the map at this point belongs to other projects.
    setIsSaveWaiting(!m_saves->saveWorkItems.isEmpty());

    auto repository = snapshotRepository;  // keeps `atomic` alive
    QPointer<AppStore> weak(this);
    auto resume = [weak, repository, atomic, prepared, selection, superseded, projectId, projectCopy, snapshotCopy,
                   finish] {
        // The store may be destroyed while the queue drains; then nothing is written and `done` is
        // not called.
        if (!weak)
            return;
        AppStore& store = *weak;
        try {
            // The artist could go on editing while the queue drained, so the earlier check no
            // longer proves anything.
            if (!sameProjectIgnoringUpdatedAt(prepared.project, store.m_project)
                || store.m_snapshot.details != prepared.plan.currentDetails
                || store.m_snapshot.cv != prepared.plan.currentCV || store.m_snapshot.cvTitle != prepared.cvTitle)
                fail(WebCVPersistenceError::stalePreview);

            const WebCVPersistenceContext stored = atomic->webCVPersistenceContext(projectId);
            Project storedProject = stored.project;
            // The stamp is levelled on a copy; `stored` keeps the real one for the write below.
            storedProject.updatedAt = prepared.project.updatedAt;
            const bool projectMatches = storedProject == prepared.project || storedProject == prepared.context.project;
            // Details and CV may each match one of two states: what the repository held at
            // preparation, or what the store held then and a save has written since. If the
            // details were edited from A to B and B was still unsaved at preparation, both A and B
            // pass and a C is stale. Title, asset, owner and linked projects must be unchanged.
            if (!projectMatches
                || (stored.details != prepared.context.details && stored.details != prepared.plan.currentDetails)
                || (stored.cv != prepared.context.cv && stored.cv != prepared.plan.currentCV)
                || stored.cvTitle != prepared.context.cvTitle || stored.assetID != prepared.context.assetID
                || stored.ownerID != prepared.context.ownerID
                || stored.linkedProjects != prepared.context.linkedProjects)
                fail(WebCVPersistenceError::stalePreview);

            // The write starts from the context just read and checked, not from the older prepared
            // one. The store is changed after it returns, so a failed write leaves the snapshot as
            // it was.
            const WebCVPersistenceContext result = atomic->persistWebCVImport(stored, selection);

            Project project = store.m_project;
            project.updatedAt = result.project.updatedAt;
            store.setProject(project);
            if (selection.replacesIdentity) {
                store.mutateSnapshot([&](StudioSnapshot& s) {
                    s.details = result.details;
                    s.detailsCreatedAt = result.detailsCreatedAt;
                    s.detailsUpdatedAt = result.detailsUpdatedAt;
                });
                store.renders().clearPdfRenderCache();
                // Has to follow mutateSnapshot, because the fingerprint is computed from the
                // store's current snapshot.
                store.m_saves->lastSavedSectionFingerprints.insert(
                    SaveSection::details, SaveScheduler::sectionFingerprint(SaveSection::details, store.m_snapshot, store.m_project));
                store.recordSignificantChanges(1);
                store.m_saves->markSectionSaved(SaveSection::details);
                // New details refresh the thumbnails of four documents, not just one. The CV is
                // requested again below if it was replaced too.
                for (SaveSection s :
                     {SaveSection::cv, SaveSection::bio, SaveSection::statement, SaveSection::projectStatement})
                    store.thumbnails().enqueueDocumentThumbnailRefresh(s, QStringLiteral("autosave_details_commit"));
            }
            if (selection.replacesCV) {
                store.mutateSnapshot([&](StudioSnapshot& s) {
                    s.cv = result.cv;
                    s.cvCreatedAt = result.cvCreatedAt;
                    s.cvUpdatedAt = result.cvUpdatedAt;
                });
                store.invalidateSectionRenderCache(SaveSection::cv);
                store.m_saves->lastSavedSectionFingerprints.insert(
                    SaveSection::cv, SaveScheduler::sectionFingerprint(SaveSection::cv, store.m_snapshot, store.m_project));
                store.recordSignificantChanges(1);
                store.m_saves->markSectionSaved(SaveSection::cv);
                store.thumbnails().enqueueDocumentThumbnailRefresh(SaveSection::cv, QStringLiteral("autosave_commit"));
            }
            store.projectShellCacheDirty = true;
            // Ends the import before the CV save below is scheduled, so that save no longer meets
            // a set import target.
            store.finishWebCVImport(projectId);
            // A superseded CV save may also have carried a new CV title, which the import
            // did not write: save the section again rather than lose it.
            if (superseded.contains(SaveSection::cv) && store.m_project.id == projectId
                && store.m_snapshot.cvTitle != result.cvTitle) {
                // Drops the fingerprint recorded a few steps above, so the new save is not
                // measured against it.
                store.m_saves->lastSavedSectionFingerprints.remove(SaveSection::cv);
                store.m_saves->scheduleSave(SaveSection::cv, false);
            }
            finish(nullptr);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // Cleared before the superseded saves are put back, so they are not scheduled under a
            // running import; finishWebCVImport clears it once more.
            store.setWebCVImportTargetID(std::nullopt);
            for (SaveSection section : superseded) {
                // The superseded save was cancelled in favour of an import that failed, so it is
                // made up for here: through the scheduler if the project is still open, otherwise
                // directly from the copies taken at the start.
                if (store.m_project.id == projectId) {
                    store.m_saves->scheduleSave(section, false);
                } else {
                    store.m_saves->beginSaveOperation();
                    store.m_saves->writeDeferredSection(section, projectCopy, snapshotCopy, store.snapshotRepository);
                }
            }
            store.finishWebCVImport(projectId);
            finish(error);
        }
    };

    // Everything queued for writing before this point runs first; then the apply resumes
    // on the main thread.
    m_saves->saveQueue.async([resume] { runOnMainThread(resume); });
}

// Called on success and on failure. Taking the deferred sections out of their map means they are
// handed on once; a project without any yields an empty set and the loops do nothing.
void AppStore::finishWebCVImport(const QString& projectId)
{
    setWebCVImportTargetID(std::nullopt);
    m_saves->endSaveOperation();
    setIsSaveWaiting(!m_saves->saveWorkItems.isEmpty());
    const QSet<SaveSection> deferred = m_saves->webCVDeferredSections.take(projectId);
    // The contains check is needed because take returns a default-constructed pair for a missing
    // key, which would look like a real snapshot.
    const std::optional<std::pair<Project, StudioSnapshot>> pair =
        m_saves->webCVDeferredSnapshots.contains(projectId)
            ? std::optional<std::pair<Project, StudioSnapshot>>(m_saves->webCVDeferredSnapshots.take(projectId))
            : std::nullopt;
    // For the open project the scheduler saves the sections and the stored pair is not used; for
    // another project the pair supplies the content.
    if (m_project.id == projectId) {
        for (SaveSection section : deferred)
            m_saves->scheduleSave(section, false);
    } else if (pair) {
        for (SaveSection section : deferred) {
            m_saves->beginSaveOperation();
            m_saves->writeDeferredSection(section, pair->first, pair->second, snapshotRepository);
        }
    }
}

}  // namespace quorvane
