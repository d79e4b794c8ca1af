#pragma once

#include <functional>

class QApplication;

namespace quorvane {

class AppStore;
class MainWindow;

// The program: the storage start-up, the store, the window with its menus, the update
// plug-in once the event loop runs, and the pending saves written on every way out.
// A second instance says so in a dialog and ends with 1. Returns the exit code.
// `onWindowShown` (drivers and tests) runs once the event loop runs with the window shown.
int runApplication(QApplication& app, const std::function<void(MainWindow&, AppStore&)>& onWindowShown = {});

// The look every window starts with: the neutral style and the Inter font.
void configureAppearance(QApplication& app);

}  // namespace quorvane
