#include "store/PackageImports.h"

#include "model/Json.h"
#include "model/LocalizedStrings.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaImportTransaction.h"
#include "storage/StorageError.h"
#include "transfer/ArtworkLimitError.h"
#include "transfer/PackageLocation.h"
#include "transfer/PackageReader.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>
#include <QHash>

namespace quorvane {

namespace {

// What a parse task hands back: the package, or the error that refused it.
struct ParseOutcome {
    std::optional<ImportedProjectPackage> package;
    std::exception_ptr error;
};

using PackageRead = std::function<ImportedProjectPackage()>;

Task<std::shared_ptr<void>> startParse(PackageRead read)
{
    return Task<std::shared_ptr<void>>::run(
        TaskPriority::userInitiated, [read = std::move(read)](const CancellationFlag&) -> std::shared_ptr<void> {
            auto outcome = std::make_shared<ParseOutcome>();
            try {
                outcome->package = read();
            } catch (...) {
                outcome->error = std::current_exception();
            }
            return outcome;
        });
}

// What a package the reader refused (or whose names could not become media files) is
// called: only then is the file itself at fault.
std::optional<InterfaceText> invalidPackageDescription(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneTransferException& e) {
        return e.description();
    } catch (const JsonDecodingError&) {
        return errorText(error);
    } catch (const FileSystemError& e) {
        if (e.kind() == FileSystemError::Kind::invalidName)
            return errorText(error);
    } catch (...) {
    }
    return std::nullopt;
}

struct ImportRoad {
    std::optional<qint64> key;  // none for a road that shares its parse with no other
    qint64 epoch = 0;  // the store's editing epoch when the road began
    // The parse's outcome once it landed, never the parse itself: the parse's continuation
    // holds the road, and would keep itself alive if the process ended before it landed.
    std::shared_ptr<void> parsed;
    Task<bool> done;
};

// The last road a store started, kept by a child of the store. Roads go on after their
// parse one at a time, in the order they started: each prepares its project against what
// the roads before it wrote.
struct ImportRoadChain : QObject {
    using QObject::QObject;
    Task<bool> last;
};

ImportRoadChain& roadChain(QObject* owner)
{
    static const QString name = QStringLiteral("importRoadChain");
    if (QObject* found = owner->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return *static_cast<ImportRoadChain*>(found);
    auto* chain = new ImportRoadChain(owner);
    chain->setObjectName(name);
    return *chain;
}

void endRoad(ImportHost& host, const ImportRoad& road, bool success)
{
    ImportRoadChain& chain = roadChain(host.context());
    if (chain.last == road.done)
        chain.last = Task<bool>();
    host.setIsImportingProjectPackage(false);
    road.done.resolve(success);
}

// A package's buffers are let go on a pool thread: handing hundreds of megabytes back to
// the system takes the main thread tens of milliseconds.
template <class T>
void releaseOffMainThread(T value)
{
    QThreadPool::globalInstance()->start([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}

}  // namespace

// The steps of an import road after its parse.
struct PackageImportRoad {
    // A step's continuation that runs once no wipe waits for its turn: a wipe that goes
    // through ends the road at the step's epoch check, a refused one lets it go on.
    template <class Result, class Step>
    static auto whenNoWipeWaits(PackageImports& imports, Step step)
    {
        return [&imports, step = std::move(step)](const Result& result) {
            imports.m_host.whenNoWipeWaits([step, result] { step(result); });
        };
    }

    static void failRoad(PackageImports& imports, const ImportRoad& road, const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const ArtworkLimitError&) {
            imports.m_host.showRefusalToast(QStringLiteral("warn.artworks_limit"));
        } catch (...) {
            imports.showImportErrorToast(error);
        }
        endRoad(imports.m_host, road, false);
    }

    static void forgetParse(PackageImports& imports, const ImportRoad& road)
    {
        // Only this road's parse: a later parse of the same bytes may already be registered.
        if (road.key) {
            const auto it = imports.inFlightImportPackages.constFind(*road.key);
            if (it != imports.inFlightImportPackages.constEnd() && it->result() == road.parsed) {
                imports.inFlightImportPackages.remove(*road.key);
                releaseOffMainThread(imports.inFlightImportPackageData.take(*road.key));
            }
        }
        // No road joins it any more, and every road that did holds its own copy.
        const auto shared = std::static_pointer_cast<ParseOutcome>(road.parsed);
        releaseOffMainThread(std::exchange(shared->package, std::nullopt));
    }

    // The package's bookkeeping once the project is written; the road ends successfully.
    static void finishImport(PackageImports& imports, const ImportRoad& road, const ImportedProjectPackage& package,
                      const HydratedImportMedia& hydrated, qint64 cvCount, qint64 bioCount)
    {
        imports.m_host.adoptImportedPackage(package);
        imports.enqueueImportFinalization(hydrated.pendingArtworkIDs);
        imports.showImportSuccessToast(cvCount, bioCount, hydrated.pendingArtworkIDs.size());
        endRoad(imports.m_host, road, true);
    }

    // After the parse: the steps run in order; the heavy ones off the main thread.
    static void continueImport(PackageImports& imports, const ImportRoad& road, const std::shared_ptr<ParseOutcome>& outcome)
    {
        forgetParse(imports, road);
        // The road's own copy of the package; its images go once the road ends.
        const auto releaseImages = [outcome] { releaseOffMainThread(std::exchange(outcome->package, std::nullopt)); };
        // The user deleted all data while the package was being read: nothing of it is applied.
        if (imports.m_host.editingEpoch() != road.epoch) {
            releaseImages();
            endRoad(imports.m_host, road, false);
            return;
        }
        if (!outcome->package) {
            failRoad(imports, road, outcome->error);
            return;
        }
        const ImportedProjectPackage& package = *outcome->package;
        const qint64 cvCount = cvHasEntries(package.snapshot.cv) ? 1 : 0;
        const qint64 bioCount = isBlank(package.snapshot.biography) ? 0 : 1;
        const qint64 artworkCount = package.snapshot.artworks.images.size();
        imports.showImportProgressToast(cvCount, bioCount, artworkCount, false, QStringLiteral("import.toast.step.hydrating"));

        // What is stored of the package's artworks is read behind the queued saves, off the
        // main thread; then the project is prepared.
        imports.readStoredImportFacts(package.snapshot, package.mediaByArtworkId)
            .then(imports.m_host.context(), [&imports, road, outcome, releaseImages, cvCount, bioCount,
                                             artworkCount](const StoredImportFacts& facts) {
                prepareAndApply(imports, road, outcome, releaseImages, facts, cvCount, bioCount, artworkCount);
            });
    }

    static void prepareAndApply(PackageImports& imports, const ImportRoad& road, const std::shared_ptr<ParseOutcome>& outcome,
                                const std::function<void()>& releaseImages, const StoredImportFacts& facts,
                                qint64 cvCount, qint64 bioCount, qint64 artworkCount)
    {
        // All data was deleted while the stored artworks were read.
        if (imports.m_host.editingEpoch() != road.epoch) {
            releaseImages();
            endRoad(imports.m_host, road, false);
            return;
        }
        const ImportedProjectPackage& package = *outcome->package;
        PreparedImportedProject prepared;
        try {
            prepared = imports.prepareImportedProject(package.project, package.snapshot, package.mediaByArtworkId, facts);
        } catch (...) {
            releaseImages();
            failRoad(imports, road, std::current_exception());
            return;
        }

        // Placing the originals writes every image: off the main thread. Only the media store
        // is used there, which never changes.
        struct Hydration {
            StudioSnapshot snapshot;
            HydratedImportMedia hydrated;
            std::exception_ptr error;
        };
        // Never beside a wipe, and nothing is placed once everything was deleted meanwhile.
        Task<Hydration>::run(TaskPriority::userInitiated,
                             [mediaStore = imports.m_host.media(), snapshot = prepared.snapshot,
                              media = prepared.mediaByArtworkId,
                              unlessWiped = imports.m_host.unlessWiped()](const CancellationFlag&) {
                                 Hydration result{snapshot, {}, {}};
                                 unlessWiped([&] {
                                     try {
                                         result.hydrated =
                                             PackageImports::hydrateCriticalImportedMedia(mediaStore, result.snapshot, media);
                                     } catch (...) {
                                         result.error = std::current_exception();
                                     }
                                 });
                                 return result;
                             })
            .then(imports.m_host.context(),
                  whenNoWipeWaits<Hydration>(imports, [&imports, road, outcome, releaseImages, project = prepared.project,
                                                       cvCount, bioCount, artworkCount](const Hydration& h) {
                // All data was deleted while the originals were placed: they go, nothing is
                // applied, and a placing that the deletion cut short is no failure to report.
                if (imports.m_host.editingEpoch() != road.epoch) {
                    if (h.hydrated.transaction)
                        h.hydrated.transaction->rollback();
                    releaseImages();
                    endRoad(imports.m_host, road, false);
                    return;
                }
                if (h.error) {
                    releaseImages();
                    failRoad(imports, road, h.error);
                    return;
                }
                imports.showImportProgressToast(cvCount, bioCount, artworkCount, false,
                                                QStringLiteral("import.toast.step.applying"));
                const HydratedImportMedia hydrated = h.hydrated;
                imports.applyImportedProject(project, h.snapshot, outcome->package->labelOverrides)
                    .then(imports.m_host.context(),
                          whenNoWipeWaits<std::exception_ptr>(imports, [&imports, road, outcome, releaseImages, hydrated,
                                                                        cvCount, bioCount](const std::exception_ptr& error) {
                        if (error) {
                            // Whole or nothing: the placed originals go and the ones they displaced come back.
                            if (hydrated.transaction)
                                hydrated.transaction->rollback();
                            releaseImages();
                            failRoad(imports, road, error);
                            return;
                        }
                        // Removing the staging folder waits on the disk: not on the main thread.
                        if (hydrated.transaction)
                            QThreadPool::globalInstance()->start([transaction = hydrated.transaction] { transaction->cleanup(); });
                        // All data was deleted once the write had ended: nothing of the package is kept.
                        if (imports.m_host.editingEpoch() != road.epoch) {
                            releaseImages();
                            endRoad(imports.m_host, road, false);
                            return;
                        }
                        finishImport(imports, road, *outcome->package, hydrated, cvCount, bioCount);
                        releaseImages();
                    }));
            }));
    }

    // A road on the main thread; `read` parses the package off it. Roads of equal bytes
    // (`shared`) share one parse.
    static Task<bool> begin(PackageImports& imports, const std::optional<QByteArray>& shared, const PackageRead& read)
    {
        ImportRoad road;
        road.done = Task<bool>::pending();
        if (!isMainThread()) {
            // The store's context object lives exactly as long as the service.
            QPointer<QObject> weak(imports.m_host.context());
            PackageImports* self = &imports;
            const Task<bool> done = road.done;
            runOnMainThread([weak, self, shared, read, done] {
                if (weak)
                    begin(*self, shared, read).then(weak.data(), [done](bool ok) { done.resolve(ok); });
            });
            return done;
        }

        imports.m_host.setIsImportingProjectPackage(true);
        imports.showImportProgressToast(0, 0, 0, true, QStringLiteral("import.toast.step.parsing"));
        road.epoch = imports.m_host.editingEpoch();
        Task<std::shared_ptr<void>> parse;
        if (shared) {
            road.key = PackageImports::importPackageKey(*shared);
            const auto running = imports.inFlightImportPackages.constFind(*road.key);
            if (running != imports.inFlightImportPackages.constEnd()
                && imports.inFlightImportPackageData.value(*road.key) == *shared) {
                parse = *running;
            } else {
                parse = startParse(read);
                // Two different packages never share a parse: a key already taken by other
                // bytes keeps its parse, and this one runs on its own.
                if (running == imports.inFlightImportPackages.constEnd()) {
                    imports.inFlightImportPackages.insert(*road.key, parse);
                    imports.inFlightImportPackageData.insert(*road.key, *shared);
                }
            }
        } else {
            parse = startParse(read);
        }
        ImportRoadChain& chain = roadChain(imports.m_host.context());
        const Task<bool> before = chain.last.isValid() ? chain.last : Task<bool>::ready(true);
        chain.last = road.done;
        PackageImports* self = &imports;
        QObject* context = imports.m_host.context();
        // Roads of the same bytes share the parse; each takes its own copy of the package (its
        // images are shared, not copied) as soon as it is read, for the steps it runs after
        // the roads before it have ended, whatever those did with theirs.
        const auto go = [self, context, road, before](const std::shared_ptr<void>& raw) {
            ImportRoad landed = road;
            landed.parsed = raw;
            const auto outcome = std::make_shared<ParseOutcome>(*std::static_pointer_cast<ParseOutcome>(raw));
            before.then(context, [self, landed, outcome](bool) { continueImport(*self, landed, outcome); });
        };
        if (parse.isFinished())
            go(*parse.result());
        else
            parse.then(context, go);
        return road.done;
    }
};

qint64 PackageImports::importPackageKey(const QByteArray& packageData)
{
    // Only groups imports that may share a parse: the bytes themselves are compared before
    // one is shared, so the key reads the size and both ends of the package (an archive's
    // directory sits at its end), never the whole of it on the main thread.
    constexpr qsizetype kSample = 64 * 1024;
    const QByteArrayView bytes(packageData);
    const size_t head = qHash(bytes.first(std::min(kSample, bytes.size())), 0);
    const size_t tail = qHash(bytes.last(std::min(kSample, bytes.size())), head);
    return qint64(tail ^ (size_t(bytes.size()) * 0x9E3779B97F4A7C15ULL));
}

Task<bool> PackageImports::importProjectPackage(const QByteArray& packageData)
{
    return PackageImportRoad::begin(*this, packageData,
                                    [service = transferService, packageData] { return service.importProject(packageData); });
}

Task<bool> PackageImports::importProjectPackageFile(const QString& path)
{
    // What the location holds is found off the main thread; one that holds no package ends
    // in the error before any step starts. A folder becomes an archive in memory.
    struct Location {
        std::optional<QByteArray> folderPackage;
        bool isPackageFile = false;
    };
    const Task<bool> done = Task<bool>::pending();
    const qint64 limit = transferService.maximumPackageBytes;
    Task<Location>::run(TaskPriority::userInitiated, [path, limit](const CancellationFlag&) {
        const QFileInfo info(path);
        if (info.isDir())
            return Location{loadProjectPackageData(path, limit), false};
        return Location{std::nullopt, info.isFile() && info.size() <= limit};
    }).then(m_host.context(), [this, path, done](const Location& location) {
        Task<bool> road;
        if (location.folderPackage)
            road = importProjectPackage(*location.folderPackage);
        else if (location.isPackageFile)
            road = PackageImportRoad::begin(*this, std::nullopt,
                                            [service = transferService, path] { return service.importProjectFile(path); });
        if (!road.isValid()) {
            m_host.showRefusalToast(QStringLiteral("error.import_invalid_project"));
            done.resolve(false);
            return;
        }
        road.then(m_host.context(), [done](bool imported) { done.resolve(imported); });
    });
    return done;
}

QList<InterfaceText> PackageImports::importSummaryLines(qint64 cvCount, qint64 bioCount, qint64 artworkCount,
                                                       bool imported)
{
    QList<InterfaceText> lines;
    const auto add = [&](qint64 count, const char* foundKey, const char* importedKey) {
        if (count < 1)
            return;
        lines.append(InterfaceText::fromKey(QString::fromLatin1(imported ? importedKey : foundKey), {QString::number(count)}));
    };
    add(cvCount, "import.toast.found.cv", "import.toast.imported.cv");
    add(bioCount, "import.toast.found.bio", "import.toast.imported.bio");
    add(artworkCount, "import.toast.found.artworks", "import.toast.imported.artworks");
    return lines;
}

void PackageImports::showImportProgressToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool skipSummary,
                                       const QString& stepKey)
{
    QList<InterfaceText> lines;
    if (!skipSummary)
        lines = importSummaryLines(cvCount, bioCount, artworkCount, false);
    lines.append(InterfaceText::fromKey(stepKey));
    m_host.setErrorToast(ToastMessage{QUuid::createUuid(), InterfaceText::fromKey(QStringLiteral("toast.info_title")),
                                      InterfaceText::lines(lines), ToastStyle::info, std::nullopt, ToastPlacement::top});
}

void PackageImports::showImportSuccessToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount)
{
    QList<InterfaceText> lines = importSummaryLines(cvCount, bioCount, artworkCount, true);
    lines.append(InterfaceText::fromKey(QStringLiteral("import.toast.step.done")));
    m_host.setErrorToast(ToastMessage{QUuid::createUuid(), InterfaceText::fromKey(QStringLiteral("toast.success_title")),
                                      InterfaceText::lines(lines), ToastStyle::success, std::nullopt,
                                      ToastPlacement::center});
}

void PackageImports::showImportErrorToast(const std::exception_ptr& error)
{
    // A good file that could not be imported here (another program holds the data, the disk
    // is full) is not called invalid: it says the cause.
    const std::optional<InterfaceText> invalid = invalidPackageDescription(error);
    QList<InterfaceText> lines = {InterfaceText::fromKey(invalid ? QStringLiteral("error.import_invalid_project")
                                                                 : QStringLiteral("error.import_failed"))};
    const InterfaceText cause = invalid ? *invalid : errorText(error, false);
    if (!cause.in(m_host.currentUILanguage()).trimmed().isEmpty())
        lines.append(cause);
    m_host.setErrorToast(ToastMessage{QUuid::createUuid(), InterfaceText::fromKey(QStringLiteral("toast.error_title")),
                                      InterfaceText::lines(lines), ToastStyle::error, std::nullopt, ToastPlacement::top});
}

}  // namespace quorvane
