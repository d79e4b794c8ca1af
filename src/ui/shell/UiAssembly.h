#pragma once

#include "app/WorkspaceAssembly.h"

namespace quorvane {

// The workspace colours of the palette's current appearance.
WorkspaceColors paletteWorkspaceColors();

// The interface layer's side of the window: the palette and, as they arrive, the screens.
class UiAssembly : public WorkspaceAssembly {
public:
    QWidget* createTabScreen(TabKey tab, AppStore& store, QWidget* parent) override;
    QWidget* createProjectShell(AppStore& store, QWidget* parent) override;
    void applyTheme(ThemeMode mode, bool systemIsDark) override;
    WorkspaceColors colors() const override;
    void attachChrome(RootTabView& root, AppStore& store) override;

private:
    RootTabView* m_root = nullptr;  // the window whose chrome was attached
};

}  // namespace quorvane
