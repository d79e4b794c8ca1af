/*
 * Fallback answers for a window that runs without an interface layer: null for screens and shell,
 * no theme or chrome work, and frame colours taken from the application palette.
 */
#include "app/WorkspaceAssembly.h"

#include <QApplication>

namespace quorvane {

QWidget* WorkspaceAssembly::createTabScreen(TabKey, AppStore&, QWidget*)
{
    return nullptr;
}

QWidget* WorkspaceAssembly::createProjectShell(AppStore&, QWidget*)
{
    return nullptr;
}

void WorkspaceAssembly::applyTheme(ThemeMode, bool) {}

void WorkspaceAssembly::attachChrome(RootTabView&, AppStore&) {}

WorkspaceColors WorkspaceAssembly::colors() const
{
    return WorkspaceColors::fromPalette(QApplication::palette());
}

}  // namespace quorvane
