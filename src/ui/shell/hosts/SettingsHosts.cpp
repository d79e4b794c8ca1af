// The settings screens the workspace hosts.

#include "ui/shell/HostedPieces.h"

#include "ui/settings/BackupReminderSheetView.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"

namespace quorvane {

// The fields are set by name, so their order here is free. The filled struct is then moved into
// the sheet, so a further field has to be set before the return line.
QWidget* createGlobalMenuDesktopSheet(AppStore& store, const GlobalMenuDesktopSheetHost& host, QWidget* parent)
{
    GlobalMenuDesktopSheet::Callbacks callbacks;
    callbacks.showsCloseAction = host.showsCloseAction;
    callbacks.onClose = host.onClose;
    callbacks.onRequestDeleteData = host.onRequestDeleteData;
    callbacks.onRequestDevReset = host.onRequestDevReset;
    callbacks.onRequestImportData = host.onRequestImportData;
    callbacks.uiLanguages = host.uiLanguages;
    return new GlobalMenuDesktopSheet(store, std::move(callbacks), parent);
}

// The braces hand over the two requests by position, the delete one first and the reset one
// second, so this order has to follow the view's own.
QWidget* createSettingsWorkspaceView(AppStore& store, const SettingsWorkspaceViewHost& host, QWidget* parent)
{
    return new SettingsWorkspaceView(store, {host.onRequestDeleteData, host.onRequestDevReset}, parent);
}

QWidget* createBackupReminderSheetView(AppStore& store, const BackupReminderSheetHost& host, QWidget* parent)
{
    return new BackupReminderSheetView(store, {host.dismiss}, parent);
}

}  // namespace quorvane
