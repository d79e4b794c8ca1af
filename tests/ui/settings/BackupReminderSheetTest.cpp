/*
 * Drives the backup reminder sheet through its buttons and checks what reaches the store, the
 * persisted reminder state and the dismiss callback. The helper seeds the store with a level and
 * the shown flag before it builds the view, so each test starts from an open reminder. Exports go
 * through the fixture's recorded dialogs: a click opens one, the test answers it with a path or
 * with nothing, and waitUntil lets the write finish.
 */
#include "SettingsTestSupport.h"

#include "ui/settings/BackupReminderSheetView.h"
#include "ui/settings/SettingsTexts.h"

#include <QFile>
#include <QLabel>

namespace quorvane::test {

namespace {

class ReminderSheet : public SettingsFixture {
protected:
    // The level and the flag are set before the view is built, so it starts with the reminder it
    // should show. A level of nullopt means that no level is active. The callback only counts, so
    // the view stays alive after a dismissal.
    BackupReminderSheetView* sheet(std::optional<BackupReminderLevel> level)
    {
        store->setActiveBackupReminderLevel(level);
        store->setShowBackupReminderSheet(true);
        return show(new BackupReminderSheetView(*store, {[this] { ++dismissals; }}), QSize(900, 700));
    }
    QString label(QWidget* root, const char* name) { return find<QLabel>(root, QString::fromLatin1(name))->text(); }
    QString button(QWidget* root, const char* name)
    {
        return find<QAbstractButton>(root, QString::fromLatin1(name))->text();
    }
    int dismissals = 0;
};

TEST_F(ReminderSheet, TextsFollowTheLevel)
{
    // The table holds text keys and uiText looks the words up in the store's language. A nullopt
    // level must read exactly like soft, and the subtext appears for strong alone.
    const struct {
        std::optional<BackupReminderLevel> level;
        const char* message;
        const char* cta;
        bool subtext;
    } cases[] = {
        {std::nullopt, "backup.reminder.soft.message", "backup.reminder.soft.cta_export", false},
        {BackupReminderLevel::soft, "backup.reminder.soft.message", "backup.reminder.soft.cta_export", false},
        {BackupReminderLevel::strong, "backup.reminder.strong.message", "backup.reminder.strong.cta_export", true},
        {BackupReminderLevel::largeEdit, "backup.reminder.large_edit.message", "backup.reminder.large_edit.cta_export",
         false},
    };
    for (const auto& c : cases) {
        BackupReminderSheetView* view = sheet(c.level);
        EXPECT_EQ(label(view, "backupReminder.title"), QStringLiteral("Backup Reminder"));
        EXPECT_EQ(label(view, "backupReminder.message"), uiText(*store, QString::fromLatin1(c.message)));
        EXPECT_EQ(button(view, "backupReminder.export"), uiText(*store, QString::fromLatin1(c.cta)));
        EXPECT_EQ(button(view, "backupReminder.notNow"), QStringLiteral("Not now"));
        EXPECT_EQ(find(view, QStringLiteral("backupReminder.subtext"))->isVisible(), c.subtext);
    }
}

TEST_F(ReminderSheet, ExportRecordsTheBackupOnlyOnceTheFileIsWritten)
{
    BackupReminderSheetView* view = sheet(BackupReminderLevel::strong);
    click(view, QStringLiteral("backupReminder.export"));
    // Asserted rather than expected, because first() on an empty list is invalid.
    ASSERT_EQ(dialogs.open.size(), 1);
    EXPECT_EQ(dialogs.open.first().suggestedName, packageName());
    // An open save dialog is not yet a backup, so neither the time nor the flag may have changed.
    EXPECT_FALSE(store->lastProjectDataExportAt());
    EXPECT_TRUE(store->showBackupReminderSheet());

    const QString path = env.dir.filePath(QStringLiteral("reminder.quorvane"));
    dialogs.answer(path);
    EXPECT_TRUE(store->showBackupReminderSheet());  // open while the package is written
    // The write ends later than the answer, so the checks below hold only after this wait.
    ASSERT_TRUE(waitUntil([&] { return store->lastProjectDataExportAt().has_value(); }));
    EXPECT_TRUE(QFile::exists(path));
    // The expected time is the fixture's clock, not the wall clock, so the two instants can be
    // compared for exact equality.
    EXPECT_EQ(store->lastProjectDataExportAt(), std::optional<Instant>(*clock.current));
    EXPECT_EQ(persistedReminderState().lastExportAt, std::optional<Instant>(*clock.current));
    EXPECT_FALSE(store->showBackupReminderSheet());
    EXPECT_EQ(dismissals, 1);
    // Success messages travel through errorToast too, so its presence alone does not mean that
    // something failed.
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("Backup exported successfully."));
}

TEST_F(ReminderSheet, CancelClosesWithoutRecordingAndAFailedWriteKeepsTheSheet)
{
    BackupReminderSheetView* view = sheet(BackupReminderLevel::soft);
    click(view, QStringLiteral("backupReminder.export"));
    // Nothing here creates the folder "nowhere", so the write fails after the dialog was answered.
    dialogs.answer(env.dir.filePath(QStringLiteral("nowhere/reminder.quorvane")));
    ASSERT_TRUE(waitUntil([&] { return hasErrorToast(); }));
    // Toast and exporter flag are awaited separately, so no order between them is assumed. The
    // second export below starts only once the first has let go.
    ASSERT_TRUE(waitUntil([&] { return !view->showProjectDataExporter(); }));
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(store->showBackupReminderSheet());
    EXPECT_FALSE(store->lastProjectDataExportAt());

    click(view, QStringLiteral("backupReminder.export"));
    dialogs.answer(std::nullopt);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(store->showBackupReminderSheet());
    EXPECT_FALSE(store->lastProjectDataExportAt());
    EXPECT_FALSE(persistedReminderState().dismissedUntil);  // not snoozed either
}

TEST_F(ReminderSheet, NotNowAndCloseBothSnoozeOnce)
{
    for (const char* name : {"backupReminder.notNow", "backupReminder.close"}) {
        // Both the counter and dismissedUntil are cleared for each button, otherwise the second
        // pass could succeed on what the first one left behind.
        dismissals = 0;
        BackupReminderState state = store->backupReminderState();
        state.dismissedUntil.reset();
        probe(*store).setBackupReminderState(state);
        BackupReminderSheetView* view = sheet(BackupReminderLevel::strong);
        click(view, QString::fromLatin1(name));
        EXPECT_EQ(dismissals, 1) << name;
        EXPECT_FALSE(store->showBackupReminderSheet());
        // Asserted because the next check dereferences the optional. 14 days are 14 * 86400 =
        // 1,209,600 seconds, and the result may differ by up to an hour.
        ASSERT_TRUE(persistedReminderState().dismissedUntil) << name;
        // A strong reminder sleeps 14 days.
        EXPECT_NEAR(persistedReminderState().dismissedUntil->secondsSince1970() - clock.current->secondsSince1970(),
                    14 * 86400.0, 3600.0);
    }
}

}  // namespace

}  // namespace quorvane::test
