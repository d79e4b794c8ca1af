/*
 * An event filter on the widget turns left-button presses and releases into an animated scale, and
 * each animation step passes through setDrawnScale() to the widget's single graphics effect slot.
 * The effect is created at the first scale other than 1 and removed on the return to 1. A foreign
 * effect in that slot wins: the bounce still keeps its own scale, but nothing is drawn scaled.
 */
#include "ui/kit/PressFeedback.h"

#include "ui/kit/Kit.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace quorvane {

namespace {

// Draws its widget scaled about the centre; a larger widget spills over its neighbours.
class ScaleEffect final : public QGraphicsEffect {
public:
    double scale() const { return m_scale; }
    void setScale(double scale)
    {
        m_scale = scale;
        // boundingRectFor() depends on m_scale, so Qt has to be told of the new area before the
        // repaint.
        updateBoundingRect();
        update();
    }
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        // Never smaller than the widget, so a shrunken drawing still covers the area it leaves
        // free. A 100 x 40 widget at 1.1 needs 110 x 44 about the same centre; at 0.96 it stays
        // 100 x 40.
        const QSizeF size = rect.size() * std::max(m_scale, 1.0);
        return QRectF(rect.center() - QPointF(size.width(), size.height()) / 2, size);
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // Logical size, to match the logical offset: a 200 x 80 pixel pixmap at device ratio 2
        // covers 100 x 40.
        const QRectF rect(offset, pixmap.deviceIndependentSize());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the origin to the centre and back makes the centre the fixed point: at 0.96, a
        // point 50 to its right is drawn 48 to its right.
        painter->translate(rect.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-rect.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_scale = 1.0;
};

// Watches the presses of one widget. The scaling effect exists only while the widget is
// not at rest, so widgets at rest carry no effect (effects do not nest well in Qt).
class PressBounce final : public QObject {
public:
    // The widget is the parent and so owns the filter. The object name is how pressBounceScale()
    // finds it again.
    PressBounce(QWidget* widget, double pressedScale) : QObject(widget), m_widget(widget), m_pressedScale(pressedScale)
    {
        setObjectName(QStringLiteral("quorvane.pressBounce"));
        m_animation.setDuration(160);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { show(v.toDouble()); });
        widget->installEventFilter(this);
    }

    double scale() const { return m_scale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends the second press of a double click as this event instead of a press; without it
        // that press would show no bounce.
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                setPressed(true);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                setPressed(false);
            break;
        case QEvent::Hide:
        case QEvent::EnabledChange:
            // A hidden or disabled widget may never get its release, so it returns to rest at
            // once. The animation stops first, or its next step would scale the widget again.
            m_animation.stop();
            show(1.0);
            break;
        default:
            break;
        }
        // Nothing is consumed; the widget still handles its own clicks.
        return QObject::eventFilter(watched, event);
    }

private:
    void setPressed(bool pressed)
    {
        const double target = pressed && !reduceMotion() ? m_pressedScale : 1.0;
        m_animation.stop();
        if (reduceMotion() || qFuzzyCompare(target, m_scale)) {
            show(target);
            return;
        }
        // Starts from the scale reached so far: a release at 0.98 eases from 0.98 back to 1,
        // without a jump to the fully pressed size.
        m_animation.setStartValue(m_scale);
        m_animation.setEndValue(target);
        m_animation.start();
    }

    void show(double scale)
    {
        m_scale = scale;
        if (m_widget)
            setDrawnScale(m_widget, scale);
    }

    QPointer<QWidget> m_widget;
    double m_pressedScale;
    double m_scale = 1.0;
    QVariantAnimation m_animation;
};

}  // namespace

void applyPressBounce(QWidget* widget, double scale)
{
    // Call it once per widget, since a second call adds another filter that writes to the same
    // slot.
    new PressBounce(widget, scale);
}

void applyClickCursor(QWidget* widget, bool enabled)
{
    // Qt shows a widget's cursor only while the pointer is over it.
    widget->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void setDrawnScale(QWidget* widget, double scale)
{
    auto* effect = dynamic_cast<ScaleEffect*>(widget->graphicsEffect());
    if (qFuzzyCompare(scale, 1.0)) {
        // Clearing the slot also deletes the effect, as the widget owns it.
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        if (widget->graphicsEffect())
            return;
        effect = new ScaleEffect;
        widget->setGraphicsEffect(effect);
    }
    if (!qFuzzyCompare(effect->scale(), scale))
        effect->setScale(scale);
}

double drawnScale(const QWidget* widget)
{
    const auto* effect = dynamic_cast<const ScaleEffect*>(widget->graphicsEffect());
    return effect ? effect->scale() : 1.0;
}

double pressBounceScale(const QWidget* widget)
{
    // Direct children only, so that a bounce on a child widget is not taken for this widget's own.
    const auto* bounce =
        dynamic_cast<const PressBounce*>(widget->findChild<QObject*>(QStringLiteral("quorvane.pressBounce"),
                                                                      Qt::FindDirectChildrenOnly));
    return bounce ? bounce->scale() : 1.0;
}

}  // namespace quorvane
