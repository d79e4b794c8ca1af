/*
 * Paints a button with a title and a chevron, either hugging its title or filling the available
 * width. The size hints, the title area and the painting share the same paddings and font, so a
 * change to one must be matched in the others. Subclasses supply the text and what a click does.
 */
#include "ui/kit/SelectorTrigger.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PressFeedback.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvane {

namespace {

constexpr qreal kHPadding = 10;
constexpr qreal kVPadding = 8;
constexpr qreal kSpacing = 8;
constexpr int kChevronSize = 12;

QFont titleFont()
{
    return kitFont(15, QFont::DemiBold);
}

}  // namespace

SelectorTrigger::SelectorTrigger(const QString& title, bool contentFit, QWidget* parent)
    : QAbstractButton(parent), m_contentFit(!contentFit)
{
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    applyClickCursor(this);
    setContentFit(contentFit);
}

void SelectorTrigger::setContentFit(bool contentFit)
{
    if (contentFit == m_contentFit)
        return;
    m_contentFit = contentFit;
    setSizePolicy(contentFit ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void SelectorTrigger::setLabelRole(AppPalette::Role role)
{
    m_labelRole = role;
    update();
}

QSize SelectorTrigger::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    // A title 80 wide gives 20 + 80 + 8 + 12 = 120; a line height of 18 gives 16 + 18 = 34.
    const qreal width = kHPadding * 2 + fm.horizontalAdvance(text()) + kSpacing + kChevronSize;
    const qreal height = kVPadding * 2 + qMax<qreal>(fm.height(), kChevronSize);
    return {qCeil(width), qCeil(height)};
}

QSize SelectorTrigger::minimumSizeHint() const
{
    if (m_contentFit)
        return sizeHint();
    // Filling the width: the title may shrink to an ellipsis.
    const QFontMetricsF fm(titleFont());
    return {qCeil(kHPadding * 2 + fm.horizontalAdvance(QStringLiteral("M\u2026")) + kSpacing + kChevronSize),
            sizeHint().height()};
}

QRectF SelectorTrigger::titleRect() const
{
    // The inverse of sizeHint(): a width of 120 leaves 80 for the title. Below 40 nothing is left,
    // and the width stays at 0 instead of turning negative.
    return QRectF(kHPadding, 0, qMax<qreal>(0, width() - kHPadding * 2 - kSpacing - kChevronSize), height());
}

QString SelectorTrigger::shownTitle() const
{
    // Half a pixel of slack keeps rounding from putting an ellipsis on a title that just fits.
    return QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRect().width() + 0.5);
}

void SelectorTrigger::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the 1-pixel border on pixel centres, so it is drawn
    // sharp and not clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedCard(painter, box, AppPalette::cardBackground(),
                     QPen(hasFocus() ? AppPalette::accent() : AppPalette::cardBorder(), 1), 10);

    const QString title = shownTitle();
    const QFontMetricsF fm(titleFont());
    painter.setFont(titleFont());
    painter.setPen(AppPalette::color(m_labelRole));
    const QRectF textRect = titleRect();
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, title);

    // The chevron follows the title when hugging, else it sits at the trailing edge.
    const qreal chevronX = m_contentFit ? kHPadding + qMin(fm.horizontalAdvance(title), textRect.width()) + kSpacing
                                        : width() - kHPadding - kChevronSize;
    // Centred vertically: at height 34 the icon starts at y = 11.
    painter.drawPixmap(QPointF(chevronX, (height() - kChevronSize) / 2.0),
                       tintedIcon(QStringLiteral("chevron.down"), AppPalette::textSecondary(), kChevronSize,
                                  devicePixelRatioF()));
}

}  // namespace quorvane
