#pragma once

// Saves a finished project package where the user chooses. The export is recorded
// (AppStore::markProjectDataExported: last-backup time, reminder counters reset, success
// toast) only after the file was written; a file that cannot be written gives an error
// toast; a cancelled dialog says nothing and records nothing.

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace quorvane {

class AppStore;

enum class PackageExportResult { saved, cancelled, failed };

class ProjectPackageExporter {
public:
    using Done = std::function<void(PackageExportResult)>;

    // Asks where to save `data` (proposing `filename`) in a dialog over `parent`'s window,
    // writes it there atomically, records the export on success, then calls `done`
    // (also when the store is gone, with `failed`). False without a dialog, and without
    // calling `done`, while another package save dialog is open.
    static bool save(AppStore& store, QWidget* parent, const QByteArray& data, const QString& filename, Done done);

    // Builds the current project's package and saves it as above under the default file
    // name. A package that cannot be built ends at once with `failed` (the store has shown
    // the error toast).
    static bool exportCurrentProject(AppStore& store, QWidget* parent, Done done);

    // A package save dialog is open.
    static bool isSaving();
};

}  // namespace quorvane
