/*
 * Shows the store's current message as a painted card over a host widget and sends the user's
 * answer back to the store. A store change reaches sync(), which fills the banner, places it by
 * hand, slides it in and has it announced. The buttons do not hide the banner themselves: they
 * clear the message in the store, and the change signal that follows starts the leave. m_shownId
 * tells which message is up, and m_leaving marks the slide out, during which resizes and language
 * changes leave the banner alone.
 */
#include "ui/kit/Toast.h"

#include "store/AppStore.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kRadius = 14;
constexpr int kInnerMargin = 12;
constexpr int kMaxWidth = 420;
constexpr int kSideInset = 12;
constexpr int kTopInset = 16;
constexpr int kDuration = 200;

QString symbolFor(ToastStyle style)
{
    switch (style) {
    case ToastStyle::info:
        return QStringLiteral("info.circle.fill");
    case ToastStyle::error:
        return QStringLiteral("exclamationmark.triangle.fill");
    case ToastStyle::success:
        break;
    }
    return QStringLiteral("checkmark.circle.fill");
}

QColor fillFor(ToastStyle style)
{
    switch (style) {
    case ToastStyle::info:
        return AppPalette::infoAccent();
    case ToastStyle::error:
        return AppPalette::systemRed();
    case ToastStyle::success:
        break;
    }
    return AppPalette::successBackground();
}

QLabel* makeTextLabel(QWidget* parent, QFont::Weight weight)
{
    auto* label = new PlainLabel(parent);
    label->setFont(kitFont(15, weight));
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// --- AppToastBanner

AppToastBanner::AppToastBanner(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* row = new QHBoxLayout(this);
    // 8 for the shadow plus 12 inside the card: content starts 20 from the widget's edge on each
    // side.
    const int m = kShadowMargin + kInnerMargin;
    row->setContentsMargins(m, m, m, m);
    row->setSpacing(10);

    m_icon = new PlainLabel(this);
    m_icon->setFixedSize(18, 20);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAccessibleName(QString());
    row->addWidget(m_icon, 0, Qt::AlignTop);

    m_textGroup = new QWidget(this);
    m_textGroup->setObjectName(QStringLiteral("toast.message"));
    auto* column = new QVBoxLayout(m_textGroup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = makeTextLabel(m_textGroup, QFont::DemiBold);
    m_message = makeTextLabel(m_textGroup, QFont::Normal);
    column->addWidget(m_title);
    column->addWidget(m_message);
    row->addWidget(m_textGroup, 1, Qt::AlignTop);

    // The 44-point buttons overhang the inner margin vertically, as touch targets do.
    m_action = new IconButton(QStringLiteral("chevron.right"), 15, 44, this);
    m_action->setObjectName(QStringLiteral("toast.action"));
    row->addWidget(m_action, 0, Qt::AlignTop);
    m_close = new IconButton(QStringLiteral("xmark"), 13, 44, this);
    m_close->setObjectName(QStringLiteral("toast.close"));
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_action, &QAbstractButton::clicked, this, &AppToastBanner::tapped);
    connect(m_close, &QAbstractButton::clicked, this, &AppToastBanner::dismissed);

    // Escape answers as the close button does while the banner is on screen. Several
    // Escape shortcuts in one window are ambiguous to Qt; each press then closes one.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is in the window, and pressing the close button takes it
    // through dismissed() like a click.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_close, &QAbstractButton::click);
    connect(escape, &QShortcut::activatedAmbiguously, m_close, &QAbstractButton::click);
}

// Sets every text and colour anew, so passing the banner's own content() refreshes the tinted
// symbols after an appearance change. m_content is stored first because inkColor() and
// announcement() read it.
void AppToastBanner::setContent(const Content& content)
{
    m_content = content;
    const QColor ink = inkColor();
    m_icon->setPixmap(tintedIcon(symbolFor(content.style), ink, 17, devicePixelRatioF()));
    setTextColor(m_title, ink);
    setTextColor(m_message, ink);
    m_title->setText(content.title);
    m_message->setText(content.message);
    m_textGroup->setAccessibleName(announcement());
    m_action->setVisible(content.isTappable);
    m_action->setAccessibleName(content.actionAccessibilityLabel);
    m_close->setAccessibleName(content.closeAccessibilityLabel);
    for (IconButton* button : {m_action, m_close})
        button->setSymbolColor(ink);
    setAccessibleName(announcement());
    // The text group would tell the row of its new height only once its layout request is
    // handled; the host sizes the banner now.
    m_textGroup->updateGeometry();
    updateGeometry();
    update();
}

QString AppToastBanner::announcement() const
{
    return m_content.title + QStringLiteral(". ") + m_content.message;
}

void AppToastBanner::announce()
{
    // Qt has no announcement event: an alert on the banner, whose name is the text.
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(announcement());
}

QColor AppToastBanner::inkColor() const
{
    return m_content.style == ToastStyle::success ? AppPalette::success() : AppPalette::onAccent();
}

// The width is the widget's, shadow included, since the layout's margins already hold
// kShadowMargin. For a card 420 wide the caller passes 436.
int AppToastBanner::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void AppToastBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    if (m_content.style != ToastStyle::success) {
        // Black at 22 percent, radius 6, 2 points down: six equal layers fading outwards.
        painter.setPen(Qt::NoPen);
        // Each layer has alpha 9 (255 × 0.22 / 6 = 9.35, rounded). Points next to the card lie
        // under all six layers, the outer edge under one.
        painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.22 / 6)));
        for (int i = 6; i >= 1; --i) {
            // The widest layer grows by 6 and sits 2 lower, so it reaches 8 below the card, which
            // uses up kShadowMargin exactly.
            const QRectF r = card.translated(0, 2).adjusted(-i, -i, i, i);
            painter.drawRoundedRect(r, kRadius + i, kRadius + i);
        }
    }
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(path, fillFor(m_content.style));
    if (m_content.style == ToastStyle::success)
        painter.strokePath(path, QPen(AppPalette::successBorder(), 1));
}

// --- AppToastHost

AppToastHost* AppToastHost::attach(QWidget* host, AppStore& store, std::function<void(ToastAction)> onAction)
{
    return new AppToastHost(host, store, std::move(onAction));
}

AppToastHost::AppToastHost(QWidget* host, AppStore& store, std::function<void(ToastAction)> onAction)
    : QObject(host), m_host(host), m_store(store), m_onAction(std::move(onAction))
{
    // Hidden explicitly, or the banner would appear together with its parent. isHidden() later
    // tells whether a message is up.
    m_banner = new AppToastBanner(host);
    m_banner->hide();
    connect(m_banner, &AppToastBanner::tapped, this, &AppToastHost::tap);
    // Closing only clears the store; errorToastChanged then runs the leave, so a message cleared
    // elsewhere goes the same way.
    connect(m_banner, &AppToastBanner::dismissed, this, [this] { m_store.setErrorToast(std::nullopt); });
    connect(&store, &AppStore::errorToastChanged, this, &AppToastHost::sync);
    connect(&store, &AppStore::uiLanguageChanged, this, [this] {
        // The message on screen stays where it is, in the new language.
        if (m_shownId && !m_leaving && m_store.errorToast()) {
            fill(*m_store.errorToast());
            place();
        }
    });
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] {
        if (m_shownId)
            m_banner->setContent(m_banner->content());  // recolour the symbols
    });
    host->installEventFilter(this);
    // Picks up a message posted before this object existed, for which no change signal would come.
    sync();
}

QString AppToastHost::defaultTitle(const AppStore& store, ToastStyle style)
{
    switch (style) {
    case ToastStyle::info:
        return uiText(store, QStringLiteral("toast.info_title"));
    case ToastStyle::error:
        return uiText(store, QStringLiteral("toast.error_title"));
    case ToastStyle::success:
        break;
    }
    return uiText(store, QStringLiteral("toast.success_title"));
}

// Compares the store's message with the one on screen. None starts the leave, the same id changes
// nothing, and a new id over a banner already up swaps its texts in place. Message A followed at
// once by B therefore gives one entrance and two announcements.
void AppToastHost::sync()
{
    const std::optional<ToastMessage>& message = m_store.errorToast();
    if (!message) {
        if (m_shownId) {
            m_shownId.reset();
            m_shownAction.reset();
            animate(false);
        }
        return;
    }
    if (m_shownId == message->id && !m_leaving)
        return;

    fill(*message);
    // Read before m_shownId is overwritten, or every message would count as already shown.
    const bool wasShown = m_shownId.has_value() && !m_leaving;
    m_shownId = message->id;
    m_shownAction = message->action;
    place();
    if (!wasShown)
        animate(true);
    m_banner->announce();
}

void AppToastHost::fill(const ToastMessage& message)
{
    AppToastBanner::Content content;
    const QString language = m_store.currentUILanguage();
    content.title = message.title ? message.title->in(language) : defaultTitle(m_store, message.style);
    content.message = message.text.in(language);
    content.style = message.style;
    // The button shows only when the message has an action and the host was given a handler to
    // receive it.
    content.isTappable = message.action.has_value() && bool(m_onAction);
    if (message.action)
        content.actionAccessibilityLabel =
            uiText(m_store, *message.action == ToastAction::showOversizedImages
                                ? QStringLiteral("works.oversized_images.title")
                                : QStringLiteral("backup.reminder.soft.cta_export"));
    content.closeAccessibilityLabel = uiText(m_store, QStringLiteral("common.close"));
    m_banner->setContent(content);
}

// Can be called again with another bar or with null: the old bar is let go before the new one is
// watched. A deleted bar clears the QPointer.
void AppToastHost::keepBelow(QWidget* bar)
{
    if (m_bar)
        m_bar->removeEventFilter(this);
    m_bar = bar;
    if (m_bar)
        m_bar->installEventFilter(this);
    if (!m_banner->isHidden() && !m_leaving)
        place();
}

// The bar's lower edge in host coordinates, or 0 without a showing bar. A bar 52 high at the
// host's top gives 52, which puts the card at 68. mapTo() needs the bar to be inside the host.
int AppToastHost::top() const
{
    // Not isVisible() of the bar alone: the host's window may not be shown yet.
    if (!m_bar || !m_host || !m_bar->isVisibleTo(m_host))
        return 0;
    return m_bar->mapTo(m_host, QPoint(0, m_bar->height())).y();
}

// Centres the card, then widens the rectangle by the shadow margin. In a host 1000 wide the card
// is 420 and the widget 436 at x = 290 − 8 = 282; in one 400 wide the card is 376. The texts must
// be set before, as they decide the height.
void AppToastHost::place()
{
    if (!m_host)
        return;
    const int margin = AppToastBanner::kShadowMargin;
    const int width = qMin(kMaxWidth, m_host->width() - 2 * kSideInset);
    const int height = m_banner->heightForWidth(width + 2 * margin);
    m_banner->setGeometry((m_host->width() - width) / 2 - margin, top() + kTopInset - margin, width + 2 * margin,
                          height);
}

// Both directions share the resting place and differ in which end of the move it is. m_leaving is
// set first because the resize and language handlers check it.
void AppToastHost::animate(bool in)
{
    m_leaving = !in;
    // Finish whatever runs, so the banner starts from its resting place.
    for (QObject* child : m_banner->children())
        if (auto* group = qobject_cast<QParallelAnimationGroup*>(child))
            delete group;
    // Removing the effect also deletes it, so a half-faded banner starts the new run without the
    // old opacity.
    m_banner->setGraphicsEffect(nullptr);
    // A move cut short leaves the banner between its two ends; placing it here makes pos() the
    // true resting place.
    place();
    const QPoint rest = m_banner->pos();
    if (in) {
        m_banner->show();
        m_banner->raise();
    }
    if (reduceMotion()) {
        if (!in) {
            m_banner->hide();
            m_leaving = false;
        }
        return;
    }
    // The fade lives only as long as the move: effects at rest cost and do not nest well.
    auto* effect = new QGraphicsOpacityEffect(m_banner);
    m_banner->setGraphicsEffect(effect);
    // A banner 90 high starts or ends at y = −90, just out of sight above the host's edge.
    const QPoint above(rest.x(), -m_banner->height());
    auto* group = new QParallelAnimationGroup(m_banner);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(kDuration);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(in ? 0.0 : 1.0);
    fade->setEndValue(in ? 1.0 : 0.0);
    auto* move = new QPropertyAnimation(m_banner, "pos", group);
    move->setDuration(kDuration);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setStartValue(in ? above : rest);
    move->setEndValue(in ? rest : above);
    connect(group, &QAbstractAnimation::finished, this, [this, in] {
        m_banner->setGraphicsEffect(nullptr);
        place();  // the resting place of the host's size now, which may have changed meanwhile
        if (!in) {
            m_banner->hide();
            m_leaving = false;
        }
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppToastHost::tap()
{
    // A copy, because clearing the store can run sync() at once, and that resets m_shownAction.
    const std::optional<ToastAction> action = m_shownAction;
    // Cleared first: the handler may post a message of its own, which must stay.
    m_store.setErrorToast(std::nullopt);
    if (action && m_onAction)
        m_onAction(*action);
}

bool AppToastHost::eventFilter(QObject* watched, QEvent* event)
{
    // Not isVisible(): a banner shown before its window (a message of the start) is not
    // visible until the window is, and the window's first size comes before that.
    const bool moved = (watched == m_host && event->type() == QEvent::Resize)
                       || (watched == m_bar && m_bar
                           && (event->type() == QEvent::Resize || event->type() == QEvent::Move
                               || event->type() == QEvent::Show || event->type() == QEvent::Hide));
    // Placing a leaving banner would pull it back to rest in mid-slide. The filter only watches:
    // events go on to their widget.
    if (moved && !m_banner->isHidden() && !m_leaving)
        place();
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvane
