#pragma once

#include "plugin/updater/framework/UpdaterTypes.h"

#include <functional>

namespace quorvane::updater {

// What the user sees of an update session. The standard driver shows Qt dialogs;
// tests script the answers. A reply may come at once or later; replies that
// arrive after their session ended are ignored by the updater.
class UserDriver {
public:
    virtual ~UserDriver() = default;
    // Install / Skip This Version / Remind Me Later; reply with a UserUpdateChoice.
    virtual void showUpdateFound(const UpdateItem& item, const UserUpdateState& state,
                                 std::function<void(int choice)> reply) = 0;
    virtual void showUpdateNotFound(const UpdateError& error) = 0;
    virtual void showUpdaterError(const UpdateError& error) = 0;
    virtual void showDownloadInitiated(std::function<void()> cancellation) = 0;
    virtual void showDownloadProgress(qint64 received, qint64 expected) = 0;
    // The verified update file handed to the user to install (the program cannot
    // replace itself); the driver shows it in its folder.
    virtual void showDownloadedUpdate(const QString& filePath) = 0;
    // The program was replaced; reply true to relaunch now.
    virtual void showReadyToRelaunch(std::function<void(bool relaunch)> reply) = 0;
    // The session is over: close whatever is still shown for it.
    virtual void dismissUpdateInstallation() = 0;
};

}  // namespace quorvane::updater
