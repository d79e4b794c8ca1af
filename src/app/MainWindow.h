#pragma once

#include <QMainWindow>

namespace quorvane {

class AppMenus;
class AppStore;
class CatalystUpdriftAdapter;
class RootTabView;
class WorkspaceAssembly;

// The application's one window: the root workspace as its content, the menu bar, the
// minimum size. The first time it is shown the store's workspace bootstrap runs; closing
// it writes the pending saves.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1044;
    static constexpr int minimumHeight = 800;

    MainWindow(AppStore& store, WorkspaceAssembly& assembly, CatalystUpdriftAdapter& updates,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    RootTabView* root() const { return m_root; }
    AppMenus* menus() const { return m_menus; }
    // Re-applies the theme of the store everywhere (also called when it changes).
    void applyTheme();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppStore& m_store;
    WorkspaceAssembly& m_assembly;
    RootTabView* m_root = nullptr;
    AppMenus* m_menus = nullptr;
    bool m_bootstrapped = false;
    bool m_systemIsDark = false;
};

}  // namespace quorvane
