#include "workspace/AppEntry.h"

#include "workspace/CatalystUpdriftAdapter.h"
#include "model/LocalizedStrings.h"
#include "platform/Bundle.h"
#include "platform/Task.h"
#include "rendering/ImageOptimizer.h"
#include "store/AppBoot.h"
#include "store/SaveScheduler.h"
#include "store/SettingsKeys.h"
#include "store/TerminationSignals.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Defined by the stubs' resolver (cmake/lazylink/LazyLink.h), where the build made stubs.
extern "C" std::size_t quorvane_lazy_load_all(const char** missing, std::size_t capacity) __attribute__((weak));
extern "C" void quorvane_lazy_set_failure_handler(void (*handler)(const char* soname)) __attribute__((weak));

namespace quorvane {

namespace {

// The store and window of the running program, for the stop below (interface thread only).
AppStore* g_store = nullptr;
QWidget* g_window = nullptr;

// The start's window while another program holds the database: up from the first wait to
// the end of the start, also while a try runs, so it never vanishes between tries. Its Quit
// (also its close button, Alt+F4 and a termination signal) ends the start; Escape keeps
// waiting. Interface thread.
class StartBusyWindow {
public:
    // Until `stillBusy` finds the database free or the artist tries again: true; false
    // once the artist quit.
    bool wait(const std::function<bool()>& stillBusy)
    {
        if (m_quit)
            return false;
        if (!m_box)
            build();
        QEventLoop loop;
        QObject::connect(m_box.get(), &WaitingAlert::retried, &loop, [&loop] { loop.exit(); });
        QObject::connect(m_box.get(), &QDialog::finished, &loop, [this, &loop] {
            m_quit = true;
            loop.exit();
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!stillBusy())
                loop.exit();
        });
        poll.start(500);
        m_box->show();
        loop.exec();
        return !m_quit;
    }
    // As its Quit button.
    void quit()
    {
        m_quit = true;
        if (m_box && m_box->isVisible())
            m_box->close();
    }
    bool quitChosen() const { return m_quit; }
    // The start is over.
    void close() { m_box.reset(); }

private:
    void build()
    {
        const UserDefaults& defaults = UserDefaults::standard();
        const QString language = defaults.stringValue(settings_keys::uiLanguage).value_or(AppStore::systemUILanguage());
        // Before the main window exists: the artist's theme, as the window will have it.
        const std::optional<QString> theme = defaults.stringValue(settings_keys::themeMode);
        AppPalette::setAppearance(
            AppPalette::appearanceFor(theme ? fromRaw<ThemeMode>(*theme).value_or(ThemeMode::dark) : ThemeMode::dark));
        m_box.reset(makeStartBusyAlert(language));
    }

    std::unique_ptr<WaitingAlert> m_box;
    bool m_quit = false;
};

StartBusyWindow* g_startWindow = nullptr;

// A library bound on first use that cannot be loaded: the program cannot go on, but it never
// ends in the middle of work. The pending saves are written as a quit writes them (what
// cannot be is kept for the next start), the user is told which library is missing, and
// then the program ends. Interface thread; does not return.
[[noreturn]] void stopForMissingLibraries(const QStringList& names)
{
    static bool stopping = false;
    if (stopping) {
        // Already telling the user (this call came from the alert's own event loop), whose
        // answer ends the program.
        for (;;)
            QEventLoop().exec();
    }
    stopping = true;
    QString language = AppStore::systemUILanguage();
    if (g_store) {
        // As a quit: kept first, then written; what cannot be written stays kept.
        g_store->saves().flushOnExit();
        g_store->defaults().sync();
        language = g_store->currentUILanguage();
    }
    const QString text = localizedString(QStringLiteral("app.missing_library"), language)
                             .replace(QLatin1String("%@"), names.join(QLatin1String(", ")));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QMessageBox box(QMessageBox::Critical, localizedString(QStringLiteral("app.name"), language), text,
                    QMessageBox::Ok, g_window);
    box.setObjectName(QStringLiteral("alert.missingLibrary"));
    box.setTextFormat(Qt::PlainText);
    // Everything is written; threads that met the library wait for this end.
    QObject::connect(&box, &QDialog::finished, [] {
        std::fflush(nullptr);
        std::_Exit(1);
    });
    box.exec();
    std::_Exit(1);
}

// A stub's first call found no library: on the interface thread it stops there; a worker
// hands the stop to the interface thread and waits for the end.
void onUnboundLibrary(const char* soname)
{
    const QString name = QString::fromUtf8(soname);
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        stopForMissingLibraries({name});
    QMetaObject::invokeMethod(QCoreApplication::instance(), [name] { stopForMissingLibraries({name}); },
                              Qt::QueuedConnection);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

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

// The menu bar's overflow button: the kit's chevron, drawn when the button first paints.
// Fusion's own arrow is a PNG whose loading reads the icon theme and opens every image
// plug-in, all while the menu bar is made, before the first frame.
class ChevronIconEngine final : public QIconEngine {
public:
    explicit ChevronIconEngine(QString name)
        : m_name(std::move(name))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        const QColor color = mode == QIcon::Disabled ? AppPalette::textSecondary() : AppPalette::textPrimary();
        QRect square(0, 0, side, side);
        square.moveCenter(rect.center());
        painter->drawPixmap(square, tintedIcon(m_name, color, side, painter->device()->devicePixelRatio()));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new ChevronIconEngine(m_name); }

private:
    QString m_name;
};

class AppStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return QIcon(new ChevronIconEngine(QStringLiteral("chevron.right")));
        if (icon == SP_ToolBarVerticalExtensionButton)
            return QIcon(new ChevronIconEngine(QStringLiteral("chevron.down")));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

}  // namespace

QStringList loadDeferredLibraries()
{
    QStringList missing;
    if (!quorvane_lazy_load_all)
        return missing;
    const char* names[16];
    const std::size_t count = quorvane_lazy_load_all(names, std::size(names));
    for (std::size_t i = 0; i < std::min(count, std::size(names)); ++i)
        missing << QString::fromUtf8(names[i]);
    return missing;
}

WaitingAlert* makeStartBusyAlert(const QString& language, QWidget* parent)
{
    return new WaitingAlert(parent, QStringLiteral("alert.databaseBusy"),
                            localizedString(QStringLiteral("storage.busy.title"), language),
                            localizedString(QStringLiteral("storage.busy.start.message"), language),
                            localizedString(QStringLiteral("storage.busy.start.quit"), language),
                            localizedString(QStringLiteral("storage.busy.start.retry"), language));
}

void configureAppearance(QApplication& app)
{
    app.setStyle(new AppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(font);
}

int runApplication(QApplication& app, const std::function<void(MainWindow&, AppStore&)>& onWindowShown)
{
    // The pools the interface thread hands work to start their threads now, before any work
    // and while no library loads: started later, a thread waits for the loader's lock.
    startPoolThreads(*QThreadPool::globalInstance());
    DerivativesAhead::shared();
    app.setApplicationName(QStringLiteral("Quorvane"));
    app.setDesktopFileName(QStringLiteral("quorvane"));
    configureAppearance(app);
    // Termination signals end the program as its Quit buttons do: the store writes its saves
    // on the way out and keeps, without waiting, what another program's lock keeps from it.
    // quit() alone would do nothing in the waits outside the event loop's exec().
    installTerminationSignalHandlers([] {
        if (g_startWindow)
            g_startWindow->quit();
        if (g_store)
            g_store->quitWithoutWaitingForOtherProgram();
        QCoreApplication::quit();
    });
    if (quorvane_lazy_set_failure_handler)
        quorvane_lazy_set_failure_handler(onUnboundLibrary);

    // The font database (fontconfig's set-up and the system's font list) loads on a worker
    // while the storage boots, rather than when the window measures its first text. Nothing
    // on this thread uses fonts until it has joined.
    std::jthread fonts([] { QFontDatabase::families(); });
    // Another program holds the database at start: the artist is told so, and the start goes on
    // by itself once a commit could go, since the start may have to write (the opening's set-up,
    // kept changes, the first project): beside a reader a try would only fail again.
    StartBusyWindow busyWindow;
    g_startWindow = &busyWindow;
    const auto startOver = qScopeGuard([] { g_startWindow = nullptr; });
    const QString databasePath = StorageLocations::standard().databasePath();
    BootedAppStore booted;
    try {
        booted = bootAppStore(StorageLocations::standard(), UserDefaults::standard(), [&] {
            if (fonts.joinable())
                fonts.join();
            return busyWindow.wait([&] { return StorageStartup::databaseIsBusy(databasePath); });
        });
    } catch (const StorageBootFailure& failure) {
        busyWindow.close();
        if (fonts.joinable())
            fonts.join();
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        if (failure.kind() == StorageBootFailure::Kind::databaseBusy)
            return 1;  // the user chose to quit; nothing was opened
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
        box.setTextFormat(Qt::PlainText);  // a path in the message is shown as it is
        QObject::connect(&box, &QDialog::finished, &app, &QCoreApplication::quit);
        box.open();
        app.exec();
        return 1;
    }
    if (fonts.joinable())
        fonts.join();
    AppStore& store = *booted.store;

    CatalystUpdriftAdapter& updates = CatalystUpdriftAdapter::shared();
    MainWindow window(store, updates);
    g_store = &store;
    g_window = &window;
    const auto forget = qScopeGuard([] {
        g_store = nullptr;
        g_window = nullptr;
    });

    if (const QScreen* screen = app.primaryScreen()) {
        const QSize available = screen->availableSize();
        window.resize(std::clamp(1400, MainWindow::minimumWidth, std::max(available.width(), MainWindow::minimumWidth)),
                      std::clamp(900, MainWindow::minimumHeight, std::max(available.height(), MainWindow::minimumHeight)));
    }
    window.show();  // opens the project: the start's reads may wait in the busy window
    if (busyWindow.quitChosen())
        return 1;
    g_startWindow = nullptr;
    busyWindow.close();
    // The update plug-in (and the network libraries it brings) loads shortly after the first
    // frame, which it has no part in; a failure only leaves updates off.
    new AfterFirstFrame(window.windowHandle(), std::chrono::milliseconds(200),
                        [&updates] { updates.start(Bundle::main()); });
    // Then, off the main thread, the libraries the first preview or export would wait for;
    // one that cannot be loaded stops the program before any work needs it.
    new AfterFirstFrame(window.windowHandle(), std::chrono::milliseconds(1500), [] {
        QThreadPool::globalInstance()->start([] {
            const QStringList missing = loadDeferredLibraries();
            if (!missing.isEmpty())
                QMetaObject::invokeMethod(QCoreApplication::instance(), [missing] { stopForMissingLibraries(missing); },
                                          Qt::QueuedConnection);
        });
    });
    if (onWindowShown)
        QTimer::singleShot(0, &window, [&] { onWindowShown(window, store); });
    return app.exec();
}

}  // namespace quorvane
