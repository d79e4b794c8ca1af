#include "ui/settings/SettingsLayout.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PressFeedback.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kRowPaddingH = 14;
constexpr int kRowPaddingV = 12;
constexpr int kSymbolFrame = 18;
constexpr int kCaptionInset = 28;

// The card behind the rows.
class CardFrame : public QWidget {
public:
    explicit CardFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, AppPalette::surface());
        p.strokePath(path, QPen(AppPalette::color(AppPalette::Role::border, 0.75), 1));
    }
};

}  // namespace

// --- ElidingLabel

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const
{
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
    m_title = new QLabel(this);
    QFont font = kitFont(12, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    font.setCapitalization(QFont::AllUppercase);
    m_title->setFont(font);
    setTextRole(m_title, AppPalette::Role::textSecondary);
    column->addWidget(m_title);
    m_card = new CardFrame(this);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(0, 0, 0, 0);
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
        m_icon = new QLabel(this);
        m_icon->setFixedWidth(kSymbolFrame);
        m_icon->setAlignment(Qt::AlignCenter);
        header->addWidget(m_icon);
        refreshSymbol();
    }
    m_title = new ElidingLabel(this);
    m_title->setFont(kitFont(15, QFont::DemiBold));
    setTextRole(m_title, AppPalette::Role::textPrimary);
    header->addWidget(m_title, 1);
    if (trailing) {
        trailing->setParent(this);
        header->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addLayout(header);
    m_caption = new QLabel(this);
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
    m_title->setToolTip(title);
}

void SettingsRow::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    m_caption->setAccessibleName(caption);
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
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? AppPalette::accent() : AppPalette::color(AppPalette::Role::textSecondary, 0.32));
    p.drawRoundedRect(track, 15.5, 15.5);
    const qreal knobX = isChecked() ? track.right() - 29 : track.left() + 2;
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(knobX, track.top() + 2, 27, 27));
    if (hasFocus()) {
        p.setPen(QPen(AppPalette::color(AppPalette::Role::accent, 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), 17, 17);
    }
}

// --- BusyIndicator

BusyIndicator::BusyIndicator(QWidget* owner) : QObject(owner), m_owner(owner), m_spin(new QVariantAnimation(this))
{
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        m_owner->update();
    });
}

void BusyIndicator::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_progress.reset();
    if (busy && !reduceMotion())
        m_spin->start();
    else
        m_spin->stop();
    m_owner->update();
}

void BusyIndicator::setProgress(std::optional<double> fraction)
{
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (m_progress == fraction)
        return;
    m_progress = fraction;
    m_owner->update();
}

void BusyIndicator::paint(QPainter& p, QPointF centre, const QColor& ink) const
{
    if (!m_busy)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    const qreal half = size / 2.0;
    qreal glyph = size;
    if (m_progress) {
        // The ring outside, the turning glyph a little smaller inside it.
        const QRectF ring(-half + 0.75, -half + 0.75, size - 1.5, size - 1.5);
        QColor track = ink;
        track.setAlphaF(ink.alphaF() * 0.3);
        p.setPen(QPen(track, 1.5));
        p.drawEllipse(ring);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, 90 * 16, -int(*m_progress * 360 * 16));
        glyph = size - 5;
    }
    p.rotate(m_angle);
    p.drawPixmap(QPointF(-glyph / 2, -glyph / 2),
                 tintedIcon(QStringLiteral("progress.indicator"), ink, int(glyph), m_owner->devicePixelRatioF()));
    p.restore();
}

BusyIndicatorView::BusyIndicatorView(AppPalette::Role ink, QWidget* parent)
    : QWidget(parent), m_ink(ink), m_indicator(new BusyIndicator(this))
{
    setFixedSize(BusyIndicator::size, BusyIndicator::size);
}

void BusyIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_indicator->paint(p, QRectF(rect()).center(), AppPalette::color(m_ink));
}

// --- BusyKitButton

BusyKitButton::BusyKitButton(const QString& title, Style style, QWidget* parent)
    : KitButton(title, style, parent), m_prominent(style == Style::prominent), m_indicator(new BusyIndicator(this))
{
}

void BusyKitButton::setBusy(bool busy)
{
    if (m_indicator->isBusy() == busy)
        return;
    // The kit button keeps the place of a symbol that it does not find; the indicator is drawn there.
    setSymbol(busy ? QStringLiteral("spinner.placeholder") : QString());
    m_indicator->setBusy(busy);
}

void BusyKitButton::paintEvent(QPaintEvent* event)
{
    KitButton::paintEvent(event);
    if (!m_indicator->isBusy())
        return;
    // The symbol's place as the kit button lays it out: 13 px, 5 px before the title.
    const QFontMetricsF fm(kitFont(15, QFont::DemiBold));
    const qreal symbol = BusyIndicator::size + 5;
    const QString title = fm.elidedText(text(), Qt::ElideRight, width() - 28 - symbol);
    const qreal x = (width() - symbol - fm.horizontalAdvance(title)) / 2;
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.45);
    // White on the accent fill, accent on the bordered button.
    const QColor ink = m_prominent ? AppPalette::onAccent() : AppPalette::accent();
    m_indicator->paint(p, QPointF(x + BusyIndicator::size / 2.0, height() / 2.0), ink);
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
    return {QFontMetrics(kitFont(16, QFont::DemiBold)).horizontalAdvance(text()) + 16, 32};
}

void AccentTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        p.setPen(QPen(AppPalette::color(AppPalette::Role::accent, 0.55), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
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
    if (!isEnabled())
        painter.setOpacity(0.45);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, AppPalette::color(AppPalette::Role::danger, 0.12));
    painter.strokePath(path, QPen(AppPalette::color(AppPalette::Role::danger, 0.35), 1));
    if (hasFocus()) {
        painter.setPen(QPen(AppPalette::color(AppPalette::Role::danger, 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
    const QFont font = kitFont(15, QFont::DemiBold);
    painter.setFont(font);
    // The dark palette's red is a fill colour; as text it needs the lighter red.
    painter.setPen(AppPalette::appearance() == Appearance::dark
                       ? AppPalette::color(AppPalette::Role::danger, Appearance::light).lighter(135)
                       : AppPalette::danger());
    painter.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 28));
}

}  // namespace quorvane
