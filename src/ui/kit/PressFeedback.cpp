#include "ui/kit/PressFeedback.h"

#include "ui/kit/Kit.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvane {

namespace {

class PressBounceEffect final : public QGraphicsEffect {
public:
    PressBounceEffect(QWidget* widget, double pressedScale) : m_pressedScale(pressedScale)
    {
        m_animation.setDuration(160);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scale = v.toDouble();
            update();
        });
        widget->installEventFilter(this);
    }

    double scale() const { return m_scale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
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
            setPressed(false);
            break;
        default:
            break;
        }
        return QGraphicsEffect::eventFilter(watched, event);
    }

    void draw(QPainter* painter) override
    {
        if (qFuzzyCompare(m_scale, 1.0)) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF rect(offset, pixmap.deviceIndependentSize());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(rect.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-rect.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    void setPressed(bool pressed)
    {
        const double target = pressed && !reduceMotion() ? m_pressedScale : 1.0;
        m_animation.stop();
        if (reduceMotion() || qFuzzyCompare(target, m_scale)) {
            m_scale = target;
            update();
            return;
        }
        m_animation.setStartValue(m_scale);
        m_animation.setEndValue(target);
        m_animation.start();
    }

    double m_pressedScale;
    double m_scale = 1.0;
    QVariantAnimation m_animation;
};

}  // namespace

void applyPressBounce(QWidget* widget, double scale)
{
    widget->setGraphicsEffect(new PressBounceEffect(widget, scale));
}

void applyClickCursor(QWidget* widget, bool enabled)
{
    // Qt shows a widget's cursor only while the pointer is over it.
    if (enabled)
        widget->setCursor(Qt::PointingHandCursor);
    else
        widget->setCursor(Qt::ArrowCursor);
}

double pressBounceScale(const QWidget* widget)
{
    const auto* effect = dynamic_cast<const PressBounceEffect*>(widget->graphicsEffect());
    return effect ? effect->scale() : 1.0;
}

}  // namespace quorvane
