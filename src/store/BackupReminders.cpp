/*
 * Decides when to remind the artist to export the project data. recordSignificantChanges counts
 * edits, evaluateBackupReminder weighs the counts and the days since the last export and opens the
 * sheet, and dismissing or exporting silences or resets it. The state lives in m_host: methods
 * copy it, change the copy, set it back and persist it. Counting alone delays its write, and any
 * earlier write of the state includes the count.
 */
#include "store/BackupReminders.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/SettingsKeys.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace quorvane {

namespace {

constexpr int kCountWriteDelayMs = 1000;

// Limits for a soft reminder, and both must be reached: with 15 changes and 7 days, 20 changes
// after 6 days stay silent.
struct Thresholds {
    qint64 changes;
    qint64 days;
};

Thresholds thresholds(BackupReminderFrequency f)
{
    switch (f) {
    case BackupReminderFrequency::minimal: return {30, 14};
    case BackupReminderFrequency::balanced: return {15, 7};
    case BackupReminderFrequency::frequent: return {10, 5};
    }
    return {15, 7};
}

QDateTime localDateTime(Instant t)
{
    // Floor, not truncation, so instants before 1970 also round down and the remainder that
    // instantOf adds back lies between 0 and 1 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(t.secondsSince1970() * 1000.0)), QTimeZone::systemTimeZone());
}

Instant instantOf(const QDateTime& dt, Instant original)
{
    // Keeps the sub-millisecond part of the original instant.
    const double fraction = original.secondsSince1970() * 1000.0 - std::floor(original.secondsSince1970() * 1000.0);
    // For example, 1000.25 ms becomes 1000 in the QDateTime; one day later that is 86401000, and
    // the 0.25 is added again.
    return Instant::fromSecondsSince1970((double(dt.toMSecsSinceEpoch()) + fraction) / 1000.0);
}

// Whole calendar days from `from` to `to` in the local time zone (negative when `to` is earlier).
qint64 calendarDays(Instant from, Instant to)
{
    const QDateTime a = localDateTime(from);
    const QDateTime b = localDateTime(to);
    // The date difference counts midnights, so a last day that is not yet full is taken off.
    // Monday 18:00 to Wednesday 09:00 gives 2, but Monday plus 2 days is Wednesday 18:00, which is
    // too late, so the result is 1.
    qint64 days = a.date().daysTo(b.date());
    if (days > 0 && a.addDays(days) > b)
        --days;
    else if (days < 0 && a.addDays(days) < b)
        ++days;
    return days;
}

// Adds days by the calendar rather than in units of 24 hours, so the local time of day is kept
// across a clock change.
Instant addingCalendarDays(Instant t, int days)
{
    return instantOf(localDateTime(t).addDays(days), t);
}

}  // namespace

void BackupReminders::evaluateBackupReminder(Instant at)
{
    const BackupReminderState& st = m_host.backupReminderState();
    if (!st.remindersEnabled || m_host.showBackupReminderSheet() || m_host.completePortfolioExportCount() < 3)
        return;
    // The end of the pause still belongs to it: a reminder needs a strictly later instant.
    if (st.dismissedUntil && !(at > *st.dismissedUntil))
        return;

    std::optional<BackupReminderLevel> level;
    const std::optional<Instant> lastExport = st.lastExportAt ? st.lastExportAt : m_host.lastProjectDataExportAt();
    // Without a known export the soft reminder comes at once, whatever the number of changes.
    if (!lastExport) {
        level = BackupReminderLevel::soft;
    } else {
        const qint64 days = daysSinceLastProjectDataExport(at);
        const qint64 changes = st.changesSinceLastExport;
        // The order decides the level. 20 changes in this session give largeEdit even when 50
        // changes or 30 days would give strong; for strong either limit is enough, so 50 changes
        // one day after an export suffice.
        if (st.remindBeforeLargeEdits && st.sessionSignificantChanges >= 20) {
            level = BackupReminderLevel::largeEdit;
        } else if (changes >= 50 || days >= 30) {
            level = BackupReminderLevel::strong;
        } else {
            const Thresholds t = thresholds(st.frequency);
            if (changes >= t.changes && days >= t.days)
                level = BackupReminderLevel::soft;
        }
    }
    if (!level)
        return;

    // Set before the sheet is shown, so the sheet finds its level when it opens.
    m_host.setActiveBackupReminderLevel(level);
    BackupReminderState next = m_host.backupReminderState();
    next.lastReminderAt = at;
    if (*level == BackupReminderLevel::strong)
        next.strongReminderShown = true;
    m_host.setBackupReminderState(next);
    persistBackupReminderState();
    m_host.setShowBackupReminderSheet(true);
}

void BackupReminders::dismissBackupReminder()
{
    const Instant at = m_host.now();
    BackupReminderState next = m_host.backupReminderState();
    next.lastReminderAt = at;
    // Reads the level that evaluateBackupReminder set, so it must come before the reset at the
    // end. A strong reminder pauses for 14 days, the others for 7.
    if (m_host.activeBackupReminderLevel() == BackupReminderLevel::strong) {
        next.dismissedUntil = addingCalendarDays(at, 14);
        next.strongReminderShown = true;
    } else {
        next.dismissedUntil = addingCalendarDays(at, 7);
    }
    m_host.setBackupReminderState(next);
    persistBackupReminderState();
    m_host.setShowBackupReminderSheet(false);
    m_host.setActiveBackupReminderLevel(std::nullopt);
}

void BackupReminders::markProjectDataExported(Instant date)
{
    // The date is kept both under its own key and in the state; readers prefer the state's.
    // Clearing the counters and the pause makes the next reminder depend on what happens after
    // this export.
    m_host.setLastProjectDataExportAt(date);
    m_host.defaults().setDouble(settings_keys::lastProjectDataExportAt, date.secondsSince1970());
    BackupReminderState next = m_host.backupReminderState();
    next.lastExportAt = date;
    next.changesSinceLastExport = 0;
    next.strongReminderShown = false;
    next.dismissedUntil = std::nullopt;
    next.sessionSignificantChanges = 0;
    m_host.setBackupReminderState(next);
    persistBackupReminderState();
    m_host.setShowBackupReminderSheet(false);
    m_host.setActiveBackupReminderLevel(std::nullopt);
    m_host.showSuccessToast(QStringLiteral("backup.reminder.export_success"));
}

// An import does not count as a backup: the change counters and the last export date stay as they
// are.
void BackupReminders::markProjectDataImported(Instant date)
{
    m_host.setLastProjectDataImportAt(date);
    m_host.defaults().setDouble(settings_keys::lastProjectDataImportAt, date.secondsSince1970());
}

void BackupReminders::setBackupRemindersEnabled(bool enabled)
{
    BackupReminderState next = m_host.backupReminderState();
    next.remindersEnabled = enabled;
    m_host.setBackupReminderState(next);
    // Switching off also closes an open sheet. The counters are kept and go on counting, so
    // switching on again continues from the real number of changes.
    if (!enabled) {
        m_host.setActiveBackupReminderLevel(std::nullopt);
        m_host.setShowBackupReminderSheet(false);
    }
    persistBackupReminderState();
}

// The new limits apply from the next evaluation; an open sheet is left alone.
void BackupReminders::setBackupReminderFrequency(BackupReminderFrequency frequency)
{
    BackupReminderState next = m_host.backupReminderState();
    next.frequency = frequency;
    m_host.setBackupReminderState(next);
    persistBackupReminderState();
}

void BackupReminders::setRemindBeforeLargeEdits(bool on)
{
    BackupReminderState next = m_host.backupReminderState();
    next.remindBeforeLargeEdits = on;
    m_host.setBackupReminderState(next);
    persistBackupReminderState();
}

BackupReminders::~BackupReminders()
{
    // Saves a count whose delayed write is still pending. Persisting also cancels that write,
    // whose callback holds `this`. m_host must therefore still be alive here.
    if (m_countWrite && !m_countWrite->hasRun() && !m_countWrite->isCancelled())
        persistBackupReminderState();
}

void BackupReminders::persistBackupReminderState()
{
    if (m_countWrite)
        m_countWrite->cancel();  // the state written now holds the count
    m_host.defaults().setData(settings_keys::backupReminderState, m_host.backupReminderState().encoded());
}

// evaluateBackupReminder stays silent until this count reaches 3.
void BackupReminders::recordCompletePortfolioExport()
{
    m_host.setCompletePortfolioExportCount(m_host.completePortfolioExportCount() + 1);
    m_host.defaults().setInteger(settings_keys::completePortfolioExportCount.key, m_host.completePortfolioExportCount());
}

qint64 BackupReminders::daysSinceLastProjectDataExport(Instant at) const
{
    const BackupReminderState& state = m_host.backupReminderState();
    const std::optional<Instant> last = state.lastExportAt ? state.lastExportAt : m_host.lastProjectDataExportAt();
    // No export reads as endlessly long ago. evaluateBackupReminder handles that case itself
    // before it asks for the days.
    if (!last)
        return std::numeric_limits<qint64>::max();
    return calendarDays(*last, at);
}

std::optional<Instant> BackupReminders::loadLastProjectDataExportAt(UserDefaults& defaults)
{
    const auto seconds = defaults.doubleValue(settings_keys::lastProjectDataExportAt);
    // A missing value stays empty instead of turning into the first instant of 1970.
    return seconds ? std::optional<Instant>(Instant::fromSecondsSince1970(*seconds)) : std::nullopt;
}

std::optional<Instant> BackupReminders::loadLastProjectDataImportAt(UserDefaults& defaults)
{
    const auto seconds = defaults.doubleValue(settings_keys::lastProjectDataImportAt);
    return seconds ? std::optional<Instant>(Instant::fromSecondsSince1970(*seconds)) : std::nullopt;
}

BackupReminderState BackupReminders::decodeBackupReminderState(const std::optional<QByteArray>& data)
{
    if (!data)
        return BackupReminderState{};
    return BackupReminderState::decoded(*data);
}

void BackupReminders::recordSignificantChanges(qint64 count)
{
    // Changes made by a project package import are not the artist's edits and must not bring a
    // reminder closer.
    if (count <= 0 || m_host.isImportingProjectPackage())
        return;
    BackupReminderState state = m_host.backupReminderState();
    state.changesSinceLastExport += count;
    state.sessionSignificantChanges += count;
    m_host.setBackupReminderState(state);
    // A pending write is not pushed back by further changes: edits at 0, 300 and 900 ms share the
    // write at 1000 ms, which stores the state as it is then.
    if (!m_countWrite || m_countWrite->hasRun() || m_countWrite->isCancelled())
        m_countWrite = m_host.time()->after(kCountWriteDelayMs, [this] { persistBackupReminderState(); });
}

}  // namespace quorvane
