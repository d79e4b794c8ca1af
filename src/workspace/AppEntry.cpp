#include "workspace/AppEntry.h"

#include "app/CatalystUpdriftAdapter.h"
#include "model/LocalizedStrings.h"
#include "platform/Bundle.h"
#include "store/AppBoot.h"
#include "store/SettingsKeys.h"
#include "store/TerminationSignals.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace quorvane {

namespace {

// Calls `fn` `delay` after `window` was first exposed: the widgets paint while the expose
// is handled, so `fn` runs once the first frame and what it queued are done.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWindow* window, std::chrono::milliseconds delay, std::function<void()> fn)
        : QObject(window)
        , m_delay(delay)
        , m_fn(std::move(fn))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(m_delay, this, [this] {
                m_fn();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::chrono::milliseconds m_delay;
    std::function<void()> m_fn;
};

}  // namespace

// Defined by the stubs' resolver, where the build made stubs.
extern "C" void quorvane_lazy_load_all() __attribute__((weak));

void loadDeferredLibraries()
{
    if (quorvane_lazy_load_all)
        quorvane_lazy_load_all();
}

void configureAppearance(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(font);
}

int runApplication(QApplication& app, const std::function<void(MainWindow&, AppStore&)>& onWindowShown)
{
    app.setApplicationName(QStringLiteral("Quorvane"));
    app.setDesktopFileName(QStringLiteral("quorvane"));
    configureAppearance(app);
    // Termination signals end the event loop; the store writes its saves on the way out.
    installTerminationSignalHandlers();

    BootedAppStore booted;
    try {
        booted = bootAppStore();
    } catch (const StorageBootFailure& failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        // The interface language the user chose, else the system's.
        const QString language = UserDefaults::standard()
                                     .stringValue(settings_keys::uiLanguage)
                                     .value_or(AppStore::systemUILanguage());
        QString text = failure.message();
        if (failure.kind() == StorageBootFailure::Kind::alreadyRunning)
            text = localizedString(QStringLiteral("app.already_running"), language);
        // Shown from the event loop, so a termination signal still ends the program.
        QMessageBox box(QMessageBox::Critical,
                        localizedString(QStringLiteral("app.name"), language), text,
                        QMessageBox::Ok);
        QObject::connect(&box, &QDialog::finished, &app, &QCoreApplication::quit);
        box.open();
        app.exec();
        return 1;
    }
    AppStore& store = *booted.store;

    CatalystUpdriftAdapter& updates = CatalystUpdriftAdapter::shared();
    MainWindow window(store, updates);

    if (const QScreen* screen = app.primaryScreen()) {
        const QSize available = screen->availableSize();
        window.resize(std::clamp(1400, MainWindow::minimumWidth, std::max(available.width(), MainWindow::minimumWidth)),
                      std::clamp(900, MainWindow::minimumHeight, std::max(available.height(), MainWindow::minimumHeight)));
    }
    window.show();
    // The update plug-in (and the network libraries it brings) loads shortly after the first
    // frame, which it has no part in; a failure only leaves updates off.
    new AfterFirstFrame(window.windowHandle(), std::chrono::milliseconds(200),
                        [&updates] { updates.start(Bundle::main()); });
    // Then, off the main thread, the libraries the first preview or export would wait for.
    new AfterFirstFrame(window.windowHandle(), std::chrono::milliseconds(1500),
                        [] { QThreadPool::globalInstance()->start(loadDeferredLibraries); });
    if (onWindowShown)
        QTimer::singleShot(0, &window, [&] { onWindowShown(window, store); });
    return app.exec();
}

}  // namespace quorvane
