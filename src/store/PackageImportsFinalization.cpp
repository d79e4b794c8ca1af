#include "store/PackageImports.h"
#include "store/StoreEditing.h"

#include "platform/ProcessInfo.h"
#include "rendering/ImageOptimizer.h"
#include "storage/ArtworkFields.h"
#include "storage/FilesMediaStore.h"
#include "store/SaveScheduler.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace quorvane {

namespace {
const QString kWebDerivativeSuffix = QStringLiteral("_web_v1.jpg");
// Background work: half the cores, at most four jobs.
const qsizetype kImportFinalizationWorkers = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}  // namespace

QString PackageImports::importWebDerivativePath(const QString& artworkId) const
{
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    return QDir(mediaStore ? mediaStore->directory() : QString()).filePath(artworkId + kWebDerivativeSuffix);
}

void PackageImports::enqueueImportFinalization(const QStringList& artworkIDs)
{
    if (artworkIDs.isEmpty())
        return;
    const QSet<QString> wanted(artworkIDs.cbegin(), artworkIDs.cend());
    QList<ImportFinalizationJob> jobs;
    for (const Artwork& artwork : std::as_const(m_host.snapshot().artworks.images)) {
        if (wanted.contains(artwork.id))
            jobs.append(ImportFinalizationJob{artwork.id});
    }
    pendingImportFinalizationJobs = jobs;
    m_host.setImportFinalizationStatus(ImportFinalizationStatus{0, qint64(jobs.size()), false, std::nullopt});
    persistPendingImportFinalizationIDs();
    evaluateImportFinalizationRunState();
}

void PackageImports::startImportFinalizationWorker()
{
    const Task<bool> handle = Task<bool>::pending();
    importFinalizationTask = handle;
    // Other main-thread work goes first.
    QTimer::singleShot(0, m_host.context(), [this, handle] { runImportFinalization(handle); });
}

void PackageImports::runImportFinalization(const Task<bool>& handle)
{
    // A reset cancels the worker and forgets it; its passes then end quietly.
    if (handle.isCancelled() || !importFinalizationTask || !(*importFinalizationTask == handle))
        return;
    const ThermalState thermal = ProcessInfo::shared().thermalState();
    const bool hot = thermal == ThermalState::serious || thermal == ThermalState::critical;
    const bool paused = !isAppActiveForFinalization || hot;
    // Jobs start in order, a few side by side (each holds one decoded original); a pause
    // starts no new job and lets the running ones finish.
    while (!paused && !pendingImportFinalizationJobs.isEmpty()
           && importFinalizationJobsInFlight.size() < kImportFinalizationWorkers) {
        const ImportFinalizationJob job = pendingImportFinalizationJobs.takeFirst();
        importFinalizationJobsInFlight.append(job.artworkId);
        const std::shared_ptr<FilesMediaStore> media = m_host.media();
        Task<ImportFinalizationOutcome>::run(TaskPriority::utility,
                                             [media, id = job.artworkId](const CancellationFlag&) {
                                                 if (!media)
                                                     return ImportFinalizationOutcome{id, std::nullopt, std::nullopt};
                                                 return runImportFinalizationJob(*media, id);
                                             })
            .then(m_host.context(), [this, handle, id = job.artworkId](const ImportFinalizationOutcome& outcome) {
                // Nothing is placed while a wipe waits: one that goes through cancels the run.
                m_host.whenNoWipeWaits([this, handle, id, outcome] {
                    if (handle.isCancelled()) {
                        if (!outcome.stagedWebPath.isEmpty())
                            QFile::remove(outcome.stagedWebPath);
                        return;
                    }
                    importFinalizationJobsInFlight.removeOne(id);
                    applyImportFinalizationResult(outcome);
                    QTimer::singleShot(0, m_host.context(), [this, handle] { runImportFinalization(handle); });
                });
            });
    }
    if (importFinalizationJobsInFlight.isEmpty())
        finishImportFinalizationRun();
}

ImportFinalizationOutcome PackageImports::runImportFinalizationJob(const FilesMediaStore& media,
                                                                       const QString& artworkId)
{
    ImportFinalizationOutcome outcome{artworkId, std::nullopt, std::nullopt};
    if (!isSafeMediaNameComponent(artworkId))
        return outcome;
    const QStringList originals = media.originalFileURL(artworkId);
    if (originals.isEmpty())
        return outcome;
    outcome.originalStamp = media.originalFileStamp(artworkId);
    const std::optional<QByteArray> original = FilesMediaStore::readFileData(originals.first());
    if (!original)
        return outcome;
    outcome.originalByteSize = original->size();
    const QString staged = QDir(media.directory())
                               .filePath(QLatin1Char('.') + artworkId + QStringLiteral("_web.staging-") + newIdentifier());
    try {
        // One thread per job: the background work keeps to half the cores, the rest stay
        // with the window.
        DerivedImageResult derived = ImageOptimizer().derive(*original, ImageDerivativePreset::web(), 1);
        // Whole on the disk before it is placed. Its new name lasts once the save that stores
        // the record syncs the file and its folder, before it commits.
        writeNewFile(staged, derived.data, true);
        // Only a written file is ever pointed at.
        outcome.derived = std::move(derived);
        outcome.stagedWebPath = staged;
    } catch (...) {
        QFile::remove(staged);
    }
    return outcome;
}

void PackageImports::applyImportFinalizationResult(const ImportFinalizationOutcome& outcome)
{
    // Replacements commit on the main thread too, so this check and the move below see the
    // artwork's image as one: a derivative of a replaced original is dropped.
    bool placed = false;
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    if (outcome.derived && mediaStore && !outcome.stagedWebPath.isEmpty()
        && mediaStore->originalFileStamp(outcome.artworkId) == outcome.originalStamp) {
        const auto native = [](const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); };
        std::error_code error;
        std::filesystem::rename(native(outcome.stagedWebPath), native(importWebDerivativePath(outcome.artworkId)), error);
        placed = !error;
    }
    if (!placed && !outcome.stagedWebPath.isEmpty())
        QFile::remove(outcome.stagedWebPath);
    if (placed) {
        const DerivedImageResult& derived = *outcome.derived;
        const QString webPath = importWebDerivativePath(outcome.artworkId);
        m_host.editSnapshot([&](StudioSnapshot& s) {
            for (Artwork& artwork : s.artworks.images) {
                if (artwork.id != outcome.artworkId)
                    continue;
                artwork.imagePath = webPath;
                artwork.mimeType = derived.mimeType;
                artwork.width = derived.width;
                artwork.height = derived.height;
                artwork.aspect = double(derived.width) / double(std::max<qint64>(derived.height, 1));
                artwork.imageByteSize = derived.data.size();
                artwork.originalByteSize = outcome.originalByteSize;
                break;
            }
        });
    }
    if (m_host.importFinalizationStatus()) {
        ImportFinalizationStatus status = *m_host.importFinalizationStatus();
        status.done = std::min(status.done + 1, status.total);
        status.isPaused = false;
        status.message = std::nullopt;
        m_host.setImportFinalizationStatus(status);
    }
    persistPendingImportFinalizationIDs();
    if (placed)
        m_host.saves().scheduleSave(SaveSection::artworks, true,
                                    SaveScheduler::editedNow({outcome.artworkId}, artworkImageFieldNames()));
    else
        m_host.scheduleSave(SaveSection::artworks);
}

void PackageImports::finishImportFinalizationRun()
{
    const std::optional<Task<bool>> handle = importFinalizationTask;
    importFinalizationTask.reset();
    if (pendingImportFinalizationJobs.isEmpty()) {
        m_host.setImportFinalizationStatus(std::nullopt);
        persistPendingImportFinalizationIDs();
        m_host.scheduleSave(SaveSection::artworks);
    } else {
        // Stopped by a pause: the status names the reason again (the last applied job
        // cleared it), and a condition that cleared meanwhile starts a new worker.
        evaluateImportFinalizationRunState();
    }
    if (handle)
        handle->resolve(true);
}

}  // namespace quorvane
