// The real plug-in module, loaded from a plug-ins folder of the test's own.
#include "plugin/updater/QuorvaneUpdriftAdapterPlugin.h"
#include "plugin/updater/framework/UpdaterTypes.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace quorvane {

// The program's settings as a host lends them to the plug-in.
class LentHostSettings : public QObject, public QuorvaneUpdriftHostSettings {
    Q_OBJECT
    Q_INTERFACES(quorvane::QuorvaneUpdriftHostSettings)
public:
    explicit LentHostSettings(const QString& path) : settings(path) {}
    std::optional<bool> boolValue(const QString& key) const override { return settings.boolValue(key); }
    std::optional<double> doubleValue(const QString& key) const override { return settings.doubleValue(key); }
    std::optional<QString> stringValue(const QString& key) const override { return settings.stringValue(key); }
    void setBool(const QString& key, bool value) override { settings.setBool(key, value); }
    void setDouble(const QString& key, double value) override { settings.setDouble(key, value); }
    void setString(const QString& key, const QString& value) override { settings.setString(key, value); }
    // Public so that a test can read what the plug-in stored, and call sync(), without going
    // through the lent interface.
    UserDefaults settings;
};

namespace {

// Hidden boxes are left out, so the count is that of the windows a user would see at this moment.
// The list is a snapshot: callers can delete its boxes while walking through it.
QList<QMessageBox*> messageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Loads the module for each test from a temporary bundle folder and deletes its instance
// afterwards. The application properties and HOME belong to the whole process, so SetUp sets them
// before the module is loaded and TearDown undoes them for the next test.
struct PluginFixture : ::testing::Test {
    QTemporaryDir dir;
    QByteArray savedHome;
    // Has to outlive the plug-in instance, which is given these settings through an application
    // property.
    std::unique_ptr<LentHostSettings> host;
    // Owned by the fixture. A test that deletes it early must set it to null, or TearDown would
    // delete it a second time.
    QObject* instance = nullptr;
    // The same object as instance, seen through its plug-in interface. It dangles as soon as
    // instance is deleted.
    QuorvaneUpdriftAdapterPlugin* plugin = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The plug-in reads the program's bundle: an empty one here, so no feed.
        qApp->setProperty(Bundle::mainBundlePathProperty, dir.path());
        // Its stored preferences go to a home of the test's own.
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.path()));
        // As the program does: its settings are lent to the plug-in.
        host = std::make_unique<LentHostSettings>(dir.filePath(QStringLiteral("host/defaults.ini")));
        // The property carries a bare QObject pointer and owns nothing, which is why TearDown
        // clears it before host is reset.
        qApp->setProperty(QuorvaneUpdriftHostSettings::hostSettingsProperty, QVariant::fromValue<QObject*>(host.get()));
        const QString bundle = dir.filePath(QStringLiteral("PlugIns/QuorvaneUpdriftPlugin.bundle"));
        ASSERT_TRUE(QDir().mkpath(bundle));
        const QString module = QDir(bundle).filePath(QStringLiteral("QuorvaneUpdriftPlugin.so"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_TEST_PLUGIN_PATH), module));
        // The loader may go out of scope at the end of SetUp: QPluginLoader leaves the module
        // loaded unless unload() is called, so instance stays valid.
        QPluginLoader loader(module);
        instance = loader.instance();
        ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
        // Gives null when the loaded object does not declare this interface, so a wrong or
        // outdated module stops the test here.
        plugin = qobject_cast<QuorvaneUpdriftAdapterPlugin*>(instance);
        ASSERT_NE(plugin, nullptr);
    }

    void TearDown() override
    {
        // The plug-in goes first, while the settings lent to it still exist. Deleting null does
        // nothing, which covers tests that deleted it themselves and a SetUp that stopped early.
        delete instance;
        for (QMessageBox* box : messageBoxes())
            delete box;
        qApp->setProperty(Bundle::mainBundlePathProperty, QVariant());
        qApp->setProperty(QuorvaneUpdriftHostSettings::hostSettingsProperty, QVariant());
        host.reset();
        qputenv("HOME", savedHome);
    }
    // The file the plug-in would write itself.
    QString ownDefaultsFile() const { return dir.filePath(QStringLiteral(".qttest/config/Quorvane/defaults.ini")); }
};

// Looks at the state straight after loading, before a check has run: availability is 0, no
// callback is set, and automatic checks are on although nothing was stored beforehand.
TEST_F(PluginFixture, StartsReadyWithNothingKnown)
{
    EXPECT_TRUE(plugin->isUpdaterControllerInitialized());
    EXPECT_TRUE(plugin->canCheckForUpdates());
    EXPECT_FALSE(plugin->isUpdateSessionInProgress());
    EXPECT_EQ(plugin->updateAvailability(), 0);
    EXPECT_TRUE(plugin->automaticallyChecksForUpdates());
    EXPECT_FALSE(plugin->allowsAutomaticUpdates());
    EXPECT_FALSE(plugin->updateStateDidChange());
    // The preference it turned on is in the program's settings, whose writer alone writes
    // the file: the plug-in wrote nothing itself, and waited on no disk.
    EXPECT_EQ(host->settings.boolValue(updater::automaticChecksKey), true);
    EXPECT_FALSE(QFile::exists(ownDefaultsFile()));
}

TEST_F(PluginFixture, TheTimeOfACheckIsKeptInTheProgramsSettings)
{
    // Runs one check to its end, then deletes the plug-in before looking for a file of its own, so
    // that a write made during destruction would be noticed too.
    plugin->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return !plugin->isUpdateSessionInProgress(); }));
    EXPECT_TRUE(host->settings.doubleValue(updater::lastCheckTimeKey).has_value());
    delete instance;
    instance = nullptr;
    EXPECT_FALSE(QFile::exists(ownDefaultsFile()));
    // And they reach the program's file.
    host->settings.sync();
    // Read through a second object on the same path, not through the one that took the value.
    EXPECT_TRUE(UserDefaults(host->settings.filePath()).doubleValue(updater::lastCheckTimeKey).has_value());
}

// The test build ships no update settings: the check cannot run and says so.
TEST_F(PluginFixture, CheckReportsOnTheMainThreadAndSaysItCouldNotCheck)
{
    int calls = 0;
    // Each report adds the availability, the session flag and the can-check flag as they stood
    // when it arrived, so the last entry shows what a listener ends up with.
    std::vector<std::tuple<qint64, bool, bool>> seen;
    plugin->setUpdateStateDidChange([&] {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++calls;
        seen.emplace_back(plugin->updateAvailability(), plugin->isUpdateSessionInProgress(),
                          plugin->canCheckForUpdates());
    });
    ASSERT_TRUE(plugin->updateStateDidChange());
    plugin->checkForUpdates();
    // The session opens within the call itself, so both flags have already changed when it
    // returns.
    EXPECT_TRUE(plugin->isUpdateSessionInProgress());
    EXPECT_FALSE(plugin->canCheckForUpdates());
    // The flag changes are reported later, never inside the call.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(test::waitUntil([&] { return !plugin->isUpdateSessionInProgress(); }));
    // The session flag can turn false before the last report has been delivered, as reports wait
    // for the event loop. Spinning for 50 ms lets the pending ones arrive.
    test::spin(50);
    // 3 is the value after a check that could not run; before a check it is 0.
    EXPECT_EQ(plugin->updateAvailability(), 3);
    EXPECT_TRUE(plugin->canCheckForUpdates());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_tuple(qint64{3}, false, true));
    // The framework's own window says so.
    ASSERT_EQ(messageBoxes().size(), 1);
    EXPECT_TRUE(messageBoxes().front()->text().contains(QStringLiteral("could not be checked")));
}

TEST_F(PluginFixture, CheckWhileASessionRunsIsIgnored)
{
    plugin->checkForUpdates();
    ASSERT_FALSE(plugin->canCheckForUpdates());
    // No event loop has run since the first call, so its session is still open and this call has
    // to start nothing.
    plugin->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return !plugin->isUpdateSessionInProgress(); }));
    test::spin(50);
    // A second session would have put up a box of its own.
    EXPECT_EQ(messageBoxes().size(), 1);
}

TEST_F(PluginFixture, ClearedBlockIsNeverCalled)
{
    int calls = 0;
    plugin->setUpdateStateDidChange([&] { ++calls; });
    // An empty function removes the callback. The check still runs and changes the availability,
    // as the 3 at the end shows; it just reports to nobody.
    plugin->setUpdateStateDidChange(nullptr);
    EXPECT_FALSE(plugin->updateStateDidChange());
    plugin->checkForUpdates();
    ASSERT_TRUE(test::waitUntil([&] { return !plugin->isUpdateSessionInProgress(); }));
    test::spin(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(plugin->updateAvailability(), 3);
}

TEST_F(PluginFixture, PendingReportsAreDroppedWithThePlugin)
{
    int calls = 0;
    plugin->setUpdateStateDidChange([&] { ++calls; });
    plugin->checkForUpdates();
    // Deleted while the first reports still wait for the event loop. The spin that follows would
    // deliver them if they were not bound to the plug-in's lifetime.
    delete instance;
    instance = nullptr;
    test::spin(50);
    EXPECT_EQ(calls, 0);
}

// The plug-in's start-up preferences, seen from a process of their own whose
// command line and stored preferences the test sets.
struct LaunchCase {
    // Shown by SCOPED_TRACE, so a failure tells which case it belongs to.
    const char* name;
    QStringList arguments;
    // What is stored before the helper starts. Apart from the last case, both values are the
    // opposite of what start-up wants, so a preference left alone can be told from one that was
    // set.
    bool storedChecks;
    bool storedDownloads;
    // Compared with the helper's whole standard output after trimming, so the helper must print
    // nothing else there.
    QByteArray expected;
};

TEST(QuorvaneUpdriftPluginLaunch, AutomaticChecksOnAndDownloadsOffUnlessTheCommandLineNamesThem)
{
    // Each preference is judged separately: a key on the command line keeps start-up from setting
    // that preference, whatever value follows it. With both keys given as 1 and false and true
    // stored, the result is the stored pair, checks=0 downloads=1. With only the update key,
    // checks are still turned on.
    const std::vector<LaunchCase> cases{
        {"no options", {}, false, true, "checks=1 downloads=0"},
        {"other options only", {QStringLiteral("-NSDocumentRevisionsDebugMode"), QStringLiteral("YES")},
         false, true, "checks=1 downloads=0"},
        {"check key given", {QStringLiteral("-UpdaterEnableAutomaticChecks"), QStringLiteral("NO")},
         false, true, "checks=0 downloads=0"},
        {"update key given", {QStringLiteral("-UpdaterAutomaticallyUpdate"), QStringLiteral("NO")},
         false, true, "checks=1 downloads=1"},
        {"both given", {QStringLiteral("-UpdaterEnableAutomaticChecks"), QStringLiteral("1"),
                        QStringLiteral("-UpdaterAutomaticallyUpdate"), QStringLiteral("1")},
         false, true, "checks=0 downloads=1"},
        {"already as wanted", {}, true, false, "checks=1 downloads=0"},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so that preferences saved by one helper cannot reach the next.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        {
            // The block closes this object, after sync() has written the file, before the helper
            // starts with the same home.
            UserDefaults stored(home.filePath(QStringLiteral(".qttest/config/Quorvane/defaults.ini")));
            stored.setBool(updater::automaticChecksKey, c.storedChecks);
            stored.setBool(updater::automaticUpdateKey, c.storedDownloads);
            stored.sync();
        }
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // For configuration paths on Linux XDG_CONFIG_HOME goes before HOME, so an inherited value
        // must not reach the helper.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("QUORVANE_HELPER_PLUGIN"), QStringLiteral(QUORVANE_TEST_PLUGIN_PATH));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(QUORVANE_TEST_LAUNCH_HELPER), c.arguments);
        // Waits up to 60 seconds. The result is also false when the helper could not be started,
        // and the test then stops before comparing output.
        ASSERT_TRUE(helper.waitForFinished(60000));
        EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
        EXPECT_EQ(helper.readAllStandardOutput().trimmed(), c.expected);
    }
}

}  // namespace
}  // namespace quorvane

#include "QuorvaneUpdriftPluginTest.moc"
