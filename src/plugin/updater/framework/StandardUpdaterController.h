#pragma once

#include "plugin/updater/framework/Updater.h"

#include <memory>

namespace quorvane::updater {

// Owns an updater and its user interface. Created without starting: call
// startUpdater() once the delegates are in place.
class StandardUpdaterController {
public:
    // Without a driver the standard Qt dialogs are used.
    StandardUpdaterController(UpdaterConfiguration configuration, UpdaterDelegate* updaterDelegate,
                              StandardUserDriverDelegate* userDriverDelegate,
                              std::unique_ptr<UserDriver> userDriver = nullptr);
    ~StandardUpdaterController();

    Updater& updater() { return *m_updater; }
    const Updater& updater() const { return *m_updater; }
    UserDriver& userDriver() { return *m_userDriver; }

    void startUpdater();
    // The user's "Check for Updates".
    void checkForUpdates();

private:
    std::unique_ptr<UserDriver> m_userDriver;
    std::unique_ptr<Updater> m_updater;
};

}  // namespace quorvane::updater
