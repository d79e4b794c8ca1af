/*
 * Supplies the studio screens' small building blocks: text labels, tinted icons, boxes, buttons,
 * the top bar and dividers. The box widget and the button both draw through paintBox, which turns
 * a style into a fill and an outline. A button is sized and painted from the same stored look, so
 * measuring and drawing must count padding, symbols and spacing alike. The painted widgets look up
 * palette colours while painting and repaint when the appearance changes, so a theme switch needs
 * no rebuild.
 */
#include "ui/home/HomeWidgets.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PressFeedback.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QtMath>

namespace quorvane {

QLabel* makeLabel(const QString& text, int size, QFont::Weight weight, AppPalette::Role role, QWidget* parent,
                  double opacity)
{
    auto* label = new PlainLabel(text, parent);
    label->setFont(kitFont(size, weight));
    setTextRole(label, role, opacity);
    // Mouse events pass through to the widget underneath, so a label laid over a button doesn't
    // swallow its clicks.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Shortens the text only for drawing: text() keeps the full string, so a wider label shows more of
// it again on the next paint.
void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

ElidedLabel* makeElidedLabel(const QString& text, int size, QFont::Weight weight, AppPalette::Role role,
                             QWidget* parent, double opacity)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(kitFont(size, weight));
    setTextRole(label, role, opacity);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With the horizontal hint ignored, the layout may make the label narrower than its text, and
    // paintEvent then elides it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

SymbolView::SymbolView(const QString& symbol, AppPalette::Role role, int size, QWidget* parent, double opacity)
    : QWidget(parent)
    , m_role(role)
    , m_size(size)
    , m_opacity(opacity)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSymbol(symbol, role, opacity);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// Swaps the glyph and its tint but leaves the size fixed at construction. The constructor comes
// through here too, so the symbolName property is set from the start.
void SymbolView::setSymbol(const QString& symbol, AppPalette::Role role, double opacity)
{
    m_symbol = symbol;
    m_role = role;
    m_opacity = opacity;
    setProperty("symbolName", symbol);
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, tintedIcon(m_symbol, AppPalette::color(m_role, m_opacity), m_size, devicePixelRatioF()));
}

// Paints fill first and outline second, so the border stays on top. A customFill wins over the
// palette fill, and with neither set only the border is drawn. The save and restore pair on both
// exits hands the caller's painter back unchanged.
void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& style)
{
    painter.save();
    if (!style.border && style.radius <= 0 && !style.capsule) {
        // A plain fill (a rule, a page): no path, so a 1-point rule keeps its line.
        if (style.customFill)
            painter.fillRect(rect, *style.customFill);
        else if (style.fill)
            painter.fillRect(rect, AppPalette::color(*style.fill, style.fillOpacity));
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 wide and centred on the path, so a half-point inset keeps it inside rect.
    // For a 100 by 28 rect the path runs from 0.5 to 99.5 across and the pen covers 0 to 100.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // A capsule ignores style.radius and takes half the inset height: a 28-high rect gives 27 / 2
    // = 13.5.
    const double radius = style.capsule ? box.height() / 2 : style.radius;
    if (radius > 0)
        path.addRoundedRect(box, radius, radius);
    else
        path.addRect(box);
    if (style.customFill)
        painter.fillPath(path, *style.customFill);
    else if (style.fill)
        painter.fillPath(path, AppPalette::color(*style.fill, style.fillOpacity));
    if (style.border) {
        const QColor ink = AppPalette::color(*style.border, style.borderOpacity);
        if (style.bottomRuleOnly) {
            // Measured from rect, not the inset box, so the rule fills the whole last row: for a
            // height of 28 it spans 27 to 28.
            painter.fillRect(QRectF(rect.left(), rect.top() + rect.height() - 1, rect.width(), 1), ink);
        } else {
            painter.setPen(QPen(ink, 1));
            painter.drawPath(path);
        }
    }
    painter.restore();
}

BoxFrame::BoxFrame(const BoxStyle& style, QWidget* parent) : QWidget(parent), m_style(style)
{
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void BoxFrame::setBoxStyle(const BoxStyle& style)
{
    m_style = style;
    update();
}

void BoxFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBox(painter, rect(), m_style);
}

HomeButton::HomeButton(const QString& title, const Look& look, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    applyClickCursor(this);
    setLook(look);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// May be called again to restyle a live button. A positive height wins over minimumHeight, and the
// vertical policy follows the same choice.
void HomeButton::setLook(const Look& look)
{
    m_look = look;
    if (look.height > 0)
        setFixedHeight(look.height);
    else if (look.minimumHeight > 0)
        setMinimumHeight(look.minimumHeight);
    setSizePolicy(look.stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  look.height > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    // The flag keeps repeated calls from applying the bounce to the same button twice.
    if (look.bounce && !m_bounceApplied) {
        applyPressBounce(this);
        m_bounceApplied = true;
    }
    updateGeometry();
    update();
}

// Emits only on a real change, and after the new state is stored, so repeated enter events don't
// notify listeners again.
void HomeButton::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
    Q_EMIT hoverChanged(hovered);
}

void HomeButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void HomeButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void HomeButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        applyClickCursor(this, isEnabled());
    QAbstractButton::changeEvent(event);
}

// With a layout, the children decide the size and only minimumHeight is enforced. Otherwise the
// width is the sum of what paintEvent draws: with padding 12, text 78 wide and one 16-point symbol
// with spacing 6, it is 24 + 78 + 22 = 124.
QSize HomeButton::sizeHint() const
{
    if (layout())
        return layout()->sizeHint().expandedTo(QSize(0, m_look.minimumHeight));
    const QFontMetricsF fm(kitFont(m_look.fontSize, m_look.weight));
    qreal w = 2 * m_look.padding + fm.horizontalAdvance(text());
    for (const QString& s : {m_look.leadingSymbol, m_look.trailingSymbol}) {
        if (!s.isEmpty())
            w += m_look.symbolSize + m_look.spacing;
    }
    const int h = m_look.height > 0 ? m_look.height : std::max(m_look.minimumHeight, qCeil(fm.height()) + 8);
    return {qCeil(w), h};
}

// A stretching button may shrink to its two paddings because its text can be elided; the others
// keep their full hint as the minimum.
QSize HomeButton::minimumSizeHint() const
{
    if (layout())
        return layout()->minimumSize();
    return m_look.stretch ? QSize(2 * m_look.padding, sizeHint().height()) : sizeHint();
}

void HomeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(m_look.disabledOpacity);
    paintBox(painter, rect(), m_look.hasHoverBox && m_hovered ? m_look.hoverBox : m_look.box);
    // A button with a layout paints just its box here; its child widgets draw the content.
    if (layout())
        return;
    const QFont font = kitFont(m_look.fontSize, m_look.weight);
    const QFontMetricsF fm(font);
    const QColor ink = AppPalette::color(m_look.ink);
    const qreal symbol = m_look.symbolSize;
    qreal contentWidth = fm.horizontalAdvance(text());
    if (!m_look.leadingSymbol.isEmpty())
        contentWidth += symbol + m_look.spacing;
    if (!m_look.trailingSymbol.isEmpty())
        contentWidth += symbol + m_look.spacing;
    const qreal available = width() - 2 * m_look.padding;
    // Centred content starts after half the spare room: width 200, padding 12 and content 100
    // leave 176, so x = 12 + 38 = 50. When the content is too wide the spare room is clamped to 0,
    // so it starts at the padding instead of running off the left edge.
    qreal x = m_look.alignLeading ? m_look.padding : m_look.padding + std::max<qreal>(0, (available - contentWidth) / 2);
    const qreal mid = height() / 2.0;
    const qreal dpr = devicePixelRatioF();
    if (!m_look.leadingSymbol.isEmpty()) {
        painter.drawPixmap(QPointF(x, mid - symbol / 2), tintedIcon(m_look.leadingSymbol, ink, int(symbol), dpr));
        x += symbol + m_look.spacing;
    }
    // What remains to the right of x, less the space held back for a trailing symbol, so a long
    // title is elided before it reaches that symbol.
    qreal textRoom = available - (x - m_look.padding);
    if (!m_look.trailingSymbol.isEmpty())
        textRoom -= symbol + m_look.spacing;
    const QString shown = fm.elidedText(text(), Qt::ElideRight, std::max<qreal>(textRoom, 0));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, std::max<qreal>(textRoom, 0), height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    // Advances by the width of the text as shown, so the trailing symbol follows the title
    // directly, elided or not.
    x += fm.horizontalAdvance(shown) + m_look.spacing;
    if (!m_look.trailingSymbol.isEmpty())
        painter.drawPixmap(QPointF(x, mid - symbol / 2), tintedIcon(m_look.trailingSymbol, ink, int(symbol), dpr));
}

HomeButton::Look topBarButtonLook(const QString& symbol)
{
    HomeButton::Look look;
    look.leadingSymbol = symbol;
    look.height = 28;
    look.padding = 0;
    look.alignLeading = true;
    return look;
}

HomeButton* makeTopBarButton(AppStore& store, const QString& symbol, const QString& titleKey, QWidget* parent)
{
    auto* button = new HomeButton(uiText(store, titleKey), topBarButtonLook(symbol), parent);
    // The key is kept instead of the translated title, so each language change looks it up afresh.
    // Using the button as context ends the connection when the button is destroyed.
    QObject::connect(&store, &AppStore::uiLanguageChanged, button, [button, store = &store, titleKey] {
        button->setText(uiText(*store, titleKey));
        button->setAccessibleName(button->text());
        button->updateGeometry();
    });
    return button;
}

// Callers add their widgets to the row, which lives on the inner widget; that one is placed by
// hand in resizeEvent, since the bar itself has no layout.
StudioTopBar::StudioTopBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(40);
    setAutoFillBackground(false);
    m_inner = new QWidget(this);
    m_row = new QHBoxLayout(m_inner);
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setSpacing(8);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void StudioTopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

void StudioTopBar::resizeEvent(QResizeEvent*)
{
    const int w = std::min(width(), 1200);
    // The background spans the full bar while the content is capped at 1200 and centred: a
    // 1600-wide bar puts it at x = 200, and a narrower bar gives it the full width.
    m_inner->setGeometry((width() - w) / 2, 0, w, height());
}

QWidget* makeDivider(QWidget* parent)
{
    auto* rule = new BoxFrame(BoxStyle{AppPalette::Role::border}, parent);
    rule->setFixedHeight(1);
    return rule;
}

}  // namespace quorvane
