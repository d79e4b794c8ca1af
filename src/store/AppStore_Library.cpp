#include "store/AppStorePrivate.h"
#include "storage/SnapshotRepository.h"

#include "storage/LibraryStore.h"

namespace quorvane {

Task<QList<ReusableArtworkAsset>> AppStore::libraryArtworks()
{
    // The repository outlives the store for as long as the read holds it.
    return Task<QList<ReusableArtworkAsset>>::run(
        TaskPriority::userInitiated,
        [repository = d->m_repository, projectId = d->m_project.id](const CancellationFlag&) {
            LibraryStore* library = repository->library();
            if (!library)
                return QList<ReusableArtworkAsset>{};
            QList<ReusableArtworkAsset> rows;
            try {
                rows = library->reusableArtworkAssets(projectId);
            } catch (...) {
                return QList<ReusableArtworkAsset>{};
            }
            QList<ReusableArtworkAsset> out;
            QSet<QString> seen;
            for (const ReusableArtworkAsset& row : rows) {
                if (!row.artwork.imagePath || seen.contains(row.artwork.id))
                    continue;
                seen.insert(row.artwork.id);
                out.append(row);
            }
            return out;
        });
}

LibraryKPIOverview AppStore::libraryStatistics()
{
    if (d->m_repository->library()) {
        d->readForScreen<LibraryKPIOverview>(
            QStringLiteral("library"),
            [repository = d->m_repository]() -> std::optional<LibraryKPIOverview> {
                try {
                    return repository->library()->libraryKPIOverview();
                } catch (...) {
                    return std::nullopt;  // what was shown stays
                }
            },
            [this](const LibraryKPIOverview& read) {
                if (d->m_libraryStatistics == read)
                    return;
                d->m_libraryStatistics = read;
                Q_EMIT libraryStatisticsChanged();
            });
    }
    if (d->m_libraryStatistics)
        return *d->m_libraryStatistics;
    // The open project's own counts until the library's arrive.
    LibraryKPIOverview out;
    out.cvCount = cvHasEntries(d->m_snapshot.cv) ? 1 : 0;
    out.bioCount = isBlank(d->m_snapshot.biography) ? 0 : 1;
    out.statementCount = (isBlank(d->m_snapshot.statement) ? 0 : 1) + (isBlank(d->m_snapshot.projectStatement) ? 0 : 1);
    out.artworksCount = d->m_snapshot.artworks.images.size();
    return out;
}

}  // namespace quorvane
