#pragma once

// Package import and post-import finalization: reading a package off the interface
// thread (one parse per distinct package), preparing it as a new project, placing its
// images and applying it in one transaction, with a toast per stage; then the worker that
// writes the web derivatives of the imported originals, which resumes after a restart.

#include "model/Project.h"
#include "platform/Task.h"
#include "rendering/ImageOptimizer.h"
#include "storage/LabelOverrideEntry.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace quorvane {

class AppStore;
class AtomicProjectImportRepository;
class FilesMediaStore;
class OriginalMediaImportTransaction;

struct PreparedImportedProject {
    Project project;
    StudioSnapshot snapshot;
    PackageMedia mediaByArtworkId;  // by final artwork id
};

struct HydratedImportMedia {
    QStringList pendingArtworkIDs;  // in the snapshot's artwork order
    std::shared_ptr<OriginalMediaImportTransaction> transaction;  // committed; null when nothing placed
};

struct ImportFinalizationOutcome {
    QString artworkId;
    std::optional<DerivedImageResult> derived;  // only when the web file was written
    std::optional<qint64> originalByteSize;
    // The derivative waits under a staging name until the main thread has checked that
    // the original it came from (`originalStamp`) is still the artwork's image.
    QString stagedWebPath;
    QString originalStamp;
};

class PackageImports {
public:
    explicit PackageImports(AppStore& store) : m_store(store) {}
    PackageImports(const PackageImports&) = delete;
    PackageImports& operator=(const PackageImports&) = delete;

    // --- The import road's toasts
    void showImportProgressToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool skipSummary,
                                 const QString& stepText);
    void showImportSuccessToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount);
    void showImportErrorToast(const QString& description);
    QStringList importSummaryLines(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool imported) const;
    // Key of `inFlightImportPackages`: 64 bits of the SHA-256 of the bytes.
    static qint64 importPackageKey(const QByteArray& packageData);

    // --- Preparing
    // Throws ArtworkLimitError (portfolio over 15 artworks) or the repository's read error.
    PreparedImportedProject prepareImportedProject(const Project& project, const StudioSnapshot& snapshot,
                                                   const PackageMedia& media);
    QString uniqueImportedProjectName(const QString& name);
    // The snapshot repository when it also writes imports atomically and is the label
    // override repository too; otherwise null.
    std::shared_ptr<AtomicProjectImportRepository> sharedSQLiteRepository() const;

    // --- Hydrating and applying
    // Places the images as stored originals and points the artworks at them. Throws
    // FileSystemError (nothing left behind). Any thread: it touches only the media store.
    static HydratedImportMedia hydrateCriticalImportedMedia(const std::shared_ptr<FilesMediaStore>& mediaStore,
                                                            StudioSnapshot& snapshot,
                                                            const PackageMedia& media);
    // Publishes the project, then writes it in one transaction on the repository's queue
    // while the main thread goes on. The task gives null once written; on failure the
    // previous project and snapshot are back and it gives the error.
    Task<std::exception_ptr> applyImportedProject(const Project& project, const StudioSnapshot& snapshot,
                                                  const QList<LabelOverrideEntry>& labelOverrides);

    // --- Finalization worker
    void enqueueImportFinalization(const QStringList& artworkIDs);
    // One pass of the worker whose handle is `handle`.
    void runImportFinalization(const Task<bool>& handle);
    // Off the main thread: reads the stored original, writes the web derivative.
    static ImportFinalizationOutcome runImportFinalizationJob(const FilesMediaStore& media, const QString& artworkId);
    void applyImportFinalizationResult(const ImportFinalizationOutcome& outcome);
    void finishImportFinalizationRun();
    // The web derivative's path in the media folder: id + "_web_v1.jpg".
    QString importWebDerivativePath(const QString& artworkId) const;
    void evaluateImportFinalizationRunState();
    void persistPendingImportFinalizationIDs();
    void startImportFinalizationWorker();
    void resumePendingImportFinalization();

    // The task's result type belongs to the package import; a task carries an opaque pointer.
    const QuorvaneTransferService transferService{};
    QHash<qint64, Task<std::shared_ptr<void>>> inFlightImportPackages;
    // The bytes each running parse reads, so a road joins only a parse of equal bytes.
    QHash<qint64, QByteArray> inFlightImportPackageData;
    QList<ImportFinalizationJob> pendingImportFinalizationJobs;
    QStringList importFinalizationJobsInFlight;  // started, not yet applied; persisted with the pending ones
    std::optional<Task<bool>> importFinalizationTask;
    bool isAppActiveForFinalization = true;
    bool didResumePendingImportFinalization = false;

    // Instrumentation.
    std::optional<bool> debugImportPackageWorkerIsMainThread;
    qint64 debugImportPackageWorkerRunCount = 0;

private:
    AppStore& m_store;
};

}  // namespace quorvane
