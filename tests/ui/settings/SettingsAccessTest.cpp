/*
 * Checks what assistive technology and the keyboard get from the settings sheet, and that the busy
 * back-up button paints its spinner without an icon warning. Widgets are found by object name and
 * then queried through Qt's accessibility interface for role, name, value and state. The shared
 * fixture supplies the store, the dialogs and the shown widgets.
 */
#include "SettingsTestSupport.h"

#include "ui/kit/ControlPieces.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"

#include <QAccessible>
#include <QLabel>

namespace quorvane::test {

namespace {

using SettingsAccess = SettingsFixture;

// The interface belongs to Qt's accessibility cache, so callers must not delete it.
QAccessibleInterface* accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

TEST_F(SettingsAccess, AppearanceIsARadioGroupAndSelectorsAndTheVersionReadTheirValues)
{
    store->setThemeMode(ThemeMode::dark);
    auto* sheet = show(new GlobalMenuDesktopSheet(*store, {}));
    sheet->activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    auto* dark = find<QAbstractButton>(sheet, QStringLiteral("settings.appearance.dark"));
    auto* light = find<QAbstractButton>(sheet, QStringLiteral("settings.appearance.light"));
    // The group is the direct parent of the buttons, so an extra container between them would
    // break this lookup.
    QAccessibleInterface* group = accessible(dark->parentWidget());
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Appearance"));
    for (QAbstractButton* button : {dark, light})
        EXPECT_EQ(accessible(button)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(accessible(dark)->state().checked);
    dark->setFocus(Qt::TabFocusReason);
    // An arrow key moves the focus and selects in one step, as is usual for radio buttons. Store,
    // focus and both checked states must therefore change together.
    QTest::keyClick(dark, Qt::Key_Right);
    EXPECT_EQ(store->themeMode(), ThemeMode::light);
    EXPECT_TRUE(light->hasFocus());
    EXPECT_TRUE(accessible(light)->state().checked);
    EXPECT_FALSE(accessible(dark)->state().checked);

    // Keyed by accessible name, so the order of the selectors does not matter. A name that is
    // absent yields an empty string and fails the comparison.
    QMap<QString, QString> values;
    for (auto* selector : sheet->findChildren<PopoverValueSelector*>()) {
        QAccessibleInterface* iface = accessible(selector);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        values.insert(iface->text(QAccessible::Name), iface->text(QAccessible::Value));
    }
    EXPECT_EQ(values.value(QStringLiteral("Interface language")), QStringLiteral("English"));
    EXPECT_EQ(values.value(QStringLiteral("Reminder frequency")), uiText(*store, QStringLiteral("backup.settings.frequency.")
                                                                                    + toRaw(store->backupReminderState().frequency)));

    auto* version = find<QLabel>(sheet, QStringLiteral("settings.appVersion"));
    // With an empty version the next check would pass on the prefix alone.
    ASSERT_FALSE(version->text().isEmpty());
    EXPECT_EQ(accessible(version)->text(QAccessible::Name), QStringLiteral("App version: ") + version->text());
}

TEST_F(SettingsAccess, BackUpShowsTheKitSpinnerWithoutAMissingIcon)
{
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // needs a static list. The list outlives the test, hence the clear.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.append(m);
    });
    auto* sheet = show(new GlobalMenuDesktopSheet(*store, {}));
    auto* backUp = find<KitButton>(sheet, QStringLiteral("settings.exportData"));
    click(sheet, QStringLiteral("settings.exportData"));
    ASSERT_TRUE(sheet->isExportingProjectData());
    EXPECT_TRUE(backUp->isBusy());
    // Paints the button and its spinner right now, so that a warning about an icon that cannot be
    // opened would be recorded.
    sheet->grab();
    auto* spinner = backUp->findChild<Spinner*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    // The dialog opens only after this delay. Cancelling it then ends the busy state.
    interfaceTime::advance(GlobalMenuDesktopSheet::actionDelayMs);
    dialogs.answer(std::nullopt);
    EXPECT_FALSE(backUp->isBusy());
    // The previous handler is restored before the result is checked, so later messages no longer
    // reach the list.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("Cannot open")).isEmpty()) << warnings.join(u'\n').toStdString();
}

}  // namespace

}  // namespace quorvane::test
