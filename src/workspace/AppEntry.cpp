#include "workspace/AppEntry.h"

#include "workspace/CatalystUpdriftAdapter.h"
#include "model/LocalizedStrings.h"
#include "platform/Bundle.h"
#include "store/AppBoot.h"
#include "store/SettingsKeys.h"
#include "store/TerminationSignals.h"
#include "ui/kit/Kit.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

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

// Defined by the stubs' resolver, where the build made stubs.
extern "C" void quorvane_lazy_load_all() __attribute__((weak));

void loadDeferredLibraries()
{
    if (quorvane_lazy_load_all)
        quorvane_lazy_load_all();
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
    app.setApplicationName(QStringLiteral("Quorvane"));
    app.setDesktopFileName(QStringLiteral("quorvane"));
    configureAppearance(app);
    // Termination signals end the event loop; the store writes its saves on the way out.
    installTerminationSignalHandlers();

    // The font database (fontconfig's set-up and the system's font list) loads on a worker
    // while the storage boots, rather than when the window measures its first text. Nothing
    // on this thread uses fonts until it has joined.
    std::jthread fonts([] { QFontDatabase::families(); });
    BootedAppStore booted;
    try {
        booted = bootAppStore();
    } catch (const StorageBootFailure& failure) {
        fonts.join();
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
    fonts.join();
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
