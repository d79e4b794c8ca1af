/*
 * Shows preview rows in a list whose row heights are measured once per width and kept in the
 * model. A new set of rows is compared with the shown one, and just the differing middle stretch
 * is removed and inserted, so heights at both ends survive. The delegate asks the model for
 * heights and paints with the same fonts, gaps and wrapping flags used for measuring. Row heights
 * run parallel to the rows, so both lists have to change together.
 */
#include "ui/cv/WebCVPreviewList.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quorvane {

namespace {

using Row = WebCVPreviewRow;
using Role = AppPalette::Role;

constexpr int kLabelGap = 4;  // between a value's caption and its text
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Kinds that leave the switch use the regular 13 font. The divider has no text, and both measuring
// and painting handle it before they ask for a font.
QFont fontOf(Row::Kind kind)
{
    switch (kind) {
    case Row::Kind::heading: return kitFont(15, QFont::DemiBold);
    case Row::Kind::sectionTitle: return kitFont(13, QFont::DemiBold);
    case Row::Kind::entryTitle:
    case Row::Kind::fieldTitle: return kitFont(12, QFont::DemiBold);
    case Row::Kind::help:
    case Row::Kind::count:
    case Row::Kind::value:
    case Row::Kind::divider: break;
    }
    return kitFont(13);
}

Role roleOf(Row::Kind kind)
{
    return kind == Row::Kind::help || kind == Row::Kind::count ? Role::textSecondary : Role::textPrimary;
}

// The very tall rectangle leaves width as the only limit on wrapping, and a width of zero or less
// is raised to 1. The flags are those used for painting, so the text wraps into the same lines in
// both places.
int textHeight(const QFont& font, int width, const QString& text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), kTextFlags, text).height();
}

// Must add up to what the delegate's paint uses, or rows overlap or leave holes. For example, a
// value with a gap of 8, a caption 15 high and text 32 high takes 8 + 15 + 4 + 32 = 59, while a
// divider with a gap of 12 takes 13.
int measuredHeight(const Row& row, int width)
{
    if (row.kind == Row::Kind::divider)
        return row.gapAbove + 1;
    if (row.kind == Row::Kind::value)
        return row.gapAbove + QFontMetrics(kitFont(12)).height() + kLabelGap + textHeight(kitFont(13), width, row.text);
    return row.gapAbove + textHeight(fontOf(row.kind), width, row.text);
}

class PreviewDelegate : public QStyledItemDelegate {
public:
    explicit PreviewDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The viewport's width is the wrapping width and also the key of the model's height cache.
        // The cast needs the index to come straight from a WebCVPreviewModel, so a proxy model
        // cannot be put in between.
        const int width = m_view->viewport()->width();
        return {width, static_cast<const WebCVPreviewModel*>(index.model())->rowHeight(index.row(), width)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Row row = index.data(WebCVPreviewModel::rowRole).value<Row>();
        // The gap belongs to the row's height but stays unpainted, so the focus ring surrounds the
        // content alone.
        QRect box = option.rect.adjusted(0, row.gapAbove, 0, 0);
        p->save();
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus())
            paintFocusRing(*p, QRectF(box).adjusted(-2, -2, 2, 2), 4);
        if (row.kind == Row::Kind::divider) {
            p->fillRect(QRect(box.left(), box.top(), box.width(), 1), AppPalette::color(Role::border));
        } else if (row.kind == Row::Kind::value) {
            const QFont caption = kitFont(12);
            p->setFont(caption);
            p->setPen(AppPalette::color(Role::textSecondary));
            p->drawText(box, kTextFlags, row.label);
            box.setTop(box.top() + QFontMetrics(caption).height() + kLabelGap);
            p->setFont(kitFont(13));
            p->setPen(AppPalette::color(Role::textPrimary));
            p->drawText(box, kTextFlags, row.text);
        } else {
            p->setFont(fontOf(row.kind));
            p->setPen(AppPalette::color(roleOf(row.kind)));
            p->drawText(box, kTextFlags, row.text);
        }
        p->restore();
    }

private:
    QListView* m_view;
};

}  // namespace

int WebCVPreviewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent reports zero.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WebCVPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case rowRole: return QVariant::fromValue(row);
    case identifierRole: return row.identifier;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A value is read out with its caption, such as "City: Oslo", because the caption is not a
        // row of its own.
        return row.kind == Row::Kind::value ? row.label + QStringLiteral(": ") + row.text : row.text;
    default: return {};
    }
}

// Finds the longest equal run at the start, then at the end. From A B C D to A X D, head is 1 and
// tail is 1, so B C gives way to X. It touches no member, which is what lets it run away from the
// model's thread.
WebCVPreviewChange WebCVPreviewModel::change(quint64 version, const QList<WebCVPreviewRow>& shown,
                                             QList<WebCVPreviewRow> next)
{
    const qsizetype common = std::min(shown.size(), next.size());
    qsizetype head = 0;
    while (head < common && shown.at(head) == next.at(head))
        ++head;
    // Rows already counted in the head are excluded, so the two runs cannot overlap when rows
    // repeat. From A B B to A B, head is 2 and tail stays 0, which removes just the last B.
    qsizetype tail = 0;
    while (tail < common - head && shown.at(shown.size() - 1 - tail) == next.at(next.size() - 1 - tail))
        ++tail;
    return {version, head, tail, std::move(next)};
}

void WebCVPreviewModel::apply(WebCVPreviewChange change)
{
    // Head and tail are positions in the rows of one version. After another change they could
    // point at the wrong rows, so they are worked out again from the current ones.
    if (change.baseVersion != m_version)
        change = WebCVPreviewModel::change(m_version, m_rows, std::move(change.rows));
    ++m_version;
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = change.rows.size();
    const qsizetype head = change.head;
    const qsizetype tail = change.tail;
    // The rows between stand for what changed; the list measures only these again.
    if (oldCount - head - tail > 0) {
        // The last index is inclusive: with 4 old rows, head 1 and tail 1, rows 1 to 2 go. Removal
        // comes before insertion, so the new stretch can start at head as well.
        beginRemoveRows({}, int(head), int(oldCount - tail - 1));
        m_rows.remove(head, oldCount - head - tail);
        if (!m_heights.isEmpty())
            m_heights.remove(head, oldCount - head - tail);
        endRemoveRows();
    }
    if (newCount - head - tail > 0) {
        beginInsertRows({}, int(head), int(newCount - tail - 1));
        // The rows kept at both ends equal those of the change: its rows are taken whole,
        // shared rather than copied.
        m_rows = change.rows;
        // Until a first measurement there is no cache to keep in step, and the first height
        // request sizes it. Afterwards each new row needs its -1 entry here, or later heights
        // would belong to the wrong rows.
        if (m_measuredWidth >= 0)
            m_heights.insert(head, newCount - head - tail, -1);
        endInsertRows();
    }
}

int WebCVPreviewModel::rowHeight(int row, int width) const
{
    // A layout after a change asks for every row again: only new rows and a new width
    // are measured.
    if (width != m_measuredWidth) {
        m_measuredWidth = width;
        // Resets every entry and also brings the cache to the length of the rows. The row passed
        // in must exist, as it is not checked.
        m_heights.fill(-1, m_rows.size());
    }
    int& height = m_heights[row];
    if (height < 0)
        height = measuredHeight(m_rows.at(row), width);
    return height;
}

int WebCVPreviewModel::rowWithIdentifier(const QString& identifier) const
{
    // The first match wins. An empty identifier would find the first row that has none.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).identifier == identifier)
            return int(i);
    }
    return -1;
}

WebCVPreviewList::WebCVPreviewList(QWidget* parent) : QListView(parent), m_model(new WebCVPreviewModel(this))
{
    setObjectName(QStringLiteral("cv.import.preview"));
    setModel(m_model);
    setItemDelegate(new PreviewDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without selection the list still has a current row, which the keyboard moves and Copy reads.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A resize lays the rows out again, which brings the new width to the height cache.
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    // Measured a batch at a time between turns of the event loop (about 2 ms each), so
    // that thousands of rows never hold the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(50);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void WebCVPreviewList::keyPressEvent(QKeyEvent* event)
{
    // Handled ahead of the base class, which would copy the display text with the caption in
    // front.
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
        const Row row = currentIndex().data(WebCVPreviewModel::rowRole).value<Row>();
        QApplication::clipboard()->setText(row.text);
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace quorvane
