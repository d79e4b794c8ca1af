/*
 * Shows artworks as rows that can be ticked and hands the ticked ids to the host through a
 * callback. setContent clears the ticks, gives the artworks to the model and shows either the list
 * or the empty notice. The widget owns the set of ticked ids; the model reads it by reference and
 * the delegate paints from the model, so a change to the set has to be followed by
 * refreshSelection, which repaints the ticks and updates the Add button. Measuring and painting
 * share rowLines, lineHeight and textWidth, so that a row's height fits what is drawn in it.
 */
#include "ui/works/vault/WorksFromQuorvanePicker.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksLogic.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The up to four lines of a row: text, font, colour and the most lines it takes.
struct RowLine {
    QString text;
    QFont font;
    AppPalette::Role role;
    int lines;
};

// A missing or blank text adds no line, so the texts below it move up: an artwork with only a
// title and a year gives two lines. The accessible text, the size hint and the painting all use
// this list and so agree on what a row shows.
QList<RowLine> rowLines(const Artwork& artwork, UnitSystem unit)
{
    QList<RowLine> lines;
    const auto add = [&](const std::optional<QString>& text, int size, QFont::Weight weight, AppPalette::Role role,
                         int most) {
        if (text && !works::trimmed(*text).isEmpty())
            lines.append({works::trimmed(*text), kitFont(size, weight), role, most});
    };
    add(artwork.title, 15, QFont::DemiBold, AppPalette::Role::textPrimary, 1);
    add(artwork.medium, 13, QFont::Normal, AppPalette::Role::textPrimary, 2);
    add(works::dimensionsLine(artwork, unit), 12, QFont::Normal, AppPalette::Role::textSecondary, 1);
    add(artwork.year, 12, QFont::Normal, AppPalette::Role::textSecondary, 1);
    return lines;
}

}  // namespace

// One row per artwork; the thumbnail sources exist only for the rows painted so far.
class PickerRows : public QAbstractListModel {
public:
    enum Roles { identifierRole = Qt::UserRole + 1 };

    PickerRows(AppStore& store, const QSet<QString>& selected, QObject* parent)
        : QAbstractListModel(parent), m_store(store), m_selected(selected)
    {
    }

    void setArtworks(const QList<Artwork>& artworks, UnitSystem unit)
    {
        beginResetModel();
        m_artworks = artworks;
        m_unit = unit;
        // The sources were given the earlier artworks, so they are deleted and made anew as rows
        // are painted. A reference obtained from thumb() is no longer valid after this.
        qDeleteAll(m_thumbs);
        m_thumbs.clear();
        endResetModel();
    }
    // A valid parent means a question about a row's children; a flat list has to answer 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_artworks.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_artworks.size())
            return {};
        const Artwork& artwork = m_artworks.at(index.row());
        switch (role) {
        case Qt::DisplayRole: return works::trimmed(artwork.title);
        case Qt::AccessibleTextRole: {
            // Read as the row shows it; a row that shows no text is named as the grid names
            // an untitled card.
            QStringList shown;
            for (const RowLine& line : rowLines(artwork, m_unit))
                shown.append(line.text);
            // The number counts from 1: a third row without texts is named with 3.
            return shown.isEmpty() ? uiText(m_store, QStringLiteral("works.section_artwork"), {QString::number(index.row() + 1)})
                                   : shown.join(QStringLiteral(", "));
        }
        case Qt::CheckStateRole: return m_selected.contains(artwork.id) ? Qt::Checked : Qt::Unchecked;
        case identifierRole: return QStringLiteral("works.vaultPicker.artwork.") + artwork.id;
        default: return {};
        }
    }
    // The row is not checked here or in isSelected, so callers pass one taken from a valid index
    // of this model.
    const Artwork& artwork(int row) const { return m_artworks.at(row); }
    UnitSystem unit() const { return m_unit; }
    bool isSelected(int row) const { return m_selected.contains(m_artworks.at(row).id); }
    // Searches from the top and gives -1 when no row has the id.
    int rowOf(const QString& id) const
    {
        for (qsizetype i = 0; i < m_artworks.size(); ++i) {
            if (m_artworks.at(i).id == id)
                return int(i);
        }
        return -1;
    }
    void selectionChanged()
    {
        // With no rows the range would run from index(0) to index(-1), both invalid. Otherwise all
        // rows are announced, but only for the check state, as texts and heights do not depend on
        // the ticks.
        if (!m_artworks.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }
    // The row's thumbnail, loading from its first paint on; `viewport` repaints as it arrives.
    const CoverThumbSource& thumb(int row, QWidget* viewport)
    {
        const Artwork& artwork = m_artworks.at(row);
        // A reference to the pointer inside the hash: an unknown id gets a null entry here, and
        // the assignment below fills that same entry.
        CoverThumbSource*& source = m_thumbs[artwork.id];
        if (!source) {
            source = new CoverThumbSource(m_store, works::kPickerThumbPixels, this);
            source->setArtwork(artwork);
            // Connected before the source is made active, so that a change reported during
            // activation already repaints the viewport.
            QObject::connect(source, &CoverThumbSource::changed, viewport, qOverload<>(&QWidget::update));
            source->setActive(true);
        }
        return *source;
    }

private:
    AppStore& m_store;
    // The picker's own set, not a copy: a tick changed there is seen here at once, but the list
    // repaints only after selectionChanged.
    const QSet<QString>& m_selected;
    QList<Artwork> m_artworks;
    UnitSystem m_unit = UnitSystem::cm;
    QHash<QString, CoverThumbSource*> m_thumbs;
};

namespace {

constexpr int kThumbSide = 62;
// About 2 ms of measuring per turn of the event loop.
constexpr int kRowsPerLayoutTurn = 50;
constexpr int kTickSide = 22;
constexpr int kLineSpacing = 3;
const QMargins kRowMargins(12, 10, 12, 10);

// A text of one line takes the font's height whatever its length, since it is elided when painted.
// A longer one is wrapped in a rectangle tall enough not to limit it and then capped: with a line
// spacing of 16 and two lines allowed, a text that wraps to a height of 48 gets 32. The width is
// kept at 1 or more because textWidth can fall below zero.
int lineHeight(const RowLine& line, int width)
{
    const QFontMetrics metrics(line.font);
    if (line.lines == 1)
        return metrics.height();
    const int wrapped = metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, line.text).height();
    return std::min(wrapped, metrics.lineSpacing() * line.lines);
}

// Reads the artwork, unit and tick straight from PickerRows instead of through data(), so it works
// only with indexes of that model.
class PickerRowPainter : public QStyledItemDelegate {
public:
    PickerRowPainter(PickerRows& rows, QListView* view) : QStyledItemDelegate(view), m_rows(rows), m_view(view) {}

    // Takes off the margins, the thumbnail, a gap of 12 after it, a gap of 8 before the tick, and
    // the tick. A row 400 wide leaves 400 - 12 - 62 - 12 - 8 - 22 - 12 = 272; at 128 or less the
    // result is zero or negative.
    static int textWidth(int rowWidth)
    {
        return rowWidth - kRowMargins.left() - kThumbSide - 12 - 8 - kTickSide - kRowMargins.right();
    }

    // The thumbnail sets the least height: texts of 40 in all give 10 + 62 + 10 + 2 = 84, texts of
    // 70 give 92. The last 2 are the gap that paint leaves under the row. The width comes from the
    // viewport, because the wrapping of the medium depends on it.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_view->viewport()->width();
        int texts = 0;
        const QList<RowLine> lines = rowLines(m_rows.artwork(index.row()), m_rows.unit());
        for (const RowLine& line : lines)
            texts += lineHeight(line, textWidth(width));
        texts += kLineSpacing * std::max<int>(0, int(lines.size()) - 1);
        return {width, kRowMargins.top() + std::max(kThumbSide, texts) + kRowMargins.bottom() + 2};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const QRect box = option.rect.adjusted(0, 0, 0, -2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver) {
            paintRoundedCard(*p, QRectF(box).adjusted(4, 2, -4, -2), AppPalette::surfaceMuted(), Qt::NoPen, 8);
        }
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus())
            paintFocusRing(*p, QRectF(box).adjusted(2, 1, -2, -1), 8);
        const QRectF thumb(box.left() + kRowMargins.left(), box.center().y() - kThumbSide / 2.0, kThumbSide, kThumbSide);
        paintCoverThumb(*p, thumb, m_rows.thumb(row, m_view->viewport()), ThumbContentMode::fit, AppPalette::surface(), 8);

        const int textLeft = int(thumb.right()) + 12;
        const int width = textWidth(box.width());
        const QList<RowLine> lines = rowLines(m_rows.artwork(row), m_rows.unit());
        // The whole block is measured before drawing so that it can be centred: lines of 20 and 15
        // with one gap of 3 make 38, and the first starts 19 above the middle.
        int height = kLineSpacing * std::max<int>(0, int(lines.size()) - 1);
        for (const RowLine& line : lines)
            height += lineHeight(line, width);
        int y = box.center().y() - height / 2;
        for (const RowLine& line : lines) {
            const int h = lineHeight(line, width);
            p->setFont(line.font);
            p->setPen(AppPalette::color(line.role));
            const QRect area(textLeft, y, width, h);
            // A single line ends in an ellipsis when too long. A wrapped text is clipped to its
            // area instead, so whatever goes past the allowed lines is cut off without one.
            if (line.lines == 1)
                p->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                            QFontMetrics(line.font).elidedText(line.text, Qt::ElideRight, std::max(20, width)));
            else
                p->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.text);
            y += h + kLineSpacing;
        }

        const bool selected = m_rows.isSelected(row);
        const qreal ratio = p->device()->devicePixelRatioF();
        const QPixmap& tick = selected ? m_ticked.of(QStringLiteral("checkmark.circle.fill"), AppPalette::accent(), ratio)
                                       : m_unticked.of(QStringLiteral("circle"), AppPalette::textSecondary(), ratio);
        p->drawPixmap(QPointF(box.right() - kRowMargins.right() - kTickSide, box.center().y() - kTickSide / 2.0), tick);
        p->restore();
    }

private:
    // A tick drawn once per colour and pixel ratio: drawing the icon is what a row's paint
    // would spend most on.
    struct Tick {
        QColor color;
        qreal ratio = 0;
        QPixmap pixmap;
        const QPixmap& of(const QString& name, const QColor& wanted, qreal wantedRatio)
        {
            // The icon's name is not compared, so one Tick has to be used with one name only.
            if (pixmap.isNull() || color != wanted || ratio != wantedRatio) {
                color = wanted;
                ratio = wantedRatio;
                pixmap = tintedIcon(name, wanted, kTickSide, wantedRatio);
            }
            return pixmap;
        }
    };
    // Kept apart for the two states: with a single one, a list mixing ticked and unticked rows
    // would redraw the icon whenever the state changes from row to row. Mutable because paint is
    // const.
    mutable Tick m_ticked;
    mutable Tick m_unticked;
    PickerRows& m_rows;
    QListView* m_view;
};

}  // namespace

WorksFromQuorvanePicker::WorksFromQuorvanePicker(AppStore& store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("works.vaultPicker"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(16, 12, 16, 12);
    m_cancel = new KitButton(QString(), KitButton::Style::plain, header);
    m_cancel->setObjectName(QStringLiteral("works.vaultPicker.cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onCancel)
            m_callbacks.onCancel();
    });
    m_title = new PlainLabel(header);
    m_title->setFont(kitFont(15, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    setTextRole(m_title, AppPalette::Role::textPrimary);
    m_add = new KitButton(QString(), KitButton::Style::prominent, header);
    m_add->setObjectName(QStringLiteral("works.vaultPicker.add"));
    connect(m_add, &QAbstractButton::clicked, this, &WorksFromQuorvanePicker::confirmAdd);
    bar->addWidget(m_cancel);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_add);
    layout->addWidget(header);

    // The model keeps a reference to m_selected, so setContent empties that set in place.
    m_rows = new PickerRows(store, m_selected, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("works.vaultPicker.list"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new PickerRowPainter(*m_rows, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view's own selection is off, since the ticks live in m_selected. The current index still
    // exists without it, and Space acts on that row.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A new width can wrap the medium differently and change row heights, so the rows are laid out
    // again on a resize.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->setContentsMargins(16, 4, 16, 16);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->viewport()->setAutoFillBackground(false);
    // Measured a batch at a time between turns of the event loop.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(kRowsPerLayoutTurn);
    // Key presses go to the focused list before this widget, so Space has to be caught on its way
    // there.
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { toggleSelection(m_rows->artwork(index.row()).id); });
    layout->addWidget(m_list, 1);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("works.vaultPicker.empty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    auto* icon = new PlainLabel(m_empty);
    icon->setPixmap(tintedIcon(QStringLiteral("photo.on.rectangle"), AppPalette::textSecondary(), 40, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    m_emptyLabel = new PlainLabel(m_empty);
    m_emptyLabel->setFont(kitFont(17, QFont::DemiBold));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    setTextRole(m_emptyLabel, AppPalette::Role::textPrimary);
    empty->addWidget(icon);
    empty->addWidget(m_emptyLabel);
    empty->addStretch(1);
    layout->addWidget(m_empty, 1);

    // Nothing shows until the host hands the artworks in (setContent).
    m_empty->hide();
    m_list->hide();
}

void WorksFromQuorvanePicker::setContent(const Content& content)
{
    m_content = content;
    // Emptied before the model is reset, so that the new rows are not painted with ticks from the
    // content before.
    m_selected.clear();
    setTexts(content.title, content.addLabel, content.cancelLabel, content.emptyLabel);
    m_rows->setArtworks(content.artworks, content.unit);
    const bool empty = content.artworks.isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    // With the set now empty, this also disables Add until a row is ticked.
    refreshSelection();
}

// Also writes the texts into m_content, so that content() matches what is shown. The model is not
// reset, which keeps the thumbnails already loaded.
void WorksFromQuorvanePicker::setTexts(const QString& title, const QString& addLabel, const QString& cancelLabel,
                                       const QString& emptyLabel)
{
    m_content.title = title;
    m_content.addLabel = addLabel;
    m_content.cancelLabel = cancelLabel;
    m_content.emptyLabel = emptyLabel;
    m_title->setText(title);
    m_cancel->setText(cancelLabel);
    m_cancel->setAccessibleName(cancelLabel);
    m_add->setText(addLabel);
    m_add->setAccessibleName(addLabel);
    m_emptyLabel->setText(emptyLabel);
}

// Clicks and Space both come through here. The id is not looked up in the list, so a caller has to
// pass one that a row has.
void WorksFromQuorvanePicker::toggleSelection(const QString& id)
{
    if (m_selected.contains(id))
        m_selected.remove(id);
    else
        m_selected.insert(id);
    refreshSelection();
}

void WorksFromQuorvanePicker::refreshSelection()
{
    m_rows->selectionChanged();
    m_add->setEnabled(!m_selected.isEmpty());
}

QRect WorksFromQuorvanePicker::rowRect(const QString& id) const
{
    const int row = m_rows->rowOf(id);
    return row < 0 ? QRect() : m_list->visualRect(m_rows->index(row));
}

// The key is read only after the event's type is known, which is what makes the cast valid.
// Without a current row Space goes on to the list; when a row was toggled, returning true keeps
// the list from handling the key as well.
bool WorksFromQuorvanePicker::eventFilter(QObject* watched, QEvent* event)
{
    // Space ticks the current row, as a click does.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_list->currentIndex().isValid()) {
        toggleSelection(m_rows->artwork(m_list->currentIndex().row()).id);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The ids come in the set's order, which is unspecified: neither the order of the rows nor that of
// the ticking. An empty selection is not stopped here, only by the disabled button, so a direct
// call can hand over an empty list.
void WorksFromQuorvanePicker::confirmAdd()
{
    if (m_callbacks.onAdd)
        m_callbacks.onAdd(QStringList(m_selected.begin(), m_selected.end()));
}

// Escape does what the Cancel button does and counts as handled even when no onCancel was given.
// Other keys go to QWidget, which lets them pass on to the parent.
void WorksFromQuorvanePicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_callbacks.onCancel)
            m_callbacks.onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quorvane
