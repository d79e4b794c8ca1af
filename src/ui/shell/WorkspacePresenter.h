#pragma once

// Everything the workspace window shows over its content, driven by the root workspace's
// state and the store: the settings panel, the PDF preview, the project open and CV add
// dialogs, the inset panels (export sheet, artworks of other projects, section titles),
// the toasts, the backup reminder sheet, the destructive confirmations, the package
// importer (with the import road), and the PDF exports of the
// tabs through the save panel.

#include "app/WorkspaceTypes.h"
#include "store/StoreTypes.h"
#include "ui/kit/PdfPreviewOverlay.h"

#include <QObject>
#include <QPointer>

#include <QMessageBox>
class QWidget;

namespace quorvane {

class AppStore;

class RootTabView;
struct ExportFilePayload;

class WorkspacePresenter : public QObject {
    Q_OBJECT

public:
    // Stacking of the window's overlays (higher is above).
    static constexpr int previewZ = 50;
    static constexpr int projectOpenDialogZ = 54;
    static constexpr int cvAddDialogZ = 55;
    static constexpr int settingsPanelZ = 73;
    static constexpr int exportSheetZ = 90;
    static constexpr int vaultPanelZ = 95;
    static constexpr int titlePanelZ = 100;
    // A sheet of the window: above everything the workspace shows.
    static constexpr int backupReminderZ = 110;

    WorkspacePresenter(RootTabView& root, AppStore& store);

    // The tab's document as a PDF through the save panel (nothing on studio and settings).
    void exportTabDocument(TabKey tab);
    void exportPortfolioDocument();
    // Offers the file only when it opens as a PDF with at least one page.
    void presentExportSavePanel(const ExportFilePayload& payload);
    // The import road: read the file off the main thread, import it through the store, and
    // record the import (which returns to the studio) only once the store reports success.
    void importProjectPackage(const QString& path);
    void handleToastAction(ToastAction action);

    QWidget* settingsPanel() const { return m_settingsPanel; }
    PdfPreviewOverlay* previewOverlay() const { return m_preview; }
    QWidget* projectOpenDialog() const { return m_projectOpenDialog; }
    QWidget* cvAddDialog() const { return m_cvAddDialog; }
    QWidget* exportSheetPanel() const { return m_exportSheet; }
    QWidget* titlePanel() const { return m_titlePanel; }
    QWidget* vaultPanel() const { return m_vaultPanel; }
    QWidget* backupReminderPanel() const { return m_backupReminder; }
    QMessageBox* destructiveAlert() const { return m_alert; }

private:
    void syncSettingsPanel();
    void syncPreview();
    void syncProjectOpenDialog();
    void syncCvAddDialog();
    void syncInsetPanels();
    void presentVaultPanel(const QList<ReusableArtworkAsset>& assets);
    void syncBackupReminder();
    void syncDestructiveAlert();
    void openImportPicker();
    void dismiss(QPointer<QWidget>& panel);
    QWidget* placeholderPanel(const QString& titleKey, std::function<void()> onClose);
    QWidget* buildProjectOpenList();
    QWidget* buildCvAddContent(bool isReuse);

    RootTabView& m_root;
    AppStore& m_store;
    QPointer<QWidget> m_settingsPanel;
    QPointer<PdfPreviewOverlay> m_preview;
    QPointer<QWidget> m_projectOpenDialog;
    QPointer<QWidget> m_cvAddDialog;
    std::optional<CVAddDialogMode> m_cvAddMode;
    QPointer<QWidget> m_exportSheet;
    QPointer<QWidget> m_titlePanel;
    std::optional<std::pair<SaveSection, bool>> m_titlePanelKey;
    QPointer<QWidget> m_vaultPanel;
    bool m_isLoadingVault = false;
    QPointer<QWidget> m_backupReminder;
    QPointer<QMessageBox> m_alert;
};

}  // namespace quorvane
