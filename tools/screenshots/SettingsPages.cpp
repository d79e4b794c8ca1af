// Settings: the page as the settings tab (top and scrolled to the about card), as the
// workspace's settings panel, its two menus, the backup reminder sheet at each level, and
// the more-menu with each of its panels.

#include "Screenshots.h"

#include "store/AppStore.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/settings/BackupReminderSheetView.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "ui/settings/GlobalMoreMenuSheet.h"
#include "ui/settings/SettingsLayout.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace quorvane {

namespace {

// The function that removes the overlay now on screen, or empty when there is none. There is one
// slot, so one overlay at a time.
std::function<void()>& removeShown()
{
    static std::function<void()> remove;
    return remove;
}

void removeOverlay(ShotContext&)
{
    // Empties the slot before calling the function, so a second call finds nothing to remove. That
    // lets `showPanel` and a page's finish both call this.
    if (auto remove = std::exchange(removeShown(), {}))
        remove();
}

// Works on the first scroll area found inside the page and does nothing without one. The end
// position is the bar's current maximum, so the page needs its final size beforehand.
void scrollSettings(QWidget* page, bool toEnd)
{
    if (auto* scroll = page->findChild<QScrollArea*>()) {
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(toEnd ? bar->maximum() : 0);
    }
}

// Selects the tab before looking for its view, and returns null if the window holds no such view.
QWidget* settingsTab(ShotContext& c)
{
    c.root.selectTab(TabKey::settings);
    return c.window.findChild<SettingsWorkspaceView*>();
}

QWidget* showPanel(ShotContext& c, QWidget* panel, std::function<QRect(QSize)> placed)
{
    // Without this, the new remover would overwrite the old one and the earlier overlay could no
    // longer be taken down.
    removeOverlay(c);
    removeShown() = presentInWindowOverlay(&c.root, panel, 100, std::move(placed));
    return panel;
}

QRect insetPanel(QSize offered)
{
    // At most 760 wide, with 32 left on every side in a small window. 1280 x 800 gives 760 x 736
    // at (260, 32), and 800 wide gives a width of 736.
    const int width = std::min(760, offered.width() - 64);
    return {(offered.width() - width) / 2, 32, width, offered.height() - 64};
}

QRect largeSheet(QSize offered)
{
    // Starts 40 below the top and reaches the bottom edge: 1280 x 800 gives 900 x 760 at (190,
    // 40).
    const int width = std::min(900, offered.width() - 64);
    return {(offered.width() - width) / 2, 40, width, offered.height() - 40};
}

QRect moreMenuSheet(QSize offered)
{
    // Stands on the bottom edge, centred. In 1280 x 800 it is 440 x 760 at (420, 40); in a height
    // of 700 it shrinks to 668 and starts at 32.
    const int width = std::min(440, offered.width() - 32);
    const int height = std::min(760, offered.height() - 32);
    return {(offered.width() - width) / 2, offered.height() - height, width, height};
}

QWidget* settingsPanel(ShotContext& c, bool toEnd)
{
    c.root.selectTab(TabKey::studio);
    // The close action is shown for the picture but does nothing, as the page's finish removes the
    // panel.
    auto* page = new GlobalMenuDesktopSheet(c.store, {.showsCloseAction = true, .onClose = [] {}});
    showPanel(c, page, insetPanel);
    // Gives the page its size at once, by the same rule as the overlay, because the scroll range
    // used on the next line depends on it.
    page->resize(insetPanel(c.root.size()).size());
    scrollSettings(page, toEnd);
    return page;
}

void reminderSheet(ShotContext& c, BackupReminderLevel level)
{
    c.root.selectTab(TabKey::studio);
    // The level is set before the sheet is built from the store. It stays set after the overlay
    // goes, so the page's finish has to clear it.
    c.store.setActiveBackupReminderLevel(level);
    showPanel(c, new BackupReminderSheetView(c.store, {[] {}}), largeSheet);
}

void moreMenu(ShotContext& c, GlobalMoreMenuSheet::MenuPanel panel)
{
    c.root.selectTab(TabKey::studio);
    GlobalMoreMenuSheet::Callbacks callbacks;
    // The menu gets its document entries as title keys and icon names. The last two members stay
    // empty, as no action is run here.
    callbacks.documentActions = MoreMenuDocumentActions{QStringLiteral("menu.pages.bio"),
                                                        QStringLiteral("menu.preview"),
                                                        QStringLiteral("menu.export_pdf"),
                                                        QStringLiteral("doc.text"),
                                                        QStringLiteral("square.and.arrow.up"),
                                                        {},
                                                        {}};
    callbacks.dismiss = [] {};
    callbacks.showsCloseAction = true;
    // The interface list starts with "system", which the export list leaves out.
    callbacks.languages = {"system", "fr", "en", "de", "it", "es"};
    callbacks.exportLanguages = {"fr", "en", "de", "it", "es"};
    auto* sheet = new GlobalMoreMenuSheet(c.store, std::move(callbacks));
    showPanel(c, sheet, moreMenuSheet);
    // Goes to the wanted panel once the sheet is in place, so one function serves all the
    // more-menu pages.
    sheet->navigate(panel);
}

QList<ShotPage> settingsPages()
{
    QList<ShotPage> pages;
    // The plain tab pages need no finish: they leave no overlay, and the other settings pages
    // choose their own tab and, where it matters, their own scroll position.
    pages.append({QStringLiteral("settings-tab"),
                  [](ShotContext& c) { scrollSettings(settingsTab(c), false); }, {}, {}});
    pages.append({QStringLiteral("settings-tab-about"),
                  [](ShotContext& c) { scrollSettings(settingsTab(c), true); }, {}, {}});
    // The data card while a backup is being prepared and an import is asked for.
    const auto setBusy = [](ShotContext& c, bool busy) {
        // Sets or clears the busy state on both buttons, skipping one that isn't found. The
        // buttons belong to the tab and outlive the page, so finish calls this again with false.
        for (const char* name : {"settings.exportData", "settings.importData"})
            if (auto* button = c.window.findChild<KitButton*>(QString::fromLatin1(name))) {
                button->setBusy(busy);
                button->setEnabled(!busy);
            }
    };
    pages.append({QStringLiteral("settings-tab-busy"),
                  [setBusy](ShotContext& c) {
                      scrollSettings(settingsTab(c), false);
                      setBusy(c, true);
                  },
                  {}, [setBusy](ShotContext& c) { setBusy(c, false); }});
    pages.append({QStringLiteral("settings-tab-language-menu"),
                  [](ShotContext& c) { scrollSettings(settingsTab(c), false); },
                  [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                      auto* selector =
                          c.window.findChild<ExportLanguagePopoverSelector*>(QStringLiteral("settings.interfaceLanguage"));
                      // The menu is opened when the driver asks for the popup, not in prepare,
                      // which only scrolls the page to the selector.
                      QMenu* menu = selector->openMenu();
                      // The menu's position is in screen coordinates, while the driver expects the
                      // window's. For a window whose contents start at (100, 50), a menu at (400,
                      // 300) becomes (300, 250).
                      topLeft = c.window.mapFromGlobal(menu->pos());
                      return menu;
                  },
                  [](ShotContext& c) {
                      // Both the selector and its menu are checked, so finish also works when no
                      // menu was opened.
                      if (auto* s = c.window.findChild<ExportLanguagePopoverSelector*>(
                              QStringLiteral("settings.interfaceLanguage")))
                          if (QMenu* menu = s->menu())
                              menu->close();
                  }});
    pages.append({QStringLiteral("settings-tab-contact-menu"),
                  [](ShotContext& c) { scrollSettings(settingsTab(c), true); },
                  [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                      auto* selector = c.window.findChild<PopoverActionSelector*>(QStringLiteral("settings.contact"));
                      QMenu* menu = selector->openMenu();
                      topLeft = c.window.mapFromGlobal(menu->pos());
                      return menu;
                  },
                  [](ShotContext& c) {
                      if (auto* s = c.window.findChild<PopoverActionSelector*>(QStringLiteral("settings.contact")))
                          if (QMenu* menu = s->menu())
                              menu->close();
                  }});
    pages.append({QStringLiteral("settings-panel"), [](ShotContext& c) { settingsPanel(c, false); }, {}, removeOverlay});
    pages.append(
        {QStringLiteral("settings-panel-about"), [](ShotContext& c) { settingsPanel(c, true); }, {}, removeOverlay});
    // Makes one page per level, so a level added to the enum gets its picture without a change
    // here.
    for (BackupReminderLevel level : allCases<BackupReminderLevel>()) {
        pages.append({QStringLiteral("backup-reminder-") + toRaw(level),
                      [level](ShotContext& c) { reminderSheet(c, level); }, {},
                      [](ShotContext& c) {
                          // The sheet goes first, so it isn't still on screen when its level is
                          // cleared.
                          removeOverlay(c);
                          c.store.setActiveBackupReminderLevel(std::nullopt);
                      }});
    }
    using Panel = GlobalMoreMenuSheet::MenuPanel;
    // The names become the ends of the page names, so {"theme", Panel::theme} gives
    // "more-menu-theme". A new panel needs an entry here to be pictured.
    const std::pair<const char*, Panel> panels[] = {{"root", Panel::root},           {"language", Panel::language},
                                                    {"theme", Panel::theme},         {"project", Panel::project},
                                                    {"portfolio", Panel::portfolio}, {"document", Panel::document}};
    for (const auto& [name, panel] : panels) {
        pages.append({QStringLiteral("more-menu-") + QString::fromLatin1(name),
                      [panel](ShotContext& c) { moreMenu(c, panel); }, {}, removeOverlay});
    }
    return pages;
}

}  // namespace

// Order 90 places these pages after the portfolio group, registered with 60.
QUORVANE_SCREENSHOT_PAGES(90, settingsPages);

}  // namespace quorvane
