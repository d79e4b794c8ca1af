#include "workspace/CatalystUpdriftAdapter.h"

#include "platform/Bundle.h"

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

CatalystUpdriftAdapter::CatalystUpdriftAdapter(QObject* parent)
    : QObject(parent)
{
}

// The plug-in goes with the adapter; its block holds the adapter only weakly.
CatalystUpdriftAdapter::~CatalystUpdriftAdapter() = default;

bool CatalystUpdriftAdapter::start(const Bundle& hostBundle)
{
    if (m_plugin && m_plugin->isUpdaterControllerInitialized())
        return true;

    const auto plugInsPath = hostBundle.builtInPlugInsPath();
    if (!plugInsPath)
        return detachPlugin(QStringLiteral("The host application has no built-in PlugIns directory."));

    const QString bundlePath = QDir::cleanPath(
        QDir(*plugInsPath).absoluteFilePath(QString::fromLatin1(pluginBundleName)));
    const QUrl bundleURL = QUrl::fromLocalFile(bundlePath);
    if (!QFileInfo(bundlePath).isDir()) {
        return detachPlugin(QStringLiteral("The Updrift adapter bundle is missing at ")
                            + bundleURL.toLocalFile() + QStringLiteral("."));
    }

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
    m_plugin = nullptr;
    m_pluginObject.reset();
    refreshState();
    m_pluginBundleURL.reset();
    m_lastError = error;
    return false;
}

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
    m_updateState = next;
    Q_EMIT updateStateChanged(m_updateState);
}

}  // namespace quorvane
