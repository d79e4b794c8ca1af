#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace quorvane {

class AppStore;
class CatalystUpdriftAdapter;

// The menu bar of the window: the program's own items and shortcuts, application-wide.
// Most items post an app command; the update item goes through the update adapter and
// the help items open the help links. Titles follow the interface language at once;
// Preview and Export PDF are disabled while a PDF render runs.
class AppMenus : public QObject {
    Q_OBJECT
public:
    AppMenus(AppStore& store, CatalystUpdriftAdapter& updates, QMenuBar* bar, QObject* parent = nullptr);

    // The action by its name: "checkForUpdates", "settings", "quit", "importProject",
    // "preview", "exportPDF", "exportPortfolio", "documentation", "support",
    // "selectTab:<tab>", "toggleInspector".
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }

    // Looks every title up again in the current interface language.
    void retitle();
    // Reads the enabled states again (render state, update plug-in).
    void refreshEnabledStates();

    static void postAppCommand(const QString& command);
    void checkForUpdatesFromMenu();

private:
    QAction* add(QMenu* menu, const QString& name, const QString& shortcut);
    QMenu* addMenu(QMenuBar* bar, const QString& name);

    AppStore& m_store;
    CatalystUpdriftAdapter& m_updates;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QString m_language;
};

}  // namespace quorvane
