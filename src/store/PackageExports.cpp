#include "store/PackageExports.h"

#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SnapshotRepository.h"
#include "transfer/PackageWriter.h"

#include <QPointer>

namespace quorvane {

OriginalMediaSource PackageExports::packageOriginalMediaSource() const
{
    const std::shared_ptr<FilesMediaStore> files = m_host.media();
    const std::shared_ptr<SnapshotRepository> repository = m_host.repository();
    const OriginalMediaSource storedOriginal = packageImageSource(
        [files](const QString& artworkId) -> QStringList {
            return files ? files->originalFileURL(artworkId) : QStringList{};
        },
        {});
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
        try {
            return media->mediaBlob(artwork.id);
        } catch (...) {
            return std::nullopt;
        }
    };
}

std::optional<QByteArray> PackageExports::exportProjectPackage()
{
    try {
        return m_transfer.exportProject(m_host.project(), m_host.snapshot(), m_host.labelOverrideEntries(),
                                        m_host.lastProjectDataExportAt(), m_host.lastProjectDataImportAt(),
                                        m_host.backupReminderState().toDataFile(), packageOriginalMediaSource());
    } catch (...) {
        // The user must not take a failed export for a backup: say so. Nothing is recorded.
        m_host.showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        return std::nullopt;
    }
}

Task<PackageWriteOutcome> PackageExports::exportProjectPackageToFile(const QString& filePath,
                                                               std::function<void(double)> progress,
                                                               const CancellationFlag& cancel)
{
    // The overrides as the user set them, from memory: a read of the database would wait
    // behind the saves under way.
    const QList<LabelOverrideEntry> overrides = m_host.labelOverrideEntries();
    QPointer<QObject> weak(m_host.context());
    PackageWriteControl control;
    if (progress) {
        control.progress = [weak, progress](double fraction) {
            runOnMainThread([weak, progress, fraction] {
                if (weak)
                    progress(fraction);
            });
        };
    }
    control.isCancelled = [cancel] { return cancel.isCancelled(); };
    // Everything the worker reads is a copy, or the media store and repository it holds.
    auto write = Task<PackageWriteOutcome>::run(
        TaskPriority::userInitiated,
        [service = m_transfer, project = m_host.project(), snapshot = m_host.snapshot(), overrides,
         exportedAt = m_host.lastProjectDataExportAt(), importedAt = m_host.lastProjectDataImportAt(),
         reminder = m_host.backupReminderState().toDataFile(), source = packageOriginalMediaSource(), filePath,
         control](const CancellationFlag&) {
            try {
                return service.exportProjectToFile(project, snapshot, overrides, exportedAt, importedAt, reminder,
                                                   source, filePath, control)
                           ? PackageWriteOutcome::written
                           : PackageWriteOutcome::cancelled;
            } catch (...) {
                return PackageWriteOutcome::failed;
            }
        });
    auto result = Task<PackageWriteOutcome>::pending();
    write.then(m_host.context(), [this, result](PackageWriteOutcome outcome) {
        // The user must not take a failed export for a backup: say so.
        if (outcome == PackageWriteOutcome::failed)
            m_host.showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        result.resolve(outcome);
    });
    return result;
}

}  // namespace quorvane
