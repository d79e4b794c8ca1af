#include "store/AppStore.h"

#include "storage/FilesMediaStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SnapshotRepository.h"
#include "transfer/PackageWriter.h"

#include <QPointer>

namespace quorvane {

OriginalMediaSource AppStore::packageOriginalMediaSource()
{
    QPointer<AppStore> weak(this);
    const OriginalMediaSource storedOriginal = packageImageSource(
        [weak](const QString& artworkId) -> QStringList {
            if (!weak || !weak->mediaStore)
                return {};
            return weak->mediaStore->originalFileURL(artworkId);
        },
        {});
    return [weak, storedOriginal](const Artwork& artwork) -> std::optional<QByteArray> {
        if (std::optional<QByteArray> data = storedOriginal(artwork))
            return data;
        // An image kept only as bytes in the database travels from those bytes. The row
        // is the artwork's own, as for every read of such an image.
        if (!weak || !artwork.imagePath || !artwork.imagePath->startsWith(kSqliteMediaScheme))
            return std::nullopt;
        MediaBlobStore* media = weak->snapshotRepository->mediaBlobs();
        if (!media)
            return std::nullopt;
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
        const QList<LabelOverrideEntry> overrides =
            labelOverrides ? labelOverrides->allLabelOverrides() : QList<LabelOverrideEntry>{};
        return transferService.exportProject(m_project, m_snapshot, overrides, m_lastProjectDataExportAt,
                                             m_lastProjectDataImportAt, m_backupReminderState.toDataFile(),
                                             packageOriginalMediaSource());
    } catch (...) {
        // The user must not take a failed export for a backup: say so. Nothing is recorded.
        showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        return std::nullopt;
    }
}

bool AppStore::exportProjectPackageToFile(const QString& filePath)
{
    try {
        const QList<LabelOverrideEntry> overrides =
            labelOverrides ? labelOverrides->allLabelOverrides() : QList<LabelOverrideEntry>{};
        transferService.exportProjectToFile(m_project, m_snapshot, overrides, m_lastProjectDataExportAt,
                                            m_lastProjectDataImportAt, m_backupReminderState.toDataFile(),
                                            packageOriginalMediaSource(), filePath);
        return true;
    } catch (...) {
        showErrorToast(QStringLiteral("error.roundtrip_export_failed"));
        return false;
    }
}

}  // namespace quorvane
