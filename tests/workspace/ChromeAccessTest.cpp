// The workspace from the keyboard and a screen reader: the sidebar's tabs, Return on the
// chrome's buttons and the Tab order of the regions.

#include "ShellTestSupport.h"

#include "ui/kit/KitButton.h"
#include "workspace/DesktopWorkspaceShell.h"

#include <QAccessible>
#include <QScrollArea>
#include <QSignalSpy>

#include <algorithm>

namespace quorvane::test {
namespace {

using ChromeAccessTest = ShellTest;

TEST_F(ChromeAccessTest, SidebarSectionsAreOneSelectedTabAndReturnChoosesOne)
{
    // Keyboard focus needs an active window; without the wait, setFocus() and the keys below could
    // come too early.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* sidebar = find(QStringLiteral("workspace.sidebar"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar)->role(), QAccessible::PageTabList);

    // Reads the rows as a screen reader would and returns the ids that report themselves selected.
    // It returns a list, so that no selected tab or two at once show up in the comparison. Role
    // and state are checked on every call: a row that were also checkable would be announced as a
    // switch, not as a tab.
    const auto selectedTabs = [&] {
        QStringList selected;
        for (const char* id : {"studio", "cv", "bio", "statement.artist", "statement.project", "works"}) {
            auto* row = find(QStringLiteral("sidebar.") + QLatin1String(id));
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
            EXPECT_EQ(iface->role(), QAccessible::PageTab) << id;
            EXPECT_FALSE(iface->state().checkable) << id;
            if (iface->state().selected)
                selected.append(QLatin1String(id));
        }
        return selected;
    };
    // A known starting tab, so that choosing works below is a real change.
    root().selectTab(TabKey::studio);
    settle();
    EXPECT_EQ(selectedTabs(), QStringList{QStringLiteral("studio")});

    auto* works = find<QAbstractButton>(QStringLiteral("sidebar.works"));
    works->setFocus(Qt::TabFocusReason);
    // A plain QAbstractButton normally answers to Space but not to Return, so the rows need
    // support of their own for this key.
    QTest::keyClick(works, Qt::Key_Return);
    settle();
    EXPECT_EQ(root().state().selectedTab(), TabKey::works);
    EXPECT_EQ(selectedTabs(), QStringList{QStringLiteral("works")});
    // Space chooses too, as on any button.
    auto* bio = find<QAbstractButton>(QStringLiteral("sidebar.bio"));
    bio->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bio, Qt::Key_Space);
    settle();
    EXPECT_EQ(root().state().selectedTab(), TabKey::bio);

    // The toolbar's prominent button opens the export on Return as on a click.
    auto* exportButton = find<QAbstractButton>(QStringLiteral("toolbar.portfolioExport"));
    // The spy counts clicked() itself, so the check does not depend on what the export opens.
    QSignalSpy pressed(exportButton, &QAbstractButton::clicked);
    exportButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(exportButton, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(ChromeAccessTest, TabGoesThroughTheRegionsAsDrawnAndSkipsUnnamedScrollAreas)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A screen made after the chrome (the CV opens for the first time here) still comes
    // before the inspector.
    root().selectTab(TabKey::cv);
    settle();
    auto* shell = window->findChild<DesktopWorkspaceShell*>();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->isInspectorShown());
    // Listed in the order they should be visited, so the index is a rank: sidebar 0, toolbar 1,
    // content 2, inspector 3.
    const QList<QWidget*> regions{find(QStringLiteral("workspace.sidebar")), find(QStringLiteral("toolbar.project")),
                                  find(QStringLiteral("workspace.content")), find(QStringLiteral("workspace.inspector"))};
    for (QWidget* region : regions)
        ASSERT_NE(region, nullptr);
    // Gives the rank of the region that contains the widget, or -1 if none does. A -1 after any
    // region breaks the sort check at the end.
    const auto regionOf = [&](QWidget* w) -> int {
        for (int i = 0; i < regions.size(); ++i) {
            if (regions[i]->isAncestorOf(w))
                return i;
        }
        return -1;
    };

    const QList<QWidget*> stops = shell->tabStops();
    ASSERT_GE(stops.size(), 4);
    // The walk begins at the first stop and sends as many Tab keys as there are stops, so it has
    // to end where it began. A skipped or an extra stop would leave the focus elsewhere.
    stops.first()->setFocus(Qt::TabFocusReason);
    QList<int> visited;
    QWidget* previous = nullptr;
    // Window coordinates make widgets with different parents comparable. The rule below sets the
    // centre of the new widget against the top of the previous one, so neighbours in a row may
    // differ in height, while a jump to a line above fails.
    const auto box = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
    for (int i = 0; i < stops.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Scroll areas take keyboard focus by default; one without a name would be a stop with
        // nothing to announce.
        EXPECT_FALSE(qobject_cast<QScrollArea*>(focused) && focused->accessibleName().isEmpty())
            << focused->metaObject()->className();
        // Within a region, never back up the page.
        if (previous && regionOf(previous) == regionOf(focused))
            EXPECT_GE(box(focused).center().y(), box(previous).top()) << focused->objectName().toStdString();
        visited.append(regionOf(focused));
        previous = focused;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), stops.first());  // round again
    // Equal neighbours are allowed, as a region may have several stops: 0, 0, 1, 2, 2, 3 passes
    // and 0, 2, 1 does not.
    EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end())) << ::testing::PrintToString(visited);
    // The order alone would also hold if the walk never reached the content or the inspector.
    EXPECT_TRUE(visited.contains(2) && visited.contains(3)) << ::testing::PrintToString(visited);
}

TEST_F(ChromeAccessTest, AWalkThroughTheScreensAndABusyBackUpAsksForNoMissingIcon)
{
    // The message handler is a plain function pointer, so its lambda cannot capture and the list
    // has to be static. It is cleared because it would keep its contents if the test ran again in
    // the same process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.append(m);
    });
    for (TabKey tab : {TabKey::studio, TabKey::cv, TabKey::bio, TabKey::statement, TabKey::works}) {
        root().selectTab(tab);
        settle();
        // Rendering the window makes its visible widgets paint, and with that ask for their icons.
        window->grab();
    }
    root().state().setOpen(InsetPanel::settings, true);
    settle();
    auto* backUp = find<KitButton>(QStringLiteral("settings.exportData"));
    ASSERT_NE(backUp, nullptr);
    // Grabbed in the busy state too, so that whatever the button draws then is also asked for.
    backUp->setBusy(true);
    window->grab();
    backUp->setBusy(false);
    qInstallMessageHandler(previous);
    // Only messages with this text fail the test, but all captured ones are printed to help find
    // the cause.
    EXPECT_TRUE(warnings.filter(QStringLiteral("Cannot open file")).isEmpty()) << warnings.join(u'\n').toStdString();
}

}  // namespace
}  // namespace quorvane::test
