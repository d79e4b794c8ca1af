/*
 * Builds the root workspace and routes chrome clicks, store signals and notifications to a shared
 * set of setters. A main stack switches between the project shell and the desktop shell, whose
 * content stack holds tab screens made on first use. Panels and dialogs are kept here as plain
 * state: a setter stores the value, then emits a signal for whoever draws them. Previews clear the
 * old PDF first and start the render afterwards. The plain sidebar and toolbar can be replaced
 * through setChrome, so their pointers may be null after construction.
 */
#include "app/RootTabView.h"

#include "app/CatalystUpdriftAdapter.h"
#include "app/OverlayLayer.h"
#include "app/WorkspaceAssembly.h"
#include "app/WorkspaceChrome.h"
#include "model/LocalizedStrings.h"
#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "store/SettingsKeys.h"

#include <QStackedWidget>

namespace quorvane {

namespace {

QString screenTitleKey(TabKey tab)
{
    switch (tab) {
    case TabKey::studio: return QStringLiteral("screen.studio");
    case TabKey::cv: return QStringLiteral("screen.cv");
    case TabKey::bio: return QStringLiteral("screen.bio");
    case TabKey::statement: return QStringLiteral("screen.statement");
    case TabKey::works: return QStringLiteral("screen.works");
    case TabKey::settings: return QStringLiteral("settings.desktop.title");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new tab is not handled.
    return {};
}

// The identifiers the screens carry; the studio and settings screens have none.
QString screenIdentifier(TabKey tab)
{
    // The identifier is built from the tab's raw string, so changing that string also renames the
    // screen's object. An empty result tells showTabContent to leave the object name alone.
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

// The order matters: the stacks, both shells and the overlay exist before the signals are
// connected, and the first screen is shown before the assembly attaches its chrome to the view.
RootTabView::RootTabView(AppStore& store, WorkspaceAssembly& assembly, CatalystUpdriftAdapter& updates,
                         QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_assembly(assembly)
    , m_updates(updates)
{
    setObjectName(QStringLiteral("root.workspace"));
    // Read before the shell and toolbar are built, since both are given this value further down.
    // setDesktopInspectorPresented writes the same key.
    m_isDesktopInspectorPresented = settings_keys::read(m_store.defaults(), settings_keys::desktopInspectorPresented);

    m_mainArea = new QStackedWidget(this);
    m_projectShell = m_assembly.createProjectShell(m_store, m_mainArea);
    // The assembly may return no project shell. An empty page then takes its place, so the main
    // stack has both of its pages and updateMainArea needs no null check.
    if (!m_projectShell) {
        auto* page = new EmptyTabPage(QStringLiteral("menu.project"), m_mainArea);
        page->setContentsMargins(40, 40, 40, 40);
        m_emptyPages.append(page);
        m_projectShell = page;
    }
    m_projectShell->setObjectName(QStringLiteral("projectShell"));
    m_mainArea->addWidget(m_projectShell);

    m_shell = new DesktopWorkspaceShell(m_mainArea);
    m_shell->setObjectName(QStringLiteral("workspace.shell"));
    m_sidebar = new WorkspaceSidebar(m_store);
    m_toolbar = new WorkspaceToolbarStrip;
    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("workspace.content"));
    auto* inspector = new EmptyTabPage(QString());
    inspector->setContentsMargins(20, 24, 20, 20);
    // Listed with the empty pages so that refreshAppearance colours and titles it. setChrome has
    // to take it off this list before deleting it.
    m_emptyPages.append(inspector);
    m_inspector = inspector;
    m_inspector->setObjectName(QStringLiteral("workspace.inspector"));
    m_sidebarRegion = m_sidebar;
    m_toolbarRegion = m_toolbar;
    m_shell->setRegions(m_sidebar, m_toolbar, m_content, m_inspector);
    m_shell->setInspectorRequested(m_isDesktopInspectorPresented);
    m_mainArea->addWidget(m_shell);

    // Created after the main area, because Qt stacks later siblings on top. It must cover the
    // whole workspace, project shell included.
    m_overlay = new OverlayLayer(this);

    connect(m_sidebar, &WorkspaceSidebar::tabChosen, this, &RootTabView::selectTab);
    connect(m_toolbar, &WorkspaceToolbarStrip::inspectorToggleClicked, this,
            [this] { setDesktopInspectorPresented(!m_isDesktopInspectorPresented); });

    connect(&m_store, &AppStore::isProjectShellActiveChanged, this, &RootTabView::updateMainArea);
    // The signal also comes when the date is cleared, and that must not move the user to another
    // tab.
    connect(&m_store, &AppStore::lastProjectDataImportAtChanged, this, [this] {
        if (m_store.lastProjectDataImportAt())
            selectTab(TabKey::studio);
    });
    // This signal is not specific to the language, so the comparison keeps other store changes
    // from restyling the whole chrome.
    connect(&m_store, &AppStore::changed, this, [this] {
        if (m_store.currentUILanguage() != m_appliedLanguage)
            refreshAppearance();
    });

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(notification::requestProjectImportPicker, this,
                       [this](const QVariant&) { scheduleProjectImportPicker(); });
    // A payload that is not a string becomes an empty command, which handleAppCommand ignores.
    center.addObserver(notification::appCommand, this, [this](const QVariant& object) {
        if (object.typeId() == QMetaType::QString)
            handleAppCommand(object.toString());
        else
            handleAppCommand(std::nullopt);
    });
    center.addObserver(notification::openPortfolioExportSheet, this,
                       [this](const QVariant&) { setShowPortfolioExportSheet(true); });
    center.addObserver(notification::openTitleCustomizationPanel, this, [this](const QVariant& object) {
        // Only a section value opens the panel (its raw string does not).
        if (object.metaType() == QMetaType::fromType<SaveSection>())
            setTitleCustomizationSection(object.value<SaveSection>(), true);
    });
    center.addObserver(notification::openVaultArtworkPanel, this,
                       [this](const QVariant&) { setShowVaultArtworkPanel(true); });

    // Called directly because setSelectedTab returns early when the tab is already the selected
    // one, which would leave the content stack without a first screen. No tab change is announced
    // either.
    showTabContent(m_selectedTab);
    m_sidebar->setSelectedTab(m_selectedTab);
    // The assembly can call setChrome from here, which deletes the plain parts. Colours and titles
    // are therefore applied afterwards, to whatever plain parts remain.
    m_assembly.attachChrome(*this, m_store);
    refreshAppearance();
    updateMainArea();
}

RootTabView::RootTabView(AppStore& store, WorkspaceAssembly& assembly, QWidget* parent)
    : RootTabView(store, assembly, CatalystUpdriftAdapter::shared(), parent)
{
}

RootTabView::~RootTabView() = default;

QWidget* RootTabView::workspaceArea() const
{
    return m_mainArea;
}

// No layout manages these two children, so both are sized by hand. If the overlay were left out,
// its backdrops would stop covering the full area after a resize.
void RootTabView::resizeEvent(QResizeEvent*)
{
    m_mainArea->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

// Styles the shell, the plain chrome still in use and the empty pages. Screens and chrome supplied
// by the assembly are not touched here, so they have to follow colour and language changes on
// their own.
void RootTabView::refreshAppearance()
{
    // Remembered so that the store's changed signal can tell whether the language differs from the
    // one last applied.
    m_appliedLanguage = m_store.currentUILanguage();
    const WorkspaceColors colors = m_assembly.colors();
    m_shell->setColors(colors);
    if (m_sidebar) {
        m_sidebar->setColors(colors);
        m_sidebar->retitle();
    }
    if (m_toolbar) {
        m_toolbar->setColors(colors);
        m_toolbar->setInspectorPresented(m_isDesktopInspectorPresented, m_appliedLanguage);
    }
    for (EmptyTabPage* page : std::as_const(m_emptyPages)) {
        page->setColors(colors);
        page->retitle(m_appliedLanguage);
    }
}

void RootTabView::updateMainArea()
{
    m_mainArea->setCurrentWidget(m_store.isProjectShellActive() ? m_projectShell : static_cast<QWidget*>(m_shell));
}

// Each screen is created the first time its tab is shown and then kept in m_screens, so coming
// back to a tab finds the same widget with its state.
void RootTabView::showTabContent(TabKey tab)
{
    QWidget* screen = m_screens.value(tab);
    if (!screen) {
        screen = m_assembly.createTabScreen(tab, m_store, m_content);
        if (!screen) {
            auto* page = new EmptyTabPage(screenTitleKey(tab), m_content);
            // A page made after the last refreshAppearance would otherwise stay unstyled until the
            // next language change.
            page->setColors(m_assembly.colors());
            page->retitle(m_store.currentUILanguage());
            m_emptyPages.append(page);
            screen = page;
        }
        if (const QString id = screenIdentifier(tab); !id.isEmpty())
            screen->setObjectName(id);
        m_content->addWidget(screen);
        m_screens.insert(tab, screen);
    }
    m_content->setCurrentWidget(screen);
    m_shell->setSelectedTab(tab);
}

// The new tab is stored before anything else runs, and the clean-up of dialogs and selection comes
// before the signal. Listeners to selectedTabChanged therefore see the state that belongs to the
// new tab.
void RootTabView::setSelectedTab(TabKey tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    showTabContent(tab);
    if (m_sidebar)
        m_sidebar->setSelectedTab(tab);
    handleSelectedTabChange(tab);
    Q_EMIT selectedTabChanged(tab);
}

// Entry point for a tab picked by the user, a command or an import. Unlike setSelectedTab, it also
// has an effect when the tab is already selected: picking the studio again raises the reset token
// and leaves the profile flow.
void RootTabView::selectTab(TabKey tab)
{
    if (tab == TabKey::studio) {
        m_studioResetToken += 1;
        m_store.setIsStudioProfileFlowActive(false);
        // handleSelectedTabChange also does this, but only on a real change of tab. This call
        // covers picking the studio while it is already shown.
        m_store.evaluateBackupReminder(m_store.now());
    }
    setSelectedTab(tab);
    // setSelectedTab skips the sidebar when the tab stays the same, so the selected row is set
    // again here after a repeated click.
    if (m_sidebar)
        m_sidebar->setSelectedTab(m_selectedTab);
}

// Drops what belonged to the tab being left. The CV add dialog survives only a change to the CV
// tab, while the project dialog and the inspected artwork are cleared on every change.
void RootTabView::handleSelectedTabChange(TabKey tab)
{
    if (tab != TabKey::cv && m_store.cvAddDialogMode())
        m_store.setCvAddDialogMode(std::nullopt);
    if (m_showProjectOpenDialog) {
        setShowProjectOpenDialog(false);
        m_projectToolbarAction.reset();
    }
    m_store.setWorksInspectorArtworkID(std::nullopt);
    if (tab == TabKey::studio)
        m_store.evaluateBackupReminder(m_store.now());
}

// Commands arrive as plain strings, and an unknown one falls through the chain without effect.
// Both PDF commands are ignored while a render is running.
void RootTabView::handleAppCommand(const std::optional<QString>& command)
{
    if (!command)
        return;
    static const QString selectPrefix = QStringLiteral("selectTab:");
    if (command->startsWith(selectPrefix)) {
        // For "selectTab:cv" the 10 characters of the prefix are cut off and "cv" is looked up. An
        // unknown tab name ends here and is not tried as another command.
        if (const auto tab = fromRaw<TabKey>(command->mid(selectPrefix.size())))
            selectTab(*tab);
        return;
    }
    const QString& c = *command;
    if (c == QLatin1String("preview")) {
        if (m_store.isPdfRendering())
            return;
        // On the works tab this command previews the whole portfolio. openTabPreview would render
        // the artwork pages instead.
        if (m_selectedTab == TabKey::works)
            openPortfolioPreviewOverlay();
        else
            openTabPreview(m_selectedTab);
    } else if (c == QLatin1String("exportPDF")) {
        if (m_store.isPdfRendering())
            return;
        if (m_selectedTab == TabKey::works)
            Q_EMIT portfolioExportRequested();
        else if (m_selectedTab != TabKey::studio)
            Q_EMIT tabExportRequested(m_selectedTab);
    } else if (c == QLatin1String("openPortfolioExportSheet")) {
        // Goes through the notification centre, so the command and other senders of this
        // notification share the observer set up in the constructor.
        NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet);
    } else if (c == QLatin1String("newProject")) {
        openProjectShell(ProjectToolbarAction::newProject);
    } else if (c == QLatin1String("openProject")) {
        openProjectShell(ProjectToolbarAction::openProject);
    } else if (c == QLatin1String("settings")) {
        setShowSettingsPanel(true);
    } else if (c == QLatin1String("toggleInspector")) {
        setDesktopInspectorPresented(!m_isDesktopInspectorPresented);
    } else if (c == QLatin1String("settingsDeleteData")) {
        setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData);
    } else if (c == QLatin1String("settingsDevReset")) {
        setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::devReset);
    }
}

void RootTabView::scheduleProjectImportPicker()
{
    interfaceTime::singleShot(importPickerDelayMs, this, [this] { presentProjectImportPicker(); });
}

void RootTabView::presentProjectImportPicker()
{
    setShowRootProjectImportPicker(true);
}

void RootTabView::openProjectShell(ProjectToolbarAction action)
{
    presentProjectShell(action);
}

// A new project closes the open dialog and the CV add dialog before the project shell comes up, so
// neither is left open behind it.
void RootTabView::presentProjectShell(std::optional<ProjectToolbarAction> action)
{
    m_projectToolbarAction.reset();
    if (!action)
        return;
    if (*action == ProjectToolbarAction::newProject) {
        setShowProjectOpenDialog(false);
        m_store.setCvAddDialogMode(std::nullopt);
        m_store.showProjectShell();
        return;
    }
    // Summaries are refreshed first so the check below sees the current list. The dialog opens
    // only if there is a project to switch to: with A current, a list of just A opens nothing,
    // while A and B opens it.
    m_store.refreshProjectSummaries(false);
    const QString current = m_store.project().id;
    for (const ProjectSummary& summary : m_store.projectSummaries()) {
        if (summary.id != current) {
            setShowProjectOpenDialog(true);
            return;
        }
    }
}

// The payload names the draft to commit. The statement tab serves more than one section, so the
// active one is read from the store; other tabs post nothing.
void RootTabView::commitTextDocumentDraftIfNeeded(TabKey tab)
{
    if (tab == TabKey::bio)
        NotificationCenter::defaultCenter().post(notification::commitTextDocumentDraft, QStringLiteral("bio"));
    else if (tab == TabKey::statement)
        NotificationCenter::defaultCenter().post(notification::commitTextDocumentDraft,
                                                 toRaw(m_store.activeStatementSection()));
}

// Setting the current value again emits nothing, so a listener may call back with the same value
// without causing a loop. The member is updated before the signal, so listeners read the new
// state.
void RootTabView::setShowSettingsPanel(bool value)
{
    if (value == m_showSettingsPanel)
        return;
    m_showSettingsPanel = value;
    Q_EMIT showSettingsPanelChanged(value);
}

void RootTabView::setShowRootProjectImportPicker(bool value)
{
    if (value == m_showRootProjectImportPicker)
        return;
    m_showRootProjectImportPicker = value;
    Q_EMIT showRootProjectImportPickerChanged(value);
}

void RootTabView::setSettingsDestructiveConfirmation(std::optional<SettingsDestructiveConfirmation> value)
{
    if (value == m_settingsDestructiveConfirmation)
        return;
    m_settingsDestructiveConfirmation = value;
    Q_EMIT settingsDestructiveConfirmationChanged();
}

void RootTabView::setShowProjectOpenDialog(bool value)
{
    if (value == m_showProjectOpenDialog)
        return;
    m_showProjectOpenDialog = value;
    Q_EMIT projectOpenDialogChanged(value);
}

// The choice is saved, then passed to the shell and the plain toolbar, and the signal goes out
// last. Once the toolbar has been replaced, the signal is what reports the change outside the
// shell.
void RootTabView::setDesktopInspectorPresented(bool value)
{
    if (value == m_isDesktopInspectorPresented)
        return;
    m_isDesktopInspectorPresented = value;
    m_store.defaults().setBool(settings_keys::desktopInspectorPresented.key, value);
    m_shell->setInspectorRequested(value);
    if (m_toolbar)
        m_toolbar->setInspectorPresented(value, m_store.currentUILanguage());
    Q_EMIT inspectorPresentedChanged(value);
}

// The old PDF and its warnings are cleared before the overlay is announced, so it does not open on
// the previous document. Callers must start their render after this call, or its result could be
// wiped. The signal is sent even if the overlay is already open, because the title may differ.
void RootTabView::openPreview(const QString& titleKey)
{
    m_store.setPdfPreviewData(std::nullopt);
    m_store.setPdfWarnings({});
    m_inspectorPreviewTitleKey = titleKey;
    m_showInspectorPreviewOverlay = true;
    Q_EMIT previewOverlayChanged();
}

void RootTabView::openPortfolioPreviewOverlay()
{
    openPreview(QStringLiteral("export.preview_portfolio"));
    // One turn of the event loop first, so the overlay shows before the render starts.
    QMetaObject::invokeMethod(this, [this] { m_store.startPortfolioRender(); }, Qt::QueuedConnection);
    Q_EMIT portfolioPreviewRequested();
}

// The studio has no preview and returns before any state changes.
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
    // The request to commit the draft goes out ahead of the queued render, so text still being
    // edited can reach the store first.
    if (tab == TabKey::bio || tab == TabKey::statement)
        commitTextDocumentDraftIfNeeded(tab);
    // Queued like the portfolio render. The tab is captured by value, so switching tabs in the
    // meantime does not change what is rendered, and Qt drops the call if this view is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, tab] {
            AppStore& store = m_store;
            switch (tab) {
            case TabKey::cv: store.startCvPreviewRender(); break;
            case TabKey::bio: store.startBiographyPreviewRender(); break;
            case TabKey::statement:
                // Which statement is read when the render starts.
                if (store.activeStatementSection() == SaveSection::projectStatement)
                    store.startProjectStatementPreviewRender();
                else
                    store.startStatementPreviewRender();
                break;
            case TabKey::works: store.startArtworksPagesPreviewRender(); break;
            case TabKey::studio:
            case TabKey::settings: break;
            }
        },
        Qt::QueuedConnection);
    Q_EMIT tabPreviewRequested(tab);
}

// Does nothing without an inspected artwork. As each tab change clears that id, an artwork has to
// be chosen again after switching tabs.
void RootTabView::openSelectedArtworkPreview()
{
    const std::optional<QString> id = m_store.worksInspectorArtworkID();
    if (!id)
        return;
    openPreview(QStringLiteral("menu.preview"));
    m_store.startSingleArtworkPreviewRender(*id);
}

// Hides the overlay without stopping a render or clearing its PDF; the next openPreview does the
// clearing.
void RootTabView::closePreviewOverlay()
{
    if (!m_showInspectorPreviewOverlay)
        return;
    m_showInspectorPreviewOverlay = false;
    Q_EMIT previewOverlayChanged();
}

void RootTabView::requestInspectorExport(TabKey tab)
{
    if (tab == TabKey::studio)
        return;
    if (tab == TabKey::works)
        Q_EMIT portfolioExportRequested();
    else
        Q_EMIT tabExportRequested(tab);
}

void RootTabView::closeSettingsPanel()
{
    setShowSettingsPanel(false);
}

// The action is scheduled even when the panel was already closed, since the setter's early return
// does not end this method.
void RootTabView::closeSettingsPanelThen(std::function<void()> action)
{
    setShowSettingsPanel(false);
    interfaceTime::singleShot(settingsHandOffDelayMs, this, std::move(action));
}

void RootTabView::closeProjectOpenDialog()
{
    setShowProjectOpenDialog(false);
    m_projectToolbarAction.reset();
}

void RootTabView::openProjectFromDialog(const QString& projectId)
{
    setShowProjectOpenDialog(false);
    m_projectToolbarAction.reset();
    m_store.openProject(projectId);
}

// Moves from one confirmation to the next with a gap between them. From deleteData the value goes
// to empty, then after the delay to deleteDataFinal, so listeners see the first dialog close
// before the second opens. From any other step the delayed call just sets the empty value again.
void RootTabView::advanceDestructiveConfirmation(SettingsDestructiveConfirmation from)
{
    std::optional<SettingsDestructiveConfirmation> next;
    if (from == SettingsDestructiveConfirmation::deleteData)
        next = SettingsDestructiveConfirmation::deleteDataFinal;
    setSettingsDestructiveConfirmation(std::nullopt);
    interfaceTime::singleShot(destructiveStepDelayMs, this, [this, next] { setSettingsDestructiveConfirmation(next); });
}

void RootTabView::setStatementSidebarExpanded(bool value)
{
    if (value == m_isStatementSidebarExpanded)
        return;
    m_isStatementSidebarExpanded = value;
    Q_EMIT statementSidebarExpandedChanged(value);
}

void RootTabView::setShowPortfolioExportSheet(bool value)
{
    if (value == m_showPortfolioExportSheet)
        return;
    m_showPortfolioExportSheet = value;
    Q_EMIT insetPanelsChanged();
}

// Has no check for an equal value, so each call emits, even for the section already open. Both
// members are set first, because the signal carries no values and listeners have to read them.
void RootTabView::setTitleCustomizationSection(std::optional<SaveSection> section, bool showsExportLanguage)
{
    m_titleCustomizationShowsExportLanguage = showsExportLanguage;
    m_titleCustomizationSection = section;
    Q_EMIT insetPanelsChanged();
}

// Shares its signal with the export sheet and the title panel, so a listener must check all three
// states to learn which one changed.
void RootTabView::setShowVaultArtworkPanel(bool value)
{
    if (value == m_showVaultArtworkPanel)
        return;
    m_showVaultArtworkPanel = value;
    Q_EMIT insetPanelsChanged();
}

// A null argument keeps the part now in place. The plain pointers become null once replaced, which
// is why other methods test them, while the region pointers keep naming the widgets in use so that
// setRegions gets a full set.
void RootTabView::setChrome(QWidget* sidebar, QWidget* toolbar, QWidget* inspector)
{
    // The plain chrome goes: its rows and buttons carry the same names.
    if (sidebar) {
        delete m_sidebar;
        m_sidebar = nullptr;
        m_sidebarRegion = sidebar;
    }
    if (toolbar) {
        delete m_toolbar;
        m_toolbar = nullptr;
        m_toolbarRegion = toolbar;
    }
    if (inspector) {
        // Taken off the list before the delete; otherwise the next refreshAppearance would call
        // into a destroyed page. If the inspector is not an empty page, nothing matches and the
        // list stays as it is.
        m_emptyPages.removeIf([old = m_inspector](EmptyTabPage* page) { return page == old; });
        delete m_inspector;
        m_inspector = inspector;
        m_inspector->setObjectName(QStringLiteral("workspace.inspector"));
    }
    m_shell->setRegions(m_sidebarRegion, m_toolbarRegion, m_content, m_inspector);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so
    // replacements need an explicit show.
    m_sidebarRegion->show();
    m_toolbarRegion->show();
}

// The stored flag is removed before the notification goes out, so an observer that checks it finds
// the first-launch size no longer marked as applied.
void requestCleanWindowReset()
{
    UserDefaults::standard().remove(settings_keys::firstLaunchWindowSizeApplied);
    NotificationCenter::defaultCenter().post(notification::requestCleanWindowReset);
}

}  // namespace quorvane
