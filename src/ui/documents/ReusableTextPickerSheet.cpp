/*
 * Shows a list of reusable texts as a card with a fixed title bar, and leaves what happens next to
 * whoever listens to its signals. Each candidate becomes a button row holding two texts that wrap
 * at the row's width, so a row's height depends on that width. The card's own size is worked out
 * from the rows wrapped at the card's width, and again when the list is replaced under a parent.
 * Rows and assets are kept as two lists in the same order, which lets the source lines be
 * rewritten in place.
 */
#include "ui/documents/ReusableTextPickerSheet.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QTextLayout>
#include <QtMath>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Corner radius, and also the empty strip under the list: the column's bottom margin and the
// height in placement both count on it.
constexpr int kRadius = 14;

// A text wrapped at the width it is given, between words where it can and anywhere in a
// word longer than a line: a long title never widens the list.
class WrappedText : public QWidget {
public:
    WrappedText(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent), m_text(text)
    {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag a layout would not ask for heightForWidth, and a second line of text
        // would get no room.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Presses fall through to the row beneath, which is the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
    }

    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        // Another text may wrap to another number of lines, so the layout has to ask for the
        // height again; a repaint alone is not enough.
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        return lay(layout, width);
    }
    // Asks for no width of its own, whatever the text; the height is the one needed at the present
    // width.
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        QTextLayout layout;
        lay(layout, width());
        layout.draw(&p, QPointF(0, 0));
    }

private:
    int lay(QTextLayout& layout, int width) const
    {
        layout.setText(m_text);
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const qreal leading = fontMetrics().leading();
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A widget not yet laid out may have no width; one pixel is the least a line is given.
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height() + leading;
        }
        layout.endLayout();
        return std::max(qCeil(y), fontMetrics().lineSpacing());
    }

    QString m_text;
};

// One candidate: the title over its source line, the whole row pressable.
class PickerRow : public QAbstractButton {
public:
    PickerRow(const QString& title, const QString& source, QWidget* parent) : QAbstractButton(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(4);
        m_title = new WrappedText(title, kitFont(15, QFont::DemiBold), this);
        m_source = new WrappedText(source, kitFont(13), this);
        column->addWidget(m_title);
        column->addWidget(m_source);
        setAccessibleName(title + QStringLiteral(", ") + source);
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
        recolor();
        // The colours are copied into the labels' palettes, so a change between light and dark
        // reaches them only through recolor.
        connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] { recolor(); },
                Qt::QueuedConnection);  // after the window's restyling
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    void setSource(const QString& source)
    {
        m_source->setText(source);
        setAccessibleName(m_title->text() + QStringLiteral(", ") + source);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (isDown() || underMouse() || hasFocus())
            p.fillRect(rect(), AppPalette::surfaceMuted());
        QColor line = AppPalette::border();
        p.fillRect(QRect(16, height() - 1, width() - 16, 1), line);
    }
    // paintEvent reads underMouse, so the fill appears and goes only if both crossings ask for a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    void recolor()
    {
        QPalette p = m_title->palette();
        p.setColor(QPalette::WindowText, AppPalette::textPrimary());
        m_title->setPalette(p);
        p.setColor(QPalette::WindowText, AppPalette::textSecondary());
        m_source->setPalette(p);
    }

    WrappedText* m_title;
    WrappedText* m_source;
};

}  // namespace

ReusableTextPickerSheet::ReusableTextPickerSheet(AppStore& store, const QString& title,
                                                 const QList<ReusableTextAsset>& assets, const QString& cancelLabel,
                                                 const QString& sourceLabel, QWidget* parent)
    : QWidget(parent), m_store(&store)
{
    setObjectName(QStringLiteral("textDocument.reusePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kRadius);
    column->setSpacing(0);

    // The bar: the title centred, Cancel at the trailing end.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(52);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 0);
    m_title = new PlainLabel(bar);
    m_title->setFont(kitFont(17, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_cancel = new PlainTextButton(QString(), 15, QFont::DemiBold, bar);
    m_cancel->setObjectName(QStringLiteral("textDocument.reusePicker.cancel"));
    m_cancel->setColorRole(AppPalette::Role::accent);
    m_balance = new QWidget(bar);  // keeps the title centred
    barRow->addWidget(m_balance);
    barRow->addWidget(m_title, 1);
    barRow->addWidget(m_cancel);
    column->addWidget(bar);

    auto* scroll = makeTransparentScrollArea(this);
    m_list = new QWidget;
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Its height is that of the rows wrapped at its width, not the taller narrow wrap of
    // their minimum sizes.
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);  // setWidget turned it on: the card shows through
    column->addWidget(scroll, 1);
    // The source label has to be known before the rows are built, as each row's second line starts
    // with it.
    setTexts(title, cancelLabel, sourceLabel);
    setAssets(assets);

    connect(m_cancel, &QAbstractButton::clicked, this, &ReusableTextPickerSheet::dismissed);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ReusableTextPickerSheet::dismissed);
}

void ReusableTextPickerSheet::setTexts(const QString& title, const QString& cancelLabel, const QString& sourceLabel)
{
    setAccessibleName(title);
    m_title->setText(title);
    m_cancel->setTitle(cancelLabel);
    // An empty widget as wide as Cancel on the other side: with Cancel 60 wide, the title is
    // centred between two equal 60s. It must follow each change of the button's text.
    m_balance->setFixedWidth(m_cancel->sizeHint().width());
    m_sourceLabel = sourceLabel;
    // In place: the row with the focus keeps it.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        static_cast<PickerRow*>(m_rows.at(i))->setSource(sourceLine(m_assets.at(i)));
    if (auto* empty = m_list->findChild<QLabel*>(QStringLiteral("textDocument.reusePicker.empty")))
        empty->setText(uiText(*m_store, QStringLiteral("text.reuse_picker.empty")));
}

QString ReusableTextPickerSheet::sourceLine(const ReusableTextAsset& asset) const
{
    return m_sourceLabel + QStringLiteral(": ") + asset.sourceProjectName;
}

void ReusableTextPickerSheet::setAssets(const QList<ReusableTextAsset>& assets)
{
    m_assets = assets;
    auto* rows = static_cast<QVBoxLayout*>(m_list->layout());
    // The stretch at the end of an earlier build is an item without a widget; deleting its null
    // widget does nothing.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    if (assets.isEmpty()) {
        auto* empty = new PlainLabel(uiText(*m_store, QStringLiteral("text.reuse_picker.empty")), m_list);
        empty->setObjectName(QStringLiteral("textDocument.reusePicker.empty"));
        empty->setFont(kitFont(15));
        empty->setContentsMargins(16, 14, 16, 14);
        QPalette p = empty->palette();
        p.setColor(QPalette::WindowText, AppPalette::textSecondary());
        empty->setPalette(p);
        // setBusy can only toggle a line that exists, so one built while busy starts hidden.
        empty->setVisible(!m_busy);
        rows->addWidget(empty);
    }
    for (const ReusableTextAsset& asset : assets) {
        auto* row = new PickerRow(asset.title, sourceLine(asset), m_list);
        row->setObjectName(QStringLiteral("textDocument.reusePicker.row.") + asset.id);
        // The asset is captured by value, so the row does not lean on the storage of m_assets.
        connect(row, &QAbstractButton::clicked, this, [this, asset] {
            Q_EMIT applied(asset);
            Q_EMIT dismissed();
        });
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Takes the spare height, so that a few rows stay at the top of the list.
    rows->addStretch(1);
    if (parentWidget())  // shown: as tall as the new rows need
        setGeometry(placement(parentWidget()->size()));
}

void ReusableTextPickerSheet::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    if (auto* empty = m_list->findChild<QLabel*>(QStringLiteral("textDocument.reusePicker.empty")))
        empty->setVisible(!busy);
}

QAbstractButton* ReusableTextPickerSheet::cancelButton() const
{
    return m_cancel;
}

// In a window of 1000 by 700 with 300 of rows, the card wants 52 + 300 + 14 = 366 and is placed at
// (240, 167), 520 wide. Between 220 and 560 the rows decide; in a low window the room less 96 wins
// even over 220, so at 300 high the card is 204.
QRect ReusableTextPickerSheet::placement(const QSize& offered) const
{
    const int width = std::min(520, offered.width() - 48);
    // The rows' wrapped height at this width, in the fonts they show (their size hint wraps
    // narrower, leaving a band).
    m_list->ensurePolished();
    // This is -1 when nothing in the list has a height that depends on its width; the size hint
    // serves then.
    const int rows = m_list->heightForWidth(width);
    const int wanted = 52 + (rows >= 0 ? rows : m_list->sizeHint().height()) + kRadius;
    const int height = std::min(std::max(wanted, 220), std::min(560, offered.height() - 96));
    return {(offered.width() - width) / 2, (offered.height() - height) / 2, width, height};
}

void ReusableTextPickerSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedCard(p, card, AppPalette::cardBackground(), QPen(AppPalette::cardBorder(), 1), kRadius);
    // Ruled just under the 52-high bar, one pixel in from each side so the card's outline stays
    // whole.
    p.fillRect(QRectF(1, 52, width() - 2, 1), AppPalette::border());
}

}  // namespace quorvane
