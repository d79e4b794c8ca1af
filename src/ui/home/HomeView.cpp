#include "ui/home/HomeView.h"

#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "platform/Task.h"
#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "store/StoreEditing.h"
#include "store/StoreTypes.h"
#include "ui/home/HomeWidgets.h"
#include "ui/home/Onboarding.h"
#include "ui/home/ProfileEditors.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Wizard.h"

#include <QGridLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kImportPickerDelayMs = 250;

QScrollArea* makeScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// A row of a documents card: mark, title, space, status; one accessible element.
QWidget* documentRow(const QString& id, bool complete, const QString& title, const QString& status, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(id);
    row->setMinimumHeight(42);
    row->setAccessibleName(title + QStringLiteral(", ") + status);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* mark = complete ? new SymbolView(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::success, 17, row)
                          : new SymbolView(QStringLiteral("circle"), AppPalette::Role::textSecondary, 17, row);
    mark->setObjectName(id + QStringLiteral(".mark"));
    layout->addWidget(mark);
    auto* titleLabel = makeLabel(title, 16, QFont::Medium, AppPalette::Role::textPrimary, row);
    titleLabel->setObjectName(id + QStringLiteral(".title"));
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    layout->addSpacing(12);
    auto* statusLabel = makeLabel(status, 13, QFont::Normal, AppPalette::Role::textSecondary, row);
    statusLabel->setObjectName(id + QStringLiteral(".status"));
    layout->addWidget(statusLabel);
    return row;
}

}  // namespace

HomeView::HomeView(AppStore& store, bool onboardingMode, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new HomeViewModel(store, this))
    , m_onboardingMode(onboardingMode)
    , m_values(new DetailsValuesBinding(this))
{
    setObjectName(onboardingMode ? QStringLiteral("screen.onboarding") : QStringLiteral("screen.studio"));
    m_now = [this] { return m_store.now(); };
    if (!onboardingMode) {
        m_topBar = new StudioTopBar(this);
        m_topBar->setObjectName(QStringLiteral("content.baseline.studio"));
        m_topBadge = new AutosaveBadge(store, false, m_topBar);
        m_topBadge->setObjectName(QStringLiteral("studio.autosave"));
        m_topBar->row()->addWidget(m_topBadge);
        m_topBar->row()->addStretch(1);
        for (auto signal : {&AppStore::isSavingChanged, &AppStore::isSaveWaitingChanged, &AppStore::savedFlagsChanged,
                            &AppStore::autosaveBadgePrimedSectionsChanged})
            connect(&store, signal, this, &HomeView::updateTopBar);
    }
    connect(m_model, &HomeViewModel::objectWillChange, this, &HomeView::scheduleRefresh);
    connect(&store, &AppStore::uiLanguageChanged, this, &HomeView::scheduleRefresh);
    connect(&store, &AppStore::libraryStatisticsChanged, this, &HomeView::scheduleRefresh);
    connect(&store, &AppStore::projectChanged, this, &HomeView::handleProjectChange);
    connect(&store, &AppStore::currentProjectWillChange, this, [this] {
        if (m_showDetailsSectionPicker || m_showDetailsWizard)
            commitDetailsValues(m_values->values());
    });
    connect(m_values, &DetailsValuesBinding::changed, this, &HomeView::refreshListMarks);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
    // The workspace resets the studio by raising its counter and clearing the store's flow
    // flag's change is the moment to read the counter (taken silently while the flow opens).
    connect(&store, &AppStore::isStudioProfileFlowActiveChanged, this, [this] {
        if (m_workspaceResetToken) {
            if (m_store.isStudioProfileFlowActive())
                m_resetNavigationToken = m_workspaceResetToken();
            else
                setResetNavigationToken(m_workspaceResetToken());
        }
    });
    // The page is built when the screen shows (showEvent refreshes): built here as well, it
    // would only be thrown away, since the window opens its project in between.
}

HomeView::~HomeView()
{
    // The screens under this one report to it when they go away (their last values):
    // let them do so while it is whole, and not afterwards.
    hide();
    *m_alive = false;
    for (const Pushed& p : std::as_const(m_pushed))
        delete p.widget.data();
    delete m_page.data();
}

QString HomeView::text(const QString& key, const QVariantList& args) const
{
    return uiText(m_store, key, args);
}

const DetailsValues& HomeView::detailsWizardValues() const
{
    return m_values->values();
}

StudioDashboardSummary HomeView::dashboardSummary() const
{
    return HomeViewModel::dashboardSummary(m_store.snapshot(), m_store.completeArtworkCount(), m_store.artworkLimit());
}

QWidget* HomeView::currentPage() const
{
    for (auto it = m_pushed.rbegin(); it != m_pushed.rend(); ++it) {
        if (it->widget)
            return it->widget;
    }
    return m_page;
}

// --- State ----------------------------------------------------------------------------------

void HomeView::updateFlowFlag()
{
    m_store.setIsStudioProfileFlowActive(m_showDetailsWizard || m_showDetailsSectionPicker);
}

void HomeView::setShowDetailsWizard(bool show)
{
    if (m_showDetailsWizard == show)
        return;
    m_showDetailsWizard = show;
    updateFlowFlag();
    if (m_onboardingMode && !show && m_store.isOnboardingCompleted() && !m_store.isOnboardingNavigationRevealed())
        m_store.setIsOnboardingNavigationRevealed(true);
    if (m_emptyState)
        m_emptyState->setForceFinalState(show);
    refresh();
}

void HomeView::setShowDetailsSectionPicker(bool show)
{
    if (m_showDetailsSectionPicker == show)
        return;
    m_showDetailsSectionPicker = show;
    updateFlowFlag();
    if (!show)
        m_desktopProfileSection.reset();
    refresh();
}

void HomeView::setResetNavigationToken(qint64 token)
{
    if (m_resetNavigationToken == token)
        return;
    m_resetNavigationToken = token;
    if (!m_onboardingMode)
        resetProfileNavigation();
}

void HomeView::resetProfileNavigation()
{
    m_showDetailsWizard = false;
    m_showDetailsSectionPicker = false;
    m_desktopProfileSection.reset();
    updateFlowFlag();
    refresh();
}

void HomeView::seedWorkingCopy()
{
    m_valuesProjectID = m_store.project().id;
    m_values->setValues(detailsValues(m_store.snapshot().details));
    m_baseline = completedDetailsValues(m_values->values());
}

void HomeView::openDetailsSectionPicker()
{
    seedWorkingCopy();
    m_desktopProfileSection.reset();
    setShowDetailsSectionPicker(true);
    refresh();
}

void HomeView::editArtistDetails()
{
    seedWorkingCopy();
    setShowDetailsSectionPicker(true);
    refresh();
}

void HomeView::performNextAction(StudioDashboardNextAction action)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    switch (action) {
    case StudioDashboardNextAction::addIdentity: openDetailsSectionPicker(); return;
    case StudioDashboardNextAction::addArtworks:
    case StudioDashboardNextAction::completeArtworks:
        center.post(notification::appCommand, QStringLiteral("selectTab:works"));
        return;
    case StudioDashboardNextAction::addBiography: center.post(notification::appCommand, QStringLiteral("selectTab:bio")); return;
    case StudioDashboardNextAction::addStatement:
        center.post(notification::appCommand, QStringLiteral("selectTab:statement"));
        return;
    case StudioDashboardNextAction::addCV: center.post(notification::appCommand, QStringLiteral("selectTab:cv")); return;
    case StudioDashboardNextAction::exportPortfolio: center.post(notification::openPortfolioExportSheet); return;
    }
}

void HomeView::applyDetailsToStore(const DetailsValues& values)
{
    if (m_valuesProjectID == m_store.project().id)
        m_store.updateArtistDetails(values);
}

bool HomeView::commitDetailsValues(const DetailsValues& values)
{
    // A working copy of another project was committed to it before the switch.
    if (m_valuesProjectID != m_store.project().id)
        return true;
    const DetailsValues completed = completedDetailsValues(values);
    if (completed == completedDetailsValues(m_baseline))
        return true;
    // What the store holds once it took the map: its own apply and clean-up of the details.
    ArtistDetails expected = m_store.snapshot().details;
    applyDetailsValues(expected, completed);
    normalizeArtistDetails(expected);
    m_store.updateArtistDetails(completed);
    if (m_store.snapshot().details != expected) {
        // The store refused the map (a web CV import targets this project): the baseline
        // stays, so the edits remain pending in the working copy and a later commit retries.
        m_store.showErrorToast(QStringLiteral("home.details.not_saved_import_running"));
        return false;
    }
    m_store.flushPendingSaves(true);
    m_baseline = completed;
    return true;
}

void HomeView::chooseSection(ProfileSection section)
{
    m_desktopProfileSection = section;
    refresh();
}

void HomeView::switchProfileSection(ProfileSection section)
{
    commitDetailsValues(m_values->values());
    m_desktopProfileSection = section;
    refresh();
}

void HomeView::submitProfileSection(const DetailsValues& values)
{
    commitDetailsValues(values);
    m_desktopProfileSection.reset();
    refresh();
}

void HomeView::closeProfileFlow(const DetailsValues& values)
{
    // When the store refused the values, the flow stays open: closing would reseed the
    // working copy from the store on the next opening and drop the edits.
    if (!commitDetailsValues(values))
        return;
    setShowDetailsSectionPicker(false);
}

void HomeView::backToList()
{
    m_desktopProfileSection.reset();
    refresh();
}

void HomeView::leaveProfileFlow()
{
    setShowDetailsSectionPicker(false);
}

void HomeView::handleProjectChange()
{
    if (m_store.project().id != m_valuesProjectID && (m_showDetailsSectionPicker || m_showDetailsWizard)) {
        // The old project's screens go (their last apply is dropped); the next refresh,
        // once the road has loaded the new project's details, seeds the flow from them.
        setPage(nullptr, PageKind::none);
        for (const Pushed& p : std::as_const(m_pushed)) {
            if (p.widget) {
                p.widget->hide();
                p.widget->deleteLater();
            }
        }
        m_pushed.clear();
    }
    scheduleRefresh();
}

// --- First run --------------------------------------------------------------------------------

void HomeView::addDetails()
{
    seedWorkingCopy();
    setShowDetailsWizard(true);
}

void HomeView::skipOnboarding()
{
    m_store.completeOnboarding(QStringLiteral("onboarding_skip"));
    m_store.setIsOnboardingNavigationRevealed(true);
}

void HomeView::cancelDetailsWizard(const DetailsValues& values)
{
    m_store.completeOnboarding(QStringLiteral("details_wizard_cancel"));
    commitDetailsValues(values);
    setShowDetailsWizard(false);
}

void HomeView::submitDetailsWizard(const DetailsValues& values)
{
    m_store.completeOnboarding(QStringLiteral("details_wizard_submit"));
    commitDetailsValues(values);
    setShowDetailsWizard(false);
}

void HomeView::closeDetailsWizard()
{
    m_store.completeOnboarding(QStringLiteral("details_wizard_cancel"));
    commitDetailsValues(m_values->values());
    setShowDetailsWizard(false);
}

void HomeView::popPushedScreen()
{
    if (m_pushed.isEmpty())
        return;
    const Pushed top = m_pushed.last();
    switch (top.kind) {
    case Pushed::Kind::wizard: setShowDetailsWizard(false); break;
    case Pushed::Kind::list: setShowDetailsSectionPicker(false); break;
    case Pushed::Kind::section:
        m_pushed.removeLast();
        if (top.widget) {
            top.widget->hide();
            top.widget->deleteLater();
        }
        refresh();
        break;
    }
}

// --- Lifecycle --------------------------------------------------------------------------------

void HomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_shown = true;
    // Coming back from another tab selected the studio again, which raised the counter
    // while this screen was hidden: back to the dashboard, as a re-selection does.
    if (m_workspaceResetToken)
        setResetNavigationToken(m_workspaceResetToken());
    updateFlowFlag();
    if (!m_onboardingMode && m_store.consumePendingProjectImportRequest()) {
        interfaceTime::singleShot(kImportPickerDelayMs, this, [this] {
            m_importPickerPresented = true;
            presentImportPicker();
        });
    }
    refresh();
}

void HomeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_shown = false;
    m_store.setIsStudioProfileFlowActive(false);
}

void HomeView::presentImportPicker()
{
    const QStringList filters{QStringLiteral("Quorvane (*.quorvane)"), QStringLiteral("JSON (*.json)"),
                              QStringLiteral("* (*)")};
    QPointer<HomeView> self(this);
    FileDialogs::current().chooseOpenFile(this, text(QStringLiteral("studio.import_project")), filters,
                                          [self](std::optional<QString> path) {
        if (!self)
            return;
        self->m_importPickerPresented = false;
        if (!path || path->isEmpty())
            return;
        self->m_store.imports().importProjectPackageFile(*path);
    });
}

// --- Building ---------------------------------------------------------------------------------

void HomeView::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_refreshQueued)
            refresh();
    }, Qt::QueuedConnection);
}

void HomeView::refreshNow()
{
    refresh();
}

void HomeView::setPage(QWidget* page, PageKind kind)
{
    if (m_page) {
        // Out of the tree at once, so lookups meet only the live page.
        m_page->hide();
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = page;
    m_pageKind = kind;
    if (page) {
        page->setParent(this);
        page->show();
    }
    if (m_topBar)
        m_topBar->raise();
    layoutChildren();
}

void HomeView::updateTopBar()
{
    if (!m_topBar)
        return;
    m_topBar->setVisible(!m_showDetailsSectionPicker && !m_showDetailsWizard);
    m_topBadge->setVisible(m_store.isSaveWaiting() || m_store.isSaving()
                           || m_store.showsAutosaveBadge(SaveSection::details));
}

void HomeView::refresh()
{
    m_refreshQueued = false;
    if ((m_showDetailsSectionPicker || m_showDetailsWizard) && m_valuesProjectID != m_store.project().id)
        seedWorkingCopy();
    updateTopBar();
    if (m_onboardingMode) {
        const bool artist = hasIdentityContent(m_store.snapshot().details);
        if (artist)
            setPage(buildArtistColumn(), PageKind::onboardingArtist);
        else if (m_pageKind != PageKind::onboardingEmpty || !m_emptyState)
            setPage(buildDashboard(), PageKind::onboardingEmpty);
        else
            m_emptyState->setLargeLayout(onboardingIsLargeLayout(width()));
        syncPushedScreens();
        return;
    }
    if (!m_showDetailsSectionPicker) {
        setPage(buildDashboard(), PageKind::dashboard);
    } else if (!m_desktopProfileSection) {
        if (m_pageKind != PageKind::list)
            setPage(buildSectionList(false), PageKind::list);
        else
            refreshListMarks();
    } else if (m_pageKind != PageKind::section || m_pageSection != m_desktopProfileSection) {
        m_pageSection = m_desktopProfileSection;
        setPage(buildSectionScreen(*m_desktopProfileSection, false), PageKind::section);
    }
    if (m_pageKind != PageKind::section)
        m_pageSection.reset();
}

int HomeView::columnWidth(int maximum) const
{
    return std::min(std::max(width() - 32, 0), maximum);
}

void HomeView::layoutChildren()
{
    int top = 0;
    if (m_topBar && m_topBar->isVisible()) {
        m_topBar->setGeometry(0, 0, width(), 40);
        top = 40;
    }
    if (m_page)
        m_page->setGeometry(0, top, width(), height() - top);
    for (const Pushed& p : std::as_const(m_pushed)) {
        if (p.widget)
            p.widget->setGeometry(rect());
    }
    if (m_dashboardColumn)
        m_dashboardColumn->setFixedWidth(columnWidth(960));
    if (m_listColumn)
        m_listColumn->setFixedWidth(columnWidth(m_onboardingMode ? 560 : 960));
    if (m_emptyState)
        m_emptyState->setLargeLayout(onboardingIsLargeLayout(width()));
    if (m_artistColumn)
        m_artistColumn->setFixedWidth(columnWidth(560));
}

void HomeView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void HomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

// The dashboard (studio mode) or the welcome screen (onboarding mode).
QWidget* HomeView::buildDashboard()
{
    if (m_onboardingMode) {
        OnboardingEmptyStateView::Config config;
        config.isLargeLayout = onboardingIsLargeLayout(width());
        config.kicker = text(QStringLiteral("onboarding.empty.kicker"));
        config.headline = text(QStringLiteral("onboarding.empty.headline"));
        config.subline = text(QStringLiteral("onboarding.empty.subline"));
        config.cta = text(QStringLiteral("onboarding.empty.cta"));
        config.skip = text(QStringLiteral("onboarding.empty.skip"));
        config.helper = text(QStringLiteral("onboarding.empty.helper"));
        config.forceFinalState = m_showDetailsWizard;
        config.onAddDetails = [this] { addDetails(); };
        config.onSkip = [this] { skipOnboarding(); };
        auto* view = new OnboardingEmptyStateView(config, this);
        m_emptyState = view;
        return view;
    }
    const StudioDashboardSummary summary = dashboardSummary();
    const ArtistDetails& details = m_store.snapshot().details;
    const QString language = m_store.currentUILanguage();

    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 20, 0, 28);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("studio.dashboard"));
    column->setFixedWidth(columnWidth(960));
    outer->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);
    m_dashboardColumn = column;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 0, 20, 0);
    col->setSpacing(28);

    // Identity card.
    auto* identity = new QWidget(column);
    identity->setObjectName(QStringLiteral("studio.dashboard.identity"));
    auto* idLayout = new QVBoxLayout(identity);
    idLayout->setContentsMargins(0, 0, 0, 0);
    idLayout->setSpacing(12);
    idLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.identity")).toUpper(), 12, QFont::DemiBold,
                                  AppPalette::Role::textSecondary, identity));
    auto* name = wrapped(makeLabel(identityTitle(details, language), 28, QFont::DemiBold, AppPalette::Role::textPrimary,
                                   identity));
    name->setObjectName(QStringLiteral("studio.artistName"));
    idLayout->addWidget(name);
    const QStringList parts = identityParts(details);
    QStringList detailParts = parts;
    if (!details.displayName().trimmed().isEmpty())
        detailParts.removeFirst();
    if (!detailParts.isEmpty()) {
        auto* line = wrapped(makeLabel(detailParts.join(QStringLiteral(" \u00B7 ")), 16, QFont::Normal,
                                       AppPalette::Role::textSecondary, identity));
        line->setObjectName(QStringLiteral("studio.dashboard.identityDetails"));
        line->setMaximumHeight(QFontMetrics(line->font()).lineSpacing() * 2 + 2);
        idLayout->addWidget(line);
    }
    HomeButton::Look bordered;
    bordered.box = BoxStyle{AppPalette::Role::secondaryButtonBackground, 1.0, AppPalette::Role::secondaryButtonBorder,
                            1.0, 8};
    bordered.ink = AppPalette::Role::secondaryButtonText;
    bordered.leadingSymbol = QStringLiteral("pencil");
    bordered.height = 34;
    bordered.bounce = false;
    auto* profile = new HomeButton(text(summary.nextAction == StudioDashboardNextAction::addIdentity
                                            ? QStringLiteral("studio.add_artist_details")
                                            : QStringLiteral("studio.edit_artist_details")),
                                   bordered, identity);
    profile->setObjectName(QStringLiteral("studio.dashboard.identityAction"));
    connect(profile, &QAbstractButton::clicked, this, &HomeView::openDetailsSectionPicker);
    idLayout->addWidget(profile, 0, Qt::AlignLeft);
    col->addWidget(identity);
    col->addWidget(makeDivider(column));

    // Readiness card.
    auto* readiness = new QWidget(column);
    readiness->setObjectName(QStringLiteral("studio.dashboard.readiness"));
    auto* rLayout = new QVBoxLayout(readiness);
    rLayout->setContentsMargins(0, 0, 0, 0);
    rLayout->setSpacing(10);
    rLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.readiness")), 18, QFont::DemiBold,
                                 AppPalette::Role::textPrimary, readiness));
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    const bool ready = summary.readiness == StudioDashboardReadiness::ready;
    auto* mark = ready ? new SymbolView(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::success, 18, readiness)
                       : new SymbolView(QStringLiteral("circle.dotted"), AppPalette::Role::accent, 18, readiness);
    mark->setObjectName(QStringLiteral("studio.dashboard.readiness.mark"));
    status->addWidget(mark);
    const QString stateKey = summary.readiness == StudioDashboardReadiness::empty ? QStringLiteral("studio.dashboard.state.empty")
                             : ready ? QStringLiteral("studio.dashboard.state.ready")
                                     : QStringLiteral("studio.dashboard.state.partial");
    auto* stateLabel = makeLabel(text(stateKey), 16, QFont::DemiBold, AppPalette::Role::textPrimary, readiness);
    stateLabel->setObjectName(QStringLiteral("studio.dashboard.readiness.state"));
    status->addWidget(stateLabel);
    status->addStretch(1);
    status->addSpacing(12);
    auto* progress = makeLabel(text(QStringLiteral("studio.dashboard.progress"), {summary.completedCount, 5}), 13,
                               QFont::Normal, AppPalette::Role::textSecondary, readiness);
    progress->setObjectName(QStringLiteral("studio.dashboard.readiness.progress"));
    status->addWidget(progress);
    rLayout->addLayout(status);
    if (summary.artworkLimitReached && m_store.artworkLimit()) {
        auto* pill = new BoxFrame(BoxStyle{AppPalette::Role::warningBackground, 1.0, AppPalette::Role::warningBorder,
                                           1.0, 0, true},
                                  readiness);
        pill->setObjectName(QStringLiteral("studio.dashboard.artworkLimit"));
        auto* pillLayout = new QHBoxLayout(pill);
        pillLayout->setContentsMargins(9, 5, 9, 5);
        auto* pillText = makeLabel(text(QStringLiteral("works.limit_reached"), {*m_store.artworkLimit()}), 13,
                                   QFont::DemiBold, AppPalette::Role::warning, pill);
        pillLayout->addWidget(pillText);
        pill->setAccessibleName(pillText->text());
        rLayout->addWidget(pill, 0, Qt::AlignLeft);
    }
    col->addWidget(readiness);

    // Next-action card: one button in a framed area.
    auto* nextFrame = new BoxFrame(BoxStyle{AppPalette::Role::surfaceMuted, 1.0, AppPalette::Role::border, 1.0, 0},
                                   column);
    auto* nextOuter = new QVBoxLayout(nextFrame);
    nextOuter->setContentsMargins(16, 16, 16, 16);
    HomeButton::Look plainCard;
    plainCard.height = 0;
    plainCard.bounce = false;
    plainCard.stretch = true;
    const QString buttonText = text(nextActionTextKey(summary.nextAction, QStringLiteral(".button")));
    auto* next = new HomeButton(buttonText, plainCard, nextFrame);
    next->setObjectName(QStringLiteral("studio.dashboard.nextAction.button"));
    next->setAccessibleName(buttonText);
    auto* nLayout = new QVBoxLayout(next);
    nLayout->setContentsMargins(0, 0, 0, 0);
    nLayout->setSpacing(10);
    nLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.next_action")).toUpper(), 12, QFont::DemiBold,
                                 AppPalette::Role::textSecondary, next));
    auto* nextTitle = wrapped(makeLabel(text(nextActionTextKey(summary.nextAction, QStringLiteral(".title"))), 18,
                                        QFont::DemiBold, AppPalette::Role::textPrimary, next));
    nextTitle->setObjectName(QStringLiteral("studio.dashboard.nextAction.title"));
    nLayout->addWidget(nextTitle);
    nLayout->addWidget(wrapped(makeLabel(text(nextActionTextKey(summary.nextAction, QStringLiteral(".helper"))), 13,
                                         QFont::Normal, AppPalette::Role::textSecondary, next)));
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(6);
    actionRow->addWidget(makeLabel(buttonText, 17, QFont::DemiBold, AppPalette::Role::accent, next));
    actionRow->addWidget(new SymbolView(QStringLiteral("arrow.right"), AppPalette::Role::accent, 15, next));
    actionRow->addStretch(1);
    nLayout->addLayout(actionRow);
    const StudioDashboardNextAction action = summary.nextAction;
    connect(next, &QAbstractButton::clicked, this, [this, action] { performNextAction(action); });
    nextOuter->addWidget(next);
    col->addWidget(nextFrame);
    col->addWidget(makeDivider(column));

    // Documents card.
    auto* documents = new QWidget(column);
    documents->setObjectName(QStringLiteral("studio.dashboard.documents"));
    auto* dLayout = new QVBoxLayout(documents);
    dLayout->setContentsMargins(0, 0, 0, 0);
    dLayout->setSpacing(0);
    dLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.documents")), 18, QFont::DemiBold,
                                 AppPalette::Role::textPrimary, documents));
    dLayout->addSpacing(8);
    auto status3 = [this](bool complete) {
        return text(complete ? QStringLiteral("studio.dashboard.status.complete") : QStringLiteral("studio.dashboard.status.todo"));
    };
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.artworks"), summary.completeArtworks > 0,
                                   summaryLabel(QStringLiteral("artworks"), summary.totalArtworks, language),
                                   text(QStringLiteral("studio.dashboard.artworks_progress"),
                                        {summary.totalArtworks, summary.completeArtworks}),
                                   documents));
    dLayout->addWidget(makeDivider(documents));
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.bio"), summary.hasBiography,
                                   text(QStringLiteral("screen.bio")), status3(summary.hasBiography), documents));
    dLayout->addWidget(makeDivider(documents));
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.statement"), summary.statementCount > 0,
                                   summaryLabel(QStringLiteral("statement"), summary.statementCount, language),
                                   status3(summary.statementCount > 0), documents));
    dLayout->addWidget(makeDivider(documents));
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.cv"), summary.hasCV,
                                   text(QStringLiteral("screen.cv")), status3(summary.hasCV), documents));
    col->addWidget(documents);

    auto* scroll = makeScroll(content, this);
    scroll->setObjectName(QStringLiteral("studio.dashboard.scroll"));
    return scroll;
}

// The section list: the studio flow's own page (with its top bar) or the pushed list.
QWidget* HomeView::buildSectionList(bool pushed)
{
    auto* page = new BoxFrame(BoxStyle{AppPalette::Role::background}, this);
    page->setObjectName(QStringLiteral("studio.profile.list"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!pushed) {
        auto* bar = new StudioTopBar(page);
        auto* back = makeTopBarButton(m_store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), bar);
        back->setObjectName(QStringLiteral("studio.profile.back"));
        connect(back, &QAbstractButton::clicked, this, &HomeView::leaveProfileFlow);
        bar->row()->addWidget(back);
        bar->row()->addWidget(makeDetailsSavedBadge(m_store, bar));
        bar->row()->addStretch(1);
        layout->addWidget(bar);
    } else {
        auto* bar = new StudioTopBar(page);
        auto* back = makeTopBarButton(m_store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), bar);
        back->setObjectName(QStringLiteral("onboarding.profile.back"));
        connect(back, &QAbstractButton::clicked, this, &HomeView::popPushedScreen);
        bar->row()->addWidget(back);
        bar->row()->addStretch(1);
        auto* title = makeLabel(text(QStringLiteral("home.artist_profile.title")), 15, QFont::DemiBold,
                                AppPalette::Role::textPrimary, bar);
        bar->row()->addWidget(title);
        bar->row()->addStretch(1);
        bar->row()->addSpacing(back->sizeHint().width());
        layout->addWidget(bar);
    }
    layout->addStretch(1);
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("studio.profile.column"));
    auto* colLayout = new QVBoxLayout(column);
    colLayout->setContentsMargins(0, 0, 0, 0);
    colLayout->setSpacing(12);
    for (ProfileSection section : allProfileSections()) {
        HomeButton::Look look;
        look.box = BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 10};
        look.height = 44;
        look.stretch = true;
        auto* row = new HomeButton(text(sectionTitleKey(section)), look, column);
        row->setObjectName(QStringLiteral("studio.profile.section.") + toRaw(section));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 0, 12, 0);
        rowLayout->setSpacing(8);
        auto* mark = new SymbolView(QStringLiteral("circle"), AppPalette::Role::textSecondary, 17, row, 0.6);
        mark->setObjectName(QStringLiteral("studio.profile.mark.") + toRaw(section));
        rowLayout->addWidget(mark);
        rowLayout->addWidget(makeLabel(text(sectionTitleKey(section)), 17, QFont::DemiBold,
                                       AppPalette::Role::textPrimary, row));
        rowLayout->addStretch(1);
        rowLayout->addWidget(new SymbolView(QStringLiteral("chevron.right"), AppPalette::Role::textSecondary, 13, row));
        if (pushed) {
            connect(row, &QAbstractButton::clicked, this, [this, section] {
                Pushed p{Pushed::Kind::section, section, buildSectionScreen(section, true)};
                m_pushed.append(p);
                p.widget->show();
                p.widget->raise();
                layoutChildren();
            });
        } else {
            connect(row, &QAbstractButton::clicked, this, [this, section] { chooseSection(section); });
        }
        colLayout->addWidget(row);
    }
    column->setFixedWidth(columnWidth(pushed ? 560 : 960));
    m_listColumn = column;
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(16, 0, 16, 0);
    centre->addWidget(column, 0, Qt::AlignHCenter);
    layout->addLayout(centre);
    layout->addStretch(1);
    QMetaObject::invokeMethod(this, &HomeView::refreshListMarks, Qt::QueuedConnection);
    page->setProperty("pushed", pushed);
    return page;
}

void HomeView::refreshListMarks()
{
    for (ProfileSection section : allProfileSections()) {
        for (auto* mark : findChildren<SymbolView*>(QStringLiteral("studio.profile.mark.") + toRaw(section))) {
            const bool done = sectionHasContent(section, m_values->values());
            if (done)
                mark->setSymbol(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::accent);
            else
                mark->setSymbol(QStringLiteral("circle"), AppPalette::Role::textSecondary, 0.6);
            // The mark is read with its row.
            mark->setAccessibleName(text(done ? QStringLiteral("studio.dashboard.status.complete")
                                              : QStringLiteral("common.incomplete")));
            mark->parentWidget()->setAccessibleDescription(mark->accessibleName());
        }
    }
}

// The screen of one section: its editor when the baseline fills it, else its wizard.
QWidget* HomeView::buildSectionScreen(ProfileSection section, bool pushed)
{
    const QString language = m_store.currentUILanguage();
    const QString title = text(sectionTitleKey(section));
    QWidget* screen = nullptr;
    if (sectionHasContent(section, m_baseline)) {
        ProfileSectionEditorHost::Callbacks callbacks;
        callbacks.onApplyValues = guarded([this](const DetailsValues& v) { applyDetailsToStore(v); });
        callbacks.onCloseAll = guarded([this](const DetailsValues& v) { closeProfileFlow(v); });
        if (!pushed) {
            if (const auto previous = previousProfileSection(section)) {
                callbacks.previousSectionTitle = text(sectionTitleKey(*previous));
                callbacks.onPreviousSection = [this, p = *previous] { switchProfileSection(p); };
            }
            if (const auto next = nextProfileSection(section)) {
                callbacks.nextSectionTitle = text(sectionTitleKey(*next));
                callbacks.onNextSection = [this, n = *next] { switchProfileSection(n); };
            }
            callbacks.onBack = [this] { backToList(); };
        } else {
            callbacks.dismiss = [this] { popPushedScreen(); };
        }
        screen = new ProfileSectionEditorHost(m_store, title, detailsFields(section, language), *m_values, callbacks,
                                              this);
    } else {
        ProfileSectionWizardHost::Callbacks callbacks;
        callbacks.onApplyValues = guarded([this](const DetailsValues& v) { applyDetailsToStore(v); });
        callbacks.onCloseAll = guarded([this](const DetailsValues& v) { closeProfileFlow(v); });
        if (!pushed) {
            callbacks.onSubmitAndDismiss = guarded([this](const DetailsValues& v) { submitProfileSection(v); });
            callbacks.onDismiss = [this] { backToList(); };
        } else {
            callbacks.onSubmitAndDismiss = guarded([this](const DetailsValues& v) { commitDetailsValues(v); });
            callbacks.dismiss = [this] { popPushedScreen(); };
        }
        screen = new ProfileSectionWizardHost(m_store, title, wizardSteps(section, language), *m_values, callbacks,
                                              this);
    }
    screen->setProperty("profileSection", toRaw(section));
    return screen;
}

// First-run: the identity wizard (empty identity in the baseline) or the identity editor.
QWidget* HomeView::buildDetailsWizardScreen()
{
    const QString language = m_store.currentUILanguage();
    if (sectionHasContent(ProfileSection::identity, m_baseline)) {
        ProfileSectionEditorHost::Callbacks callbacks;
        callbacks.onApplyValues = guarded([this](const DetailsValues& v) { applyDetailsToStore(v); });
        callbacks.onCloseAll = guarded([this](const DetailsValues& v) { submitDetailsWizard(v); });
        callbacks.dismiss = guarded([this] { popPushedScreen(); });
        return new ProfileSectionEditorHost(m_store, text(sectionTitleKey(ProfileSection::identity)),
                                            detailsFields(ProfileSection::identity, language), *m_values, callbacks,
                                            this);
    }
    auto* screen = new BoxFrame(BoxStyle{AppPalette::Role::background}, this);
    screen->setObjectName(QStringLiteral("screen.onboardingWizard"));
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new StudioTopBar(screen);
    auto* close = makeTopBarButton(m_store, QStringLiteral("xmark"), QStringLiteral("wizard.close"), bar);
    close->setObjectName(QStringLiteral("onboarding.closeWizard"));
    connect(close, &QAbstractButton::clicked, this, &HomeView::closeDetailsWizard);
    bar->row()->addWidget(close);
    bar->row()->addWidget(makeDetailsSavedBadge(m_store, bar));
    bar->row()->addStretch(1);
    layout->addWidget(bar);

    WizardConfig config;
    config.title = text(sectionTitleKey(ProfileSection::identity));
    config.steps = identityWizardSteps(language);
    config.autofocusOnAppear = true;
    config.onValuesChangeDebounceMs = 900;
    config.onValuesChange = guarded([this](const WizardValues& v) { applyDetailsToStore(v); });
    config.onCancel = guarded([this](const WizardValues& v) { cancelDetailsWizard(v); });
    config.onSubmit = guarded([this](const WizardValues& v) { submitDetailsWizard(v); });
    config.showsTopBarBackButton = false;
    config.stepCounterTextResolver = [this](const WizardStep& step, int, const QList<WizardStep>&, const WizardValues&) {
        return firstRunStepCounter(step.id, m_store.currentUILanguage());
    };
    config.primaryButtonTitleResolver = [this](const WizardStep& step, int, const QList<WizardStep>&,
                                               const WizardValues& values) {
        return firstRunPrimaryTitle(step.id, values, m_store.currentUILanguage());
    };
    config.advanceDecisionResolver = [](const WizardStep& step, int index, const QList<WizardStep>& steps,
                                        const WizardValues& values) {
        return firstRunAdvance(step.id, index, int(steps.size()), values);
    };
    auto* wizard = new WizardFlowView(m_store, config, m_values->values(), screen);
    connect(wizard, &WizardFlowView::valuesEdited, this, [this](const WizardValues& v) {
        DetailsValues merged = m_values->values();
        for (auto it = v.begin(); it != v.end(); ++it)
            merged.insert(it.key(), it.value());
        m_values->setValues(merged);
    });
    // The bar above carries Close; the wizard's own copy would repeat it.
    if (auto* ownClose = wizard->findChild<QWidget*>(QStringLiteral("wizard.close")))
        ownClose->hide();
    wizard->setMaximumWidth(960);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(wizard, 1);
    row->addStretch(0);
    layout->addLayout(row, 1);
    return screen;
}

// Onboarding mode: keeps the pushed screens in step with the view state.
void HomeView::syncPushedScreens()
{
    if (!m_onboardingMode)
        return;
    auto drop = [this](Pushed::Kind kind) {
        for (int i = int(m_pushed.size()) - 1; i >= 0; --i) {
            if (m_pushed.at(i).kind == kind || (kind == Pushed::Kind::list && m_pushed.at(i).kind == Pushed::Kind::section)) {
                if (QWidget* w = m_pushed.at(i).widget) {
                    w->hide();
                    w->deleteLater();
                }
                m_pushed.removeAt(i);
            }
        }
    };
    auto has = [this](Pushed::Kind kind) {
        return std::any_of(m_pushed.begin(), m_pushed.end(), [kind](const Pushed& p) { return p.kind == kind; });
    };
    if (!m_showDetailsSectionPicker)
        drop(Pushed::Kind::list);
    else if (!has(Pushed::Kind::list))
        m_pushed.append({Pushed::Kind::list, std::nullopt, buildSectionList(true)});
    if (!m_showDetailsWizard)
        drop(Pushed::Kind::wizard);
    else if (!has(Pushed::Kind::wizard))
        m_pushed.append({Pushed::Kind::wizard, std::nullopt, buildDetailsWizardScreen()});
    for (const Pushed& p : std::as_const(m_pushed)) {
        if (p.widget) {
            p.widget->show();
            p.widget->raise();
        }
    }
    layoutChildren();
}

// Onboarding mode with identity content: the artist card and the figures.
QWidget* HomeView::buildArtistColumn()
{
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("studio.artistColumn"));
    column->setFixedWidth(columnWidth(560));
    m_artistColumn = column;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    if (hasIdentityContent(m_store.snapshot().details)) {
        col->addWidget(buildArtistCard());
        col->addWidget(buildSummarySections());
    } else {
        const StartDetailsText start = startDetailsText(text(QStringLiteral("studio.start_details")).split(QLatin1Char('\n')));
        auto* empty = new DesktopDocumentEmptyState(start.title, start.paragraphs,
                                                    text(QStringLiteral("studio.add_artist_details")), column);
        empty->setObjectName(QStringLiteral("studio.artistEmptyState"));
        connect(empty, &DesktopDocumentEmptyState::actionClicked, this, &HomeView::openDetailsSectionPicker);
        col->addWidget(empty);
    }
    outer->addWidget(column, 0, Qt::AlignTop | Qt::AlignLeft);
    outer->addStretch(1);
    auto* scroll = makeScroll(content, this);
    scroll->setObjectName(QStringLiteral("studio.artistScroll"));
    return scroll;
}

QWidget* HomeView::buildArtistCard()
{
    const ArtistDetails& details = m_store.snapshot().details;
    auto* card = new BoxFrame(BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 4});
    card->setObjectName(QStringLiteral("studio.artistCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    const QStringList parts = identityParts(details);
    if (!parts.isEmpty()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        auto* name = wrapped(makeLabel(parts.first(), 28, QFont::DemiBold, AppPalette::Role::textPrimary, card));
        name->setObjectName(QStringLiteral("studio.artistName"));
        block->addWidget(name);
        if (parts.size() > 1) {
            auto* rest = new QVBoxLayout;
            rest->setSpacing(4);
            for (const QString& part : parts.mid(1))
                rest->addWidget(wrapped(makeLabel(part, 16, QFont::Normal, AppPalette::Role::textSecondary, card)));
            block->addLayout(rest);
        }
        layout->addLayout(block);
    }
    HomeButton::Look look;
    look.box = BoxStyle{AppPalette::Role::secondaryButtonBackground, 1.0, AppPalette::Role::secondaryButtonBorder, 1.0, 8};
    look.ink = AppPalette::Role::secondaryButtonText;
    look.leadingSymbol = QStringLiteral("pencil");
    look.height = 34;
    auto* edit = new HomeButton(text(isArtistDetailsComplete(details) ? QStringLiteral("studio.edit_artist_details_complete")
                                                                      : QStringLiteral("studio.edit_artist_details_incomplete")),
                                look, card);
    edit->setObjectName(QStringLiteral("studio.artistCard.edit"));
    connect(edit, &QAbstractButton::clicked, this, &HomeView::editArtistDetails);
    layout->addSpacing(12);
    layout->addWidget(edit, 0, Qt::AlignLeft);
    return card;
}

namespace {

// Adaptive columns between `minimum` and `maximum` wide, leading-aligned.
class CardGrid : public QWidget {
public:
    CardGrid(int minimum, int maximum, int spacing, QWidget* parent)
        : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_spacing(spacing)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void addCard(QWidget* card)
    {
        card->setParent(this);
        m_cards.append(card);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {m_minimum, heightForWidth(std::max(width(), m_minimum))}; }

protected:
    // The grid takes the height its rows need at its width.
    void resizeEvent(QResizeEvent*) override
    {
        const int h = place(width(), true);
        if (h != height())
            setFixedHeight(h);
    }

private:
    int place(int w, bool apply) const
    {
        const int columns = std::max(1, (w + m_spacing) / (m_minimum + m_spacing));
        const int cw = std::min(m_maximum, (w - (columns - 1) * m_spacing) / columns);
        int y = 0;
        for (int start = 0; start < m_cards.size(); start += columns) {
            int rowHeight = 0;
            for (int c = 0; c < columns && start + c < m_cards.size(); ++c) {
                QWidget* card = m_cards.at(start + c);
                rowHeight = std::max(rowHeight, card->hasHeightForWidth() ? card->heightForWidth(cw) : card->sizeHint().height());
            }
            if (apply) {
                for (int c = 0; c < columns && start + c < m_cards.size(); ++c)
                    m_cards.at(start + c)->setGeometry(c * (cw + m_spacing), y, cw, rowHeight);
            }
            y += rowHeight + m_spacing;
        }
        return std::max(0, y - m_spacing);
    }
    int m_minimum, m_maximum, m_spacing;
    QList<QWidget*> m_cards;
};

QWidget* summaryCardView(const StudioSummaryCard& card, QWidget* parent)
{
    auto* view = new BoxFrame(BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 4}, parent);
    view->setObjectName(QStringLiteral("studio.summary.") + card.id);
    view->setMinimumHeight(92);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(5);
    auto* count = makeLabel(QString::number(card.count), 24, QFont::DemiBold, AppPalette::Role::textPrimary, view);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count);
    auto* title = makeLabel(card.title, 16, QFont::DemiBold, AppPalette::Role::textPrimary, view);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto* helper = wrapped(makeLabel(card.helper, 13, QFont::Normal, AppPalette::Role::textSecondary, view));
    helper->setObjectName(QStringLiteral("helper"));
    helper->setMaximumHeight(QFontMetrics(helper->font()).lineSpacing() * 2 + 2);
    layout->addWidget(helper);
    layout->addStretch(1);
    return view;
}

}  // namespace

QWidget* HomeView::buildSummarySections()
{
    const QString language = m_store.currentUILanguage();
    const Instant now = m_now();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("studio.summarySections"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto section = [&](const QString& id, const QString& titleKey, const QList<StudioSummaryCard>& cards) {
        if (cards.isEmpty())
            return;
        auto* sectionBox = new QWidget(box);
        sectionBox->setObjectName(id);
        auto* s = new QVBoxLayout(sectionBox);
        s->setContentsMargins(0, 4, 0, 0);
        s->setSpacing(14);
        s->addWidget(makeLabel(text(titleKey).toUpper(), 12, QFont::DemiBold, AppPalette::Role::textSecondary, sectionBox));
        auto* grid = new CardGrid(190, 300, 14, sectionBox);
        for (const StudioSummaryCard& card : cards)
            grid->addCard(summaryCardView(card, grid));
        s->addWidget(grid);
        layout->addWidget(sectionBox);
    };
    section(QStringLiteral("studio.kpi.currentProject"), QStringLiteral("studio.kpi.current_project"),
            currentProjectSummaryCards(m_store.snapshot(), m_store.project().createdAt, now, language));
    section(QStringLiteral("studio.kpi.library"), QStringLiteral("studio.kpi.library"),
            librarySummaryCards(m_store.libraryStatistics(), language));
    return box;
}

}  // namespace quorvane
