#pragma once

// Saves the current project's package where the user chooses: the dialog first, then the
// package streamed into that file off the interface thread (the file is replaced only
// when complete). The export is recorded (AppStore::markProjectDataExported: last-backup
// time, reminder counters reset, success toast) only after the file was written; a failed
// write gives the store's error toast and leaves the file as it was; a cancelled dialog
// says nothing and records nothing.

#include <functional>

class QWidget;

namespace quorvane {

class AppStore;

enum class PackageExportResult { saved, cancelled, failed };

class ProjectPackageExporter {
public:
    using Done = std::function<void(PackageExportResult)>;
    using Progress = std::function<void(double)>;

    // Asks where to save the package (proposing the default name) in a dialog over
    // `parent`'s window, writes it there, `progress` getting the fraction written, records
    // the export on success, then calls `done` (also when the store is gone, with
    // `failed`). False without a dialog, and without calling `done`, while another package
    // save is under way.
    static bool exportCurrentProject(AppStore& store, QWidget* parent, Progress progress, Done done);

    // A package save dialog is open or its file is being written.
    static bool isSaving();
};

}  // namespace quorvane
