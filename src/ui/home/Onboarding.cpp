/*
 * Draws a timed card story and lays out the welcome screen that holds it. The animation view turns
 * its clock into a story time, a frame is computed from that time and the timeline, and
 * paintOnboardingFrame draws it with images cached on first use. The empty-state view owns the
 * animation view and decides through refreshAnimating whether it runs; a stopped story is not
 * restarted and stays on its resting picture. Text, size and layout changes go through relayout,
 * which sets the fonts, measures, and then places the children by hand without a Qt layout.
 */
#include "ui/home/Onboarding.h"

#include "ui/home/HomeWidgets.h"
#include "ui/kit/Kit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QHideEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>

namespace quorvane {

namespace {

// The index is the card number k in paintOnboardingFrame and the string is the file's base name,
// so order and length must stay in step with the loop over four cards there.
const char* const kImageNames[] = {"01", "02", "03", "04"};

}  // namespace

// The PNG is tried only when there is no SVG. An SVG that exists but does not parse leaves the
// image null, and its name is then left out of the result.
QHash<QString, QImage> loadOnboardingImages(const QString& root)
{
    QHash<QString, QImage> images;
    for (const char* raw : kImageNames) {
        const QString name = QString::fromLatin1(raw);
        QImage image;
        const QString svg = root + QLatin1Char('/') + name + QStringLiteral(".svg");
        if (QFile::exists(svg)) {
            QSvgRenderer renderer(svg);
            if (renderer.isValid()) {
                // Drawn at four times the card size: the story scales cards up to 1.6x.
                image = QImage(QSize(132, 178) * 4, QImage::Format_ARGB32_Premultiplied);
                // A QImage created with a size starts with uninitialised pixels, so it has to be
                // cleared before the drawing is blended in.
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter);
            }
        } else {
            image.load(root + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        if (!image.isNull())
            images.insert(name, image);
    }
    return images;
}

const QHash<QString, QImage>& onboardingImages()
{
    // A function-local static is built on the first call, and only once even with several threads;
    // callers share the same images by reference.
    static const QHash<QString, QImage> images = loadOnboardingImages(QStringLiteral(":/onboarding"));
    return images;
}

// The caller's opacity carries through, which is how the cards fade. Save and restore keep the pen
// and the hints from leaking into what is painted next.
void paintOnboardingDocument(QPainter& painter, const QRectF& rect, const QString& name,
                             const QHash<QString, QImage>& images)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto it = images.constFind(name);
    if (it != images.constEnd()) {
        QSizeF size = it->size();
        // Fits the whole image without distortion: 528x712 in a 200x178 rectangle becomes 132x178,
        // and centring leaves 34 free on the left and on the right.
        size.scale(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.drawImage(target, *it);
    } else {
        QPainterPath path;
        // The outline is centred on its path, so the half-point inset keeps its full width inside
        // the rectangle.
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, AppPalette::surface());
        painter.setPen(QPen(AppPalette::border(), 1));
        painter.drawPath(path);
    }
    painter.restore();
}

void paintOnboardingFrame(QPainter& painter, const QRectF& bounds, const OnboardingFrame& frame,
                          const OnboardingTimeline& tl, const QHash<QString, QImage>& images)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = bounds.center();
    // From here the origin is the centre of the bounds, so the offsets below are measured from
    // there and grow with the visual scale.
    painter.translate(c);
    painter.scale(tl.visualScale, tl.visualScale);
    const QColor blue = AppPalette::accent();
    for (int k = 0; k < 4; ++k) {
        if (frame.cardOpacity[k] <= 0)
            continue;
        painter.setOpacity(frame.cardOpacity[k]);
        // cardX is the middle of the card, not its left edge: with a width of 132 and cardX 0 the
        // card runs from -66 to 66. Later cards are painted over earlier ones.
        const QRectF card(frame.cardX[k] - tl.docWidth / 2, -tl.docHeight / 2, tl.docWidth, tl.docHeight);
        paintOnboardingDocument(painter, card, QString::fromLatin1(kImageNames[k]), images);
    }
    // The opacity of the last card drawn would otherwise carry over to the scan bar and the
    // spinner.
    painter.setOpacity(1);
    // scanOffset counts down from the top edge of the cards to the top of a bar 3 high.
    if (frame.scanVisible)
        painter.fillRect(QRectF(-tl.stackWidth / 2, -tl.docHeight / 2 + frame.scanOffset, tl.stackWidth, 3), blue);
    if (frame.spinnerVisible) {
        // The rotation is confined to the spinner, so a check mark drawn in the same frame stays
        // upright.
        painter.save();
        painter.rotate(frame.spinnerDegrees);
        QPen pen(blue, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt takes arc angles in sixteenths of a degree, negative for clockwise; after truncation
        // the start is -230 and the span -5068.
        const QRectF ring(-11, -11, 22, 22);
        // From 4 % to 92 % of the circle, starting at the right and running clockwise.
        painter.drawArc(ring, int(-0.04 * 360 * 16), int(-0.88 * 360 * 16));
        painter.restore();
    }
    if (frame.checkVisible) {
        QPen pen(blue, 2.2);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // The ring is drawn before the opacity is set, so only the check mark inside it fades.
        painter.drawEllipse(QRectF(-22, -22, 44, 44));
        painter.setOpacity(frame.checkOpacity);
        // The source square is 22 times 4.0, or 88 a side, so it has to change together with the
        // size and factor given to tintedIcon.
        painter.drawPixmap(QRectF(-11, -11, 22, 22), tintedIcon(QStringLiteral("checkmark"), blue, 22, 4.0),
                           QRectF(0, 0, 88, 88));
    }
    painter.restore();
}

// --- Animation view ------------------------------------------------------------------------

OnboardingDocumentsAnimationView::OnboardingDocumentsAnimationView(std::function<void(double)> onElapsedChanged,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_onElapsedChanged(std::move(onElapsedChanged))
{
    setObjectName(QStringLiteral("onboarding.animation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // std::function needs a copyable callable, so the timer sits behind a shared pointer and
    // copies of the clock keep one common start.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return double(timer->nsecsElapsed()) / 1e9; };
    m_timer = new QTimer(this);
    // About 60 ticks a second. A late tick only skips pictures, because the story time is read
    // from the clock and not counted in ticks.
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, &OnboardingDocumentsAnimationView::tick);
}

double OnboardingDocumentsAnimationView::storyTime() const
{
    // Without a start, or with a clock still behind it, the time is 0. With a start at 10 s a
    // reading of 12.5 s gives 2.5; past the end the result is exactly t7, which is how tick and
    // startTimer recognise a finished story.
    const double e = m_startDate ? std::max(0.0, m_clock() - *m_startDate) : 0.0;
    return std::min(e, m_timeline.t7());
}

OnboardingFrame OnboardingDocumentsAnimationView::currentFrame() const
{
    return m_animating ? onboardingFrameAt(storyTime(), m_timeline) : onboardingRestingFrame(m_timeline);
}

bool OnboardingDocumentsAnimationView::isTimerRunning() const
{
    return m_timer->isActive();
}

void OnboardingDocumentsAnimationView::startTimer()
{
    if (m_animating && storyTime() < m_timeline.t7())
        m_timer->start();
}

void OnboardingDocumentsAnimationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show counts: showing the view again neither reports 0 nor moves the start.
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_animating && m_onElapsedChanged)
        m_onElapsedChanged(0);
    // A start already set by setStartDate or setAnimating is kept.
    if (!m_startDate)
        m_startDate = m_clock();
    startTimer();
}

void OnboardingDocumentsAnimationView::setAnimating(bool animating)
{
    if (m_animating == animating)
        return;
    // Switching off keeps the start, so animating again goes on at the time passed since then, not
    // where the picture stopped. It also reports t7, so the listener sees a finished story while
    // the resting picture is shown.
    m_animating = animating;
    if (animating) {
        if (!m_startDate) {
            m_startDate = m_clock();
            if (m_onElapsedChanged)
                m_onElapsedChanged(0);
        }
        startTimer();
    } else {
        m_timer->stop();
        if (m_onElapsedChanged)
            m_onElapsedChanged(m_timeline.t7());
    }
    update();
}

void OnboardingDocumentsAnimationView::tick()
{
    if (!m_animating) {
        m_timer->stop();
        return;
    }
    const double t = storyTime();
    if (!m_lastReported || *m_lastReported != t) {
        m_lastReported = t;
        if (m_onElapsedChanged)
            m_onElapsedChanged(t);
    }
    // The story ends at its last boundary; painting on would redraw the same picture.
    if (t >= m_timeline.t7())
        m_timer->stop();
    // Needed after the timer stops as well, so that the frame at t7 gets painted.
    update();
}

void OnboardingDocumentsAnimationView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // relayout sets drawScale, which multiplies the timeline's own visual scale; without the
    // property the factor is 1.
    const double scale = property("drawScale").isValid() ? property("drawScale").toDouble() : 1.0;
    // Converting to QRectF gives the exact middle: 50 for a width of 100, where QRect::center()
    // gives 49.
    const QPointF c = QRectF(rect()).center();
    painter.translate(c);
    painter.scale(scale, scale);
    // Moving back makes the scaling pivot on the centre: at a scale of 1.5 a point 10 to the right
    // of it lands 15 to the right.
    painter.translate(-c);
    paintOnboardingFrame(painter, rect(), currentFrame(), m_timeline, onboardingImages());
}

// --- Empty state ---------------------------------------------------------------------------

OnboardingEmptyStateView::OnboardingEmptyStateView(Config config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("onboarding.emptyState"));
    // The callback can already run inside this constructor, when refreshAnimating at its end
    // starts the story.
    m_animation = new OnboardingDocumentsAnimationView([this](double t) { m_animationElapsed = t; }, this);
    m_kicker = makeLabel(QString(), 15, QFont::DemiBold, AppPalette::Role::textSecondary, this);
    m_headline = makeLabel(QString(), 28, QFont::DemiBold, AppPalette::Role::textPrimary, this);
    m_subline = makeLabel(QString(), 19, QFont::Normal, AppPalette::Role::textSecondary, this);
    m_helper = makeLabel(QString(), 15, QFont::Normal, AppPalette::Role::textSecondary, this, 0.86);
    for (QLabel* label : {m_kicker, m_headline, m_subline, m_helper}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
    }
    HomeButton::Look ctaLook;
    ctaLook.box = BoxStyle{AppPalette::Role::accent, 1.0, std::nullopt, 1.0, 12};
    ctaLook.ink = AppPalette::Role::onAccent;
    ctaLook.fontSize = 17;
    ctaLook.height = 50;
    ctaLook.stretch = true;
    m_cta = new HomeButton(QString(), ctaLook, this);
    m_cta->setObjectName(QStringLiteral("onboarding.addDetails"));
    // The story is stopped first, so the callback already finds animationStopped() true.
    connect(m_cta, &QAbstractButton::clicked, this, [this] {
        stopAnimation();
        if (m_config.onAddDetails)
            m_config.onAddDetails();
    });
    HomeButton::Look skipLook;
    skipLook.ink = AppPalette::Role::accent;
    skipLook.trailingSymbol = QStringLiteral("chevron.right");
    skipLook.symbolSize = 12;
    skipLook.padding = 0;
    skipLook.height = 28;
    m_skip = new HomeButton(QString(), skipLook, this);
    m_skip->setObjectName(QStringLiteral("onboarding.skip"));
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        if (m_config.onSkip)
            m_config.onSkip();
    });
    // Any state but active ends the story, and returning to the application does not resume it.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            sceneBecameInactive();
    });
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
    refreshAnimating();
}

void OnboardingEmptyStateView::sceneBecameInactive()
{
    stopAnimation();
}

void OnboardingEmptyStateView::stopAnimation()
{
    m_animationStopped = true;
    refreshAnimating();
}

void OnboardingEmptyStateView::refreshAnimating()
{
    m_animation->setAnimating(!m_animationStopped && !reduceMotion());
}

void OnboardingEmptyStateView::setTexts(const Texts& texts)
{
    m_kicker->setText(texts.kicker);
    m_headline->setText(texts.headline);
    m_subline->setText(texts.subline);
    m_helper->setText(texts.helper);
    for (auto [button, title] : {std::pair{m_cta, texts.cta}, std::pair{m_skip, texts.skip}}) {
        button->setText(title);
        button->setAccessibleName(title);
    }
    // New words can wrap to other heights, so the whole column is measured again.
    relayout();
}

void OnboardingEmptyStateView::setLargeLayout(bool large)
{
    if (m_config.isLargeLayout == large)
        return;
    m_config.isLargeLayout = large;
    relayout();
}

void OnboardingEmptyStateView::setForceFinalState(bool force)
{
    if (m_config.forceFinalState == force)
        return;
    m_config.forceFinalState = force;
    // Only switching it on has an effect; switching it off leaves a stopped story stopped.
    if (force)
        stopAnimation();
}

void OnboardingEmptyStateView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reduced motion is recorded as a stop, so turning that setting off later does not start the
    // story on a screen already shown.
    if (reduceMotion() || m_config.forceFinalState)
        m_animationStopped = true;
    refreshAnimating();
}

void OnboardingEmptyStateView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, such as minimising, and leave the story
    // running; a hide made by the application ends it.
    if (!event->spontaneous())
        stopAnimation();
}

void OnboardingEmptyStateView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void OnboardingEmptyStateView::relayout()
{
    const double H = height();
    m_metrics = onboardingMetrics(H, m_config.isLargeLayout);
    const OnboardingMetrics& m = m_metrics;
    // At least 24 is kept free on both sides up to a block of 560: a width of 400 gives 352 at x
    // 24, a width of 1000 gives 560 at x 220. The inner maximum prevents a negative width in a
    // very narrow view.
    const int blockWidth = std::min(560, std::max(0, width() - 48));
    const int x0 = (width() - blockWidth) / 2;
    // Starts from the label's own font, so that family and weight survive the new size.
    auto setSize = [](QLabel* label, double size) {
        QFont font = label->font();
        font.setPixelSize(qRound(size));
        label->setFont(font);
    };
    setSize(m_kicker, m.kicker);
    QFont kickerFont = m_kicker->font();
    kickerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_kicker->setFont(kickerFont);
    setSize(m_headline, m.headline);
    setSize(m_subline, m.subline);
    setSize(m_helper, m.helper);
    HomeButton::Look cta = m_cta->look();
    cta.fontSize = qRound(m.cta);
    m_cta->setLook(cta);
    HomeButton::Look skip = m_skip->look();
    skip.fontSize = qRound(m.skip);
    skip.symbolSize = qRound(m.chevron);
    m_skip->setLook(skip);

    // The animation takes its scaled size in the column, so the column fits its height.
    const double animW = m.frameWidth * m.animationScale;
    const double animH = m.frameHeight * m.animationScale;
    // Hides QWidget::height() from here on; the view's own height is already in H. A wrapped
    // label's height depends on its width and font, so the fonts must be set before this is
    // called.
    auto height = [&](QLabel* label, int w) { return label->heightForWidth(w); };
    const int textW = blockWidth;
    // This sum has to use the same heights, gaps and widths as the placement below, or the column
    // is no longer centred.
    const double contentH = animH + m.animationBottom + height(m_kicker, textW) + m.kickerBottom
                            + height(m_headline, textW) + m.headlineBottom + m.sublineTop + height(m_subline, textW)
                            + m.sublineBottom + m_cta->height() + m.ctaBottom + height(m_helper, std::min(260, textW))
                            + m.helperBottom + m.skipTop + m_skip->height() + m.skipBottom;
    // Spare height is split evenly above and below the column: with H 800, content 600 and spacers
    // of 20 and 40, free is 140 and y starts at 90. When the content does not fit, free is 0 and
    // the column runs on past the bottom.
    const double free = std::max(0.0, H - contentH - m.topSpacer - m.bottomSpacer);
    double y = m.topSpacer + free / 2;
    // The drawing is scaled inside its frame: the widget covers the frame, the painter scales.
    m_animation->setGeometry(qRound(width() / 2.0 - animW / 2), qRound(y), qRound(animW), qRound(animH));
    m_animation->setProperty("drawScale", m.animationScale);
    y += animH + m.animationBottom;
    // Centres a child in the block and moves y down by its height; the caller adds the gaps. y
    // stays fractional and is rounded only for the geometry, so rounding errors do not add up.
    auto place = [&](QWidget* w, int wWidth, int h) {
        w->setGeometry(x0 + (blockWidth - wWidth) / 2, qRound(y), wWidth, h);
        y += h;
    };
    place(m_kicker, textW, height(m_kicker, textW));
    y += m.kickerBottom;
    place(m_headline, textW, height(m_headline, textW));
    y += m.headlineBottom + m.sublineTop;
    place(m_subline, textW, height(m_subline, textW));
    y += m.sublineBottom;
    place(m_cta, std::min(320, textW), m_cta->height());
    y += m.ctaBottom;
    place(m_helper, std::min(260, textW), height(m_helper, std::min(260, textW)));
    y += m.helperBottom + m.skipTop;
    const int rowW = std::min(320, textW);
    // Read after setLook, because the width depends on the title and the new font sizes.
    const int skipW = m_skip->sizeHint().width();
    // Right-aligned to a row as wide as the main button: in a block of 560 the row of 320 starts
    // 120 in, so a skip button 90 wide starts at x0 + 350.
    m_skip->setGeometry(x0 + (blockWidth - rowW) / 2 + rowW - skipW, qRound(y), skipW, m_skip->height());
}

void OnboardingEmptyStateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

}  // namespace quorvane
