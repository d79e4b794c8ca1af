#pragma once

#include "app/DesktopWorkspaceShell.h"
#include "app/WorkspaceTypes.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

namespace quorvane {

class AppStore;
class CatalystUpdriftAdapter;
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
    static constexpr int importPickerDelayMs = 180;
    // From the settings panel's closing to the presentation it hands on to.
    static constexpr int settingsHandOffDelayMs = 180;
    // Between the first and the second delete question.
    static constexpr int destructiveStepDelayMs = 120;
    // The languages the settings panel, the inspector and the export sheet offer, in order.
    static const QStringList exportLanguages;

    RootTabView(AppStore& store, WorkspaceAssembly& assembly, CatalystUpdriftAdapter& updates,
                QWidget* parent = nullptr);
    // With the application's shared update adapter.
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
    bool showInspectorPreviewOverlay() const { return m_showInspectorPreviewOverlay; }
    const QString& inspectorPreviewTitleKey() const { return m_inspectorPreviewTitleKey; }
    bool isStatementSidebarExpanded() const { return m_isStatementSidebarExpanded; }
    // The inset panels.
    bool showPortfolioExportSheet() const { return m_showPortfolioExportSheet; }
    std::optional<SaveSection> titleCustomizationSection() const { return m_titleCustomizationSection; }
    bool titleCustomizationShowsExportLanguage() const { return m_titleCustomizationShowsExportLanguage; }
    bool showVaultArtworkPanel() const { return m_showVaultArtworkPanel; }
    AppStore& store() const { return m_store; }
    CatalystUpdriftAdapter& updates() const { return m_updates; }

    void setShowSettingsPanel(bool value);
    void setShowRootProjectImportPicker(bool value);
    void setSettingsDestructiveConfirmation(std::optional<SettingsDestructiveConfirmation> value);
    void setDesktopInspectorPresented(bool value);
    void setStatementSidebarExpanded(bool value);
    void setShowPortfolioExportSheet(bool value);
    // Opens the title panel for `section` (none closes it).
    void setTitleCustomizationSection(std::optional<SaveSection> section, bool showsExportLanguage = true);
    void setShowVaultArtworkPanel(bool value);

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
    // Previews: each clears the store's last preview, titles and opens the overlay, then
    // starts the render; only the latest request's PDF reaches the overlay.
    void openPortfolioPreviewOverlay();
    void openTabPreview(TabKey tab);
    void openSelectedArtworkPreview();
    void closePreviewOverlay();
    // The inspector's export: nothing on the studio tab.
    void requestInspectorExport(TabKey tab);
    void closeSettingsPanel();
    // Closes the settings panel, then runs `action` after the hand-off delay.
    void closeSettingsPanelThen(std::function<void()> action);
    void closeProjectOpenDialog();
    void openProjectFromDialog(const QString& projectId);
    // The confirmed first delete question leads to the second one after the step delay.
    void advanceDestructiveConfirmation(SettingsDestructiveConfirmation from);
    void toggleStatementSidebar() { setStatementSidebarExpanded(!m_isStatementSidebarExpanded); }
    // Puts the interface layer's chrome in place of the plain one (any may be null: kept).
    void setChrome(QWidget* sidebar, QWidget* toolbar, QWidget* inspector);
    // The window's overlay layer (panels, sheets, dialogs, previews, toasts).
    OverlayLayer* overlayLayer() const { return m_overlay; }
    // Everything below the overlay layer: the project shell or the workspace.
    QWidget* workspaceArea() const;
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
    void previewOverlayChanged();
    void statementSidebarExpandedChanged(bool expanded);
    void insetPanelsChanged();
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
    void openPreview(const QString& titleKey);

    AppStore& m_store;
    WorkspaceAssembly& m_assembly;
    CatalystUpdriftAdapter& m_updates;

    TabKey m_selectedTab = TabKey::studio;
    qint64 m_studioResetToken = 0;
    std::optional<ProjectToolbarAction> m_projectToolbarAction;
    bool m_showProjectOpenDialog = false;
    bool m_showRootProjectImportPicker = false;
    bool m_showSettingsPanel = false;
    std::optional<SettingsDestructiveConfirmation> m_settingsDestructiveConfirmation;
    bool m_isDesktopInspectorPresented = true;
    bool m_showInspectorPreviewOverlay = false;
    QString m_inspectorPreviewTitleKey = QStringLiteral("menu.preview");
    bool m_isStatementSidebarExpanded = false;
    bool m_showPortfolioExportSheet = false;
    std::optional<SaveSection> m_titleCustomizationSection;
    bool m_titleCustomizationShowsExportLanguage = true;
    bool m_showVaultArtworkPanel = false;

    QStackedWidget* m_mainArea = nullptr;
    QWidget* m_projectShell = nullptr;
    DesktopWorkspaceShell* m_shell = nullptr;
    WorkspaceSidebar* m_sidebar = nullptr;
    WorkspaceToolbarStrip* m_toolbar = nullptr;
    QWidget* m_sidebarRegion = nullptr;
    QWidget* m_toolbarRegion = nullptr;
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
