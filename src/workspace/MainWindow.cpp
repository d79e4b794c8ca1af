#include "workspace/MainWindow.h"

#include "workspace/AppMenus.h"
#include "model/LocalizedStrings.h"
#include "platform/ProcessInfo.h"
#include "store/AppStore.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/Palette.h"
#include "workspace/RootTabView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QSessionManager>
#include <QTranslator>

namespace quorvane {

namespace {

QString css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// Menus, the menu bar and tool tips in the palette: a card with a hairline border,
// rounded rows, the accent behind the highlighted row. Scroll bars are slim handles
// without arrows, the same in every screen.
void applyMenuStyle()
{
    using P = AppPalette;
    const QString sheet =
        QStringLiteral(
            "QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; padding: 2px 6px; }"
            "QMenuBar::item { background: transparent; padding: 4px 10px; border-radius: 6px; }"
            "QMenuBar::item:selected { background: %4; }"
            "QMenu { background: %5; color: %2; border: 1px solid %6; border-radius: 8px; padding: 6px; min-width: 180px; }"
            "QMenu::item { padding: 6px 28px 6px 12px; border-radius: 6px; }"
            "QMenu::item:selected { background: %7; color: %8; }"
            "QMenu::item:disabled { color: %9; }"
            "QMenu::separator { height: 1px; background: %3; margin: 5px 8px; }"
            "QToolTip { background: %5; color: %2; border: 1px solid %6; padding: 4px 8px; }"
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
            "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"
            "QScrollBar::handle { background: %10; border-radius: 3px; margin: 1px; }"
            "QScrollBar::handle:vertical { min-height: 32px; }"
            "QScrollBar::handle:horizontal { min-width: 32px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(css(P::surface()), css(P::textPrimary()), css(P::border()), css(P::surfaceMuted()),
                 css(P::cardBackground()), css(P::cardBorder()), css(P::accent()), css(P::onAccent()),
                 css(P::textSecondary()))
            .arg(AppPalette::color(AppPalette::Role::textSecondary, 0.45).name(QColor::HexArgb));
    qApp->setStyleSheet(sheet);
}

}  // namespace

MainWindow::MainWindow(AppStore& store, CatalystUpdriftAdapter& updates, QWidget* parent)
    : QMainWindow(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("window.main"));
    setMinimumSize(minimumWidth, minimumHeight);
    setWindowTitle(localizedString(QStringLiteral("app.name"), m_store.currentUILanguage()));

    m_qtTexts = new QTranslator(this);
    followLanguage();
    connect(&m_store, &AppStore::uiLanguageChanged, this, &MainWindow::followLanguage);
    m_menus = new AppMenus(m_store, updates, menuBar(), this);
    applyTheme();
    m_root = new RootTabView(m_store, updates, this);
    setCentralWidget(m_root);
    connect(&m_store, &AppStore::themeModeChanged, this, &MainWindow::applyTheme);

    // Leaving the foreground and logging out write the pending saves (so do closing the
    // window and quitting).
    const auto flush = [this] { m_store.flushPendingSaves(false); };
    connect(&AppLifecycle::shared(), &AppLifecycle::willResignActive, this, flush);
    connect(&AppLifecycle::shared(), &AppLifecycle::didEnterBackground, this, flush);
    connect(qApp, &QGuiApplication::commitDataRequest, this, flush);
    // At quit, another program holds the database: the saves wait for it, and the artist
    // may quit anyway (what was not saved is kept for the next start).
    connect(&m_store, &AppStore::isWaitingForOtherProgramChanged, this, [this] {
        if (!m_store.isWaitingForOtherProgram()) {
            if (m_otherProgramAlert) {
                m_otherProgramAlert->hide();
                m_otherProgramAlert->deleteLater();
            }
            return;
        }
        WaitingAlert* box = makeSavingWaitsAlert();
        // However it ends (its button, the close button, Alt+F4) the artist quits anyway;
        // Escape keeps waiting. Its hiding once the wait is over is no answer.
        connect(box, &QDialog::finished, this, [this] {
            if (m_store.isWaitingForOtherProgram())
                m_store.quitWithoutWaitingForOtherProgram();
        });
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        m_otherProgramAlert = box;
    });
    // A wait on a slow disk: the window keeps painting, and the pointer says it is busy.
    connect(&m_store, &AppStore::isWaitingForStorageChanged, this, [this] {
        if (m_store.isWaitingForStorage())
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

WaitingAlert* MainWindow::makeSavingWaitsAlert()
{
    const QString language = m_store.currentUILanguage();
    QString title = localizedString(QStringLiteral("storage.busy.title"), language);
    QString message = localizedString(m_store.isImportWaitingForOtherProgram()
                                          ? QStringLiteral("storage.busy.quit.import.message")
                                          : QStringLiteral("storage.busy.quit.message"),
                                      language);
    // Nothing could be kept for the next start either: quitting anyway loses the changes.
    if (const std::optional<QString> cause = m_store.quitCannotKeepChanges()) {
        title = localizedString(QStringLiteral("storage.unkept.title"), language);
        message = fillPlaceholders(localizedString(QStringLiteral("storage.unkept.message"), language), {*cause},
                                   language);
    }
    return new WaitingAlert(this, QStringLiteral("alert.savingWaitsForOtherProgram"), title, message,
                            localizedString(QStringLiteral("storage.busy.quit.anyway"), language));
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

void MainWindow::followLanguage()
{
    // Installing sends every widget a language change: an open file dialog retitles itself.
    QCoreApplication::removeTranslator(m_qtTexts);
    if (m_qtTexts->load(QLocale(m_store.currentUILanguage()), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_qtTexts);
}

void MainWindow::applyTheme()
{
    AppPalette::setAppearance(AppPalette::appearanceFor(m_store.themeMode()));
    applyMenuStyle();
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
    // A quit comes here too. What another program kept out is lost with the window: asked first.
    if (!m_keptOutEditsLetGo && m_store.hasKeptOutEdits()) {
        event->ignore();
        confirmLosingKeptOutEdits(this, m_store, true, [this] {
            m_keptOutEditsLetGo = true;
            close();
        });
        return;
    }
    m_store.flushPendingSaves(false);
    QMainWindow::closeEvent(event);
}

}  // namespace quorvane
