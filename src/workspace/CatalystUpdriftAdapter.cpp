/*
 * Loads the update plug-in from the host bundle's plug-ins folder and mirrors what it reports into
 * a state the application can watch. A start runs its checks in order (folder, module, declared
 * interface, live object, initialized updater), and the first to fail goes through detachPlugin,
 * which leaves no plug-in, a default state and the reason. A plug-in that passes is attached with
 * a block that calls refreshState, which signals only when the copied state differs. The program's
 * settings reach the plug-in through an application property, set before its module is loaded.
 */
#include "workspace/CatalystUpdriftAdapter.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>

namespace quorvane {

CatalystUpdriftAdapter& CatalystUpdriftAdapter::shared()
{
    static auto* adapter = new CatalystUpdriftAdapter();
    return *adapter;
}

std::optional<bool> CatalystUpdriftHostSettings::boolValue(const QString& key) const
{
    return m_settings.boolValue(key);
}

std::optional<double> CatalystUpdriftHostSettings::doubleValue(const QString& key) const
{
    return m_settings.doubleValue(key);
}

std::optional<QString> CatalystUpdriftHostSettings::stringValue(const QString& key) const
{
    return m_settings.stringValue(key);
}

void CatalystUpdriftHostSettings::setBool(const QString& key, bool value)
{
    m_settings.setBool(key, value);
}

void CatalystUpdriftHostSettings::setDouble(const QString& key, double value)
{
    m_settings.setDouble(key, value);
}

void CatalystUpdriftHostSettings::setString(const QString& key, const QString& value)
{
    m_settings.setString(key, value);
}

// Null `settings` selects the standard ones. They are held by reference, so they must outlive the
// adapter.
CatalystUpdriftAdapter::CatalystUpdriftAdapter(QObject* parent, UserDefaults* settings)
    : QObject(parent)
    , m_hostSettings(std::make_unique<CatalystUpdriftHostSettings>(settings ? *settings : UserDefaults::standard()))
{
}

// The plug-in goes with the adapter; its block holds the adapter only weakly.
CatalystUpdriftAdapter::~CatalystUpdriftAdapter()
{
    m_pluginObject.reset();
    // Cleared only while it still points at this adapter's settings; another adapter may have put
    // its own there since.
    if (auto* app = QCoreApplication::instance();
        app && app->property(QuorvaneUpdriftHostSettings::hostSettingsProperty).value<QObject*>() == m_hostSettings.get())
        app->setProperty(QuorvaneUpdriftHostSettings::hostSettingsProperty, QVariant());
}

bool CatalystUpdriftAdapter::start(const Bundle& hostBundle)
{
    // A repeated start with a working plug-in changes nothing; one attached but not initialized
    // goes through the whole load again.
    if (m_plugin && m_plugin->isUpdaterControllerInitialized())
        return true;

    const auto plugInsPath = hostBundle.builtInPlugInsPath();
    if (!plugInsPath)
        return detachPlugin(QStringLiteral("The host application has no built-in PlugIns directory."));

    // With plug-ins in /app/PlugIns this gives /app/PlugIns/QuorvaneUpdriftPlugin.bundle, a folder
    // in which the module is then looked up.
    const QString bundlePath = QDir::cleanPath(
        QDir(*plugInsPath).absoluteFilePath(QString::fromLatin1(pluginBundleName)));
    const QUrl bundleURL = QUrl::fromLocalFile(bundlePath);
    if (!QFileInfo(bundlePath).isDir()) {
        return detachPlugin(QStringLiteral("The Updrift adapter bundle is missing at ")
                            + bundleURL.toLocalFile() + QStringLiteral("."));
    }

    // The plug-in keeps its preferences in the program's settings.
    if (auto* app = QCoreApplication::instance())
        app->setProperty(QuorvaneUpdriftHostSettings::hostSettingsProperty,
                         QVariant::fromValue<QObject*>(m_hostSettings.get()));
    // By absolute path only: the loader never searches for a module elsewhere.
    QPluginLoader loader(QDir(bundlePath).absoluteFilePath(QString::fromLatin1(pluginModuleName)));
    if (!loader.load())
        return detachPlugin(loadPluginBundle(loader));

    // Check the declared interface before anything of the plug-in is created, and
    // the object itself afterwards.
    const QString protocolError =
        QStringLiteral("The Updrift adapter principal class does not implement the shared protocol.");
    if (loader.metaData().value(QStringLiteral("IID")).toString()
        != QLatin1String(QuorvaneUpdriftAdapterPlugin_iid))
        return detachPlugin(protocolError);
    QObject* instance = loader.instance();
    if (!instance)
        return detachPlugin(protocolError);
    // The loader returns the same root object while that object lives. If it is already held here,
    // a second owner would delete it twice; a new one is deleted by `owned` when a check below
    // fails.
    std::unique_ptr<QObject> owned;
    if (instance != m_pluginObject.get())
        owned.reset(instance);
    auto* candidate = qobject_cast<QuorvaneUpdriftAdapterPlugin*>(instance);
    if (!candidate)
        return detachPlugin(protocolError);
    if (!candidate->isUpdaterControllerInitialized())
        return detachPlugin(QStringLiteral("The Updrift updater controller did not initialize."));

    if (owned)
        attachPlugin(std::move(owned));
    m_pluginBundleURL = bundleURL;
    m_lastError.reset();
    return true;
}

void CatalystUpdriftAdapter::attachPlugin(std::unique_ptr<QObject> plugin)
{
    // The old plug-in lets go of its block before it is replaced and destroyed.
    if (m_plugin)
        m_plugin->setUpdateStateDidChange(nullptr);
    m_pluginObject = std::move(plugin);
    m_plugin = qobject_cast<QuorvaneUpdriftAdapterPlugin*>(m_pluginObject.get());
    if (!m_plugin)
        m_pluginObject.reset();
    if (m_plugin) {
        QPointer<CatalystUpdriftAdapter> weak(this);
        m_plugin->setUpdateStateDidChange([weak] {
            if (weak)
                weak->refreshState();
        });
    }
    refreshState();
}

bool CatalystUpdriftAdapter::detachPlugin(const QString& error)
{
    if (m_plugin)
        m_plugin->setUpdateStateDidChange(nullptr);
    // Cleared before the refresh, which then finds no plug-in and publishes the default state.
    m_plugin = nullptr;
    m_pluginObject.reset();
    refreshState();
    m_pluginBundleURL.reset();
    m_lastError = error;
    return false;
}

// The second load attempt only picks the wording, since start has already failed; the loader's own
// error is added when this attempt fails too.
QString CatalystUpdriftAdapter::loadPluginBundle(QPluginLoader& bundle)
{
    if (bundle.load())
        return QStringLiteral("The Updrift adapter bundle could not be loaded.");
    return QStringLiteral("The Updrift adapter bundle could not be loaded: ") + bundle.errorString();
}

void CatalystUpdriftAdapter::refreshState()
{
    CatalystUpdriftUpdateState next;
    if (m_plugin) {
        next.availability = m_plugin->updateAvailability();
        next.isSessionInProgress = m_plugin->isUpdateSessionInProgress();
        next.canCheckForUpdates = m_plugin->canCheckForUpdates();
    }
    if (next == m_updateState)
        return;
    // Stored before the signal, so a slot that calls updateState() reads the new values.
    m_updateState = next;
    Q_EMIT updateStateChanged(m_updateState);
}

}  // namespace quorvane
