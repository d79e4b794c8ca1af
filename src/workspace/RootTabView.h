#pragma once

#include "app/WorkspaceTypes.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

namespace quorvane {

class AppStore;
class CatalystUpdriftAdapter;
class DesktopWorkspaceShell;
class OverlayLayer;
class WorkspaceState;

// The one view that fills the window: it shows the project shell or the workspace, builds
// the workspace's frame (sidebar, toolbar, content, inspector) and what shows over it,
// switches the tab content (each tab's screen is built the first time it is shown and then
// kept), and carries out the app commands that the menus and screens post. Its view state
// is the WorkspaceState it owns; the operations below change it together with the store.
class RootTabView : public QWidget {
    Q_OBJECT
public:
    static constexpr int importPickerDelayMs = 180;
    // From the settings panel's closing to the presentation it hands on to.
    static constexpr int settingsHandOffDelayMs = 180;
    // Between the first and the second delete question.
    static constexpr int destructiveStepDelayMs = 120;
    // The languages the settings panel, the inspector and the export sheet offer, in order.
    static const QStringList exportLanguages;

    RootTabView(AppStore& store, CatalystUpdriftAdapter& updates, QWidget* parent = nullptr);
    ~RootTabView() override;

    WorkspaceState& state() const { return *m_state; }
    AppStore& store() const { return m_store; }
    CatalystUpdriftAdapter& updates() const { return m_updates; }

    // --- Operations
    // The one way the tab changes; choosing the studio also resets its navigation.
    void selectTab(TabKey tab);
    void handleAppCommand(const std::optional<QString>& command);
    void scheduleProjectImportPicker();
    void presentProjectImportPicker();
    void presentProjectShell(std::optional<ProjectToolbarAction> action);
    void commitTextDocumentDraftIfNeeded(TabKey tab);
    // Previews: each clears the store's last preview, titles and opens the overlay, then
    // starts the render; only the latest request's PDF reaches the overlay.
    void openPortfolioPreviewOverlay();
    void openTabPreview(TabKey tab);
    void openSelectedArtworkPreview();
    // The tab's PDF export (the portfolio on works); nothing on the studio tab.
    void requestExport(TabKey tab);
    // Closes the settings panel, then runs `action` after the hand-off delay.
    void closeSettingsPanelThen(std::function<void()> action);
    void openProjectFromDialog(const QString& projectId);
    // The confirmed first delete question leads to the second one after the step delay.
    void advanceDestructiveConfirmation(SettingsDestructiveConfirmation from);
    // The window's overlay layer (panels, sheets, dialogs, previews, toasts).
    OverlayLayer* overlayLayer() const { return m_overlay; }
    // Everything below the overlay layer: the project shell or the workspace.
    QWidget* workspaceArea() const;
    DesktopWorkspaceShell* workspaceShell() const { return m_shell; }

Q_SIGNALS:
    // The preview and export actions of the commands; the presenter carries out the exports.
    void portfolioPreviewRequested();
    void tabPreviewRequested(quorvane::TabKey tab);
    void portfolioExportRequested();
    void tabExportRequested(quorvane::TabKey tab);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleSelectedTabChange(TabKey tab);
    void showTabContent(TabKey tab);
    QWidget* createTabScreen(TabKey tab);
    void updateMainArea();
    void openPreview(const QString& titleKey);

    AppStore& m_store;
    CatalystUpdriftAdapter& m_updates;
    WorkspaceState* m_state;

    QStackedWidget* m_mainArea = nullptr;
    QWidget* m_projectShell = nullptr;
    DesktopWorkspaceShell* m_shell = nullptr;
    QStackedWidget* m_content = nullptr;
    OverlayLayer* m_overlay = nullptr;
    QHash<TabKey, QWidget*> m_screens;
};

// Removes the window-size defaults key, then asks the window to reset (nothing listens yet).
void requestCleanWindowReset();

}  // namespace quorvane
