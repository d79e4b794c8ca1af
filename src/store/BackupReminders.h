#pragma once

// Backup reminders: when to remind the user to export the project data, counted from the
// last export, the significant changes since and the reminder settings. The reminder's
// published state lives on the store; this service decides and stores it.

#include "platform/Instant.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace quorvane {

class DeferredWork;
class UserDefaults;

class BackupReminders {
public:
    // The store's published reminder fields and what a reminder reports.
    class Host : public virtual ServiceHost {
    public:
        virtual bool isImportingProjectPackage() const = 0;
        virtual qint64 completePortfolioExportCount() const = 0;
        virtual void setCompletePortfolioExportCount(qint64 count) = 0;
        virtual void setLastProjectDataExportAt(const std::optional<Instant>& at) = 0;
        virtual void setLastProjectDataImportAt(const std::optional<Instant>& at) = 0;
        virtual void setBackupReminderState(const BackupReminderState& state) = 0;
        virtual const std::optional<BackupReminderLevel>& activeBackupReminderLevel() const = 0;
        virtual void setActiveBackupReminderLevel(const std::optional<BackupReminderLevel>& level) = 0;
        virtual bool showBackupReminderSheet() const = 0;
        virtual void setShowBackupReminderSheet(bool show) = 0;
        virtual void showSuccessToast(const QString& key) = 0;
    };

    explicit BackupReminders(Host& host) : m_host(host) {}
    ~BackupReminders();
    BackupReminders(const BackupReminders&) = delete;
    BackupReminders& operator=(const BackupReminders&) = delete;

    // Shows the reminder sheet at the level that is due at `now`, if any.
    void evaluateBackupReminder(Instant now);
    void dismissBackupReminder();
    void markProjectDataExported(Instant date);
    void markProjectDataImported(Instant date);
    void setBackupRemindersEnabled(bool enabled);
    void setBackupReminderFrequency(BackupReminderFrequency frequency);
    void setRemindBeforeLargeEdits(bool on);
    void persistBackupReminderState();
    void recordCompletePortfolioExport();
    // Counts the edits that matter for the reminder (none while a package is imported).
    void recordSignificantChanges(qint64 count);
    // Whole calendar days since the last export; the largest count without one.
    qint64 daysSinceLastProjectDataExport(Instant now) const;

    // The stored reminder state and export and import times.
    static std::optional<Instant> loadLastProjectDataExportAt(UserDefaults& defaults);
    static std::optional<Instant> loadLastProjectDataImportAt(UserDefaults& defaults);
    static BackupReminderState decodeBackupReminderState(const std::optional<QByteArray>& data);

private:
    Host& m_host;
    // The count written once a second at most: each keystroke is a change.
    std::shared_ptr<DeferredWork> m_countWrite;
};

}  // namespace quorvane
