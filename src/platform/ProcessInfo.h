#pragma once

#include <QObject>

namespace quorvane {

enum class ThermalState { nominal, fair, serious, critical };

// Machine conditions the program adapts its background work to. Linux offers no
// thermal or low-power signal to a desktop program: both stay nominal / off there,
// and tests set them. Memory warnings are raised the same way.
class ProcessInfo : public QObject {
    Q_OBJECT
public:
    static ProcessInfo& shared();

    ThermalState thermalState() const { return m_thermal; }
    bool isLowPowerModeEnabled() const { return m_lowPower; }

    void setThermalState(ThermalState state);
    void setLowPowerModeEnabled(bool enabled);
    void raiseMemoryWarning();

Q_SIGNALS:
    void thermalStateChanged();
    void powerStateChanged();
    void memoryWarning();

private:
    ProcessInfo() = default;
    ThermalState m_thermal = ThermalState::nominal;
    bool m_lowPower = false;
};

// The application's activity: active, inactive, background. Follows the GUI
// application's state when there is one; tests drive it directly.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { active, inactive, background };

    static AppLifecycle& shared();

    State state() const { return m_state; }
    void setState(State state);

Q_SIGNALS:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void localeChanged();

private:
    AppLifecycle();
    bool eventFilter(QObject* watched, QEvent* event) override;
    State m_state = State::active;
};

}  // namespace quorvane
