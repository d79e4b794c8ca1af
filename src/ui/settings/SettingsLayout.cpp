/*
 * Lays out and paints the pieces of the settings screen: section cards, their rows, a switch and
 * two text buttons. A section stacks rows inside a framed card; each row puts symbol, title and
 * trailing control on one line with a caption beneath, and draws its own divider. The painted
 * pieces read their colours on each paint, but a row's symbol is a ready-tinted pixmap and is
 * rebuilt when the palette changes.
 */
#include "ui/settings/SettingsLayout.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PressFeedback.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

constexpr int kRowPaddingH = 14;
constexpr int kRowPaddingV = 12;
constexpr int kSymbolFrame = 18;
// The 18 px symbol frame plus the 10 px header spacing, which lines the caption up with the title;
// a change to either has to be made here too.
constexpr int kCaptionInset = 28;

}  // namespace

// --- ElidingLabel

ElidingLabel::ElidingLabel(QWidget* parent) : PlainLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Three ellipses wide instead of the full text, so a layout may squeeze the label below the
    // width of its text, which QLabel's own minimum would prevent.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const
{
    // Worked out from the present width on each call, so a resize needs no extra update, and
    // `text()` keeps the whole string.
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width());
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// --- SettingsSectionCard

SettingsSectionCard::SettingsSectionCard(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_title = new PlainLabel(this);
    QFont font = kitFont(12, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    // The capitals come from the font alone; the label's text and accessible name keep the case
    // they were given.
    font.setCapitalization(QFont::AllUppercase);
    m_title->setFont(font);
    setTextRole(m_title, AppPalette::Role::textSecondary);
    column->addWidget(m_title);
    // The card behind the rows.
    const CardFrame::Look look{AppPalette::Role::surface, 1.0, AppPalette::Role::border, 0.75, 14};
    m_card = new CardFrame(look, this);
    m_rows = new QVBoxLayout(m_card);
    // The rows inside the card's edge: the last one's divider is a line of its own above it,
    // not drawn over the edge.
    const int edge = int(std::ceil(look.strokeWidth));
    // The 0.75 px stroke rounds up to a 1 px inset on each side.
    m_rows->setContentsMargins(edge, edge, edge, edge);
    m_rows->setSpacing(0);
    column->addWidget(m_card);
}

void SettingsSectionCard::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setAccessibleName(title);
}

void SettingsSectionCard::addRow(QWidget* row)
{
    row->setParent(m_card);
    m_rows->addWidget(row);
}

// --- SettingsRow

SettingsRow::SettingsRow(const QString& symbol, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_trailing(trailing)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kRowPaddingH, kRowPaddingV, kRowPaddingH, kRowPaddingV);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    if (!symbol.isEmpty()) {
        m_icon = new PlainLabel(this);
        m_icon->setFixedWidth(kSymbolFrame);
        m_icon->setAlignment(Qt::AlignCenter);
        header->addWidget(m_icon);
        refreshSymbol();
    }
    m_title = new ElidingLabel(this);
    m_title->setFont(kitFont(15, QFont::DemiBold));
    setTextRole(m_title, AppPalette::Role::textPrimary);
    // The title takes the spare width and the trailing control none, so a narrow row shortens the
    // title first.
    header->addWidget(m_title, 1);
    if (trailing) {
        trailing->setParent(this);
        header->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addLayout(header);
    m_caption = new PlainLabel(this);
    m_caption->setFont(kitFont(13));
    m_caption->setWordWrap(true);
    m_caption->setContentsMargins(kCaptionInset, 0, 0, 0);
    setTextRole(m_caption, AppPalette::Role::textSecondary);
    m_caption->hide();
    column->addWidget(m_caption);
}

void SettingsRow::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setAccessibleName(title);
    // Gives access to the whole title when the label shows a shortened one.
    m_title->setToolTip(title);
}

void SettingsRow::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    m_caption->setAccessibleName(caption);
    // An empty caption hides the label, so it takes up neither its own height nor the 6 px gap
    // under the header.
    m_caption->setVisible(!caption.isEmpty());
}

void SettingsRow::refreshSymbol()
{
    if (m_icon)
        m_icon->setPixmap(tintedIcon(m_symbol, AppPalette::textPrimary(), 15, devicePixelRatioF()));
}

void SettingsRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshSymbol();
    QWidget::changeEvent(event);
}

void SettingsRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The divider is inset like the content: in a 300 px row it starts at 14 and runs for 272 px,
    // ending 14 px short of the right edge.
    p.fillRect(QRect(kRowPaddingH, height() - 1, width() - 2 * kRowPaddingH, 1),
               AppPalette::color(AppPalette::Role::border, 0.55));
}

// --- SettingsSwitch

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyClickCursor(this);
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(0, 0, 51, 31).translated((width() - 51) / 2.0, (height() - 31) / 2.0);
    paintRoundedCard(p, track,
                     isChecked() ? AppPalette::accent() : AppPalette::color(AppPalette::Role::textSecondary, 0.32),
                     Qt::NoPen, 15.5);
    // Leaves the 27 px knob a 2 px gap at either end: with the track at 0, checked puts it at 51 -
    // 29 = 22, ending at 49, and unchecked puts it at 2.
    const qreal knobX = isChecked() ? track.right() - 29 : track.left() + 2;
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(knobX, track.top() + 2, 27, 27));
}

// --- AccentTextButton

AccentTextButton::AccentTextButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyClickCursor(this);
    applyPressBounce(this);
}

QSize AccentTextButton::sizeHint() const
{
    // Has to measure with the same font `paintEvent` draws with. The extra 16 px leave 8 on each
    // side of the centred text, so a 60 px title gives a width of 76.
    return {QFontMetrics(kitFont(16, QFont::DemiBold)).horizontalAdvance(text()) + 16, 32};
}

void AccentTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(kitFont(16, QFont::DemiBold));
    p.setPen(AppPalette::accent());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- DestructiveKitButton

DestructiveKitButton::DestructiveKitButton(const QString& title, QWidget* parent)
    : KitButton(title, Style::bordered, parent)
{
}

void DestructiveKitButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill, border and text fade together.
    if (!isEnabled())
        painter.setOpacity(0.45);
    paintRoundedCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                     AppPalette::color(AppPalette::Role::danger, 0.12),
                     QPen(AppPalette::color(AppPalette::Role::danger, 0.35), 1), 8);
    const QFont font = kitFont(15, QFont::DemiBold);
    painter.setFont(font);
    // The dark palette's red is a fill colour; as text it needs the lighter red.
    painter.setPen(AppPalette::appearance() == Appearance::dark
                       ? AppPalette::color(AppPalette::Role::danger, Appearance::light).lighter(135)
                       : AppPalette::danger());
    // Keeps 14 px free on each side: a 200 px button shortens its title to fit 172.
    painter.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 28));
}

}  // namespace quorvane
