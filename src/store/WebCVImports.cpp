/*
 * Applies a web CV import to the open project in stages that alternate between the main thread and
 * the save queue. A prepare captures the open details, CV and title together with the stored
 * context, and the apply compares against that capture three times: at once, on the main thread
 * after the queued saves, and on the queue just before writing. While an import runs, the host's
 * target ID blocks a second one and the save scheduler is told of its start and end. The result
 * returns to the main thread, where it is either published or abandoned, and both paths end in the
 * same finishing call.
 */
#include "store/WebCVImports.h"

#include "platform/Task.h"
#include "store/SaveScheduler.h"

#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/WriteStamps.h"
#include "webcv/WebCVImportPlanning.h"

#include <QDateTime>

namespace quorvane {

namespace {

// Wraps the code in a StorageError, so failures raised here have the same type as the one put into
// the future or passed to `abandon`.
[[noreturn]] void fail(WebCVPersistenceError error)
{
    throw StorageError::webCV(error);
}

// Takes `a` by value because its time is overwritten before comparing. Two projects that differ
// only in `updatedAt` count as the same, while a difference in another compared field still makes
// the preview stale.
bool sameProjectIgnoringUpdatedAt(Project a, const Project& b)
{
    a.updatedAt = b.updatedAt;
    return a == b;
}

}  // namespace

// Reads the repository context directly on the calling thread. The plan is built from the open
// snapshot while the context holds what is stored; the two can differ when edits are unsaved, so
// both are kept for the later checks.
WebCVPreparedImport WebCVImports::prepareWebCVImport(const QByteArray& fileData)
{
    auto* atomic = m_host.repository()->webCVImport();
    if (!atomic)
        fail(WebCVPersistenceError::unsupportedRepository);
    WebCVPersistenceContext context = atomic->webCVPersistenceContext(m_host.project().id);
    // The year is taken in local time: at 23:30 UTC on 31 December, a machine one hour ahead of
    // UTC already passes the next year.
    const int year = QDateTime::fromMSecsSinceEpoch(m_host.now().millisecondsSince1970()).date().year();
    WebCVImportPlan plan = makeWebCVImportPlan(fileData, m_host.snapshot().details, m_host.snapshot().cv, year);
    WebCVPreparedImport prepared;
    prepared.context = std::move(context);
    prepared.plan = std::move(plan);
    prepared.project = m_host.project();
    prepared.cvTitle = m_host.snapshot().cvTitle;
    return prepared;
}

std::shared_future<WebCVPersistenceContext> WebCVImports::readWebCVPersistenceContext() const
{
    // A promise can only be moved, so it is held by a shared pointer that the queued lambda can
    // copy and keep after this method returns.
    const auto promise = std::make_shared<std::promise<WebCVPersistenceContext>>();
    std::shared_future<WebCVPersistenceContext> context = promise->get_future().share();
    auto repository = m_host.repository();
    if (!repository->webCVImport()) {
        // Answered without the queue: the future is ready at once, and its get() throws the error.
        promise->set_exception(std::make_exception_ptr(StorageError::webCV(WebCVPersistenceError::unsupportedRepository)));
        return context;
    }
    // The project ID is copied here, on the caller's side, so opening another project before the
    // task runs does not change which context is read.
    m_host.saves().afterQueuedSaves([promise, repository, projectId = m_host.project().id] {
        try {
            promise->set_value(repository->webCVImport()->webCVPersistenceContext(projectId));
        } catch (...) {
            // Passes the failure to whoever waits on the future; otherwise it would escape into
            // the save queue.
            promise->set_exception(std::current_exception());
        }
    });
    return context;
}

// Runs the cheap checks synchronously, then queues `check`, which queues `write`, which posts
// `publish` or `abandon` to the main thread. Errors are handed to `done`, not thrown, in the
// checks as well as in the later stages.
void WebCVImports::applyWebCVImport(const WebCVPreparedImport& prepared, WebCVImportChoice identity,
                                    WebCVImportChoice cv, std::function<void(std::exception_ptr)> done)
{
    auto finish = [done](std::exception_ptr error) {
        if (done)
            done(error);
    };

    WebCVImportSelection selection;
    AtomicWebCVImportRepository* atomic = nullptr;
    try {
        selection = prepared.plan.selection(identity, cv);
        // The target ID stays set from the start of an apply until finishWebCVImport, so a second
        // apply in between is refused.
        if (m_host.webCVImportTargetID())
            fail(WebCVPersistenceError::importInProgress);
        if (m_host.project().id != prepared.project.id || m_host.snapshot().details != prepared.plan.currentDetails
            || m_host.snapshot().cv != prepared.plan.currentCV || m_host.snapshot().cvTitle != prepared.cvTitle)
            fail(WebCVPersistenceError::stalePreview);
        if (!selection.replacesIdentity && !selection.replacesCV) {
            // With neither section replaced this is a success, reported before saves are flushed
            // or the target is set, so there is nothing to end.
            finish(nullptr);
            return;
        }
        atomic = m_host.repository()->webCVImport();
        if (!atomic)
            fail(WebCVPersistenceError::unsupportedRepository);
    } catch (...) {
        finish(std::current_exception());
        return;
    }

    const QString projectId = m_host.project().id;
    SaveScheduler& saves = m_host.saves();

    // The project's changes are written now, before the import, but for a CV change the
    // import replaces: it waits, and goes only when the import wrote nothing.
    const bool cvKeptBack = saves.writePendingSavesBeforeWebCVImport(projectId, selection.replacesCV);

    // From here on, leaving without finishWebCVImport would keep the target set and refuse later
    // imports. The early returns above come before this point for that reason.
    m_host.setWebCVImportTargetID(projectId);
    const qint64 stamp = saves.beginWebCVImportSaves(projectId);
    m_host.setIsSaveWaiting(saves.hasPendingSaves());

    auto repository = m_host.repository();  // keeps `atomic` alive
    // The lambdas below capture `this` and may run after the service is gone. They test this
    // pointer first; once it has expired they return without calling `done`.
    std::weak_ptr<int> alive = m_alive;
    // Ends an import that wrote nothing: the CV change kept back is written after all.
    auto abandon = [this, alive, projectId, finish](std::exception_ptr error) {
        if (alive.expired())
            return;
        // Ends the import before `done` runs, so a callback that starts another import is not
        // refused by this one.
        finishWebCVImport(projectId, nullptr);
        finish(error);
    };
    // Publishes what the write stored. An edit of a replaced section made while it wrote is
    // newer than the import: it stays, and its parked save stores it after the import.
    auto publish = [this, alive, prepared, selection, cvKeptBack, projectId, finish](const WebCVPersistenceContext& result) {
        if (alive.expired())
            return;
        Host& host = m_host;
        // Another project may have been opened during the write. Its snapshot is then left alone,
        // but the project list and the scheduler are still told below.
        if (host.project().id == projectId) {
            host.beginChangeBatch();
            Project project = host.project();
            // Takes only the time from the stored project; the other fields keep what is open now.
            project.updatedAt = result.project.updatedAt;
            host.publishProject(project);
            if (selection.replacesIdentity && host.snapshot().details == prepared.plan.currentDetails)
                host.adoptImportedSection(SaveSection::details, result);
            if (selection.replacesCV && host.snapshot().cv == prepared.plan.currentCV)
                host.adoptImportedSection(SaveSection::cv, result);
            // A CV shared before may now be the project's own copy.
            if (selection.replacesCV) {
                const QString owner = result.ownerID.trimmed();
                // For project A, a blank owner or owner A means the text is its own; owner B means
                // it is shared.
                host.setTextShared(SaveSection::cv, !owner.isEmpty() && owner != projectId);
            }
            host.endChangeBatch();
        }
        host.projectListChanged();
        ImportedSections imported;
        // Both sections are filled in either way; `sections` names the ones the import replaced.
        imported.before.details = prepared.plan.currentDetails;
        imported.before.cv = prepared.plan.currentCV;
        imported.after.details = result.details;
        imported.after.detailsCreatedAt = result.detailsCreatedAt;
        imported.after.detailsUpdatedAt = result.detailsUpdatedAt;
        imported.after.cv = result.cv;
        imported.after.cvTitle = result.cvTitle;
        imported.after.cvCreatedAt = result.cvCreatedAt;
        imported.after.cvUpdatedAt = result.cvUpdatedAt;
        if (selection.replacesIdentity)
            imported.sections.append(SaveSection::details);
        if (selection.replacesCV)
            imported.sections.append(SaveSection::cv);
        // A changed asset ID shows that the CV now lives in another asset: X before and Y after
        // gives true, X both times gives false.
        imported.cvCopied = selection.replacesCV && result.assetID != prepared.context.assetID;
        imported.cvAsset = result.assetID;
        finishWebCVImport(projectId, &imported);
        // A superseded CV save may also have carried a new CV title, which the import
        // did not write: save the section again rather than lose it.
        if (cvKeptBack && host.project().id == projectId
            && host.snapshot().cvTitle != result.cvTitle) {
            // Comes after finishWebCVImport, so the save is scheduled when the project is no
            // longer an import target.
            host.saves().forgetSavedFingerprint(SaveSection::cv);
            host.saves().scheduleSave(SaveSection::cv, false);
        }
        finish(nullptr);
    };
    // Checked again on the save queue against what is stored, and written there in one
    // transaction: the interface thread goes on meanwhile.
    auto write = [atomic, repository, prepared, selection, projectId, publish, abandon, stamp] {
        try {
            // Lives to the end of the try block, so it spans both the read and the write.
            const WriteStampScope scope(stamp);
            const WebCVPersistenceContext stored = atomic->webCVPersistenceContext(projectId);
            Project storedProject = stored.project;
            storedProject.updatedAt = prepared.project.updatedAt;
            // For details and CV two stored values pass: the one stored at prepare and the one on
            // screen then, since a pending save may have turned the first into the second. Title,
            // asset, owner and linked projects must equal the prepared context.
            const bool projectMatches = storedProject == prepared.project || storedProject == prepared.context.project;
            if (!projectMatches
                || (stored.details != prepared.context.details && stored.details != prepared.plan.currentDetails)
                || (stored.cv != prepared.context.cv && stored.cv != prepared.plan.currentCV)
                || stored.cvTitle != prepared.context.cvTitle || stored.assetID != prepared.context.assetID
                || stored.ownerID != prepared.context.ownerID
                || stored.linkedProjects != prepared.context.linkedProjects)
                fail(WebCVPersistenceError::stalePreview);
            // Passes the context just read, not the prepared one, so the import builds on what is
            // stored now.
            const WebCVPersistenceContext result = atomic->persistWebCVImport(stored, selection);
            runOnMainThread([publish, result] { publish(result); });
        } catch (...) {
            runOnMainThread([abandon, error = std::current_exception()] { abandon(error); });
        }
    };
    // Once everything queued for writing before this point has run, the open project is
    // checked against the preview on the main thread, then the write is queued.
    auto check = [this, alive, prepared, write, abandon] {
        if (alive.expired())
            return;
        const Host& host = m_host;
        // Edits may have arrived while the queue drained. Here the whole project is compared, not
        // just its ID, but without the time, which a save may move.
        if (!sameProjectIgnoringUpdatedAt(prepared.project, host.project())
            || host.snapshot().details != prepared.plan.currentDetails || host.snapshot().cv != prepared.plan.currentCV
            || host.snapshot().cvTitle != prepared.cvTitle) {
            abandon(std::make_exception_ptr(StorageError::webCV(WebCVPersistenceError::stalePreview)));
            return;
        }
        // Goes through the queue again, so saves queued since the first pass run before the write.
        m_host.saves().afterQueuedSaves(write);
    };
    saves.afterQueuedSaves([check] { runOnMainThread(check); });
}

// Shared end of `publish` and `abandon`: a null `imported` tells the scheduler that nothing was
// written.
void WebCVImports::finishWebCVImport(const QString& projectId, const ImportedSections* imported)
{
    m_host.setWebCVImportTargetID(std::nullopt);
    m_host.saves().endWebCVImportSaves(projectId, imported);
}

QString WebCVImports::currentProjectID() const
{
    return m_host.project().id;
}

ArtistDetails WebCVImports::currentDetails() const
{
    return m_host.snapshot().details;
}

CVData WebCVImports::currentCV() const
{
    return m_host.snapshot().cv;
}

QString WebCVImports::currentCVTitle() const
{
    return m_host.snapshot().cvTitle;
}

}  // namespace quorvane
