// The settings tab inside the real window: appearance and language apply to the whole
// window at once, and delete asks the workspace for its confirmation.

#include "workspace/CatalystUpdriftAdapter.h"
#include "common/TestSupport.h"
#include "platform/InterfaceTime.h"
#include "store/AppBoot.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspaceState.h"

#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// Boots a store on a temporary folder and builds the real main window over it, so a click on a
// settings control runs through the window, the store and the defaults together. SetUp goes from
// defaults to store to window, since each is built from the one before, and ends on the settings
// tab, where the tests look up their controls. Results are read from the process-wide palette, the
// window's menus and root state, and the defaults object.
class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        motion::setReduceMotion(true);
        interfaceTime::setManual(true);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        // Written before the boot, which is handed these defaults; the later choice of French is
        // then a real change.
        defaults->setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
        booted = bootAppStore(
            StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))},
            *defaults);
        window = std::make_unique<MainWindow>(*booted.store, updates);
        window->resize(1400, 900);
        window->show();
        window->root()->selectTab(TabKey::settings);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window was built on the store and the update adapter, so it goes before them.
        window.reset();
        interfaceTime::setManual(false);
    }
    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction* action : window->menuBar()->actions())
            titles << action->text();
        return titles;
    }
    // Searches at every depth and gives null when no widget has the name.
    QWidget* find(const QString& name) const { return window->findChild<QWidget*>(name); }

    // Declared first, so destroyed last, after the members whose files lie in it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SettingsWindow, AppearanceAndLanguageSwitchTheWholeWindowAndPersist)
{
    ASSERT_NE(find(QStringLiteral("settings.workspace")), nullptr);
    ASSERT_NE(find(QStringLiteral("screen.settings")), nullptr);
    // SetUp stores no theme, so the click on light below has to change something.
    EXPECT_EQ(AppPalette::appearance(), Appearance::dark);

    QTest::mouseClick(find(QStringLiteral("settings.appearance.light")), Qt::LeftButton);
    EXPECT_EQ(AppPalette::appearance(), Appearance::light);
    EXPECT_EQ(window->palette().color(QPalette::Window), AppPalette::color(AppPalette::Role::background, Appearance::light));
    EXPECT_EQ(defaults->stringValue(QStringLiteral("quorvane.themeMode")), std::optional<QString>("light"));

    const QStringList english = menuTitles();
    window->findChild<ExportLanguagePopoverSelector*>(QStringLiteral("settings.interfaceLanguage"))
        ->choose(QStringLiteral("fr"));
    QCoreApplication::processEvents();
    EXPECT_EQ(defaults->stringValue(QStringLiteral("quorvane.uiLanguage")), std::optional<QString>("fr"));
    EXPECT_NE(menuTitles(), english);
    // The expected title is looked up through the store, so it follows the language; the next
    // check rules out both having stayed English.
    EXPECT_EQ(find(QStringLiteral("screen.settings"))->accessibleName(), uiText(*booted.store, "settings.desktop.title"));
    EXPECT_NE(find(QStringLiteral("screen.settings"))->accessibleName(), QStringLiteral("Settings"));
}

TEST_F(SettingsWindow, DeleteAsksTheWorkspaceForItsConfirmation)
{
    QTest::mouseClick(find(QStringLiteral("settings.deleteData")), Qt::LeftButton);
    // The request is read from the root view's state, with no dialog answered.
    EXPECT_EQ(window->root()->state().settingsDestructiveConfirmation(),
              std::optional<SettingsDestructiveConfirmation>(SettingsDestructiveConfirmation::deleteData));
}

}  // namespace

}  // namespace quorvane::test
