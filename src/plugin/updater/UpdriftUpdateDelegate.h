/*
 * Declares the object that receives both the updater's and the user driver's callbacks and boils
 * them down to one state. The plug-in class reads that state and installs the host's block
 * directly through the two public fields, while the callbacks are the ones that change the state.
 */
#pragma once

#include "plugin/updater/UpdriftUpdateAvailability.h"
#include "plugin/updater/framework/UpdaterDelegate.h"

#include <QObject>

#include <functional>

namespace quorvane {

// Starts as none, before any update event has come in.
struct UpdriftUpdateState {
    UpdriftUpdateAvailability availability = UpdriftUpdateAvailability::none;
    bool operator==(const UpdriftUpdateState&) const = default;
};

// Turns every update event into one availability value and tells the host that
// something may have changed. Main thread only.
class UpdriftUpdateDelegate : public QObject,
                              public updater::UpdaterDelegate,
                              public updater::StandardUserDriverDelegate {
    Q_OBJECT
public:
    explicit UpdriftUpdateDelegate(QObject* parent = nullptr);

    UpdriftUpdateState state;
    // May be empty, in which case events still update the state but nobody is told. The plug-in
    // class calls it too, for changes of the updater's own flags.
    std::function<void()> stateDidChange;

    // Standard user driver delegate.
    bool supportsGentleScheduledUpdateReminders() override;
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const updater::UpdateItem&,
                                                              bool immediateFocus) override;
    void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate,
                                                   const updater::UpdateItem&,
                                                   const updater::UserUpdateState&) override;

    // Updater delegate.
    void updaterDidFindValidUpdate(const updater::UpdateItem&) override;
    void updaterDidNotFindUpdate() override;
    void updaterWillInstallUpdate(const updater::UpdateItem&) override;
    void updaterWillRelaunchApplication() override;
    void userDidCancelDownload(const updater::UpdateItem&) override;
    void userDidMakeChoice(int choice, const updater::UpdateItem&,
                           const updater::UserUpdateState& state) override;
    void updaterDidAbortWithError(const updater::UpdateError& error) override;
    void updaterDidFinishUpdateCycle(updater::UpdateCheckKind,
                                     const std::optional<updater::UpdateError>& error) override;

private:
    // Changes the value without telling the host; each callback that uses it calls notify()
    // afterwards.
    void set(UpdriftUpdateAvailability availability);
    void notify();
    // Sets up to date or failed, and like set() leaves the notification to its caller.
    void applyError(const updater::UpdateError& error);
};

}  // namespace quorvane
