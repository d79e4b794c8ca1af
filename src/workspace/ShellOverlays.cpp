/*
 * Lays out two containers that place a card within their own area: a dialog with a heading over a
 * dimmed backdrop, and a panel that paints nothing around its frame. Both compute the card's
 * rectangle from the size alone and apply it in resizeEvent, so it follows the window. The dialog
 * only reports a wish to close, through the configured onClose; its mouse handlers work as a pair
 * to recognise a full click on the backdrop.
 */
#include "workspace/ShellOverlays.h"

#include "ui/kit/ControlPieces.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The rounded card of a dialog or panel; a click on it is not the backdrop's.
class OverlayCard : public RoundedCard {
public:
    OverlayCard(int radius, double borderOpacity, QWidget* parent)
        : RoundedCard(radius, AppPalette::Role::background, AppPalette::Role::border, borderOpacity, parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

// --- DialogOverlay

DialogOverlay::DialogOverlay(Config config, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("overlay.dialog"));
    setFocusPolicy(Qt::StrongFocus);
    m_card = new OverlayCard(14, 0.9, this);
    m_card->setObjectName(QStringLiteral("overlay.dialog.card"));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(m_config.contentInsets);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new PlainLabel(m_config.title, m_card);
    m_title->setObjectName(QStringLiteral("overlay.dialog.title"));
    m_title->setWordWrap(true);
    m_title->setFont(kitFont(18, QFont::DemiBold));
    setTextRole(m_title, AppPalette::Role::textPrimary);
    header->addWidget(m_title, 1, Qt::AlignTop);
    // The button needs both a handler and a name. Without a name the backdrop still calls onClose,
    // but Escape, which looks for the button, does not.
    if (m_config.onClose && m_config.closeButtonTitle) {
        m_close = new IconButton(QStringLiteral("xmark"), 12, 26, m_card);
        m_close->setObjectName(QStringLiteral("overlay.dialog.close"));
        m_close->setCircle(AppPalette::Role::surface, AppPalette::Role::border);
        m_close->setAccessibleName(*m_config.closeButtonTitle);
        applyClickCursor(m_close);
        connect(m_close, &QAbstractButton::clicked, this, [this] { m_config.onClose(); });
        header->addWidget(m_close, 0, Qt::AlignTop);
    }
    column->addLayout(header);
    if (m_config.message && !m_config.message->isEmpty()) {
        auto* message = new PlainLabel(*m_config.message, m_card);
        message->setObjectName(QStringLiteral("overlay.dialog.message"));
        message->setWordWrap(true);
        message->setFont(kitFont(14));
        setTextRole(message, AppPalette::Role::textSecondary);
        column->addWidget(message);
    }
    if (m_config.scrollableContent) {
        auto* scroll = new QScrollArea(m_card);
        scroll->setObjectName(QStringLiteral("dialogScroll"));
        content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("dialogContent") : content->objectName());
        // The ids confine the rule to this scroll area and the content in its viewport, so the
        // card's background shows through while scroll areas deeper in the content keep their
        // look.
        scroll->setStyleSheet(QStringLiteral("QScrollArea#dialogScroll, QScrollArea#dialogScroll > QWidget > QWidget { background: transparent; }"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
    } else {
        content->setParent(m_card);
        column->addWidget(content);
        // Takes the height left over when minHeight makes the card taller than its content, which
        // keeps the content at the top.
        column->addStretch(1);
    }
}

// Changes texts only: the close button is made in the constructor or not at all, so a name given
// here does not add one.
void DialogOverlay::setTitles(const QString& title, const QString& closeButtonTitle)
{
    m_config.title = title;
    m_config.closeButtonTitle = closeButtonTitle;
    m_title->setText(title);
    if (m_close)
        m_close->setAccessibleName(closeButtonTitle);
}

// At least 24 pixels stay free on each side before the offset: a 400 wide card in a 420 wide
// dialog becomes 372 at x 24. For the height the later limit wins, so maxHeight beats minHeight
// and the dialog's own height beats both.
QRect DialogOverlay::cardRect(const QSize& size) const
{
    const int width = std::max(0, std::min(m_config.width, size.width() - 48));
    // Wrapped text grows taller as the card narrows, so the height is asked for at the width just
    // computed.
    int height = m_card->layout()->hasHeightForWidth() ? m_card->layout()->totalHeightForWidth(width)
                                                       : m_card->sizeHint().height();
    if (m_config.minHeight)
        height = std::max(height, *m_config.minHeight);
    if (m_config.maxHeight)
        height = std::min(height, *m_config.maxHeight);
    height = std::min(height, size.height());
    return QRect((size.width() - width) / 2 + m_config.dialogOffsetX, (size.height() - height) / 2, width, height);
}

void DialogOverlay::resizeEvent(QResizeEvent*)
{
    m_card->setGeometry(cardRect(size()));
}

void DialogOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * (m_config.isCritical ? 0.36 : 0.28))));
    if (m_config.isCritical) {
        QColor wash = AppPalette::systemRed();
        wash.setAlphaF(0.1f);
        p.fillRect(rect(), wash);
    }
}

void DialogOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Remembered for the release: only a click that begins and ends on the backdrop closes, so a
    // drag that ends over the card does nothing.
    m_pressedOnBackdrop = !m_card->geometry().contains(event->position().toPoint());
}

void DialogOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool onBackdrop = m_pressedOnBackdrop && !m_card->geometry().contains(event->position().toPoint());
    // Reset before onClose, which comes last because the presenter may remove the dialog in
    // response.
    m_pressedOnBackdrop = false;
    if (onBackdrop && m_config.onClose)
        m_config.onClose();
}

void DialogOverlay::keyPressEvent(QKeyEvent* event)
{
    // A close button exists only when onClose was given, so the call needs no check of its own.
    if (event->key() == Qt::Key_Escape && m_close) {
        m_config.onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- CatalystInsetPanel

CatalystInsetPanel::CatalystInsetPanel(int maxWidth, int maxHeight, int margin, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
    , m_margin(margin)
    , m_content(content)
{
    setObjectName(QStringLiteral("overlay.insetPanel"));
    m_frame = new OverlayCard(18, 0.92, this);
    content->setParent(m_frame);
    // setParent hides a widget and no layout manages this one, so it is shown here and placed in
    // resizeEvent.
    content->show();
}

// A limit of 0 takes all the space inside the margins. With margin 32 and limits 760 by 0, a size
// of 1200 by 800 leaves 1136 by 736, so the panel is 760 by 736 at x 32 + 188 = 220 and y 32.
QRect CatalystInsetPanel::panelRect(const QSize& size) const
{
    const QRect free = QRect(QPoint(0, 0), size).marginsRemoved(QMargins(m_margin, m_margin, m_margin, m_margin));
    const int w = m_maxWidth > 0 ? std::min(m_maxWidth, free.width()) : free.width();
    const int h = m_maxHeight > 0 ? std::min(m_maxHeight, free.height()) : free.height();
    return QRect(free.x() + (free.width() - w) / 2, free.y() + (free.height() - h) / 2, w, h);
}

void CatalystInsetPanel::resizeEvent(QResizeEvent*)
{
    const QRect r = panelRect(size());
    m_frame->setGeometry(r);
    if (!m_content)
        return;
    // Inside the outline, clipped to the rounded corners.
    const QRect inner(1, 1, r.width() - 2, r.height() - 2);
    m_content->setGeometry(inner);
    QPainterPath path;
    // One less than the frame's radius of 18, to follow the inside of its outline. The mask is
    // needed because Qt clips a child to its parent's rectangle, not to painted round corners.
    path.addRoundedRect(QRectF(0, 0, inner.width(), inner.height()), 17, 17);
    m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CatalystInsetPanel::paintEvent(QPaintEvent*) {}

}  // namespace quorvane
