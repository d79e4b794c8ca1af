#include "ui/works/vault/WorksFromQuorvanePicker.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/Palette.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksLogic.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// One row: thumbnail, up to four lines, tick. The whole row toggles.
class PickerRow : public QAbstractButton {
public:
    PickerRow(AppStore& store, const Artwork& artwork, UnitSystem unit, QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("works.vaultPicker.artwork.") + artwork.id);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4 + 6, 12, 4 + 6);
        row->setSpacing(12);
        auto* thumb = new ArtworkBoardCoverThumb(store, artwork, works::kPickerThumbPixels, ThumbContentMode::fit,
                                                 AppPalette::surface(), this);
        thumb->setFixedSize(62, 62);
        row->addWidget(thumb);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto line = [&](const std::optional<QString>& text, int size, QFont::Weight weight, AppPalette::Role role,
                        int lines) {
            if (!text || text->isEmpty())
                return;
            auto* label = new QLabel(this);
            label->setFont(kitFont(size, weight));
            setTextRole(label, role);
            const QFontMetrics metrics(label->font());
            QString shown = *text;
            if (lines == 1) {
                m_elide.append({label, *text});
            } else {
                label->setWordWrap(true);
                label->setMaximumHeight(metrics.lineSpacing() * lines + 2);
            }
            label->setText(shown);
            texts->addWidget(label);
        };
        auto nonEmpty = [](const QString& s) {
            const QString t = works::trimmed(s);
            return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
        };
        line(nonEmpty(artwork.title), 15, QFont::DemiBold, AppPalette::Role::textPrimary, 1);
        line(nonEmpty(artwork.medium), 13, QFont::Normal, AppPalette::Role::textPrimary, 2);
        line(works::dimensionsLine(artwork, unit), 12, QFont::Normal, AppPalette::Role::textSecondary, 1);
        line(nonEmpty(artwork.year), 12, QFont::Normal, AppPalette::Role::textSecondary, 1);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        m_tick = new QLabel(this);
        m_tick->setFixedSize(22, 22);
        row->addWidget(m_tick);
        const QString title = works::trimmed(artwork.title);
        setAccessibleName(title.isEmpty() ? artwork.id : title);
        refreshTick();
        connect(this, &QAbstractButton::toggled, this, [this] { refreshTick(); });
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (underMouse()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(AppPalette::surfaceMuted());
            p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        for (const auto& [label, text] : m_elide)
            label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, std::max(20, label->width())));
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave)
            update();
        return QAbstractButton::event(e);
    }

private:
    void refreshTick()
    {
        m_tick->setPixmap(isChecked()
                              ? tintedIcon(QStringLiteral("checkmark.circle.fill"), AppPalette::accent(), 22, devicePixelRatioF())
                              : tintedIcon(QStringLiteral("circle"), AppPalette::textSecondary(), 22, devicePixelRatioF()));
        update();
    }

    QLabel* m_tick;
    QList<std::pair<QLabel*, QString>> m_elide;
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
    m_title = new QLabel(header);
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

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("works.vaultPicker.list"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 4, 16, 16);
    m_rows->setSpacing(2);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("works.vaultPicker.empty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    auto* icon = new QLabel(m_empty);
    icon->setPixmap(tintedIcon(QStringLiteral("photo.on.rectangle"), AppPalette::textSecondary(), 40, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    m_emptyLabel = new QLabel(m_empty);
    m_emptyLabel->setFont(kitFont(17, QFont::DemiBold));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    setTextRole(m_emptyLabel, AppPalette::Role::textPrimary);
    empty->addWidget(icon);
    empty->addWidget(m_emptyLabel);
    empty->addStretch(1);
    layout->addWidget(m_empty, 1);

    // Nothing shows until the host hands the artworks in (setContent).
    m_empty->hide();
    scroll->hide();
}

void WorksFromQuorvanePicker::setContent(const Content& content)
{
    m_content = content;
    m_selected.clear();
    m_title->setText(content.title);
    m_cancel->setText(content.cancelLabel);
    m_cancel->setAccessibleName(content.cancelLabel);
    m_add->setText(content.addLabel);
    m_add->setAccessibleName(content.addLabel);
    m_emptyLabel->setText(content.emptyLabel);
    rebuildRows();
    refreshSelection();
}

void WorksFromQuorvanePicker::rebuildRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Artwork& artwork : m_content.artworks) {
        auto* row = new PickerRow(m_store, artwork, m_content.unit, m_list);
        const QString id = artwork.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { toggleSelection(id); });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    const bool empty = m_content.artworks.isEmpty();
    m_list->parentWidget()->parentWidget()->setVisible(!empty);
    m_empty->setVisible(empty);
}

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
    for (auto* row : m_list->findChildren<QAbstractButton*>()) {
        const QString id = row->objectName().mid(QStringLiteral("works.vaultPicker.artwork.").size());
        if (row->isChecked() != m_selected.contains(id))
            row->setChecked(m_selected.contains(id));
    }
    m_add->setEnabled(!m_selected.isEmpty());
}

void WorksFromQuorvanePicker::confirmAdd()
{
    if (m_callbacks.onAdd)
        m_callbacks.onAdd(QStringList(m_selected.begin(), m_selected.end()));
}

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
