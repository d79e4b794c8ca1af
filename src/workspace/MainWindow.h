#pragma once

#include <QMainWindow>
#include <QPointer>

class QMessageBox;
class QTranslator;

namespace quorvane {

class AppMenus;
class AppStore;
class CatalystUpdriftAdapter;
class RootTabView;
class WaitingAlert;

// The application's one window: the root workspace as its content, the menu bar, the
// minimum size. The first time it is shown the store's workspace bootstrap runs; closing
// it writes the pending saves.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1044;
    static constexpr int minimumHeight = 800;

    MainWindow(AppStore& store, CatalystUpdriftAdapter& updates, QWidget* parent = nullptr);
    ~MainWindow() override;

    RootTabView* root() const { return m_root; }
    AppMenus* menus() const { return m_menus; }
    // Applies the store's theme, light or dark, to the whole application at once (also
    // called when it changes).
    void applyTheme();
    // Qt's own texts (a file dialog's "Look in", "Cancel") in the interface language.
    void followLanguage();
    // The window that says the quit waits for another program: Quit anyway. Built, not shown.
    WaitingAlert* makeSavingWaitsAlert();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppStore& m_store;
    RootTabView* m_root = nullptr;
    AppMenus* m_menus = nullptr;
    QTranslator* m_qtTexts = nullptr;
    bool m_bootstrapped = false;
    // The artist chose to quit without what another program kept out.
    bool m_keptOutEditsLetGo = false;
    QPointer<QMessageBox> m_otherProgramAlert;  // while the quit waits for another program
};

}  // namespace quorvane
