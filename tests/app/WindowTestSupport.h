/*
 * Boots an application store and shows a main window over it for a test, building in the order of
 * need: defaults, then store, then window. Teardown goes the other way, so the window is gone
 * before the store and the folder.
 */
#pragma once

#include "workspace/AppMenus.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "common/TestSupport.h"
#include "platform/InterfaceTime.h"
#include "store/AppBoot.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspaceState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace quorvane::test {

// The real window over a real store on a temporary data folder, in English, with
// immediate transitions and the interface clock in the test's hands.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both switches come before the window is built, so it never runs under the real clock.
        motion::setReduceMotion(true);
        interfaceTime::setManual(true);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        // Written before the boot, which is handed these defaults.
        defaults->setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
        booted = bootAppStore(locations(), *defaults);
        window = std::make_unique<MainWindow>(store(), updates);
        window->resize(1400, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override
    {
        // The window goes while the clock is still manual; the next test's SetUp builds its own.
        window.reset();
        interfaceTime::setManual(false);
    }

    StorageLocations locations() const
    {
        return StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    }
    AppStore& store() { return *booted.store; }
    RootTabView& root() { return *window->root(); }
    AppMenus& menus() { return *window->menus(); }
    void command(const QVariant& object);

    // Declared first, so destroyed last: the folder is removed after the members that use paths
    // inside it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    std::unique_ptr<MainWindow> window;
};

}  // namespace quorvane::test
