/*
 * Shows profile fields as a grid of clickable cards, each with a caption and the current value.
 * The constructor builds the cards once; setFields and setValues then only change their texts,
 * walking the fields, cards and labels by a shared index. A click reports the field's id to the
 * callback given at construction, and the hovered card is filled by rewriting the look of all
 * cards. heightForWidth tells the parent layout how tall the grid is, and place sets the cards
 * with the same column rule, so the two must change together.
 */
#include "ui/home/ProfileEditors.h"

#include "ui/home/HomeWidgets.h"
#include "ui/kit/Kit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

// --- Summary grid -------------------------------------------------------------------------

namespace {

constexpr int kGridMinColumn = 140;
constexpr int kGridSpacing = 8;

}  // namespace

DetailsSectionSummaryList::DetailsSectionSummaryList(const QList<DetailsEditorField>& fields,
                                                     std::function<void(const QString&)> onTapRow, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields)
    , m_onTapRow(std::move(onTapRow))
{
    setObjectName(QStringLiteral("detailsSummaryList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // One card per field, appended to the cards, captions and values in the same order; the other
    // methods rely on equal indexes. Value labels stay blank until setValues is called.
    for (const DetailsEditorField& f : m_fields) {
        HomeButton::Look look;
        look.box = BoxStyle{std::nullopt, 1.0, AppPalette::Role::cardBorder, 1.0, 10};
        look.hasHoverBox = false;
        look.height = 0;
        look.minimumHeight = 54;
        auto* card = new HomeButton(f.label, look, this);
        card->setObjectName(QStringLiteral("detailsCard.") + f.id);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(4);
        auto* caption = makeElidedLabel(f.label.toUpper(), 11, QFont::Normal, AppPalette::Role::textSecondary, card);
        layout->addWidget(caption);
        m_captionLabels.append(caption);
        auto* value = makeElidedLabel(QString(), 15, QFont::Normal, AppPalette::Role::textPrimary, card);
        layout->addWidget(value);
        m_valueLabels.append(value);
        m_cards.append(card);
        const QString id = f.id;
        // The id is copied because setFields may replace m_fields. The hover fill comes off before
        // the callback, which may put something else in the list's place.
        connect(card, &QAbstractButton::clicked, this, [this, id] {
            setHoveredFieldID(std::nullopt);
            if (m_onTapRow)
                m_onTapRow(id);
        });
        // Leaving clears the hover only if this card still holds it. When the next card has
        // already reported its hover, a late leave from this one must not remove that card's fill.
        connect(card, &HomeButton::hoverChanged, this, [this, id](bool hovered) {
            if (hovered)
                setHoveredFieldID(id);
            else if (m_hoveredFieldID == id)
                setHoveredFieldID(std::nullopt);
        });
    }
    // The fill is stored in each look as a plain colour, so setting the same id again is what
    // recomputes it for the new appearance.
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this,
            [this] { setHoveredFieldID(m_hoveredFieldID); });
}

QColor DetailsSectionSummaryList::hoverFill()
{
    return AppPalette::appearance() == Appearance::dark ? AppPalette::surfaceMuted() : QColor(Qt::white);
}

void DetailsSectionSummaryList::setHoveredFieldID(const std::optional<QString>& id)
{
    m_hoveredFieldID = id;
    for (int i = 0; i < m_cards.size(); ++i) {
        HomeButton* card = m_cards.at(i);
        HomeButton::Look look = card->look();
        const bool hovered = id == m_fields.at(i).id;
        card->setProperty("hoverFilled", hovered);
        look.box.customFill = hovered ? std::optional(hoverFill()) : std::nullopt;
        card->setLook(look);
    }
}

// Changes titles only. The new list must keep the ids and order given at construction and hold no
// more fields than there are cards, because the click handlers and object names keep the old ids.
void DetailsSectionSummaryList::setFields(const QList<DetailsEditorField>& fields)
{
    m_fields = fields;
    for (int i = 0; i < m_fields.size(); ++i) {
        m_cards.at(i)->setText(m_fields.at(i).label);
        m_cards.at(i)->setAccessibleName(m_fields.at(i).label);
        m_captionLabels.at(i)->setText(m_fields.at(i).label.toUpper());
    }
}

void DetailsSectionSummaryList::setValues(const DetailsValues& values)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const bool empty = detailsValueIsEmpty(m_fields.at(i), values);
        QLabel* label = m_valueLabels.at(i);
        label->setText(detailsDisplayText(m_fields.at(i), values));
        setTextRole(label, empty ? AppPalette::Role::textSecondary : AppPalette::Role::textPrimary, empty ? 0.72 : 1.0);
    }
}

// A width of 436 gives (436 + 8) / 148 = 3 columns, while 435 gives 2; a very narrow grid still
// gets 1. Seven cards in 3 columns take (7 + 2) / 3 = 3 rows, at the least 3 * 54 + 2 * 8 = 178
// high.
int DetailsSectionSummaryList::heightForWidth(int width) const
{
    const int columns = std::max(1, (width + kGridSpacing) / (kGridMinColumn + kGridSpacing));
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    int height = 0;
    for (int r = 0; r < rows; ++r) {
        int rowHeight = 54;
        for (int c = 0; c < columns && r * columns + c < m_cards.size(); ++c)
            rowHeight = std::max(rowHeight, m_cards.at(r * columns + c)->sizeHint().height());
        height += rowHeight + (r > 0 ? kGridSpacing : 0);
    }
    return height;
}

void DetailsSectionSummaryList::resizeEvent(QResizeEvent*)
{
    place(width());
}

void DetailsSectionSummaryList::place(int width) const
{
    const int columns = std::max(1, (width + kGridSpacing) / (kGridMinColumn + kGridSpacing));
    // Kept as a fraction so that rounding does not add up across columns. At a width of 500, three
    // columns are 161.33 wide; the third starts at 338 and ends at 499, inside the grid.
    const double columnWidth = double(width - (columns - 1) * kGridSpacing) / columns;
    int y = 0;
    for (int start = 0; start < m_cards.size(); start += columns) {
        // The first pass finds the tallest card, the second gives that height to the whole row.
        int rowHeight = 54;
        for (int c = 0; c < columns && start + c < m_cards.size(); ++c)
            rowHeight = std::max(rowHeight, m_cards.at(start + c)->sizeHint().height());
        for (int c = 0; c < columns && start + c < m_cards.size(); ++c) {
            const int x = int(c * (columnWidth + kGridSpacing));
            m_cards.at(start + c)->setGeometry(x, y, int(columnWidth), rowHeight);
        }
        y += rowHeight + kGridSpacing;
    }
}

}  // namespace quorvane
