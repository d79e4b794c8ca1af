/*
 * Builds and paints the more-menu's capsule rows and the rounded card around them. A caller fills
 * a pill from left to right: the label first, then a chevron or check mark, which a stretch pushes
 * to the far edge. Each symbol label goes into `m_icons` with its name and colour, and one refresh
 * turns that list into tinted pixmaps, on every addition and again after a palette change.
 * Backgrounds need no such list, as painting asks for the current surface colours each time.
 */
#include "ui/settings/MoreMenuRows.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvane {

MoreMenuSurfaceColors MoreMenuSurfaceColors::current()
{
    const bool dark = AppPalette::appearance() == Appearance::dark;
    return {dark ? QColor::fromRgbF(0.12f, 0.11f, 0.10f) : QColor::fromRgbF(0.93f, 0.91f, 0.87f),
            dark ? QColor::fromRgbF(0.17f, 0.16f, 0.14f) : QColor::fromRgbF(0.89f, 0.86f, 0.81f),
            AppPalette::color(AppPalette::Role::border, dark ? 0.95 : 0.85)};
}

// --- MenuPill

MenuPill::MenuPill(Colors colors, QWidget* parent) : QAbstractButton(parent), m_colors(colors)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyClickCursor(this);
    m_content = new QHBoxLayout(this);
    m_content->setContentsMargins(16, 10, 16, 10);
    m_content->setSpacing(8);
}

// An invalid `color`, the default, is stored as it is and resolved at each icon refresh, so the
// symbol follows the appearance; a valid one is used as given.
QLabel* MenuPill::addRowLabel(const QString& icon, const QString& title, const QColor& color)
{
    auto* symbol = new PlainLabel(this);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icons.append({symbol, {icon, color}});
    m_content->addWidget(symbol);
    auto* text = new PlainLabel(title, this);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setFont(kitFont(15));
    if (color.isValid())
        setTextColor(text, color);
    else
        setTextRole(text, AppPalette::Role::textPrimary);
    m_content->addWidget(text);
    // Keeps a name that is already set, so in a pill with two labels the first title is the one
    // announced.
    setAccessibleName(accessibleName().isEmpty() ? title : accessibleName());
    refreshIcons();
    return text;
}

void MenuPill::addChevron()
{
    addStretch();
    auto* chevron = new PlainLabel(this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icons.append({chevron, {QStringLiteral("chevron.right"), QColor()}});
    // Has to be set before the refresh below, which reads it to pick the secondary text colour.
    chevron->setProperty("secondary", true);
    m_content->addWidget(chevron);
    refreshIcons();
}

void MenuPill::addStretch()
{
    m_content->addStretch(1);
}

// The mark and its stretch are made on the first call, even when `shown` is false; later calls
// only switch visibility and checked state.
void MenuPill::setCheckMark(bool shown)
{
    if (!m_check) {
        addStretch();
        m_check = new PlainLabel(this);
        m_check->setObjectName(QStringLiteral("checkmark"));
        m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icons.append({m_check, {QStringLiteral("checkmark"), QColor()}});
        m_content->addWidget(m_check);
        refreshIcons();
    }
    m_check->setVisible(shown);
    // Has to precede `setChecked`, which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(shown);
}

void MenuPill::refreshIcons()
{
    for (const auto& [label, symbol] : std::as_const(m_icons)) {
        QColor color = symbol.second;
        if (!color.isValid())
            color = label->property("secondary").toBool() ? AppPalette::textSecondary() : AppPalette::textPrimary();
        label->setPixmap(tintedIcon(symbol.first, color, 12, devicePixelRatioF()));
    }
}

void MenuPill::changeEvent(QEvent* event)
{
    // The pixmaps carry the tint they were made with, so a new palette reaches them only by
    // rendering them again.
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QAbstractButton::changeEvent(event);
}

QSize MenuPill::sizeHint() const
{
    const QSize inner = m_content->sizeHint();
    // The layout's hint already includes the 10 px margins above and below: content 18 px tall
    // gives 38, raised to 40, and content 24 px tall gives 44.
    return {inner.width(), std::max(inner.height(), 40)};
}

void MenuPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Half the height as radius makes the ends round: a 40 px pill has a 39 px box and a radius of
    // 19.5.
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const MoreMenuSurfaceColors colors = MoreMenuSurfaceColors::current();
    const bool secondary = m_colors == Colors::secondary;
    p.fillPath(path, secondary ? AppPalette::secondaryButtonBackground() : colors.fill);
    p.strokePath(path, QPen(secondary ? AppPalette::secondaryButtonBorder() : colors.border, 0.6));
    if (hasFocus()) {
        p.setPen(QPen(AppPalette::color(AppPalette::Role::accent, 0.55), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

// --- PanelCard

PanelCard::PanelCard(const QString& title, QWidget* parent) : QFrame(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    if (!title.isEmpty()) {
        auto* heading = new PlainLabel(title, this);
        heading->setObjectName(QStringLiteral("panelCard.title"));
        heading->setFont(kitFont(13, QFont::DemiBold));
        setTextRole(heading, AppPalette::Role::textSecondary);
        heading->setContentsMargins(6, 0, 0, 0);
        column->addWidget(heading);
    }
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    column->addLayout(m_content);
}

void PanelCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const MoreMenuSurfaceColors colors = MoreMenuSurfaceColors::current();
    paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), colors.fill, QPen(colors.border, 0.6), 22);
}

}  // namespace quorvane
