// The text fields of the window with real keys: a tag the artist types is gone from the
// field at once, and once the field's commit is stored (Return, its pause, a move to the next
// field, Done) it shows exactly what the store holds, with its undo history, even while
// focused. Every state an undo or a redo brings back is one the field showed, and what an
// entity spelled or the store held stays text.

#include "ShellTestSupport.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreEditing.h"
#include "store/StoreTestSupport.h"
#include "transfer/QuorvaneTransferService.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/cv/CVEditorView.h"
#include "ui/cv/CVSections.h"
#include "ui/documents/PlatformTextEditor.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PdfTitleEditButton.h"
#include "ui/kit/Wizard.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace quorvane::test {
namespace {

// A field whose store caps its length: where it is, its limit, what the store keeps of it.
struct CappedField {
    const char* name;
    std::function<QWidget*()> open;  // focused
    // Counted in whole characters, the unit truncatedToGraphemes cuts by, not in UTF-16 code
    // units.
    qint64 limit;
    // Takes a project and a snapshot instead of asking the store, so one reader serves both the
    // live store and a copy loaded from the database.
    std::function<QString(const Project&, const StudioSnapshot&)> read;
    // The store must hold the new value when this returns, because expectCommittedAsKept reads it
    // on the next line. It may close the field.
    std::function<void(QWidget*)> commit;
    bool keptAsShown = true;  // a dimension is finalized as a number
    bool tidies = false;      // the store collapses runs of spaces and trims the ends
};

class TypedFieldsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The tests lean on this one artwork: artwork() takes the first image without checking for
        // an empty list, and openArtwork() looks its card up by the id "first".
        ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [](StudioSnapshot& s) {
            s.artworks.images.append(makeArtwork(QStringLiteral("first"), QStringLiteral("Alpha")));
        }));
        window->activateWindow();
        root().state().setDesktopInspectorPresented(true);
        settle();
    }

    // An ASSERT_ in here returns from this method and not from the test, so a caller that must
    // stop on a missing card wraps the call in ASSERT_NO_FATAL_FAILURE.
    void openArtwork()
    {
        root().selectTab(TabKey::works);
        settle();
        auto* works = find<WorksView>(QStringLiteral("screen.works"));
        ASSERT_NE(works, nullptr);
        // The grid is refreshed before the lookup so that the card for the stored artwork is there
        // to be found and clicked.
        works->refreshNow();
        settle();
        QWidget* card = works->grid()->card(QStringLiteral("first"));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        settle();
    }

    // Looked up again on each call, so it gives the artwork of whichever project is open at that
    // moment, a duplicate's included. The list must not be empty.
    const Artwork& artwork() { return store().snapshot().artworks.images.first(); }

    // What the database holds, read on a connection of its own.
    std::pair<Project, StudioSnapshot> reopened()
    {
        // Waiting comes first: a second connection sees what has been written to the database, and
        // a save still pending would make it read the value from before the last edit.
        EXPECT_TRUE(waitForSavesToSettle(store()));
        SQLiteSnapshotRepository repository(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
            booted.storage.mediaStore->directory());
        return repository.load(store().project().id);
    }

    // Each call builds new rows. Their closures hold `this`, so they are for use within the test
    // that asked for them.
    QList<CappedField> cappedFields();

    // Commits `field`: the store keeps `kept` (a dimension a number of it), the field shows
    // what was stored, and so does the database.
    void expectCommittedAsKept(const CappedField& f, const QPointer<QWidget>& field, const QString& kept);

    // ASSERT_ macros cannot be used in a function that returns a value, so a missing view is
    // recorded as a failure and handed back as null for the caller to test.
    CVEditorView* cvView()
    {
        root().selectTab(TabKey::cv);
        settle();
        auto* view = window->findChild<CVEditorView*>();
        EXPECT_NE(view, nullptr);
        return view;
    }
};

const CVSectionKey kWork = CVSectionKey::workExperiences;

QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    // A widget that is not a QLineEdit is taken to be a QPlainTextEdit without a check, so a new
    // kind of field needs a branch of its own above this line.
    return typedText(static_cast<QPlainTextEdit*>(field));
}

void TypedFieldsTest::expectCommittedAsKept(const CappedField& f, const QPointer<QWidget>& field, const QString& kept)
{
    // The commit runs before anything is read. From then on the store's value is the measure: the
    // field and the database are compared with it, not with `kept`.
    f.commit(field);
    const QString stored = f.read(store().project(), store().snapshot());
    // What a dimension's text turns into is not spelled out here, so `kept` is compared for the
    // other fields alone. The field, the store and the database must still agree on a dimension.
    if (f.keptAsShown) {
        EXPECT_EQ(stored, kept);
    }
    // The QPointer turns null when the widget is deleted, so a commit that closes the field skips
    // this check instead of reading a deleted widget. A field that was merely hidden is skipped
    // too.
    if (field && field->isVisible()) {
        EXPECT_EQ(textOf(field), stored);
    }
    const auto [project, snapshot] = reopened();
    EXPECT_EQ(f.read(project, snapshot), stored);
}

// Where a field takes a context menu and a drop: a text editor's viewport.
QWidget* surface(QWidget* field)
{
    // QPlainTextEdit is a scroll area, whose viewport receives the mouse, context menu and drag
    // events. A QLineEdit receives them itself.
    auto* editor = qobject_cast<QPlainTextEdit*>(field);
    return editor ? editor->viewport() : field;
}

// A point right after the field's last character.
QPoint endPoint(QWidget* field)
{
    if (auto* editor = qobject_cast<QPlainTextEdit*>(field)) {
        // This is a second cursor on the same document, so finding the end leaves the editor's own
        // caret and selection where they are. cursorRect answers in viewport coordinates, which is
        // what surface() needs.
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        return editor->cursorRect(end).center();
    }
    // Two pixels in from the right edge at half height: a click there lands behind a text that is
    // shorter than the field and puts the caret at its end.
    return {field->width() - 2, field->height() / 2};
}

// Four fields go through one table: replace the text by keys, see the tag gone, commit, then
// compare the store and the field with the expected text. The database is compared once, after the
// loop.
TEST_F(TypedFieldsTest, EachFieldShowsWhatItsCommitStored)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* field;
        QString keys;
        std::function<void(QLineEdit*)> commit;
        QString stored;
        std::function<QString(const Project&, const StudioSnapshot&)> read;
    };
    const auto studio = [this] {
        root().selectTab(TabKey::studio);
        settle();
    };
    const auto pressReturn = [this](QLineEdit* field) {
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    // Uses the editor's own debounce constant, so the wait follows along when that delay is
    // changed.
    const auto pause = [this](QLineEdit*) { advance(WorksInspectorArtworkEditor::metaCommitDebounceMs); };
    // Removing "<b>" from "Tom & Jerry <b> 2" leaves the space before it and the one after it. The
    // portfolio title is stored with one space, "Tom & Jerry 2", the artwork title with both, "Tom
    // & Jerry  2". The lone "&" starts no entity and stays.
    const Case cases[] = {
        {"portfolio title", studio, "studio.inspector.portfolioTitle", QStringLiteral("Tom & Jerry <b> 2"), pressReturn,
         QStringLiteral("Tom & Jerry 2"), [](const Project& p, const StudioSnapshot&) { return p.projectTitle; }},
        {"project name",
         [&] {
             // The name field is looked up after this click, because renaming has to be started
             // before there is a field to type into.
             studio();
             click(QStringLiteral("studio.inspector.rename"));
         },
         "studio.inspector.nameField", QStringLiteral("Ann <i>B</i> Lee"), pressReturn, QStringLiteral("Ann B Lee"),
         [](const Project& p, const StudioSnapshot&) { return p.projectName; }},
        // The artwork keeps its spaces as typed; the field its focus through the pause.
        {"artwork title", [this] { openArtwork(); }, "title", QStringLiteral("Tom & Jerry <b> 2"), pause,
         QStringLiteral("Tom & Jerry  2"),
         [](const Project&, const StudioSnapshot& s) { return s.artworks.images.value(0).title; }},
        {"artwork medium", [this] { openArtwork(); }, "medium", QStringLiteral("Oil <i>on</i> canvas"),
         [&](QLineEdit* field) {
             // Tab moves the focus on and the pause then lets the debounce run out, so the commit
             // is done whichever of the two brings it about.
             QTest::keyClick(field, Qt::Key_Tab);
             pause(field);
         },
         QStringLiteral("Oil on canvas"),
         [](const Project&, const StudioSnapshot& s) { return s.artworks.images.value(0).medium; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        auto* field = find<QLineEdit>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        // Selecting the whole text first makes the typed keys replace the old value. Without it
        // they would be added to it, and the expected text would not match.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.keys);
        settle();
        // Checked before the commit, so it is the field that must have removed the tag while
        // typing, not the store on saving.
        EXPECT_FALSE(field->text().contains(QLatin1Char('<'))) << field->text().toStdString();
        c.commit(field);
        EXPECT_EQ(c.read(store().project(), store().snapshot()), c.stored);
        EXPECT_EQ(field->text(), c.stored);
        // The stored text has to reach the field as an edit that keeps the history.
        // QLineEdit::setText clears the undo stack, and after it this would be false.
        EXPECT_TRUE(field->isUndoAvailable());
    }

    // One load at the end is enough, because the four rows write four different values and none
    // overwrites another's. The local `reopened` hides the fixture's method of that name for the
    // rest of the test.
    ASSERT_TRUE(waitForSavesToSettle(store()));
    SQLiteSnapshotRepository reopened(
        std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
        booted.storage.mediaStore->directory());
    const auto [project, snapshot] = reopened.load(store().project().id);
    for (const Case& c : cases)
        EXPECT_EQ(c.read(project, snapshot), c.stored) << c.name;
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

// What the artist does in a field, and what the field shows after it (unchecked when null).
struct Step {
    enum What { keys, paste, menuPaste, drop, inputMethod, undo, redo, backspace, home, end, commit } what;
    QString text;
    QString shown;
};

// Each kind of field (one line, several lines, the CV's inline editor with Done, a wizard's
// step) down each road text takes (keys, Ctrl+V, the context menu's Paste, a drop, an input
// method's preedit and commit, Ctrl+Z and Ctrl+Shift+Z, a commit that trims): the field shows
// only states it showed after a whole input, and the store and the database keep the last.
TEST_F(TypedFieldsTest, EveryFieldKeepsItsHistoryAndItsTextDownEveryRoad)
{
    struct Field {
        const char* name;
        // An empty function also tells the loop below to leave out the two roads that need a value
        // in the store first.
        std::function<void(const QString&)> store;  // a stored value; none for a wizard's step
        std::function<QWidget*()> open;             // focused, the caret at the end
        std::function<void(QWidget*)> commit;
        std::function<QString(const Project&, const StudioSnapshot&)> read;
        bool tidies = true;    // the commit takes off spaces at the ends and doubled ones
        bool reopens = false;  // the commit closes the field
    };
    const auto pressReturn = [this](QWidget* field) {
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    const auto focused = [this](QWidget* field) -> QWidget* {
        // The failure is recorded and null returned, so that the ASSERT_NE on the result of open()
        // ends the test; a lambda with a return value cannot do that itself.
        EXPECT_NE(field, nullptr);
        if (!field)
            return nullptr;
        EXPECT_TRUE(field->isVisible());
        field->setFocus();
        // Ctrl+End reaches the end of the whole text, where plain End would stop at the end of the
        // current line in a field of several lines.
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        settle();
        return field;
    };
    const auto snapshotEdit = [this](std::function<void(StudioSnapshot&)> edit) {
        // This ASSERT_ leaves the lambda and not the test. A snapshot that did not open shows up
        // again at the ASSERT_EQ on the field's starting text.
        ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, edit));
        settle();
    };
    const auto cvEntry = [&](const QString& id) {
        // `id` is copied because the parameter is gone once cvEntry returns. snapshotEdit may be
        // held by reference, since it lives as long as the table that uses this closure.
        return [&, id](const QString& value) {
            // The whole list is replaced by one entry, so index 0 is the entry under test, however
            // many entries earlier rows left behind.
            snapshotEdit([&](StudioSnapshot& s) {
                s.cv.workExperiences = {{{QStringLiteral("positionTitle"), QStringLiteral("Curator")}, {id, value}}};
            });
        };
    };
    const auto cvInline = [&](const QString& id) {
        return [this, &focused, id]() -> QWidget* {
            CVEditorView* view = cvView();
            if (!view)
                return nullptr;
            view->expandSection(kWork);
            // Editing starts from the values the store holds now, and refreshNow follows before
            // the lookup so that the inline field has been built when find() asks for it.
            view->beginInlineEditing(kWork, 0, id, store().cvEntries(kWork).at(0));
            view->refreshNow();
            settle();
            return focused(find(QStringLiteral("cv.inline.") + inlineFocusKey(kWork, 0, id)));
        };
    };
    const auto cvWizard = [&](const QString& id) {
        return [this, &focused, id]() -> QWidget* {
            CVEditorView* view = cvView();
            if (!view)
                return nullptr;
            // Each call begins a new entry. There is no way back to one already added, which is
            // why a wizard's road has its commit as the last step.
            view->openAddEntryWizard(kWork);
            view->refreshNow();
            settle();
            WizardFlowView* wizard = view->wizard();
            // Steps are passed without typing until the wanted one is up. The bound of ten ends
            // the loop when no step has that id. The field is then taken with multilineField(), so
            // the id must name a step of several lines.
            for (int i = 0; wizard && wizard->currentStep().id != id && i < 10; ++i)
                wizard->advance();
            settle();
            if (!wizard)
                return nullptr;
            return focused(wizard->multilineField());
        };
    };
    const auto finishWizard = [this](QWidget*) {
        for (int i = 0; i < 10; ++i) {
            // The wizard is fetched anew in each round, because the advance that finishes it may
            // also remove it. A missing or hidden wizard means the entry is done, and ten rounds
            // are the most this waits for.
            WizardFlowView* wizard = cvView()->wizard();
            if (!wizard || !wizard->isVisible())
                break;
            wizard->advance();
            settle();
        }
    };
    const auto firstEntry = [](const QString& id) {
        // value(0) and value(id) give empty results when there is no entry or no such key, so a
        // lost entry ends in a failed comparison and not in a crash.
        return [id](const Project&, const StudioSnapshot& s) { return s.cv.workExperiences.value(0).value(id); };
    };
    // Each wizard adds an entry at the end.
    const auto lastEntry = [](const QString& id) {
        // Reading the first entry would find the one left by the inline rows or by an earlier
        // road. last() must not be called on an empty list, hence the check before it.
        return [id](const Project&, const StudioSnapshot& s) {
            return s.cv.workExperiences.isEmpty() ? QString() : s.cv.workExperiences.last().value(id);
        };
    };
    const auto clickDone = [this](QWidget*) { click(QStringLiteral("cv.entry.done")); };

    // The closing flags are `tidies` and `reopens`. The biography keeps its spaces and has no
    // commit of its own beyond settling. The project name, the inline CV fields and the wizard are
    // closed by their commit.
    const Field fields[] = {
        {"portfolio title", [this](const QString& v) { ASSERT_TRUE(store().setProjectTitle(v)); settle(); },
         [&] {
             root().selectTab(TabKey::studio);
             settle();
             return focused(find(QStringLiteral("studio.inspector.portfolioTitle")));
         },
         pressReturn, [](const Project& p, const StudioSnapshot&) { return p.projectTitle; }},
        {"project name", [this](const QString& v) { ASSERT_TRUE(store().renameProject(v)); settle(); },
         [&] {
             root().selectTab(TabKey::studio);
             settle();
             click(QStringLiteral("studio.inspector.rename"));
             return focused(find(QStringLiteral("studio.inspector.nameField")));
         },
         pressReturn, [](const Project& p, const StudioSnapshot&) { return p.projectName; }, true, true},
        {"biography", [&](const QString& v) { snapshotEdit([&](StudioSnapshot& s) { s.biography = v; }); },
         [&] {
             root().selectTab(TabKey::bio);
             settle();
             return focused(find(QStringLiteral("textDocument.editor.bio")));
         },
         [this](QWidget*) { settle(); }, [](const Project&, const StudioSnapshot& s) { return s.biography; }, false},
        {"CV inline place", cvEntry(QStringLiteral("placeOfWork")), cvInline(QStringLiteral("placeOfWork")), clickDone,
         firstEntry(QStringLiteral("placeOfWork")), true, true},
        {"CV inline responsibilities", cvEntry(QStringLiteral("roleResponsibilities")),
         cvInline(QStringLiteral("roleResponsibilities")), clickDone, firstEntry(QStringLiteral("roleResponsibilities")),
         true, true},
        {"CV wizard's responsibilities", nullptr, cvWizard(QStringLiteral("roleResponsibilities")), finishWizard,
         lastEntry(QStringLiteral("roleResponsibilities")), true, true},
    };

    struct Road {
        const char* name;
        QString stored;
        QList<Step> steps;
        QString kept;
    };
    // Each field goes down each road from a fresh start: the value is stored, the field opened and
    // its text compared before the first step, so a road does not depend on what the one before it
    // left.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // A field with a stored value starts from one: an empty title shows its fallback.
        const QString t = f.store ? QStringLiteral("T") : QString();
        // A commit that tidies spaces takes them off the field too.
        const QString gap = f.tidies ? QStringLiteral(" ") : QStringLiteral("  ");
        // In the first road the ">" completes a tag, so "Ta</i>" is cleaned to "Ta". One undo
        // gives "Ta</i", the text shown before that key, and not the uncleaned "Ta</i>". In the
        // others "&lt;" turns into a "<" that is text: keys "b>" after it give "<b>", and that
        // stays, although the same tag typed directly would be removed. The mark has to survive
        // deleting, undoing and text pasted in front of it.
        QList<Road> roads = {
            {"a cleaned keystroke undone and redone", t,
             {{Step::keys, QStringLiteral("a</i>"), t + QStringLiteral("a")},
              {Step::undo, {}, t + QStringLiteral("a</i")},
              {Step::redo, {}, t + QStringLiteral("a")},
              {Step::commit, {}, t + QStringLiteral("a")}},
             t + QStringLiteral("a")},
            {"a cleaned paste undone and redone", t,
             {{Step::keys, QStringLiteral("x "), t + QStringLiteral("x ")},
              {Step::paste, QStringLiteral("&lt;i"), t + QStringLiteral("x <i")},
              {Step::undo, {}, t + QStringLiteral("x ")},
              {Step::redo, {}, t + QStringLiteral("x <i")},
              {Step::keys, QStringLiteral(">"), t + QStringLiteral("x <i>")},
              {Step::commit, {}, t + QStringLiteral("x <i>")}},
             t + QStringLiteral("x <i>")},
            {"an entity's \"<\" deleted and brought back", t,
             {{Step::keys, QStringLiteral("&lt;"), t + QStringLiteral("<")},
              {Step::backspace, {}, t},
              {Step::undo, {}, t + QStringLiteral("<")},
              {Step::keys, QStringLiteral("b>"), t + QStringLiteral("<b>")},
              {Step::commit, {}, t + QStringLiteral("<b>")}},
             t + QStringLiteral("<b>")},
            {"a paste before an entity's \"<\"", t,
             {{Step::keys, QStringLiteral("&lt;"), t + QStringLiteral("<")},
              {Step::home},
              {Step::paste, QStringLiteral("xy "), QStringLiteral("xy ") + t + QStringLiteral("<")},
              {Step::end},
              {Step::keys, QStringLiteral("b>"), QStringLiteral("xy ") + t + QStringLiteral("<b>")},
              {Step::commit, {}, QStringLiteral("xy ") + t + QStringLiteral("<b>")}},
             QStringLiteral("xy ") + t + QStringLiteral("<b>")},
            {"the context menu's paste, an input method and a drop", t,
             {{Step::menuPaste, QStringLiteral("<b>Bold</b> &amp; co"), t + QStringLiteral("Bold & co")},
              {Step::inputMethod, QStringLiteral(" &lt;i"), t + QStringLiteral("Bold & co <i")},
              {Step::drop, QStringLiteral(">x"), t + QStringLiteral("Bold & co <i>x")},
              {Step::undo, {}, t + QStringLiteral("Bold & co <i")},
              {Step::redo, {}, t + QStringLiteral("Bold & co <i>x")},
              {Step::commit, {}, t + QStringLiteral("Bold & co <i>x")}},
             t + QStringLiteral("Bold & co <i>x")},
        };
        if (f.store) {
            // Here the "<" comes out of the store and not from the keys. Completing it with ">"
            // must give the text "a <b>", not a tag to be removed.
            roads.append({"a \"<\" the store holds", QStringLiteral("a <b"),
                          {{Step::keys, QStringLiteral(">"), QStringLiteral("a <b>")},
                           {Step::commit, {}, QStringLiteral("a <b>")}},
                          QStringLiteral("a <b>")});
            // Keys "  &lt;" after "T" show "T  <". The commit makes that "T <" where spaces are
            // tidied, while the biography keeps both. The "<" moves by one place in the first case
            // and must still count as text, so "b>" typed behind it gives "T <b>".
            roads.append({"a commit that tidies the spaces before an entity's \"<\"", t,
                          {{Step::keys, QStringLiteral("  &lt;"), t + QStringLiteral("  <")},
                           {Step::commit, {}, t + gap + QStringLiteral("<")},
                           {Step::end},
                           {Step::keys, QStringLiteral("b>"), t + gap + QStringLiteral("<b>")},
                           {Step::commit, {}, t + gap + QStringLiteral("<b>")}},
                          t + gap + QStringLiteral("<b>")});
        }
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            // The value has to be in place before the field is opened, because opening is what
            // reads it.
            if (f.store)
                f.store(road.stored);
            QWidget* field = f.open();
            ASSERT_NE(field, nullptr);
            // A null QString equals an empty one, so the wizard's empty step passes here with its
            // null starting value.
            ASSERT_EQ(textOf(field), road.stored);
            for (const Step& step : road.steps) {
                switch (step.what) {
                case Step::keys: QTest::keyClicks(field, step.text); break;
                case Step::paste:
                    QApplication::clipboard()->setText(step.text);
                    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                    break;
                case Step::menuPaste: {
                    QApplication::clipboard()->setText(step.text);
                    // Sent as a menu asked for from the keyboard, at the end of the text, and to
                    // the widget that takes such events: the viewport of a text editor or the line
                    // edit itself.
                    QContextMenuEvent event(QContextMenuEvent::Keyboard, endPoint(field),
                                            surface(field)->mapToGlobal(endPoint(field)));
                    QApplication::sendEvent(surface(field), &event);
                    // Both kinds of field open their menu without blocking, so sendEvent has
                    // returned and the menu is still the active popup at this point.
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    ASSERT_NE(menu, nullptr);
                    QAction* paste = nullptr;
                    // The action's text may also carry a mnemonic mark and the shortcut, so it is
                    // searched for the word and not compared as a whole.
                    for (QAction* action : menu->actions())
                        if (action->text().contains(QLatin1String("Paste")))
                            paste = action;
                    ASSERT_NE(paste, nullptr);
                    paste->trigger();
                    // Triggering an action from code does not close its menu. Left open, it would
                    // remain the active popup during the steps that follow.
                    menu->close();
                    break;
                }
                case Step::drop: {
                    // Both events keep a pointer to this object, so it has to live until the drop
                    // has been delivered.
                    QMimeData mime;
                    mime.setText(step.text);
                    // Entered first, as a drag does: the drop goes where the drag was taken.
                    QDragEnterEvent enter(endPoint(field), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(surface(field), &enter);
                    QDropEvent drop(endPoint(field), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(surface(field), &drop);
                    break;
                }
                case Step::inputMethod: {
                    // For " &lt;i" the preedit is " &l", which breaks off inside the entity. It is
                    // composing text, so the field must neither clean it nor keep it as a state to
                    // undo to. The commit that follows carries the whole string and no preedit,
                    // which ends the composing.
                    QInputMethodEvent preedit(step.text.left(3), {});
                    QApplication::sendEvent(field, &preedit);
                    QInputMethodEvent commit;
                    commit.setCommitString(step.text);
                    // Input method events go to the field itself, not to a text editor's viewport
                    // as the mouse and drag events do.
                    QApplication::sendEvent(field, &commit);
                    break;
                }
                case Step::undo: QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); break;
                case Step::redo: QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); break;
                case Step::backspace: QTest::keyClick(field, Qt::Key_Backspace); break;
                case Step::home: QTest::keyClick(field, Qt::Key_Home); break;
                case Step::end: QTest::keyClick(field, Qt::Key_End); break;
                case Step::commit:
                    f.commit(field);
                    // A field closed in mid-road is opened again for the steps that remain. `road`
                    // is const, so last() refers to the element itself and comparing addresses
                    // finds the final step.
                    if (f.reopens && &step != &road.steps.last()) {
                        field = f.open();
                        ASSERT_NE(field, nullptr);
                    }
                    break;
                }
                settle();
                // After the final commit of a field that closes, `field` may point to a deleted
                // widget, so its text is not read. The store and database checks below cover that
                // step.
                if (!step.shown.isNull() && (step.what != Step::commit || !f.reopens || &step != &road.steps.last()))
                    EXPECT_EQ(textOf(field), step.shown) << step.what;
            }
            EXPECT_EQ(f.read(store().project(), store().snapshot()), road.kept);
            const auto [project, snapshot] = reopened();
            EXPECT_EQ(f.read(project, snapshot), road.kept);
        }
    }
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

// A field's history belongs to the record and the value it was given: a duplicate opened, a
// project with the same text opened, or a value changed elsewhere while the field is shown
// (focused or not) starts a new one. Ctrl+Z and Ctrl+Shift+Z never bring back what the field
// showed before it was given its value, and a commit afterwards keeps the open project's own.
TEST_F(TypedFieldsTest, AFieldsHistoryStartsWithTheValueItWasGiven)
{
    struct Field {
        const char* name;
        std::function<void(const QString&)> setElsewhere;  // the open project's value, changed not through the field
        std::function<QWidget*()> open;                    // shown and focused, the caret at the end
        std::function<void(QWidget*)> commit;
        std::function<QString(const Project&, const StudioSnapshot&)> read;
        // Defaults for text fields: the store holds "T", the keys make it "Tab", and "Elsewhere"
        // replaces it from outside. The three must differ, or an undo to an old value could not be
        // told from the right one.
        QString given = QStringLiteral("T");
        QString typed = QStringLiteral("ab");
        QString elsewhere = QStringLiteral("Elsewhere");
        // Which of the roads of a value changed elsewhere it takes: none where its commit
        // closes it; not while focused where the commit leaves the artist typing in it.
        QList<bool> changedWhileFocused = {false, true};
    };
    const auto focused = [this](QWidget* field) -> QWidget* {
        EXPECT_NE(field, nullptr);
        if (!field)
            return nullptr;
        EXPECT_TRUE(field->isVisible());
        // A real click gives the focus and drops a selection, and Ctrl+End then moves the caret to
        // the end. The test also uses this to return to a field whose focus it has cleared.
        QTest::mouseClick(surface(field), Qt::LeftButton, {}, endPoint(field));
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        settle();
        return field;
    };
    const auto pressReturn = [this](QWidget* field) {
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    // Each tab may keep a panel of its own: the shown one is the artist's.
    const auto studioField = [&](const char* name, bool rename) {
        return [&, name, rename]() -> QWidget* {
            root().selectTab(TabKey::studio);
            settle();
            if (rename)
                clickShown(QStringLiteral("studio.inspector.rename"));
            return focused(shown(QString::fromLatin1(name)));
        };
    };
    // The inspector on the open project's artwork.
    const auto inspectorField = [&](const char* id) {
        return [&, id]() -> QWidget* {
            root().selectTab(TabKey::works);
            settle();
            auto* works = find<WorksView>(QStringLiteral("screen.works"));
            EXPECT_NE(works, nullptr);
            if (!works)
                return nullptr;
            works->refreshNow();
            settle();
            // The id is asked of the open project and not written out as "first", so the same
            // closure works on a duplicate too.
            QWidget* card = works->grid()->card(artwork().id);
            EXPECT_NE(card, nullptr);
            if (!card)
                return nullptr;
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
            settle();
            // The editor's name holds the artwork's id, so the field is searched for inside the
            // editor of this artwork and cannot be one that belongs to another.
            QWidget* editor = shown(QStringLiteral("works.inspector.editor.") + artwork().id);
            EXPECT_NE(editor, nullptr);
            return editor ? focused(editor->findChild<QWidget*>(QString::fromLatin1(id))) : nullptr;
        };
    };
    // The pointer to member says which text of the artwork is meant, so this setter and the reader
    // below serve all five artwork rows.
    const auto artworkField = [this](QString Artwork::*member) {
        return [this, member](const QString& v) {
            store().updateArtwork(artwork().id, [&](Artwork& a) { a.*member = v; });
            settle();
        };
    };
    const auto artworkRead = [](QString Artwork::*member) {
        return [member](const Project&, const StudioSnapshot& s) {
            return s.artworks.images.isEmpty() ? QString() : s.artworks.images.first().*member;
        };
    };
    const auto textTab = [&](SaveSection section) {
        return [&, section]() -> QWidget* {
            // The biography has a tab to itself, while the two statements share one. There the
            // active section decides which text is shown, so it is set before the tab is selected.
            if (section != SaveSection::bio)
                store().setActiveStatementSection(section);
            root().selectTab(section == SaveSection::bio ? TabKey::bio : TabKey::statement);
            settle();
            return focused(find(QStringLiteral("textDocument.editor.") + toRaw(section)));
        };
    };
    // These editors pass typed text on to the store without a closing key, so letting events run
    // is their whole commit.
    const auto settled = [this](QWidget*) { settle(); };
    const auto cvPlace = [this](const QString& v) {
        // Writes to index 0, so the open project must already have an entry. The test adds one
        // before the loop.
        store().updateCvEntry(kWork, 0, {{QStringLiteral("positionTitle"), QStringLiteral("Curator")},
                                         {QStringLiteral("placeOfWork"), v}});
        settle();
    };

    // Fields for numbers bring their own texts: the year goes from "19" by keys "84" to "1984" and
    // is then changed to "2001", the width from "1" by "20" to "120" and then to "35". The empty
    // lists at the project name and the CV place skip the third part of the test, and {false}
    // leaves out its focused half.
    Field fields[] = {
        {"portfolio title", [this](const QString& v) { ASSERT_TRUE(store().setProjectTitle(v)); settle(); },
         studioField("studio.inspector.portfolioTitle", false), pressReturn,
         [](const Project& p, const StudioSnapshot&) { return p.projectTitle; }},
        {"project name", [this](const QString& v) { ASSERT_TRUE(store().renameProject(v)); settle(); },
         studioField("studio.inspector.nameField", true), pressReturn,
         [](const Project& p, const StudioSnapshot&) { return p.projectName; }, QStringLiteral("T"),
         QStringLiteral("ab"), QStringLiteral("Elsewhere"), {}},
        {"artwork title", artworkField(&Artwork::title), inspectorField("title"), pressReturn,
         artworkRead(&Artwork::title)},
        {"artwork medium", artworkField(&Artwork::medium), inspectorField("medium"), pressReturn,
         artworkRead(&Artwork::medium)},
        {"artwork year", artworkField(&Artwork::year), inspectorField("year"), pressReturn, artworkRead(&Artwork::year),
         QStringLiteral("19"), QStringLiteral("84"), QStringLiteral("2001")},
        {"artwork width", artworkField(&Artwork::artworkWidth), inspectorField("artworkWidth"), pressReturn,
         artworkRead(&Artwork::artworkWidth), QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("35")},
        {"artwork description", artworkField(&Artwork::artworkText), inspectorField("artworkText"),
         [this](QWidget*) { advance(WorksInspectorArtworkEditor::metaCommitDebounceMs); }, artworkRead(&Artwork::artworkText),
         QStringLiteral("T"), QStringLiteral("ab"), QStringLiteral("Elsewhere"), {false}},
        {"biography", [this](const QString& v) { store().setBiography(v); settle(); }, textTab(SaveSection::bio),
         settled, [](const Project&, const StudioSnapshot& s) { return s.biography; }},
        {"artist statement", [this](const QString& v) { store().setArtistStatement(v); settle(); },
         textTab(SaveSection::statement), settled, [](const Project&, const StudioSnapshot& s) { return s.statement; }},
        {"project statement", [this](const QString& v) { store().updateProjectStatement(v); settle(); },
         textTab(SaveSection::projectStatement), settled,
         [](const Project&, const StudioSnapshot& s) { return s.projectStatement; }},
        {"CV inline place", cvPlace,
         [&]() -> QWidget* {
             CVEditorView* view = cvView();
             if (!view)
                 return nullptr;
             view->expandSection(kWork);
             view->beginInlineEditing(kWork, 0, QStringLiteral("placeOfWork"), store().cvEntries(kWork).at(0));
             view->refreshNow();
             settle();
             return focused(find(QStringLiteral("cv.inline.") + inlineFocusKey(kWork, 0, QStringLiteral("placeOfWork"))));
         },
         [this](QWidget*) { click(QStringLiteral("cv.entry.done")); },
         [](const Project&, const StudioSnapshot& s) {
             return s.cv.workExperiences.value(0).value(QStringLiteral("placeOfWork"));
         },
         QStringLiteral("T"), QStringLiteral("ab"), QStringLiteral("Elsewhere"), {}},
    };
    // Added before the first duplicate is made, so the copies contain the entry as well and
    // cvPlace can write to index 0 in them.
    store().addCvEntry(kWork, {{QStringLiteral("positionTitle"), QStringLiteral("Curator")}});
    store().setArtworksLayoutMode(ArtworkLayoutMode::artworkText);  // the description shows
    const QString alpha = store().project().id;
    QStringList known = {alpha};

    // The project list on a connection of its own; the copy is the one not seen before.
    const auto duplicate = [&]() -> QString {
        root().selectTab(TabKey::studio);
        settle();
        clickShown(QStringLiteral("studio.inspector.duplicate"));
        QString copy;
        // The copy reaches the database some time after the click, so the list is read again on a
        // new connection until an unknown id turns up.
        EXPECT_TRUE(waitUntil([&] {
            settle();
            SQLiteSnapshotRepository repository(
                std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
                booted.storage.mediaStore->directory());
            for (const ProjectSummary& s : repository.fetchProjectList().second)
                if (!known.contains(s.id))
                    copy = s.id;
            return !copy.isEmpty();
        }));
        // Without this the next call would take this copy for the new one, since it would still
        // count as not seen.
        known.append(copy);
        return copy;
    };
    const auto open = [&](const QString& id) {
        ASSERT_TRUE(store().openProject(id));
        settle();
    };
    // Takes a project id because a project that is not open has to be checked too; the fixture's
    // reopened() reads the open one alone.
    const auto stored = [&](const Field& f, const QString& projectId) {
        EXPECT_TRUE(waitForSavesToSettle(store()));
        SQLiteSnapshotRepository repository(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
            booted.storage.mediaStore->directory());
        const auto [project, snapshot] = repository.load(projectId);
        return f.read(project, snapshot);
    };
    // Ctrl+Z three times and Ctrl+Shift+Z: the field keeps showing what it was given.
    const auto expectNoStepBack = [&](QWidget* field, const QString& value) {
        ASSERT_EQ(textOf(field), value);
        // The text is compared after each undo, since an old state might come up at the second or
        // third and be gone again by the end.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            settle();
            EXPECT_EQ(textOf(field), value) << "undo " << i + 1;
        }
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        EXPECT_EQ(textOf(field), value) << "redo";
    };
    // The field opened on the open project: no step back, and its commit keeps the value in
    // the store and in each of `projects` on a connection of its own.
    const auto expectGivenValueKept = [&](const Field& f, const QString& value, const QStringList& projects) {
        QWidget* field = f.open();
        ASSERT_NE(field, nullptr);
        expectNoStepBack(field, value);
        // The commit comes after the undos on purpose. If one of them had brought back an older
        // text, this would write it into the open project, and the comparisons below would show
        // it.
        f.commit(field);
        EXPECT_EQ(f.read(store().project(), store().snapshot()), value);
        for (const QString& project : projects)
            EXPECT_EQ(stored(f, project), value);
    };
    const auto typeAndCommit = [&](const Field& f) {
        QWidget* field = f.open();
        ASSERT_NE(field, nullptr);
        // The caller must have stored f.given through setElsewhere. The keys then leave one known
        // change in the field's history, from "T" to "Tab" with the default texts.
        ASSERT_EQ(textOf(field), f.given);
        QTest::keyClicks(field, f.typed);
        settle();
        f.commit(field);
        ASSERT_EQ(f.read(store().project(), store().snapshot()), f.given + f.typed);
    };

    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        const QString typed = f.given + f.typed;
        {
            SCOPED_TRACE("a duplicate opened");
            // Each part begins by opening the first project again, because the part before may
            // have left a copy open.
            open(alpha);
            f.setElsewhere(f.given);
            typeAndCommit(f);
            // The copy is made after the commit, so it holds "Tab" like its original. The field is
            // given the same text for another project, and an undo there must not reach the "T"
            // that was typed over in the first one.
            const QString copy = duplicate();
            open(copy);
            expectGivenValueKept(f, typed, {copy, alpha});
        }
        {
            SCOPED_TRACE("a project with equal text opened");
            open(alpha);
            f.setElsewhere(f.given);
            // This copy is taken while the first project still holds "T" and is given "Tab" from
            // outside. Typing then makes the first project "Tab" as well. Opening the copy hands
            // the field the text it already shows, so a field that compared texts alone would miss
            // the change of project and keep the other's history.
            const QString other = duplicate();
            open(other);
            f.setElsewhere(typed);
            open(alpha);
            typeAndCommit(f);
            open(other);
            expectGivenValueKept(f, typed, {other, alpha});
        }
        for (const bool keepsFocus : f.changedWhileFocused) {
            SCOPED_TRACE(keepsFocus ? "a value changed elsewhere while focused" : "a value changed elsewhere while shown");
            open(alpha);
            f.setElsewhere(f.given);
            typeAndCommit(f);
            // Relies on the commit having left the focus in the field just typed into. The rows
            // whose commit closes the field have an empty list and do not get here.
            QWidget* field = QApplication::focusWidget();
            ASSERT_NE(field, nullptr);
            if (!keepsFocus) {
                field->clearFocus();
                settle();
            }
            f.setElsewhere(f.elsewhere);
            // The field is not opened again in between: it must take the new value over while it
            // is shown, with the focus or without it.
            ASSERT_EQ(textOf(field), f.elsewhere);
            if (!keepsFocus)
                field = focused(field);
            // The history still held "T" and "Tab" before the change from outside. Neither may
            // come back, or the commit below would store it over "Elsewhere".
            expectNoStepBack(field, f.elsewhere);
            f.commit(field);
            EXPECT_EQ(f.read(store().project(), store().snapshot()), f.elsewhere);
            EXPECT_EQ(stored(f, alpha), f.elsewhere);
        }
    }
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

// The PDF title panel open on the biography while its English title changes elsewhere (a
// package import that replaces the titles, the title's own editor): a field left alone shows
// the new title and its Save writes nothing over it; a typed field keeps what was typed, and
// its Save stores that. The store and the database on a connection of its own agree.
TEST_F(TypedFieldsTest, TheTitlePanelShowsTheStoredTitleUntilTypedInto)
{
    // The biography's title is kept in two places, each a scope with a key. The test writes both
    // at the start and compares both at the end.
    const QList<std::pair<QString, QString>> places = {
        {QStringLiteral("bio"), QStringLiteral("pdf.biography.title")},
        {QStringLiteral("portfolio"), QStringLiteral("pdf.portfolio.section.biography_title")}};
    const QString en = QStringLiteral("en");
    ScriptedFileDialogs dialogs;
    // Counted up so that each import writes and opens a package file of its own: titles-1, then
    // titles-2.
    int packages = 0;
    struct Road {
        const char* name;
        // The panel's field is handed over because the import is started by a shortcut pressed in
        // it, as it is while the artist is still in the panel.
        std::function<void(QWidget* panelField, const QString&)> change;
    };
    const Road roads[] = {
        {"File > Import Project",
         [&](QWidget* panelField, const QString& title) {
             QList<LabelOverrideEntry> labels;
             // Both places get the new title in the package, so the import changes them together
             // and neither keeps "Old title".
             for (const auto& [scope, key] : places)
                 labels.append({scope, en, key, title});
             StudioSnapshot snapshot;
             snapshot.biography = QStringLiteral("The packaged biography");
             const QString path = dir.filePath(QStringLiteral("titles-%1.quorvane").arg(++packages));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The snapshot holds no artworks, so the last argument, which is asked for an
             // artwork's bytes, has nothing to give.
             file.write(QuorvaneTransferService().exportProject(
                 store().project(), snapshot, labels, std::nullopt, std::nullopt, std::nullopt,
                 [](const Artwork&) { return std::optional<QByteArray>(); }));
             // Closing writes out what is still buffered, so the import finds the complete
             // package.
             file.close();
             QTest::keyClick(panelField, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
             // The file dialog must have been asked for before it can be answered, so the answer
             // waits until the scripted dialogs list one as open.
             ASSERT_TRUE(waitUntil([&] {
                 advance(50);
                 return !dialogs.open.isEmpty();
             }));
             dialogs.answer(path);
             // The import goes on after the dialog is answered. Waiting for the title in the store
             // keeps the later checks from looking at the state before it.
             ASSERT_TRUE(waitUntil([&] {
                 settle();
                 return store().labelOverride(places.first().first, en, places.first().second) == title;
             }));
         }},
        {"the title's own editor",
         [&](QWidget*, const QString& title) {
             // The editor is built directly on the store with the first place as its own and the
             // second as one to be written along with it. It is a local, so it is gone when the
             // change has been made.
             PdfTitleEditButton button(store(), {places.at(0).first, places.at(0).second},
                                       {{places.at(1).first, places.at(1).second}});
             button.openPopover();
             settle();
             ASSERT_NE(button.field(), nullptr);
             button.field()->setFocus();
             button.field()->selectAll();
             QTest::keyClicks(button.field(), title);
             // No save button is pressed after the typing; closing the popover is what ends the
             // edit and stores the title.
             button.closePopover();
             settle();
         }},
    };
    for (const Road& road : roads) {
        // Two roads, each with the field left alone and typed into, make four runs. Each starts by
        // writing "Old title" to both places, so nothing is carried over from the run before.
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (typed ? ", typed into" : ", left alone"));
            ASSERT_TRUE(store().writeSectionTitle(places, en, QStringLiteral("Old title")));
            ASSERT_TRUE(waitForSavesToSettle(store()));
            // Switched off so that the click on the action below meets the same state in each run.
            store().setIsEditTitlesEnabled(false);
            root().selectTab(TabKey::bio);
            settle();
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("inspector.editTitles")));
            auto* field = qobject_cast<QPlainTextEdit*>(shown(QStringLiteral("titleCustomization.field.bio.title")));
            ASSERT_NE(field, nullptr);
            ASSERT_EQ(typedText(field), QStringLiteral("Old title"));
            QTest::mouseClick(field->viewport(), Qt::LeftButton);
            // The typed text is left unsaved in the field while the title changes elsewhere, which
            // is the case in which the two values compete.
            if (typed) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QStringLiteral("Typed"));
            }
            ASSERT_NO_FATAL_FAILURE(road.change(field, QStringLiteral("New title")));
            settle();
            const QString expected = typed ? QStringLiteral("Typed") : QStringLiteral("New title");
            // Looked up afresh, because the change may have rebuilt the panel and left the earlier
            // pointer without a widget.
            field = qobject_cast<QPlainTextEdit*>(shown(QStringLiteral("titleCustomization.field.bio.title")));
            ASSERT_NE(field, nullptr) << "the panel stays open";
            EXPECT_EQ(typedText(field), expected) << "the field";
            // Save is pressed in the untouched field as well. If the panel had held on to "Old
            // title", this would write it over the new one, and the comparisons below would fail.
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("titleCustomization.save.bio.title")));
            EXPECT_FALSE(root().state().titleCustomizationSection().has_value()) << "Save closes the panel";
            ASSERT_TRUE(waitForSavesToSettle(store()));
            SQLiteSnapshotRepository repository(
                std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
                booted.storage.mediaStore->directory());
            for (const auto& [scope, key] : places) {
                EXPECT_EQ(store().labelOverride(scope, en, key), expected) << scope.toStdString();
                // A missing row gives an empty optional, which differs from the expected title, so
                // a title that was not written at all fails too.
                EXPECT_EQ(repository.labelOverride(scope, en, key), std::optional<QString>(expected))
                    << scope.toStdString() << ", the database";
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

// The inspector's fields typed into and undone (Ctrl+Z) back to the value they were given hold
// nothing typed: a change made elsewhere shows, and Return writes nothing over it.
TEST_F(TypedFieldsTest, AnInspectorFieldUndoneToItsValueFollowsTheStore)
{
    struct Field {
        const char* id;
        QString Artwork::*member;
        QString given;
        QString elsewhere;
    };
    const Field fields[] = {
        {"title", &Artwork::title, QStringLiteral("Given"), QStringLiteral("Elsewhere")},
        {"medium", &Artwork::medium, QStringLiteral("Oil"), QStringLiteral("Ink")},
        {"year", &Artwork::year, QStringLiteral("1999"), QStringLiteral("2001")},
        {"artworkWidth", &Artwork::artworkWidth, QStringLiteral("20"), QStringLiteral("35")},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.id);
        store().updateArtwork(artwork().id, [&](Artwork& a) { a.*f.member = f.given; });
        settle();
        ASSERT_NO_FATAL_FAILURE(openArtwork());
        auto* field = qobject_cast<QLineEdit*>(shown(QString::fromLatin1(f.id)));
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->text(), f.given);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_End);
        // A digit suits the text fields and the number fields alike, so one key serves all four
        // rows: "Given" becomes "Given5" and the undo has to give "Given" again.
        QTest::keyClicks(field, QStringLiteral("5"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        settle();
        ASSERT_EQ(field->text(), f.given) << "Ctrl+Z";
        // The field still has the focus and a step to redo at this moment. Neither may make it
        // count as typed into and hold on to its old value.
        store().updateArtwork(artwork().id, [&](Artwork& a) { a.*f.member = f.elsewhere; });
        settle();
        EXPECT_EQ(field->text(), f.elsewhere) << "the change made elsewhere";
        QTest::keyClick(field, Qt::Key_Return);
        // After Return the debounce is allowed to run out as well, so a delayed commit of the old
        // text would also be caught by the checks below.
        advance(WorksInspectorArtworkEditor::metaCommitDebounceMs);
        EXPECT_EQ(artwork().*f.member, f.elsewhere);
        EXPECT_EQ(reopened().second.artworks.images.value(0).*f.member, f.elsewhere);
        EXPECT_EQ(field->text(), f.elsewhere);
    }
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

// The capped fields: the studio inspector's, the artwork inspector's, a detail's and a CV entry's.
QList<CappedField> TypedFieldsTest::cappedFields()
{
    const auto pressReturn = [this](QWidget* field) {
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    // Left for the next field, or a pause in typing (a tab is text in a description).
    const auto leave = [this](QWidget* field) {
        // Tab is pressed in one-line fields alone. The others commit when the pause has run out,
        // which also covers a line edit that waits after losing the focus.
        if (qobject_cast<QLineEdit*>(field))
            QTest::keyClick(field, Qt::Key_Tab);
        advance(WorksInspectorArtworkEditor::metaCommitDebounceMs);
    };
    const auto focused = [this](QWidget* field) -> QWidget* {
        EXPECT_NE(field, nullptr);
        if (field) {
            field->setFocus();
            settle();
        }
        return field;
    };
    // `focused` is captured by value here and below. These closures are returned and called after
    // cappedFields() has ended, when a reference to one of its locals would dangle.
    const auto studioField = [this, focused](const char* name, bool rename) {
        return [this, focused, name, rename]() -> QWidget* {
            root().selectTab(TabKey::studio);
            settle();
            if (rename)
                clickShown(QStringLiteral("studio.inspector.rename"));
            return focused(shown(QString::fromLatin1(name)));
        };
    };
    const auto inspectorField = [this, focused](const char* id) {
        return [this, focused, id]() -> QWidget* {
            openArtwork();
            QWidget* editor = shown(QStringLiteral("works.inspector.editor.") + artwork().id);
            EXPECT_NE(editor, nullptr);
            return editor ? focused(editor->findChild<QWidget*>(QString::fromLatin1(id))) : nullptr;
        };
    };
    const auto artworkRead = [](QString Artwork::*member) {
        return [member](const Project&, const StudioSnapshot& s) {
            return s.artworks.images.isEmpty() ? QString() : s.artworks.images.first().*member;
        };
    };
    // Capturing by reference is fine for this helper, as it is called before the function returns.
    // What it puts into the row are closures that own their copies.
    const auto artworkRow = [&](const char* id, QString Artwork::*member, bool keptAsShown, bool tidies) {
        return CappedField{id,    inspectorField(id), artworkFieldLimit(QString::fromLatin1(id)),
                           artworkRead(member), leave, keptAsShown, tidies};
    };
    // The first name's card, over a stored name.
    const auto detailsField = [this, focused]() -> QWidget* {
        // A name must be stored first: with content the section opens as cards to click, while an
        // empty one opens a wizard that has no such card.
        store().updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ana")}});
        settle();
        root().selectTab(TabKey::studio);
        settle();
        clickShown(QStringLiteral("studio.dashboard.identityAction"));
        clickShown(QStringLiteral("studio.profile.section.identity"));
        clickShown(QStringLiteral("detailsCard.firstName"));
        return focused(shown(QStringLiteral("detailsEditor.input.firstName")));
    };
    // A one-line field of a CV entry, edited in its card.
    const auto cvField = [this, focused]() -> QWidget* {
        // Recorded with EXPECT_ because the lambda returns a widget. The entry list is replaced as
        // a whole, so index 0 below is the entry written here.
        EXPECT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [](StudioSnapshot& s) {
            s.cv.workExperiences = {{{QStringLiteral("positionTitle"), QStringLiteral("Curator")},
                                     {QStringLiteral("placeOfWork"), QStringLiteral("Hall")}}};
        }));
        settle();
        CVEditorView* view = cvView();
        if (!view)
            return nullptr;
        const QString id = QStringLiteral("placeOfWork");
        view->expandSection(kWork);
        view->beginInlineEditing(kWork, 0, id, store().cvEntries(kWork).at(0));
        view->refreshNow();
        settle();
        return focused(find(QStringLiteral("cv.inline.") + inlineFocusKey(kWork, 0, id)));
    };
    // The last two values of a row are keptAsShown and tidies. The three dimensions are stored as
    // numbers, so their text is not compared with what was shown. The artwork's title, medium and
    // description keep their spaces and are passed over by the test on spaces.
    return {
        {"portfolio title", studioField("studio.inspector.portfolioTitle", false), kProjectNameLimit,
         [](const Project& p, const StudioSnapshot&) { return p.projectTitle; }, pressReturn, true, true},
        {"project name", studioField("studio.inspector.nameField", true), kProjectNameLimit,
         [](const Project& p, const StudioSnapshot&) { return p.projectName; }, pressReturn, true, true},
        artworkRow("title", &Artwork::title, true, false),
        artworkRow("medium", &Artwork::medium, true, false),
        artworkRow("year", &Artwork::year, true, true),
        artworkRow("artworkWidth", &Artwork::artworkWidth, false, true),
        artworkRow("artworkHeight", &Artwork::artworkHeight, false, true),
        artworkRow("artworkDepth", &Artwork::artworkDepth, false, true),
        artworkRow("artworkText", &Artwork::artworkText, true, false),
        {"first name", detailsField, artistDetailLimit(u"firstName"),
         [](const Project&, const StudioSnapshot& s) { return s.details.firstName; },
         [this](QWidget*) { clickShown(QStringLiteral("detailsEditor.done")); }, true, true},
        {"CV place of work", cvField, cvFieldLimit(u"placeOfWork"),
         [](const Project&, const StudioSnapshot& s) {
             return s.cv.workExperiences.value(0).value(QStringLiteral("placeOfWork"));
         },
         [this](QWidget*) { click(QStringLiteral("cv.entry.done")); }, true, true},
    };
}

// Every capped field: a paste past the limit over the whole text keeps what fits (whole characters as the
// store counts them), "-END" typed after it is refused, and once committed the field shows
// what the store and the database hold: all it showed, or what the store made of a dimension.
TEST_F(TypedFieldsTest, EveryCappedFieldTakesNoMoreThanItsStoreKeeps)
{
    // Characters of more than one code unit, with no space for the store to tidy; digits
    // and a point for a dimension.
    const auto charactersOf = [](const CappedField& f, qint64 count) {
        // The text unit is five characters in ten UTF-16 code units: A, b, two emoji joined into
        // one (five units), e with a combining accent (two) and a hyphen. At a limit of 10 the
        // kept text is twenty code units long, so a field that counted units would cut it in half.
        const QString unit = f.keptAsShown ? QStringLiteral("Ab\U0001F469\u200D\U0001F3A8e\u0301-")
                                           : QStringLiteral("4.5");
        // Each repeat gives at least one character, so `count` repeats are enough to cut from. The
        // shorter text is a beginning of the longer, which lets the result for the limit stand as
        // what remains of the one pasted.
        return truncatedToGraphemes(unit.repeated(int(count)), count);
    };
    for (const CappedField& f : cappedFields()) {
        SCOPED_TRACE(f.name);
        // With a limit of zero the expected text would be empty, and the comparisons would say
        // nothing about a cap.
        ASSERT_GT(f.limit, 0);
        const QPointer<QWidget> field = f.open();  // a commit may close it
        ASSERT_NE(field, nullptr);
        // The old value is selected so that the paste replaces it and has the whole limit to fill.
        // Otherwise the old text would use up part of the room.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(charactersOf(f, f.limit + 25));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("-END"));
        const QString kept = charactersOf(f, f.limit);
        // Compared before the commit, so it is the field that has to cut the paste and refuse the
        // keys, not the store later on.
        EXPECT_EQ(textOf(field), kept);
        expectCommittedAsKept(f, field, kept);
    }
}

// Runs of spaces and spaces at the ends, which the store takes away, take no room under the
// cap: a text whose tidied form just fits comes in whole, typed or pasted, and is stored with
// its end; a character more is refused.
TEST_F(TypedFieldsTest, ACappedFieldCountsTheTextWithoutTheSpacesItsStoreTakesAway)
{
    for (const CappedField& f : cappedFields()) {
        if (!f.tidies)
            continue;
        for (const bool paste : {true, false}) {
            SCOPED_TRACE(std::string(f.name) + (paste ? ", pasted" : ", typed"));
            // What the store keeps, just at the limit: words ending in "END", or a dimension's
            // digits and points.
            QString kept = QStringLiteral("4.5").repeated(int(f.limit)).left(int(f.limit));
            if (f.keptAsShown) {
                // Four characters are left for " END". With a limit of 12 this gives "wxyz wxy",
                // and the whole is "wxyz wxy END". The limit has to be above 4 for there to be a
                // word in front.
                kept = QStringLiteral("wxyz ").repeated(int(f.limit)).left(int(f.limit) - 4);
                // With a limit of 14 the cut falls behind a space: "wxyz wxyz ". Followed by "
                // END" that would be two spaces, which the store makes one, and the text would be
                // a character short. The last space becomes "w": "wxyz wxyzw END".
                if (kept.endsWith(u' '))
                    kept.back() = u'w';
                kept += QStringLiteral(" END");
            }
            QString typed = kept;
            typed.replace(QStringLiteral(" "), QStringLiteral("    "));
            // For "wxyz wxy END" the two inner spaces grow by three each and the ends by nine
            // together, so 27 characters go in where 12 count. A dimension has no inner spaces and
            // is padded at its ends alone.
            typed = QStringLiteral("   ") + typed + QStringLiteral("      ");
            const QPointer<QWidget> field = f.open();  // a commit may close it
            ASSERT_NE(field, nullptr);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            if (paste) {
                QApplication::clipboard()->setText(typed);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else {
                // Key by key, the field also has to accept the states in between, such as a run of
                // spaces whose next word has not been typed yet.
                QTest::keyClicks(field, typed);
            }
            EXPECT_EQ(textOf(field), typed);
            // The six spaces at the end took no room, but a "7" behind them would turn them into
            // one inner space. The tidied text would then be two characters over the limit, so the
            // key must change nothing.
            QTest::keyClicks(field, QStringLiteral("7"));
            EXPECT_EQ(textOf(field), typed) << "a character more than the store keeps";
            expectCommittedAsKept(f, field, kept);
        }
    }
}

}  // namespace
}  // namespace quorvane::test
