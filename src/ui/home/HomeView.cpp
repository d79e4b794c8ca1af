#include "ui/home/HomeView.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "store/StoreTypes.h"
#include "ui/home/HomeDashboard.h"
#include "ui/home/HomeWidgets.h"
#include "ui/home/Onboarding.h"
#include "ui/home/ProfileEditors.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Wizard.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QPainter>

namespace quorvane {

namespace {

constexpr int kImportPickerDelayMs = 250;

}  // namespace

HomeView::HomeView(AppStore& store, bool onboardingMode, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new HomeViewModel(store, this))
    , m_onboardingMode(onboardingMode)
    , m_values(new DetailsValuesBinding(this))
{
    setObjectName(onboardingMode ? QStringLiteral("screen.onboarding") : QStringLiteral("screen.studio"));
    m_model->setActive(false);  // until shown
    m_now = [this] { return m_store.now(); };
    if (!onboardingMode) {
        m_topBar = new StudioTopBar(this);
        m_topBar->setObjectName(QStringLiteral("content.baseline.studio"));
        // It shows for every save of the project (updateTopBar), so it speaks of every section.
        m_topBadge = new AutosaveBadge(store, false, m_topBar);
        m_topBadge->setObjectName(QStringLiteral("studio.autosave"));
        m_topBar->row()->addWidget(m_topBadge);
        m_topBar->row()->addStretch(1);
        for (auto signal : {&AppStore::isSavingChanged, &AppStore::isSaveWaitingChanged, &AppStore::savedFlagsChanged,
                            &AppStore::autosaveBadgePrimedSectionsChanged, &AppStore::unwrittenSectionsChanged})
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

// --- Lifecycle --------------------------------------------------------------------------------

void HomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_shown = true;
    m_model->setActive(true);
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
    m_refreshQueued = false;
    m_model->setActive(false);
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
    // A hidden screen does nothing per change: it refreshes when it is shown.
    if (m_refreshQueued || !m_shown)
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
    if (!m_topBar || !m_shown)
        return;
    const bool bar = !m_showDetailsSectionPicker && !m_showDetailsWizard;
    if (m_topBar->isHidden() == bar) {
        m_topBar->setVisible(bar);
        layoutChildren();
    }
    m_topBadge->setVisible(m_store.isSaveWaiting() || m_store.isSaving()
                           || m_store.showsAutosaveBadge(SaveSection::details));
}

void HomeView::refresh()
{
    m_refreshQueued = false;
    if (m_showDetailsSectionPicker || m_showDetailsWizard) {
        if (m_valuesProjectID != m_store.project().id)
            seedWorkingCopy();
        else
            m_values->followStored(detailsValues(m_store.snapshot().details));
    }
    updateTopBar();
    if (m_onboardingMode) {
        const bool artist = hasIdentityContent(m_store.snapshot().details);
        if (artist)
            setPage(buildArtistColumn(), PageKind::onboardingArtist);
        else
            showDashboard();
        syncPushedScreens();
        return;
    }
    if (!m_showDetailsSectionPicker) {
        showDashboard();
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
    // Laid out while the screen is hidden too (a width change on another tab): the bar's own
    // state decides, not the screen's visibility.
    int top = 0;
    if (m_topBar && !m_topBar->isHidden()) {
        m_topBar->setGeometry(0, 0, width(), 40);
        top = 40;
    }
    if (m_page)
        m_page->setGeometry(0, top, width(), height() - top);
    for (const Pushed& p : std::as_const(m_pushed)) {
        if (p.widget)
            p.widget->setGeometry(rect());
    }
    if (m_dashboard)
        m_dashboard->column()->setFixedWidth(columnWidth(960));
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

}  // namespace quorvane
