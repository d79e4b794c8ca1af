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

int textHeight(const QFont& font, int width, const QString& text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), kTextFlags, text).height();
}

class PreviewDelegate : public QStyledItemDelegate {
public:
    explicit PreviewDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const Row row = index.data(WebCVPreviewModel::rowRole).value<Row>();
        const int width = m_view->viewport()->width();
        int height = row.gapAbove;
        if (row.kind == Row::Kind::divider)
            height += 1;
        else if (row.kind == Row::Kind::value)
            height += QFontMetrics(kitFont(12)).height() + kLabelGap + textHeight(kitFont(13), width, row.text);
        else
            height += textHeight(fontOf(row.kind), width, row.text);
        return {width, height};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Row row = index.data(WebCVPreviewModel::rowRole).value<Row>();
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
        return row.kind == Row::Kind::value ? row.label + QStringLiteral(": ") + row.text : row.text;
    default: return {};
    }
}

void WebCVPreviewModel::setRows(QList<WebCVPreviewRow> rows)
{
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < std::min(oldCount, newCount) && m_rows.at(head) == rows.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < std::min(oldCount, newCount) - head && m_rows.at(oldCount - 1 - tail) == rows.at(newCount - 1 - tail))
        ++tail;
    // The rows between stand for what changed; the list measures only these again.
    if (oldCount - head - tail > 0) {
        beginRemoveRows({}, int(head), int(oldCount - tail - 1));
        m_rows.remove(head, oldCount - head - tail);
        endRemoveRows();
    }
    if (newCount - head - tail > 0) {
        beginInsertRows({}, int(head), int(newCount - tail - 1));
        m_rows.insert(head, newCount - head - tail, Row{});
        std::move(rows.begin() + head, rows.begin() + (newCount - tail), m_rows.begin() + head);
        endInsertRows();
    }
}

int WebCVPreviewModel::rowWithIdentifier(const QString& identifier) const
{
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
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    // Measured a batch at a time between turns of the event loop, so that thousands of
    // rows never hold the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void WebCVPreviewList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
        const Row row = currentIndex().data(WebCVPreviewModel::rowRole).value<Row>();
        QApplication::clipboard()->setText(row.text);
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace quorvane
