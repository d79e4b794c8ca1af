#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quorvane {

// The control that opens a panel over `over`'s window: the one with the focus there, also
// while a dialog of the window holds the keyboard (a panel that comes up as a file dialog
// closes opens for the control the artist used before it).
QWidget* panelOpener(const QWidget* over);

// The layer above the window's content that holds in-window panels, sheets, dialogs,
// previews and toasts. It always has the window's size; each presented panel sits on a
// backdrop of its own that takes the clicks below it; panels are stacked by z-order.
// Invisible (and transparent to the mouse) while nothing is presented.
//
// The topmost panel is modal for the keyboard and for assistive technology too: it takes
// the focus when it comes, Tab cycles inside it, nothing it covers can take the focus or
// fire a shortcut, and what it covers (the content and the panels under it) is hidden
// from the accessibility tree.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget* parent = nullptr);
    ~OverlayLayer() override;

    // Shows `panel` (reparented) above every layer with a lower `z`. A click on the
    // backdrop calls `onBackdropClick` when given. The panel keeps its own geometry
    // inside the layer; `placed` (optional) places it on every resize.
    void present(QWidget* panel, int z, QColor backdrop = Qt::transparent,
                 std::function<void()> onBackdropClick = {}, std::function<QRect(QSize)> placed = {});
    // Removes the panel's layer; the panel itself is deleted later.
    void dismiss(QWidget* panel);
    int layerCount() const;
    // The panel that holds the keyboard (the topmost one), or null.
    QWidget* topPanel() const;
    // The topmost panel's z (the lowest int while none is shown).
    int topZ() const;
    // Keeps `widget`, a sibling of the layer, above every panel (the toasts). While it is
    // shown, Escape is its own: the panels' Escape shortcuts wait.
    void keepAbove(QWidget* widget);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void restack();
    void updateVisibility();
    void updateCover();
    void raiseKeptAbove();
    void keepFocusInside(QWidget* focus);

    QList<QPointer<QWidget>> m_above;
    QList<QPointer<QWidget>> m_leaving;  // dismissed, not yet deleted
    QMetaObject::Connection m_focusWatch;
};

}  // namespace quorvane
