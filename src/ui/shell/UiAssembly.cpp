/*
 * Builds the screen for a tab, puts the sidebar, toolbar, inspector and presenter on the window,
 * and applies the palette. attachChrome stores the window that the settings screen's callbacks
 * need, so it has to run before createTabScreen can return that screen. The callbacks only set
 * state on the window; the presenter made here listens for those changes and shows the overlays. A
 * theme change updates the palette first and then rebuilds the application style sheet from it.
 */
#include "ui/shell/UiAssembly.h"

#include "app/RootTabView.h"
#include "ui/cv/CVEditorView.h"
#include "ui/documents/TextDocumentViews.h"
#include "ui/home/HomeView.h"
#include "ui/home/ProjectShellView.h"
#include "ui/kit/Palette.h"
#include "ui/works/WorksView.h"
#include "ui/works/import/ImageFileReading.h"
#include "ui/shell/DesktopInspectorPanel.h"
#include "ui/shell/HostedPieces.h"
#include "ui/shell/WorkspacePresenter.h"
#include "ui/shell/WorkspaceSidebarView.h"
#include "ui/shell/WorkspaceToolbar.h"

#include <QApplication>

namespace quorvane {

namespace {

// Drops any alpha and gives "#rrggbb"; a translucent colour has to be named with HexArgb instead,
// as the scroll bar handle is below.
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
    // The first arg() call fills %1 to %9 at once, and the second fills the one marker left, %10.
    // A further colour needs %11 and another argument after the handle's, or the numbering shifts.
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
    // This replaces the whole application sheet, so all application-wide rules have to be in this
    // one string. Calling it again after a theme change leaves nothing of the old colours behind.
    qApp->setStyleSheet(sheet);
}

}  // namespace

QWidget* UiAssembly::createTabScreen(TabKey tab, AppStore& store, QWidget* parent)
{
    switch (tab) {
    case TabKey::studio: return new HomeView(store, false, parent);
    case TabKey::cv: return new CVEditorView(store, parent);
    case TabKey::bio: return new BioView(store, parent);
    // The workspace switches the statement from its sidebar, so no kind menu here.
    case TabKey::statement: return new StatementView(store, false, parent);
    case TabKey::works: return new WorksView(WorksViewModel::forStore(store), parent);
    case TabKey::settings: {
        // Both callbacks need the window, so before attachChrome has run there is no settings
        // screen and the caller gets null.
        if (!m_root)
            return nullptr;
        // A local copy lets the callbacks capture the window itself and not this assembly.
        RootTabView* root = m_root;
        return createSettingsWorkspaceView(
            store,
            {[root] { root->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData); },
             [root] { root->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::devReset); }},
            parent);
    }
    default: return nullptr;
    }
}

QWidget* UiAssembly::createProjectShell(AppStore& store, QWidget* parent)
{
    return new ProjectShellView(store, parent);
}

void UiAssembly::attachChrome(RootTabView& root, AppStore& store)
{
    // Drop files of an earlier run that ended before reading them. The window is made only
    // once the data folder is ours, so no other running instance owns them.
    static bool cleared = false;
    if (!cleared) {
        cleared = true;
        works::clearDropFileLeftovers();
    }
    m_root = &root;
    RootTabView* r = &root;
    auto* inspector = new DesktopInspectorPanel(
        store, root.selectedTab(),
        {[r](TabKey tab) { r->openTabPreview(tab); }, [r](TabKey tab) { r->requestInspectorExport(tab); },
         [r] { r->openSelectedArtworkPreview(); }});
    // The constructor was given the current tab; from here on the inspector follows the signal.
    QObject::connect(&root, &RootTabView::selectedTabChanged, inspector, &DesktopInspectorPanel::setSelectedTab);
    root.setChrome(new WorkspaceSidebarView(root, store), new WorkspaceToolbar(root, store), inspector);
    // Not stored here: the presenter makes itself a child of the root and is deleted with it.
    new WorkspacePresenter(root, store);
}

void UiAssembly::applyTheme(ThemeMode mode, bool)
{
    // The order matters, because applyMenuStyle reads the palette's current colours. The mode
    // alone picks the appearance; the second parameter is not used.
    AppPalette::setAppearance(AppPalette::appearanceFor(mode));
    applyMenuStyle();
}

WorkspaceColors UiAssembly::colors() const
{
    return paletteWorkspaceColors();
}

WorkspaceColors paletteWorkspaceColors()
{
    using P = AppPalette;
    // The values are positional, so their order has to match that of WorkspaceColors. Two swapped
    // colours would still compile.
    return WorkspaceColors{P::background(),  P::surface(),       P::cardBackground(), P::border(),
                           P::textPrimary(), P::textSecondary(), P::accent(),         P::surfaceMuted()};
}

}  // namespace quorvane
