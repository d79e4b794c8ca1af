// The settings screens the workspace hosts. Each returns null until its screen exists.

#include "ui/shell/HostedPieces.h"

namespace quorvane {

QWidget* createGlobalMenuDesktopSheet(AppStore&, const GlobalMenuDesktopSheetHost&, QWidget*)
{
    return nullptr;
}

QWidget* createSettingsWorkspaceView(AppStore&, const SettingsWorkspaceViewHost&, QWidget*)
{
    return nullptr;
}

QWidget* createBackupReminderSheetView(AppStore&, const BackupReminderSheetHost&, QWidget*)
{
    return nullptr;
}

}  // namespace quorvane
