#pragma once
// The studio home's pure side: the dashboard's judgement of a project, the artist-details
// vocabulary (keys, values maps, field catalogue, wizard steps), the figure cards with
// their relative dates, the first-run wizard's rules and the onboarding animation as a
// function of time. Nothing here touches a widget; the screens call it on every rebuild.

#include "model/ArtistDetails.h"
#include "model/Project.h"
#include "platform/Instant.h"
#include "storage/LibraryKPIOverview.h"
#include "ui/kit/Wizard.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace quorvane {

class AppStore;

// --- Dashboard summary --------------------------------------------------------------------

enum class StudioDashboardReadiness { empty, partial, ready };
enum class StudioDashboardNextAction { addIdentity, addArtworks, completeArtworks, addBiography, addStatement, addCV, exportPortfolio };

struct StudioDashboardSummary {
    StudioDashboardReadiness readiness = StudioDashboardReadiness::empty;
    StudioDashboardNextAction nextAction = StudioDashboardNextAction::addIdentity;
    qint64 completedCount = 0;
    qint64 totalArtworks = 0;
    qint64 completeArtworks = 0;
    qint64 incompleteArtworks = 0;
    qint64 statementCount = 0;
    bool hasBiography = false;
    bool hasCV = false;
    bool artworkLimitReached = false;
    bool operator==(const StudioDashboardSummary&) const = default;
};

// Re-publishes the store's snapshot, dropping values equal to the one before.
class HomeViewModel : public QObject {
    Q_OBJECT
public:
    explicit HomeViewModel(AppStore& store, QObject* parent = nullptr);
    AppStore& store() const { return m_store; }
    // An inactive model (its screen hidden) does no work per change; activated, it watches
    // from the snapshot of that moment.
    void setActive(bool active);
    static StudioDashboardSummary dashboardSummary(const StudioSnapshot& snapshot, qint64 completeArtworkCount,
                                                   std::optional<qint64> artworkLimit);
Q_SIGNALS:
    void objectWillChange();

private:
    AppStore& m_store;
    StudioSnapshot m_last;
    bool m_active = true;
};

// "identity", "artworks", "complete_artworks", ... : the next action's text key name.
QString nextActionKeyName(StudioDashboardNextAction action);
// "studio.dashboard.action." + key name + suffix.
QString nextActionTextKey(StudioDashboardNextAction action, const QString& suffix);

// --- Artist details vocabulary -------------------------------------------------------------

enum class ProfileSection { identity, birthDetails, contact, postalAddress };
QString toRaw(ProfileSection section);
std::optional<ProfileSection> profileSectionFromRaw(const QString& raw);
QList<ProfileSection> allProfileSections();
std::optional<ProfileSection> previousProfileSection(ProfileSection section);
std::optional<ProfileSection> nextProfileSection(ProfileSection section);
QString sectionTitleKey(ProfileSection section);

using DetailsValues = QMap<QString, QString>;

// The fourteen keys in the details' field order.
const QStringList& detailKeys();
DetailsValues detailsValues(const ArtistDetails& details);
// Exactly the fourteen keys: missing ones empty, a missing name display mode "legal".
DetailsValues completedDetailsValues(const DetailsValues& values);
// The keys that make a section filled (identity leaves out the name display mode).
QStringList sectionContentKeys(ProfileSection section);
bool sectionHasContent(ProfileSection section, const DetailsValues& values);

struct DetailsEditorOption {
    QString id;
    QString title;
    bool operator==(const DetailsEditorOption&) const = default;
};

struct DetailsEditorField {
    QString id;
    QString label;
    QString placeholder;
    WizardKeyboard keyboard = WizardKeyboard::standard;
    bool isOptions = false;                // kind: options when true, text otherwise
    QList<DetailsEditorOption> options;    // for the options kind
    bool operator==(const DetailsEditorField& other) const;
};
size_t qHash(const DetailsEditorField& field, size_t seed = 0);

QList<DetailsEditorField> detailsFields(ProfileSection section, const QString& language);
QList<WizardStep> wizardSteps(ProfileSection section, const QString& language);
QList<WizardStep> identityWizardSteps(const QString& language);
QList<WizardStep> birthDetailsWizardSteps(const QString& language);
QList<WizardStep> contactWizardSteps(const QString& language);
QList<WizardStep> postalAddressWizardSteps(const QString& language);

// A field's shown text: the trimmed value (an option's title for a matching option id),
// else the placeholder, else an em dash.
QString detailsDisplayText(const DetailsEditorField& field, const DetailsValues& values);
bool detailsValueIsEmpty(const DetailsEditorField& field, const DetailsValues& values);

// --- Identity lines and labels -------------------------------------------------------------

// Display name, "city, country" (both present), e-mail, website; each trimmed, non-empty.
QStringList identityParts(const ArtistDetails& details);
QString identityTitle(const ArtistDetails& details, const QString& language);
QString summaryLabel(const QString& kind, qint64 count, const QString& language);
bool isArtistDetailsComplete(const ArtistDetails& details);
bool hasIdentityContent(const ArtistDetails& details);

// "studio.start_details" split into the empty state's title and paragraphs.
struct StartDetailsText {
    QString title;
    QStringList paragraphs;
};
StartDetailsText startDetailsText(const QStringList& lines);

// --- Dates and figures ---------------------------------------------------------------------

// The date in the language's medium style ("Jan 3, 2024").
QString mediumDateText(Instant date, const QString& language);
// "now", "3 hours ago", "yesterday" ... of `date` seen from `now`.
QString relativeDateText(Instant date, Instant now, const QString& language);
QString summaryDateHelper(std::optional<Instant> createdAt, std::optional<Instant> updatedAt, Instant projectCreatedAt,
                          Instant now, const QString& language);
qint64 statementCount(const StudioSnapshot& snapshot);
QString statementsDateHelper(const StudioSnapshot& snapshot, Instant projectCreatedAt, Instant now,
                             const QString& language);

struct StudioSummaryCard {
    QString id;
    qint64 count = 0;
    QString title;
    QString helper;
    bool operator==(const StudioSummaryCard&) const = default;
};
QList<StudioSummaryCard> currentProjectSummaryCards(const StudioSnapshot& snapshot, Instant projectCreatedAt,
                                                   Instant now, const QString& language);
QList<StudioSummaryCard> librarySummaryCards(const LibraryKPIOverview& stats, const QString& language);

// --- First-run wizard rules ----------------------------------------------------------------

std::optional<QString> firstRunStepCounter(const QString& stepId, const QString& language);
std::optional<QString> firstRunPrimaryTitle(const QString& stepId, const WizardValues& values, const QString& language);
std::optional<WizardAdvanceDecision> firstRunAdvance(const QString& stepId, int index, int stepCount,
                                                     const WizardValues& values);

// --- Onboarding animation ------------------------------------------------------------------

struct OnboardingTimeline {
    double enter = 1.0, stagger = 0.5, sweep = 0.9, sweepDelay = 0.1, flick = 0.18, loader = 0.82, hold = 0.5,
           check = 0.7;
    std::array<double, 4> startX{-220, -210, -200, -190};
    std::array<double, 4> finalX{24, 8, -8, -24};
    double docWidth = 132, docHeight = 178, stackWidth = 180, visualScale = 2.0;

    double t1() const { return enter + 3 * stagger; }
    double t2() const { return t1() + sweep; }
    double t3() const { return t2() + sweepDelay; }
    double t4() const { return t3() + flick; }
    double t5() const { return t4() + loader; }
    double t6() const { return t5() + hold; }
    double t7() const { return t6() + check; }
};

// Everything one frame draws, before the visual scale.
struct OnboardingFrame {
    double t = 0;
    std::array<double, 4> cardOpacity{};
    std::array<double, 4> cardX{};
    bool scanVisible = false;
    double scanOffset = 0;  // the bar's top edge below the stack's top
    bool spinnerVisible = false;
    double spinnerDegrees = 0;
    bool checkVisible = false;
    double checkOpacity = 0;
};

// The card easing: cubic Bezier (0.5, 0), (0, 1).
double onboardingEase(double p);
double windowProgress(double t, double a, double b);
OnboardingFrame onboardingFrameAt(double elapsed, const OnboardingTimeline& timeline = {});
// The resting picture: the four cards at their final offsets, nothing else.
OnboardingFrame onboardingRestingFrame(const OnboardingTimeline& timeline = {});

// The welcome screen's sizes for a height H and the large layout.
struct OnboardingMetrics {
    double c = 0;
    double topSpacer, frameWidth, frameHeight, animationScale, animationBottom;
    double kicker, kickerBottom, headline, headlineBottom, subline, sublineTop, sublineBottom;
    double cta, ctaBottom, helper, helperBottom, skip, chevron, skipTop, skipBottom, bottomSpacer;
};
OnboardingMetrics onboardingMetrics(double height, bool large);
inline bool onboardingIsLargeLayout(double width) { return width >= 700; }

}  // namespace quorvane
