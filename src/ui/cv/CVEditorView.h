#pragma once

// The CV tab: the baseline bar, the main area (the entry wizard in place, the sections
// overview or one expanded section, or the empty state), the JSON file picker and the
// web CV import panel. It owns the editor's states (the field edited inline through its
// CVInlineEditorState); entries change only through the store. The operations live in
// CVEditorView.cpp, the widgets that follow the state in CVEditorViewWidgets.cpp.

#include "ui/cv/CVInlineEditorState.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/PanelFocus.h"
#include "ui/kit/Wizard.h"
#include "webcv/WebCVImportSession.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class CVEditorViewModel;
class CVEntryRow;
class CVImportCard;
class CVSectionTile;
class Delay;
class DesktopDocumentEmptyState;
class KitButton;
class PaintedButton;
class RoleLabel;
class WebCVBackgroundPlanning;
class WebCVImportSheet;
class WebCVJSONFilePicker;

class CVEditorView : public QWidget {
    Q_OBJECT

public:
    // `reader` reads a picked file off the main thread (tests hold it); empty: the real file.
    explicit CVEditorView(AppStore& store, QWidget* parent = nullptr, WebCVFileReader reader = {});
    ~CVEditorView() override;

    AppStore& store() const { return m_store; }
    CVEditorViewModel& viewModel() const { return *m_viewModel; }
    WebCVImportSession& importSession() const { return *m_importSession; }

    // --- State, read by the pieces and by tests.
    bool hasAnyEntries() const;
    bool shouldShowEmptyState() const;
    bool isSectionOverviewVisible() const;
    bool isEditingInProgress() const;
    bool isImportDisabled() const;
    const std::optional<CVSectionKey>& expandedSectionID() const { return m_expandedSectionID; }
    bool isFocusedLayerVisible() const { return m_isFocusedLayerVisible; }
    const std::optional<InlineEditingTarget>& inlineEditingTarget() const { return m_inline.target(); }
    const CVEntry& inlineEditingValues() const { return m_inline.draft(); }
    const std::optional<QString>& inlineFocusedFieldKey() const { return m_inline.focusedFieldKey(); }
    const std::optional<QString>& hoveredReadonlyFieldKey() const { return m_hoveredReadonlyFieldKey; }
    const std::optional<CVRowTarget>& pendingDeleteTarget() const { return m_pendingDeleteTarget; }
    const std::optional<CVWizardPayload>& activeDesktopWizardPayload() const { return m_activeDesktopWizardPayload; }
    const std::optional<QString>& movingRowKey() const { return m_movingRowKey; }
    bool movingRowLifted() const { return m_movingRowLifted; }
    bool movingRowSettling() const { return m_movingRowSettling; }
    bool hasDismissedEmptyState() const { return m_hasDismissedEmptyState; }
    bool showJSONImport() const { return m_showJSONImport; }
    bool showLongHelpPopover() const { return m_showLongHelpPopover; }
    WizardFlowView* wizard() const { return m_wizard; }
    WebCVImportSheet* importSheet() const { return m_importSheet; }
    QWidget* longHelpPopover() const { return m_popover; }

    // --- Operations of the editor.
    void finishInlineEditing();
    void beginInlineEditing(CVSectionKey section, qint64 index, const QString& fieldID, const CVEntry& entry);
    void focusInlineField(CVSectionKey section, qint64 index, const QString& fieldID);
    QString inlineValue(const QString& fieldID, const CVEntry& entry) const { return m_inline.value(fieldID, entry); }
    void setInlineValue(const QString& fieldID, const QString& text, const CVEntry& entry)
    {
        m_inline.write(fieldID, text, entry);
    }
    void setInlineFocusedFieldKey(const std::optional<QString>& key);
    void setHoveredField(const QString& key, bool hovering);
    void startEntryMove(CVSectionKey section, qint64 index, qint64 itemsCount, const CVEntry& entry, qint64 offset);
    void requestEntryDeletion(CVSectionKey section, qint64 index);
    void confirmEntryDeletion(CVSectionKey section, qint64 index);
    void cancelEntryDeletion();
    void openAddEntryWizard(CVSectionKey section);
    void openWizard(const CVWizardPayload& payload);
    void submitWizard(const CVEntry& values);
    void cancelWizard();
    void expandSection(CVSectionKey section);
    void tapSectionTile(CVSectionKey section);
    void navigateBack();
    void detachSharedCV();
    void showLongHelp();
    void setShowLongHelpPopover(bool show);
    void startWebCVImport();
    void dismissEmptyState();
    void closeImportPanel();
    // The picker's outcome: a path, nothing (cancelled), or a failure.
    void handlePickerResult(bool success, const std::optional<QString>& path);

    // A move's store call is still ahead: rows take no inline edit or deletion meanwhile.
    bool isMovePending() const { return m_pendingMoves > 0; }

    // Brings the widgets up to the state now (they follow it on the next turn anyway).
    void refreshNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBar();
    void buildOverview();
    void buildFocused();
    void buildEmpty();
    void buildImportOverlay();
    void scheduleRefresh();
    void refresh();
    void refreshBar();
    void refreshOverview();
    void refreshFocused();
    void refreshEmpty();
    void refreshImportOverlay();
    void refreshWizard();
    void placeImportPanel();
    void setExpandedSectionID(std::optional<CVSectionKey> section);
    void setFocusedLayerVisible(bool visible);
    void setShowJSONImport(bool show);
    void handleProjectChange();
    void startAfresh();
    void commitBeforeCVChange();
    void openDeleteConfirmation();
    void keepFocusOffTheEditor();

    AppStore& m_store;
    std::unique_ptr<WebCVBackgroundPlanning> m_planning;
    WebCVImportSession* m_importSession;
    bool m_showJSONImport = false;
    std::optional<QString> m_jsonImportProjectID;
    CVEditorViewModel* m_viewModel;
    std::optional<CVSectionKey> m_expandedSectionID;
    bool m_isFocusedLayerVisible = false;
    CVInlineEditorState m_inline;
    std::optional<CVRowTarget> m_pendingDeleteTarget;
    bool m_hasDismissedEmptyState = false;
    std::optional<CVWizardPayload> m_activeDesktopWizardPayload;
    QString m_wizardProjectID;
    std::optional<QString> m_hoveredReadonlyFieldKey;
    std::optional<QString> m_movingRowKey;
    bool m_movingRowLifted = false;
    bool m_movingRowSettling = false;
    bool m_showLongHelpPopover = false;
    int m_pendingMoves = 0;
    QList<QPointer<Delay>> m_pendingMoveSteps;
    bool m_hadAnyEntries = false;
    QString m_projectID;
    bool m_refreshQueued = false;

    // Bar.
    QWidget* m_bar = nullptr;
    PaintedButton* m_back = nullptr;
    PaintedButton* m_detach = nullptr;
    PaintedButton* m_badge = nullptr;
    QWidget* m_popover = nullptr;

    // Main area.
    QStackedWidget* m_main = nullptr;
    QWidget* m_wizardPage = nullptr;
    QPointer<WizardFlowView> m_wizard;
    QPointer<QWidget> m_wizardOpener;  // where the keyboard was when the wizard came up
    std::optional<CVWizardPayload> m_wizardShownFor;
    QScrollArea* m_overviewScroll = nullptr;
    QList<CVImportCard*> m_importCards;
    QList<CVSectionTile*> m_tiles;
    QScrollArea* m_focusedScroll = nullptr;
    RoleLabel* m_focusedTitle = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QHash<QString, CVEntryRow*> m_rows;
    PaintedButton* m_addEntry = nullptr;
    QScrollArea* m_emptyScroll = nullptr;
    QWidget* m_emptyColumn = nullptr;
    QWidget* m_introBox = nullptr;
    DesktopDocumentEmptyState* m_emptyState = nullptr;

    // Picker and import panel.
    WebCVJSONFilePicker* m_picker = nullptr;
    QWidget* m_importOverlay = nullptr;
    QWidget* m_importPanel = nullptr;
    WebCVImportSheet* m_importSheet = nullptr;
    PanelFocus m_importFocus;
    QPointer<QMessageBox> m_deleteDialog;
};

}  // namespace quorvane
