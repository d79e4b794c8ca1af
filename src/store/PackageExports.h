#pragma once

// Package export: the open project with its images, label overrides and backup
// bookkeeping, as bytes or streamed into a file on a worker thread. Reads the project
// through its host (the store); records nothing itself (the caller records a saved export).

#include "platform/Task.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class LabelOverrideRepository;

// What the package export needs from the store.
class ExportHost : public virtual ServiceHost {
public:
    virtual const std::optional<Instant>& lastProjectDataImportAt() const = 0;
};

class PackageExports {
public:
    explicit PackageExports(ExportHost& host) : m_host(host) {}
    PackageExports(const PackageExports&) = delete;
    PackageExports& operator=(const PackageExports&) = delete;

    // The package bytes of the current project, or none when the writer fails; a failure
    // is shown as an error toast and records nothing (the caller records a saved export).
    std::optional<QByteArray> exportProjectPackage();
    // The same package streamed into the file at `filePath` on a worker thread, one image
    // at a time in memory; the file is replaced only when complete and stays as it was on
    // a cancel (`cancel`) or a failure. `progress` gets the fraction written, on the main
    // thread. A failure is shown as for exportProjectPackage; nothing is recorded.
    Task<PackageWriteOutcome> exportProjectPackageToFile(const QString& filePath,
                                                         std::function<void(double)> progress = {},
                                                         const CancellationFlag& cancel = {});
    // The writer's image source: the stored original of the artwork, else the database's
    // bytes of a "sqlite-media://" image. Holds the media store and the repository, not
    // the store, so that a worker thread may use it.
    OriginalMediaSource packageOriginalMediaSource() const;

private:
    const QuorvaneTransferService m_transfer{};
    ExportHost& m_host;
};

}  // namespace quorvane
