/*
 * Brings an imported package into the app: one step puts its original pictures into the media
 * folder, the other swaps the project in memory and stores it. The media step rewrites paths and
 * sizes in the snapshot, so it has to run before that snapshot is applied for them to be stored.
 * The apply step restores the previous project and snapshot when it fails, but does not touch
 * media files; the transaction returned by the media step is the handle to those.
 */
#include "store/AppStore.h"

#include "model/LocalizedStrings.h"
#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaImportTransaction.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"

#include <QDir>
#include <QUuid>

#include <algorithm>

namespace quorvane {

// Matches bytes to artworks by ID; artworks without bytes stay unchanged and bytes without an
// artwork are ignored. The snapshot is edited before the files are staged, so after a throw it
// already holds the new paths and must not be applied.
AppStore::HydratedImportMedia AppStore::hydrateCriticalImportedMedia(StudioSnapshot& snapshot,
                                                                     const QHash<QString, QByteArray>& media)
{
    HydratedImportMedia result;
    // Comes before the folder check, so a package without pictures needs no media store.
    if (media.isEmpty())
        return result;
    if (!mediaStore)
        throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("No media folder"));

    const ImageOptimizer optimizer;
    const QDir folder(mediaStore->directory());
    QList<OriginalMediaImportItem> items;
    for (Artwork& artwork : snapshot.artworks.images) {
        const auto found = media.constFind(artwork.id);
        if (found == media.constEnd())
            continue;
        const QByteArray& bytes = *found;
        // The type is detected from the bytes, not taken from the artwork's own field; if
        // detection fails, the field becomes image/jpeg.
        const std::optional<QString> mimeType = optimizer.mimeType(bytes);
        const QString extension = optimizer.fileExtension(mimeType);
        items.append(OriginalMediaImportItem{artwork.id, bytes, extension});
        // With ID "a1" and extension "png" the file name is a1_orig.png.
        artwork.imagePath = folder.filePath(artwork.id + QStringLiteral("_orig.") + extension);
        artwork.mimeType = mimeType.value_or(QStringLiteral("image/jpeg"));
        if (const auto size = optimizer.imageMetadata(bytes)) {
            artwork.width = size->first;
            artwork.height = size->second;
            // 3000 by 2000 gives 1.5. The divisor is at least 1, so a height of 0 cannot divide by
            // zero. Unreadable dimensions leave the artwork's earlier values.
            artwork.aspect = double(size->first) / double(std::max<qint64>(size->second, 1));
        }
        artwork.imageByteSize = bytes.size();
        artwork.originalByteSize = bytes.size();
        result.pendingArtworkIDs.append(artwork.id);
    }
    // Pictures were supplied but none matched an artwork: the result carries no transaction.
    if (items.isEmpty())
        return result;

    // Staging removes its folder when it fails; a failed commit undoes its own moves.
    std::shared_ptr<OriginalMediaImportTransaction> transaction = OriginalMediaImportTransaction::stage(items, *mediaStore);
    transaction->commit();
    // Set only after the commit succeeded, so a returned transaction stands for committed files.
    result.transaction = transaction;
    return result;
}

void AppStore::applyImportedProject(const Project& project, const StudioSnapshot& snapshot,
                                    const QList<LabelOverrideEntry>& labelOverrides)
{
    // Full copies, because the setters below replace the members they are taken from.
    const StudioSnapshot previousSnapshot = m_snapshot;
    const Project previousProject = m_project;
    const bool previousWasPlaceholder = isPlaceholderProject;
    // The imported identity is used only to fill a gap: if the current details have content, or
    // the import has none, the current ones stay.
    const bool takeImportedDetails =
        !hasArtistIdentityContent(previousSnapshot.details) && hasArtistIdentityContent(snapshot.details);

    // Checked before any state changes, so this throw needs no rollback.
    const std::shared_ptr<AtomicProjectImportRepository> repository = sharedSQLiteRepository();
    if (!repository) {
        throw StorageError(StorageError::kRepositoryDomain, 0,
                           QStringLiteral("The project cannot be written in one transaction"));
    }

    // Used before the swap and again on rollback, as something cached in between could belong to
    // the failed import.
    const auto clearCaches = [this] {
        imageDataCache.clear();
        imageDataCacheKeys.clear();
        clearPdfRenderCache();
    };
    clearCaches();
    try {
        setSnapshot(snapshot);
        if (!takeImportedDetails) {
            mutateSnapshot([&](StudioSnapshot& s) {
                // The details and their two times move together, so kept details do not get the
                // import's dates.
                s.details = previousSnapshot.details;
                s.detailsCreatedAt = previousSnapshot.detailsCreatedAt;
                s.detailsUpdatedAt = previousSnapshot.detailsUpdatedAt;
            });
        }
        mutateSnapshot([](StudioSnapshot& s) {
            s.cvTitle = trimmedTitleOrDefault(s.cvTitle, QStringLiteral("CV"));
            s.statementTitle = trimmedTitleOrDefault(s.statementTitle, QStringLiteral("Artist statement"));
            s.projectStatementTitle = trimmedTitleOrDefault(s.projectStatementTitle, QStringLiteral("Project Statement"));
            s.biographyTitle = trimmedTitleOrDefault(s.biographyTitle, QStringLiteral("Biography"));
        });
        setProject(project);
        normalizeSnapshot();
        Project withUnit = m_project;
        // Read after normalizing, so the project carries the same unit as the snapshot stored with
        // it.
        withUnit.unit = m_snapshot.artworks.unit;
        setProject(withUnit);
        // Stores the members, not the arguments, so the kept details, titles and unit are
        // included. It is the last step in the try block: an earlier throw means this write never
        // began.
        repository->importProject(m_project, m_snapshot, labelOverrides);
    } catch (...) {
        // Nothing of the import may stay on screen or in a cache.
        setSnapshot(previousSnapshot);
        setProject(previousProject);
        isPlaceholderProject = previousWasPlaceholder;
        clearCaches();
        // Rethrown after the restore, so the caller still learns that the import failed.
        throw;
    }

    // Reached only after the write succeeded, so a failed import neither changes the remembered
    // project ID nor shows the success message.
    userDefaults.setString(currentProjectIdDefaultsKey, m_project.id);
    clearAutosaveBadgePrimedSections(m_project.id);
    setErrorToast(ToastMessage{QUuid::createUuid(), std::nullopt,
                               localizedString(QStringLiteral("success.project_imported"), currentUILanguage()),
                               ToastStyle::success, std::nullopt, ToastPlacement::center});
}

}  // namespace quorvane
