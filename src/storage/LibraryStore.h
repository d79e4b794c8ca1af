#pragma once

#include "model/ArtistDetails.h"
#include "model/Project.h"
#include "storage/LibraryKPIOverview.h"

#include <QList>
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
    // Soft delete: stamps archivedAt. An unknown id changes nothing.
    virtual void archiveProject(const QString& projectId) = 0;
    // Deletes every project and its content in one transaction; label overrides stay.
    virtual void deleteAllData() = 0;

    // One stored artwork by id, in whichever project (row and media columns), or none.
    virtual std::optional<Artwork> artwork(const QString& id) = 0;
    // Every stored artwork not already placed in the excluded project, with sort index 0.
    virtual QList<ReusableArtworkAsset> reusableArtworkAssets(const std::optional<QString>& excludingProjectId) = 0;
    virtual LibraryKPIOverview libraryKPIOverview() = 0;
};

}  // namespace quorvane
