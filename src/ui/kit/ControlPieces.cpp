/*
 * Draws its controls with QPainter and asks AppPalette for the colours at paint time. The switch
 * row takes its size hints, its wrapped height and its painting from the same text and track
 * widths, so a change to one of these measures has to hold for all three. The segmented control
 * creates its buttons on demand and keeps no index of its own: their checked states are the
 * selection. The spinner's animation is started by the show event and stopped by the hide event.
 * Setters store a value and ask for a repaint, and for a new layout pass as well where the size
 * depends on it.
 */
#include "ui/kit/ControlPieces.h"

#include "ui/kit/Accessibility.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kSymbolSize = 16;
constexpr int kSymbolGap = 8;
constexpr int kTrackGap = 12;
constexpr int kStatusGap = 3;

QFont statusFont()
{
    return kitFont(13);
}

}  // namespace

// ---- SwitchRow ---------------------------------------------------------------------

SwitchRow::SwitchRow(const QFont& titleFont, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFont(titleFont);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyClickCursor(this);
}

void SwitchRow::setTitle(const QString& title)
{
    if (text() == title)
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void SwitchRow::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    setAccessibleDescription(status);
    updateGeometry();
    update();
}

void SwitchRow::setLeadingSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void SwitchRow::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

// The one source of the track's size. Measuring and painting both read it, so the compact form
// narrows the room taken from the text by the same 8 points that the track loses.
QSizeF SwitchRow::trackSize() const
{
    return m_compact ? QSizeF(38, 23) : QSizeF(46, 28);
}

// The symbol and its gap take 16 + 8 = 24 points; without a symbol the title starts at the row's
// edge.
int SwitchRow::textLeft() const
{
    return m_symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
}

// What is left for the title and status once the symbol, the gap and the track are taken off, and
// at least 40, so that wrapping never works with a zero or negative width. At 200 points with a
// symbol and the full track this is 200 - 24 - 46 - 12 = 118.
int SwitchRow::textWidth(int width) const
{
    return std::max(40, width - textLeft() - int(trackSize().width()) - kTrackGap);
}

// The width that holds the title on one line. It mirrors textWidth() with 2 points to spare: a
// 100-point title in a compact row without a symbol asks for 100 + 2 + 12 + 38 = 152, and
// textWidth(152) gives back 102. The status does not count here, so a longer one wraps under the
// title.
QSize SwitchRow::sizeHint() const
{
    const int width = textLeft() + QFontMetrics(font()).horizontalAdvance(text()) + 2 + kTrackGap
                      + int(trackSize().width());
    return {width, heightForWidth(width)};
}

QSize SwitchRow::minimumSizeHint() const
{
    // A fixed row keeps its title on one line.
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        return sizeHint();
    // The 60 points stand for the text and the gap together, so at its narrowest the row has 48
    // points for the text, still above the floor of 40 in textWidth().
    return {textLeft() + 60 + int(trackSize().width()), int(trackSize().height())};
}

int SwitchRow::heightForWidth(int width) const
{
    // The texts are wrapped with the same width, fonts and flags as in paintEvent(); if the two
    // differed, lines would be cut off or leave a hole. The height of 10000 is only a box tall
    // enough not to limit the wrapping.
    const int w = textWidth(width);
    int h = QFontMetrics(font()).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, text()).height();
    if (!m_status.isEmpty())
        h += kStatusGap
             + QFontMetrics(statusFont()).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, m_status).height();
    // A one-line title can be lower than the switch, so the row keeps the track's height and a
    // point above and below it: at least 30, or 25 when compact.
    return std::max(h, int(trackSize().height()) + 2);
}

void SwitchRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.55);
    const QSizeF track = trackSize();
    const QRectF trackRect(width() - track.width(), (height() - track.height()) / 2.0, track.width(),
                           track.height());
    paintRoundedCard(p, trackRect,
                     isChecked() ? AppPalette::accent() : AppPalette::color(AppPalette::Role::textSecondary, 0.32),
                     Qt::NoPen, track.height() / 2);
    // The knob keeps 2 points of track around it. In the full track it is 28 - 4 = 24 wide and its
    // left edge moves from 2 to 46 - 24 - 2 = 20.
    const qreal knob = track.height() - 4;
    const qreal knobX = isChecked() ? trackRect.right() - knob - 2 : trackRect.left() + 2;
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(knobX, trackRect.top() + 2, knob, knob));

    const int w = textWidth(width());
    const QFontMetrics titleMetrics(font());
    const QRect titleBox = titleMetrics.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, text());
    int statusHeight = 0;
    if (!m_status.isEmpty())
        statusHeight = kStatusGap + QFontMetrics(statusFont())
                                        .boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, m_status)
                                        .height();
    // Title, gap and status are centred as one block, while the track is centred on its own. The
    // symbol below is aligned with the first line of the title, by the height of a single line, so
    // it stays up there when the title wraps.
    int y = (height() - titleBox.height() - statusHeight) / 2;
    if (!m_symbol.isEmpty())
        p.drawPixmap(QPointF(0, y + (titleMetrics.height() - kSymbolSize) / 2.0),
                     tintedIcon(m_symbol, AppPalette::textPrimary(), kSymbolSize, devicePixelRatioF()));
    p.setPen(AppPalette::textPrimary());
    p.setFont(font());
    p.drawText(QRect(textLeft(), y, w, titleBox.height()), Qt::AlignLeft | Qt::TextWordWrap, text());
    if (!m_status.isEmpty()) {
        y += titleBox.height() + kStatusGap;
        p.setPen(AppPalette::textSecondary());
        p.setFont(statusFont());
        p.drawText(QRect(textLeft(), y, w, statusHeight), Qt::AlignLeft | Qt::TextWordWrap, m_status);
    }
}

// ---- SegmentedControl ----------------------------------------------------------------

namespace {

class Segment final : public QAbstractButton {
public:
    explicit Segment(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFont(kitFont(15, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        applyClickCursor(this);
    }
    // Leaves 12 points on each side of the title. The minimum below is a flat 40, so a layout may
    // squeeze a segment under its title's width, and paintEvent() then shortens the text with an
    // ellipsis.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 24, 30}; }
    QSize minimumSizeHint() const override { return {40, 30}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            // The inset of 2.5 shows 2 points of the control's muted track around the selected
            // card; the other half point is for the outline, which is drawn centred on the edge.
            paintRoundedCard(p, QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), AppPalette::surface(),
                             QPen(AppPalette::color(AppPalette::Role::border, 0.9), 1), 6);
        }
        p.setPen(isChecked() ? AppPalette::textPrimary() : AppPalette::textSecondary());
        p.setFont(font());
        const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 12);
        p.drawText(rect(), Qt::AlignCenter, shown);
    }
};

}  // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Existing segments are reused and only relabelled, so a change of language keeps the selection
// and the click connections. New ones are appended until there is one for each title.
void SegmentedControl::setTitles(const QStringList& titles)
{
    while (m_segments.size() < titles.size()) {
        auto* segment = new Segment(this);
        const int index = m_segments.size();
        m_row->addWidget(segment);
        m_segments.append(segment);
        // The captured index stays right because segments are appended and never moved. Whatever
        // the click's own toggle did to the checked state, setCurrentIndex() settles it before
        // `chosen` goes out, so a listener that reads currentIndex() gets the new segment.
        connect(segment, &QAbstractButton::clicked, this, [this, index] {
            setCurrentIndex(index);
            Q_EMIT chosen(index);
        });
    }
    makeRadioGroup(this, m_segments);
    for (int i = 0; i < titles.size(); ++i) {
        if (i < m_names.size())
            m_segments[i]->setObjectName(m_names[i]);
        m_segments[i]->setText(titles[i]);
        m_segments[i]->setAccessibleName(titles[i]);
        m_segments[i]->updateGeometry();
    }
}

// May be called before or after setTitles(): the names are kept for segments made later and
// applied at once to those that exist.
void SegmentedControl::setSegmentNames(const QStringList& objectNames)
{
    m_names = objectNames;
    for (int i = 0; i < m_names.size() && i < m_segments.size(); ++i)
        m_segments[i]->setObjectName(m_names[i]);
}

// setChecked() does not emit `clicked`, so a selection made from code does not come back as
// `chosen`.
void SegmentedControl::setCurrentIndex(int index)
{
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
}

// -1 means that no segment is checked, as before the first setCurrentIndex().
int SegmentedControl::currentIndex() const
{
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i]->isChecked())
            return i;
    }
    return -1;
}

// QList::value() returns a null pointer for an index out of range.
QAbstractButton* SegmentedControl::segment(int index) const
{
    return m_segments.value(index);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::surfaceMuted(), Qt::NoPen, 8);
}

// ---- Spinner -----------------------------------------------------------------------

Spinner::Spinner(int size, AppPalette::Role role, QWidget* parent)
    : QWidget(parent), m_size(size), m_role(role), m_spin(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    // -1 repeats without end, one turn in 900 ms. The animation is not started here but in
    // showEvent().
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
}

// An invalid colour brings the role's colour back, as paintEvent() uses this one only while it is
// valid.
void Spinner::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Spinner::setProgress(std::optional<double> fraction)
{
    // Clamped before the comparison, so reports beyond the end, such as 1.2 after 1.0, count as
    // unchanged and cause no repaint.
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == m_progress)
        return;
    m_progress = fraction;
    update();
}

// The reduce motion setting is read on each show; a spinner already on screen follows a change of
// it only when it is shown again.
void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!reduceMotion())
        m_spin->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden spinner would otherwise keep its timer ticking for nothing.
    m_spin->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A ninth of the size, but not under 2: 36 gives a stroke of 4, and sizes up to 18 give 2. The
    // box is inset by a full stroke, which keeps the centred pen inside the widget.
    const qreal w = std::max(2.0, m_size / 9.0);
    const QRectF box = QRectF(rect()).adjusted(w, w, -w, -w);
    const QColor ink = m_color.isValid() ? m_color : AppPalette::color(m_role);
    QColor track = ink;
    track.setAlphaF(0.22f);
    p.setPen(QPen(track, w));
    p.drawEllipse(box);
    QRectF turning = box;
    if (m_progress) {
        p.setPen(QPen(ink, w, Qt::SolidLine, Qt::FlatCap));
        // drawArc() counts in sixteenths of a degree, counter-clockwise from three o'clock, so 90
        // * 16 is the top and a negative span runs clockwise. A share of 0.25 spans -1440, a
        // quarter turn ending at three o'clock. The flat cap ends the ring exactly at the share.
        p.drawArc(box, 90 * 16, -int(*m_progress * 360 * 16));
        // Moves the turning arc inwards by one and a half strokes, which leaves half a stroke free
        // between it and the ring. At size 36 the ring covers the radii 12 to 16 and the arc 6 to
        // 10.
        turning = box.adjusted(1.5 * w, 1.5 * w, -1.5 * w, -1.5 * w);
    }
    p.setPen(QPen(ink, w, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(turning, int((90 - m_angle) * 16), -100 * 16);
}

// ---- Hairline and card --------------------------------------------------------------

Hairline::Hairline(Qt::Orientation orientation, AppPalette::Role role, double opacity, QWidget* parent)
    : QWidget(parent), m_role(role), m_opacity(opacity)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), AppPalette::color(m_role, m_opacity));
}

RoundedCard::RoundedCard(int radius, AppPalette::Role fill, AppPalette::Role stroke, double strokeOpacity,
                         QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_stroke(stroke), m_strokeOpacity(strokeOpacity)
{
}

void RoundedCard::setOverrideColors(std::optional<std::pair<QColor, QColor>> colors)
{
    m_override = std::move(colors);
    update();
}

void RoundedCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor fill = m_override ? m_override->first : AppPalette::color(m_fill);
    const QColor stroke = m_override ? m_override->second : AppPalette::color(m_stroke, m_strokeOpacity);
    // Half a point of inset puts the middle of the 1-point outline inside the widget, so that its
    // outer half is not clipped.
    paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fill, QPen(stroke, 1), m_radius);
}

QLabel* makeTextLabel(const QFont& font, AppPalette::Role role, QWidget* parent, bool wrap)
{
    auto* label = new PlainLabel(parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    setTextRole(label, role);
    return label;
}

}  // namespace quorvane
