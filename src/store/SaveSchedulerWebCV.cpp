// The save scheduler's side of a web CV import: the project's saves before, during and
// after the import's own write.
#include "store/SaveScheduler.h"

#include "platform/Task.h"

namespace quorvane {

// Performs the project's pending saves right here and returns the sections dropped unwritten: at
// most cv, when replacesCV is set. Other projects' items stay pending.
QList<SaveSection> SaveScheduler::writePendingSavesBeforeWebCVImport(const QString& projectId, bool replacesCV)
{
    QList<SaveSection> superseded;
    // keys() builds a separate list, so removing entries inside the loop cannot disturb the
    // iteration.
    const QList<SaveSection> pending = saveWorkItems.keys();
    for (SaveSection section : pending) {
        if (saveWorkItemProjectIDs.value(section) != projectId)
            continue;
        auto item = saveWorkItems.value(section);
        if (section == SaveSection::cv && replacesCV)
            superseded.append(section);
        else
            item->perform();
        item->cancel();
        saveWorkItems.remove(section);
        saveWorkItemProjectIDs.remove(section);
    }
    return superseded;
}

void SaveScheduler::beginWebCVImportSaves(const QString& projectId)
{
    // Counted per project: with no entry yet, 0 + 1 stores generation 1.
    webCVSaveGenerations[projectId] = webCVSaveGenerations.value(projectId, 0) + 1;
    beginSaveOperation();
}

SaveScheduler::ParkedWebCVSaves SaveScheduler::takeParkedWebCVSaves(const QString& projectId)
{
    ParkedWebCVSaves parked;
    parked.sections = webCVDeferredSections.take(projectId);
    // take() on a missing key would return a default-constructed value; the check leaves captured
    // as ParkedWebCVSaves initialised it.
    if (webCVDeferredSnapshots.contains(projectId))
        parked.captured = webCVDeferredSnapshots.take(projectId);
    return parked;
}

void SaveScheduler::afterQueuedSaves(std::function<void()> work)
{
    saveQueue.async(std::move(work));
}

}  // namespace quorvane
