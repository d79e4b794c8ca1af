#pragma once

// The artwork sheet (a large picture, the quick summary of the artwork's field groups, a
// side panel with the inline editor, a full-screen picture) and the new-artwork wizard.
// The artworks screen declares both; the desktop workspace does not open them.

#include "ui/artwork/ArtworkInlineEditorState.h"
#include "ui/kit/Wizard.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QImage;
class QLabel;
class QMenu;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class AutosaveBadge;
class CoverThumbSource;
class IconButton;
class KitButton;
class ArtworkInlineEditor;

// The artwork's cover thumbnail at `maxPixel`, fitted or filling, on a background colour.
class ArtworkSheetHeroPreview : public QWidget {
    Q_OBJECT

public:
    enum class ContentMode { fit, fill };
    ArtworkSheetHeroPreview(AppStore& store, const Artwork& artwork, int maxPixel, ContentMode contentMode,
                            QColor backgroundColor, QColor imageBackgroundColor,
                            std::optional<QString> matchedID = std::nullopt, QWidget* parent = nullptr);

    void setArtwork(const Artwork& artwork);
    const QImage& image() const;
    // The picture takes part in the move between hero and full screen only with an id.
    std::optional<QString> matchedID() const { return m_matchedID; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CoverThumbSource* m_thumb;
    ContentMode m_contentMode;
    QColor m_background;
    QColor m_imageBackground;
    std::optional<QString> m_matchedID;
};

// The read-only rows of the artwork's groups; a click asks to edit the row's group.
class ArtworkQuickSummaryList : public QWidget {
    Q_OBJECT

public:
    ArtworkQuickSummaryList(AppStore& store, const Artwork& artwork, UnitSystem unit, ArtworkLayoutMode layoutMode,
                            std::function<void(ArtworkQuickEditTarget)> onTapRow, QWidget* parent = nullptr);

    void setArtwork(const Artwork& artwork, UnitSystem unit, ArtworkLayoutMode layoutMode);
    // The text trimmed of white space and line breaks, or an em dash when nothing is left.
    static QString displayValue(const QString& text);
    // Height, width and depth that are not empty, joined by " x ", then the unit; or a dash.
    static QString dimensionsText(const Artwork& artwork, UnitSystem unit);
    QAbstractButton* row(ArtworkQuickEditTarget target) const;

private:
    void refresh();

    const AppStore& m_store;
    Artwork m_artwork;
    UnitSystem m_unit;
    ArtworkLayoutMode m_layoutMode;
    std::function<void(ArtworkQuickEditTarget)> m_onTapRow;
    QHash<ArtworkQuickEditTarget, QAbstractButton*> m_rows;
    QWidget* m_gap;
};

// The side panel of the sheet: the inline editor, scrolling while no field is edited and
// centred while one is.
class ArtworkInlineSidePanel : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void(const std::optional<QString>&)> onActiveFieldChange;
        std::function<void(const std::function<void(Artwork&)>&)> onUpdateArtwork;
        std::function<void()> onFinalizeDimensions;
    };
    ArtworkInlineSidePanel(AppStore& store, const Artwork& artwork, UnitSystem unit, ArtworkLayoutMode layoutMode,
                           ArtworkQuickEditTarget target, Callbacks callbacks, QWidget* parent = nullptr);

    void setArtwork(const Artwork& artwork);
    void setCollapseEditorToken(int token);
    ArtworkQuickEditTarget target() const { return m_target; }
    std::optional<QString> activeFieldID() const { return m_activeFieldID; }
    ArtworkInlineEditor* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildEditor();

    AppStore& m_store;
    Artwork m_artwork;
    UnitSystem m_unit;
    ArtworkLayoutMode m_layoutMode;
    ArtworkQuickEditTarget m_target;
    Callbacks m_callbacks;
    std::optional<QString> m_activeFieldID;
    int m_collapseToken = 0;
    QVBoxLayout* m_column;
    QWidget* m_holder = nullptr;
    ArtworkInlineEditor* m_editor = nullptr;
};

// The sheet that edits one artwork.
class ArtworkBoardEditorSheet : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const std::function<void(Artwork&)>&)> onUpdateArtwork;
        std::function<void()> onFinalizeDimensions;
        std::function<void()> onDeleteArtwork;
        std::function<void()> dismiss;
    };
    ArtworkBoardEditorSheet(AppStore& store, const Artwork& artwork, int position, UnitSystem unit,
                            ArtworkLayoutMode layoutMode, Callbacks callbacks, QWidget* parent = nullptr);

    // The presenter hands in the artwork's current value.
    void setArtwork(const Artwork& artwork, int position, UnitSystem unit, ArtworkLayoutMode layoutMode);

    std::optional<ArtworkQuickEditTarget> sideEditorTarget() const { return m_sideEditorTarget; }
    std::optional<QString> activeInlineFieldID() const { return m_activeInlineFieldID; }
    int collapseInlineEditorToken() const { return m_collapseInlineEditorToken; }
    bool showsImageFullscreen() const { return m_showImageFullscreen; }
    bool showsOversizedImagesPopover() const { return m_showOversizedImagesPopover; }
    QString title() const;
    QSize sizeHint() const override { return {640, 760}; }

    // What the controls do (also for tests).
    void openSideEditor(ArtworkQuickEditTarget target);
    void back();
    void setImageFullscreen(bool shown);
    void requestReplace();
    void requestDelete();
    void setOversizedImagesPopoverShown(bool shown);
    QMenu* menu() const { return m_menu; }
    QMessageBox* deleteConfirmation() const;
    ArtworkInlineSidePanel* sidePanel() const { return m_sidePanel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layoutLayers();

    AppStore& m_store;
    Artwork m_artwork;
    int m_position;
    UnitSystem m_unit;
    ArtworkLayoutMode m_layoutMode;
    Callbacks m_callbacks;

    bool m_showImageFullscreen = false;
    std::optional<ArtworkQuickEditTarget> m_sideEditorTarget;
    std::optional<QString> m_activeInlineFieldID;
    int m_collapseInlineEditorToken = 0;
    bool m_showOversizedImagesPopover = false;

    QWidget* m_bar;
    IconButton* m_back;
    AutosaveBadge* m_badge;
    QLabel* m_title;
    IconButton* m_menuButton;
    KitButton* m_ok;
    QMenu* m_menu;
    QWidget* m_main;
    QAbstractButton* m_heroButton = nullptr;
    ArtworkSheetHeroPreview* m_hero;
    ArtworkQuickSummaryList* m_summary;
    ArtworkInlineSidePanel* m_sidePanel = nullptr;
    QWidget* m_fullscreen = nullptr;
    ArtworkSheetHeroPreview* m_fullscreenImage = nullptr;
    QWidget* m_oversized = nullptr;
    QPointer<QMessageBox> m_deleteConfirm;
};

// The wizard's input.
struct ArtworkWizardPayload {
    Artwork artwork;
    UnitSystem unit = UnitSystem::cm;
    ArtworkLayoutMode layoutMode = ArtworkLayoutMode::artwork;
};

// The metadata of one artwork, one field per page, through the kit's wizard.
class ArtworkWizardSheet : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const WizardValues&)> onSubmit;
        std::function<void(const WizardValues&)> onDraftChange;
        std::function<void(const WizardValues&)> onCancel;
    };
    ArtworkWizardSheet(AppStore& store, ArtworkWizardPayload payload, const WizardValues& values, Callbacks callbacks,
                       QWidget* parent = nullptr);

    // The pages as they stand now (labels in the interface language, the year placeholder
    // from today's date).
    static QList<WizardStep> steps(const AppStore& store, const ArtworkWizardPayload& payload);
    WizardFlowView* wizard() const { return m_wizard; }

private:
    WizardFlowView* m_wizard;
};

}  // namespace quorvane
