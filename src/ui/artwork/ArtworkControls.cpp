/*
 * Implements a one-of-several picker as a row of custom-painted buttons, and fills in the question
 * asked before an artwork is deleted. The picker's option list and button list run in parallel,
 * index for index, and one current value ties them together: the buttons compare themselves with
 * it when they paint. A click sets the value and then emits the signal, while a value set by code
 * moves the selection without a signal.
 */
#include "ui/artwork/ArtworkControls.h"

#include "ui/kit/Accessibility.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorvane {

SegmentedPicker::SegmentedPicker(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Rebuilds the buttons from scratch but keeps the current value, so a selection survives when its
// option is still in the new list. The object name has to be set before this call, since the
// segments take theirs from it only here.
void SegmentedPicker::setOptions(const QList<Option>& options)
{
    qDeleteAll(m_segments);
    m_segments.clear();
    m_options = options;
    for (const Option& option : options) {
        const QString value = option.first;
        auto* segment = new PaintedButton(
            [this, value](QPainter& p, const PaintedButton& b) {
                // Compared at paint time, not captured, so a repaint is enough to move the
                // highlight.
                const bool selected = value == m_value;
                const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                if (selected) {
                    paintRoundedCard(p, r, AppPalette::cardBackground(),
                                     QPen(AppPalette::color(AppPalette::Role::cardBorder, 0.9), 1), 7);
                } else if (b.isHovered()) {
                    paintRoundedCard(p, r, AppPalette::color(AppPalette::Role::cardBackground, 0.45), Qt::NoPen, 7);
                }
                p.setFont(kitFont(13, selected ? QFont::DemiBold : QFont::Medium));
                p.setPen(selected ? AppPalette::textPrimary() : AppPalette::textSecondary());
                // The 12 is the two 6-pixel side insets: a 60-pixel segment leaves 48 for the
                // title before it is cut with an ellipsis.
                p.drawText(b.rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
                           p.fontMetrics().elidedText(b.accessibleName(), Qt::ElideRight, b.width() - 12));
            },
            QSize(60, 28), this, false);
        segment->setAccessibleName(option.second);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(segment, &QAbstractButton::clicked, this, [this, value] {
            // Set before the signal, so a slot that asks value() already gets the new choice.
            setValue(value);
            Q_EMIT picked(value);
        });
        m_segments.append(segment);
        layout()->addWidget(segment);
    }
    makeRadioGroup(this, QList<QAbstractButton*>(m_segments.begin(), m_segments.end()));
    setValue(m_value);
    if (!objectName().isEmpty()) {
        for (int i = 0; i < m_segments.size(); ++i)
            m_segments[i]->setObjectName(objectName() + QLatin1Char('.') + m_options[i].first);
    }
}

// The buttons and the selection stay as they are; with lists of different length only the common
// part is renamed.
void SegmentedPicker::setTitles(const QStringList& titles)
{
    for (int i = 0; i < m_segments.size() && i < titles.size(); ++i) {
        m_options[i].second = titles[i];
        m_segments[i]->setAccessibleName(titles[i]);
        m_segments[i]->update();
    }
}

void SegmentedPicker::setValue(const QString& value)
{
    m_value = value;
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments[i]->setChecked(m_options[i].first == value);
        m_segments[i]->update();
    }
}

PaintedButton* SegmentedPicker::segment(const QString& value) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].first == value)
            return m_segments[i];
    }
    return nullptr;
}

QSize SegmentedPicker::sizeHint() const
{
    // 32 is the 28 of a segment plus the layout's 2-pixel margin above and below.
    return {200, 32};
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                     AppPalette::color(AppPalette::Role::surfaceMuted, 0.9),
                     QPen(AppPalette::color(AppPalette::Role::border, 0.6), 1), 9);
}

Confirmation makeArtworkDeleteConfirmation(QWidget* parent, const AppStore& store, const QString& name)
{
    // For the name "box" the buttons become "box.cancel" and "box.delete".
    return makeConfirmation(parent, {name, uiText(store, QStringLiteral("works.edit.delete.confirm_title")),
                                     uiText(store, QStringLiteral("works.edit.delete.confirm_message")),
                                     uiText(store, QStringLiteral("common.cancel")), name + QStringLiteral(".cancel"),
                                     uiText(store, QStringLiteral("works.edit.menu.delete_artwork")),
                                     name + QStringLiteral(".delete"), ConfirmationSpec::Icon::danger});
}

}  // namespace quorvane
