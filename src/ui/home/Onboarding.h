#pragma once
// The first-run welcome: the document-cards animation (a pure function of the time since
// its start) and the onboarding empty state around it.

#include "ui/home/HomeModel.h"

#include <QHash>
#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

namespace quorvane {

class HomeButton;

// The card images by name ("01".."04") found as "<root>/<name>.svg" (or .png); names whose
// file is missing or unreadable are left out.
QHash<QString, QImage> loadOnboardingImages(const QString& root);
// The process-wide cache, built once from the application's resources.
const QHash<QString, QImage>& onboardingImages();
// Draws card `name` into `rect`: its image fitted, or the placeholder card.
void paintOnboardingDocument(QPainter& painter, const QRectF& rect, const QString& name,
                             const QHash<QString, QImage>& images);
// Draws one frame of the story centred in `bounds`, scaled by the timeline's visual scale.
void paintOnboardingFrame(QPainter& painter, const QRectF& bounds, const OnboardingFrame& frame,
                          const OnboardingTimeline& timeline, const QHash<QString, QImage>& images);

class OnboardingDocumentsAnimationView : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<double()>;  // seconds, monotonic
    explicit OnboardingDocumentsAnimationView(std::function<void(double)> onElapsedChanged, QWidget* parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Tests and pictures: the story's start on the clock.
    void setStartDate(double start) { m_startDate = start; }
    void setAnimating(bool animating);
    bool isAnimating() const { return m_animating; }
    // The frame shown now; the resting picture while not animating.
    OnboardingFrame currentFrame() const;
    // One display frame: reports the story time when it moved on, and stops the timer
    // once the story is done (its last frame stays).
    void tick();
    bool isTimerRunning() const;
    const OnboardingTimeline& timeline() const { return m_timeline; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    double storyTime() const;
    void startTimer();
    OnboardingTimeline m_timeline;
    std::function<void(double)> m_onElapsedChanged;
    Clock m_clock;
    std::optional<double> m_startDate;
    std::optional<double> m_lastReported;
    bool m_animating = false;
    bool m_appeared = false;
    QTimer* m_timer;
};

class OnboardingEmptyStateView : public QWidget {
    Q_OBJECT
public:
    struct Config {
        bool isLargeLayout = false;
        bool forceFinalState = false;
        std::function<void()> onAddDetails;
        std::function<void()> onSkip;
    };
    struct Texts {
        QString kicker, headline, subline, cta, skip, helper;
    };
    explicit OnboardingEmptyStateView(Config config, QWidget* parent = nullptr);

    // The words shown, set in place: the buttons and the focus stay.
    void setTexts(const Texts& texts);
    void setLargeLayout(bool large);
    void setForceFinalState(bool force);
    bool animationStopped() const { return m_animationStopped; }
    double animationElapsed() const { return m_animationElapsed; }
    OnboardingDocumentsAnimationView* animation() const { return m_animation; }
    OnboardingMetrics metrics() const { return m_metrics; }
    // The scene left the active phase.
    void sceneBecameInactive();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void stopAnimation();
    void refreshAnimating();
    void relayout();
    Config m_config;
    bool m_animationStopped = false;
    double m_animationElapsed = 0;
    OnboardingMetrics m_metrics{};
    OnboardingDocumentsAnimationView* m_animation;
    QLabel* m_kicker;
    QLabel* m_headline;
    QLabel* m_subline;
    HomeButton* m_cta;
    QLabel* m_helper;
    HomeButton* m_skip;
};

}  // namespace quorvane
