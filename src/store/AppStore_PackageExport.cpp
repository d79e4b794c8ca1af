/*
 * Exports the open project as a package, either as bytes in memory or as a file written by a
 * background task. Both ways gather the same input: project, snapshot, label overrides, export and
 * import times, backup reminder state and a source for the original images. The in-memory export
 * does its work before returning, while the file export copies its input first and reports
 * progress and outcome later. A failure in either one shows the same error toast.
 */
#include "store/AppStore.h"
#include "store/PackageImports.h"

#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SnapshotRepository.h"
#include "transfer/PackageWriter.h"

#include <QPointer>

namespace quorvane {

// The returned function holds shared pointers to the media store and repository and never touches
// the store object, which lets the file export call it from its worker.
OriginalMediaSource AppStore::packageOriginalMediaSource()
{
    const std::shared_ptr<FilesMediaStore> files = mediaStore;
    const std::shared_ptr<SnapshotRepository> repository = snapshotRepository;
    const OriginalMediaSource storedOriginal = packageImageSource(
        [files](const QString& artworkId) -> QStringList {
            return files ? files->originalFileURL(artworkId) : QStringList{};
        },
        {});
    // The original file is tried first, and the database only when that yields nothing and the
    // image path carries the database scheme.
    return [repository, storedOriginal](const Artwork& artwork) -> std::optional<QByteArray> {
        if (std::optional<QByteArray> data = storedOriginal(artwork))
            return data;
        // An image kept only as bytes in the database travels from those bytes. The row
        // is the artwork's own, as for every read of such an image.
        if (!repository || !artwork.imagePath || !artwork.imagePath->startsWith(kSqliteMediaScheme))
            return std::nullopt;
        MediaBlobStore* media = repository->mediaBlobs();
        if (!media)
            return std::nullopt;
        // A failed database read gives the same answer as an image that is not there, so the
        // exception does not reach the code that asks for the bytes.
        try {
            return media->mediaBlob(artwork.id);
        } catch (...) {
            return std::nullopt;
        }
    };
}

std::optional<QByteArray> AppStore::exportProjectPackage()
{
    try {
        // Reading the overrides sits inside the try as well: if they cannot be read, the export
        // fails rather than leaving them out.
        const QList<LabelOverrideEntry> overrides =
            labelOverrides ? labelOverrides->allLabelOverrides() : QList<LabelOverrideEntry>{};
        return m_imports->transferService.exportProject(m_project, m_snapshot, overrides, m_lastProjectDataExportAt,
                                             m_lastProjectDataImportAt, m_backupReminderState.toDataFile(),
                                             packageOriginalMediaSource());
    } catch (...) {
        // The user must not take a failed export for a backup: say so. Nothing is recorded.
        showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        return std::nullopt;
    }
}

// The returned task resolves to written, cancelled or failed, and exceptions from the write end up
// as failed.
Task<PackageWriteOutcome> AppStore::exportProjectPackageToFile(const QString& filePath,
                                                               std::function<void(double)> progress,
                                                               const CancellationFlag& cancel)
{
    // The overrides are read here, before the worker starts. If that throws, the caller gets a
    // task already finished as failed and no write begins.
    QList<LabelOverrideEntry> overrides;
    try {
        if (labelOverrides)
            overrides = labelOverrides->allLabelOverrides();
    } catch (...) {
        showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        return Task<PackageWriteOutcome>::ready(PackageWriteOutcome::failed);
    }
    QPointer<AppStore> weak(this);
    PackageWriteControl control;
    if (progress) {
        // Progress is passed on to the main thread, and a report that arrives after the store is
        // gone is dropped.
        control.progress = [weak, progress](double fraction) {
            runOnMainThread([weak, progress, fraction] {
                if (weak)
                    progress(fraction);
            });
        };
    }
    // Cancelling goes through the caller's flag, handed on in `control`; the flag the task passes
    // to its worker is left unnamed and unused.
    control.isCancelled = [cancel] { return cancel.isCancelled(); };
    // Everything the worker reads is a copy, or the media store and repository it holds.
    auto write = Task<PackageWriteOutcome>::run(
        TaskPriority::userInitiated,
        [service = m_imports->transferService, project = m_project, snapshot = m_snapshot, overrides,
         exportedAt = m_lastProjectDataExportAt, importedAt = m_lastProjectDataImportAt,
         reminder = m_backupReminderState.toDataFile(), source = packageOriginalMediaSource(), filePath,
         control](const CancellationFlag&) {
            // A false result means the write was cancelled, which shows no toast; only an
            // exception counts as a failure.
            try {
                return service.exportProjectToFile(project, snapshot, overrides, exportedAt, importedAt, reminder,
                                                   source, filePath, control)
                           ? PackageWriteOutcome::written
                           : PackageWriteOutcome::cancelled;
            } catch (...) {
                return PackageWriteOutcome::failed;
            }
        });
    // A second task is handed out instead of `write`, so that the error toast is requested before
    // the caller learns the outcome.
    auto result = Task<PackageWriteOutcome>::pending();
    write.then(this, [this, result](PackageWriteOutcome outcome) {
        // The user must not take a failed export for a backup: say so.
        if (outcome == PackageWriteOutcome::failed)
            showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        result.resolve(outcome);
    });
    return result;
}

}  // namespace quorvane
