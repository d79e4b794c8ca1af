/*
 * Covers its parent with a dimmed backdrop and a card that shows either a PDF preview or a loading
 * placeholder. setPdfData() stores the bytes, resets the page state when they differ, and lets
 * refreshContent() pick the page of the stack and hand the bytes to the preview. m_state links the
 * two directions: the preview reports page count and current page into it, and its requested page
 * is passed back on the next refresh. The overlay does not close itself; the close button and
 * Escape only emit closeRequested. An event filter on the parent keeps it the parent's size, and
 * each resize lays out the card again.
 */
#include "ui/kit/PdfPreviewOverlay.h"

#include "store/AppStore.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PdfPreviewView.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvane {

namespace {

// The card does not shrink below this in either direction, even if it then overflows the overlay.
constexpr int kMinCard = 320;
constexpr int kCardInset = 16;
constexpr int kCardRadius = 18;
constexpr int kHeaderSide = 14;
constexpr int kHeaderVertical = 10;
constexpr int kClose = 32;
constexpr int kPreviewInset = 12;
constexpr int kFadeMs = 200;
constexpr double kZoomOut = 0.9;

// Paints in the background colour with its own rounded corners, leaving the dimmed backdrop
// visible outside them.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintRoundedCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::background(),
                         QPen(AppPalette::color(AppPalette::Role::border, 0.92), 1), kCardRadius);
    }
};

class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), AppPalette::color(AppPalette::Role::border, 0.9));
    }
};

// The title across the whole header, with the close button laid over its trailing end.
class Header final : public QWidget {
public:
    // Takes both widgets as children and places them by hand in resizeEvent(), because a layout
    // would not let them overlap. The fixed height is 32 + 2 * 10 = 52.
    Header(QLabel* title, IconButton* close, QWidget* parent) : QWidget(parent), m_title(title), m_close(close)
    {
        title->setParent(this);
        close->setParent(this);
        // The title spans the full width, so the button has to be on top to receive its clicks.
        close->raise();
        setFixedHeight(kClose + 2 * kHeaderVertical);
    }
    // Keeps the uncut text, so that a wider header can show more of it again and screen readers
    // get the whole title.
    void setFullTitle(const QString& text)
    {
        m_full = text;
        m_title->setAccessibleName(text);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_title->setGeometry(kHeaderSide, kHeaderVertical, width() - 2 * kHeaderSide, kClose);
        m_close->move(width() - kHeaderSide - kClose, kHeaderVertical);
        elide();
    }

private:
    // Cuts to the label's current width, so it has to run after setGeometry() and again whenever
    // the text changes.
    void elide()
    {
        m_title->setText(m_title->fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, m_title->width())));
    }
    QLabel* m_title;
    IconButton* m_close;
    QString m_full;
};

// An indeterminate spinner in the accent colour.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(28, 28);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        // -1 loops until stopped; showEvent() and hideEvent() do the starting and stopping.
        m_turn.setLoopCount(-1);
        QObject::connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent*) override { m_turn.start(); }
    // The stack hides the placeholder when the preview replaces it, so the animation does not keep
    // running unseen.
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 3 pixel pen reaches 1.5 pixels beyond the box, so this inset keeps the ring from
        // being cut at the edge.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(AppPalette::color(AppPalette::Role::accent, 0.18), 3));
        painter.drawEllipse(box);
        painter.setPen(QPen(AppPalette::accent(), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The
        // negative turn and span make it run clockwise, starting at the top: at a value of 90,
        // start + 90 * 16 is 0, which is three o'clock.
        const int start = -int(m_turn.currentValue().toDouble() * 16);
        painter.drawArc(box, start + 90 * 16, -100 * 16);
    }

private:
    QVariantAnimation m_turn;
};

void fadeIn(QWidget* widget)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Starts transparent, so that the widget is not painted once at full strength before the
    // animation's first step.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(kFadeMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Drop the effect afterwards: the PDF view draws faster without it.
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

PdfPreviewOverlay::PdfPreviewOverlay(AppStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    // The backdrop is translucent and painted in paintEvent(), so Qt must not fill the widget
    // beforehand.
    setAttribute(Qt::WA_NoSystemBackground);
    m_card = new Card(this);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new PlainLabel;
    m_title->setFont(kitFont(17, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_close = new IconButton(QStringLiteral("xmark"), 14, kClose);
    m_close->setCircle(AppPalette::Role::surfaceMuted, AppPalette::Role::border);
    connect(m_close, &QAbstractButton::clicked, this, &PdfPreviewOverlay::closeRequested);
    column->addWidget(new Header(m_title, m_close, m_card));
    column->addWidget(new Divider(m_card));

    m_content = new QStackedWidget(m_card);
    auto* previewPage = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewPage);
    previewLayout->setContentsMargins(kPreviewInset, kPreviewInset, kPreviewInset, kPreviewInset);
    PdfPreviewView::Options options;
    options.zoomOutFactor = kZoomOut;
    options.displayMode = PdfPreviewView::DisplayMode::singlePageContinuous;
    options.displayDirection = PdfPreviewView::Direction::horizontal;
    m_preview = new PdfPreviewView(options, previewPage);
    applyClickCursor(m_preview);
    previewLayout->addWidget(m_preview);
    // Has to be the first page added: refreshContent() finds the preview as widget(0).
    m_content->addWidget(previewPage);

    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("pdfPreview.loading"));
    auto* placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setSpacing(12);
    placeholderLayout->addStretch();
    placeholderLayout->addWidget(new Spinner(m_placeholder), 0, Qt::AlignHCenter);
    m_placeholderText = new PlainLabel(m_placeholder);
    m_placeholderText->setFont(kitFont(15));
    setTextRole(m_placeholderText, AppPalette::Role::textSecondary);
    m_placeholderText->setAlignment(Qt::AlignCenter);
    placeholderLayout->addWidget(m_placeholderText, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch();
    m_content->addWidget(m_placeholder);
    column->addWidget(m_content, 1);

    connect(m_preview, &PdfPreviewView::pageCountChanged, this, [this](int count) { m_state.pageCount = count; });
    // A report of the page already on record, such as 0 after a reset, does not count as a turn
    // and leaves the requested page in place.
    connect(m_preview, &PdfPreviewView::currentPageIndexChanged, this, [this](int index) {
        if (index == m_state.currentPageIndex)
            return;
        // The user turned the page: later updates leave it where it is.
        m_state.currentPageIndex = index;
        m_state.requestedPageIndex.reset();
    });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &PdfPreviewOverlay::closeRequested);
    // Qt sends this signal instead of activated when another active shortcut also claims Escape;
    // without it the key would then do nothing here.
    connect(escape, &QShortcut::activatedAmbiguously, this, &PdfPreviewOverlay::closeRequested);

    connect(&store, &AppStore::uiLanguageChanged, this, &PdfPreviewOverlay::retranslate);
    if (parent) {
        // A child is not resized with its parent unless a layout does it, so the overlay watches
        // the parent's resize events.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // These two come last because they use the widgets made above. With no data yet, the refresh
    // selects the placeholder.
    retranslate();
    refreshContent(false);
}

void PdfPreviewOverlay::retranslate()
{
    const QString rendering = uiText(m_store, QStringLiteral("export.rendering_preview"));
    m_placeholderText->setText(rendering);
    m_placeholder->setAccessibleName(rendering);
    m_close->setAccessibleName(uiText(m_store, QStringLiteral("common.close")));
}

// Centres the card in the offered size. 1000 x 700 gives 968 x 668 at (16, 16). A width of 300
// gives the minimum of 320 at x = -10, so the card overhangs equally on both sides.
QRect PdfPreviewOverlay::cardRect(const QSize& offered)
{
    const int width = qMax(offered.width() - 2 * kCardInset, kMinCard);
    const int height = qMax(offered.height() - 2 * kCardInset, kMinCard);
    return QRect((offered.width() - width) / 2, (offered.height() - height) / 2, width, height);
}

void PdfPreviewOverlay::setTitle(const QString& title)
{
    m_titleText = title;
    // The cast holds because Header's constructor made itself the label's parent; putting the
    // label into another widget would break it.
    static_cast<Header*>(m_title->parentWidget())->setFullTitle(title);
}

// Empty data means the preview is still being made and brings the placeholder back. Passing equal
// bytes again keeps the page state.
void PdfPreviewOverlay::setPdfData(const std::optional<QByteArray>& data)
{
    // Read before m_data is replaced, as the fade below depends on the change.
    const bool hadData = m_data.has_value();
    const qint64 fingerprint = data ? PdfPreviewView::dataFingerprint(*data) : 0;
    // New bytes reset the page state, also when their sampled fingerprint is the old one.
    const bool changed = fingerprint != m_state.pdfDataFingerprint || data.has_value() != m_data.has_value()
                         || (data && *data != *m_data);
    // Must come before resetPageState(), which takes the fingerprint from m_data.
    m_data = data;
    if (changed) {
        resetPageState();
        m_state.pdfDataFingerprint = fingerprint;
    }
    // Fades only when data appears or disappears on screen; new bytes replacing old ones change
    // without a fade.
    refreshContent(hadData != data.has_value() && isVisible());
}

void PdfPreviewOverlay::resetPageState()
{
    m_state.currentPageIndex = 0;
    m_state.pageCount = 0;
    // Makes the next present() ask for the first page. Once the user turns a page this is cleared,
    // and refreshes ask for none.
    m_state.requestedPageIndex = 0;
    m_state.pdfDataFingerprint = m_data ? PdfPreviewView::dataFingerprint(*m_data) : 0;
}

bool PdfPreviewOverlay::isShowingPlaceholder() const
{
    return m_content->currentWidget() == m_placeholder;
}

void PdfPreviewOverlay::refreshContent(bool animated)
{
    QWidget* target = m_data ? m_content->widget(0) : m_placeholder;
    // The bytes are handed over before the stack switches, and also when the preview is already
    // the current page, since they may be new.
    if (m_data)
        m_preview->present(*m_data, m_state.requestedPageIndex);
    if (m_content->currentWidget() == target)
        return;
    m_content->setCurrentWidget(target);
    if (animated && !reduceMotion())
        fadeIn(target);
}

void PdfPreviewOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again (the window restored, its tab back) it stays on its page: only a new
    // overlay or new bytes start at the first.
    refreshContent(false);
    // Siblings created or raised in the meantime would otherwise lie above the overlay.
    raise();
}

bool PdfPreviewOverlay::event(QEvent* event)
{
    // The backdrop swallows the pointer: nothing below it is reachable, nothing happens.
    if (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonDblClick) {
        // An event left unaccepted would travel on to the parent. This also catches what the
        // card's children ignore.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// QWidget's default ignores a press and so passes it to the parent. Accepting it here also means
// that a click on the backdrop does not close the preview.
void PdfPreviewOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void PdfPreviewOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(0.28 * 255)));
}

void PdfPreviewOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A size set while the overlay is hidden arrives here too, as Qt delivers the pending resize
    // event when the widget is shown.
    layoutCard();
}

void PdfPreviewOverlay::layoutCard()
{
    m_card->setGeometry(cardRect(size()));
}

bool PdfPreviewOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed, not consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvane
