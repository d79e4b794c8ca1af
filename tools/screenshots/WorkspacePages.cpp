// The window itself: the workspace on each tab, and each menu open.

#include "Screenshots.h"

#include "workspace/AppMenus.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QMenu>
#include <QMenuBar>

namespace quorvane {

namespace {

QList<ShotPage> workspacePages()
{
    QList<ShotPage> pages;
    // These pages only select a tab, so they show the rest of the window as the previous page left
    // it.
    for (TabKey tab : {TabKey::studio, TabKey::cv, TabKey::bio, TabKey::statement, TabKey::works}) {
        pages.append({QStringLiteral("workspace-") + toRaw(tab), [tab](ShotContext& c) { c.root.selectTab(tab); },
                      {}, {}});
    }
    for (const char* name : {"app", "file", "view", "navigate", "help"}) {
        // Captured by value below, because the steps run long after this loop has ended.
        const QString menuName = QString::fromLatin1(name);
        pages.append({QStringLiteral("menu-") + menuName,
                      [](ShotContext& c) { c.root.selectTab(TabKey::studio); },
                      [menuName](ShotContext& c, QPoint& topLeft) -> QWidget* {
                          QMenu* menu = c.window.menus()->menu(menuName);
                          QMenuBar* bar = c.window.menuBar();
                          // Lights up the title in the bar. The window is grabbed after this step,
                          // so the title shows as active.
                          bar->setActiveAction(menu->menuAction());
                          const QRect item = bar->actionGeometry(menu->menuAction());
                          // The bottom of a rectangle is its last row, so one more pixel puts the
                          // menu just below the title: a title 24 high at 0 ends at 23, and the
                          // menu starts at 24.
                          topLeft = bar->mapTo(&c.window, item.bottomLeft() + QPoint(0, 1));
                          return menu;
                      },
                      [menuName](ShotContext& c) {
                          // The menu belongs to the window and is used again in the next pass, so
                          // it is hidden and not deleted.
                          c.window.menus()->menu(menuName)->hide();
                          c.window.menuBar()->setActiveAction(nullptr);
                      }});
    }
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(10, workspacePages);

}  // namespace quorvane
