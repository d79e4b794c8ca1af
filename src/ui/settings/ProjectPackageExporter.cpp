/*
 * Runs one package save at a time, from the dialog to the finished file. The outcome goes through
 * one local function, `finish`, which frees the guard and then reports to the caller; a cancelled
 * dialog, a vanished store, a failed write and a success all end there.
 */
#include "ui/settings/ProjectPackageExporter.h"

#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "store/PackageExports.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/SavePanel.h"
#include "ui/settings/SettingsTexts.h"

#include <QPointer>

namespace quorvane {

namespace {

bool g_saving = false;

}  // namespace

bool ProjectPackageExporter::isSaving()
{
    return g_saving;
}

bool ProjectPackageExporter::exportCurrentProject(AppStore& store, QWidget* parent, Progress progress, Done done)
{
    if (g_saving)
        return false;
    g_saving = true;
    // The dialog answers through a callback, by which time the store may be gone, hence the weak
    // pointer.
    QPointer<AppStore> storeRef(&store);
    FileDialogs::current().chooseSaveLocation(
        parent ? parent->window() : nullptr, uiText(store, QStringLiteral("export.save_dialog_title")),
        ExportedDataItem::fileNameFor(defaultProjectDataFilename(store)),
        [storeRef, progress = std::move(progress), done = std::move(done)](std::optional<QString> target) {
            const auto finish = [done](PackageExportResult result) {
                // Cleared before `done` runs, so that callback can start another export at once.
                g_saving = false;
                if (done)
                    done(result);
            };
            if (!target)
                return finish(PackageExportResult::cancelled);
            if (!storeRef)
                return finish(PackageExportResult::failed);
            AppStore* store = storeRef;
            // A store that goes away stops the write; its file stays as it was.
            const CancellationFlag cancel;
            auto storeGone = std::make_shared<QMetaObject::Connection>();
            *storeGone = QObject::connect(store, &QObject::destroyed, [cancel, finish] {
                cancel.cancel();
                finish(PackageExportResult::failed);
            });
            // The continuation is bound to the store and doesn't run once that is destroyed; the
            // handler above reports instead.
            store->exports().exportProjectPackageToFile(*target, progress, cancel)
                .then(store, [store, finish, storeGone](PackageWriteOutcome outcome) {
                    // Without this, the store's later destruction would call `finish` a second
                    // time for an export already reported.
                    QObject::disconnect(*storeGone);
                    if (outcome == PackageWriteOutcome::written) {
                        store->backups().markProjectDataExported(store->now());
                        return finish(PackageExportResult::saved);
                    }
                    finish(outcome == PackageWriteOutcome::cancelled ? PackageExportResult::cancelled
                                                                     : PackageExportResult::failed);
                });
        });
    return true;
}

}  // namespace quorvane
