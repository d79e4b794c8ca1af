/*
 * Builds the workspace and steers it: a stack that holds either the project shell or the desktop
 * shell, with an overlay layer across both. Notifications, commands, and the inspector's callbacks
 * come in here and mostly become changes to WorkspaceState or AppStore, whose signals then switch
 * screens, save settings or relayout. Tab screens are made on first use and kept. Previews open
 * their overlay before the render starts, and exports leave as signals for others to carry out.
 */
#include "workspace/RootTabView.h"

#include "app/OverlayLayer.h"
#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "store/RenderService.h"
#include "store/SettingsKeys.h"
#include "ui/cv/CVEditorView.h"
#include "ui/documents/TextDocumentViews.h"
#include "ui/home/HomeView.h"
#include "ui/home/ProjectShellView.h"
#include "ui/kit/Confirmations.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "ui/works/WorksView.h"
#include "ui/works/import/ImageFileReading.h"
#include "workspace/DesktopInspectorPanel.h"
#include "workspace/DesktopWorkspaceShell.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspacePresenter.h"
#include "workspace/WorkspaceSidebarView.h"
#include "workspace/WorkspaceState.h"
#include "workspace/WorkspaceToolbar.h"

#include <QPointer>
#include <QStackedWidget>

#include <tuple>

namespace quorvane {

namespace {

// The identifiers the screens carry; the studio and settings screens have none.
QString screenIdentifier(TabKey tab)
{
    // Without a default case a compiler can warn when TabKey gains a value. An empty result means
    // showTabContent sets no object name.
    switch (tab) {
    case TabKey::cv:
    case TabKey::bio:
    case TabKey::statement:
    case TabKey::works: return QStringLiteral("screen.") + toRaw(tab);
    case TabKey::studio:
    case TabKey::settings: return {};
    }
    return {};
}

}  // namespace

const QStringList RootTabView::exportLanguages = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"),
                                                  QStringLiteral("it"), QStringLiteral("es")};

// The state takes the stored inspector setting in the initializer list, before anything is
// connected, so reading it does not write it back. The handlers below use m_shell, which has to
// exist before the first tab or inspector change.
RootTabView::RootTabView(AppStore& store, CatalystUpdriftAdapter& updates, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_updates(updates)
    , m_state(new WorkspaceState(settings_keys::read(store.defaults(), settings_keys::desktopInspectorPresented), this))
{
    setObjectName(QStringLiteral("root.workspace"));
    // Drop files of an earlier run that ended before reading them. The window is made only
    // once the data folder is ours, so no other running instance owns them.
    static bool cleared = false;
    // Once per process: another view made later must not delete drop files that are still being
    // read.
    if (!cleared) {
        cleared = true;
        works::clearDropFileLeftovers();
    }
    // First in line: the content and the store follow a change before anything else hears it.
    connect(m_state, &WorkspaceState::selectedTabChanged, this, [this](TabKey tab) {
        // The screen is made and current before the store changes that follow, so it is there to
        // hear them.
        showTabContent(tab);
        handleSelectedTabChange(tab);
    });
    connect(m_state, &WorkspaceState::inspectorPresentedChanged, this, [this](bool presented) {
        // The wish is stored, not what is visible: a window too narrow hides the inspector without
        // touching the setting.
        m_store.defaults().setBool(settings_keys::desktopInspectorPresented.key, presented);
        m_shell->setInspectorRequested(presented);
    });

    m_mainArea = new QStackedWidget(this);
    m_projectShell = new ProjectShellView(m_store, m_mainArea);
    m_projectShell->setObjectName(QStringLiteral("projectShell"));
    m_mainArea->addWidget(m_projectShell);

    m_shell = new DesktopWorkspaceShell(m_mainArea);
    m_shell->setObjectName(QStringLiteral("workspace.shell"));
    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("workspace.content"));
    // Made after m_mainArea, so it lies above it: Qt stacks later siblings on top.
    m_overlay = new OverlayLayer(this);

    connect(&m_store, &AppStore::isProjectShellActiveChanged, this, &RootTabView::updateMainArea);
    // Only a set time counts as an import; clearing the value leaves the tab alone.
    connect(&m_store, &AppStore::lastProjectDataImportAtChanged, this, [this] {
        if (m_store.lastProjectDataImportAt())
            selectTab(TabKey::studio);
    });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(notification::requestProjectImportPicker, this,
                       [this](const QVariant&) { scheduleProjectImportPicker(); });
    // The type is checked because toString would also turn a number such as 5 into "5". Anything
    // but a string becomes an empty command, which handleAppCommand ignores.
    center.addObserver(notification::appCommand, this, [this](const QVariant& object) {
        if (object.typeId() == QMetaType::QString)
            handleAppCommand(object.toString());
        else
            handleAppCommand(std::nullopt);
    });
    center.addObserver(notification::openPortfolioExportSheet, this,
                       [this](const QVariant&) { m_state->setOpen(InsetPanel::portfolioExport, true); });
    center.addObserver(notification::openTitleCustomizationPanel, this, [this](const QVariant& object) {
        // Only a section value opens the panel (its raw string does not).
        if (object.metaType() == QMetaType::fromType<SaveSection>())
            m_state->setTitleCustomizationSection(object.value<SaveSection>(), true);
    });
    center.addObserver(notification::openVaultArtworkPanel, this,
                       [this](const QVariant&) { m_state->setOpen(InsetPanel::vaultArtworks, true); });

    // The starting tab sends no change signal, so its screen is shown by hand. The shell has no
    // regions yet and merely notes the tab; setRegions lays it out later.
    showTabContent(m_state->selectedTab());
    // The callbacks are matched by position. The first two have the same type, so swapping preview
    // and export would still compile.
    auto* inspector = new DesktopInspectorPanel(
        m_store, m_state->selectedTab(),
        {[this](TabKey tab) { openTabPreview(tab); }, [this](TabKey tab) { requestExport(tab); },
         [this] { openSelectedArtworkPreview(); }});
    inspector->setObjectName(QStringLiteral("workspace.inspector"));
    // Connected after the handler above, and Qt calls slots in the order of connection: the
    // inspector hears of the tab once the screen has changed and the inspected artwork is cleared.
    connect(m_state, &WorkspaceState::selectedTabChanged, inspector, &DesktopInspectorPanel::setSelectedTab);
    auto* toolbar = new WorkspaceToolbar(*this, m_store);
    auto* sidebar = new WorkspaceSidebarView(*this, m_store);
    // This makes the four widgets children of the shell, which then deletes them. m_content had no
    // parent until here.
    m_shell->setRegions(sidebar, toolbar, m_content, inspector);
    m_shell->setInspectorRequested(m_state->isDesktopInspectorPresented());
    m_mainArea->addWidget(m_shell);
    new WorkspacePresenter(*this, m_store);
    // A stacked widget shows the first page added, here the project shell, so the right page is
    // chosen once both are in.
    updateMainArea();
}

RootTabView::~RootTabView() = default;

QWidget* RootTabView::workspaceArea() const
{
    return m_mainArea;
}

void RootTabView::resizeEvent(QResizeEvent*)
{
    // No layout manages these two. The overlay covers the sidebar and toolbar as well as the
    // content.
    m_mainArea->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

void RootTabView::updateMainArea()
{
    // The pages stay alive while hidden, so the workspace keeps its screens when the project shell
    // comes and goes. The cast gives both branches one pointer type.
    m_mainArea->setCurrentWidget(m_store.isProjectShellActive() ? m_projectShell : static_cast<QWidget*>(m_shell));
}

void RootTabView::showTabContent(TabKey tab)
{
    // A tab not visited yet gives null and its screen is made now; later visits find the same
    // widget, with what it holds.
    QWidget* screen = m_screens.value(tab);
    if (!screen) {
        screen = createTabScreen(tab);
        if (const QString id = screenIdentifier(tab); !id.isEmpty())
            screen->setObjectName(id);
        m_content->addWidget(screen);
        m_screens.insert(tab, screen);
    }
    m_content->setCurrentWidget(screen);
    // The shell needs the tab too, since works is laid out without the width cap.
    m_shell->setSelectedTab(tab);
}

// showTabContent uses the result without a null check, so a value added to TabKey needs a case
// here.
QWidget* RootTabView::createTabScreen(TabKey tab)
{
    switch (tab) {
    case TabKey::studio: {
        auto* home = new HomeView(m_store, false, m_content);
        home->followResetToken([state = m_state] { return state->studioResetToken(); });
        return home;
    }
    case TabKey::cv: return new CVEditorView(m_store, m_content);
    case TabKey::bio: return new BioView(m_store, m_content);
    // The workspace switches the statement from its sidebar, so no kind menu here.
    case TabKey::statement: return new StatementView(m_store, false, m_content);
    case TabKey::works: return new WorksView(WorksViewModel::forStore(m_store), m_content);
    // Both callbacks just put a confirmation into the state; nothing is deleted or reset at this
    // point.
    case TabKey::settings: {
        WorkspaceState* state = m_state;
        return new SettingsWorkspaceView(
            m_store,
            {[state] { state->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData); },
             [state] { state->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::devReset); }},
            m_content);
    }
    }
    return nullptr;
}

void RootTabView::selectTab(TabKey tab)
{
    // Choosing the studio resets it even when it is already the current tab, so these steps do not
    // wait for a tab change.
    if (tab == TabKey::studio) {
        m_state->raiseStudioResetToken();
        m_store.setIsStudioProfileFlowActive(false);
        m_store.backups().evaluateBackupReminder(m_store.now());
    }
    m_state->setSelectedTab(tab);
}

void RootTabView::handleSelectedTabChange(TabKey tab)
{
    if (tab != TabKey::cv && m_store.cvAddDialogMode())
        m_store.setCvAddDialogMode(std::nullopt);
    m_state->setShowProjectOpenDialog(false);
    // Cleared on each tab change, also when going to works, so an artwork inspected earlier does
    // not linger.
    m_store.setWorksInspectorArtworkID(std::nullopt);
    if (tab == TabKey::studio)
        m_store.backups().evaluateBackupReminder(m_store.now());
}

void RootTabView::handleAppCommand(const std::optional<QString>& command)
{
    if (!command)
        return;
    static const QString selectPrefix = QStringLiteral("selectTab:");
    // The prefix is cut off and the rest read as a raw tab value. An unknown value does nothing,
    // and the return keeps it from being compared with the commands below.
    if (command->startsWith(selectPrefix)) {
        if (const auto tab = fromRaw<TabKey>(command->mid(selectPrefix.size())))
            selectTab(*tab);
        return;
    }
    const QString& c = *command;
    if (c == QLatin1String("preview")) {
        if (m_store.isPdfRendering())
            return;
        // On works this command previews the portfolio, while the inspector's preview callback
        // goes to openTabPreview, which renders the artwork pages.
        if (m_state->selectedTab() == TabKey::works)
            openPortfolioPreviewOverlay();
        else
            openTabPreview(m_state->selectedTab());
    } else if (c == QLatin1String("exportPDF")) {
        if (!m_store.isPdfRendering())
            requestExport(m_state->selectedTab());
    } else if (c == QLatin1String("openPortfolioExportSheet")) {
        // The observer set up in the constructor receives this and opens the panel, so the command
        // and a direct post take the same path.
        NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet);
    } else if (c == QLatin1String("newProject")) {
        presentProjectShell(ProjectToolbarAction::newProject);
    } else if (c == QLatin1String("openProject")) {
        presentProjectShell(ProjectToolbarAction::openProject);
    } else if (c == QLatin1String("settings")) {
        m_state->setOpen(InsetPanel::settings, true);
    } else if (c == QLatin1String("toggleInspector")) {
        m_state->setDesktopInspectorPresented(!m_state->isDesktopInspectorPresented());
    } else if (c == QLatin1String("settingsDeleteData")) {
        m_state->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData);
    } else if (c == QLatin1String("settingsDevReset")) {
        m_state->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::devReset);
    }
}

void RootTabView::scheduleProjectImportPicker()
{
    interfaceTime::singleShot(importPickerDelayMs, this, [this] { presentProjectImportPicker(); });
}

void RootTabView::presentProjectImportPicker()
{
    m_state->setShowRootProjectImportPicker(true);
}

void RootTabView::presentProjectShell(std::optional<ProjectToolbarAction> action)
{
    if (!action)
        return;
    if (*action == ProjectToolbarAction::newProject) {
        m_state->setShowProjectOpenDialog(false);
        m_store.setCvAddDialogMode(std::nullopt);
        // No page is switched here: updateMainArea does that when the store signals that
        // isProjectShellActive changed.
        m_store.showProjectShell();
        return;
    }
    // Decided on the last known list; without another project in it, on the list read
    // behind the saves when it returns.
    const auto showWhenAnotherProject = [this] {
        const QString current = m_store.project().id;
        // The open project alone is no choice: with A open, a list of A opens nothing, while A and
        // B opens the dialog.
        for (const ProjectSummary& summary : m_store.projectSummaries()) {
            if (summary.id != current) {
                m_state->setShowProjectOpenDialog(true);
                return true;
            }
        }
        return false;
    };
    if (showWhenAnotherProject()) {
        // The dialog is already open on the known list; this only brings the list up to date.
        m_store.refreshProjectSummaries(false);
        return;
    }
    // The read may return seconds later (a slow disk, another program's lock): the dialog
    // opens only if the artist is still where they asked for it.
    const auto where = [this] {
        // The tuple holds copies, so `asked` stays a snapshot from the time of the request. If the
        // artist went from the cv to the bio tab meanwhile, the two differ and no dialog opens.
        return std::tuple(m_store.project().id, m_store.isProjectShellActive(), m_state->selectedTab(),
                          m_state->isOpen(InsetPanel::settings), m_state->isOpen(InsetPanel::portfolioExport),
                          m_state->isOpen(InsetPanel::vaultArtworks), m_state->showInspectorPreviewOverlay());
    };
    QPointer<RootTabView> self(this);
    // The view may be gone when the read returns. self is tested first because both lambdas use
    // this.
    m_store.refreshProjectSummaries(false, [self, showWhenAnotherProject, where, asked = where()] {
        if (self && where() == asked)
            showWhenAnotherProject();
    });
}

void RootTabView::commitTextDocumentDraftIfNeeded(TabKey tab)
{
    // The posted value names the section whose draft is to be stored; the statement tab has more
    // than one, so the active one is asked for. Other tabs post nothing.
    if (tab == TabKey::bio)
        NotificationCenter::defaultCenter().post(notification::commitTextDocumentDraft, QStringLiteral("bio"));
    else if (tab == TabKey::statement)
        NotificationCenter::defaultCenter().post(notification::commitTextDocumentDraft,
                                                 toRaw(m_store.activeStatementSection()));
}

void RootTabView::openPreview(const QString& titleKey)
{
    // Cleared first, so the overlay does not open on the previous document.
    m_store.clearPdfPreview();
    m_state->openPreviewOverlay(titleKey);
}

void RootTabView::openPortfolioPreviewOverlay()
{
    openPreview(QStringLiteral("export.preview_portfolio"));
    // One turn of the event loop first, so the overlay shows before the render starts.
    QMetaObject::invokeMethod(this, [this] { m_store.renders().startPortfolioRender(); }, Qt::QueuedConnection);
    // The render is still queued, so directly connected listeners hear this before it starts.
    Q_EMIT portfolioPreviewRequested();
}

void RootTabView::openTabPreview(TabKey tab)
{
    QString key;
    switch (tab) {
    case TabKey::studio: return;
    case TabKey::cv: key = QStringLiteral("cv.preview"); break;
    case TabKey::bio: key = QStringLiteral("bio.preview"); break;
    case TabKey::statement: key = QStringLiteral("statement.preview"); break;
    case TabKey::works: key = QStringLiteral("works.preview_artworks"); break;
    case TabKey::settings: key = QStringLiteral("menu.preview"); break;
    }
    openPreview(key);
    // Posted ahead of the queued render, so text still in the editor can reach the preview.
    if (tab == TabKey::bio || tab == TabKey::statement)
        commitTextDocumentDraftIfNeeded(tab);
    // The tab is captured by value: a change of tab before the queued call runs does not alter
    // which document is rendered.
    QMetaObject::invokeMethod(
        this,
        [this, tab] {
            AppStore& store = m_store;
            switch (tab) {
            case TabKey::cv: store.renders().startDocumentPreviewRender(SaveSection::cv); break;
            case TabKey::bio: store.renders().startDocumentPreviewRender(SaveSection::bio); break;
            case TabKey::statement:
                // Which statement is read when the render starts.
                store.renders().startDocumentPreviewRender(
                    store.activeStatementSection() == SaveSection::projectStatement ? SaveSection::projectStatement
                                                                                    : SaveSection::statement);
                break;
            case TabKey::works: store.renders().startArtworksPagesPreviewRender(); break;
            case TabKey::studio:
            case TabKey::settings: break;
            }
        },
        Qt::QueuedConnection);
    Q_EMIT tabPreviewRequested(tab);
}

void RootTabView::openSelectedArtworkPreview()
{
    // handleSelectedTabChange empties this id, so after a tab change there is nothing to preview
    // until an artwork is chosen again.
    const std::optional<QString> id = m_store.worksInspectorArtworkID();
    if (!id)
        return;
    openPreview(QStringLiteral("menu.preview"));
    m_store.renders().startSingleArtworkPreviewRender(*id);
}

void RootTabView::requestExport(TabKey tab)
{
    // The studio has no document to export. For the other tabs this only signals; works asks for
    // the portfolio instead of a single document.
    if (tab == TabKey::studio)
        return;
    if (tab == TabKey::works)
        Q_EMIT portfolioExportRequested();
    else
        Q_EMIT tabExportRequested(tab);
}

void RootTabView::closeSettingsPanelThen(std::function<void()> action)
{
    // The panel is told to close first and the action follows after the delay, so what it opens
    // does not compete with the panel.
    m_state->setOpen(InsetPanel::settings, false);
    interfaceTime::singleShot(settingsHandOffDelayMs, this, std::move(action));
}

void RootTabView::openProjectFromDialog(const QString& projectId)
{
    m_state->setShowProjectOpenDialog(false);
    // Opening waits in the callback for the go-ahead on edits that would be lost. The id is
    // captured as a copy, since the callback may outlive the caller's string.
    confirmLosingKeptOutEdits(this, m_store, false, [this, projectId] { m_store.openProject(projectId); });
}

void RootTabView::advanceDestructiveConfirmation(SettingsDestructiveConfirmation from)
{
    // Deleting data takes two confirmations: deleteData leads to deleteDataFinal. From any other
    // step `next` stays empty and the delayed call sets no confirmation.
    std::optional<SettingsDestructiveConfirmation> next;
    if (from == SettingsDestructiveConfirmation::deleteData)
        next = SettingsDestructiveConfirmation::deleteDataFinal;
    // The current confirmation is taken down before the next is set, so the two are separate
    // dialogs with a pause between them.
    m_state->setSettingsDestructiveConfirmation(std::nullopt);
    interfaceTime::singleShot(destructiveStepDelayMs, this,
                              [this, next] { m_state->setSettingsDestructiveConfirmation(next); });
}

void requestCleanWindowReset()
{
    // Removed before the post, so whoever answers the notification already finds the setting gone.
    UserDefaults::standard().remove(settings_keys::firstLaunchWindowSizeApplied);
    NotificationCenter::defaultCenter().post(notification::requestCleanWindowReset);
}

}  // namespace quorvane
