#pragma once

#include "plugin/updater/QuorvaneUpdriftAdapterPlugin.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <vector>

namespace quorvane {

class UpdriftUpdateDelegate;
namespace updater {
class StandardUpdaterController;
}

// The plug-in's principal class: owns the updater controller, applies the start-up
// preferences, starts the updater and reports every change through the host's block.
class QuorvaneUpdriftPlugin : public QObject, public QuorvaneUpdriftAdapterPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvaneUpdriftAdapterPlugin_iid FILE "QuorvaneUpdriftPlugin.json")
    Q_INTERFACES(quorvane::QuorvaneUpdriftAdapterPlugin)
public:
    QuorvaneUpdriftPlugin();
    ~QuorvaneUpdriftPlugin() override;

    bool isUpdaterControllerInitialized() const override;
    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    bool allowsAutomaticUpdates() const override;
    qint64 updateAvailability() const override;
    bool isUpdateSessionInProgress() const override;
    std::function<void()> updateStateDidChange() const override;
    void setUpdateStateDidChange(std::function<void()> block) override;
    void checkForUpdates() override;

private:
    void scheduleStateDidChange();

    // The delegate outlives the controller that calls it.
    std::unique_ptr<UpdriftUpdateDelegate> m_updateDelegate;
    std::unique_ptr<updater::StandardUpdaterController> m_updaterController;
    std::vector<QMetaObject::Connection> m_observations;
};

}  // namespace quorvane
