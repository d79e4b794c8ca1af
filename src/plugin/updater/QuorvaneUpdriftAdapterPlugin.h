#pragma once

// The one contract between the application and the update plug-in. Both sides
// include this header; the application reaches the plug-in only through it.

#include <QString>
#include <QtPlugin>

#include <functional>
#include <optional>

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

// The program's settings, lent to the plug-in: reads come from memory and writes go to
// the program's one writer of its settings file, so the plug-in neither writes that file
// itself nor waits on the disk. The host puts an object implementing it (a QObject) in
// the application object's property `hostSettingsProperty` before it loads the plug-in,
// and keeps it as long as the plug-in.
class QuorvaneUpdriftHostSettings {
public:
    static inline const char* const hostSettingsProperty = "quorvane.updrift.hostSettings";

    virtual ~QuorvaneUpdriftHostSettings() = default;
    virtual std::optional<bool> boolValue(const QString& key) const = 0;
    virtual std::optional<double> doubleValue(const QString& key) const = 0;
    virtual std::optional<QString> stringValue(const QString& key) const = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
};

}  // namespace quorvane

#define QuorvaneUpdriftAdapterPlugin_iid "app.quorvane.QuorvaneUpdriftAdapterPlugin/1"
Q_DECLARE_INTERFACE(quorvane::QuorvaneUpdriftAdapterPlugin, QuorvaneUpdriftAdapterPlugin_iid)
#define QuorvaneUpdriftHostSettings_iid "app.quorvane.QuorvaneUpdriftHostSettings/1"
Q_DECLARE_INTERFACE(quorvane::QuorvaneUpdriftHostSettings, QuorvaneUpdriftHostSettings_iid)
