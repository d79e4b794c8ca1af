#pragma once
// The studio tab's screen: the dashboard, the artist-profile flow (section list and section
// screens) and the project-package import; with `onboardingMode` the same screen is the
// first-run welcome, whose details wizard and section list are pushed screens.

#include "ui/home/HomeModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace quorvane {

class AppStore;
class AutosaveBadge;
class DetailsValuesBinding;
class OnboardingEmptyStateView;
class StudioDashboard;
class StudioTopBar;

class HomeView : public QWidget {
    Q_OBJECT
public:
    HomeView(AppStore& store, bool onboardingMode = false, QWidget* parent = nullptr);
    ~HomeView() override;

    // View state.
    bool onboardingMode() const { return m_onboardingMode; }
    bool showDetailsWizard() const { return m_showDetailsWizard; }
    bool showDetailsSectionPicker() const { return m_showDetailsSectionPicker; }
    std::optional<ProfileSection> desktopProfileSection() const { return m_desktopProfileSection; }
    const DetailsValues& detailsWizardValues() const;
    const DetailsValues& detailsWizardBaselineValues() const { return m_baseline; }
    DetailsValuesBinding& workingCopy() const { return *m_values; }
    HomeViewModel& viewModel() const { return *m_model; }
    StudioDashboardSummary dashboardSummary() const;
    // The page now shown (the top pushed screen in onboarding mode).
    QWidget* currentPage() const;

    // The workspace's navigation-reset counter; a change sends studio mode back to the dashboard.
    void setResetNavigationToken(qint64 token);
    // Where the workspace's counter is read: when the profile flow opens or closes and when
    // the screen is shown again.
    void followResetToken(std::function<qint64()> current) { m_workspaceResetToken = std::move(current); }
    qint64 resetNavigationToken() const { return m_resetNavigationToken; }
    // The time the figures' relative dates are measured from (the store's clock by default).
    void setNow(std::function<Instant()> now) { m_now = std::move(now); }

    // Actions of the cards, the list and the section screens.
    void openDetailsSectionPicker();
    void editArtistDetails();
    void performNextAction(StudioDashboardNextAction action);
    // Write the fields of `values` the artist typed into, and show what was stored; a commit
    // also sends the save at once and says when the store did not take them (false).
    bool commitDetailsValues(const DetailsValues& values);
    void applyDetailsToStore(const DetailsValues& values);
    void chooseSection(ProfileSection section);
    void switchProfileSection(ProfileSection section);
    void submitProfileSection(const DetailsValues& values);
    void closeProfileFlow(const DetailsValues& values);
    void backToList();
    void leaveProfileFlow();  // the list's Back: no commit
    void resetProfileNavigation();
    void setShowDetailsWizard(bool show);
    void setShowDetailsSectionPicker(bool show);

    // First-run actions.
    void addDetails();
    void skipOnboarding();
    void cancelDetailsWizard(const DetailsValues& values);
    void submitDetailsWizard(const DetailsValues& values);
    void closeDetailsWizard();
    // Pops the top pushed screen (back navigation in onboarding mode).
    void popPushedScreen();

    // Rebuilds what the state and the store show now (the queued rebuilds do the same).
    void refreshNow();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    enum class PageKind { none, dashboard, list, section, onboardingEmpty, onboardingArtist };
    void scheduleRefresh();
    void refresh();
    void setPage(QWidget* page, PageKind kind);
    void layoutChildren();
    void updateFlowFlag();
    void updateTopBar();
    void seedWorkingCopy();
    bool writeTypedDetails(const DetailsValues& values);
    void handleProjectChange();
    void showDashboard();
    QWidget* buildSectionList(bool pushed);
    QWidget* buildSectionScreen(ProfileSection section, bool pushed);
    QWidget* buildArtistColumn();
    QWidget* buildDetailsWizardScreen();
    QWidget* buildArtistCard();
    QWidget* buildSummarySections();
    void refreshListMarks();
    void syncPushedScreens();
    void presentImportPicker();
    QString text(const QString& key, const QVariantList& args = {}) const;
    int columnWidth(int maximum) const;

    // A callback for a screen under this one: it does nothing once this screen is going,
    // since those screens report their last values while they are torn down.
    template <class F>
    auto guarded(F f) const
    {
        return [alive = m_alive, f](auto&&... args) {
            if (*alive)
                f(std::forward<decltype(args)>(args)...);
        };
    }

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AppStore& m_store;
    HomeViewModel* m_model;
    bool m_onboardingMode;
    qint64 m_resetNavigationToken = 0;
    std::function<qint64()> m_workspaceResetToken;
    bool m_showDetailsWizard = false;
    bool m_showDetailsSectionPicker = false;
    DetailsValuesBinding* m_values;
    DetailsValues m_baseline;
    QString m_valuesProjectID;  // the project the working copy was seeded from
    std::optional<ProfileSection> m_desktopProfileSection;
    bool m_importPickerPresented = false;
    std::function<Instant()> m_now;

    StudioTopBar* m_topBar = nullptr;
    AutosaveBadge* m_topBadge = nullptr;
    QPointer<QWidget> m_page;
    PageKind m_pageKind = PageKind::none;
    std::optional<ProfileSection> m_pageSection;
    QPointer<StudioDashboard> m_dashboard;
    QPointer<QWidget> m_listColumn;
    QPointer<QWidget> m_artistColumn;
    QPointer<OnboardingEmptyStateView> m_emptyState;
    // Onboarding mode: the pushed screens, bottom first.
    struct Pushed {
        enum class Kind { wizard, list, section } kind;
        std::optional<ProfileSection> section;
        QPointer<QWidget> widget;
    };
    QList<Pushed> m_pushed;
    bool m_refreshQueued = false;
    bool m_shown = false;
};

}  // namespace quorvane
