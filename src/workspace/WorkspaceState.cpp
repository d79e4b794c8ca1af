/*
 * Holds the view state of the workspace and announces changes to it. Setters compare, store and
 * then emit, so a directly connected slot that reads the state back finds the new value. A slot
 * that sets the same value again causes no further signal, which keeps two-way connections from
 * looping.
 */
#include "workspace/WorkspaceState.h"

namespace quorvane {

namespace {

// Stores `value` and reports whether it changed.
template <class T>
bool assign(T& field, const T& value)
{
    // Both arguments must have the same type, as T is deduced from each.
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

WorkspaceState::WorkspaceState(bool inspectorPresented, QObject* parent)
    : QObject(parent)
    , m_isDesktopInspectorPresented(inspectorPresented)
{
}

void WorkspaceState::setSelectedTab(TabKey tab)
{
    if (assign(m_selectedTab, tab))
        Q_EMIT selectedTabChanged(tab);
}

void WorkspaceState::raiseStudioResetToken()
{
    // Moves on each call and has no equal-value check, so a reader can tell two requests apart.
    m_studioResetToken += 1;
}

void WorkspaceState::setShowProjectOpenDialog(bool value)
{
    if (assign(m_showProjectOpenDialog, value))
        Q_EMIT projectOpenDialogChanged(value);
}

void WorkspaceState::setShowRootProjectImportPicker(bool value)
{
    if (assign(m_showRootProjectImportPicker, value))
        Q_EMIT showRootProjectImportPickerChanged(value);
}

void WorkspaceState::setSettingsDestructiveConfirmation(std::optional<SettingsDestructiveConfirmation> value)
{
    if (assign(m_settingsDestructiveConfirmation, value))
        Q_EMIT settingsDestructiveConfirmationChanged();
}

void WorkspaceState::setDesktopInspectorPresented(bool value)
{
    if (assign(m_isDesktopInspectorPresented, value))
        Q_EMIT inspectorPresentedChanged(value);
}

void WorkspaceState::openPreviewOverlay(const QString& titleKey)
{
    // Assigned before the condition below, whose || could skip it; title and visibility together
    // give one signal.
    const bool retitled = assign(m_inspectorPreviewTitleKey, titleKey);
    if (assign(m_showInspectorPreviewOverlay, true) || retitled)
        Q_EMIT previewOverlayChanged();
}

void WorkspaceState::closePreviewOverlay()
{
    if (assign(m_showInspectorPreviewOverlay, false))
        Q_EMIT previewOverlayChanged();
}

void WorkspaceState::setStatementSidebarExpanded(bool value)
{
    if (assign(m_isStatementSidebarExpanded, value))
        Q_EMIT statementSidebarExpandedChanged(value);
}

void WorkspaceState::setOpen(InsetPanel panel, bool open)
{
    // Keeps a panel in the list at most once, so removeOne() is enough to close it.
    if (open == isOpen(panel))
        return;
    if (open)
        m_openPanels.append(panel);
    else
        m_openPanels.removeOne(panel);
    Q_EMIT insetPanelsChanged();
}

void WorkspaceState::setTitleCustomizationSection(std::optional<SaveSection> section, bool showsExportLanguage)
{
    const bool changed = assign(m_titleCustomizationSection, section);
    if (assign(m_titleCustomizationShowsExportLanguage, showsExportLanguage) || changed)
        Q_EMIT insetPanelsChanged();
}

}  // namespace quorvane
