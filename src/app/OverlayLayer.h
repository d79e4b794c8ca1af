#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace quorvane {

// The layer above the window's content that holds in-window panels, sheets, dialogs,
// previews and toasts. It always has the window's size; each presented panel sits on a
// backdrop of its own that takes the clicks below it; panels are stacked by z-order.
// Invisible (and transparent to the mouse) while nothing is presented.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    explicit OverlayLayer(QWidget* parent = nullptr);

    // Shows `panel` (reparented) above every layer with a lower `z`. A click on the
    // backdrop calls `onBackdropClick` when given. The panel keeps its own geometry
    // inside the layer; `placed` (optional) places it on every resize.
    void present(QWidget* panel, int z, QColor backdrop = Qt::transparent,
                 std::function<void()> onBackdropClick = {}, std::function<QRect(QSize)> placed = {});
    // Removes the panel's layer; the panel itself is deleted later.
    void dismiss(QWidget* panel);
    int layerCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void restack();
    void updateVisibility();
};

}  // namespace quorvane
