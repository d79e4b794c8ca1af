#pragma once

// The desktop grid of artwork cards: adaptive columns, one card widget per artwork kept
// by id (a changed artwork repaints its card only), click and press feedback, reorder by
// drag and drop with the insertion bar, and the hover metadata card. For the keyboard and
// assistive technology the grid is a list of selectable items: one Tab stop, arrows move
// the focus, Space and Return select.

#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksLogic.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QMenu;
class QMimeData;

namespace quorvane {

class AppStore;

class WorksDesktopGridCard : public QWidget {
    Q_OBJECT

public:
    WorksDesktopGridCard(AppStore& store, QWidget* parent = nullptr);

    struct State {
        bool isSelected = false;
        bool isSelectionMode = false;
        bool isDragging = false;
        bool isDropTarget = false;
        double insertionShiftX = 0;
        bool operator==(const State&) const = default;
    };

    // `index` counts from 1 among `count` cards.
    void setArtwork(const Artwork& artwork, int index, int count, ArtworkLayoutMode layout, UnitSystem unit);
    void setState(const State& state);
    const Artwork& artwork() const;
    int index() const { return m_index; }
    // Texts again in the interface language now chosen.
    void retranslate();
    const State& state() const { return m_state; }
    bool isHovering() const { return m_hovering; }
    // The pointer came onto the card or left it, by a mouse event or by the card moving
    // under a still pointer.
    void setPointerOver(bool over);
    // The context menu, or null in selection mode (no menu then).
    QMenu* buildContextMenu();
    CoverThumbSource& thumb() { return *m_thumb; }
    // Paints counted (for tests: an edit repaints one card).
    qint64 paintCount = 0;

    std::function<void(bool)> onHoverChanged;
    std::function<void(bool)> onPressChanged;
    std::function<void()> onTap;
    std::function<void()> onReplaceArtwork;
    std::function<void()> onDeleteArtwork;
    std::function<void()> onDragStart;
    // A key pressed while the card has the focus; true when the grid used it.
    std::function<bool(const QKeyEvent&)> onKey;
    std::function<void()> onFocused;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refreshAccessibility();

    AppStore& m_store;
    CoverThumbSource* m_thumb;
    CoverThumbFrame m_thumbFrame;
    int m_index = 0;
    int m_count = 0;
    ArtworkLayoutMode m_layout = ArtworkLayoutMode::artwork;
    UnitSystem m_unit = UnitSystem::cm;
    State m_state;
    bool m_hovering = false;
    bool m_complete = false;
    std::optional<QPoint> m_pressPos;
    bool m_activationQueued = false;
};

class WorksDesktopGrid : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const Artwork&)> onSelectArtwork;
        std::function<void(const QList<int>& sources, int destination)> onMove;
        std::function<void(const Artwork&)> onReplaceArtwork;
        std::function<void(const Artwork&)> onDeleteArtwork;
    };

    WorksDesktopGrid(AppStore& store, Actions actions, QWidget* parent = nullptr);

    // The artworks in project order. Cards are kept by id; only changed ones repaint.
    void setArtworks(const QList<Artwork>& artworks, ArtworkLayoutMode layout, UnitSystem unit);
    void setSelection(const std::optional<QString>& selectedArtworkID, const QSet<QString>& selectedArtworkIDs);
    void setSelectionMode(bool on);
    void setAllowsReorder(bool allows);
    void setUseInsertionIndicators(bool use);
    void retranslate();

    WorksDesktopGridCard* card(const QString& id) const { return m_cards.value(id); }
    const QStringList& ids() const { return m_ids; }
    const QHash<QString, QRectF>& cardFrames() const { return m_frames; }
    const works::ReorderState& reorderState() const { return m_reorder; }
    const std::optional<QString>& hoveredArtworkID() const { return m_hovered; }
    QWidget* insertionIndicator() const { return m_indicator; }
    QWidget* hoverMetaCard() const { return m_hoverCard; }
    bool isReorderDragActive() const;
    // Adds the card's state to what the owner passed (press, pending overrides).
    bool isCardSelected(const QString& id) const;

    // A reorder drag in two halves, so tests can drive it without a nested event loop:
    // the payload to carry, then the clean-up once the drag ended however it ended.
    QMimeData* beginReorderDrag(const QString& id);
    void endReorderDrag();
    void handleCardHover(const QString& id, bool hovering);

    // The drag preview of an artwork's card: its picture as the card shows it, and its title
    // or position. Null for an unknown id.
    QPixmap dragPreview(const QString& id);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void relayout();
    void refreshStates();
    void refreshOverlays();
    void refreshTabStop();
    void followPointer();
    bool handleCardKey(const QString& id, const QKeyEvent& event);
    void focusCard(const QString& id);
    void handleCardPress(const QString& id, bool pressed);
    void handleCardTap(const QString& id);
    void startDrag(const QString& id);
    bool acceptsReorderPayload(const QMimeData* mime) const;
    std::optional<QString> cardAt(const QPointF& pos) const;
    works::ReorderDropLogic dropLogic();
    std::optional<double> targetWidth(const QString& id) const;
    WorksDesktopGridCard* makeCard(const QString& id);
    const Artwork* artworkById(const QString& id) const;

    AppStore& m_store;
    Actions m_actions;
    QList<Artwork> m_artworks;
    QStringList m_ids;
    ArtworkLayoutMode m_layout = ArtworkLayoutMode::artwork;
    UnitSystem m_unit = UnitSystem::cm;
    std::optional<QString> m_selectedID;
    QSet<QString> m_selectedIDs;
    bool m_selectionMode = false;
    bool m_allowsReorder = true;
    bool m_useInsertion = true;

    QHash<QString, WorksDesktopGridCard*> m_cards;
    works::ReorderState m_reorder;
    std::optional<QString> m_hovered;
    std::optional<QString> m_pressed;
    // The one card that Tab reaches; arrows move the focus from card to card.
    std::optional<QString> m_tabStop;
    int m_columns = 1;
    QHash<QString, bool> m_overrides;
    qint64 m_overrideToken = 0;
    QHash<QString, QRectF> m_frames;
    double m_contentWidth = 0;
    int m_contentHeight = 0;
    std::optional<QString> m_dragOverCard;
    struct ShadowKey {
        QRect geometry;
        bool hovering = false;
        bool dragging = false;
        bool operator==(const ShadowKey&) const = default;
    };
    QHash<QString, ShadowKey> m_shadows;  // what each card's shadow was painted for

    QWidget* m_indicator;
    QWidget* m_hoverCard;
};

}  // namespace quorvane
