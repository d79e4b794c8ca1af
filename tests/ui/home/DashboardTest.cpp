// The dashboard over a real store: the cards' texts and marks, the next action's roads, the
// column width, the model's change notices and the pending package import.

#include "HomeTestSupport.h"

#include "model/LocalizedStrings.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/FileDialogs.h"

#include <QLabel>
#include <QTemporaryDir>

namespace quorvane::test {
namespace {

// Answers every request inside the call itself, so no test has to wait for a dialog. Opening one
// file gives whatever the test put in answer; the other choosers come back with nothing chosen.
class OneFileDialogs : public FileDialogs {
public:
    // Left empty, it stands for a cancelled dialog.
    std::optional<QString> answer;
    int opened = 0;
    void chooseSaveLocation(QWidget*, const QString&, const QString&, Answer done) override { done(std::nullopt); }
    void chooseFolder(QWidget*, const QString&, Answer done) override { done(std::nullopt); }
    Closer chooseOpenFile(QWidget*, const QString&, const QStringList&, Answer done) override
    {
        ++opened;
        done(answer);
        return [] {};  // answered: nothing left to close
    }
    void chooseOpenFiles(QWidget*, const QString&, const QStringList&, const QString&, bool, ManyAnswer done) override
    {
        done({});
    }
    bool openWithDefaultApplication(const QString&) override { return false; }
};

class DashboardTest : public HomeTest {
protected:
    QString label(const QString& name) const
    {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString symbol(const QString& name) const
    {
        QWidget* w = find(name);
        return w ? w->property("symbolName").toString() : QStringLiteral("<none>");
    }
    // Appends to the artworks already there. A complete one has a picture, a title, a year and
    // both dimensions; an incomplete one has nothing but its id.
    void addArtworks(int n, bool complete)
    {
        // Picture paths outside the database, which a stored project cannot hold.
        probe(*store).publishSnapshot([&](StudioSnapshot& s) {
            for (int i = 0; i < n; ++i) {
                Artwork a;
                // Numbering goes on from the current count, so repeated calls keep the ids apart:
                // one artwork and then 14 more give a0 and a1 to a14.
                a.id = QStringLiteral("a%1").arg(s.artworks.images.size());
                if (complete) {
                    a.imagePath = QStringLiteral("x.jpg");
                    a.title = QStringLiteral("T");
                    a.year = QStringLiteral("2020");
                    a.artworkWidth = QStringLiteral("10");
                    a.artworkHeight = QStringLiteral("10");
                }
                s.artworks.images.append(a);
            }
        });
        settle();
    }
};

// Pins what a project with no content shows, including what must be absent: no details line under
// the name and no artwork limit mark.
TEST_F(DashboardTest, EmptyProject)
{
    openHome();
    EXPECT_EQ(label(QStringLiteral("studio.artistName")), QStringLiteral("Artist identity not added"));
    EXPECT_EQ(find(QStringLiteral("studio.dashboard.identityDetails")), nullptr);
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("studio.dashboard.identityAction"))->text(), QStringLiteral("Add my details"));
    EXPECT_EQ(symbol(QStringLiteral("studio.dashboard.readiness.mark")), QStringLiteral("circle.dotted"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.readiness.state")), QStringLiteral("Start your portfolio"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.readiness.progress")), QStringLiteral("0 of 5 essentials complete"));
    EXPECT_EQ(find(QStringLiteral("studio.dashboard.artworkLimit")), nullptr);
    auto* next = find<QAbstractButton>(QStringLiteral("studio.dashboard.nextAction.button"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->accessibleName(), QStringLiteral("Add identity"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.document.artworks.title")), QStringLiteral("Artworks"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.document.artworks.status")), QStringLiteral("0 artworks · 0 ready"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.document.bio.status")), QStringLiteral("To do"));
    EXPECT_EQ(symbol(QStringLiteral("studio.dashboard.document.cv.mark")), QStringLiteral("circle"));
    // The next action of an empty project opens the artist profile.
    click(QStringLiteral("studio.dashboard.nextAction.button"));
    EXPECT_TRUE(home->showDetailsSectionPicker());
}

TEST_F(DashboardTest, IdentityLinesPillAndDocumentRows)
{
    setDetails([](ArtistDetails& d) {
        // The spaces around the address must not reach the line. The city stands alone here and is
        // left out; once a country is set, both appear as "Paris, France".
        d.email = QStringLiteral(" ada@example.com ");
        d.currentCity = QStringLiteral("Paris");
    });
    store->updateProjectStatement(QStringLiteral("Project"));
    // A single artwork also turns the row's title into the singular.
    addArtworks(1, false);
    openHome();
    EXPECT_EQ(label(QStringLiteral("studio.artistName")), QStringLiteral("Artist identity not added"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.identityDetails")), QStringLiteral("ada@example.com"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.document.artworks.title")), QStringLiteral("Artwork"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.document.statement.title")), QStringLiteral("Statement"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.document.statement.status")), QStringLiteral("Complete"));
    setDetails([](ArtistDetails& d) {
        d.firstName = QStringLiteral("Ada");
        d.country = QStringLiteral("France");
        d.website = QStringLiteral("ada.example");
    });
    // With the incomplete one this makes 15, the number at which the limit mark appears. That one
    // unfinished artwork does not hold the next action back, which is the biography at the end.
    addArtworks(14, true);
    home->refreshNow();
    EXPECT_EQ(label(QStringLiteral("studio.artistName")), QStringLiteral("Ada"));
    EXPECT_EQ(label(QStringLiteral("studio.dashboard.identityDetails")),
              QStringLiteral("Paris, France · ada@example.com · ada.example"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("studio.dashboard.identityAction"))->text(), QStringLiteral("Edit artist details"));
    ASSERT_NE(find(QStringLiteral("studio.dashboard.artworkLimit")), nullptr);
    EXPECT_EQ(find(QStringLiteral("studio.dashboard.artworkLimit"))->accessibleName(), QStringLiteral("Limit reached · 15 artworks"));
    // A project statement alone completes the row while the next step still asks for the statement.
    EXPECT_EQ(home->dashboardSummary().nextAction, StudioDashboardNextAction::addBiography);
}

// Listens on the notification centre in place of the main window, so each road is checked by the
// message it sends and no tab has to exist.
TEST_F(DashboardTest, NextActionRoads)
{
    QList<QVariant> commands;
    int exportSheets = 0;
    // Context of both observers. It is declared after the list and the counter their callbacks
    // write to, so it is destroyed before them.
    QObject context;
    NotificationCenter::defaultCenter().addObserver(notification::appCommand, &context,
                                                    [&](const QVariant& v) { commands.append(v); });
    NotificationCenter::defaultCenter().addObserver(notification::openPortfolioExportSheet, &context,
                                                    [&](const QVariant&) { ++exportSheets; });
    openHome();
    using A = StudioDashboardNextAction;
    // The first entry spells out std::pair and so fixes the type for the braced ones after it.
    // Adding artworks and completing them lead to the same tab.
    for (auto [action, expected] : {std::pair{A::addArtworks, "selectTab:works"}, {A::completeArtworks, "selectTab:works"},
                                    {A::addBiography, "selectTab:bio"}, {A::addStatement, "selectTab:statement"},
                                    {A::addCV, "selectTab:cv"}}) {
        // Emptied each round, so a size of 1 means that this action sent exactly one command.
        commands.clear();
        home->performNextAction(action);
        ASSERT_EQ(commands.size(), 1);
        EXPECT_EQ(commands.first().toString(), QString::fromLatin1(expected));
    }
    commands.clear();
    // Exporting has a notification of its own and must not send a tab command as well.
    home->performNextAction(A::exportPortfolio);
    EXPECT_EQ(exportSheets, 1);
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_FALSE(home->showDetailsSectionPicker());
    // Through the card: no identity yet, so the profile opens.
    setDetails([](ArtistDetails& d) { d.firstName = QStringLiteral("Ada"); });
    home->refreshNow();
    // With a first name set, the card has moved on from the identity to the artworks, so the press
    // sends the works command. The refresh before it brings the card up to date.
    click(QStringLiteral("studio.dashboard.nextAction.button"));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.first().toString(), QStringLiteral("selectTab:works"));
}

TEST_F(DashboardTest, ColumnWidthFollowsTheWindowAndStaysLeading)
{
    openHome(false, {600, 700});
    // In a narrow window the column follows the width, less 32: 600 gives 568.
    EXPECT_EQ(find(QStringLiteral("studio.dashboard"))->width(), 568);
    home->resize(1400, 800);
    settle();
    QWidget* column = find(QStringLiteral("studio.dashboard"));
    // At 1400 the same rule would give 1368, but the column stops at 960. It stays at the leading
    // edge, x 0, and is not centred in the space left over.
    EXPECT_EQ(column->width(), 960);
    EXPECT_EQ(column->x(), 0);
}

// Writing the text the snapshot already holds must stay silent, while a real change gives exactly
// one notice.
TEST_F(DashboardTest, ModelNoticesOnlyChangedSnapshots)
{
    HomeViewModel model(*store);
    int notices = 0;
    QObject::connect(&model, &HomeViewModel::objectWillChange, [&] { ++notices; });
    store->setBiography(store->snapshot().biography);
    EXPECT_EQ(notices, 0);
    store->setBiography(QStringLiteral("New"));
    EXPECT_EQ(notices, 1);
}

TEST_F(DashboardTest, PendingImportOpensThePickerOnceAndReportsUnreadableFiles)
{
    OneFileDialogs dialogs;
    // The dialogs are set for the whole process and this object is local, so the last line of the
    // test has to take them out again.
    FileDialogs::setCurrent(&dialogs);
    QTemporaryDir dir;
    // The folder exists but the file does not, so the import starts and then fails to read it.
    dialogs.answer = dir.filePath(QStringLiteral("missing.quorvane"));
    // The request is set before the home screen opens, so it is already waiting when the screen
    // first appears.
    probe(*store).setPendingProjectImportRequest(true);
    openHome();
    EXPECT_EQ(dialogs.opened, 0);
    // The picker does not open together with the screen but after a short delay in interface time,
    // which the test moves forward by hand.
    interfaceTime::advance(260);
    EXPECT_EQ(dialogs.opened, 1);
    const QString expected = localizedString(QStringLiteral("error.import_invalid_project"), QStringLiteral("en"));
    // The result of the wait is not used: after a timeout the comparison below fails and prints
    // the message that was actually there.
    QTest::qWaitFor([&] { return store->lastErrorMessage() == expected; }, 10000);
    EXPECT_EQ(store->lastErrorMessage(), expected);
    // Showing the screen again and letting the same delay pass repeats what opened the picker the
    // first time.
    home->hide();
    home->show();
    interfaceTime::advance(260);
    EXPECT_EQ(dialogs.opened, 1);  // the request was taken
    FileDialogs::setCurrent(nullptr);
}

TEST_F(DashboardTest, TopBarAndFlowFlag)
{
    openHome();
    EXPECT_NE(find(QStringLiteral("content.baseline.studio")), nullptr);
    // The flag needs both the open picker and a visible screen. Hiding the screen clears it, and
    // showing it again sets it without the picker being opened a second time.
    home->openDetailsSectionPicker();
    EXPECT_TRUE(store->isStudioProfileFlowActive());
    home->hide();
    EXPECT_FALSE(store->isStudioProfileFlowActive());
    home->show();
    settle();
    EXPECT_TRUE(store->isStudioProfileFlowActive());
}

}  // namespace
}  // namespace quorvane::test
