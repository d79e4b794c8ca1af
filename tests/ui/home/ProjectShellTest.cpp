// The project shell over a real store: its actions and panels with their enabled states,
// create and open through the store, the selection kept valid, and unknown ids refused.

#include "HomeTestSupport.h"

#include "ui/home/ProjectShellView.h"
#include "ui/kit/PopoverSelectors.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace quorvane::test {
namespace {

class ProjectShellTest : public HomeTest {
protected:
    void openShell()
    {
        shell = std::make_unique<ProjectShellView>(*store);
        shell->resize(900, 700);
        shell->show();
        settle();
        // The list read that the showing started has arrived.
        ASSERT_TRUE(refreshProjectList(*store, false));
    }
    template <class W = QWidget>
    W* shown(const QString& name) const
    {
        for (W* w : shell->findChildren<W*>(name)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    void press(const QString& name)
    {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    void TearDown() override
    {
        shell.reset();
        HomeTest::TearDown();
    }
    std::unique_ptr<ProjectShellView> shell;
};

TEST_F(ProjectShellTest, OnlyNewProjectWithoutSavedProjects)
{
    // A store on an empty database lists nothing.
    StoreEnvironment empty;
    auto bare = empty.makeStore();
    ProjectShellView view(*bare);
    view.show();
    settle();
    EXPECT_EQ(bare->projectSummaries().size(), 0);
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("projectShell.newProject")), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("projectShell.openProject")), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("projectShell.openRecentProject")), nullptr);
}

TEST_F(ProjectShellTest, CreateRoadWithEnabledStatesAndFocus)
{
    openShell();
    press(QStringLiteral("projectShell.newProject"));
    EXPECT_EQ(shell->mode(), ProjectShellView::Mode::newType);
    auto* catalogue = shown(QStringLiteral("projectShell.catalogue"));
    ASSERT_NE(catalogue, nullptr);
    EXPECT_FALSE(catalogue->isEnabled());
    press(QStringLiteral("projectShell.portfolio"));
    EXPECT_EQ(shell->mode(), ProjectShellView::Mode::newName);
    EXPECT_FALSE(shell->isNameFieldFocused());
    interfaceTime::advance(230);
    EXPECT_TRUE(shell->isNameFieldFocused());  // 0.22 s after the choice

    auto* name = shown<QLineEdit>(QStringLiteral("projectShell.name"));
    auto* create = shown(QStringLiteral("projectShell.create"));
    ASSERT_TRUE(name && create);
    EXPECT_FALSE(create->isEnabled());
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(create->isEnabled());
    const QString before = store->project().id;
    QTest::keyClick(name, Qt::Key_Return);  // blanks: nothing happens
    EXPECT_EQ(store->project().id, before);
    EXPECT_EQ(shell->mode(), ProjectShellView::Mode::newName);
    // Back keeps the text; New Project and Portfolio show it again.
    press(QStringLiteral("projectShell.back"));
    EXPECT_EQ(shell->mode(), ProjectShellView::Mode::dashboard);
    EXPECT_FALSE(shell->isNameFieldFocused());
    press(QStringLiteral("projectShell.newProject"));
    press(QStringLiteral("projectShell.portfolio"));
    name = shown<QLineEdit>(QStringLiteral("projectShell.name"));
    EXPECT_EQ(name->text(), QStringLiteral("   "));
    QTest::keyClicks(name, QStringLiteral("Tides <b&gt; "));
    create = shown(QStringLiteral("projectShell.create"));
    EXPECT_TRUE(create->isEnabled());
    probe(*store).setIsProjectShellActive(true);
    press(QStringLiteral("projectShell.create"));
    EXPECT_NE(store->project().id, before);
    // As the field showed it, its ends and spaces laid out.
    EXPECT_EQ(store->project().projectName, QStringLiteral("Tides <b>"));
    EXPECT_FALSE(store->isProjectShellActive());
    EXPECT_TRUE(shell->newProjectName().isEmpty());
}

// A new project's name takes no more than the store keeps: a paste past the limit keeps what
// fits, "-END" typed after it is refused, and the project is created with the name shown.
TEST_F(ProjectShellTest, TheNewNameTakesNoMoreThanTheStoreKeeps)
{
    openShell();
    press(QStringLiteral("projectShell.newProject"));
    press(QStringLiteral("projectShell.portfolio"));
    auto* name = shown<QLineEdit>(QStringLiteral("projectShell.name"));
    ASSERT_NE(name, nullptr);
    const QString unit = QStringLiteral("Ab\U0001F469\u200D\U0001F3A8e\u0301-");
    QApplication::clipboard()->setText(truncatedToGraphemes(unit.repeated(40), kProjectNameLimit + 25));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("-END"));
    const QString kept = truncatedToGraphemes(unit.repeated(40), kProjectNameLimit);
    EXPECT_EQ(name->text(), kept);
    probe(*store).setIsProjectShellActive(true);
    press(QStringLiteral("projectShell.create"));
    EXPECT_EQ(store->project().projectName, kept);
    EXPECT_EQ(store->project().projectTitle, kept);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    SQLiteSnapshotRepository reopened(std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))),
                                      env.media->directory());
    EXPECT_EQ(reopened.load(store->project().id).first.projectName, kept);
}

// Return twice (or a double click) queues two Creates, and the second runs inside the
// first one's wait for the storage: the project is created once.
TEST_F(ProjectShellTest, ASecondQueuedCreateCreatesNothing)
{
    openShell();
    press(QStringLiteral("projectShell.newProject"));
    press(QStringLiteral("projectShell.portfolio"));
    auto* name = shown<QLineEdit>(QStringLiteral("projectShell.name"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Tides"));
    const qsizetype before = env.storedProjectIds().size();
    {
        // A slow disk: the first Create waits until the window says so.
        HeldSaveQueue held(*store);
        bool released = false;
        QObject::connect(store.get(), &AppStore::isWaitingForStorageChanged, shell.get(), [&] {
            held.release();
            released = true;
        });
        QTest::keyClick(name, Qt::Key_Return);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return released && !store->isWaitingForStorage(); }));
    }
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.storedProjectIds().size(), before + 1);
    EXPECT_EQ(store->project().projectName, QStringLiteral("Tides"));
}

TEST_F(ProjectShellTest, SelectorRowsOpenAndSelectionRepair)
{
    const QString alpha = projectId;
    env.clock->advance(60);  // Beta is the newer project
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    ASSERT_TRUE(refreshProjectList(*store));
    openShell();
    // Preselected: the most recent project.
    EXPECT_EQ(shell->selectedProjectId(), beta);
    press(QStringLiteral("projectShell.openProject"));
    auto* selector = shown<PopoverValueSelector>(QStringLiteral("projectSelector"));
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(shell->projectRowText(beta).startsWith(QStringLiteral("Beta \u00B7 ")));
    EXPECT_EQ(shell->projectRowText(QStringLiteral("gone")), QStringLiteral("gone"));
    QMenu* menu = selector->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->findChild<QObject*>(QStringLiteral("projectSelector.option.") + alpha), nullptr);
    menu->close();
    selector->choose(alpha);
    EXPECT_EQ(shell->selectedProjectId(), alpha);
    probe(*store).setIsProjectShellActive(true);
    press(QStringLiteral("projectShell.open"));
    EXPECT_EQ(store->project().id, alpha);
    EXPECT_FALSE(store->isProjectShellActive());

    // The selected project leaves the list: the first one of the new list is selected.
    QList<ProjectSummary> list = store->projectSummaries();
    list.removeIf([&](const ProjectSummary& s) { return s.id == alpha; });
    probe(*store).setProjectSummaries(list);
    settle();
    EXPECT_EQ(shell->selectedProjectId(), beta);
    probe(*store).setProjectSummaries({});
    settle();
    EXPECT_EQ(shell->selectedProjectId(), std::nullopt);
    EXPECT_EQ(shell->findChild<QWidget*>(QStringLiteral("projectShell.openProject")), nullptr);
}

// The shell shows the last known list at once; the list read behind the saves follows, and
// until the user chooses, the most recent project of the list shown is preselected.
TEST_F(ProjectShellTest, ShowsTheLastKnownListThenTheOneReadBehindTheSaves)
{
    const QString alpha = projectId;
    store->setBiography(QStringLiteral("Alpha bio"));
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(refreshProjectList(*store));
    store->setBiography(QStringLiteral("Alpha bio, again"));
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));  // the list is stale now

    Project other = store->project();
    other.id = QStringLiteral("OTHER");
    other.projectName = QStringLiteral("Other");
    other.updatedAt = other.updatedAt.addingSeconds(60);
    env.repository->save(other, StudioSnapshot{});
    HeldSaveQueue held(*store);
    QTimer::singleShot(0, [&] { held.release(); });
    shell = std::make_unique<ProjectShellView>(*store);
    shell->resize(900, 700);
    shell->show();
    EXPECT_NE(shell->findChild<QWidget*>(QStringLiteral("projectShell.openProject")), nullptr);
    EXPECT_EQ(shell->selectedProjectId(), alpha);
    ASSERT_TRUE(waitUntil([&] { return shell->selectedProjectId() == other.id; }));
    EXPECT_EQ(store->projectSummaries().size(), 2);
}

// An id that the freshly read list no longer holds is "not found", never a stand-in project.
TEST_F(ProjectShellTest, UnknownIdIsNotFound)
{
    openShell();
    const QString before = store->project().id;
    shell->setSelectedProjectId(QStringLiteral("no-such-project"));
    probe(*store).setIsProjectShellActive(true);
    shell->openSelected();
    EXPECT_EQ(store->project().id, before);
    EXPECT_TRUE(store->isProjectShellActive());
    ASSERT_TRUE(store->errorToast().has_value());
}

TEST_F(ProjectShellTest, RecentPanelShowsTheFirstProject)
{
    openShell();
    press(QStringLiteral("projectShell.openRecentProject"));
    auto* name = shown<QLabel>(QStringLiteral("projectShell.recentName"));
    auto* date = shown<QLabel>(QStringLiteral("projectShell.recentDate"));
    ASSERT_TRUE(name && date);
    EXPECT_EQ(name->text(), QStringLiteral("Alpha"));
    EXPECT_NE(date->text(), QStringLiteral("-"));
    ProjectSummary undated;
    undated.id = QStringLiteral("x");
    EXPECT_EQ(shell->dateText(undated), QStringLiteral("-"));
    probe(*store).setIsProjectShellActive(true);
    press(QStringLiteral("projectShell.openRecent"));
    EXPECT_FALSE(store->isProjectShellActive());
}

}  // namespace
}  // namespace quorvane::test
