// The toolbar, the sidebar with its update card, and the inspector's project section.

#include "ShellTestSupport.h"

#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreTestSupport.h"
#include "ui/kit/Kit.h"
#include "workspace/AppEntry.h"
#include "workspace/DesktopInspectorPanel.h"
#include "workspace/ShellDates.h"
#include "workspace/WorkspaceSidebarView.h"

#include "ui/kit/PopoverSelectors.h"
#include "workspace/WorkspaceToolbar.h"

#include <QAccessible>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace quorvane {

// A plug-in object the test controls.
class FakeShellUpdatePlugin : public QObject, public QuorvaneUpdriftAdapterPlugin {
    Q_OBJECT
    Q_INTERFACES(quorvane::QuorvaneUpdriftAdapterPlugin)
public:
    // As built, the fake has no update to offer and allows a check, so the card stays hidden until
    // a test sets the availability to 1.
    bool canCheck = true;
    qint64 availability = 0;
    int checks = 0;
    // Changing a field sends no signal, so a test calls this afterwards to have the new values
    // read.
    std::function<void()> block;

    bool isUpdaterControllerInitialized() const override { return true; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return true; }
    bool allowsAutomaticUpdates() const override { return false; }
    qint64 updateAvailability() const override { return availability; }
    bool isUpdateSessionInProgress() const override { return false; }
    std::function<void()> updateStateDidChange() const override { return block; }
    void setUpdateStateDidChange(std::function<void()> b) override { block = std::move(b); }
    // Counted, so that the update card's test can tell how often its button asked for a check.
    void checkForUpdates() override { ++checks; }
};

namespace test {
namespace {

using ChromeTest = ShellTest;

// --- Menu bar

// Its overflow arrow is the kit's chevron, drawn when shown: Fusion's own is a picture read
// through the image plug-ins, every one of them, while the menu bar is made.
TEST(MenuBarLook, TheOverflowArrowIsTheKitChevronAndOpensNoImagePlugin)
{
    const QFont font = QApplication::font();
    // configureAppearance() changes the style and font of the whole application, which later tests
    // share. The guard also runs when an ASSERT leaves the test early. It creates a new Fusion
    // style because setStyle() disposes of the one it replaces, so an old pointer could not be put
    // back.
    const auto restore = qScopeGuard([&] {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(font);
    });
    // Linux lists the files mapped into the process here, and Qt's image plug-ins have
    // /imageformats/ in their path. One library usually takes several lines, so the number is good
    // for comparing before and after, not for counting plug-ins. An unreadable file gives -1,
    // which the ASSERT below turns into a failure instead of two equal counts.
    const auto imagePluginsMapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll().count("/imageformats/") : qsizetype(-1);
    };
    // This need not be zero, since earlier tests in the same process may already have loaded image
    // plug-ins.
    const qsizetype before = imagePluginsMapped();
    ASSERT_GE(before, 0);
    configureAppearance(*qApp);
    {
        // Made after configureAppearance(), so that the bar gets its arrow from the new style; the
        // count is taken while the bar still exists.
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"));
        bar.show();
        EXPECT_EQ(imagePluginsMapped(), before);
    }
    const QImage arrow =
        qApp->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    const QImage chevron = tintedIcon(QStringLiteral("chevron.right"), AppPalette::textPrimary(), 16).toImage();
    // QImage treats pictures of different formats as unequal, so both are brought to the same one
    // before their pixels are compared.
    EXPECT_EQ(arrow.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              chevron.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// --- Toolbar

TEST(WorkspaceToolbarForm, CompactOnWorksOrBelow900)
{
    struct Case {
        TabKey tab;
        int width;
        bool compact;
    };
    // The limit lies between 899 and 900 on the cv tab. At 1400 the studio tab is regular while
    // works is compact, so there the tab decides and not the width.
    const Case cases[] = {{TabKey::cv, 899, true},   {TabKey::cv, 900, false},     {TabKey::studio, 1400, false},
                          {TabKey::works, 1400, true}, {TabKey::bio, 500, true}};
    for (const Case& c : cases)
        EXPECT_EQ(WorkspaceToolbar::isCompactFor(c.tab, c.width), c.compact) << toRaw(c.tab).toStdString() << c.width;
}

TEST_F(ChromeTest, ToolbarFollowsTheStripWidthAndTheTab)
{
    auto* toolbar = find<WorkspaceToolbar>(QStringLiteral("toolbar.project"));
    ASSERT_NE(toolbar, nullptr);
    root().state().setDesktopInspectorPresented(false);
    root().selectTab(TabKey::cv);
    // Without the inspector the strip is the window less the sidebar.
    window->resize(214 + 899, 900);
    settle();
    // The sidebar takes 214 pixels, so the two window widths leave a strip of 899 and then 900,
    // one on each side of the limit. This check makes sure that the subtraction still holds before
    // the form is judged.
    EXPECT_EQ(toolbar->width(), 899);
    EXPECT_TRUE(toolbar->isCompact());
    EXPECT_EQ(toolbar->layout()->spacing(), 8);
    window->resize(214 + 900, 900);
    settle();
    EXPECT_FALSE(toolbar->isCompact());
    EXPECT_EQ(toolbar->layout()->spacing(), 12);
    // The window keeps its width of 1114, so the change of tab alone makes the toolbar compact.
    root().selectTab(TabKey::works);
    settle();
    EXPECT_TRUE(toolbar->isCompact());
    EXPECT_EQ(find(QStringLiteral("toolbar.contextualGroup"))->layout()->spacing(), 8);
}

// Every shown item of the toolbar gets at least its size hint, inside the strip, none over another.
TEST_F(ChromeTest, NoToolbarItemIsCutAtNarrowWidthsInAnyLanguage)
{
    auto* toolbar = find<WorkspaceToolbar>(QStringLiteral("toolbar.project"));
    ASSERT_NE(toolbar, nullptr);
    // Each of the three tabs visited gets content, because the new-document button is hidden
    // without it and would then take no room in the row.
    store().setBiography(QStringLiteral("Born in Oslo."));
    store().setArtistStatement(QStringLiteral("Tides."));
    store().addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")}});
    // Makes the autosave badge eligible in all three sections, so that it takes its place in the
    // row as well.
    probe(store()).setAutosaveBadgePrimedSections({SaveSection::bio, SaveSection::statement, SaveSection::cv});
    root().state().setDesktopInspectorPresented(true);
    // Both forms of the new-document button are listed; hidden items are skipped below, so
    // whichever form is shown gets measured.
    const QStringList items = {"toolbar.autosave", "toolbar.projectMenu", "toolbar.newDocumentCompact",
                               "toolbar.newDocument", "toolbar.portfolioExport", "toolbar.inspectorToggle"};
    for (const char* language : {"en", "fr", "it", "de", "es"}) {
        store().setUiLanguage(QString::fromLatin1(language));
        for (TabKey tab : {TabKey::bio, TabKey::statement, TabKey::cv}) {
            root().selectTab(tab);
            // These are window widths. With the sidebar and the inspector open the strip is much
            // narrower, so its own width goes into the failure text too.
            for (int width : {1044, 1054, 1100, 1160}) {
                window->resize(width, 900);
                settle();
                const std::string where = std::string(language) + " " + toRaw(tab).toStdString() + " "
                                          + std::to_string(width) + " strip " + std::to_string(toolbar->width());
                // A missing badge would leave room to spare, and the checks below would pass
                // without testing the crowded row.
                ASSERT_TRUE(find(QStringLiteral("toolbar.autosave"))->isVisible()) << where;
                // Holds the boxes already seen in this layout. Comparing each new box with the
                // earlier ones covers each pair once.
                QList<QRect> placed;
                for (const QString& name : items) {
                    QWidget* item = find(name);
                    if (!item->isVisible())
                        continue;
                    // Items may sit inside groups, so their positions are mapped to the toolbar
                    // before they are compared. Neighbours may touch, as QRect::intersects() needs
                    // at least one shared pixel.
                    const QRect box(item->mapTo(toolbar, QPoint(0, 0)), item->size());
                    EXPECT_GE(item->width(), item->sizeHint().width()) << where << " " << name.toStdString();
                    EXPECT_TRUE(toolbar->rect().contains(box)) << where << " " << name.toStdString();
                    for (const QRect& other : placed)
                        EXPECT_FALSE(other.intersects(box)) << where << " " << name.toStdString();
                    placed.append(box);
                }
            }
        }
    }
    // With room the export button keeps its title.
    store().setUiLanguage(QStringLiteral("de"));
    root().state().setDesktopInspectorPresented(false);
    window->resize(1400, 900);
    settle();
    EXPECT_EQ(toolbar->squeeze(), WorkspaceToolbar::Squeeze::none);
    // A button reduced to its icon would be narrower than this text. The German title is measured
    // at size 15 in demi-bold, without the button's margins, so this is a lower limit.
    EXPECT_GE(find(QStringLiteral("toolbar.portfolioExport"))->width(),
              QFontMetrics(kitFont(15, QFont::DemiBold)).horizontalAdvance(QStringLiteral("Ihr Portfolio exportieren")));
}

TEST_F(ChromeTest, NewDocumentButtonOnlyOnceTheDocumentHasContent)
{
    auto* toolbar = find<WorkspaceToolbar>(QStringLiteral("toolbar.project"));
    root().state().setDesktopInspectorPresented(false);  // a strip wide enough for the regular form
    root().selectTab(TabKey::bio);
    settle();
    EXPECT_FALSE(find(QStringLiteral("toolbar.newDocument"))->isVisible());
    // Blanks and a line break do not count as content, so storing a text is not enough to bring up
    // the button.
    store().setBiography(QStringLiteral("  \n "));
    settle();
    EXPECT_FALSE(toolbar->currentDocumentHasContent());
    store().setBiography(QStringLiteral("Born in Oslo."));
    settle();
    ASSERT_TRUE(find(QStringLiteral("toolbar.newDocument"))->isVisible());
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("toolbar.newDocument"))->text(), QStringLiteral("New Biography"));
    int requests = 0;
    // On the biography tab the button sends this notification and the test counts it. On the cv
    // tab further down the same button opens a dialog through the store instead.
    NotificationCenter::defaultCenter().addObserver(notification::requestNewTextDocument, toolbar,
                                                    [&](const QVariant&) { ++requests; });
    click(QStringLiteral("toolbar.newDocument"));
    EXPECT_EQ(requests, 1);

    // A project statement alone is enough on the statement tab; the title stays the artist's.
    root().selectTab(TabKey::statement);
    store().updateProjectStatement(QStringLiteral("A series about tides."));
    settle();
    EXPECT_TRUE(find(QStringLiteral("toolbar.newDocument"))->isVisible());
    EXPECT_EQ(toolbar->newDocumentActionTitle(), QStringLiteral("New Artist Statement"));

    // On the cv tab: a CV entry makes it appear, and it opens the CV add dialog.
    root().selectTab(TabKey::cv);
    settle();
    // Content is judged for the current tab: the biography and the project statement stored above
    // do not count for the CV.
    EXPECT_FALSE(toolbar->currentDocumentHasContent());
    store().addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")},
                                                 {QStringLiteral("year"), QStringLiteral("2015")}});
    settle();
    click(QStringLiteral("toolbar.newDocument"));
    EXPECT_EQ(store().cvAddDialogMode(), CVAddDialogMode::choices);
    EXPECT_NE(find(QStringLiteral("overlay.cvAdd")), nullptr);
}

TEST_F(ChromeTest, ProjectMenuOffersOpeningOnlyWithAnotherProject)
{
    auto* toolbar = find<WorkspaceToolbar>(QStringLiteral("toolbar.project"));
    ASSERT_TRUE(refreshProjectList(store()));
    QList<PopoverActionItem> items = toolbar->projectMenuActions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, QStringLiteral("new-project"));
    EXPECT_TRUE(items[0].isEnabled);
    // The second item opens another project. With nothing but the current one in the list it is
    // still offered, but disabled.
    EXPECT_FALSE(items[1].isEnabled);

    // Kept before createProject(), which moves the store on to the new project; the first one is
    // then the project to go back to.
    const QString first = store().project().id;
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    ASSERT_TRUE(refreshProjectList(store()));
    settle();
    // The list fetched earlier is a copy with the old enabled flag, so it has to be asked for
    // again.
    items = toolbar->projectMenuActions();
    EXPECT_TRUE(items[1].isEnabled);
    items[1].action();
    settle();
    EXPECT_TRUE(root().state().showProjectOpenDialog());
    click(QStringLiteral("overlay.projectOpen.row.") + first);
    EXPECT_FALSE(root().state().showProjectOpenDialog());
    EXPECT_EQ(store().project().id, first);
}

TEST_F(ChromeTest, InspectorToggleFlipsTitleAndIsRemembered)
{
    auto* toggle = find<QAbstractButton>(QStringLiteral("toolbar.inspectorToggle"));
    ASSERT_NE(toggle, nullptr);
    // The inspector starts out shown. The name says what a press will do, not what the present
    // state is.
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Hide Inspector"));
    click(QStringLiteral("toolbar.inspectorToggle"));
    EXPECT_FALSE(root().state().isDesktopInspectorPresented());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Show Inspector"));
    // The choice is in the defaults right after the click, with no need to close the window first.
    EXPECT_EQ(store().defaults().boolValue(QStringLiteral("quorvane.desktopInspectorPresented")), false);
    click(QStringLiteral("toolbar.inspectorToggle"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Hide Inspector"));
}

// --- Sidebar

TEST_F(ChromeTest, StatementGroupSwitchesTheStatementAndClearsThePreview)
{
    auto* sidebar = find<WorkspaceSidebarView>(QStringLiteral("workspace.sidebar"));
    ASSERT_NE(sidebar, nullptr);
    // The rows for the two statements stay hidden until a click on the group's row expands it.
    EXPECT_FALSE(find(QStringLiteral("sidebar.statement.artist"))->isVisible());
    click(QStringLiteral("sidebar.statement"));
    EXPECT_TRUE(root().state().isStatementSidebarExpanded());
    EXPECT_TRUE(find(QStringLiteral("sidebar.statement.project"))->isVisible());

    // Planted so that there is something to clear: choosing the other statement must not leave the
    // earlier preview in place.
    probe(store()).setPdfPreviewData(QByteArrayLiteral("%PDF-old"));
    click(QStringLiteral("sidebar.statement.project"));
    EXPECT_EQ(root().state().selectedTab(), TabKey::statement);
    EXPECT_EQ(store().activeStatementSection(), SaveSection::projectStatement);
    EXPECT_FALSE(store().pdfPreviewData().has_value());
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("sidebar.statement.project"))->isChecked());
    EXPECT_EQ(sidebar->sidebarSelectionID(), QStringLiteral("statement.project"));

    // Collapsed, the group highlights nothing; the settings row opens the panel, not the tab.
    click(QStringLiteral("sidebar.statement"));
    EXPECT_FALSE(find(QStringLiteral("sidebar.statement.project"))->isVisible());
    click(QStringLiteral("sidebar.settings"));
    EXPECT_TRUE(root().state().isOpen(InsetPanel::settings));
    EXPECT_EQ(root().state().selectedTab(), TabKey::statement);
    EXPECT_NE(find(QStringLiteral("overlay.settingsPanel")), nullptr);
}

TEST_F(ChromeTest, SidebarHeaderShowsKindAndTitleWithFallback)
{
    // A title of blanks alone counts as empty, so the header falls back to a general word instead
    // of showing an empty line.
    store().setProjectTitle(QStringLiteral("   "));
    settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("sidebar.projectName"))->text(), QStringLiteral("Portfolio"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("sidebar.projectKind"))->accessibleName(),
              QStringLiteral("Project type: Portfolio"));
}

TEST_F(ChromeTest, UpdateCardOnlyWhileAnUpdateIsAvailable)
{
    auto* card = find<SidebarUpdateCard>(QStringLiteral("sidebar.updateCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isVisible());
    auto plugin = std::make_unique<FakeShellUpdatePlugin>();
    // Ownership moves to `updates` below, so this pointer is the test's way to go on changing the
    // fake.
    FakeShellUpdatePlugin* fake = plugin.get();
    // Set before attaching, so that the first state read already has an update that cannot be
    // checked for at the moment: the card shows, but its button is disabled.
    fake->availability = 1;
    fake->canCheck = false;
    updates.attachPlugin(std::move(plugin));
    settle();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("sidebar.update.message"))->text(), QStringLiteral("A new version is available"));
    EXPECT_FALSE(card->actionButton()->isEnabled());
    fake->canCheck = true;
    fake->block();
    settle();
    click(QStringLiteral("sidebar.update.action"));
    EXPECT_EQ(fake->checks, 1);
    // Of the values tried here, 1 alone shows the card. The first pass, with 2, takes it away, and
    // the rest must not bring it back.
    for (qint64 other : {2, 3, 4, 0}) {
        fake->availability = other;
        fake->block();
        settle();
        EXPECT_FALSE(card->isVisible()) << other;
    }
}

// --- Inspector

TEST(ShellDates, ProjectDatesInTheInterfaceLanguage)
{
    // At ten in the morning UTC it is May 1 in nearly every time zone, so the expected day hardly
    // depends on where the test runs.
    const Instant may1 = *Instant::fromIso8601(QStringLiteral("2024-05-01T10:00:00Z"));
    EXPECT_EQ(formattedProjectDate(may1, QStringLiteral("en")), QStringLiteral("May 1, 2024"));
    EXPECT_EQ(formattedProjectDate(may1, QStringLiteral("fr")), QStringLiteral("1 mai 2024"));
    EXPECT_EQ(formattedProjectDate(may1, QStringLiteral("de")), QStringLiteral("1. Mai 2024"));
    // The beginning is compared and what follows the date in the line is left open.
    EXPECT_TRUE(projectDateLine(may1, QStringLiteral("fr")).startsWith(QStringLiteral("1 mai 2024")));
}

TEST_F(ChromeTest, InspectorModesFollowTheTab)
{
    auto* panel = find<DesktopInspectorPanel>(QStringLiteral("workspace.inspector"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mode(), InspectorMode::studio);
    EXPECT_EQ(find<QLabel>(QStringLiteral("inspector.modeTitle"))->text(), QStringLiteral("Project"));
    root().selectTab(TabKey::works);
    // No settle() comes between the change of tab and this check, so the panel has to follow
    // within selectTab() itself.
    EXPECT_EQ(panel->mode(), InspectorMode::artwork);
    EXPECT_EQ(find<QLabel>(QStringLiteral("inspector.modeTitle"))->text(), QStringLiteral("Artwork"));
    root().selectTab(TabKey::bio);
    EXPECT_EQ(panel->mode(), InspectorMode::preview);
    root().selectTab(TabKey::settings);
    // The settings tab has nothing to show in the inspector; its title is hidden instead of
    // staying on the previous mode's.
    EXPECT_TRUE(panel->isBlank());
    EXPECT_FALSE(find(QStringLiteral("inspector.modeTitle"))->isVisible());
}

TEST_F(ChromeTest, TitleDraftCommitsOnReturnFocusLossAndHide)
{
    auto* field = find<QLineEdit>(QStringLiteral("studio.inspector.portfolioTitle"));
    ASSERT_NE(field, nullptr);
    auto* panel = find<DesktopInspectorPanel>(QStringLiteral("workspace.inspector"));
    // Replaces the whole text key by key, so every character passes through the field's handling
    // of edits. The focus stays in the field, so the draft is still open on return.
    const auto type = [&](const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        settle();
    };
    // Every keystroke stores the cleaned title; the field keeps what was typed.
    type(QStringLiteral("  Tides  "));
    EXPECT_EQ(store().project().projectTitle, QStringLiteral("Tides"));
    EXPECT_EQ(field->text(), QStringLiteral("  Tides  "));
    // Dirty here means that the field still shows the typed text, not that something is unsaved:
    // the store already has the cleaned title.
    EXPECT_TRUE(panel->inspectorTitleDraft().isDirty);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Tides"));
    EXPECT_FALSE(panel->inspectorTitleDraft().isDirty);

    // Focus loss.
    type(QStringLiteral(" Salt "));
    // The duplicate button just serves as another place for the focus; it is not pressed.
    find(QStringLiteral("studio.inspector.duplicate"))->setFocus();
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Salt"));
    EXPECT_FALSE(panel->inspectorTitleDraft().isDirty);

    // Hiding the inspector.
    type(QStringLiteral("Ebb "));
    // Neither Return nor a move of the focus comes first, so hiding the panel has to close the
    // draft by itself. The blank after "Ebb" is then gone from the draft, and from the field when
    // it is shown again.
    root().state().setDesktopInspectorPresented(false);
    settle();
    EXPECT_FALSE(panel->inspectorTitleDraft().isDirty);
    EXPECT_EQ(panel->inspectorTitleDraft().text, QStringLiteral("Ebb"));
    root().state().setDesktopInspectorPresented(true);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Ebb"));
}

// Typed with entities, the title and the name keep what they decode to through later edits:
// only what each edit typed is cleaned.
TEST_F(ChromeTest, TitleAndNameCleanOnlyWhatEachEditTyped)
{
    auto* title = find<QLineEdit>(QStringLiteral("studio.inspector.portfolioTitle"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    // Cleaning decodes the entities, so "&amp;" becomes "&" and "&lt;b&gt;" becomes "<b>". If the
    // whole result were cleaned again on a later edit, the decoded <b> could be taken for markup
    // and lost.
    QTest::keyClicks(title, QStringLiteral("Tom &amp; Jerry &lt;b&gt;"));
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_EQ(title->text(), QStringLiteral("Tom & Jerry <b>"));
    // The next edits add text at the end and at the start, so the decoded part lies untouched
    // between them and has to come through as it is.
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" 2"));
    QTest::keyClick(title, Qt::Key_Home);
    QTest::keyClicks(title, QStringLiteral("The "));
    find(QStringLiteral("studio.inspector.duplicate"))->setFocus();
    settle();
    EXPECT_EQ(title->text(), QStringLiteral("The Tom & Jerry <b> 2"));

    // A subdivision flag stays whole in the name.
    const QString flag = QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
    click(QStringLiteral("studio.inspector.rename"));
    auto* name = find<QLineEdit>(QStringLiteral("studio.inspector.nameField"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Glasgow &lt;i&gt;"));
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    // The second edit of the name starts from the stored "Glasgow <i>", whose decoded part has to
    // survive another commit.
    click(QStringLiteral("studio.inspector.rename"));
    QTest::keyClick(name, Qt::Key_End);
    // One key per character, as a keyboard that has them sends them.
    for (const uint scalar : (QStringLiteral(" ") + flag).toUcs4()) {
        // A scalar beyond U+FFFF takes two QChars, and both go out as the text of one key event.
        // The blank and the flag's seven scalars make eight events, so the flag reaches the field
        // in pieces that mean little on their own, and cleaning must not drop any of them.
        const char32_t c = scalar;
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(store().project().projectName, QStringLiteral("Glasgow <i> ") + flag);

    // The check below reads the database file, which could still hold an older state while saves
    // are under way.
    ASSERT_TRUE(waitForSavesToSettle(store()));
    // A second connection to the same file, so that the values come from the disk and not from the
    // store's memory.
    SQLiteSnapshotRepository reopened(
        std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
        booted.storage.mediaStore->directory());
    const Project stored = reopened.load(store().project().id).first;
    EXPECT_EQ(stored.projectTitle, QStringLiteral("The Tom & Jerry <b> 2"));
    EXPECT_EQ(stored.projectName, QStringLiteral("Glasgow <i> ") + flag);
}

TEST_F(ChromeTest, ProjectSectionRenamesDuplicatesAndAsksBeforeDeleting)
{
    auto* panel = find<DesktopInspectorPanel>(QStringLiteral("workspace.inspector"));
    click(QStringLiteral("studio.inspector.rename"));
    ASSERT_TRUE(panel->isEditingProjectName());
    auto* name = find<QLineEdit>(QStringLiteral("studio.inspector.nameField"));
    name->selectAll();
    // Blanks at the ends go and the run in the middle shrinks to one, so "  New   Name " is stored
    // as "New Name".
    QTest::keyClicks(name, QStringLiteral("  New   Name "));
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_FALSE(panel->isEditingProjectName());
    EXPECT_EQ(store().project().projectName, QStringLiteral("New Name"));

    // The pencil twice discards what was typed.
    click(QStringLiteral("studio.inspector.rename"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("studio.inspector.nameField")), QStringLiteral("zzz"));
    click(QStringLiteral("studio.inspector.rename"));
    EXPECT_EQ(store().project().projectName, QStringLiteral("New Name"));
    // The draft goes back as well, so the next rename does not begin with the discarded text.
    EXPECT_EQ(panel->projectNameDraft(), QStringLiteral("New Name"));

    ASSERT_TRUE(refreshProjectList(store()));
    const qsizetype before = store().projectSummaries().size();
    const QString current = store().project().id;
    click(QStringLiteral("studio.inspector.duplicate"));
    // The copy is made off the interface thread.
    EXPECT_TRUE(waitUntil([&] {
        // The list is read again on each poll; otherwise the count would stay at its old value
        // however long the wait.
        refreshProjectList(store());
        return store().projectSummaries().size() == before + 1;
    }));
    // Duplicating does not move on to the copy, so the delete below applies to the original.
    EXPECT_EQ(store().project().id, current);

    click(QStringLiteral("studio.inspector.delete"));
    QMessageBox* box = panel->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete this portfolio?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Are you sure you want to delete this portfolio? Other projects are not affected."));
    // The buttons are found by object name, so neither their wording nor their order matters.
    QTest::mouseClick(box->findChild<QAbstractButton*>(QStringLiteral("inspector.deleteProjectConfirm.cancel")),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(store().project().id, current);
    click(QStringLiteral("studio.inspector.delete"));
    // The box is asked for again, because the one from the cancelled round need not exist any
    // more.
    QTest::mouseClick(panel->deleteConfirmation()->findChild<QAbstractButton*>(
                          QStringLiteral("inspector.deleteProjectConfirm.delete")),
                      Qt::LeftButton);
    settle();
    ASSERT_TRUE(refreshProjectList(store()));
    // The copy added one project and the delete took one away, which gives the first count again.
    // The loop then makes sure that the original went and not the copy.
    EXPECT_EQ(store().projectSummaries().size(), before);
    for (const ProjectSummary& summary : store().projectSummaries())
        EXPECT_NE(summary.id, current);
}

// A name three lines long shows on two whole lines from under the caption, the second
// ending in an ellipsis, with the whole name in the tooltip and for screen readers; so
// after a change of language and of appearance.
TEST_F(ChromeTest, ALongProjectNameShowsTwoWholeLinesTheSecondElided)
{
    const QString longName = QStringLiteral("Retrospective of paintings and drawings made in Lisbon, Paris and Berlin "
                                            "between 2010 and 2024, with notes");
    click(QStringLiteral("studio.inspector.rename"));
    auto* field = find<QLineEdit>(QStringLiteral("studio.inspector.nameField"));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, longName);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(store().project().projectName, longName);

    QWidget* row = find(QStringLiteral("studio.inspector.project"));
    ASSERT_NE(row, nullptr);
    QLabel* caption = nullptr;
    QLabel* value = nullptr;
    // The label whose text is the whole name is the value, and the other is the caption. The value
    // therefore has to keep the full name in text() even though it draws less of it.
    for (QLabel* label : row->findChildren<QLabel*>())
        (label->text() == longName ? value : caption) = label;
    ASSERT_NE(value, nullptr);
    ASSERT_NE(caption, nullptr);

    // Runs once for each language and appearance on the same label. It settles first, so that the
    // change made just before is in place when things are measured; an ASSERT in here ends this
    // pass and not the whole test.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        settle();
        // The name needs three lines at this width.
        const QFontMetrics metrics(value->font());
        // If two lines were enough for the name, no ellipsis would be due and the checks below
        // would fail for the wrong reason.
        ASSERT_GT(metrics.horizontalAdvance(longName), 2 * value->width());
        // The label reports the lines it shows through this property; reading it by name spares
        // the test the label's own class.
        const QStringList lines = value->property("shownLines").toStringList();
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.at(1).endsWith(QChar(0x2026))) << lines.at(1).toStdString();
        // Joined by one blank and without the ellipsis, the two lines have to be a beginning of
        // the name, so no word may be dropped or repeated at the break.
        EXPECT_TRUE(longName.startsWith(lines.at(0) + QLatin1Char(' ') + lines.at(1).chopped(1)))
            << lines.join(QLatin1Char('|')).toStdString();
        // The tooltip shows the whole name as written.
        QHelpEvent help(QEvent::ToolTip, value->rect().center(), value->mapToGlobal(value->rect().center()));
        // Sent directly, so the test need not wait for the pointer to rest on the label.
        QApplication::sendEvent(value, &help);
        // The tooltip is compared by what a reader sees: escapes and tags are resolved before it
        // is set against the name.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), longName);
        QToolTip::hideText();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), longName);

        // What the window shows: the value starts under the caption, and its ink makes two
        // whole lines, neither cut by the label's edges.
        EXPECT_GE(value->mapTo(row, QPoint(0, 0)).y(), caption->mapTo(row, QPoint(0, caption->height())).y());
        // Taken from the window and not from the label, so that clipping by a parent or another
        // widget on top would show in the picture.
        const QImage shot = window->grab(QRect(value->mapTo(window.get(), QPoint(0, 0)), value->size())).toImage();
        // Read anew on each pass, since the card has another colour in the dark appearance.
        const QColor background = AppPalette::cardBackground();
        QList<std::pair<int, int>> bands;  // first and last row of each run of rows with ink
        for (int y = 0; y < shot.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < shot.width() && !ink; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A pixel is ink when its differences in red, green and blue from the background
                // add up to more than 60. On a background of 255, 255, 255 a pixel of 235, 235,
                // 235 gives exactly 60 and does not count, so faint edges of smoothed letters are
                // passed over.
                ink = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                          + std::abs(c.blue() - background.blue()) > 60;
            }
            // A row with ink opens a new band unless the row just above it had ink too, in which
            // case it extends the last one. Ink in rows 3 to 5 and 20 to 21 gives the bands {3, 5}
            // and {20, 21}.
            if (ink && (bands.isEmpty() || bands.last().second != y - 1))
                bands.append({y, y});
            else if (ink)
                bands.last().second = y;
        }
        // Two bands need at least one row without ink between the lines; lines that ran into each
        // other would make a single band.
        ASSERT_EQ(bands.size(), 2) << "lines of ink";
        // Ink in the very first or last row of the picture could mean a letter cut off by the
        // label's edge.
        EXPECT_GT(bands.first().first, 0);
        EXPECT_LT(bands.last().second, shot.height() - 1);
        // From the top of one band to the top of the next should be one line's height; a pixel
        // less is allowed.
        EXPECT_GE(bands.last().first - bands.first().first, metrics.lineSpacing() - 1);
    };
    check("English, light");
    store().setUiLanguage(QStringLiteral("fr"));
    check("French, light");
    store().setThemeMode(ThemeMode::dark);
    check("French, dark");
    // The colours come from static palette functions, so the light appearance is put back for the
    // tests that follow.
    store().setThemeMode(ThemeMode::light);
}

}  // namespace
}  // namespace test
}  // namespace quorvane

#include "ChromeTest.moc"
