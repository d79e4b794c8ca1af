/*
 * Joins the host's plug-in interface to the updater framework. Construction builds the delegate
 * and the controller, hooks up the flag signals, settles the preferences and only then starts the
 * updater. State questions go to the updater, except availability, which the delegate works out
 * from update events. The host's block is stored in the delegate and runs from two sides: the
 * delegate calls it on update events, and this class calls it when a flag of the updater changes.
 */
#include "plugin/updater/QuorvaneUpdriftPlugin.h"

#include "plugin/updater/UpdriftUpdateDelegate.h"
#include "plugin/updater/framework/LaunchArguments.h"
#include "plugin/updater/framework/StandardUpdaterController.h"
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QPointer>

namespace quorvane {

namespace {

// The updater's preferences in the settings the host lent.
class HostPreferences final : public updater::PreferencesStore {
public:
    // Both pointers refer to the same host object. The settings interface is no QObject, so a
    // QPointer can't follow it; the QObject pointer beside it tells whether the object still
    // exists. Once it is gone, reads give no value and writes are dropped.
    HostPreferences(QObject* object, QuorvaneUpdriftHostSettings* settings) : m_object(object), m_settings(settings) {}
    std::optional<bool> boolValue(const QString& key) const override
    {
        return m_object ? m_settings->boolValue(key) : std::nullopt;
    }
    std::optional<double> doubleValue(const QString& key) const override
    {
        return m_object ? m_settings->doubleValue(key) : std::nullopt;
    }
    std::optional<QString> stringValue(const QString& key) const override
    {
        return m_object ? m_settings->stringValue(key) : std::nullopt;
    }
    void setBool(const QString& key, bool value) override
    {
        if (m_object)
            m_settings->setBool(key, value);
    }
    void setDouble(const QString& key, double value) override
    {
        if (m_object)
            m_settings->setDouble(key, value);
    }
    void setString(const QString& key, const QString& value) override
    {
        if (m_object)
            m_settings->setString(key, value);
    }

private:
    QPointer<QObject> m_object;
    QuorvaneUpdriftHostSettings* m_settings;
};

updater::UpdaterConfiguration configuration()
{
    updater::UpdaterConfiguration c = updater::UpdaterConfiguration::fromBundle(Bundle::main());
    // The program's settings writer, when the host lends it: one writer for the file.
    if (auto* app = QCoreApplication::instance()) {
        // A missing property, or an object that doesn't implement the interface, gives null here,
        // and the configuration keeps the preferences it got from the bundle.
        auto* object = app->property(QuorvaneUpdriftHostSettings::hostSettingsProperty).value<QObject*>();
        if (auto* settings = qobject_cast<QuorvaneUpdriftHostSettings*>(object))
            c.preferences = std::make_shared<HostPreferences>(object, settings);
    }
    return c;
}

}  // namespace

// The delegate is passed twice because it fills two roles, updater delegate and user driver
// delegate. It must be built before the controller, which the member order in the class ensures.
QuorvaneUpdriftPlugin::QuorvaneUpdriftPlugin()
    : m_updateDelegate(std::make_unique<UpdriftUpdateDelegate>())
    , m_updaterController(std::make_unique<updater::StandardUpdaterController>(
          configuration(), m_updateDelegate.get(), m_updateDelegate.get()))
{
    updater::Updater& u = m_updaterController->updater();
    m_observations.push_back(connect(&u, &updater::Updater::canCheckForUpdatesChanged, this,
                                     [this] { scheduleStateDidChange(); }));
    m_observations.push_back(connect(&u, &updater::Updater::sessionInProgressChanged, this,
                                     [this] { scheduleStateDidChange(); }));

    // Unless the command line names them, automatic checks are on and automatic
    // downloads off, whatever was stored.
    const QVariantMap arguments = updater::launchArgumentDomain(QCoreApplication::arguments());
    // Each setter is called only when the value differs. An argument such as "-name value" puts
    // its name in the map, and a preference named there is left as the updater reports it.
    if (!arguments.contains(updater::automaticChecksKey) && !u.automaticallyChecksForUpdates())
        u.setAutomaticallyChecksForUpdates(true);
    if (!arguments.contains(updater::automaticUpdateKey) && u.automaticallyDownloadsUpdates())
        u.setAutomaticallyDownloadsUpdates(false);

    // Comes last, so the updater starts with the preferences already settled and the signals
    // connected.
    m_updaterController->startUpdater();
}

QuorvaneUpdriftPlugin::~QuorvaneUpdriftPlugin()
{
    // Disconnecting first keeps signals sent while the controller is torn down from scheduling
    // calls on a half-destroyed object. The delegate is still alive at that point and goes
    // afterwards with the members.
    for (const auto& c : m_observations)
        disconnect(c);
    m_updaterController.reset();
}

bool QuorvaneUpdriftPlugin::isUpdaterControllerInitialized() const
{
    // True from the end of construction until the destructor resets the controller. The methods
    // below use the controller without a null check and rely on this.
    return m_updaterController != nullptr;
}

bool QuorvaneUpdriftPlugin::canCheckForUpdates() const
{
    return m_updaterController->updater().canCheckForUpdates();
}

bool QuorvaneUpdriftPlugin::automaticallyChecksForUpdates() const
{
    return m_updaterController->updater().automaticallyChecksForUpdates();
}

bool QuorvaneUpdriftPlugin::allowsAutomaticUpdates() const
{
    return m_updaterController->updater().allowsAutomaticUpdates();
}

qint64 QuorvaneUpdriftPlugin::updateAvailability() const
{
    // Crosses the plug-in boundary as a plain integer, for example 1 for available.
    return toRaw(m_updateDelegate->state.availability);
}

bool QuorvaneUpdriftPlugin::isUpdateSessionInProgress() const
{
    return m_updaterController->updater().sessionInProgress();
}

std::function<void()> QuorvaneUpdriftPlugin::updateStateDidChange() const
{
    return m_updateDelegate->stateDidChange;
}

void QuorvaneUpdriftPlugin::setUpdateStateDidChange(std::function<void()> block)
{
    // Replaces the earlier block; an empty one turns reporting off. Setting it doesn't call it, so
    // the host reads the current state itself.
    m_updateDelegate->stateDidChange = std::move(block);
}

void QuorvaneUpdriftPlugin::checkForUpdates()
{
    // A request made while the updater can't check is dropped, not kept for later.
    if (!m_updaterController->updater().canCheckForUpdates())
        return;
    m_updaterController->checkForUpdates();
}

void QuorvaneUpdriftPlugin::scheduleStateDidChange()
{
    // Always later and on the main thread, whatever thread the flag changed on.
    QPointer<QuorvaneUpdriftPlugin> weak(this);
    // The queued call runs in the event loop of this object's thread, after the updater has
    // finished the change that sent the signal. The block is looked up only then, so one replaced
    // in the meantime isn't called. Two flag changes give two calls.
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (!weak)
                return;
            if (auto block = weak->m_updateDelegate->stateDidChange)
                block();
        },
        Qt::QueuedConnection);
}

}  // namespace quorvane
