#include "app/MainWindow.h"

#include "app/AppMenus.h"
#include "app/RootTabView.h"
#include "app/WorkspaceAssembly.h"
#include "model/LocalizedStrings.h"
#include "platform/ProcessInfo.h"
#include "store/AppStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSessionManager>

namespace quorvane {

MainWindow::MainWindow(AppStore& store, WorkspaceAssembly& assembly, CatalystUpdriftAdapter& updates,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_assembly(assembly)
{
    setObjectName(QStringLiteral("window.main"));
    setMinimumSize(minimumWidth, minimumHeight);
    setWindowTitle(localizedString(QStringLiteral("app.name"), m_store.currentUILanguage()));
    // The desktop's own appearance, before the program sets a palette of its own.
    m_systemIsDark = QApplication::palette().color(QPalette::Window).lightness() < 128;

    m_menus = new AppMenus(m_store, updates, menuBar(), this);
    applyTheme();
    m_root = new RootTabView(m_store, m_assembly, updates, this);
    setCentralWidget(m_root);
    connect(&m_store, &AppStore::themeModeChanged, this, &MainWindow::applyTheme);

    // Leaving the foreground and logging out write the pending saves (so do closing the
    // window and quitting).
    const auto flush = [this] { m_store.flushPendingSaves(false); };
    connect(&AppLifecycle::shared(), &AppLifecycle::willResignActive, this, flush);
    connect(&AppLifecycle::shared(), &AppLifecycle::didEnterBackground, this, flush);
    connect(qApp, &QGuiApplication::commitDataRequest, this, flush);
}

MainWindow::~MainWindow()
{
    // The screens hand in their last values as they go, which changes the store: nothing of
    // the window answers it (or the models that live with it) any more, so tearing the
    // window down builds nothing inside half-destroyed widgets.
    QList<QObject*> receivers = findChildren<QObject*>();
    receivers.append(this);
    QList<QObject*> senders = m_store.children();
    senders.append(&m_store);
    for (QObject* sender : std::as_const(senders)) {
        for (QObject* receiver : std::as_const(receivers))
            disconnect(sender, nullptr, receiver, nullptr);
    }
}

void MainWindow::applyTheme()
{
    m_assembly.applyTheme(m_store.themeMode(), m_systemIsDark);
    if (m_root)
        m_root->refreshAppearance();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_bootstrapped)
        return;
    m_bootstrapped = true;
    // Before the first paint, so the window opens on the project rather than the placeholder.
    m_store.bootstrapWorkspace();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_store.flushPendingSaves(false);
    QMainWindow::closeEvent(event);
}

}  // namespace quorvane
