#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QWidget;

namespace quorvane {

class AppStore;
class MainWindow;
class WaitingAlert;

// The program: the storage start-up, the store, the window with its menus, then, after the
// first frame, the update plug-in and the libraries bound on first use, and the pending
// saves written on every way out.
// A second instance says so in a dialog and ends with 1. Returns the exit code.
// `onWindowShown` (drivers and tests) runs once the event loop runs with the window shown.
int runApplication(QApplication& app, const std::function<void(MainWindow&, AppStore&)>& onWindowShown = {});

// Loads the image, PDF and package libraries that the program binds on their first call,
// so that the first preview, thumbnail or export does not wait for them. Blocks; does
// nothing where the build links them as usual. Returns the names of those that could not
// be loaded.
QStringList loadDeferredLibraries();

// The look every window starts with: the neutral style and the Inter font.
void configureAppearance(QApplication& app);

// The start's window while another program holds the database, in `language`: Try again,
// Quit. Built, not shown.
WaitingAlert* makeStartBusyAlert(const QString& language, QWidget* parent = nullptr);

}  // namespace quorvane
