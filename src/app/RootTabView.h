#pragma once

#include "app/DesktopWorkspaceShell.h"
#include "app/WorkspaceTypes.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace quorvane {

class AppStore;
class EmptyTabPage;
class OverlayLayer;
class WorkspaceAssembly;
class WorkspaceSidebar;
class WorkspaceToolbarStrip;

// The one view that fills the window: it owns the workspace's view state, shows the
// project shell or the workspace, lays the workspace out, switches the tab content
// (each tab's screen is built the first time it is shown and then kept), and carries
// out the app commands that the menus and screens post.
class RootTabView : public QWidget {
    Q_OBJECT
public:
    static inline const QString inspectorPresentedKey = QStringLiteral("quorvane.desktopInspectorPresented");
    static inline const QString firstLaunchWindowSizeKey =
        QStringLiteral("quorvane.catalyst.firstLaunchWindowSizeApplied.v1");
    static constexpr int importPickerDelayMs = 180;

    RootTabView(AppStore& store, WorkspaceAssembly& assembly, QWidget* parent = nullptr);
    ~RootTabView() override;

    // --- View state
    TabKey selectedTab() const { return m_selectedTab; }
    qint64 studioResetToken() const { return m_studioResetToken; }
    bool showSettingsPanel() const { return m_showSettingsPanel; }
    bool isDesktopInspectorPresented() const { return m_isDesktopInspectorPresented; }
    std::optional<SettingsDestructiveConfirmation> settingsDestructiveConfirmation() const
    {
        return m_settingsDestructiveConfirmation;
    }
    std::optional<ProjectToolbarAction> projectToolbarAction() const { return m_projectToolbarAction; }
    bool showProjectOpenDialog() const { return m_showProjectOpenDialog; }
    bool showRootProjectImportPicker() const { return m_showRootProjectImportPicker; }

    void setShowSettingsPanel(bool value);
    void setShowRootProjectImportPicker(bool value);
    void setSettingsDestructiveConfirmation(std::optional<SettingsDestructiveConfirmation> value);
    void setDesktopInspectorPresented(bool value);

    // --- Operations
    // The one way the tab changes.
    void selectTab(TabKey tab);
    void handleAppCommand(const std::optional<QString>& command);
    void handleSelectedTabChange(TabKey tab);
    void scheduleProjectImportPicker();
    void presentProjectImportPicker();
    void openProjectShell(ProjectToolbarAction action);
    void presentProjectShell(std::optional<ProjectToolbarAction> action);
    void commitTextDocumentDraftIfNeeded(TabKey tab);
    // The window's overlay layer (panels, sheets, dialogs, previews, toasts).
    OverlayLayer* overlayLayer() const { return m_overlay; }
    DesktopWorkspaceShell* workspaceShell() const { return m_shell; }
    // Re-reads the interface language and the theme colours.
    void refreshAppearance();

Q_SIGNALS:
    void selectedTabChanged(quorvane::TabKey tab);
    void inspectorPresentedChanged(bool presented);
    void showSettingsPanelChanged(bool shown);
    void showRootProjectImportPickerChanged(bool shown);
    void settingsDestructiveConfirmationChanged();
    void projectOpenDialogChanged(bool shown);
    // The preview and export actions of the commands; their screens carry them out.
    void portfolioPreviewRequested();
    void tabPreviewRequested(quorvane::TabKey tab);
    void portfolioExportRequested();
    void tabExportRequested(quorvane::TabKey tab);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setSelectedTab(TabKey tab);
    void showTabContent(TabKey tab);
    void updateMainArea();
    void setShowProjectOpenDialog(bool value);

    AppStore& m_store;
    WorkspaceAssembly& m_assembly;

    TabKey m_selectedTab = TabKey::studio;
    qint64 m_studioResetToken = 0;
    std::optional<ProjectToolbarAction> m_projectToolbarAction;
    bool m_showProjectOpenDialog = false;
    bool m_showRootProjectImportPicker = false;
    bool m_showSettingsPanel = false;
    std::optional<SettingsDestructiveConfirmation> m_settingsDestructiveConfirmation;
    bool m_isDesktopInspectorPresented = true;

    QStackedWidget* m_mainArea = nullptr;
    QWidget* m_projectShell = nullptr;
    DesktopWorkspaceShell* m_shell = nullptr;
    WorkspaceSidebar* m_sidebar = nullptr;
    WorkspaceToolbarStrip* m_toolbar = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_inspector = nullptr;
    OverlayLayer* m_overlay = nullptr;
    QHash<TabKey, QWidget*> m_screens;
    QList<EmptyTabPage*> m_emptyPages;
    QString m_appliedLanguage;
};

// Removes the window-size defaults key, then asks the window to reset (nothing listens yet).
void requestCleanWindowReset();

}  // namespace quorvane
