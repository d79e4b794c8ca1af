/*
 * Draws a square button from a tinted symbol and an optional circle behind it. The setters only
 * store state and request a repaint; colours given as palette roles are looked up during painting,
 * so a repaint picks up their current values.
 */
#include "ui/kit/IconButton.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PressFeedback.h"

#include <QPainter>

namespace quorvane {

IconButton::IconButton(const QString& symbol, int symbolSize, int frameSize, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_symbolSize(symbolSize), m_frame(frameSize)
{
    setFixedSize(frameSize, frameSize);
    setFocusPolicy(Qt::StrongFocus);
    applyClickCursor(this);
    applyPressBounce(this);
}

void IconButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void IconButton::setSymbolRole(AppPalette::Role role)
{
    m_role = role;
    update();
}

void IconButton::setSymbolColor(const QColor& color)
{
    // Painting prefers the role over the fixed colour, so the role must be cleared for this colour
    // to show.
    m_role.reset();
    m_color = color;
    update();
}

void IconButton::setCircle(AppPalette::Role fill, AppPalette::Role outline)
{
    m_circle = std::make_pair(fill, outline);
    update();
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    if (m_circle) {
        painter.setBrush(AppPalette::color(m_circle->first));
        painter.setPen(QPen(AppPalette::color(m_circle->second), 1));
        // The one-pixel outline is centred on its path, so half a pixel of inset keeps it whole:
        // in a 24 frame it runs from 0.5 to 23.5.
        painter.drawEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QColor ink = m_role ? AppPalette::color(*m_role) : m_color;
    // A 16 symbol in a 24 frame starts at 12 - 8 = 4 on both axes.
    const QPointF topLeft = frame.center() - QPointF(m_symbolSize / 2.0, m_symbolSize / 2.0);
    painter.drawPixmap(topLeft, tintedIcon(m_symbol, ink, m_symbolSize, devicePixelRatioF()));
}

}  // namespace quorvane
