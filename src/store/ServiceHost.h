#pragma once

// What every service of the store reads from it; each service's own host (RenderHost,
// ThumbnailHost, ImportHost, ExportHost) adds what that service alone needs.

#include "model/Project.h"

#include <memory>

class QObject;

namespace quorvane {

class FilesMediaStore;
class SnapshotRepository;

class ServiceHost {
public:
    virtual ~ServiceHost() = default;
    // The main-thread object the services' continuations run on; they end with it.
    virtual QObject* context() = 0;
    virtual const Project& project() const = 0;
    virtual const StudioSnapshot& snapshot() const = 0;
    virtual std::shared_ptr<SnapshotRepository> snapshotRepository() const = 0;
    virtual std::shared_ptr<FilesMediaStore> mediaStore() const = 0;
};

}  // namespace quorvane
