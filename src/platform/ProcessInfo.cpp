/*
 * Two process-wide objects turn changes of state into Qt signals. Thermal and power setters signal
 * just on a real change, while a memory warning stores nothing and is signalled on each call. The
 * lifecycle state comes from the GUI application or from direct calls, and both pass through
 * `setState`. First use of the lifecycle object belongs after the application object is created,
 * because its constructor attaches to the instance it finds and does not try again.
 */
#include "platform/ProcessInfo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace quorvane {

ProcessInfo& ProcessInfo::shared()
{
    static ProcessInfo* instance = new ProcessInfo;  // lives as long as the process
    return *instance;
}

void ProcessInfo::setThermalState(ThermalState state)
{
    if (state == m_thermal)
        return;
    m_thermal = state;
    Q_EMIT thermalStateChanged();
}

void ProcessInfo::setLowPowerModeEnabled(bool enabled)
{
    if (enabled == m_lowPower)
        return;
    m_lowPower = enabled;
    Q_EMIT powerStateChanged();
}

void ProcessInfo::raiseMemoryWarning()
{
    Q_EMIT memoryWarning();
}

AppLifecycle& AppLifecycle::shared()
{
    static AppLifecycle* instance = new AppLifecycle;
    return *instance;
}

AppLifecycle::AppLifecycle()
{
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_state = gui->applicationState() == Qt::ApplicationActive ? State::active : State::inactive;
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            switch (s) {
            case Qt::ApplicationActive: setState(State::active); break;
            case Qt::ApplicationInactive: setState(State::inactive); break;
            case Qt::ApplicationHidden:
            case Qt::ApplicationSuspended: setState(State::background); break;
            }
        });
    }
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void AppLifecycle::setState(State state)
{
    if (state == m_state)
        return;
    const State old = m_state;
    // Stored before any signal, so a slot that asks for the state reads the new one.
    m_state = state;
    if (state == State::active) {
        Q_EMIT didBecomeActive();
        return;
    }
    // Going from active straight to background emits both signals, resign first. From inactive to
    // background emits just the second, and from background to inactive emits none.
    if (old == State::active)
        Q_EMIT willResignActive();
    if (state == State::background)
        Q_EMIT didEnterBackground();
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees events bound for other objects too, hence the check
    // on `watched`.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        Q_EMIT localeChanged();
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvane
