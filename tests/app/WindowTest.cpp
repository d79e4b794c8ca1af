/*
 * Tests of the main window, from its pure geometry up to a quit that has to wait for the database.
 * The first tests compute ShellGeometry without a window; the others use WindowFixture, which
 * supplies the window, its root view, the menus and a store. They act through clicks, shortcuts,
 * menu actions, command notifications or direct calls, then read the workspace state, the store or
 * the widgets. Delayed steps run when a test advances the interface clock, while saves and list
 * reads on the store's queue must be drained or waited for before their result is checked.
 */
#include "WindowTestSupport.h"
#include "ProgramProcess.h"

#include "app/OverlayLayer.h"
#include "model/LocalizedStrings.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessInfo.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "ui/home/HomeView.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/Toast.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "workspace/DesktopWorkspaceShell.h"
#include "workspace/WorkspaceSidebarView.h"
#include "common/OtherProgram.h"
#include "common/ServiceProbes.h"
#include "store/StoreTestSupport.h"
#include "storage/UnwrittenSaves.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace quorvane::test {

// Delivery is synchronous, so a test can check the state on the line after the command.
void WindowFixture::command(const QVariant& object)
{
    NotificationCenter::defaultCenter().post(notification::appCommand, object);
}

namespace {

// --- Shell geometry -------------------------------------------------------------------

TEST(ShellGeometry, InspectorWidthFollowsTheWindowWidth)
{
    struct Case {
        double width;
        bool requested;
        std::optional<double> inspector;
    };
    // The sidebar takes 214 and the content at least 520, so 1054 is the first width with room for
    // the narrowest inspector: 214 + 520 + 320. From there the expected width is three tenths of
    // the window, held between 320 and 420: 1200 gives 360, 1500 would give 450 and is capped. NaN
    // needs its own row because comparisons with it are false, which can slip past a plain range
    // check.
    const Case cases[] = {
        {1044, true, std::nullopt}, {1053, true, std::nullopt}, {1054, true, 320.0}, {1200, true, 360.0},
        {1400, true, 420.0},        {1500, true, 420.0},        {2000, true, 420.0}, {2000, false, std::nullopt},
        {-5, true, std::nullopt},   {NAN, true, std::nullopt},  {0, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellGeometry::inspectorLayout(c.width, c.requested), c.inspector) << c.width;
}

TEST(ShellGeometry, RegionsAtTheWindowWidths)
{
    struct Case {
        int width;
        int contentArea;
        std::optional<int> inspector;
    };
    // The content area is what the sidebar and inspector leave, for example 1200 - 214 - 360 =
    // 626. At 700 just 486 would remain, but the area keeps its minimum of 520 and reaches past
    // the window's edge.
    const Case cases[] = {{1044, 830, std::nullopt}, {1054, 520, 320}, {1200, 626, 360}, {1400, 766, 420},
                          {1500, 866, 420},           {2000, 1366, 420}, {700, 520, std::nullopt}};
    for (const Case& c : cases) {
        const ShellGeometry g = ShellGeometry::compute(QSize(c.width, 900), TabKey::cv, true);
        EXPECT_EQ(g.sidebar, QRect(0, 0, 214, 900)) << c.width;
        // The toolbar spans the content area alone. The sidebar and the inspector run the full
        // height beside it, so the content gets 900 - 56 = 844.
        EXPECT_EQ(g.toolbar, QRect(214, 0, c.contentArea, 56)) << c.width;
        EXPECT_EQ(g.contentArea, QRect(214, 56, c.contentArea, 844)) << c.width;
        EXPECT_EQ(g.inspector.has_value(), c.inspector.has_value()) << c.width;
        if (c.inspector) {
            EXPECT_EQ(*g.inspector, QRect(214 + c.contentArea, 0, *c.inspector, 900)) << c.width;
        }
    }
}

TEST(ShellGeometry, ContentIsPaddedAndCappedExceptOnWorks)
{
    const ShellGeometry capped = ShellGeometry::compute(QSize(2000, 900), TabKey::bio, false);
    // 1786 wide area; a 1200 frame centred in it, then the padding.
    EXPECT_EQ(capped.contentArea.width(), 1786);
    // The frame starts (1786 - 1200) / 2 = 293 into the area. Padding of 20 at the sides, 18 above
    // and 32 below then leaves 1160 by 794.
    EXPECT_EQ(capped.content, QRect(214 + 293 + 20, 56 + 18, 1160, 844 - 18 - 32));
    const ShellGeometry works = ShellGeometry::compute(QSize(2000, 900), TabKey::works, false);
    // Works uses the whole area without the 1200 cap, so just the padding comes off and the width
    // is 1746.
    EXPECT_EQ(works.content, QRect(214 + 20, 56 + 18, 1786 - 40, 844 - 18 - 32));
}

TEST_F(WindowFixture, WindowPlacesTheRegionsOnEveryResize)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_EQ(window->minimumSize(), QSize(1044, 800));
    DesktopWorkspaceShell* shell = root().workspaceShell();
    // The sidebar is reached through one of its rows, so the rows must stay its direct children
    // for this lookup to hold.
    QWidget* sidebar = shell->findChild<QWidget*>(QStringLiteral("sidebar.studio"))->parentWidget();
    QWidget* inspector = shell->findChild<QWidget*>(QStringLiteral("workspace.inspector"));
    QWidget* content = shell->findChild<QWidget*>(QStringLiteral("workspace.content"));
    QWidget* toolbar = shell->findChild<QWidget*>(QStringLiteral("toolbar.project"));
    const QWidget* builtInspector = inspector;
    for (int width : {1044, 1054, 1400, 2000}) {
        window->resize(width, 900);
        // The expected layout is computed from the height the shell really got, which need not be
        // the 900 asked of the window.
        const int h = shell->height();
        const auto expected = ShellGeometry::compute(QSize(width, h), TabKey::studio, true);
        EXPECT_EQ(shell->width(), width);
        EXPECT_EQ(sidebar->geometry(), QRect(0, 0, 214, h)) << width;
        EXPECT_EQ(toolbar->geometry(), expected.toolbar) << width;
        EXPECT_EQ(content->geometry(), expected.content) << width;
        EXPECT_EQ(inspector->isVisible(), width >= 1054) << width;
        if (width >= 1054) {
            // The inspector's geometry is compared only where it is shown, because below 1054 the
            // computed optional is empty and must not be dereferenced.
            EXPECT_EQ(inspector->geometry(), *expected.inspector) << width;
        }
    }
    // Resizing places the same widgets; none is rebuilt.
    EXPECT_EQ(shell->findChild<QWidget*>(QStringLiteral("workspace.inspector")), builtInspector);
    // A request below the minimum size is raised to it, so the shell isn't laid out at widths
    // smaller than 1044 through the window.
    window->resize(900, 600);
    EXPECT_GE(window->width(), 1044);
    EXPECT_GE(window->height(), 800);
}

// The inspector's sections read the project and render previews: one out of sight builds
// nothing until it appears, and then shows the tab chosen meanwhile.
TEST_F(WindowFixture, AnInspectorOutOfSightBuildsItsSectionWhenItAppears)
{
    QWidget* inspector = window->findChild<QWidget*>(QStringLiteral("workspace.inspector"));
    ASSERT_NE(inspector, nullptr);
    // 1044 is the window's minimum width and lies below the 1054 the inspector needs, so the
    // inspector is hidden although it is still requested.
    window->resize(1044, 900);
    ASSERT_FALSE(inspector->isVisible());
    root().selectTab(TabKey::bio);
    // Gives a queued build the chance to run, so that finding no preview means none was made and
    // not merely that it was late.
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector->findChild<QWidget*>(QStringLiteral("inspector.textDocumentPreview")), nullptr);

    // The tab isn't selected again here: becoming visible must by itself build the section for the
    // tab chosen while hidden.
    window->resize(1400, 900);
    ASSERT_TRUE(inspector->isVisible());
    QWidget* preview = inspector->findChild<QWidget*>(QStringLiteral("inspector.textDocumentPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
}

// --- Tabs -------------------------------------------------------------------------

TEST_F(WindowFixture, TabsSwitchBySidebarMenuAndShortcut)
{
    EXPECT_EQ(root().state().selectedTab(), TabKey::studio);
    // One click has to change three things together: the state, the checked row and the current
    // page of the content stack.
    QTest::mouseClick(root().findChild<QAbstractButton*>(QStringLiteral("sidebar.works")), Qt::LeftButton);
    EXPECT_EQ(root().state().selectedTab(), TabKey::works);
    EXPECT_TRUE(root().findChild<QAbstractButton*>(QStringLiteral("sidebar.works"))->isChecked());
    EXPECT_FALSE(root().findChild<QAbstractButton*>(QStringLiteral("sidebar.studio"))->isChecked());
    EXPECT_EQ(root().findChild<QStackedWidget*>(QStringLiteral("workspace.content"))->currentWidget()->objectName(),
              QStringLiteral("screen.works"));

    menus().action(QStringLiteral("selectTab:bio"))->trigger();
    EXPECT_EQ(root().state().selectedTab(), TabKey::bio);
    EXPECT_TRUE(root().findChild<QAbstractButton*>(QStringLiteral("sidebar.bio"))->isChecked());

    // Digits follow the order of the tabs from 1 to 5. Settings has no digit, as it opens through
    // its own menu item.
    const std::pair<Qt::Key, TabKey> shortcuts[] = {{Qt::Key_1, TabKey::studio},   {Qt::Key_2, TabKey::cv},
                                                    {Qt::Key_3, TabKey::bio},      {Qt::Key_4, TabKey::statement},
                                                    {Qt::Key_5, TabKey::works}};
    // From anywhere in the window: the keys go to a row of the sidebar.
    QWidget* focus = root().findChild<QWidget*>(QStringLiteral("sidebar.cv"));
    for (const auto& [key, tab] : shortcuts) {
        QTest::keyClick(focus, key, Qt::ControlModifier);
        EXPECT_EQ(root().state().selectedTab(), tab) << toRaw(tab).toStdString();
    }
    // Each tab's screen was built once, however often it was shown.
    auto* content = root().findChild<QStackedWidget*>(QStringLiteral("workspace.content"));
    EXPECT_EQ(content->findChildren<QWidget*>(QStringLiteral("screen.works"), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(content->findChildren<HomeView*>(Qt::FindDirectChildrenOnly).size(), 1);
    // Screens are built when their tab is first shown. The settings tab was not selected in this
    // test, so its view must not exist.
    EXPECT_EQ(content->findChildren<SettingsWorkspaceView*>(Qt::FindDirectChildrenOnly).size(), 0);
}

TEST_F(WindowFixture, ShortcutsOfTheMenus)
{
    // An empty key sequence states that the item has no shortcut, so adding one to such an item
    // fails the test.
    struct Case {
        const char* action;
        QKeySequence keys;
    };
    const Case cases[] = {
        {"settings", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"importProject", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
        {"toggleInspector", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)},
        {"preview", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)},
        {"exportPDF", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"exportPortfolio", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
        {"quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"checkForUpdates", QKeySequence()},
        {"documentation", QKeySequence()},
        {"support", QKeySequence()},
    };
    for (const Case& c : cases) {
        QAction* a = menus().action(QString::fromLatin1(c.action));
        ASSERT_TRUE(a) << c.action;
        EXPECT_EQ(a->shortcut(), c.keys) << c.action;
        if (!c.keys.isEmpty()) {
            // An application shortcut also works while another window of the program is active. A
            // window shortcut would not.
            EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut) << c.action;
        }
    }
    // No shortcut selects the settings tab; the application menu lists updates, a divider, settings.
    EXPECT_FALSE(menus().action(QStringLiteral("selectTab:settings")));
    const QList<QAction*> app = menus().menu(QStringLiteral("app"))->actions();
    ASSERT_GE(app.size(), 3);
    EXPECT_EQ(app[0]->objectName(), QStringLiteral("checkForUpdates"));
    EXPECT_TRUE(app[1]->isSeparator());
    EXPECT_EQ(app[2]->objectName(), QStringLiteral("settings"));

    // Shift-Ctrl-I asks for the import picker; Alt-Ctrl-I toggles the inspector.
    QWidget* focus = root().findChild<QWidget*>(QStringLiteral("sidebar.cv"));
    QTest::keyClick(focus, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(root().state().isDesktopInspectorPresented());
    EXPECT_FALSE(root().state().showRootProjectImportPicker());
    QTest::keyClick(focus, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // The picker request is carried out after a delay, so without advancing the clock the flag
    // would still be false.
    interfaceTime::advance(RootTabView::importPickerDelayMs);
    EXPECT_TRUE(root().state().showRootProjectImportPicker());
    EXPECT_FALSE(root().state().isDesktopInspectorPresented());
}

TEST_F(WindowFixture, SelectingStudioAgainStillResetsItsNavigation)
{
    store().setIsStudioProfileFlowActive(true);
    int changes = 0;
    QObject::connect(&root().state(), &WorkspaceState::selectedTabChanged, [&] { ++changes; });
    // The reset token is a counter. A rise by one tells the studio screen to reset even though the
    // selected tab stays the same.
    const qint64 token = root().state().studioResetToken();
    // The studio is already selected at the start, so this call must do the reset itself:
    // selectedTabChanged isn't sent for an unchanged tab.
    root().selectTab(TabKey::studio);
    EXPECT_EQ(root().state().studioResetToken(), token + 1);
    EXPECT_FALSE(store().isStudioProfileFlowActive());
    EXPECT_EQ(changes, 0);  // the tab did not change, so its change handler did not run

    // Away from the studio first: its screen ends its own flow when it is hidden.
    root().selectTab(TabKey::cv);
    // Zeroed after the move to CV so that the count below covers the single change from CV to
    // works.
    changes = 0;
    store().setIsStudioProfileFlowActive(true);
    root().selectTab(TabKey::works);
    // Selecting another tab leaves the token alone and doesn't end the profile flow, so the reset
    // belongs to selecting the studio.
    EXPECT_EQ(root().state().studioResetToken(), token + 1);
    EXPECT_TRUE(store().isStudioProfileFlowActive());
    EXPECT_EQ(changes, 1);
}

// The two values follow different rules: the artwork selection is dropped on a change to CV as
// well, while the CV dialog survives that one and closes on the next change.
TEST_F(WindowFixture, TabChangeClosesTheCVDialogOnlyAwayFromCVAndDropsTheArtworkSelection)
{
    store().setCvAddDialogMode(CVAddDialogMode{});
    store().setWorksInspectorArtworkID(QStringLiteral("a1"));
    root().selectTab(TabKey::cv);
    EXPECT_TRUE(store().cvAddDialogMode());
    EXPECT_FALSE(store().worksInspectorArtworkID());
    // Set again because the move to CV has cleared it. Otherwise the last check would hold without
    // the second change doing anything.
    store().setWorksInspectorArtworkID(QStringLiteral("a1"));
    root().selectTab(TabKey::bio);
    EXPECT_FALSE(store().cvAddDialogMode());
    EXPECT_FALSE(store().worksInspectorArtworkID());
}

TEST_F(WindowFixture, AFinishedProjectImportReturnsToStudio)
{
    root().selectTab(TabKey::works);
    // The import is recognised by its time being set, and the return to the studio happens within
    // that call, with no event processing in between.
    probe(store()).setLastProjectDataImportAt(store().now());
    EXPECT_EQ(root().state().selectedTab(), TabKey::studio);
    root().selectTab(TabKey::works);
    // Clearing the time is a change too, but no import finished, so the works tab has to stay.
    probe(store()).setLastProjectDataImportAt(std::nullopt);
    EXPECT_EQ(root().state().selectedTab(), TabKey::works);
}

// --- Commands ---------------------------------------------------------------------

TEST_F(WindowFixture, SelectTabCommands)
{
    struct Case {
        QVariant object;
        TabKey expected;
    };
    root().selectTab(TabKey::cv);
    // The rows build on each other. The first three switch the tab, and the rest must leave it on
    // bio: an empty name, a wrong letter case, a trailing space, a number and an invalid object
    // are ignored.
    const Case cases[] = {
        {QStringLiteral("selectTab:works"), TabKey::works},
        {QStringLiteral("selectTab:settings"), TabKey::settings},
        {QStringLiteral("selectTab:bio"), TabKey::bio},
        {QStringLiteral("selectTab:"), TabKey::bio},
        {QStringLiteral("selectTab:Works"), TabKey::bio},
        {QStringLiteral("selectTab:works "), TabKey::bio},
        {QStringLiteral("selecttab:works"), TabKey::bio},
        {QVariant(5), TabKey::bio},
        {QVariant(), TabKey::bio},
    };
    for (const Case& c : cases) {
        command(c.object);
        EXPECT_EQ(root().state().selectedTab(), c.expected) << c.object.toString().toStdString();
    }
}

TEST_F(WindowFixture, PreviewAndExportFollowTheTabAndWaitForTheRender)
{
    // The four signals write into one list, so the test checks which signal comes, its tab and the
    // order in one comparison.
    QList<QString> requests;
    QObject::connect(&root(), &RootTabView::portfolioPreviewRequested, [&] { requests << "portfolioPreview"; });
    QObject::connect(&root(), &RootTabView::tabPreviewRequested, [&](TabKey t) { requests << "preview:" + toRaw(t); });
    QObject::connect(&root(), &RootTabView::portfolioExportRequested, [&] { requests << "portfolioExport"; });
    QObject::connect(&root(), &RootTabView::tabExportRequested, [&](TabKey t) { requests << "export:" + toRaw(t); });

    // On works both commands become the portfolio variants. On CV they carry the tab, which the
    // log shows as "preview:cv" and "export:cv".
    root().selectTab(TabKey::works);
    command(QStringLiteral("preview"));
    command(QStringLiteral("exportPDF"));
    root().selectTab(TabKey::cv);
    command(QStringLiteral("preview"));
    command(QStringLiteral("exportPDF"));
    root().selectTab(TabKey::studio);
    command(QStringLiteral("exportPDF"));  // nothing to export on the studio tab
    // Command names match exactly, so another letter case or a trailing space adds no request.
    command(QStringLiteral("Preview"));
    command(QStringLiteral("preview "));
    EXPECT_EQ(requests, (QList<QString>{"portfolioPreview", "portfolioExport", "preview:cv", "export:cv"}));

    // While a render runs both are ignored and their menu items are disabled; the
    // portfolio export stays available.
    requests.clear();
    probe(store()).setIsPdfRendering(true);
    EXPECT_FALSE(menus().action(QStringLiteral("preview"))->isEnabled());
    EXPECT_FALSE(menus().action(QStringLiteral("exportPDF"))->isEnabled());
    EXPECT_TRUE(menus().action(QStringLiteral("exportPortfolio"))->isEnabled());
    // CV is a tab where both commands worked a moment ago. On the studio an export is ignored
    // anyway, and an empty list would prove nothing about the render.
    root().selectTab(TabKey::cv);
    command(QStringLiteral("preview"));
    command(QStringLiteral("exportPDF"));
    EXPECT_TRUE(requests.isEmpty());
    // The items must come back as soon as the render flag falls, without a tab change or a
    // reopened menu.
    probe(store()).setIsPdfRendering(false);
    EXPECT_TRUE(menus().action(QStringLiteral("preview"))->isEnabled());
    EXPECT_TRUE(menus().action(QStringLiteral("exportPDF"))->isEnabled());
}

TEST_F(WindowFixture, PanelAndStateCommands)
{
    int exportSheets = 0;
    // Tied to the root view, so the observer ends with it and doesn't stay on the default center
    // with a reference to a local counter.
    NotificationCenter::defaultCenter().addObserver(notification::openPortfolioExportSheet, &root(),
                                                    [&](const QVariant& o) {
                                                        EXPECT_FALSE(o.isValid());
                                                        ++exportSheets;
                                                    });
    menus().action(QStringLiteral("exportPortfolio"))->trigger();
    EXPECT_EQ(exportSheets, 1);

    menus().action(QStringLiteral("settings"))->trigger();
    // The settings item opens an inset panel over the current tab. Selecting the settings tab is a
    // separate path, taken by the selectTab:settings command.
    EXPECT_TRUE(root().state().isOpen(InsetPanel::settings));
    EXPECT_NE(root().state().selectedTab(), TabKey::settings);

    EXPECT_TRUE(root().state().isDesktopInspectorPresented());
    command(QStringLiteral("toggleInspector"));
    EXPECT_FALSE(root().state().isDesktopInspectorPresented());
    EXPECT_FALSE(root().workspaceShell()->isInspectorShown());
    // The choice is written to the defaults with the toggle itself, so it's already stored when
    // the state has changed.
    EXPECT_EQ(defaults->boolValue(QStringLiteral("quorvane.desktopInspectorPresented")), std::optional<bool>(false));
    command(QStringLiteral("toggleInspector"));
    EXPECT_TRUE(root().state().isDesktopInspectorPresented());
    EXPECT_TRUE(root().workspaceShell()->isInspectorShown());

    command(QStringLiteral("settingsDevReset"));
    EXPECT_EQ(root().state().settingsDestructiveConfirmation(), SettingsDestructiveConfirmation::devReset);
    // A new confirmation replaces the one already asked for, so at most one is open at a time.
    command(QStringLiteral("settingsDeleteData"));
    EXPECT_EQ(root().state().settingsDestructiveConfirmation(), SettingsDestructiveConfirmation::deleteData);
    // Unknown or misspelled commands must keep the open confirmation, not clear it.
    command(QStringLiteral("SettingsDeleteData"));
    command(QStringLiteral("unknown"));
    EXPECT_EQ(root().state().settingsDestructiveConfirmation(), SettingsDestructiveConfirmation::deleteData);
}

TEST_F(WindowFixture, ProjectCommands)
{
    // The current project is the only one: nothing opens.
    command(QStringLiteral("openProject"));
    EXPECT_FALSE(root().state().showProjectOpenDialog());
    // Creating a project makes it the current one, which leaves the first project as another to
    // open.
    ASSERT_TRUE(store().createProject(QStringLiteral("Second")));
    command(QStringLiteral("openProject"));
    EXPECT_TRUE(root().state().showProjectOpenDialog());

    // A new project closes the open dialog and the CV dialog, then shows the project shell.
    store().setCvAddDialogMode(CVAddDialogMode{});
    command(QStringLiteral("newProject"));
    EXPECT_FALSE(root().state().showProjectOpenDialog());
    EXPECT_FALSE(store().cvAddDialogMode());
    EXPECT_TRUE(store().isProjectShellActive());
    // findChild prefers the match nearest to the root, so this is the outer stack that switches to
    // the project shell and not the workspace's nested content stack.
    EXPECT_EQ(root().findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("projectShell"));
}

// "Open a project" with no other project in the last known list waits for the list read,
// which may return much later: the dialog opens only if the artist is still where they asked.
class OpenDialogWait : public WindowFixture {
protected:
    // Asks to open a project while the store's queue is held, runs the step given, then releases
    // the queue and checks whether the dialog opened once the list arrived. The opens argument is
    // the expected outcome, and an empty meanwhile means the artist did nothing.
    void askThen(const std::function<void()>& meanwhile, bool opens)
    {
        // A save makes the known list stale; another project is stored meanwhile.
        store().setBiography(QStringLiteral("written"));
        store().flushPendingSaves(false);
        // The save has to be finished before the other project is stored. A read still under way
        // could otherwise put that project on the list early and spoil the precondition below.
        ASSERT_TRUE(waitUntil([&] { return !store().isSaving() && !store().isSaveWaiting(); }));
        Project other;
        other.id = QStringLiteral("other");
        other.projectName = QStringLiteral("Other");
        other.locale = QStringLiteral("en");
        // Saved straight through the repository, so the store learns of the project only when it
        // reads the list again.
        booted.storage.repository->save(other, StudioSnapshot{});
        const auto listed = [&] {
            for (const ProjectSummary& summary : store().projectSummaries()) {
                if (summary.id == other.id)
                    return true;
            }
            return false;
        };
        // Without this the dialog could open at once from the known list and the wait would not be
        // tested.
        ASSERT_FALSE(listed());
        {
            // The list read can't come back while this object lives, so the meanwhile step is sure
            // to happen between the request and its answer. The queue runs on at the end of the
            // block.
            HeldSaveQueue held(store());
            command(QStringLiteral("openProject"));
            EXPECT_FALSE(root().state().showProjectOpenDialog());
            if (meanwhile)
                meanwhile();
        }
        // Waiting for the project to be listed makes the negative case meaningful: the dialog is
        // closed although the answer has come.
        ASSERT_TRUE(waitUntil(listed));
        EXPECT_EQ(root().state().showProjectOpenDialog(), opens);
    }
};

TEST_F(OpenDialogWait, OpensWhereTheArtistStayed)
{
    askThen({}, true);
}

TEST_F(OpenDialogWait, StaysClosedAfterTheArtistMovedOn)
{
    // A change of tab is enough to count as having moved on.
    askThen([this] { root().selectTab(TabKey::cv); }, false);
}

TEST_F(WindowFixture, ImportPickerOpensOnceAfterItsDelay)
{
    int opened = 0;
    // The signal carries the new state, so adding it counts openings and leaves closings out.
    QObject::connect(&root().state(), &WorkspaceState::showRootProjectImportPickerChanged, [&](bool on) { opened += on; });
    menus().action(QStringLiteral("importProject"))->trigger();
    interfaceTime::advance(100);
    // The second request comes 100 ms after the first and must not restart the delay. The picker
    // still opens at 180, which is checked as closed at 179 and open one later.
    NotificationCenter::defaultCenter().post(notification::requestProjectImportPicker);
    interfaceTime::advance(79);
    EXPECT_FALSE(root().state().showRootProjectImportPicker());
    interfaceTime::advance(1);
    EXPECT_TRUE(root().state().showRootProjectImportPicker());
    // A second timer from the repeated request would fall due at 280. The clock now stands at 380,
    // so a double opening would have been counted.
    interfaceTime::advance(200);
    EXPECT_EQ(opened, 1);
}

// Bio posts its own name, while the statement tab posts the section being edited, here
// "project_statement". CV and works have no text draft and post nothing.
TEST_F(WindowFixture, DraftCommitCarriesTheEditedSection)
{
    QStringList posted;
    NotificationCenter::defaultCenter().addObserver(notification::commitTextDocumentDraft, &root(),
                                                    [&](const QVariant& o) { posted << o.toString(); });
    root().commitTextDocumentDraftIfNeeded(TabKey::bio);
    store().setActiveStatementSection(SaveSection::projectStatement);
    root().commitTextDocumentDraftIfNeeded(TabKey::statement);
    root().commitTextDocumentDraftIfNeeded(TabKey::cv);
    root().commitTextDocumentDraftIfNeeded(TabKey::works);
    EXPECT_EQ(posted, (QStringList{"bio", "project_statement"}));
}

// --- Menus follow the store --------------------------------------------------------

TEST_F(WindowFixture, LanguageSwitchRetitlesTheMenusAtOnce)
{
    EXPECT_EQ(menus().menu(QStringLiteral("navigate"))->title(), QStringLiteral("Navigate"));
    // The titles are read straight after this call, with no events processed, so the menus have to
    // follow the language within the setter.
    store().setUiLanguage(QStringLiteral("de"));
    EXPECT_EQ(menus().menu(QStringLiteral("navigate"))->title(), QStringLiteral("Navigation"));
    EXPECT_EQ(menus().action(QStringLiteral("checkForUpdates"))->text(), QStringLiteral("Nach Updates suchen…"));
    // The ellipsis is added by the menu and isn't part of the localized string, so it is joined on
    // here as the single character U+2026.
    EXPECT_EQ(menus().action(QStringLiteral("settings"))->text(),
              localizedString(QStringLiteral("inspector.tab.settings"), QStringLiteral("de")) + QChar(0x2026));
    // These titles stay English in each language. Translating one of them means changing this
    // table too.
    const std::pair<const char*, const char*> fixed[] = {
        {"importProject", "Import Project"}, {"preview", "Preview"},     {"exportPDF", "Export PDF"},
        {"exportPortfolio", "Export Portfolio..."}, {"documentation", "Documentation"}, {"support", "Support"}};
    for (const auto& [name, title] : fixed)
        EXPECT_EQ(menus().action(QString::fromLatin1(name))->text(), QString::fromUtf8(title)) << name;
    EXPECT_EQ(menus().action(QStringLiteral("toggleInspector"))->text(),
              localizedString(QStringLiteral("desktop.inspector.toggle"), QStringLiteral("de")));
    // The sidebar's section names stay as they are.
    EXPECT_EQ(root().findChild<QAbstractButton*>(QStringLiteral("sidebar.works"))->text(), QStringLiteral("Works"));
    // A second switch shows that the menus keep following the store and don't stop after the first
    // change.
    store().setUiLanguage(QStringLiteral("fr"));
    EXPECT_EQ(menus().menu(QStringLiteral("navigate"))->title(),
              localizedString(QStringLiteral("desktop.menu.navigate"), QStringLiteral("fr")));
}

// The item exists without a plugin but is disabled, because nothing could answer a check.
TEST_F(WindowFixture, UpdateItemNeedsAPluginThatCanCheck)
{
    EXPECT_FALSE(updates.plugin());
    EXPECT_FALSE(menus().action(QStringLiteral("checkForUpdates"))->isEnabled());
}

TEST_F(WindowFixture, ThemeSettingReachesTheInterfaceLayerAtOnce)
{
    // System is compared through appearanceFor because its result depends on the desktop. It
    // stands between light and dark so that the modes on both sides are real changes.
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::system, ThemeMode::dark}) {
        store().setThemeMode(mode);
        EXPECT_EQ(AppPalette::appearance(), AppPalette::appearanceFor(mode));
    }
}

// --- Saves on the way out ---------------------------------------------------------

TEST_F(WindowFixture, ClosingTheWindowWritesPendingSaves)
{
    const QString id = store().project().id;
    store().setArtistStatement(QStringLiteral("written on close"));
    // Makes sure the edit is still waiting. Had it been written already, the checks after the
    // close would pass without the close doing anything.
    ASSERT_FALSE(probe(store().saves()).saveWorkItems().isEmpty());
    window->close();
    EXPECT_TRUE(probe(store().saves()).saveWorkItems().isEmpty());
    // An empty list of work items means the saves were handed to the queue, not that they are on
    // disk. Draining it first lets the repository read see them.
    store().saves().drainSaveQueue();
    EXPECT_EQ(booted.storage.repository->load(id).second.statement, QStringLiteral("written on close"));
}

TEST_F(WindowFixture, LeavingTheForegroundWritesPendingSaves)
{
    const QString id = store().project().id;
    store().setArtistStatement(QStringLiteral("written when inactive"));
    // Active is set first so that the next line is a real change of state, whatever an earlier
    // test left behind.
    AppLifecycle::shared().setState(AppLifecycle::State::active);
    AppLifecycle::shared().setState(AppLifecycle::State::inactive);
    EXPECT_TRUE(probe(store().saves()).saveWorkItems().isEmpty());
    store().saves().drainSaveQueue();
    EXPECT_EQ(booted.storage.repository->load(id).second.statement, QStringLiteral("written when inactive"));
    // The lifecycle object is shared by the process, so it is put back to active for the tests
    // that follow.
    AppLifecycle::shared().setState(AppLifecycle::State::active);
}

// --- Overlay layer ---------------------------------------------------------------

TEST_F(WindowFixture, OverlayLayerKeepsTheWindowSizeAndStacksByZ)
{
    OverlayLayer* layer = root().overlayLayer();
    EXPECT_FALSE(layer->isVisible());
    auto* low = new QWidget;
    auto* high = new QWidget;
    int backdropClicks = 0;
    // The higher panel is presented first, so if the layer stacked by order of calls, the lower
    // one would end up on top and the hit test below would fail.
    layer->present(high, 20, QColor(0, 0, 0, 80));
    // The placement function is given the layer's size and must run again on a resize, which keeps
    // the panel centred when the window grows to 1600.
    layer->present(low, 10, Qt::transparent, [&] { ++backdropClicks; },
                   [](QSize s) { return QRect(s.width() / 2 - 100, 100, 200, 100); });
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->layerCount(), 2);
    window->resize(1600, 1000);
    EXPECT_EQ(layer->size(), root().size());
    EXPECT_EQ(low->geometry(), QRect(root().width() / 2 - 100, 100, 200, 100));
    // The higher layer is on top: the point hits its backdrop, not the lower panel.
    const QPoint inLow = low->mapTo(&root(), QPoint(10, 10));
    // A presented panel becomes the child of its own backdrop, so its parent is the widget that
    // catches clicks beside it.
    EXPECT_EQ(root().childAt(inLow), high->parentWidget());
    layer->dismiss(high);
    // With the higher panel dismissed, the same point must reach the lower one at once, so its
    // backdrop can't be left lying there.
    EXPECT_EQ(root().childAt(inLow), low);
    QWidget* backdrop = low->parentWidget();
    // The panel starts 100 from the top, so (5, 5) hits the bare backdrop and calls its click
    // handler.
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(backdropClicks, 1);
    layer->dismiss(low);
    // The empty layer has to hide, or it would lie over the window and take its clicks.
    EXPECT_FALSE(layer->isVisible());
}

// Qt passes the focus of a widget being hidden to the next one in the tab order. The layer must
// prevent that and restore the widget focused before the panel, or leave the focus nowhere if
// there was none.
TEST_F(WindowFixture, ClosingAPanelGivesTheFocusBackInsteadOfTabbingOn)
{
    OverlayLayer* layer = root().overlayLayer();
    auto* opener = new QLineEdit(&root());
    opener->show();
    struct Case {
        const char* name;
        bool openerHasFocus;
        bool dialogHasKeyboard;  // as the panel comes (a file dialog answered, still closing)
    };
    for (const Case& c : {Case{"back to the opener", true, false}, Case{"nowhere without one", false, false},
                          Case{"to the opener a dialog took the keyboard from", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.openerHasFocus)
            opener->setFocus(Qt::OtherFocusReason);
        else if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QDialog dialog(window.get());
        auto* inDialog = new QLineEdit(&dialog);
        if (c.dialogHasKeyboard) {
            dialog.show();
            // The application's focus widget belongs to the active window, so the dialog has to be
            // made active before its field can count as focused.
            QApplication::setActiveWindow(&dialog);
            inDialog->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), inDialog);
        }
        auto* panel = new QWidget;
        auto* field = new QLineEdit(panel);
        // In the third case the application's focus is in the dialog at this moment, though the
        // opener is still the one to return to. Remembering just the application's focus widget
        // would lead back into the closed dialog.
        layer->present(panel, 10);
        if (c.dialogHasKeyboard) {
            dialog.hide();
            QApplication::setActiveWindow(window.get());
        }
        field->setFocus(Qt::OtherFocusReason);
        // The panel must really hold the focus before it goes, since otherwise its dismissal would
        // have nothing to give back.
        ASSERT_EQ(QApplication::focusWidget(), field);
        layer->dismiss(panel);
        EXPECT_EQ(QApplication::focusWidget(), c.openerHasFocus ? opener : nullptr);
    }
}

TEST_F(WindowFixture, ASidebarRowDrawsTheKeyboardRingOnlyAfterAKeyPress)
{
    auto* row = root().findChild<SidebarRow*>(QStringLiteral("sidebar.cv"));
    ASSERT_NE(row, nullptr);
    struct Case {
        const char* name;
        bool keyPressedLast;
    };
    // Qt moves the focus "by Tab" also when a focused widget is hidden after a click.
    for (const Case& c : {Case{"after a click", false}, Case{"after a key", true}}) {
        SCOPED_TRACE(c.name);
        // Setting the focus on a row that already has it sends no focus event, so the second case
        // would repeat the result of the first.
        row->clearFocus();
        // Shift alone counts as a key press but moves no focus and triggers nothing in the window.
        if (c.keyPressedLast)
            QTest::keyClick(window.get(), Qt::Key_Shift);
        else
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(600, 400));
        // Both cases use the Tab reason, so the row can't decide by it and has to go by whether a
        // key or the mouse was used last.
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row->hasFocus());
        EXPECT_EQ(row->showsFocusRing(), c.keyPressedLast);
    }
}

// A message lies below the toolbar: at the window's widths the widget under each toolbar
// button's centre is that button, and a click there reaches it while the message shows.
TEST_F(WindowFixture, AMessageLeavesTheToolbarItsClicks)
{
    store().showErrorToast(QStringLiteral("error.image_optimize_failed"));
    QWidget* toolbar = root().workspaceShell()->toolbar();
    auto* projectMenu = toolbar->findChild<PopoverActionSelector*>(QStringLiteral("toolbar.projectMenu"));
    ASSERT_NE(projectMenu, nullptr);
    // One size shows the inspector and the other is the window's minimum, where the inspector is
    // absent and the toolbar spans 830.
    for (const QSize size : {QSize(1400, 900), QSize(1044, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QCoreApplication::processEvents();
        AppToastBanner* banner = root().findChild<AppToastBanner*>();
        ASSERT_TRUE(banner && banner->isVisible());
        ASSERT_TRUE(projectMenu->isVisible());
        // The banner widget includes a margin for its shadow, so the visible message starts
        // kShadowMargin below its top. That edge is what must not rise above the toolbar's bottom.
        EXPECT_GE(banner->mapTo(window.get(), QPoint(0, AppToastBanner::kShadowMargin)).y(),
                  toolbar->mapTo(window.get(), QPoint(0, toolbar->height())).y());
        int buttons = 0;
        for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
            if (!button->isVisible())
                continue;
            ++buttons;
            QWidget* under = window->childAt(button->mapTo(window.get(), button->rect().center()));
            // childAt returns the deepest widget at the point, which may be a child of the button,
            // and a hit on that still belongs to the button.
            EXPECT_TRUE(under == button || button->isAncestorOf(under))
                << button->objectName().toStdString() << " is under " << (under ? under->metaObject()->className() : "nothing");
        }
        // Guards the loop above, which would pass without a single check if no button were
        // visible.
        EXPECT_GE(buttons, 3);

        // Through the window, as a pointer's click comes.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          projectMenu->mapTo(window.get(), projectMenu->rect().center()));
        // The menu may open some time after the click, so the test waits for it, up to ten
        // seconds.
        ASSERT_TRUE(waitUntil([&] { return projectMenu->menu() && projectMenu->menu()->isVisible(); }, 10000));
        // Closed before the next size, since an open popup would take the next click for itself.
        projectMenu->menu()->close();
        QCoreApplication::processEvents();
        // The message must still be up here. Had the click dismissed it, the toolbar would not
        // have been tested with it in place.
        EXPECT_TRUE(store().errorToast().has_value());
    }
}

// The quit meets another program that holds the database: the window says why the program
// waits. Escape keeps it waiting; its button and the window's close button (Alt+F4) quit
// anyway, and the edit is kept for the next start. The window's alert goes with the wait
// (the quit's keep waits in an event loop, where its deletion may come).
class WaitingQuit : public WindowFixture {
protected:
    // Runs a whole quit against a locked database and answers its alert, by the button or by
    // closing it. The answer is queued beforehand because flushOnExit returns only when the wait
    // is over.
    void quitAnswering(bool byCloseButton)
    {
        ASSERT_TRUE(store().createProject(QStringLiteral("Alpha")));
        // The new project is written before the lock is taken, so the biography typed below is the
        // edit the quit can't save.
        store().flushPendingSaves(true);
        store().saves().drainSaveQueue();
        // An exclusive transaction blocks other connections' writes, so the save on exit has to
        // wait for this holder.
        DatabaseHolder writer(locations().databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        store().setBiography(QStringLiteral("typed just before quitting"));
        // Where the window does not end the wait, the other program lets go at last and the
        // test fails on what was written instead of hanging.
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [&] { writer.letGo(); });
        hang.start(kHangCeilingMs);

        // A QPointer turns null when the box is deleted, which can happen inside the wait, so it
        // is tested before each later use.
        QPointer<QMessageBox> alert;
        bool shown = false;
        bool escapeKeptWaiting = false;
        QObject::connect(&store(), &AppStore::isWaitingForOtherProgramChanged, window.get(), [&] {
            // The signal comes again when the wait ends, and the alert may already be known. The
            // answer must be queued once.
            if (!store().isWaitingForOtherProgram() || alert)
                return;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QStringLiteral("alert.savingWaitsForOtherProgram"))
                    alert = qobject_cast<QMessageBox*>(widget);
            }
            ASSERT_TRUE(alert);
            shown = true;
            EXPECT_TRUE(alert->isVisible());
            EXPECT_TRUE((alert->text() + alert->informativeText())
                            .contains(localizedString(QStringLiteral("storage.busy.quit.message"), QStringLiteral("en"))));
            // One button means the alert offers nothing besides quitting anyway, and clicking the
            // first button below relies on that.
            ASSERT_EQ(alert->buttons().size(), 1);
            // Answered while the program waits, as the artist would.
            QMetaObject::invokeMethod(window.get(), [&] {
                QTest::keyClick(alert, Qt::Key_Escape);
                // Recorded now and checked after the quit, because by then the alert and the
                // waiting state are gone. The box must have survived Escape, which closes an
                // ordinary dialog.
                escapeKeptWaiting = alert && alert->isVisible() && store().isWaitingForOtherProgram();
                if (!alert)
                    return;
                if (byCloseButton)
                    alert->close();
                else
                    alert->buttons().first()->click();
            }, Qt::QueuedConnection);
        });
        // Blocks in an event loop until the wait is over. The queued answer above is delivered
        // from that loop.
        store().saves().flushOnExit();
        // A failed ASSERT in the handler leaves just the handler, so this stops the test if the
        // alert was not found or the wait did not start.
        ASSERT_TRUE(shown);
        EXPECT_TRUE(escapeKeptWaiting);
        // Both ends are accepted: the box may be deleted by now or merely hidden.
        EXPECT_TRUE(!alert || !alert->isVisible());
        EXPECT_FALSE(store().isWaitingForOtherProgram());
        // The database was still locked, so the edit can't be in it. It is kept in a file found
        // from the media directory until the next start.
        EXPECT_TRUE(QFileInfo::exists(unwrittenSavesPath(booted.storage.mediaStore->directory())));
        EXPECT_TRUE(writer.letGo());
    }
};

TEST_F(WaitingQuit, ItsButtonQuitsAnyway)
{
    // Clicks the alert's button after Escape has left the program waiting.
    quitAnswering(false);
}

TEST_F(WaitingQuit, TheWindowsCloseButtonQuitsAnyway)
{
    // Closes the alert as Alt+F4 would. This must count as quitting anyway, though Escape, which
    // many dialogs treat alike, must not.
    quitAnswering(true);
}

}  // namespace

}  // namespace quorvane::test
