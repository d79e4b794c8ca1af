/*
 * Implements a painted text button, slim scroll bars and the showing of a panel over a window. The
 * button's setters store state and ask for a new layout or repaint; sizeHint() and paintEvent()
 * then work from the same measures and must be changed together. The scroll bar colours are fixed
 * into a style sheet when it is applied, while the button looks its role colour up at each paint.
 */
#include "ui/kit/PanelPieces.h"

#include "app/OverlayLayer.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PressFeedback.h"

#include <QPainter>
#include <QScrollBar>
#include <QPointer>

namespace quorvane {

namespace {

constexpr int kSymbolGap = 4;

}  // namespace

PlainTextButton::PlainTextButton(const QString& title, int pixelSize, QFont::Weight weight, QWidget* parent)
    : QAbstractButton(parent)
    , m_pixelSize(pixelSize)
{
    setFont(kitFont(pixelSize, weight));
    setTitle(title);
    setFocusPolicy(Qt::TabFocus);
    applyClickCursor(this);
    applyPressBounce(this);
}

void PlainTextButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void PlainTextButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PlainTextButton::setColorRole(AppPalette::Role role)
{
    m_role = role;
    update();
}

void PlainTextButton::setFixedColor(const QColor& color)
{
    // An empty role makes ink() fall back to m_color; a later setColorRole() takes over again.
    m_role.reset();
    m_color = color;
    update();
}

// The padding lies to the right of the title and belongs to the button, so it widens the clickable
// area without moving the text.
void PlainTextButton::setTrailingPadding(int padding)
{
    m_trailingPadding = padding;
    updateGeometry();
}

QColor PlainTextButton::ink() const
{
    QColor c = m_role ? AppPalette::color(*m_role) : m_color;
    // Scales the alpha instead of replacing it, so a colour that is already translucent fades in
    // proportion: 0.5 becomes 0.225.
    if (!isEnabled())
        c.setAlphaF(c.alphaF() * 0.45);
    return c;
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int width = fm.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += m_pixelSize + kSymbolGap;
    // The 2 extra pixels are one on each side, matching the x = 1 at which paintEvent() starts. At
    // pixel size 13 a symbol adds 13 + 4 = 17, so the title then begins at x = 18.
    return {width + m_trailingPadding + 2, std::max(fm.height(), m_pixelSize) + 6};
}

void PlainTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = ink();
    int x = 1;
    if (!m_symbol.isEmpty()) {
        const QPixmap icon = tintedIcon(m_symbol, color, m_pixelSize, devicePixelRatioF());
        p.drawPixmap(QPointF(x, (height() - m_pixelSize) / 2.0), icon);
        x += m_pixelSize + kSymbolGap;
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRect(x, 0, width() - x - m_trailingPadding, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void applySlimScrollBars(QAbstractScrollArea* area)
{
    // Written into the sheet as #AARRGGBB, which keeps the opacity; in light it comes out as
    // #735d6a7a.
    const QColor handle = AppPalette::color(AppPalette::Role::textSecondary, 0.45);
    const QString sheet = QStringLiteral(
                              "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
                              "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; "
                              "margin: 0 1px; }"
                              "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                              "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                              .arg(handle.name(QColor::HexArgb));
    area->verticalScrollBar()->setStyleSheet(sheet);
}

QScrollArea* makeTransparentScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the viewport would fill itself with the palette's colour and cover the panel
    // behind.
    scroll->viewport()->setAutoFillBackground(false);
    applySlimScrollBars(scroll);
    return scroll;
}

std::function<void()> presentInWindowOverlay(QWidget* anchor, QWidget* panel, int z,
                                             std::function<QRect(QSize)> placed,
                                             std::function<void()> onBackdropClick)
{
    QWidget* window = anchor->window();
    OverlayLayer* layer = window->findChild<OverlayLayer*>();
    // A layer already in the window is reused, so panels presented from different anchors in one
    // window share it.
    if (!layer) {
        layer = new OverlayLayer(window);
        layer->setGeometry(window->rect());
    }
    QColor dim(0, 0, 0);
    // Black shows less over dark content, so the dark appearance gets the stronger dim. It is
    // chosen once, at the time of this call.
    dim.setAlphaF(AppPalette::appearance() == Appearance::dark ? 0.45 : 0.28);
    layer->present(panel, z, dim, std::move(onBackdropClick), std::move(placed));
    layer->raise();
    // The keyboard moves into the panel, not to whatever lies under the backdrop.
    if (panel->focusPolicy() == Qt::NoFocus)
        panel->setFocusPolicy(Qt::StrongFocus);
    panel->setFocus();
    // The returned function may be kept longer than the window or the panel lives. The guarded
    // pointers turn it into a no-op once either has been destroyed.
    QPointer<OverlayLayer> layerRef(layer);
    QPointer<QWidget> panelRef(panel);
    return [layerRef, panelRef] {
        if (layerRef && panelRef)
            layerRef->dismiss(panelRef);
    };
}

}  // namespace quorvane
