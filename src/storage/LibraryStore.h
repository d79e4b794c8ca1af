#pragma once

#include "model/ArtistDetails.h"
#include "model/Project.h"
#include "storage/LibraryKPIOverview.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace quorvane {

// The projects and artworks of the whole library. Every call runs on the repository's
// queue and blocks its caller; errors are StorageError.
class LibraryStore {
public:
    virtual ~LibraryStore() = default;

    // The live projects, most recently changed first, with the details of the newest
    // project that has readable ones.
    virtual std::pair<std::optional<ArtistDetails>, QList<ProjectSummary>> fetchProjectList() = 0;
    // Whether a live (not archived) project has the id.
    virtual bool projectExists(const QString& projectId) = 0;
    // Whether the id names a project that was deleted (archived).
    virtual bool projectWasDeleted(const QString& projectId) = 0;
    // The modification time stored for a live project; none when there is no such project.
    virtual std::optional<Instant> projectUpdatedAt(const QString& projectId) = 0;
    // Soft delete: stamps archivedAt. An unknown id changes nothing.
    virtual void archiveProject(const QString& projectId) = 0;
    // Deletes every project and its content in one transaction; label overrides stay.
    virtual void deleteAllData() = 0;

    // The stored artworks among `ids`, in whichever project (row and media columns), by id;
    // ids without a stored artwork are absent. One trip to the queue for all of them.
    virtual QHash<QString, Artwork> artworks(const QSet<QString>& ids) = 0;
    // Every stored artwork not already placed in the excluded project, with sort index 0.
    virtual QList<ReusableArtworkAsset> reusableArtworkAssets(const std::optional<QString>& excludingProjectId) = 0;
    virtual LibraryKPIOverview libraryKPIOverview() = 0;
};

}  // namespace quorvane
