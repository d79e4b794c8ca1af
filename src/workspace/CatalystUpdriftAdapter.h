#pragma once

#include "plugin/updater/QuorvaneUpdriftAdapterPlugin.h"
#include "plugin/updater/UpdriftUpdateAvailability.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QPluginLoader;

namespace quorvane {

class Bundle;
class UserDefaults;

// The program's settings as lent to the update plug-in: its preferences are kept, and
// written to the file, by the program's own settings writer.
class CatalystUpdriftHostSettings : public QObject, public QuorvaneUpdriftHostSettings {
    Q_OBJECT
    Q_INTERFACES(quorvane::QuorvaneUpdriftHostSettings)
public:
    explicit CatalystUpdriftHostSettings(UserDefaults& settings) : m_settings(settings) {}
    std::optional<bool> boolValue(const QString& key) const override;
    std::optional<double> doubleValue(const QString& key) const override;
    std::optional<QString> stringValue(const QString& key) const override;
    void setBool(const QString& key, bool value) override;
    void setDouble(const QString& key, double value) override;
    void setString(const QString& key, const QString& value) override;

private:
    UserDefaults& m_settings;
};

// What the application shows of the update plug-in.
struct CatalystUpdriftUpdateState {
    qint64 availability = toRaw(UpdriftUpdateAvailability::none);  // raw, as the plug-in reports it
    bool isSessionInProgress = false;
    bool canCheckForUpdates = false;
    bool operator==(const CatalystUpdriftUpdateState&) const = default;
};

// The application's side of the update plug-in: loads "QuorvaneUpdriftPlugin.bundle"
// from the built-in plug-ins folder, keeps the plug-in object, mirrors its state
// into `updateState` and lets the update command reach it. A missing or broken
// plug-in only leaves the adapter empty, with the reason in `lastError`.
// Main thread only.
class CatalystUpdriftAdapter : public QObject {
    Q_OBJECT
public:
    static inline const char* const pluginBundleName = "QuorvaneUpdriftPlugin.bundle";
    // The module inside the bundle folder.
    static inline const char* const pluginModuleName = "QuorvaneUpdriftPlugin.so";

    // The one adapter of the application; never released.
    static CatalystUpdriftAdapter& shared();

    // `settings`: the program's settings, lent to the plug-in (the standard ones by default).
    explicit CatalystUpdriftAdapter(QObject* parent = nullptr, UserDefaults* settings = nullptr);
    ~CatalystUpdriftAdapter() override;

    // True when a ready plug-in is attached on return; a failure leaves its message
    // in lastError().
    bool start(const Bundle& hostBundle);
    // Takes `plugin` (an object implementing QuorvaneUpdriftAdapterPlugin) and
    // registers the state-change block.
    void attachPlugin(std::unique_ptr<QObject> plugin);
    // Drops the plug-in, records `error`; returns false.
    bool detachPlugin(const QString& error);
    // The message for a bundle whose code did not load.
    QString loadPluginBundle(QPluginLoader& bundle);
    // Reads the plug-in's state and publishes it when it changed.
    void refreshState();

    QuorvaneUpdriftAdapterPlugin* plugin() const { return m_plugin; }
    const CatalystUpdriftUpdateState& updateState() const { return m_updateState; }
    const std::optional<QUrl>& pluginBundleURL() const { return m_pluginBundleURL; }
    const std::optional<QString>& lastError() const { return m_lastError; }

Q_SIGNALS:
    void updateStateChanged(const quorvane::CatalystUpdriftUpdateState& state);

private:
    // Outlives the plug-in that uses it (declared first, released last).
    std::unique_ptr<CatalystUpdriftHostSettings> m_hostSettings;
    std::unique_ptr<QObject> m_pluginObject;
    QuorvaneUpdriftAdapterPlugin* m_plugin = nullptr;
    CatalystUpdriftUpdateState m_updateState;
    std::optional<QUrl> m_pluginBundleURL;
    std::optional<QString> m_lastError;
};

}  // namespace quorvane
