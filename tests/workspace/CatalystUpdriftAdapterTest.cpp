/*
 * Checks how CatalystUpdriftAdapter finds, loads, holds and drops an update plug-in, and how the
 * plug-in's state reaches updateState(). Tests of start() use a temporary folder laid out as a
 * host bundle, with a module copied in or something left out on purpose; others hand over an
 * in-memory fake through attachPlugin(). The block is the channel between the two: the adapter
 * installs it, the plug-in calls it, and the adapter then reads the plug-in's state again. A
 * change in the fake therefore stays unseen until the test calls its block.
 */
#include "workspace/CatalystUpdriftAdapter.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "plugin/updater/framework/UpdaterTypes.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane {

// A plug-in object the test controls completely.
class FakeUpdriftPlugin : public QObject, public QuorvaneUpdriftAdapterPlugin {
    Q_OBJECT
    Q_INTERFACES(quorvane::QuorvaneUpdriftAdapterPlugin)
public:
    // These fields are the plug-in's answers to the adapter. As built, the fake is initialized,
    // idle and allows a check, so attaching it gives the state {0, false, true}.
    bool initialized = true;
    bool canCheck = true;
    bool inSession = false;
    // A plain number, not an enumeration, so that a test can hand over a value outside the known
    // range.
    qint64 availability = 0;
    int checks = 0;
    // Empty until attachPlugin() has run; calling an empty std::function throws, so a test must
    // attach the fake before it uses this.
    std::function<void()> block;

    bool isUpdaterControllerInitialized() const override { return initialized; }
    bool canCheckForUpdates() const override { return canCheck; }
    // The two preference answers are fixed, since no test here compares them.
    bool automaticallyChecksForUpdates() const override { return true; }
    bool allowsAutomaticUpdates() const override { return false; }
    qint64 updateAvailability() const override { return availability; }
    bool isUpdateSessionInProgress() const override { return inSession; }
    std::function<void()> updateStateDidChange() const override { return block; }
    void setUpdateStateDidChange(std::function<void()> b) override { block = std::move(b); }
    void checkForUpdates() override { ++checks; }
};

namespace {

// Availability 0, no session and no check possible: what the adapter reports while it has no
// plug-in. It differs from a fresh fake's state in the last value.
const CatalystUpdriftUpdateState emptyState{};

// Counts the adapter's publications.
struct PublishCounter {
    int count = 0;
    // Counting begins here, so the counter has to be built before the start() or attachPlugin()
    // whose first publication it should see.
    explicit PublishCounter(CatalystUpdriftAdapter& adapter)
    {
        QObject::connect(&adapter, &CatalystUpdriftAdapter::updateStateChanged, [this] { ++count; });
    }
};

// Gives each test its own adapter and host folder. Members are destroyed in reverse order, so the
// adapter goes before the folder from which it may have loaded a module.
struct AdapterFixture : ::testing::Test {
    QTemporaryDir dir;
    QByteArray savedHome;
    CatalystUpdriftAdapter adapter;

    QString bundlePath() const { return dir.filePath(QStringLiteral("PlugIns/QuorvaneUpdriftPlugin.bundle")); }
    // With empty bundle information the plug-ins folder is the default PlugIns under the bundle's
    // path, which is where bundlePath() points.
    Bundle host() const { return Bundle(dir.path(), {}); }

    // Puts `module` into the test's plug-ins folder as the update plug-in.
    void install(const QString& module)
    {
        // An ASSERT here leaves install() only, not the calling test, which then goes on to
        // start() and fails there too.
        ASSERT_TRUE(QDir().mkpath(bundlePath()));
        // QFile::copy() does not replace an existing file, so a second install() in the same test
        // would fail at this line.
        ASSERT_TRUE(QFile::copy(module, QDir(bundlePath()).filePath(QStringLiteral("QuorvaneUpdriftPlugin.so"))));
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The real plug-in reads the program's bundle: an empty one, so no feed.
        qApp->setProperty(Bundle::mainBundlePathProperty, dir.path());
        // Its stored preferences go to a home of the test's own.
        savedHome = qgetenv("HOME");
        // The environment belongs to the whole process, so TearDown() has to put the saved value
        // back.
        qputenv("HOME", QFile::encodeName(dir.path()));
    }
    void TearDown() override
    {
        // Message boxes still open after a test are top-level widgets that would carry over into
        // the next one. The loop runs over a list of its own, so deleting a box does not disturb
        // it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        }
        // An invalid QVariant removes the dynamic property altogether instead of leaving an empty
        // value behind.
        qApp->setProperty(Bundle::mainBundlePathProperty, QVariant());
        qputenv("HOME", savedHome);
    }

    // Runs start() on the default host and requires that the failure leaves nothing behind: no
    // plug-in, no bundle address and the empty state. The message is compared whole, so rewording
    // it in the adapter means changing the callers here.
    void expectFailure(const QString& message)
    {
        EXPECT_FALSE(adapter.start(host()));
        EXPECT_EQ(adapter.lastError(), std::optional<QString>(message));
        EXPECT_EQ(adapter.plugin(), nullptr);
        EXPECT_FALSE(adapter.pluginBundleURL());
        EXPECT_EQ(adapter.updateState(), emptyState);
    }
};

TEST_F(AdapterFixture, LoadsTheRealPluginAndMirrorsItsState)
{
    // The macro has to expand to a string literal, as QStringLiteral() takes nothing else. The
    // module is copied, so the test can later delete its copy and leave the built file alone.
    install(QStringLiteral(QUORVANE_TEST_PLUGIN_PATH));
    PublishCounter published(adapter);
    ASSERT_TRUE(adapter.start(host())) << adapter.lastError().value_or(QString()).toStdString();
    EXPECT_FALSE(adapter.lastError());
    ASSERT_NE(adapter.plugin(), nullptr);
    EXPECT_EQ(adapter.pluginBundleURL(), std::optional<QUrl>(QUrl::fromLocalFile(bundlePath())));
    // One value differs from the empty state, the permission to check, and that makes the single
    // publication expected next.
    EXPECT_EQ(adapter.updateState(), (CatalystUpdriftUpdateState{0, false, true}));
    EXPECT_EQ(published.count, 1);

    // A second start with a ready plug-in loads nothing.
    QuorvaneUpdriftAdapterPlugin* first = adapter.plugin();
    // With the file gone, a second start() that looked for the module again would fail. The
    // unchanged pointer shows that the plug-in was not replaced either.
    QFile::remove(QDir(bundlePath()).filePath(QStringLiteral("QuorvaneUpdriftPlugin.so")));
    EXPECT_TRUE(adapter.start(host()));
    EXPECT_EQ(adapter.plugin(), first);

    // A check runs through the plug-in's block back into the published state: the test
    // bundle has no update feed, so the check fails rather than claim "up to date".
    adapter.plugin()->checkForUpdates();
    // The result arrives later, so the state is polled. Waiting for all three values keeps a state
    // in the middle of the check, with a session still running, from ending the wait.
    ASSERT_TRUE(test::waitUntil([&] {
        return adapter.updateState() == CatalystUpdriftUpdateState{3, false, true};
    }));
    // One publication comes from start() and at least one from the check; how many lie in between
    // is left open.
    EXPECT_GE(published.count, 2);
}

// The plug-in keeps its preferences in the program's settings, which only the program's
// writer puts in the file; it writes no settings file of its own.
TEST_F(AdapterFixture, LendsTheProgramsSettingsToThePlugin)
{
    install(QStringLiteral(QUORVANE_TEST_PLUGIN_PATH));
    // The folder is also the host bundle and HOME, so the search below finds a settings file
    // written under either.
    UserDefaults settings(dir.filePath(QStringLiteral("program/defaults.ini")));
    {
        // The fixture's adapter was built without settings, so this test makes its own. The
        // settings are declared outside the block and so outlive the adapter that borrows their
        // address.
        CatalystUpdriftAdapter lending(nullptr, &settings);
        ASSERT_TRUE(lending.start(host())) << lending.lastError().value_or(QString()).toStdString();
        EXPECT_EQ(settings.boolValue(updater::automaticChecksKey), true);
    }
    settings.sync();
    QStringList written;
    // QDir::Hidden is needed to look inside dot folders such as .config, where Qt settings usually
    // land under HOME.
    for (QDirIterator it(dir.path(), {QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        written << QDir(dir.path()).relativeFilePath(it.next());
    EXPECT_EQ(written, QStringList{QStringLiteral("program/defaults.ini")});
}

TEST_F(AdapterFixture, HostWithoutPlugInsFolder)
{
    // A default Bundle yields no plug-ins folder at all, which is reported differently from a
    // folder that lacks the adapter bundle.
    EXPECT_FALSE(adapter.start(Bundle()));
    EXPECT_EQ(adapter.lastError(),
              std::optional<QString>(QStringLiteral("The host application has no built-in PlugIns directory.")));
    EXPECT_EQ(adapter.updateState(), emptyState);
}

TEST_F(AdapterFixture, MissingBundleQuotesItsPath)
{
    // Nothing was installed, so even the PlugIns folder does not exist; the error still names the
    // full path of the bundle.
    expectFailure(QStringLiteral("The Updrift adapter bundle is missing at ") + bundlePath()
                  + QStringLiteral("."));
}

TEST_F(AdapterFixture, PlugInsFolderFromTheBundleInformation)
{
    // The value is taken relative to the bundle's path: "lib/plugins" leads to
    // lib/plugins/QuorvaneUpdriftPlugin.bundle under the test's folder. The path in the error is
    // enough to show it, so nothing is installed.
    const Bundle custom(dir.path(), QJsonObject{{QStringLiteral("QuorvanePlugInsDirectory"),
                                                 QStringLiteral("lib/plugins")}});
    EXPECT_FALSE(adapter.start(custom));
    EXPECT_EQ(adapter.lastError(),
              std::optional<QString>(QStringLiteral("The Updrift adapter bundle is missing at ")
                                     + dir.filePath(QStringLiteral("lib/plugins/QuorvaneUpdriftPlugin.bundle"))
                                     + QStringLiteral(".")));
}

TEST_F(AdapterFixture, BundleWhoseCodeDoesNotLoad)
{
    // The detail after the prefix is not pinned down; for the empty folder the test asks only that
    // there is some.
    const QString prefix = QStringLiteral("The Updrift adapter bundle could not be loaded: ");
    // An empty bundle folder, then a module that is no library at all.
    ASSERT_TRUE(QDir().mkpath(bundlePath()));
    EXPECT_FALSE(adapter.start(host()));
    ASSERT_TRUE(adapter.lastError());
    EXPECT_TRUE(adapter.lastError()->startsWith(prefix)) << adapter.lastError()->toStdString();
    EXPECT_GT(adapter.lastError()->size(), prefix.size());

    QFile junk(QDir(bundlePath()).filePath(QStringLiteral("QuorvaneUpdriftPlugin.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a shared library");
    // Closed first so that the bytes are in the file when the next start() opens it. That start()
    // uses the same adapter, so a failed attempt must not stop a later one from trying again.
    junk.close();
    EXPECT_FALSE(adapter.start(host()));
    ASSERT_TRUE(adapter.lastError());
    EXPECT_TRUE(adapter.lastError()->startsWith(prefix)) << adapter.lastError()->toStdString();
    EXPECT_EQ(adapter.updateState(), emptyState);
}

TEST_F(AdapterFixture, PluginOfAnotherInterfaceIsRefused)
{
    // Unlike the junk file, this module gets past loading and is turned down at the interface
    // step, hence the different message.
    install(QStringLiteral(QUORVANE_TEST_WRONG_INTERFACE_PLUGIN_PATH));
    expectFailure(QStringLiteral("The Updrift adapter principal class does not implement the shared protocol."));
}

TEST_F(AdapterFixture, PluginWhoseControllerDidNotInitializeIsRefused)
{
    // Loading and interface are in order here; the refusal comes from the controller check, the
    // question the fake answers with `initialized`.
    install(QStringLiteral(QUORVANE_TEST_UNINITIALIZED_PLUGIN_PATH));
    expectFailure(QStringLiteral("The Updrift updater controller did not initialize."));
}

TEST_F(AdapterFixture, UninitializedAttachedPluginIsReplacedAndClearedWhenTheReloadFails)
{
    auto fake = std::make_unique<FakeUpdriftPlugin>();
    // A QPointer turns null when its object is deleted, so the test can still see that after
    // ownership has moved to the adapter.
    QPointer<FakeUpdriftPlugin> watched = fake.get();
    fake->availability = 1;
    adapter.attachPlugin(std::move(fake));
    // attachPlugin() reads the state by itself; nobody has called the block yet.
    EXPECT_EQ(adapter.updateState(), (CatalystUpdriftUpdateState{1, false, true}));
    ASSERT_TRUE(watched->block);

    // From here on start() may not treat the plug-in as ready. No bundle is installed, so the
    // reload fails as well, and the old plug-in must not be kept as a fallback.
    watched->initialized = false;
    FakeUpdriftPlugin* raw = watched.data();
    bool blockEmptyAtDestruction = false;
    QObject::connect(raw, &QObject::destroyed, [&] { blockEmptyAtDestruction = !raw->block; });
    EXPECT_FALSE(adapter.start(host()));
    EXPECT_TRUE(blockEmptyAtDestruction);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(adapter.updateState(), emptyState);
    EXPECT_TRUE(adapter.lastError()->startsWith(QStringLiteral("The Updrift adapter bundle is missing at ")));
}

TEST_F(AdapterFixture, DetachClearsTheBlockBeforeDroppingThePlugin)
{
    auto fake = std::make_unique<FakeUpdriftPlugin>();
    FakeUpdriftPlugin* raw = fake.get();
    bool blockEmptyAtDestruction = false;
    QObject::connect(raw, &QObject::destroyed, [&] { blockEmptyAtDestruction = !raw->block; });
    adapter.attachPlugin(std::move(fake));
    ASSERT_TRUE(raw->block);
    // The given reason becomes lastError(), and the result is false, as with a failed start().
    EXPECT_FALSE(adapter.detachPlugin(QStringLiteral("gone")));
    EXPECT_TRUE(blockEmptyAtDestruction);
    EXPECT_EQ(adapter.lastError(), std::optional<QString>(QStringLiteral("gone")));
}

TEST_F(AdapterFixture, AttachingASecondPluginClearsTheFirstOnesBlock)
{
    auto first = std::make_unique<FakeUpdriftPlugin>();
    bool firstBlockEmptyAtDestruction = false;
    FakeUpdriftPlugin* raw = first.get();
    QObject::connect(raw, &QObject::destroyed, [&] { firstBlockEmptyAtDestruction = !raw->block; });
    adapter.attachPlugin(std::move(first));
    adapter.attachPlugin(std::make_unique<FakeUpdriftPlugin>());
    EXPECT_TRUE(firstBlockEmptyAtDestruction);
}

TEST_F(AdapterFixture, BlockPublishesOnlyChangedValuesAndAnyRawAvailability)
{
    auto fake = std::make_unique<FakeUpdriftPlugin>();
    FakeUpdriftPlugin* raw = fake.get();
    PublishCounter published(adapter);
    adapter.attachPlugin(std::move(fake));
    EXPECT_EQ(published.count, 1);  // none,false,false -> none,false,true

    raw->availability = 1;
    raw->block();
    // The second call finds the same values and publishes nothing, so the count goes from 1 to 2
    // and not to 3.
    raw->block();
    EXPECT_EQ(published.count, 2);
    EXPECT_EQ(adapter.updateState(), (CatalystUpdriftUpdateState{1, false, true}));

    // Two values change before a single call and make one publication, because the block passes on
    // the whole state and not one field at a time.
    raw->inSession = true;
    raw->canCheck = false;
    raw->block();
    EXPECT_EQ(published.count, 3);
    EXPECT_EQ(adapter.updateState(), (CatalystUpdriftUpdateState{1, true, false}));

    raw->availability = 7;  // outside 0...4: kept as it comes
    raw->block();
    EXPECT_EQ(adapter.updateState().availability, 7);
}

TEST_F(AdapterFixture, BlockOutlivingTheAdapterDoesNothing)
{
    std::function<void()> block;
    {
        CatalystUpdriftAdapter local;
        auto fake = std::make_unique<FakeUpdriftPlugin>();
        FakeUpdriftPlugin* raw = fake.get();
        local.attachPlugin(std::move(fake));
        // Copied, because the plug-in and its own block go away with the adapter at the end of
        // this scope.
        block = raw->block;
    }
    block();  // the adapter is gone: no call, no failure
}

TEST(CatalystUpdriftAdapterShared, IsOneInstanceStartingEmpty)
{
    // The shared adapter outlives single tests, so this holds only while no other test in the same
    // process starts it or attaches a plug-in to it. The fixture uses adapters of its own.
    CatalystUpdriftAdapter& a = CatalystUpdriftAdapter::shared();
    EXPECT_EQ(&a, &CatalystUpdriftAdapter::shared());
    EXPECT_EQ(a.updateState(), emptyState);
    EXPECT_EQ(a.plugin(), nullptr);
}

}  // namespace
}  // namespace quorvane

#include "CatalystUpdriftAdapterTest.moc"
