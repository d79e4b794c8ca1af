#pragma once

// What every service of the store reads from it and the few changes more than one of
// them makes; each service's own host adds what that service alone needs. The store's
// private part implements them all, one override per name.

#include "model/ExportOptions.h"
#include "model/Project.h"
#include "platform/Instant.h"
#include "store/StoreTypes.h"

#include <QMap>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quorvane {

class Clock;
class FilesMediaStore;
class LabelOverrideRepository;
struct LabelOverrideEntry;
class SnapshotRepository;
class UserDefaults;

class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    // The main-thread object the services' continuations run on; they end with it.
    virtual QObject* context() = 0;
    virtual const Project& project() const = 0;
    virtual const StudioSnapshot& snapshot() const = 0;
    // The launch placeholder is kept in memory only: never written.
    virtual bool isPlaceholderProject() const = 0;
    virtual const std::shared_ptr<SnapshotRepository>& repository() const = 0;
    virtual const std::shared_ptr<LabelOverrideRepository>& labelOverrides() const = 0;
    virtual const std::shared_ptr<FilesMediaStore>& media() const = 0;
    virtual UserDefaults& defaults() const = 0;
    virtual Instant now() const = 0;
    // Runs the delays (a test moves it instead of sleeping); never null.
    virtual const std::shared_ptr<Clock>& time() const = 0;
    virtual const ExportOptions& exportOptions() const = 0;
    virtual QMap<QString, QString> effectiveLabelOverrides(const QString& scope, const QString& locale) const = 0;
    // Every label override as the user last set them (kept in memory; some may still be
    // on their way to the database).
    virtual QList<LabelOverrideEntry> labelOverrideEntries() const = 0;
    // What the database holds of the label overrides, read off the interface thread (with
    // an opened project, or written by an import): they replace those in memory.
    virtual void adoptStoredLabelOverrides(const QList<LabelOverrideEntry>& stored) = 0;
    virtual const std::optional<QString>& webCVImportTargetID() const = 0;
    virtual const std::optional<Instant>& lastProjectDataExportAt() const = 0;
    virtual const BackupReminderState& backupReminderState() const = 0;

    // Replacing or editing the open project. The screens commit their working copies
    // first (announceProjectChange); an edit is published with its notifications.
    virtual void announceProjectChange() = 0;
    virtual void publishProject(const Project& project) = 0;
    virtual void publishSnapshot(const StudioSnapshot& snapshot) = 0;
    virtual void editSnapshot(const std::function<void(StudioSnapshot&)>& change) = 0;
    // A write changed what the project list shows.
    virtual void projectListChanged() = 0;
    virtual void setIsSaveWaiting(bool waiting) = 0;

    // Feedback.
    virtual QString describeError(const std::exception_ptr& error) const = 0;
    // The message of work that failed and is not tried again.
    virtual InterfaceText describeRefusal(const std::exception_ptr& error) const = 0;
    virtual void showErrorMessage(const InterfaceText& text) = 0;
    // The refusal of what the artist asked (an open, a create, a duplicate, a delete): it
    // stays said until dismissed, whatever other message comes.
    virtual void showRefusal(const InterfaceText& text) = 0;
    virtual void showRefusalToast(const QString& key) = 0;
    virtual void showErrorToast(const QString& key) = 0;
};

}  // namespace quorvane
