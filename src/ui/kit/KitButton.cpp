/*
 * Draws a push button whose label may be led by a symbol or, while busy, by a spinner in the same
 * slot. The setters store state, then request a new layout if the width may change and a repaint.
 * Size hints and painting share the same constants, font and symbol-only test, so what is measured
 * matches what is drawn. The spinner is a child widget, which painting only colours and places.
 */
#include "ui/kit/KitButton.h"

#include "ui/kit/ControlPieces.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PressFeedback.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

namespace {

constexpr int kHeight = 34;
constexpr int kPadding = 14;
constexpr int kSymbolSize = 13;
constexpr int kSymbolSpacing = 5;

QFont buttonFont()
{
    return kitFont(15, QFont::DemiBold);
}

}  // namespace

KitButton::KitButton(const QString& title, Style style, QWidget* parent) : QAbstractButton(parent), m_style(style)
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyClickCursor(this);
    applyPressBounce(this);
}

void KitButton::setTint(AppPalette::Role role)
{
    m_tint = role;
    update();
}

void KitButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void KitButton::setBusy(bool busy)
{
    if (busy == isBusy())
        return;
    // Created on the first busy call, so a button that is never busy has no spinner.
    if (!m_spinner) {
        m_spinner = new Spinner(kSymbolSize, AppPalette::Role::accent, this);
        // Clicks on the spinner must still reach the button beneath it.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_spinner->setVisible(busy);
    // Each change of busy state clears the last fraction, so a caller sets progress after
    // setBusy(true), not before.
    m_spinner->setProgress(std::nullopt);
    updateGeometry();
    update();
}

void KitButton::setProgress(std::optional<double> fraction)
{
    if (m_spinner)
        m_spinner->setProgress(fraction);
}

bool KitButton::isBusy() const
{
    // isHidden() rather than isVisible(): a busy button inside a window not yet shown must still
    // count as busy when it is measured.
    return m_spinner && !m_spinner->isHidden();
}

QColor KitButton::ink() const
{
    switch (m_style) {
    case Style::prominent:
        return AppPalette::labelOn(AppPalette::color(m_tint));
    case Style::plain:
        return AppPalette::textPrimary();
    case Style::bordered:
        break;
    }
    return AppPalette::secondaryButtonText();
}

void KitButton::setTitleShown(bool shown)
{
    if (shown == m_titleShown)
        return;
    m_titleShown = shown;
    updateGeometry();
    update();
}

int KitButton::titledWidth() const
{
    const qreal symbol = hasLeadingItem() ? kSymbolSize + kSymbolSpacing : 0;
    // Rounded up so a fraction of a pixel never elides the title: with a symbol and a 60.3 wide
    // title, 28 + 18 + 60.3 gives 107.
    return qCeil(2 * kPadding + symbol + QFontMetricsF(buttonFont()).horizontalAdvance(text()));
}

int KitButton::symbolOnlyWidth() const
{
    return 2 * kPadding + kSymbolSize;
}

QSize KitButton::sizeHint() const
{
    return {symbolOnly() ? symbolOnlyWidth() : titledWidth(), kHeight};
}

QSize KitButton::minimumSizeHint() const
{
    // Under any other horizontal policy a layout may squeeze the button down to its padding, and
    // paintEvent() elides the title.
    return sizePolicy().horizontalPolicy() == QSizePolicy::Fixed ? sizeHint() : QSize(2 * kPadding, kHeight);
}

void KitButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        applyClickCursor(this, isEnabled());
    QAbstractButton::changeEvent(event);
}

void KitButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The half-pixel inset centres the 1 wide border on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    if (m_style == Style::prominent) {
        painter.fillPath(path, AppPalette::color(m_tint));
    } else if (m_style == Style::bordered) {
        painter.fillPath(path, AppPalette::secondaryButtonBackground());
        painter.strokePath(path, QPen(AppPalette::secondaryButtonBorder(), 1));
    }
    const QColor ink = this->ink();

    const QFontMetricsF fm(buttonFont());
    const bool alone = symbolOnly();
    // The gap counts only when a title follows; alone, a 41 wide button puts its 13 wide symbol at
    // x = 14.
    const qreal symbol = !hasLeadingItem() ? 0 : alone ? kSymbolSize : kSymbolSize + kSymbolSpacing;
    const QString title = alone ? QString() : fm.elidedText(text(), Qt::ElideRight, width() - 2 * kPadding - symbol);
    const qreal contentWidth = symbol + fm.horizontalAdvance(title);
    qreal x = (width() - contentWidth) / 2;
    if (isBusy()) {
        m_spinner->setColor(ink);
        m_spinner->move(qRound(x), (height() - kSymbolSize) / 2);
        x += symbol;
    } else if (!m_symbol.isEmpty()) {
        painter.drawPixmap(QPointF(x, (height() - kSymbolSize) / 2.0),
                           tintedIcon(m_symbol, ink, kSymbolSize, devicePixelRatioF()));
        x += symbol;
    }
    painter.setFont(buttonFont());
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

}  // namespace quorvane
