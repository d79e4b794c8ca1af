#pragma once

// Package import and post-import finalization: reading a package off the interface
// thread (one parse per distinct package), preparing it as a new project, placing its
// images and applying it in one transaction, with a toast per stage; then the worker that
// writes the web derivatives of the imported originals, which resumes after a restart.
// It reads and replaces the open project through its host (the store).

#include "model/Project.h"
#include "platform/Task.h"
#include "rendering/ImageOptimizer.h"
#include "storage/LabelOverrideEntry.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AtomicProjectImportRepository;
class FilesMediaStore;
class LabelOverrideRepository;
class OriginalMediaImportTransaction;
class RenderService;
class SaveScheduler;
class UserDefaults;
struct ImportedProjectPackage;

struct PreparedImportedProject {
    Project project;
    StudioSnapshot snapshot;
    PackageMedia mediaByArtworkId;  // by final artwork id
};

// What the storage holds of a package's artworks, and the project names in use.
struct StoredImportFacts {
    struct Image {
        bool exists = false;          // an original of that id is in the media folder
        bool readable = false;        // and could be read
        bool sameAsPackaged = false;  // with the packaged image's very bytes
    };
    std::optional<QHash<QString, Artwork>> artworks;  // none: the repository keeps no library
    QHash<QString, Image> images;                     // by the package's artwork id
    std::optional<QList<ProjectSummary>> projects;    // none: not read
    std::exception_ptr error;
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

// What the package import needs from the store: the open project, which an import
// replaces, the project list its names are checked against, and the published state.
class ImportHost : public virtual ServiceHost {
public:
    virtual QString currentUILanguage() const = 0;
    // Bumped by every reset and project switch: a road begun under an older one applies nothing.
    virtual qint64 editingEpoch() const = 0;
    // Runs `run` now, or once a wipe that waits for its turn has gone through or been refused.
    virtual void whenNoWipeWaits(std::function<void()> run) = 0;
    // Files placed off the main thread: the returned call runs its work never beside a wipe,
    // and not at all (false) once everything was deleted since it was asked for.
    virtual std::function<bool(const std::function<void()>&)> unlessWiped() const = 0;
    virtual void setErrorToast(const std::optional<ToastMessage>& toast) = 0;
    virtual void setIsImportingProjectPackage(bool importing) = 0;
    virtual const std::optional<ImportFinalizationStatus>& importFinalizationStatus() const = 0;
    virtual void setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& status) = 0;
    // The stored projects, read afresh; the published list when the read fails.
    virtual QList<ProjectSummary> loadProjectList() = 0;
    // The replaced project's placeholder flag comes back with it on a failure.
    virtual void setIsPlaceholderProject(bool placeholder) = 0;
    virtual void normalizeSnapshot() = 0;
    virtual void scheduleSave(SaveSection section) = 0;
    virtual SaveScheduler& saves() = 0;
    virtual void clearAutosaveBadgePrimedSections(const QString& projectId) = 0;
    // The written package's backup times and reminder become this machine's; the project
    // list is shown as changed.
    virtual void adoptImportedPackage(const ImportedProjectPackage& package) = 0;
};

class PackageImports {
public:
    // `renders`: its caches are emptied when a project is put in place.
    PackageImports(ImportHost& host, RenderService& renders) : m_host(host), m_renders(renders) {}
    PackageImports(const PackageImports&) = delete;
    PackageImports& operator=(const PackageImports&) = delete;

    // --- The import road. Reads, prepares, places and applies a package as a new project,
    // with a toast per stage; every failure ends in one error toast and leaves database,
    // media folder and current project as they were. The task finishes (true on success)
    // when the road ends.
    Task<bool> importProjectPackage(const QByteArray& packageData);
    // The same for the package file or folder at `path`. A file is read where it lies, one
    // image at a time; a folder is read whole, as an archive of its tree.
    Task<bool> importProjectPackageFile(const QString& path);

    // --- The import road's toasts
    void showImportProgressToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool skipSummary,
                                 const QString& stepKey);
    void showImportSuccessToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount);
    // The invalid-file text for a package that is not one, otherwise the cause of the failure.
    void showImportErrorToast(const std::exception_ptr& error);
    static QList<InterfaceText> importSummaryLines(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool imported);
    // Key of `inFlightImportPackages`: 64 bits of the SHA-256 of the bytes.
    static qint64 importPackageKey(const QByteArray& packageData);

    // --- Preparing
    // Reads what `prepareImportedProject` compares the package with on the save queue,
    // behind the saves already queued: the window never waits for the disk.
    Task<StoredImportFacts> readStoredImportFacts(const StudioSnapshot& snapshot, const PackageMedia& media) const;
    // Throws ArtworkLimitError (portfolio over 15 artworks) or the facts' read error.
    PreparedImportedProject prepareImportedProject(const Project& project, const StudioSnapshot& snapshot,
                                                   const PackageMedia& media, const StoredImportFacts& facts);
    QString uniqueImportedProjectName(const QString& name, const QList<ProjectSummary>& projects) const;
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
    // Once per store, when its first project opens.
    void resumePendingImportFinalizationOnce()
    {
        if (!didResumePendingImportFinalization) {
            resumePendingImportFinalization();
            didResumePendingImportFinalization = true;
        }
    }
    // The finalization worker runs only while the application is active.
    bool isAppActive() const { return isAppActiveForFinalization; }
    void setAppActive(bool active) { isAppActiveForFinalization = active; }
    // Everything erased: the finalization work and the parses in flight are dropped.
    void abandonAllWork();

private:
    friend struct PackageImportRoad;
    // The tests' one seam into this state (tests/common/ServiceProbes.h).
    friend class PackageImportsProbe;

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

    ImportHost& m_host;
    RenderService& m_renders;
};

}  // namespace quorvane
