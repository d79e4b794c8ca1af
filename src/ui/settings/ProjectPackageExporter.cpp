#include "ui/settings/ProjectPackageExporter.h"

#include "store/AppStore.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/SavePanel.h"
#include "ui/settings/SettingsTexts.h"

#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace quorvane {

namespace {

bool g_saving = false;

bool writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

}  // namespace

bool ProjectPackageExporter::isSaving()
{
    return g_saving;
}

bool ProjectPackageExporter::save(AppStore& store, QWidget* parent, const QByteArray& data, const QString& filename,
                                  Done done)
{
    if (g_saving)
        return false;
    g_saving = true;
    QPointer<AppStore> storeRef(&store);
    FileDialogs::current().chooseSaveLocation(
        parent ? parent->window() : nullptr, uiText(store, QStringLiteral("export.save_dialog_title")),
        ExportedDataItem::fileNameFor(filename),
        [storeRef, data, done = std::move(done)](std::optional<QString> target) {
            g_saving = false;
            PackageExportResult result = PackageExportResult::cancelled;
            if (target) {
                if (!storeRef) {
                    result = PackageExportResult::failed;
                } else if (writeFile(*target, data)) {
                    storeRef->markProjectDataExported(storeRef->now());
                    result = PackageExportResult::saved;
                } else {
                    storeRef->showErrorMessage(uiText(*storeRef, QStringLiteral("export.save_failed"),
                                                      {QFileInfo(*target).fileName()}));
                    result = PackageExportResult::failed;
                }
            }
            if (done)
                done(result);
        });
    return true;
}

bool ProjectPackageExporter::exportCurrentProject(AppStore& store, QWidget* parent, Done done)
{
    if (g_saving)
        return false;
    const std::optional<QByteArray> package = store.exportProjectPackage();
    if (!package) {
        if (done)
            done(PackageExportResult::failed);
        return true;
    }
    return save(store, parent, *package, defaultProjectDataFilename(store), std::move(done));
}

}  // namespace quorvane
