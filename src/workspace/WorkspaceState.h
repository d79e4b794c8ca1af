#pragma once

// The view state of the workspace: the tab shown, the inspector, the statement group of the
// sidebar, and which panels, dialogs and pickers are open. A plain object: each setter
// stores its value and emits that field's signal only when the value really changes;
// nothing else emits them. What a change sets off (the store, the screens) is the
// workspace's business, not the state's.

#include "app/WorkspaceTypes.h"
#include "model/SaveSection.h"

#include <QList>
#include <QObject>

#include <optional>

namespace quorvane {

enum class InsetPanel;

class WorkspaceState : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceState(bool inspectorPresented, QObject* parent = nullptr);

    TabKey selectedTab() const { return m_selectedTab; }
    // Raised each time the studio is chosen, even when it is already shown; the studio
    // screen reads it when it needs it, so it has no signal.
    qint64 studioResetToken() const { return m_studioResetToken; }
    bool showProjectOpenDialog() const { return m_showProjectOpenDialog; }
    bool showRootProjectImportPicker() const { return m_showRootProjectImportPicker; }
    std::optional<SettingsDestructiveConfirmation> settingsDestructiveConfirmation() const
    {
        return m_settingsDestructiveConfirmation;
    }
    bool isDesktopInspectorPresented() const { return m_isDesktopInspectorPresented; }
    bool showInspectorPreviewOverlay() const { return m_showInspectorPreviewOverlay; }
    const QString& inspectorPreviewTitleKey() const { return m_inspectorPreviewTitleKey; }
    bool isStatementSidebarExpanded() const { return m_isStatementSidebarExpanded; }
    // The inset panels (WorkspacePanels.h).
    bool isOpen(InsetPanel panel) const { return m_openPanels.contains(panel); }
    std::optional<SaveSection> titleCustomizationSection() const { return m_titleCustomizationSection; }
    bool titleCustomizationShowsExportLanguage() const { return m_titleCustomizationShowsExportLanguage; }

    void setSelectedTab(TabKey tab);
    void raiseStudioResetToken();
    void setShowProjectOpenDialog(bool value);
    void setShowRootProjectImportPicker(bool value);
    void setSettingsDestructiveConfirmation(std::optional<SettingsDestructiveConfirmation> value);
    void setDesktopInspectorPresented(bool value);
    // Shows the preview overlay titled by `titleKey`.
    void openPreviewOverlay(const QString& titleKey);
    void closePreviewOverlay();
    void setStatementSidebarExpanded(bool value);
    void setOpen(InsetPanel panel, bool open);
    // Opens the title panel for `section` (none closes it).
    void setTitleCustomizationSection(std::optional<SaveSection> section, bool showsExportLanguage = true);

Q_SIGNALS:
    void selectedTabChanged(quorvane::TabKey tab);
    void inspectorPresentedChanged(bool presented);
    void showRootProjectImportPickerChanged(bool shown);
    void settingsDestructiveConfirmationChanged();
    void projectOpenDialogChanged(bool shown);
    void previewOverlayChanged();
    void statementSidebarExpandedChanged(bool expanded);
    void insetPanelsChanged();

private:
    TabKey m_selectedTab = TabKey::studio;
    qint64 m_studioResetToken = 0;
    bool m_showProjectOpenDialog = false;
    bool m_showRootProjectImportPicker = false;
    std::optional<SettingsDestructiveConfirmation> m_settingsDestructiveConfirmation;
    bool m_isDesktopInspectorPresented = true;
    bool m_showInspectorPreviewOverlay = false;
    QString m_inspectorPreviewTitleKey = QStringLiteral("menu.preview");
    bool m_isStatementSidebarExpanded = false;
    QList<InsetPanel> m_openPanels;
    std::optional<SaveSection> m_titleCustomizationSection;
    bool m_titleCustomizationShowsExportLanguage = true;
};

}  // namespace quorvane
