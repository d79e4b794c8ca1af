// The window's panels as a keyboard and screen-reader user meets them: focus, Tab, Escape,
// what they hide; the toasts above them; screens that come back as they start; teardown.

#include "ShellTestSupport.h"

#include "store/StoreTestSupport.h"
#include "ui/cv/CVEditorView.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/home/HomeView.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/Toast.h"
#include "ui/works/WorksView.h"
#include "webcv/WebCVTestFiles.h"
#include "workspace/DesktopInspectorPanel.h"
#include "workspace/WorkspacePresenter.h"

#include <QAccessible>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <functional>

namespace quorvane::test {
namespace {

class PanelKeyboardTest : public ShellTest {
protected:
    WorkspacePresenter* presenter() { return root().findChild<WorkspacePresenter*>(); }
    AppToastBanner* toast() { return root().findChild<AppToastBanner*>(QString(), Qt::FindDirectChildrenOnly); }
    static QWidget* focus() { return QApplication::focusWidget(); }
    // Presses `key` where the keyboard is, as a person would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = focus() ? focus() : window.get();
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    static bool isInside(const QWidget* outer, const QWidget* w) { return w && (w == outer || outer->isAncestorOf(w)); }
    static bool hiddenFromScreenReaders(QWidget* w)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a->state().invisible && a->childCount() == 0;
    }
    // The widget on top at the centre of `w`, as the mouse would find it.
    QWidget* onTopAt(QWidget* w) { return root().childAt(w->mapTo(&root(), w->rect().center())); }
};

// Every panel and sheet: it takes the focus, Tab and Backtab stay inside it, nothing it covers
// can take the focus or be heard by a screen reader, Escape from wherever the focus went
// closes it, and the focus goes back to where it was.
TEST_F(PanelKeyboardTest, EveryPanelHoldsTheKeyboardAndHidesWhatItCovers)
{
    struct Case {
        const char* name;
        TabKey tab;
        std::function<void()> open;
        std::function<bool()> isOpen;
        int controls;  // at least this many reached by Tab
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const Case cases[] = {
        {"settings", TabKey::studio, [&] { root().state().setOpen(InsetPanel::settings, true); },
         [&] { return root().state().isOpen(InsetPanel::settings); }, 2},
        {"export sheet", TabKey::works, [&] { center.post(notification::openPortfolioExportSheet); },
         [&] { return root().state().isOpen(InsetPanel::portfolioExport); }, 2},
        {"section titles", TabKey::bio,
         [&] { center.post(notification::openTitleCustomizationPanel, QVariant::fromValue(SaveSection::bio)); },
         [&] { return root().state().titleCustomizationSection().has_value(); }, 2},
        // No artworks in other projects: only Cancel.
        {"artworks of other projects", TabKey::works, [&] { center.post(notification::openVaultArtworkPanel); },
         [&] { return root().state().isOpen(InsetPanel::vaultArtworks); }, 1},
        {"backup reminder", TabKey::studio,
         [&] {
             store().setActiveBackupReminderLevel(BackupReminderLevel::soft);
             store().setShowBackupReminderSheet(true);
         },
         [&] { return store().showBackupReminderSheet(); }, 2},
        {"CV add dialog", TabKey::cv, [&] { store().setCvAddDialogMode(CVAddDialogMode::choices); },
         [&] { return store().cvAddDialogMode().has_value(); }, 2},
    };
    auto* covered = find(QStringLiteral("sidebar.cv"));
    ASSERT_NE(covered, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root().selectTab(c.tab);
        settle();
        covered->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focus(), covered);
        c.open();
        settle();
        ASSERT_TRUE(c.isOpen());
        // The vault panel opens once the library has been read off the interface thread.
        ASSERT_TRUE(waitUntil([&] { return overlay().topPanel() != nullptr; }));
        settle();
        QWidget* panel = overlay().topPanel();
        EXPECT_TRUE(isInside(panel, focus()));
        EXPECT_TRUE(hiddenFromScreenReaders(root().workspaceArea()));
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(panel)->state().invisible);

        QSet<QWidget*> reached;
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab, i % 4 == 3 ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_TRUE(isInside(panel, focus())) << "press " << i << ": "
                                                   << (focus() ? focus()->objectName().toStdString() : "none");
            reached.insert(focus());
        }
        EXPECT_GE(reached.size(), c.controls);  // Tab moves round the panel's controls
        // A covered control asking for the focus does not get it.
        covered->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(isInside(panel, focus()));

        press(Qt::Key_Escape);
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(overlay().layerCount(), 0);
        EXPECT_EQ(focus(), covered);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(root().workspaceArea())->state().invisible);
    }
}

// Every sheet and panel shown and closed: none keeps the focus once hidden, nor takes it
// back at the next change of the project, so the editor clicked next gets every key.
TEST_F(PanelKeyboardTest, NoClosedPanelHoldsOrTakesBackTheFocus)
{
    const QString cvFile = dir.filePath(QStringLiteral("my-cv.json"));
    {
        QFile file(cvFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(webCVFile(QStringLiteral(R"({"firstName":"Anna"})")));
    }
    ScriptedFileDialogs dialogs;
    const auto until = [&](const std::function<bool()>& done) {
        return waitUntil([&] {
            settle();
            return done();
        });
    };
    const auto openWebCVImport = [&] {
        ASSERT_TRUE(until([&] {
            QWidget* action = shown(QStringLiteral("cv.import.action"));
            return action && action->isEnabled();
        }));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.action")));
        ASSERT_TRUE(until([&] { return !dialogs.open.isEmpty(); }));
        dialogs.answer(cvFile);
        ASSERT_TRUE(until([&] { return shown(QStringLiteral("cv.import.identity.replace")) != nullptr; }));
    };
    const auto escape = [&] { press(Qt::Key_Escape); };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    struct Case {
        const char* name;
        TabKey tab;
        std::function<void()> open;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"web CV import, Cancel", TabKey::cv, openWebCVImport, [&] { clickShown(QStringLiteral("cv.import.cancel")); }},
        {"web CV import, Escape", TabKey::cv, openWebCVImport, escape},
        {"web CV import, another tab", TabKey::cv, openWebCVImport, [&] { click(QStringLiteral("sidebar.bio")); }},
        {"CV entry wizard", TabKey::cv,
         [&] {
             window->findChild<CVEditorView*>()->openAddEntryWizard(CVSectionKey::collections);
             ASSERT_TRUE(until([&] { return shown(QStringLiteral("wizard.field.collectionName")) != nullptr; }));
         },
         [&] { clickShown(QStringLiteral("wizard.close")); }},
        {"settings", TabKey::studio, [&] { root().state().setOpen(InsetPanel::settings, true); }, escape},
        {"export sheet", TabKey::works, [&] { center.post(notification::openPortfolioExportSheet); }, escape},
        {"section titles", TabKey::bio,
         [&] { center.post(notification::openTitleCustomizationPanel, QVariant::fromValue(SaveSection::bio)); }, escape},
        {"artworks of other projects", TabKey::works,
         [&] {
             center.post(notification::openVaultArtworkPanel);
             ASSERT_TRUE(until([&] { return overlay().topPanel() != nullptr; }));
         },
         escape},
        {"backup reminder", TabKey::studio,
         [&] {
             store().setActiveBackupReminderLevel(BackupReminderLevel::soft);
             store().setShowBackupReminderSheet(true);
         },
         escape},
        {"CV add dialog", TabKey::cv, [&] { store().setCvAddDialogMode(CVAddDialogMode::choices); }, escape},
    };
    const QString typed = QStringLiteral("Xyz abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().setBiography(QString());
        root().selectTab(c.tab);
        settle();
        ASSERT_NO_FATAL_FAILURE(c.open());
        settle();
        ASSERT_NE(focus(), nullptr);
        EXPECT_TRUE(focus()->isVisible());
        ASSERT_NO_FATAL_FAILURE(c.close());
        settle();
        EXPECT_TRUE(!focus() || focus()->isVisible()) << focus()->objectName().toStdString();

        // An empty biography clicked and typed into: its first key makes a new text.
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("sidebar.bio")));
        auto* editor = find<QPlainTextEdit>(QStringLiteral("textDocument.editor.bio"));
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        settle();
        for (const QChar ch : typed) {
            QTest::keyClick(focus() ? focus() : window.get(), ch.toLatin1());
            settle();
        }
        EXPECT_EQ(focus(), editor) << (focus() ? focus()->objectName().toStdString() : "none");
        EXPECT_EQ(store().snapshot().biography, typed);

        // Back on the CV from the editor, the keyboard lands on nothing hidden.
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("sidebar.cv")));
        EXPECT_TRUE(!focus() || focus()->isVisible()) << focus()->objectName().toStdString();
    }
}

// The biography's reuse picker, reached by its "+" menu: Escape closes it with the focus on
// the sheet itself, on Cancel and on a row, reuses nothing and hands the keyboard back to "+".
TEST_F(PanelKeyboardTest, EscapeClosesTheReusePickerFromAnywhereInside)
{
    const QString alpha = store().project().id;
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    store().setBiography(QStringLiteral("Beta's words"));
    ASSERT_TRUE(waitForSavesToSettle(store()));
    ASSERT_NO_FATAL_FAILURE(open(alpha));
    store().setBiography(QStringLiteral("Alpha's words"));
    click(QStringLiteral("sidebar.bio"));
    const QString plus = shown(QStringLiteral("toolbar.newDocument")) ? QStringLiteral("toolbar.newDocument")
                                                                       : QStringLiteral("toolbar.newDocumentCompact");
    const auto picker = [&] { return find<ReusableTextPickerSheet>(QStringLiteral("textDocument.reusePicker")); };
    const struct {
        const char* name;
        std::function<QWidget*(ReusableTextPickerSheet*)> focused;
    } places[] = {
        {"the sheet", [](ReusableTextPickerSheet* sheet) { return sheet; }},
        {"Cancel", [](ReusableTextPickerSheet* sheet) { return sheet->cancelButton(); }},
        {"a row", [](ReusableTextPickerSheet* sheet) { return sheet->rows().first(); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        ASSERT_NE(shown(plus), nullptr);
        shown(plus)->setFocus(Qt::TabFocusReason);  // as if reached by Tab
        press(Qt::Key_Space);
        ASSERT_NE(find(QStringLiteral("textDocument.addMenu.bio")), nullptr);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("textDocument.addMenu.reuse")));
        ASSERT_NE(picker(), nullptr);
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return picker()->rows().size() == 1;
        }));
        place.focused(picker())->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Escape);
        EXPECT_EQ(picker(), nullptr);
        EXPECT_EQ(overlay().layerCount(), 0);
        EXPECT_EQ(focus(), shown(plus)) << (focus() ? focus()->objectName().toStdString() : "none");
        EXPECT_EQ(store().snapshot().biography, QStringLiteral("Alpha's words"));
        if (picker())  // the next place starts without it
            picker()->cancelButton()->click();
        settle();
    }
}

// A sheet over a sheet: only the topmost one is heard and holds the keyboard; closing it
// gives the keyboard to the one below.
TEST_F(PanelKeyboardTest, OnlyTheTopmostOfTwoPanelsIsHeardAndHoldsTheKeyboard)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(notification::openPortfolioExportSheet);
    settle();
    QWidget* sheet = presenter()->insetPanel(QStringLiteral("overlay.exportSheet"));
    ASSERT_NE(sheet, nullptr);
    center.post(notification::openTitleCustomizationPanel, QVariant::fromValue(SaveSection::bio));
    settle();
    QWidget* titles = presenter()->insetPanel(QStringLiteral("overlay.titlePanel"));
    ASSERT_NE(titles, nullptr);
    EXPECT_TRUE(isInside(titles, focus()));
    EXPECT_TRUE(hiddenFromScreenReaders(sheet->parentWidget()));
    // The settings panel, opened last, comes above both and takes the keyboard; closed, it
    // hands it back.
    root().state().setOpen(InsetPanel::settings, true);
    settle();
    QWidget* settings = presenter()->insetPanel(QStringLiteral("overlay.settingsPanel"));
    EXPECT_TRUE(isInside(settings, focus()));
    EXPECT_FALSE(hiddenFromScreenReaders(settings->parentWidget()));
    EXPECT_TRUE(hiddenFromScreenReaders(titles->parentWidget()));
    root().state().setOpen(InsetPanel::settings, false);
    settle();
    EXPECT_TRUE(isInside(titles, focus()));

    press(Qt::Key_Escape);
    EXPECT_FALSE(root().state().titleCustomizationSection().has_value());
    EXPECT_TRUE(root().state().isOpen(InsetPanel::portfolioExport));
    EXPECT_TRUE(isInside(sheet, focus()));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sheet->parentWidget())->state().invisible);
    press(Qt::Key_Escape);
    EXPECT_FALSE(root().state().isOpen(InsetPanel::portfolioExport));
}

// A toast stays above every panel, the one before the panel opened and the one raised
// inside it; Escape goes to what is on top: the toast, then the panel.
TEST_F(PanelKeyboardTest, ToastsStayAbovePanelsAndTakeTheFirstEscape)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"settings", [&] { root().state().setOpen(InsetPanel::settings, true); }, [&] { return root().state().isOpen(InsetPanel::settings); }},
        {"backup reminder",
         [&] {
             store().setActiveBackupReminderLevel(BackupReminderLevel::soft);
             store().setShowBackupReminderSheet(true);
         },
         [&] { return store().showBackupReminderSheet(); }},
        {"section titles",
         [&] {
             NotificationCenter::defaultCenter().post(notification::openTitleCustomizationPanel,
                                                      QVariant::fromValue(SaveSection::bio));
         },
         [&] { return root().state().titleCustomizationSection().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool raisedInside : {false, true}) {
            SCOPED_TRACE(raisedInside ? "raised inside the panel" : "raised before the panel");
            store().showErrorToast(QStringLiteral("error.import_invalid_project"));
            settle();
            c.open();
            settle();
            ASSERT_TRUE(c.isOpen());
            if (raisedInside) {
                store().showErrorToast(QStringLiteral("error.import_invalid_project"));
                settle();
            }
            ASSERT_NE(toast(), nullptr);
            ASSERT_TRUE(toast()->isVisible());
            EXPECT_TRUE(isInside(toast(), onTopAt(toast())));
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(toast())->state().invisible);

            press(Qt::Key_Escape);
            EXPECT_FALSE(store().errorToast().has_value());
            EXPECT_TRUE(c.isOpen());
            press(Qt::Key_Escape);
            EXPECT_FALSE(c.isOpen());
        }
    }
}

// The preview's window-wide Escape does not reach past a dialog above it.
TEST_F(PanelKeyboardTest, EscapeClosesTheDialogAboveThePreviewFirst)
{
    root().selectTab(TabKey::cv);
    root().openTabPreview(TabKey::cv);
    settle();
    store().setCvAddDialogMode(CVAddDialogMode::choices);
    settle();
    ASSERT_NE(presenter()->cvAddDialog(), nullptr);
    ASSERT_NE(presenter()->previewOverlay(), nullptr);
    EXPECT_TRUE(isInside(presenter()->cvAddDialog(), focus()));

    press(Qt::Key_Escape);
    EXPECT_FALSE(store().cvAddDialogMode().has_value());
    EXPECT_TRUE(root().state().showInspectorPreviewOverlay());
    EXPECT_TRUE(isInside(presenter()->previewOverlay(), focus()));
    press(Qt::Key_Escape);
    EXPECT_FALSE(root().state().showInspectorPreviewOverlay());
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !store().isPdfRendering();
    }));
}

// The "Delete all data" question ends by any road, and each road answers it: it is asked
// again the next time, and nothing is deleted.
TEST_F(PanelKeyboardTest, ADeleteQuestionClosedWithoutAButtonIsAnsweredNo)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> end;
    };
    const Case cases[] = {
        {"the window's close button or Alt+F4", [](QMessageBox* box) { box->close(); }},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root().state().setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData);
        settle();
        QMessageBox* alert = presenter()->destructiveAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        c.end(alert);
        settle();
        EXPECT_EQ(presenter()->destructiveAlert(), nullptr);
        EXPECT_FALSE(root().state().settingsDestructiveConfirmation().has_value());
        advance(RootTabView::destructiveStepDelayMs);
        EXPECT_EQ(presenter()->destructiveAlert(), nullptr);
    }
    // Asked again, and nothing was deleted on the way.
    NotificationCenter::defaultCenter().post(notification::appCommand, QStringLiteral("settingsDeleteData"));
    settle();
    ASSERT_NE(presenter()->destructiveAlert(), nullptr);
    EXPECT_EQ(root().state().settingsDestructiveConfirmation(), SettingsDestructiveConfirmation::deleteData);
    EXPECT_FALSE(store().project().id.isEmpty());
}

// By the keyboard alone, the keyboard comes back where the artist was: to the CV tile whose
// wizard was saved with Return, to Delete after Escape on its question, and onto the first
// action of the project screen that New project in the project menu brings up.
TEST_F(PanelKeyboardTest, TheKeyboardComesBackWhereTheArtistWasAfterAWizardAQuestionOrNewProject)
{
    const auto until = [&](const std::function<bool()>& done) {
        return waitUntil([&] {
            settle();
            return done();
        });
    };
    const auto name = [](QWidget* w) { return w ? w->objectName().toStdString() : std::string("none"); };
    {
        SCOPED_TRACE("CV wizard saved with Return");
        click(QStringLiteral("sidebar.cv"));
        auto* cv = window->findChild<CVEditorView*>();
        cv->dismissEmptyState();
        settle();
        QWidget* tile = shown(QStringLiteral("cv.section.collections"));
        ASSERT_NE(tile, nullptr);
        tile->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        ASSERT_TRUE(cv->activeDesktopWizardPayload().has_value());
        for (const char* answer : {"Kunsthalle", "Bern", "Switzerland"}) {
            ASSERT_TRUE(until([&] { return focus() && cv->wizard() && cv->wizard()->isAncestorOf(focus()); }))
                << answer << " " << name(focus());
            QTest::keyClicks(focus(), QString::fromLatin1(answer));
            press(Qt::Key_Return);
        }
        ASSERT_TRUE(until([&] { return !cv->activeDesktopWizardPayload(); }));
        EXPECT_EQ(store().cvEntries(CVSectionKey::collections).size(), 1);
        EXPECT_EQ(focus(), tile) << name(focus());
    }
    {
        SCOPED_TRACE("Escape on the Delete project question");
        click(QStringLiteral("sidebar.studio"));
        QWidget* remove = shown(QStringLiteral("studio.inspector.delete"));
        ASSERT_NE(remove, nullptr);
        remove->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        auto* inspector = find<DesktopInspectorPanel>(QStringLiteral("workspace.inspector"));
        ASSERT_TRUE(until([&] { return inspector->deleteConfirmation() && inspector->deleteConfirmation()->isVisible(); }));
        press(Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return !inspector->deleteConfirmation(); }));
        EXPECT_FALSE(store().project().id.isEmpty());
        EXPECT_EQ(focus(), remove) << name(focus());
    }
    {
        SCOPED_TRACE("New project from the project menu");
        QWidget* menu = shown(QStringLiteral("toolbar.projectMenu"));
        ASSERT_NE(menu, nullptr);
        menu->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        ASSERT_TRUE(until([&] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        ASSERT_TRUE(until([&] { return store().isProjectShellActive(); }));
        settle();
        EXPECT_EQ(focus(), shown(QStringLiteral("projectShell.newProject"))) << name(focus());
        // The screen made again (in another interface language): the keyboard stays on its
        // action.
        store().setUiLanguage(QStringLiteral("fr"));
        settle();
        EXPECT_EQ(focus(), shown(QStringLiteral("projectShell.newProject"))) << name(focus());
    }
}

// Leaving a tab and coming back shows its screen as it starts: the studio's dashboard
// instead of an open profile section, the works grid out of its selection mode.
TEST_F(PanelKeyboardTest, ATabComesBackInItsInitialState)
{
    auto* home = find<HomeView>(QStringLiteral("screen.studio"));
    ASSERT_NE(home, nullptr);
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::contact);
    settle();
    ASSERT_EQ(home->desktopProfileSection(), ProfileSection::contact);
    click(QStringLiteral("sidebar.works"));
    click(QStringLiteral("sidebar.studio"));
    EXPECT_FALSE(home->showDetailsSectionPicker());
    EXPECT_FALSE(home->desktopProfileSection().has_value());
    EXPECT_FALSE(store().isStudioProfileFlowActive());

    click(QStringLiteral("sidebar.works"));
    auto* works = find<WorksView>(QStringLiteral("screen.works"));
    ASSERT_NE(works, nullptr);
    works->enterSelectionMode();
    ASSERT_TRUE(works->isSelectionModeActive());
    click(QStringLiteral("sidebar.bio"));
    click(QStringLiteral("sidebar.works"));
    EXPECT_FALSE(works->isSelectionModeActive());
}

// Closing the window with the profile flow open tears it down without building anything.
TEST_F(PanelKeyboardTest, ClosingTheWindowWithTheProfileFlowOpenBuildsNothing)
{
    auto* home = find<HomeView>(QStringLiteral("screen.studio"));
    ASSERT_NE(home, nullptr);
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::identity);
    settle();
    ASSERT_TRUE(store().isStudioProfileFlowActive());

    struct ChildCounter : QObject {
        int added = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ChildAdded)
                ++added;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    window.reset();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.added, 0);
}

}  // namespace
}  // namespace quorvane::test
