// An edit open on a screen stays with the project it was opened in, whichever road
// replaces the current project: every screen that holds a working copy or a pending
// action, times every road, through the real window, checked on the database.

#include "JourneySupport.h"

#include "workspace/AppMenus.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "store/Thumbnails.h"
#include "common/TestSupport.h"
#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "store/AppStore.h"
#include "store/PackageExports.h"
#include "store/SaveScheduler.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "common/ServiceProbes.h"
#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace quorvane::test {
namespace {

using test::DatabaseHolder;

enum class Screen { profile, cvInlineEdit, cvPendingMove, cvWizard };
enum class Road { projectDialog, newProject, packageImport, deleteProject, reset };

struct Case {
    Screen screen;
    Road road;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    static const char* screens[] = {"Profile", "CVInlineEdit", "CVPendingMove", "CVWizard"};
    static const char* roads[] = {"ProjectDialog", "NewProject", "PackageImport", "DeleteProject", "Reset"};
    return std::string(screens[int(info.param.screen)]) + "_" + roads[int(info.param.road)];
}

const QString kNewEmail = QStringLiteral("alba@new.example");

class ProjectSwitch : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        interfaceTime::setManual(true);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        defaults->setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
        booted = bootAppStore(locations(), *defaults);
        betaID = seedProject(QStringLiteral("Beta"), {{"firstName", "Bruno"}, {"email", "bruno@beta.example"}},
                             {{"X", "Vx"}, {"Y", "Vy"}, {"Z", "Vz"}});
        const std::optional<QByteArray> package = store().exports().exportProjectPackage();
        ASSERT_TRUE(package);
        QFile file(files.filePath(QStringLiteral("beta.quorvane")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*package) == package->size());
        file.close();
        alphaID = seedProject(QStringLiteral("Alpha"), {{"firstName", "Alba"}, {"email", "alba@alpha.example"}},
                              {{"A", "Va"}, {"B", "Vb"}, {"C", "Vc"}});
        window = std::make_unique<MainWindow>(store(), updates);
        window->resize(1400, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    void TearDown() override
    {
        while (!dialogs.open.isEmpty())
            dialogs.answer(std::nullopt);
        // Thumbnail work still under way ends before the store and its folder go.
        waitUntil([&] {
            return probe(store().thumbnails()).inFlightDocumentPdfThumbLoads().isEmpty() && probe(store().thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty()
                   && ArtworkThumbnailCache::shared().loadsInFlight() == 0;
        });
        window.reset();
        interfaceTime::setManual(false);
    }

    StorageLocations locations() const
    {
        return StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    }
    AppStore& store() { return *booted.store; }

    // A stored project with its artist and solo shows (title, venue).
    QString seedProject(const QString& name, const QMap<QString, QString>& details,
                        const QList<std::pair<QString, QString>>& shows)
    {
        EXPECT_TRUE(store().createProject(name));
        store().updateArtistDetails(details);
        for (const auto& [title, venue] : shows)
            store().addCvEntry(CVSectionKey::soloExhibitions, {{"year", "2020"}, {"title", title}, {"venue", venue}});
        store().flushPendingSaves(true);
        return store().project().id;
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    QWidget* find(const QString& name) { return shownWidget(window.get(), name); }
    void click(const QString& name)
    {
        ASSERT_TRUE(clickShown(window.get(), name)) << name.toStdString() << " is not shown";
        settle();
    }
    // Types at the end of what the field `name` holds (replacing it when `replace`).
    void type(const QString& name, const QString& text, bool replace)
    {
        QWidget* field = find(name);
        ASSERT_NE(field, nullptr) << name.toStdString() << " is not shown";
        field->setFocus();
        QTest::keyClick(field, replace ? Qt::Key_A : Qt::Key_End, replace ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClicks(field, text);
        settle();
    }
    QWidget* firstShown(const QString& prefix)
    {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->objectName().startsWith(prefix))
                return widget;
        }
        return nullptr;
    }

    // The screen open in Alpha with an edit not yet written.
    void openEdit(Screen screen)
    {
        switch (screen) {
        case Screen::profile:
            click(QStringLiteral("studio.dashboard.identityAction"));
            click(QStringLiteral("studio.profile.section.contact"));
            click(QStringLiteral("detailsCard.email"));
            type(QStringLiteral("detailsEditor.input.email"), kNewEmail, true);
            return;
        case Screen::cvInlineEdit:
            click(QStringLiteral("sidebar.cv"));
            click(QStringLiteral("cv.section.soloExhibitions"));
            click(QStringLiteral("cv.cell.soloExhibitions-1-title"));
            type(QStringLiteral("cv.inline.soloExhibitions-1-title"), QStringLiteral("-edited"), false);
            return;
        case Screen::cvPendingMove: {
            click(QStringLiteral("sidebar.cv"));
            click(QStringLiteral("cv.section.soloExhibitions"));
            auto* up = window->findChild<QAbstractButton*>(QStringLiteral("cv.entry.up.soloExhibitions-1"));
            ASSERT_NE(up, nullptr);
            up->click();  // the move waits for its lift before it reaches the store
            settle();
            return;
        }
        case Screen::cvWizard:
            click(QStringLiteral("sidebar.cv"));
            click(QStringLiteral("cv.section.soloExhibitions"));
            click(QStringLiteral("cv.add_entry"));
            type(QStringLiteral("wizard.field.year"), QStringLiteral("2031"), true);
            return;
        }
    }

    void takeRoad(Road road)
    {
        switch (road) {
        case Road::projectDialog:
            NotificationCenter::defaultCenter().post(notification::appCommand, QStringLiteral("openProject"));
            settle();
            click(QStringLiteral("overlay.projectOpen.row.") + betaID);
            break;
        case Road::newProject:
            NotificationCenter::defaultCenter().post(notification::appCommand, QStringLiteral("newProject"));
            settle();
            click(QStringLiteral("projectShell.newProject"));
            click(QStringLiteral("projectShell.portfolio"));
            type(QStringLiteral("projectShell.name"), QStringLiteral("Gamma"), true);
            QTest::keyClick(find(QStringLiteral("projectShell.name")), Qt::Key_Return);
            break;
        case Road::packageImport:
            window->menus()->action(QStringLiteral("importProject"))->trigger();
            ASSERT_TRUE(waitUntil([&] {
                interfaceTime::advance(50);
                return !dialogs.open.isEmpty();
            }));
            dialogs.answer(files.filePath(QStringLiteral("beta.quorvane")));
            ASSERT_TRUE(waitUntil([&] { return store().project().id != alphaID && !store().isImportingProjectPackage(); },
                                  30000));
            break;
        case Road::deleteProject:
            ASSERT_TRUE(store().deleteCurrentProject());
            settle();
            ASSERT_TRUE(store().openProject(betaID));  // then the artist goes on in another project
            break;
        case Road::reset:
            store().deleteAllData();
            settle();
            ASSERT_TRUE(store().createProject(QStringLiteral("Gamma")));
            break;
        }
        settle();
        ASSERT_NE(store().project().id, alphaID);
    }

    // What the artist does next in the project now open: whatever the old screen still
    // held would be applied by now.
    void goOn(Screen screen)
    {
        interfaceTime::advance(1000);  // pending moves and debounces run
        settle();
        if (screen != Screen::profile)
            click(QStringLiteral("sidebar.cv"));
        if (screen == Screen::cvWizard) {
            // A wizard still open is answered to its end.
            for (int step = 0; step < 8; ++step) {
                QWidget* field = firstShown(QStringLiteral("wizard.field."));
                if (!field)
                    break;
                QTest::keyClick(field, Qt::Key_Return);
                settle();
            }
        }
        click(QStringLiteral("sidebar.works"));
        click(QStringLiteral("sidebar.studio"));
    }

    QTemporaryDir dir;
    QTemporaryDir files;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QString alphaID;
    QString betaID;
};

// The solo shows as "title@venue", in order.
std::string shows(const StudioSnapshot& snapshot)
{
    QStringList titles;
    for (const CVEntry& entry : snapshot.cv.soloExhibitions)
        titles << entry.value(QStringLiteral("title")) + QLatin1Char('@') + entry.value(QStringLiteral("venue"));
    return titles.join(QLatin1Char(' ')).toStdString();
}

TEST_P(ProjectSwitch, TheOpenEditLandsInItsOwnProjectAndNowhereElse)
{
    const auto [screen, road] = GetParam();
    ASSERT_NO_FATAL_FAILURE(openEdit(screen));
    ASSERT_NO_FATAL_FAILURE(takeRoad(road));
    const QString otherID = store().project().id;
    ASSERT_NO_FATAL_FAILURE(goOn(screen));

    window->close();
    store().saves().drainSaveQueue();
    SQLiteSnapshotRepository reader(std::make_shared<SQLiteDatabase>(locations().databasePath()),
                                    booted.storage.mediaStore->directory());

    // The project opened afterwards holds what it held before, and nothing of Alpha's edit.
    const StudioSnapshot other = reader.load(otherID).second;
    const bool fromBeta = road == Road::projectDialog || road == Road::packageImport || road == Road::deleteProject;
    EXPECT_EQ(shows(other), fromBeta ? "X@Vx Y@Vy Z@Vz" : "");
    // A new or imported project takes the artist's details of the one left, by design.
    if (road == Road::projectDialog || road == Road::deleteProject) {
        EXPECT_EQ(other.details.email.toStdString(), "bruno@beta.example");
        EXPECT_EQ(other.details.firstName.toStdString(), "Bruno");
    } else if (road == Road::reset) {
        EXPECT_EQ(other.details.email.toStdString(), "");
    }

    // Alpha, where it is kept, has the edit.
    if (road == Road::deleteProject || road == Road::reset)
        return;
    const StudioSnapshot alpha = reader.load(alphaID).second;
    switch (screen) {
    case Screen::profile: EXPECT_EQ(alpha.details.email.toStdString(), kNewEmail.toStdString()); break;
    case Screen::cvInlineEdit: EXPECT_EQ(shows(alpha), "A@Va B-edited@Vb C@Vc"); break;
    case Screen::cvPendingMove: EXPECT_EQ(shows(alpha), "B@Vb A@Va C@Vc"); break;
    case Screen::cvWizard: EXPECT_EQ(shows(alpha), "A@Va B@Vb C@Vc"); break;  // an unfinished entry is dropped
    }
}

// Every pair in which the screen still holds its working copy when the project changes.
// In the others it lets go of it before by itself: a road that takes the focus or hides
// the screen (New Project shows the project shell) commits and closes an inline edit and
// the works inspector's drafts, and a move's short lift is over before the import picker
// opens.
const Case kCases[] = {
    {Screen::profile, Road::projectDialog},       {Screen::profile, Road::packageImport},
    {Screen::profile, Road::deleteProject},       {Screen::profile, Road::reset},
    {Screen::cvInlineEdit, Road::packageImport},  {Screen::cvPendingMove, Road::projectDialog},
    {Screen::cvPendingMove, Road::newProject},    {Screen::cvPendingMove, Road::deleteProject},
    {Screen::cvWizard, Road::projectDialog},      {Screen::cvWizard, Road::newProject},
    {Screen::cvWizard, Road::packageImport},      {Screen::cvWizard, Road::deleteProject},
    {Screen::cvWizard, Road::reset},
};

INSTANTIATE_TEST_SUITE_P(EveryScreenAndRoad, ProjectSwitch, ::testing::ValuesIn(kCases), caseName);

// Beside another program that holds the database, a create or an open started from the
// launch screen (Project > New Project) is refused, and the refusal says that nothing was
// changed: the window gives back the project that was open, with its sections and the edit
// not written yet, which is stored once the other program lets go.
class RefusedOnTheLaunchScreen : public ProjectSwitch {};

TEST_P(RefusedOnTheLaunchScreen, GivesBackTheProjectThatWasOpenWithItsEdit)
{
    DatabaseHolder writer(locations().databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(openEdit(Screen::cvInlineEdit));
    // Other messages come meanwhile (the list and the edit's save meet the lock too).
    const QString refused = localizedString(QStringLiteral("storage.database.busy.refused"), QStringLiteral("en"));
    const QString saveWaits = localizedString(QStringLiteral("storage.database.busy"), QStringLiteral("en"));
    bool saidRefused = false;
    bool saidSave = false;
    QObject watch;
    QObject::connect(&store(), &AppStore::errorToastChanged, &watch, [&] {
        saidRefused = saidRefused || (store().errorToast() && store().errorToast()->text.in(QStringLiteral("en")) == refused);
        saidSave = saidSave || (store().errorToast() && store().errorToast()->text.in(QStringLiteral("en")) == saveWaits);
    });

    NotificationCenter::defaultCenter().post(notification::appCommand, QStringLiteral("newProject"));
    settle();
    ASSERT_TRUE(store().isProjectShellActive());
    if (GetParam().road == Road::newProject) {
        click(QStringLiteral("projectShell.newProject"));
        click(QStringLiteral("projectShell.portfolio"));
        type(QStringLiteral("projectShell.name"), QStringLiteral("Gamma"), true);
        QTest::keyClick(find(QStringLiteral("projectShell.name")), Qt::Key_Return);
    } else {
        click(QStringLiteral("projectShell.openProject"));
        click(QStringLiteral("projectShell.open"));
    }
    ASSERT_TRUE(waitUntil([&] { return saidRefused; }, 30000));
    // The waiting edit's save says that it waits, before the refusal or after it.
    ASSERT_TRUE(waitUntil([&] { return saidSave || store().lastErrorMessage() == saveWaits; }, 30000));
    settle();
    // The refusal stays said until the artist dismisses it; then the messages that came
    // meanwhile show, one after the other.
    auto said = [&] {
        QWidget* message = find(QStringLiteral("toast.message"));
        return message ? message->accessibleName() : QString();
    };
    EXPECT_TRUE(said().endsWith(refused)) << said().toStdString();
    QStringList next;
    for (int i = 0; i < 4 && !said().isEmpty(); ++i) {
        click(QStringLiteral("toast.close"));
        next << said();
    }
    EXPECT_TRUE(std::any_of(next.cbegin(), next.cend(), [&](const QString& text) { return text.endsWith(saveWaits); }))
        << next.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said().isEmpty());

    EXPECT_EQ(store().project().id, alphaID);
    EXPECT_FALSE(store().isProjectShellActive());
    EXPECT_EQ(find(QStringLiteral("projectShellView")), nullptr);
    click(QStringLiteral("sidebar.cv"));
    if (find(QStringLiteral("cv.section.soloExhibitions")))  // else still open where the edit was made
        click(QStringLiteral("cv.section.soloExhibitions"));
    QStringList titles;
    for (int row = 0; row < 3; ++row) {
        QWidget* cell = find(QStringLiteral("cv.cell.soloExhibitions-%1-title").arg(row));
        titles << (cell ? cell->accessibleDescription() : QStringLiteral("-"));
    }
    EXPECT_EQ(titles.join(QLatin1Char(' ')).toStdString(), "A B-edited C");

    ASSERT_TRUE(writer.letGo());
    window->close();
    store().saves().drainSaveQueue();
    SQLiteSnapshotRepository reader(std::make_shared<SQLiteDatabase>(locations().databasePath()),
                                    booted.storage.mediaStore->directory());
    EXPECT_EQ(shows(reader.load(alphaID).second), "A@Va B-edited@Vb C@Vc");
    EXPECT_EQ(reader.fetchProjectList().second.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(CreateAndOpen, RefusedOnTheLaunchScreen,
                         ::testing::Values(Case{Screen::cvInlineEdit, Road::newProject},
                                           Case{Screen::cvInlineEdit, Road::projectDialog}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.road == Road::newProject ? "Create" : "Open");
                         });

}  // namespace
}  // namespace quorvane::test
