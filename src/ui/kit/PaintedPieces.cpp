/*
 * Draws themed labels, card backgrounds, custom-painted buttons and focus rings, with colours
 * taken from AppPalette by role. The labels hold their colour in a style sheet or a tinted pixmap,
 * so they build it once in the constructor and again at each appearanceChanged. The card frame and
 * the focus ring ask the palette while painting and keep no colour. A button leaves its whole look
 * to the function it was given, which can call the two free paint functions at the end.
 */
#include "ui/kit/PaintedPieces.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PressFeedback.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvane {

RoleLabel::RoleLabel(const QString& text, const QFont& font, AppPalette::Role role, QWidget* parent, qreal opacity)
    : PlainLabel(text, parent)
    , m_role(role)
    , m_opacity(opacity)
{
    setFont(font);
    applyColor();
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] { applyColor(); });
}

void RoleLabel::setRole(AppPalette::Role role, qreal opacity)
{
    m_role = role;
    m_opacity = opacity;
    applyColor();
}

void RoleLabel::applyColor()
{
    // A style sheet of its own: the application's style sheet restores palettes on every
    // change of appearance, which would bring back the old colour.
    const QColor c = AppPalette::color(m_role, m_opacity);
    // The channels go in as 0 to 255, the alpha as a fraction from 0 to 1.
    setStyleSheet(QStringLiteral("QLabel { color: rgba(%1, %2, %3, %4); background: transparent; }")
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue())
                      .arg(c.alphaF()));
}

SymbolLabel::SymbolLabel(const QString& symbol, int symbolSize, const QString& text, const QFont& font,
                         AppPalette::Role role, QWidget* parent, bool wraps, int spacing)
    : QWidget(parent)
    , m_icon(new PlainLabel(this))
    , m_text(new RoleLabel(text, font, role, this))
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_role(role)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_icon->setFixedSize(symbolSize, symbolSize);
    m_text->setWordWrap(wraps);
    // Wrapped text takes all the spare width and the icon stays at its top; unwrapped, a stretch
    // after the text takes the spare width and keeps the two together.
    row->addWidget(m_icon, 0, wraps ? Qt::AlignTop : Qt::AlignVCenter);
    row->addWidget(m_text, wraps ? 1 : 0);
    if (!wraps)
        row->addStretch(1);
    applyIcon();
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] { applyIcon(); });
}

void SymbolLabel::applyIcon()
{
    m_icon->setPixmap(tintedIcon(m_symbol, AppPalette::color(m_role), m_symbolSize, devicePixelRatioF()));
}

CardFrame::CardFrame(Look look, QWidget* parent) : QWidget(parent), m_look(look) {}

void CardFrame::setLook(const Look& look)
{
    m_look = look;
    update();
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A pen is centred on its path, so half its width is taken off every side or the widget's edge
    // would clip the border. With a stroke of 1 and a height of 40, the path is 39 high and a
    // capsule's radius 19.5.
    const qreal inset = m_look.strokeWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = m_look.capsule ? r.height() / 2 : m_look.radius;
    // A QPen of width 0 still draws a one-pixel line, so no border needs Qt::NoPen.
    const QPen border = m_look.strokeWidth > 0
                            ? QPen(AppPalette::color(m_look.stroke, m_look.strokeOpacity), m_look.strokeWidth)
                            : QPen(Qt::NoPen);
    paintRoundedCard(p, r, AppPalette::color(m_look.fill, m_look.fillOpacity), border, radius);
}

PaintedButton::PaintedButton(Painter painter, QSize hint, QWidget* parent, bool bounce)
    : QAbstractButton(parent)
    , m_painter(std::move(painter))
    , m_hint(hint)
{
    // Tab reaches the button, but a click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    applyClickCursor(this);
    if (bounce)
        applyPressBounce(this);
}

void PaintedButton::setHint(QSize hint)
{
    m_hint = hint;
    updateGeometry();
}

void PaintedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_painter(p, *this);
}

void PaintedButton::enterEvent(QEnterEvent* event)
{
    // Set before the signal, so that a slot which reads the hover state finds the new one.
    m_hovered = true;
    Q_EMIT hoverChanged(true);
    update();
    QAbstractButton::enterEvent(event);
}

void PaintedButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    Q_EMIT hoverChanged(false);
    update();
    QAbstractButton::leaveEvent(event);
}

// Leaves its brush, pen and antialiasing set on the painter; a caller that draws on must set its
// own.
void paintRoundedCard(QPainter& painter, const QRectF& rect, const QBrush& fill, const QPen& border, qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(border);
    painter.drawRoundedRect(rect, radius, radius);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring shows at full strength even when the caller paints its content faded; restore()
    // brings the caller's opacity back.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppPalette::accent(), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(AppPalette::background(), 1.5));
    const qreal inner = std::max<qreal>(0, radius - 2);
    // The accent line covers 0 to 2 points from the edge. This one, 1.5 wide and centred at 2.75,
    // covers 2 to 3.5, so the two touch without overlapping.
    painter.drawRoundedRect(rect.adjusted(2.75, 2.75, -2.75, -2.75), inner, inner);
    painter.restore();
}

}  // namespace quorvane
