/*
 * Maps the updater's callbacks to a single availability value and then calls the host's block.
 * Most callbacks set the value first and notify second, so the block already reads the new one.
 * The block also runs when the value stays the same, so a call means that something may have
 * changed, not that it did.
 */
#include "plugin/updater/UpdriftUpdateDelegate.h"

#include <QPointer>

namespace quorvane {

UpdriftUpdateDelegate::UpdriftUpdateDelegate(QObject* parent)
    : QObject(parent)
{
}

void UpdriftUpdateDelegate::set(UpdriftUpdateAvailability availability)
{
    state.availability = availability;
}

void UpdriftUpdateDelegate::notify()
{
    // Copy first: the block may replace itself while it runs.
    if (auto block = stateDidChange)
        block();
}

// Finding no update arrives as an error too, but counts as up to date. Both domain and code must
// match; the same code from another domain is a failure.
void UpdriftUpdateDelegate::applyError(const updater::UpdateError& error)
{
    set(error.domain == updater::errorDomain && error.code == updater::noUpdateError
            ? UpdriftUpdateAvailability::upToDate
            : UpdriftUpdateAvailability::failed);
}

bool UpdriftUpdateDelegate::supportsGentleScheduledUpdateReminders()
{
    return true;
}

bool UpdriftUpdateDelegate::standardUserDriverShouldHandleShowingScheduledUpdate(
    const updater::UpdateItem&, bool)
{
    // The answer is the same for each item and focus setting.
    return false;
}

void UpdriftUpdateDelegate::standardUserDriverWillHandleShowingUpdate(
    bool, const updater::UpdateItem&, const updater::UserUpdateState&)
{
    // Leaves the availability as it is and only tells the host, after the current call has
    // returned to the event loop.
    QPointer<UpdriftUpdateDelegate> weak(this);
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (weak)
                weak->notify();
        },
        Qt::QueuedConnection);
}

void UpdriftUpdateDelegate::updaterDidFindValidUpdate(const updater::UpdateItem&)
{
    set(UpdriftUpdateAvailability::available);
    notify();
}

void UpdriftUpdateDelegate::updaterDidNotFindUpdate()
{
    set(UpdriftUpdateAvailability::upToDate);
    notify();
}

void UpdriftUpdateDelegate::updaterWillInstallUpdate(const updater::UpdateItem&)
{
    set(UpdriftUpdateAvailability::installing);
    notify();
}

void UpdriftUpdateDelegate::updaterWillRelaunchApplication()
{
    set(UpdriftUpdateAvailability::installing);
    notify();
}

void UpdriftUpdateDelegate::userDidCancelDownload(const updater::UpdateItem&)
{
    set(UpdriftUpdateAvailability::none);
    notify();
}

void UpdriftUpdateDelegate::userDidMakeChoice(int choice, const updater::UpdateItem&,
                                              const updater::UserUpdateState& userState)
{
    // The choice comes as a plain int, so a value outside the three known ones is possible and
    // counts as failed.
    switch (choice) {
    case updater::skipChoice:
        set(UpdriftUpdateAvailability::upToDate);
        break;
    case updater::installChoice:
        set(UpdriftUpdateAvailability::installing);
        break;
    case updater::dismissChoice:
        // Dismissing changes the value only if installation is already under way; otherwise an
        // update marked available stays available.
        if (userState.stage == updater::UserUpdateStage::installing)
            set(UpdriftUpdateAvailability::installing);
        break;
    default:
        set(UpdriftUpdateAvailability::failed);
        break;
    }
    notify();
}

void UpdriftUpdateDelegate::updaterDidAbortWithError(const updater::UpdateError& error)
{
    applyError(error);
    notify();
}

void UpdriftUpdateDelegate::updaterDidFinishUpdateCycle(
    updater::UpdateCheckKind, const std::optional<updater::UpdateError>& error)
{
    // A cycle that ends without an error keeps the value set by earlier callbacks: after a found
    // update it is still available here, and the host is told once more.
    if (error)
        applyError(*error);
    notify();
}

}  // namespace quorvane
