#pragma once

// The one contract between the application and the update plug-in. Both sides
// include this header; the application reaches the plug-in only through it.

#include <QtPlugin>

#include <functional>

namespace quorvane {

class QuorvaneUpdriftAdapterPlugin {
public:
    // Creating the object (the plug-in's constructor) creates and starts its updater.
    virtual ~QuorvaneUpdriftAdapterPlugin() = default;

    virtual bool isUpdaterControllerInitialized() const = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual bool allowsAutomaticUpdates() const = 0;
    // Raw value of UpdriftUpdateAvailability.
    virtual qint64 updateAvailability() const = 0;
    virtual bool isUpdateSessionInProgress() const = 0;
    // Called on the main thread whenever availability, the can-check flag or the
    // session flag may have changed; empty for none.
    virtual std::function<void()> updateStateDidChange() const = 0;
    virtual void setUpdateStateDidChange(std::function<void()> block) = 0;
    virtual void checkForUpdates() = 0;
};

}  // namespace quorvane

#define QuorvaneUpdriftAdapterPlugin_iid "app.quorvane.QuorvaneUpdriftAdapterPlugin/1"
Q_DECLARE_INTERFACE(quorvane::QuorvaneUpdriftAdapterPlugin, QuorvaneUpdriftAdapterPlugin_iid)
