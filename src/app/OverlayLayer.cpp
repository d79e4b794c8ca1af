#include "app/OverlayLayer.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace quorvane {

namespace {

// One presented panel with the backdrop under it; fills the layer.
class OverlayEntry : public QWidget {
public:
    OverlayEntry(QWidget* parent, QWidget* panel, int z, QColor backdrop, std::function<void()> onClick,
                 std::function<QRect(QSize)> placed)
        : QWidget(parent)
        , panel(panel)
        , z(z)
        , backdrop(backdrop)
        , onClick(std::move(onClick))
        , placed(std::move(placed))
    {
        panel->setParent(this);
        panel->show();
    }

    QWidget* panel;
    const int z;
    QPointer<QWidget> opener = QApplication::focusWidget();  // had the focus when the panel came

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (backdrop.alpha() > 0)
            QPainter(this).fillRect(rect(), backdrop);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();  // nothing below the backdrop receives it
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        if (onClick && rect().contains(e->position().toPoint()))
            onClick();
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (placed)
            panel->setGeometry(placed(size()));
    }

private:
    QColor backdrop;
    std::function<void()> onClick;
    std::function<QRect(QSize)> placed;
};

QList<OverlayEntry*> entries(const QWidget* layer)
{
    QList<OverlayEntry*> list;
    for (QObject* child : layer->children()) {
        if (auto* e = dynamic_cast<OverlayEntry*>(child))
            list.append(e);
    }
    return list;
}

}  // namespace

OverlayLayer::OverlayLayer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overlay.layer"));
    hide();
}

void OverlayLayer::present(QWidget* panel, int z, QColor backdrop, std::function<void()> onBackdropClick,
                           std::function<QRect(QSize)> placed)
{
    auto* entry = new OverlayEntry(this, panel, z, backdrop, std::move(onBackdropClick), std::move(placed));
    entry->setGeometry(rect());
    entry->show();
    restack();
    updateVisibility();
}

void OverlayLayer::dismiss(QWidget* panel)
{
    for (OverlayEntry* e : entries(this)) {
        if (e->panel == panel) {
            // The focus goes back to where it was; hiding the panel with the focus inside
            // would hand it on as if Tab had been pressed.
            QWidget* focus = QApplication::focusWidget();
            if (focus && e->isAncestorOf(focus)) {
                if (e->opener && e->opener->isVisible() && !e->isAncestorOf(e->opener))
                    e->opener->setFocus(Qt::OtherFocusReason);
                else
                    focus->clearFocus();
            }
            e->hide();
            e->setParent(nullptr);
            e->deleteLater();
        }
    }
    updateVisibility();
}

int OverlayLayer::layerCount() const
{
    return int(entries(this).size());
}

void OverlayLayer::resizeEvent(QResizeEvent*)
{
    for (OverlayEntry* e : entries(this))
        e->setGeometry(rect());
}

void OverlayLayer::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->removed())
        updateVisibility();
}

void OverlayLayer::restack()
{
    QList<OverlayEntry*> list = entries(this);
    // Stable: among equal z the later presented stays above.
    std::stable_sort(list.begin(), list.end(), [](OverlayEntry* a, OverlayEntry* b) { return a->z < b->z; });
    for (OverlayEntry* e : list)
        e->raise();
}

void OverlayLayer::updateVisibility()
{
    const bool any = !entries(this).isEmpty();
    setVisible(any);
    if (any)
        raise();
}

}  // namespace quorvane
