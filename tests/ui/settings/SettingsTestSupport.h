#pragma once

#include "common/SnapshotEdits.h"
#include "platform/InterfaceTime.h"
#include "store/StoreTestSupport.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/settings/SettingsTexts.h"
#include "store/BackupReminders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorvane::test {

// A real store on a temporary data folder with one project, a fixed clock, the interface
// clock and the file dialogs in the test's hands.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        interfaceTime::setManual(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore(clock.function());
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        // As before the screens open: not counted towards the backup reminders, nothing to save.
        probe(*store).publishSnapshot([](StudioSnapshot& s) { s.biography = QStringLiteral("Born by the sea."); });
    }
    void TearDown() override
    {
        // A dialog left open would keep the next test's package save from opening one.
        while (!dialogs.open.isEmpty())
            dialogs.answer(std::nullopt);
        widgets.clear();
        interfaceTime::setManual(false);
        store.reset();
    }

    // Keeps `widget` alive for the test and shows it.
    template <class W>
    W* show(W* widget, QSize size = {1100, 900})
    {
        widgets.emplace_back(widget);
        widget->resize(size);
        widget->show();
        QCoreApplication::processEvents();
        return widget;
    }

    template <class W = QWidget>
    W* find(QWidget* root, const QString& name) const
    {
        W* widget = root->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    void click(QWidget* root, const QString& name)
    {
        QWidget* widget = find(root, name);
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }

    // The store's settings as a new launch would read them from the defaults file.
    std::unique_ptr<UserDefaults> persistedDefaults()
    {
        env.defaults->sync();  // the store's settings reach the file on their writer thread
        return std::make_unique<UserDefaults>(env.dir.filePath(QStringLiteral("defaults.ini")));
    }

    BackupReminderState persistedReminderState()
    {
        return BackupReminders::decodeBackupReminderState(
            persistedDefaults()->dataValue(QStringLiteral("quorvane.backupReminder.state.v1")));
    }

    // The package name of the fixed clock's day.
    QString packageName() const
    {
        return projectDataFilename(
            QDateTime::fromMSecsSinceEpoch(clock.current->millisecondsSince1970(), QTimeZone::systemTimeZone()).date());
    }

    bool hasErrorToast() const
    {
        return store->errorToast() && store->errorToast()->style == ToastStyle::error;
    }

    StoreEnvironment env;
    FakeClock clock;
    std::unique_ptr<AppStore> store;
    ScriptedFileDialogs dialogs;
    std::vector<std::unique_ptr<QWidget>> widgets;
};

}  // namespace quorvane::test
