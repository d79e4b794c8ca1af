/*
 * Builds the menu bar's menus and keeps their titles and enabled states in step with the store and
 * the update adapter. Each item and menu is registered under a string name, which later finds it
 * again for its title and state. Most choices go out as notifications, so the menus need no
 * reference to whatever carries them out; quitting, help links and the update check are called
 * directly. The constructor creates everything untitled, connects the signals, then fills in
 * titles and states. Later language, rendering and update changes rerun just those last two steps.
 */
#include "workspace/AppMenus.h"

#include "app/AppLinks.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "app/WorkspaceTypes.h"
#include "model/LocalizedStrings.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "store/AppStore.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace quorvane {

namespace {

// Title keys of the items and menus.
const QHash<QString, QString>& titleKeys()
{
    // Keys are the names given to `add`, and those given to `addMenu` with their "menu:" prefix. A
    // name without an entry yields an empty localization key, so a new item needs a line here.
    // "settings" has none because `retitle` composes its title itself.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("menu:app"), QStringLiteral("app.name")},
        {QStringLiteral("menu:file"), QStringLiteral("desktop.menu.file")},
        {QStringLiteral("menu:view"), QStringLiteral("desktop.menu.view")},
        {QStringLiteral("menu:navigate"), QStringLiteral("desktop.menu.navigate")},
        {QStringLiteral("menu:help"), QStringLiteral("desktop.menu.help")},
        {QStringLiteral("checkForUpdates"), QStringLiteral("updates.check")},
        {QStringLiteral("quit"), QStringLiteral("desktop.menu.quit")},
        {QStringLiteral("importProject"), QStringLiteral("desktop.menu.import_project")},
        {QStringLiteral("preview"), QStringLiteral("desktop.menu.preview")},
        {QStringLiteral("exportPDF"), QStringLiteral("desktop.menu.export_pdf")},
        {QStringLiteral("exportPortfolio"), QStringLiteral("desktop.menu.export_portfolio")},
        {QStringLiteral("documentation"), QStringLiteral("desktop.menu.documentation")},
        {QStringLiteral("support"), QStringLiteral("desktop.menu.support")},
        {QStringLiteral("selectTab:studio"), QStringLiteral("tab.studio")},
        {QStringLiteral("selectTab:cv"), QStringLiteral("tab.cv")},
        {QStringLiteral("selectTab:bio"), QStringLiteral("tab.bio")},
        {QStringLiteral("selectTab:statement"), QStringLiteral("tab.statement")},
        {QStringLiteral("selectTab:works"), QStringLiteral("tab.works")},
        {QStringLiteral("toggleInspector"), QStringLiteral("desktop.inspector.toggle")},
    };
    return keys;
}

}  // namespace

AppMenus::AppMenus(AppStore& store, CatalystUpdriftAdapter& updates, QMenuBar* bar, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_updates(updates)
{
    // Application menu: updates, a divider, settings (and quitting, which the desktop
    // has no other menu for).
    QMenu* app = addMenu(bar, QStringLiteral("menu:app"));
    connect(add(app, QStringLiteral("checkForUpdates"), {}), &QAction::triggered, this,
            &AppMenus::checkForUpdatesFromMenu);
    app->addSeparator();
    connect(add(app, QStringLiteral("settings"), QStringLiteral("Ctrl+,")), &QAction::triggered, this,
            [] { postAppCommand(QStringLiteral("settings")); });
    app->addSeparator();
    QAction* quit = add(app, QStringLiteral("quit"), QStringLiteral("Ctrl+Q"));
    quit->setMenuRole(QAction::QuitRole);
    // Queued, so the quit runs from the event loop after the menu has finished handling the click.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* file = addMenu(bar, QStringLiteral("menu:file"));
    connect(add(file, QStringLiteral("importProject"), QStringLiteral("Ctrl+Shift+I")), &QAction::triggered, this,
            [] { NotificationCenter::defaultCenter().post(notification::requestProjectImportPicker); });
    file->addSeparator();
    connect(add(file, QStringLiteral("preview"), QStringLiteral("Ctrl+Alt+P")), &QAction::triggered, this,
            [] { postAppCommand(QStringLiteral("preview")); });
    connect(add(file, QStringLiteral("exportPDF"), QStringLiteral("Ctrl+E")), &QAction::triggered, this,
            [] { postAppCommand(QStringLiteral("exportPDF")); });
    // The item's name and the command it posts differ here: the name finds the title, the command
    // is what observers receive.
    connect(add(file, QStringLiteral("exportPortfolio"), QStringLiteral("Ctrl+Shift+E")), &QAction::triggered, this,
            [] { postAppCommand(QStringLiteral("openPortfolioExportSheet")); });

    QMenu* view = addMenu(bar, QStringLiteral("menu:view"));
    connect(add(view, QStringLiteral("toggleInspector"), QStringLiteral("Ctrl+Alt+I")), &QAction::triggered, this,
            [] { postAppCommand(QStringLiteral("toggleInspector")); });

    QMenu* navigate = addMenu(bar, QStringLiteral("menu:navigate"));
    // The order sets the shortcuts: index 0, studio, gets Ctrl+1 and index 4, works, gets Ctrl+5.
    const QList<TabKey> tabs = {TabKey::studio, TabKey::cv, TabKey::bio, TabKey::statement, TabKey::works};
    for (int i = 0; i < tabs.size(); ++i) {
        // One string serves as item name, title key and posted command, so a tab's raw value must
        // match its "selectTab:" entry in `titleKeys`. The lambda copies it, as it outlives the
        // loop.
        const QString command = QStringLiteral("selectTab:") + toRaw(tabs[i]);
        connect(add(navigate, command, QStringLiteral("Ctrl+%1").arg(i + 1)), &QAction::triggered, this,
                [command] { postAppCommand(command); });
    }

    QMenu* help = addMenu(bar, QStringLiteral("menu:help"));
    connect(add(help, QStringLiteral("documentation"), {}), &QAction::triggered, this,
            [] { AppLinks::openExternalLink(AppLinks::docsURL()); });
    connect(add(help, QStringLiteral("support"), {}), &QAction::triggered, this,
            [] { AppLinks::openExternalLink(AppLinks::supportURL()); });

    // The update item is read again whenever its menu opens; the rest follows the store.
    connect(app, &QMenu::aboutToShow, this, &AppMenus::refreshEnabledStates);
    connect(&m_store, &AppStore::isPdfRenderingChanged, this, &AppMenus::refreshEnabledStates);
    // The plug-in starts only after the window's first frame, so the update item is disabled at
    // first and this signal can enable it.
    connect(&m_updates, &CatalystUpdriftAdapter::updateStateChanged, this, &AppMenus::refreshEnabledStates);
    connect(&m_store, &AppStore::uiLanguageChanged, this, [this] {
        if (m_store.currentUILanguage() != m_language)
            retitle();
    });
    // Both calls come last because they work on the filled maps: `refreshEnabledStates`
    // dereferences its items without a null check.
    retitle();
    refreshEnabledStates();
}

QMenu* AppMenus::addMenu(QMenuBar* bar, const QString& name)
{
    QMenu* menu = bar->addMenu(QString());
    menu->setObjectName(name);
    // Stored without the five characters of "menu:", so "menu:file" becomes "file"; `retitle` puts
    // the prefix back for the lookup. A name without that prefix would lose its first five
    // characters.
    m_menus.insert(name.mid(5), menu);
    return menu;
}

QAction* AppMenus::add(QMenu* menu, const QString& name, const QString& shortcut)
{
    QAction* action = menu->addAction(QString());
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
        // Works in whichever of the program's windows is active, not just the one holding the menu
        // bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // Names must be unique: a second item of the same name would replace the first here, which
    // would then no longer be retitled.
    m_actions.insert(name, action);
    return action;
}

void AppMenus::retitle()
{
    // Remembered so that the language signal causes a retitle only when the language really
    // differs.
    m_language = m_store.currentUILanguage();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.key() == QLatin1String("settings"))
            it.value()->setText(localizedString(QStringLiteral("inspector.tab.settings"), m_language)
                                + QChar(0x2026));
        else
            it.value()->setText(localizedString(titleKeys().value(it.key()), m_language));
    }
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it)
        it.value()->setTitle(localizedString(titleKeys().value(QStringLiteral("menu:") + it.key()), m_language));
}

void AppMenus::refreshEnabledStates()
{
    const bool rendering = m_store.isPdfRendering();
    // Disabling an action also turns off its shortcut, so Ctrl+E does nothing while a PDF renders.
    m_actions.value(QStringLiteral("preview"))->setEnabled(!rendering);
    m_actions.value(QStringLiteral("exportPDF"))->setEnabled(!rendering);
    // Null while no plug-in is loaded, which leaves the item disabled.
    const QuorvaneUpdriftAdapterPlugin* plugin = m_updates.plugin();
    m_actions.value(QStringLiteral("checkForUpdates"))->setEnabled(plugin && plugin->canCheckForUpdates());
}

// Has to stay static: the menu lambdas call it without capturing `this`.
void AppMenus::postAppCommand(const QString& command)
{
    NotificationCenter::defaultCenter().post(notification::appCommand, command);
}

void AppMenus::checkForUpdatesFromMenu()
{
    // The adapter is started first, and the check runs only if that succeeds and a plug-in is
    // present; otherwise the choice has no further effect.
    if (m_updates.start(Bundle::main()) && m_updates.plugin())
        m_updates.plugin()->checkForUpdates();
}

}  // namespace quorvane
