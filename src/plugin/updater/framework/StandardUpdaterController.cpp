/*
 * Pairs an updater with the windows it talks to and keeps both alive as long as the controller
 * exists. Calls are forwarded to the updater, and a check does nothing until startUpdater() has
 * run.
 */
#include "plugin/updater/framework/StandardUpdaterController.h"

#include "plugin/updater/framework/StandardUserDriver.h"

namespace quorvane::updater {

// The updater is handed a reference to the driver, so the driver must be built first; this relies
// on m_userDriver being declared before m_updater.
StandardUpdaterController::StandardUpdaterController(UpdaterConfiguration configuration,
                                                     UpdaterDelegate* updaterDelegate,
                                                     StandardUserDriverDelegate* userDriverDelegate,
                                                     std::unique_ptr<UserDriver> userDriver)
    : m_userDriver(userDriver ? std::move(userDriver) : std::make_unique<StandardUserDriver>())
    , m_updater(std::make_unique<Updater>(std::move(configuration), *m_userDriver, updaterDelegate,
                                          userDriverDelegate))
{
}

StandardUpdaterController::~StandardUpdaterController()
{
    // The updater talks to the driver until it is gone.
    m_updater.reset();
}

void StandardUpdaterController::startUpdater()
{
    m_updater->startUpdater();
}

void StandardUpdaterController::checkForUpdates()
{
    m_updater->checkForUpdates();
}

}  // namespace quorvane::updater
