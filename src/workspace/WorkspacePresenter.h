#pragma once

// Everything the workspace window shows over its content, driven by the workspace state
// and the store: the PDF preview, the project open and CV add dialogs, the inset panels
// (WorkspacePanels.h), the toasts, the destructive confirmations, the package importer
// (with the import road), and the PDF exports of the tabs through the save panel.

#include "app/WorkspaceTypes.h"
#include "store/StoreTypes.h"
#include "ui/kit/PdfPreviewOverlay.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class QMessageBox;
class QWidget;

namespace quorvane {

class AppStore;
class RootTabView;
struct ExportFilePayload;
struct InsetPanelSpec;

class WorkspacePresenter : public QObject {
    Q_OBJECT

public:
    // Stacking of the window's overlays (higher is above); the inset panels have theirs.
    static constexpr int previewZ = 50;
    static constexpr int projectOpenDialogZ = 54;
    static constexpr int cvAddDialogZ = 55;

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

    PdfPreviewOverlay* previewOverlay() const { return m_preview; }
    QWidget* projectOpenDialog() const { return m_projectOpenDialog; }
    QWidget* cvAddDialog() const { return m_cvAddDialog; }
    // The inset panel of that name while it is shown.
    QWidget* insetPanel(const QString& name) const { return m_insetPanels.value(name).panel; }
    QMessageBox* destructiveAlert() const { return m_alert; }

private:
    // An inset panel: shown for `key` (none: closed), or its content still being built.
    struct ShownPanel {
        QPointer<QWidget> panel;
        std::optional<QString> key;
        bool building = false;
    };

    void syncPreview();
    // The texts of what is shown over the workspace follow the interface language.
    void followLanguage();
    void syncProjectOpenDialog();
    void syncCvAddDialog();
    void syncInsetPanels();
    void presentInsetPanel(const InsetPanelSpec& spec, QWidget* content);
    void syncDestructiveAlert();
    void openImportPicker();
    void dismiss(QPointer<QWidget>& panel);
    QWidget* buildProjectOpenList();
    QWidget* buildCvAddContent(bool isReuse);
    // The rows of the CV reuse list shown (`reading`: a fresher list is on its way).
    void fillCvReuseList(const QList<ReusableCVAsset>& assets, bool reading);

    RootTabView& m_root;
    AppStore& m_store;
    QPointer<PdfPreviewOverlay> m_preview;
    QPointer<QWidget> m_projectOpenDialog;
    QPointer<QWidget> m_cvAddDialog;
    QPointer<QWidget> m_cvReuseList;
    std::optional<CVAddDialogMode> m_cvAddMode;
    QHash<QString, ShownPanel> m_insetPanels;  // by name
    QPointer<QMessageBox> m_alert;
};

}  // namespace quorvane
