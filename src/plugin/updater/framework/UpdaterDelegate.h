#pragma once

#include "plugin/updater/framework/UpdaterTypes.h"

#include <optional>

namespace quorvane::updater {

// Events of the updater, always delivered on the main thread. Every callback has a
// do-nothing default.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual void updaterDidFindValidUpdate(const UpdateItem&) {}
    virtual void updaterDidNotFindUpdate() {}
    virtual void updaterWillInstallUpdate(const UpdateItem&) {}
    virtual void updaterWillRelaunchApplication() {}
    virtual void userDidCancelDownload(const UpdateItem&) {}
    // `choice` is a UserUpdateChoice value.
    virtual void userDidMakeChoice(int /*choice*/, const UpdateItem&, const UserUpdateState&) {}
    virtual void updaterDidAbortWithError(const UpdateError&) {}
    virtual void updaterDidFinishUpdateCycle(UpdateCheckKind, const std::optional<UpdateError>&) {}
};

// Questions and notices of the standard user interface, on the main thread.
class StandardUserDriverDelegate {
public:
    virtual ~StandardUserDriverDelegate() = default;
    virtual bool supportsGentleScheduledUpdateReminders() { return false; }
    virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&,
                                                                      bool /*immediateFocus*/)
    {
        return true;
    }
    virtual void standardUserDriverWillHandleShowingUpdate(bool /*handleShowingUpdate*/,
                                                           const UpdateItem&,
                                                           const UserUpdateState&)
    {
    }
};

}  // namespace quorvane::updater
