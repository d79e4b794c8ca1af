#pragma once

#include "app/DesktopWorkspaceShell.h"
#include "app/WorkspaceTypes.h"
#include "store/StoreTypes.h"

class QWidget;

namespace quorvane {

class AppStore;
class RootTabView;

// What the window needs from the interface layer above it (the palette, the screens).
// The application declares it; the program's entry hands in the interface layer's
// implementation, so the window never includes a screen and the link graph stays one way.
// The defaults give a window that works on its own: the application palette and empty
// pages.
class WorkspaceAssembly {
public:
    virtual ~WorkspaceAssembly() = default;

    // The screen of a tab, parented to `parent`; null for a tab without a screen yet.
    virtual QWidget* createTabScreen(TabKey tab, AppStore& store, QWidget* parent);
    // The project shell shown instead of the workspace; null for none yet.
    virtual QWidget* createProjectShell(AppStore& store, QWidget* parent);
    // Applies light or dark to the whole application at once; `systemIsDark` is the
    // desktop's own appearance, which the `system` mode follows.
    virtual void applyTheme(ThemeMode mode, bool systemIsDark);
    // The frame colours of the theme last applied.
    virtual WorkspaceColors colors() const;
    // Puts the interface layer's toolbar, sidebar and inspector into `root` and presents
    // what the window shows over its content; the default keeps the plain chrome.
    virtual void attachChrome(RootTabView& root, AppStore& store);
};

}  // namespace quorvane
