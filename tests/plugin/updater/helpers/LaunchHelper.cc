// Loads the update plug-in in a process of its own, with the command line it was
// given, and prints the two automatic-update preferences the plug-in left behind.
#include "plugin/updater/QuorvaneUpdriftAdapterPlugin.h"
#include "plugin/updater/framework/UpdaterTypes.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QPluginLoader loader(qEnvironmentVariable("QUORVANE_HELPER_PLUGIN"));
    QObject* instance = loader.instance();
    auto* plugin = qobject_cast<quorvane::QuorvaneUpdriftAdapterPlugin*>(instance);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
        return 2;
    }
    const bool checks = plugin->automaticallyChecksForUpdates();
    delete instance;
    quorvane::UserDefaults defaults(quorvane::UserDefaults::standard().filePath());
    const auto downloads = defaults.boolValue(quorvane::updater::automaticUpdateKey);
    std::printf("checks=%d downloads=%d\n", checks ? 1 : 0, downloads.value_or(false) ? 1 : 0);
    return 0;
}
