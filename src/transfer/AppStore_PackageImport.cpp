/*
 * Turns a package's bytes into the store's project: a worker task parses them, and the rest runs
 * on the main thread. importProjectPackage starts or joins a parse and returns a task, which
 * continueImport later settles through endRoad or failRoad. Calls with equal bytes can share one
 * parse through the two in-flight maps, which must change together, yet each call applies the
 * result on its own. The epoch taken at the start decides whether the result may still be applied.
 * The toast functions turn counts and errors into localized text.
 */
#include "store/AppStore.h"

#include "model/Json.h"
#include "model/LocalizedStrings.h"
#include "storage/MediaImportTransaction.h"
#include "storage/StorageError.h"
#include "transfer/ArtworkLimitError.h"
#include "transfer/PackageReader.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QUuid>
#include <QtEndian>

namespace quorvane {

namespace {

// What a parse task hands back: the package, or the error that refused it.
struct ParseOutcome {
    // Set when importProject returned; otherwise `error` holds what it threw, so one of the two is
    // set once the parse has run.
    std::optional<ImportedProjectPackage> package;
    std::exception_ptr error;
    bool ranOnMainThread = false;
};

// The outcome travels type-erased, so continueImport has to cast it back to ParseOutcome. The
// lambda holds copies of the service and the byte array because it runs after this function has
// returned.
Task<std::shared_ptr<void>> startParse(const QuorvaneTransferService& service, const QByteArray& packageData)
{
    return Task<std::shared_ptr<void>>::run(
        TaskPriority::userInitiated, [service, packageData](const CancellationFlag&) -> std::shared_ptr<void> {
            auto outcome = std::make_shared<ParseOutcome>();
            outcome->ranOnMainThread = isMainThread();
            try {
                outcome->package = service.importProject(packageData);
            } catch (...) {
                // The exception is carried as data, so failRoad can sort it by type on the main
                // thread.
                outcome->error = std::current_exception();
            }
            return outcome;
        });
}

// The description shown under the import error text. Errors without text of their own
// get the generic wording of their kind.
QString importErrorDescription(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind an exception_ptr is found. The first matching handler
    // wins, so std::exception has to stay behind the specific types. An unknown type gives an
    // empty string, for which showImportErrorToast adds no second line.
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneTransferException& e) {
        return e.description();
    } catch (const JsonDecodingError&) {
        return QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    } catch (const StorageError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

// The state of one importProjectPackage call. It is copied into the continuation of the parse, and
// resolving `done` there settles the task the caller was given.
struct ImportRoad {
    qint64 key = 0;
    qint64 epoch = 0;  // the store's editing epoch when the road began
    Task<std::shared_ptr<void>> parse;
    Task<bool> done;
};

// Lowers the importing flag before `done` is resolved, so code waiting on the task finds the
// import already over.
void endRoad(AppStore& store, const ImportRoad& road, bool success)
{
    store.setIsImportingProjectPackage(false);
    road.done.resolve(success);
}

// Too many artworks get a toast of their own; any other error is described under the general
// import error text. The caller learns only `false`, not the error.
void failRoad(AppStore& store, const ImportRoad& road, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ArtworkLimitError&) {
        store.showErrorToast(QStringLiteral("warn.artworks_limit"));
    } catch (...) {
        store.showImportErrorToast(importErrorDescription(error));
    }
    endRoad(store, road, false);
}

void forgetParse(AppStore& store, const ImportRoad& road)
{
    // Only this road's parse: a later parse of the same bytes may already be registered.
    const auto it = store.inFlightImportPackages.constFind(road.key);
    if (it != store.inFlightImportPackages.constEnd() && *it == road.parse) {
        // Both entries go together, since importProjectPackage joins a parse only when the key and
        // the stored bytes both match. When two roads share a parse, the first removes the entries
        // and the second finds nothing to do.
        store.inFlightImportPackages.remove(road.key);
        store.inFlightImportPackageData.remove(road.key);
    }
}

// Everything after the parse runs on the main thread without waiting again.
void continueImport(AppStore& store, const ImportRoad& road, const std::shared_ptr<void>& raw)
{
    // Comes before the epoch check, so that a dropped import also leaves the in-flight maps.
    forgetParse(store, road);
    // The user deleted all data while the package was being read: nothing of it is applied.
    if (store.editingEpoch != road.epoch) {
        endRoad(store, road, false);
        return;
    }
    const auto outcome = std::static_pointer_cast<ParseOutcome>(raw);
    store.debugImportPackageWorkerIsMainThread = outcome->ranOnMainThread;
    store.debugImportPackageWorkerRunCount += 1;
    if (!outcome->package) {
        failRoad(store, road, outcome->error);
        return;
    }
    const ImportedProjectPackage& package = *outcome->package;
    const QString language = store.currentUILanguage();

    // CV and biography count only as present or absent, while artworks are really counted. A
    // package with a CV, a blank biography and 12 artworks gives 1, 0 and 12.
    const qint64 cvCount = cvHasEntries(package.snapshot.cv) ? 1 : 0;
    const qint64 bioCount = isBlank(package.snapshot.biography) ? 0 : 1;
    const qint64 artworkCount = package.snapshot.artworks.images.size();
    store.showImportProgressToast(cvCount, bioCount, artworkCount, false,
                                  localizedString(QStringLiteral("import.toast.step.hydrating"), language));

    // A failure here comes before the media is hydrated, so there is no transaction to roll back.
    AppStore::PreparedImportedProject prepared;
    try {
        prepared = store.prepareImportedProject(package.project, package.snapshot, package.mediaByArtworkId);
    } catch (...) {
        failRoad(store, road, std::current_exception());
        return;
    }

    // Hydration and applying work on this same local object, so whatever hydration changes in it
    // reaches the store.
    StudioSnapshot snapshot = prepared.snapshot;
    AppStore::HydratedImportMedia hydrated;
    try {
        hydrated = store.hydrateCriticalImportedMedia(snapshot, prepared.mediaByArtworkId);
    } catch (...) {
        failRoad(store, road, std::current_exception());
        return;
    }

    store.showImportProgressToast(cvCount, bioCount, artworkCount, false,
                                  localizedString(QStringLiteral("import.toast.step.applying"), language));
    try {
        store.applyImportedProject(prepared.project, snapshot, package.labelOverrides);
    } catch (...) {
        // Whole or nothing: the placed originals go and the ones they displaced come back.
        if (hydrated.transaction)
            hydrated.transaction->rollback();
        failRoad(store, road, std::current_exception());
        return;
    }
    // Only after applyImportedProject has succeeded: up to that point the transaction is still
    // needed for a rollback.
    if (hydrated.transaction)
        hydrated.transaction->cleanup();

    // The package's backup bookkeeping becomes this machine's.
    store.setLastProjectDataExportAt(package.lastProjectDataExportAt);
    store.setLastProjectDataImportAt(package.lastProjectDataImportAt);
    BackupReminderState reminder = BackupReminderState::fromDataFile(package.backupReminder);
    // A reminder without an export time of its own takes the package's; this has to happen before
    // the state is handed to the store and persisted.
    if (!reminder.lastExportAt)
        reminder.lastExportAt = package.lastProjectDataExportAt;
    store.setBackupReminderState(reminder);
    // A missing time removes the key, so that this machine's earlier value does not outlive the
    // import.
    const auto storeTime = [&](const QString& key, const std::optional<Instant>& time) {
        if (time)
            store.userDefaults.setDouble(key, time->secondsSince1970());
        else
            store.userDefaults.remove(key);
    };
    storeTime(QStringLiteral("quorvane.projectData.lastExportAt"), package.lastProjectDataExportAt);
    storeTime(QStringLiteral("quorvane.projectData.lastImportAt"), package.lastProjectDataImportAt);
    store.persistBackupReminderState();

    store.userDefaults.setBool(QStringLiteral("quorvane.proProjectShell.completed"), true);
    store.setIsProjectShellActive(false);
    store.projectShellCacheDirty = true;
    store.refreshProjectSummaries(true);

    store.enqueueImportFinalization(hydrated.pendingArtworkIDs);
    // The artwork figure is the number of IDs passed on for finalization, not the package total
    // shown by the progress toasts.
    store.showImportSuccessToast(cvCount, bioCount, hydrated.pendingArtworkIDs.size());
    endRoad(store, road, true);
}

}  // namespace

// The first eight bytes of the SHA-256 digest, read as a signed big-endian number, so keys may be
// negative. A digest starting 00 00 00 00 00 00 01 02 gives 258. Different packages could share a
// key, which is why the bytes are compared too.
qint64 AppStore::importPackageKey(const QByteArray& packageData)
{
    const QByteArray digest = QCryptographicHash::hash(packageData, QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

// Returns at once with a pending task. Called off the main thread, it posts itself there and
// passes the inner result on to the task already returned, so store state is touched only on the
// main thread.
Task<bool> AppStore::importProjectPackage(const QByteArray& packageData)
{
    ImportRoad road;
    road.done = Task<bool>::pending();
    if (!isMainThread()) {
        QPointer<AppStore> weak(this);
        const Task<bool> done = road.done;
        runOnMainThread([weak, packageData, done] {
            if (weak)
                weak->importProjectPackage(packageData).then(weak.data(), [done](bool ok) { done.resolve(ok); });
        });
        return done;
    }

    setIsImportingProjectPackage(true);
    // Nothing is known about the contents yet, so the summary is skipped and the zeros are never
    // shown.
    showImportProgressToast(0, 0, 0, true, localizedString(QStringLiteral("import.toast.step.parsing"), currentUILanguage()));

    road.key = importPackageKey(packageData);
    road.epoch = editingEpoch;
    const auto running = inFlightImportPackages.constFind(road.key);
    if (running != inFlightImportPackages.constEnd() && inFlightImportPackageData.value(road.key) == packageData) {
        // Joining saves only the parse: this road still gets its own continuation and its own
        // result.
        road.parse = *running;
    } else {
        road.parse = startParse(transferService, packageData);
        // Two different packages never share a parse: a key already taken by other bytes
        // keeps its parse, and this one runs on its own.
        if (running == inFlightImportPackages.constEnd()) {
            inFlightImportPackages.insert(road.key, road.parse);
            inFlightImportPackageData.insert(road.key, packageData);
        }
    }
    // `road` is captured by value and must already hold its parse, because forgetParse compares it
    // with the registered one.
    road.parse.then(this, [this, road](const std::shared_ptr<void>& outcome) { continueImport(*this, road, outcome); });
    return road.done;
}

// Gives lines in the fixed order CV, biography, artworks and leaves out counts below 1. Counts 1,
// 0 and 12 with `imported` set give two lines, from the imported.cv and imported.artworks texts.
QStringList AppStore::importSummaryLines(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool imported) const
{
    const QString language = currentUILanguage();
    QStringList lines;
    const auto add = [&](qint64 count, const char* foundKey, const char* importedKey) {
        if (count < 1)
            return;
        const QString key = QString::fromLatin1(imported ? importedKey : foundKey);
        lines.append(fillPlaceholders(localizedString(key, language), {QString::number(count)}, language));
    };
    add(cvCount, "import.toast.found.cv", "import.toast.imported.cv");
    add(bioCount, "import.toast.found.bio", "import.toast.imported.bio");
    add(artworkCount, "import.toast.found.artworks", "import.toast.imported.artworks");
    return lines;
}

// The step text is always the last line, below any summary of what was found.
void AppStore::showImportProgressToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount, bool skipSummary,
                                       const QString& stepText)
{
    QStringList lines;
    if (!skipSummary)
        lines = importSummaryLines(cvCount, bioCount, artworkCount, false);
    lines.append(stepText);
    setErrorToast(ToastMessage{QUuid::createUuid(), localizedString(QStringLiteral("toast.info_title"), currentUILanguage()),
                               lines.join(QLatin1Char('\n')), ToastStyle::info, std::nullopt, ToastPlacement::top});
}

void AppStore::showImportSuccessToast(qint64 cvCount, qint64 bioCount, qint64 artworkCount)
{
    const QString language = currentUILanguage();
    QStringList lines = importSummaryLines(cvCount, bioCount, artworkCount, true);
    lines.append(localizedString(QStringLiteral("import.toast.step.done"), language));
    setErrorToast(ToastMessage{QUuid::createUuid(), localizedString(QStringLiteral("toast.success_title"), language),
                               lines.join(QLatin1Char('\n')), ToastStyle::success, std::nullopt,
                               ToastPlacement::center});
}

// A description that is empty or only whitespace adds no line, leaving the general text alone.
void AppStore::showImportErrorToast(const QString& description)
{
    const QString language = currentUILanguage();
    QString text = localizedString(QStringLiteral("error.import_invalid_project"), language);
    const QString trimmed = description.trimmed();
    if (!trimmed.isEmpty())
        text += QLatin1Char('\n') + trimmed;
    setErrorToast(ToastMessage{QUuid::createUuid(), localizedString(QStringLiteral("toast.error_title"), language), text,
                               ToastStyle::error, std::nullopt, ToastPlacement::top});
}

}  // namespace quorvane
