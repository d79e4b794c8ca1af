#include "common/EditorMenu.h"
#include "common/StoredBreaks.h"
#include "store/StoreTestSupport.h"

#include "BioWorkspace.h"

#include "workspace/CatalystUpdriftAdapter.h"
#include "pdf/canvas/PdfReader.h"
#include "platform/NotificationCenter.h"
#include "store/RenderService.h"
#include "store/StoreEditing.h"
#include "ui/documents/PlatformTextEditor.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/documents/TextDocumentEditorScreen.h"
#include "ui/documents/TextDocumentViews.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "workspace/RootTabView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>

#include <optional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// n words of "w", one space apart.
QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("w"));
    return list.join(QLatin1Char(' '));
}

void turn()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class TextDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }

    template <class T>
    T* child(QWidget& root, const QString& name)
    {
        T* found = root.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Shows `view` in a window of its own and gives its editor the keyboard focus.
    PlatformTextEditor* focusedEditor(QWidget& view, const QString& section)
    {
        view.resize(1000, 760);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        auto* editor = child<PlatformTextEditor>(view, QStringLiteral("textDocument.editor.") + section);
        editor->setFocus();
        turn();
        return editor;
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString projectId;
};

TEST_F(TextDocuments, TypingInTheBiographyReachesTheStoreOnceEachAndSurvivesAReload)
{
    BioView view(*store);
    PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_TRUE(view.screen()->isEditorFocused());
    const qint64 before = store->backupReminderState().changesSinceLastExport;

    QTest::keyClicks(editor, QStringLiteral("Born in Rome"));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Born in Rome"));
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, before + 12);

    // A tab is stored as a space, and shown as one at once.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Born in Rome "));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Born in Rome "));
    turn();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Born in Rome "));
    EXPECT_EQ(editor->textCursor().position(), 13);
    QTest::keyClicks(editor, QStringLiteral("in 1970."));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Born in Rome in 1970."));

    // Guidance gone, counts follow once the typing pauses.
    EXPECT_FALSE(child<QLabel>(view, QStringLiteral("textDocument.emptyGuidance.bio"))->isVisibleTo(&view));
    EXPECT_TRUE(waitUntil([&] {
        return child<QLabel>(view, QStringLiteral("textDocument.stats.bio"))->text()
               == QStringLiteral("5 words \u00B7 21 characters");
    }));

    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("Born in Rome in 1970."));

    // A new launch on the same database shows the text.
    view.hide();
    store.reset();
    env.reopenRepository();
    store = env.makeStore();
    ASSERT_TRUE(store->openProject(projectId));
    BioView reopened(*store);
    EXPECT_EQ(child<PlatformTextEditor>(reopened, QStringLiteral("textDocument.editor.bio"))->toPlainText(),
              QStringLiteral("Born in Rome in 1970."));
}

TEST_F(TextDocuments, CountsAndTheLongBadgeFollowEachSectionsThreshold)
{
    BioView bio(*store);
    StatementView statement(*store, false);
    struct Case {
        SaveSection section;
        int words;
        bool isLong;
    } cases[] = {
        {SaveSection::bio, 200, false},           {SaveSection::bio, 201, true},
        {SaveSection::statement, 250, false},     {SaveSection::statement, 251, true},
        {SaveSection::projectStatement, 250, false}, {SaveSection::projectStatement, 251, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.section).toStdString() + " " + std::to_string(c.words));
        const QString text = words(c.words);
        store->setActiveStatementSection(c.section == SaveSection::projectStatement ? SaveSection::projectStatement
                                                                                   : SaveSection::statement);
        store->setBiography(text);
        store->setArtistStatement(text);
        store->updateProjectStatement(text);
        QWidget& view = c.section == SaveSection::bio ? static_cast<QWidget&>(bio) : statement;
        const QString suffix = toRaw(c.section);
        EXPECT_EQ(child<QLabel>(view, QStringLiteral("textDocument.stats.") + suffix)->text(),
                  QStringLiteral("%1 words \u00B7 %2 characters").arg(c.words).arg(2 * c.words - 1));
        auto* badge = child<QAbstractButton>(view, QStringLiteral("textDocument.longWarning.") + suffix);
        EXPECT_EQ(badge->isVisibleTo(&view), c.isLong);
        if (c.isLong) {
            EXPECT_EQ(badge->text(), QStringLiteral("Long for a portfolio"));
        }
    }

    // Exactly one takes the singular; blank text shows the guidance and the smaller editor.
    store->setBiography(QStringLiteral("a"));
    EXPECT_EQ(child<QLabel>(bio, QStringLiteral("textDocument.stats.bio"))->text(), QStringLiteral("1 word \u00B7 1 character"));
    store->setBiography(QStringLiteral(" \n "));
    EXPECT_EQ(child<QLabel>(bio, QStringLiteral("textDocument.stats.bio"))->text(), QStringLiteral("0 words \u00B7 0 characters"));
    EXPECT_TRUE(child<QLabel>(bio, QStringLiteral("textDocument.emptyGuidance.bio"))->isVisibleTo(&bio));

    // The badge opens the help, one paragraph per non-empty line.
    store->setBiography(words(201));
    bio.show();
    child<QAbstractButton>(bio, QStringLiteral("textDocument.longWarning.bio"))->click();
    ASSERT_NE(bio.screen()->longHelpPopover(), nullptr);
    EXPECT_EQ(bio.screen()->longHelpPopover()->findChildren<QLabel*>().size(), 2);
    bio.screen()->longHelpPopover()->close();
}

TEST_F(TextDocuments, LayoutRulesAndGuidanceText)
{
    using S = TextDocumentEditorScreen;
    EXPECT_EQ(S::metricsFor({300, 500}, false).cardWidth, 280);
    EXPECT_EQ(S::metricsFor({1000, 500}, false).cardWidth, 840);
    EXPECT_EQ(S::metricsFor({700, 500}, true).cardWidth, 660);
    EXPECT_EQ(S::metricsFor({700, 400}, true).editorHeight, 320);
    EXPECT_EQ(S::metricsFor({700, 800}, true).editorHeight, 610);
    EXPECT_EQ(S::metricsFor({700, 400}, false).editorHeight, 420);
    EXPECT_EQ(S::metricsFor({700, 800}, false).editorHeight, 722);
    EXPECT_EQ(S::metricsFor({1000, 800}, false).guidanceMaxWidth, 680);
    EXPECT_EQ(S::guidanceText(QStringLiteral("One.\\\\nTwo.\\n\\nThree.\n\n\nFour.")),
              QStringLiteral("One.\nTwo.\nThree.\nFour."));
    EXPECT_EQ(S::helpLines(QStringLiteral(" a \n\n   \nb")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(TextDocuments, AnOutsideReplacementKeepsTheCaretWhileTheEditorHasFocus)
{
    BioView view(*store);
    PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));
    QTest::keyClicks(editor, QStringLiteral("Hello world"));
    turn();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(5);
    editor->setTextCursor(cursor);

    store->setBiography(QStringLiteral("Hello, brave world"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hello, brave world"));
    EXPECT_EQ(editor->textCursor().position(), 5);

    // A selection that ends past the new text is cut at its end.
    cursor = editor->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    store->setBiography(QStringLiteral("Hello!"));
    EXPECT_EQ(editor->textCursor().anchor(), 3);
    EXPECT_EQ(editor->textCursor().position(), 6);

    // Without focus a replacement restores nothing.
    editor->clearFocus();
    turn();
    EXPECT_FALSE(view.screen()->isEditorFocused());
    cursor.setPosition(2);
    editor->setTextCursor(cursor);
    store->setBiography(QStringLiteral("Goodbye"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Goodbye"));
    EXPECT_EQ(editor->textCursor().position(), 7);
}

// Each key in a turn of its own, as the artist types.
void typeKeys(QWidget* editor, const QString& keys)
{
    for (const QChar key : keys) {
        QTest::keyClicks(editor, QString(key));
        turn();
    }
}

// Where the store's clean shortens what was just typed (an entity, soft hyphens or markup in
// a paste), the caret stays right after it, and one undo takes the typing and its clean back.
TEST_F(TextDocuments, TheCaretStaysRightAfterWhatWasTypedWhenItsCleanShortensIt)
{
    BioView view(*store);
    PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));
    const auto paste = [&](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        turn();
    };
    const struct {
        const char* name;
        std::function<void()> type;
        QString stored;
    } cases[] = {
        {"an entity typed", [&] { typeKeys(editor, QStringLiteral("&amp; and ")); }, QStringLiteral("Hello & and world")},
        {"a word with soft hyphens pasted",
         [&] {
             paste(QStringLiteral("pain\u00ADt\u00ADer "));
             typeKeys(editor, QStringLiteral("X"));
         },
         QStringLiteral("Hello painter Xworld")},
        {"markup pasted",
         [&] {
             paste(QStringLiteral("<i>big</i> "));
             typeKeys(editor, QStringLiteral("X"));
         },
         QStringLiteral("Hello big Xworld")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeKeys(editor, QStringLiteral("Hello world"));
        QTest::keyClick(editor, Qt::Key_Home);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(editor, Qt::Key_Right);
        c.type();
        EXPECT_EQ(store->snapshot().biography, c.stored);
        EXPECT_EQ(typedText(editor), c.stored);
    }

    // Undone, the paste and its clean go together: the editor shows what the store holds.
    paste(QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Hello big Xboldworld"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    turn();
    EXPECT_EQ(typedText(editor), QStringLiteral("Hello big Xworld"));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Hello big Xworld"));
    typeKeys(editor, QStringLiteral("Y"));
    EXPECT_EQ(typedText(editor), QStringLiteral("Hello big XYworld"));

    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.reloadedSnapshot(projectId).biography, QStringLiteral("Hello big XYworld"));
}

// A word processor puts a vertical tab on the clipboard for a manual line break: pasted
// between two words it is a line break, in the editor, the store and the saved PDF.
TEST_F(TextDocuments, AManualLineBreakPastedBetweenTwoWordsStaysABreak)
{
    BioView view(*store);
    PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));
    QGuiApplication::clipboard()->setText(QStringLiteral("sierra\vtango\ffoxtrot"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    turn();
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("sierra\ntango\nfoxtrot"));
    EXPECT_EQ(typedText(editor), store->snapshot().biography);
    EXPECT_EQ(editor->textCursor().position(), 20);

    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.reloadedSnapshot(projectId).biography, QStringLiteral("sierra\ntango\nfoxtrot"));
    std::optional<PdfRenderResult> rendered;
    store->renders().renderDocumentPDF(SaveSection::bio).then(store.get(), [&](const PdfRenderResult& r) {
        rendered = r;
    });
    ASSERT_TRUE(waitUntil([&] { return rendered.has_value(); }));
    // Each word on a line of its own.
    QStringList lines = PdfReader(rendered->data).pageText(0).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    for (const QString word : {QStringLiteral("sierra"), QStringLiteral("tango"), QStringLiteral("foxtrot")})
        EXPECT_TRUE(lines.contains(word)) << qPrintable(lines.join(QLatin1Char('|')));
}

TEST_F(TextDocuments, TheStoredTextKeepsNoBreakSpacesAndLineSeparatorsAsTyped)
{
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) { s.biography = QStringLiteral("Paris\u00A0:\u2028Lyon"); });
    BioView view(*store);
    PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));
    editor->moveCursor(QTextCursor::End);

    // A keystroke after a stored no-break space, a typed no-break space and a new paragraph.
    QTest::keyClicks(editor, QStringLiteral("!\u00A0?"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("x"));
    turn();
    const QString expected = QStringLiteral("Paris\u00A0:\u2028Lyon!\u00A0?\nx");
    EXPECT_EQ(store->snapshot().biography.toUtf8().toHex(' '), expected.toUtf8().toHex(' '));
    EXPECT_EQ(typedText(editor), expected);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography.toUtf8(), expected.toUtf8());
}

// A text stored with a vertical tab, a form feed, a next line or a paragraph separator (a
// package keeps texts as they came), shown in the window: each is a line break on the
// screen, the editor reads the text back as it was stored and showing it writes nothing; a
// keystroke stores what was typed and keeps them.
TEST_F(TextDocuments, AStoredLineBreakOfAnyKindShowsAsABreakAndStaysAsStored)
{
    const QString stored = QStringLiteral("Bio one\vtwo\fthree\u0085four\u2029five\u2028six");
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.biography = stored; });
    test::BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    PlatformTextEditor* editor = window.editor;
    turn();
    const auto caret = [&](const QString& word) {
        QTextCursor at(editor->document());
        at.setPosition(int(stored.indexOf(word)));
        return editor->cursorRect(at);
    };
    // Every word after a break starts a line of its own, under the one before.
    const QStringList lineStarts{QStringLiteral("Bio"), QStringLiteral("two"), QStringLiteral("three"),
                                 QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six")};
    for (qsizetype i = 1; i < lineStarts.size(); ++i) {
        EXPECT_GT(caret(lineStarts[i]).top(), caret(lineStarts[i - 1]).top()) << qPrintable(lineStarts[i]);
        EXPECT_EQ(caret(lineStarts[i]).left(), caret(lineStarts[0]).left()) << qPrintable(lineStarts[i]);
    }
    EXPECT_EQ(typedText(editor), stored);
    EXPECT_EQ(store->snapshot().biography, stored);

    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    turn();
    EXPECT_EQ(store->snapshot().biography, stored + QStringLiteral("!"));
    EXPECT_EQ(typedText(editor), stored + QStringLiteral("!"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography, stored + QStringLiteral("!"));

    // A line separator typed right after a stored break is the one typed.
    const qsizetype afterBreak = stored.indexOf(QStringLiteral("two"));
    QTextCursor at(editor->document());
    at.setPosition(int(afterBreak));
    editor->setTextCursor(at);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    turn();
    QString expected = stored + QStringLiteral("!");
    expected.insert(afterBreak, QChar::LineSeparator);
    EXPECT_EQ(typedText(editor), expected);
    EXPECT_EQ(store->snapshot().biography, expected);
}

// Every kind of stored line break (a package keeps texts as they came) × what the artist
// does in the biography: shown only, it reads back and stays as stored; an edit stores what
// was typed and keeps every stored break the edit did not touch, in the store, on a new
// connection and on the screen.
TEST_F(TextDocuments, EveryStoredBreakStaysAsStoredAndEveryEditIsTheArtistsOwn)
{
    const QList<std::pair<const char*, QString>> breaks = test::storedBreaks();
    enum class Edit { shown, typeAtEnd, typeAfterBreak, typeBeforeBreak, enter, shiftEnterOverBreak, undoRedo,
                      deleteBreakAndUndo, pasteOverWordAfterBreak };
    const Edit edits[] = {Edit::shown, Edit::typeAtEnd, Edit::typeAfterBreak, Edit::typeBeforeBreak, Edit::enter,
                          Edit::shiftEnterOverBreak, Edit::undoRedo, Edit::deleteBreakAndUndo,
                          Edit::pasteOverWordAfterBreak};
    test::BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    PlatformTextEditor* editor = window.editor;
    for (const auto& kind : breaks) {
        const char* name = kind.first;
        const QString brk = kind.second;
        const QString stored = QStringLiteral("one") + brk + QStringLiteral("two") + brk + QStringLiteral("three");
        // Where a place of the stored text is in the editor: a CR LF shows as one break.
        const auto placeOf = [&](qsizetype at) { return int(at - stored.left(at).count(QStringLiteral("\r\n"))); };
        const auto caretAt = [&](qsizetype at, qsizetype to = -1) {
            QTextCursor cursor(editor->document());
            cursor.setPosition(placeOf(at));
            if (to >= 0)
                cursor.setPosition(placeOf(to), QTextCursor::KeepAnchor);
            editor->setTextCursor(cursor);
        };
        const qsizetype firstBreak = 3;
        const qsizetype two = firstBreak + brk.size();
        for (const Edit edit : edits) {
            SCOPED_TRACE(std::string(name) + " edit " + std::to_string(int(edit)));
            ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository,
                                                 [&](StudioSnapshot& s) { s.biography = stored; }));
            turn();
            ASSERT_EQ(typedText(editor), stored);
            editor->setFocus();
            QString expected = stored;
            switch (edit) {
            case Edit::shown:
                break;
            case Edit::typeAtEnd:
                editor->moveCursor(QTextCursor::End);
                QTest::keyClicks(editor, QStringLiteral("X"));
                expected += QStringLiteral("X");
                break;
            case Edit::typeAfterBreak:
                caretAt(two);
                QTest::keyClicks(editor, QStringLiteral("X"));
                expected.insert(two, QStringLiteral("X"));
                break;
            case Edit::typeBeforeBreak:
                caretAt(firstBreak);
                QTest::keyClicks(editor, QStringLiteral("X"));
                expected.insert(firstBreak, QStringLiteral("X"));
                break;
            case Edit::enter:
                caretAt(two);
                QTest::keyClick(editor, Qt::Key_Return);
                expected.insert(two, QStringLiteral("\n"));
                // A CR then the line feed typed would read back as one break: the CR takes an LF.
                if (brk == QStringLiteral("\r"))
                    expected.insert(firstBreak + 1, QStringLiteral("\n"));
                break;
            case Edit::shiftEnterOverBreak:
                caretAt(firstBreak, two);
                QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
                expected.replace(firstBreak, brk.size(), QString(QChar::LineSeparator));
                break;
            case Edit::undoRedo:
                editor->moveCursor(QTextCursor::End);
                QTest::keyClicks(editor, QStringLiteral("X"));
                turn();
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                turn();
                EXPECT_EQ(typedText(editor), stored);
                EXPECT_EQ(store->snapshot().biography, stored);
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                expected += QStringLiteral("X");
                break;
            case Edit::deleteBreakAndUndo:
                caretAt(two);
                QTest::keyClick(editor, Qt::Key_Backspace);
                turn();
                EXPECT_EQ(store->snapshot().biography, QString(stored).remove(firstBreak, brk.size()));
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                break;
            case Edit::pasteOverWordAfterBreak:
                caretAt(two, two + 3);
                QGuiApplication::clipboard()->setText(QStringLiteral("p") + QChar::LineSeparator + QStringLiteral("q"));
                QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
                expected.replace(two, 3, QStringLiteral("p") + QChar::LineSeparator + QStringLiteral("q"));
                break;
            }
            turn();
            EXPECT_EQ(typedText(editor).toUtf8().toHex(' '), expected.toUtf8().toHex(' '));
            EXPECT_EQ(store->snapshot().biography.toUtf8().toHex(' '), expected.toUtf8().toHex(' '));
            ASSERT_TRUE(waitForSavesToSettle(*store));
            EXPECT_EQ(env.reloadedSnapshot(projectId).biography.toUtf8().toHex(' '), expected.toUtf8().toHex(' '));
        }
    }
}

// The lines an editor shows: its blocks, each split at the line separators it holds.
QStringList linesShown(const QPlainTextEdit* editor)
{
    QStringList lines;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        lines += block.text().split(QChar::LineSeparator);
    return lines;
}

// The lines a stored text reads back as, shown in an editor of its own (as after a restart).
QStringList linesShownAfresh(const QString& stored)
{
    TypedTextEdit fresh;
    setStoredText(&fresh, stored);
    return linesShown(&fresh);
}

// Every road of an edit beside stored breaks of each kind, and of two kinds mixed: Enter on an
// empty line and on an empty last line, Enter and a Backspace that leave a line feed right after
// a stored CR, the context menu's Cut and Delete from an empty line, an input method's commit
// before a break with the caret after it; Enter over a selection that starts or ends on a break
// and a paste of a break over one (the break typed replaces the stored one); an input method's
// commit over a selection across breaks, and over a typed break and the stored one before it;
// lines dropped from another program after a break.
// The store holds, character by character, what was typed and every stored break the edit did
// not touch, and reads back as the lines shown, on the screen and from the database; one undo
// gives back the text as it was before the edit, every stored break with it.
TEST_F(TextDocuments, EveryRoadOfAnEditKeepsTheStoredBreaksItDidNotTouch)
{
    struct Kinds {
        std::string name;
        QString first;
        QString second;
    };
    QList<Kinds> kinds;
    for (const auto& [name, brk] : test::storedBreaks()) {
        if (brk != QStringLiteral("\n"))
            kinds.append({name, brk, brk});
    }
    kinds.append({"mixed CR, PS", QStringLiteral("\r"), QString(QChar(0x2029))});
    kinds.append({"mixed CR LF, VT", QStringLiteral("\r\n"), QStringLiteral("\v")});
    kinds.append({"mixed NEL, CR", QString(QChar(0x0085)), QStringLiteral("\r")});
    kinds.append({"mixed PS, CR", QString(QChar(0x2029)), QStringLiteral("\r")});
    enum class Road { enterOnEmptyLine, enterOnEmptyLastLine, enterAfterBreak, backspaceBetweenBreaks, menuCut,
                      menuDelete, inputMethodBeforeBreak, enterOverBreakAndWord, enterOverWordAndBreak,
                      pasteBreakOverBreak, inputMethodOverBreaks, inputMethodOverTypedBreak, dropAfterBreak };
    const Road roads[] = {Road::enterOnEmptyLine,      Road::enterOnEmptyLastLine,  Road::enterAfterBreak,
                          Road::backspaceBetweenBreaks, Road::menuCut,               Road::menuDelete,
                          Road::inputMethodBeforeBreak, Road::enterOverBreakAndWord, Road::enterOverWordAndBreak,
                          Road::pasteBreakOverBreak,   Road::inputMethodOverBreaks, Road::inputMethodOverTypedBreak,
                          Road::dropAfterBreak};
    test::BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    PlatformTextEditor* editor = window.editor;
    const auto caretAt = [&](int block, int offset, int toBlock = -1, int toOffset = 0) {
        QTextCursor cursor(editor->document()->findBlockByNumber(block));
        cursor.setPosition(cursor.position() + offset);
        if (toBlock >= 0)
            cursor.setPosition(editor->document()->findBlockByNumber(toBlock).position() + toOffset,
                               QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    };
    const auto commit = [&](const QString& text, int from = 0, int length = 0) {
        QInputMethodEvent event;
        event.setCommitString(text, from, length);
        QApplication::sendEvent(editor, &event);
    };
    const auto hex = [](const QString& text) { return text.toUtf8().toHex(' '); };
    for (const Kinds& k : kinds) {
        const QString& a = k.first;
        const QString& b = k.second;
        // A stored CR then a typed line feed would read back as one break: the CR takes an LF.
        const auto thenLF = [](const QString& brk) {
            return (brk == QStringLiteral("\r") ? QStringLiteral("\r\n") : brk) + QStringLiteral("\n");
        };
        for (const Road road : roads) {
            SCOPED_TRACE(k.name + " road " + std::to_string(int(road)));
            QString stored;
            QString expected;
            std::optional<QString> undone;  // the text one undo gives back, when not the stored one
            switch (road) {
            case Road::enterOnEmptyLine:
                stored = QStringLiteral("First line") + a + b + QStringLiteral("Second para");
                expected = QStringLiteral("First line") + thenLF(a) + b + QStringLiteral("Second para");
                break;
            case Road::enterOnEmptyLastLine:
                stored = QStringLiteral("one") + a;
                expected = QStringLiteral("one") + thenLF(a);
                break;
            case Road::enterAfterBreak:
                stored = QStringLiteral("one") + a + QStringLiteral("two");
                expected = QStringLiteral("one") + thenLF(a) + QStringLiteral("two");
                break;
            case Road::backspaceBetweenBreaks:
                stored = QStringLiteral("one") + a + QStringLiteral("x\ntwo");
                expected = QStringLiteral("one") + thenLF(a) + QStringLiteral("two");
                break;
            case Road::menuCut:
            case Road::menuDelete:
                stored = QStringLiteral("one") + a + b + QStringLiteral("two");
                expected = QStringLiteral("one") + a + QStringLiteral("wo");
                break;
            case Road::inputMethodBeforeBreak:
                stored = QStringLiteral("two") + a + QStringLiteral("three");
                expected = QStringLiteral("twO") + a + QStringLiteral("three");
                break;
            case Road::enterOverBreakAndWord:
                stored = QStringLiteral("one") + a + QStringLiteral("two three");
                expected = QStringLiteral("one\no three");
                break;
            case Road::enterOverWordAndBreak:
                stored = QStringLiteral("one") + a + QStringLiteral("two");
                expected = QStringLiteral("on\ntwo");
                break;
            case Road::pasteBreakOverBreak:
                stored = QStringLiteral("one") + a + QStringLiteral("two");
                expected = QStringLiteral("one\nqo");
                break;
            case Road::inputMethodOverBreaks:
                stored = a + QStringLiteral("oil") + b + QStringLiteral("café Paris") + a + QStringLiteral("alpha");
                expected = a + QStringLiteral("oxha");
                break;
            case Road::inputMethodOverTypedBreak:
                stored = QStringLiteral("\u00A0: ink oil alpha") + a + b + QStringLiteral("絵画 oil ink");
                expected = QStringLiteral("\u00A0: ink oil alpha") + a + QStringLiteral("東京絵画 oil ink");
                undone = QStringLiteral("\u00A0: ink oil alpha") + a + thenLF(b) + QStringLiteral("ink絵画 oil ink");
                break;
            case Road::dropAfterBreak:
                stored = QStringLiteral("one") + a + QStringLiteral("two");
                expected = QStringLiteral("one") + a + QStringLiteral("d\nqtwo");
                break;
            }
            ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository,
                                                 [&](StudioSnapshot& s) { s.biography = stored; }));
            turn();
            ASSERT_EQ(typedText(editor), stored);
            editor->setFocus();
            switch (road) {
            case Road::enterOnEmptyLine:
                caretAt(1, 0);
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            case Road::enterOnEmptyLastLine:
                editor->moveCursor(QTextCursor::End);
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            case Road::enterAfterBreak:
                caretAt(1, 0);
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            case Road::backspaceBetweenBreaks:
                caretAt(1, 1);
                QTest::keyClick(editor, Qt::Key_Backspace);
                break;
            case Road::menuCut:
                caretAt(1, 0, 2, 1);
                test::triggerMenuAction(editor, "edit-cut");
                break;
            case Road::menuDelete:
                caretAt(1, 0, 2, 1);
                test::triggerMenuAction(editor, "edit-delete");
                break;
            case Road::inputMethodBeforeBreak:
                caretAt(1, 0);
                commit(QStringLiteral("O"), -2, 1);
                break;
            case Road::enterOverBreakAndWord:
                caretAt(0, 3, 1, 2);
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            case Road::enterOverWordAndBreak:
                caretAt(0, 2, 1, 0);
                QTest::keyClick(editor, Qt::Key_Return);
                break;
            case Road::pasteBreakOverBreak:
                caretAt(0, 3, 1, 2);
                QGuiApplication::clipboard()->setText(QStringLiteral("\nq"));
                QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
                break;
            case Road::inputMethodOverBreaks:
                caretAt(1, 1, 3, 3);
                commit(QStringLiteral("x"));
                break;
            case Road::inputMethodOverTypedBreak:
                caretAt(2, 0);
                QTest::keyClick(editor, Qt::Key_Return);
                QTest::keyClicks(editor, QStringLiteral("ink"));
                for (int i = 0; i < 5; ++i)
                    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
                commit(QStringLiteral("東京"));
                break;
            case Road::dropAfterBreak: {
                const QPoint point = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(1))).center();
                QMimeData lines;
                lines.setText(QStringLiteral("d\nq"));
                QDragEnterEvent enter(point, Qt::CopyAction, &lines, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor->viewport(), &enter);
                QDragMoveEvent move(point, Qt::CopyAction, &lines, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor->viewport(), &move);
                QDropEvent drop(QPointF(point), Qt::CopyAction, &lines, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor->viewport(), &drop);
                EXPECT_TRUE(drop.isAccepted());
                break;
            }
            }
            turn();
            EXPECT_EQ(hex(typedText(editor)), hex(expected));
            EXPECT_EQ(hex(store->snapshot().biography), hex(expected));
            EXPECT_EQ(linesShown(editor), linesShownAfresh(expected));
            ASSERT_TRUE(waitForSavesToSettle(*store));
            const QString reloaded = env.reloadedSnapshot(projectId).biography;
            EXPECT_EQ(hex(reloaded), hex(expected));
            EXPECT_EQ(linesShownAfresh(reloaded), linesShown(editor));
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            turn();
            EXPECT_EQ(hex(typedText(editor)), hex(undone.value_or(stored))) << "the undo";
            EXPECT_EQ(hex(store->snapshot().biography), hex(undone.value_or(stored))) << "the undo";
            EXPECT_EQ(linesShown(editor), linesShownAfresh(undone.value_or(stored))) << "the undo";
        }
    }
}

// An input in the middle of a biography or a statement at or near its cap of 20,000 characters
// (lines ending in CR LF): a key, Enter or Shift+Enter at the cap is refused, a key and a paste
// are cut to what fits, at the caret, a paste after its clean (the cap filled with the clean
// words); the text's end and everything after the caret stay, and one undo gives the text back.
TEST_F(TextDocuments, AnInputAtTheCapIsCutAtTheCaretAndOneUndoGivesTheTextBack)
{
    BioView bio(*store);
    StatementView statement(*store, false);
    StatementView projectStatement(*store, true);
    using Input = test::CapInput;
    const QString markup = QStringLiteral("<b>new</b> &amp; words ").repeated(3);
    const struct {
        SaveSection section;
        int length;
        Input input;
        QString what;
        QString kept;  // what of it fits
    } cases[] = {
        {SaveSection::bio, kLongTextLimit, Input::type, QStringLiteral("yy"), QString()},
        {SaveSection::bio, kLongTextLimit, Input::enter, QString(), QString()},
        {SaveSection::bio, kLongTextLimit, Input::shiftEnter, QString(), QString()},
        {SaveSection::bio, kLongTextLimit - 1, Input::enter, QString(), QStringLiteral("\n")},
        {SaveSection::bio, kLongTextLimit - 1, Input::type, QStringLiteral("yy"), QStringLiteral("y")},
        {SaveSection::bio, kLongTextLimit - 3, Input::paste, QStringLiteral("xxxxx"), QStringLiteral("xxx")},
        {SaveSection::bio, kLongTextLimit - 10, Input::paste, markup, QStringLiteral("new & word")},
        {SaveSection::statement, kLongTextLimit, Input::paste, QStringLiteral("xxxxx"), QString()},
        {SaveSection::statement, kLongTextLimit, Input::enter, QString(), QString()},
        {SaveSection::statement, kLongTextLimit - 1, Input::type, QStringLiteral("yy"), QStringLiteral("y")},
        {SaveSection::statement, kLongTextLimit - 2, Input::paste, QStringLiteral("xxxxx"), QStringLiteral("xx")},
        {SaveSection::statement, kLongTextLimit - 10, Input::paste, markup, QStringLiteral("new & word")},
        {SaveSection::projectStatement, kLongTextLimit, Input::shiftEnter, QString(), QString()},
        {SaveSection::projectStatement, kLongTextLimit - 10, Input::paste, markup, QStringLiteral("new & word")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toRaw(c.section).toStdString() + " " + std::to_string(c.length) + " input "
                     + std::to_string(int(c.input)) + " " + c.what.toStdString());
        const QString stored = test::crLfTextEndingInTheEnd(c.length);
        ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
            if (c.section == SaveSection::bio)
                s.biography = stored;
            else if (c.section == SaveSection::statement)
                s.statement = stored;
            else
                s.projectStatement = stored;
        }));
        const auto storedNow = [&] {
            const StudioSnapshot& now = store->snapshot();
            return c.section == SaveSection::bio         ? now.biography
                   : c.section == SaveSection::statement ? now.statement
                                                          : now.projectStatement;
        };
        QWidget& view = c.section == SaveSection::bio         ? static_cast<QWidget&>(bio)
                        : c.section == SaveSection::statement ? static_cast<QWidget&>(statement)
                                                              : projectStatement;
        if (c.section == SaveSection::projectStatement)
            projectStatement.selectStatementKind(false);
        PlatformTextEditor* editor = focusedEditor(view, toRaw(c.section));
        ASSERT_EQ(typedText(editor), stored);
        const qsizetype middle = stored.indexOf(QStringLiteral("Line"), stored.size() / 2);
        const int place = int(middle - stored.left(middle).count(QStringLiteral("\r\n")));
        QTextCursor at(editor->document());
        at.setPosition(place);
        editor->setTextCursor(at);
        test::pressInput(editor, c.input, c.what);
        turn();
        const QString expected = QString(stored).insert(middle, c.kept);
        EXPECT_EQ(typedText(editor), expected);
        EXPECT_EQ(storedNow(), expected);
        EXPECT_TRUE(storedNow().endsWith(stored.mid(middle))) << "text after the caret changed";
        EXPECT_EQ(editor->textCursor().position(), place + c.kept.size()) << "the caret left where the input ended";
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        turn();
        EXPECT_EQ(typedText(editor), stored) << "one undo does not give the text back";
        EXPECT_EQ(storedNow(), stored);
        view.hide();
    }
}

// A biography at its cap ending in a joined emoji, another emoji and "x": Backspace right after
// the joined one takes its last emoji, and the joiner left joins the next. A letter, Shift+Enter
// or a paste there would split that emoji in two and make the text one over the cap: each is
// refused, and the text's end stays, shown and stored.
TEST_F(TextDocuments, AnInputThatWouldSplitAJoinedEmojiAtTheCapIsRefused)
{
    BioView view(*store);
    const QString start = test::crLfTextEndingInTheEnd(kLongTextLimit - 3) + QStringLiteral("\U0001F469\u200D");
    const QString stored = start + QStringLiteral("\U0001F3A8\U0001F3A8x");
    const QString backspaced = start + QStringLiteral("\U0001F3A8x");
    using Input = test::CapInput;
    for (const auto& [input, what] : {std::pair{Input::type, QStringLiteral("y")}, std::pair{Input::shiftEnter, QString()},
                                      std::pair{Input::paste, QStringLiteral("y")}}) {
        SCOPED_TRACE("input " + std::to_string(int(input)));
        ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.biography = stored; }));
        PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));
        ASSERT_EQ(typedText(editor), stored);
        QTextCursor at(editor->document());
        at.setPosition(documentPosition(editor, stored.size() - 3));
        editor->setTextCursor(at);
        QTest::keyClick(editor, Qt::Key_Backspace);
        turn();
        ASSERT_EQ(store->snapshot().biography, backspaced);
        test::pressInput(editor, input, what);
        turn();
        EXPECT_EQ(typedText(editor), backspaced);
        EXPECT_EQ(store->snapshot().biography, backspaced);
        EXPECT_EQ(typedPosition(editor, editor->textCursor().position()), start.size()) << "the caret moved";
        view.hide();
    }
}

// A copy or a cut carries the text as the editor stores it: a paragraph moved by cut and
// paste keeps its no-break spaces (French "Paris :") and its stored breaks.
TEST_F(TextDocuments, ACopyCarriesNoBreakSpacesAndStoredBreaks)
{
    const QString stored = QStringLiteral("Paris\u00A0: Lyon\u2028Nord\r\nSud");
    ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { s.biography = stored; }));
    test::BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    PlatformTextEditor* editor = window.editor;
    turn();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8().toHex(' '), stored.toUtf8().toHex(' '));
    // Cut and pasted back where it was: the stored text again, no-break space and all.
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    turn();
    EXPECT_EQ(store->snapshot().biography, QString());
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    turn();
    // What is pasted is typed: the cleaner makes the CR LF one line feed, as it always has.
    const QString pasted = QStringLiteral("Paris\u00A0: Lyon\u2028Nord\nSud");
    EXPECT_EQ(store->snapshot().biography.toUtf8().toHex(' '), pasted.toUtf8().toHex(' '));
    EXPECT_EQ(typedText(editor), pasted);
}

TEST_F(TextDocuments, TypedAngleBracketsStayMarkupGoesAndACutPasteSaysSo)
{
    BioView view(*store);
    PlatformTextEditor* editor = focusedEditor(view, QStringLiteral("bio"));

    QTest::keyClicks(editor, QStringLiteral("a <b and c> d, 1 < 2"));
    turn();
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("a <b and c> d, 1 < 2"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("a <b and c> d, 1 < 2"));
    EXPECT_FALSE(store->errorToast().has_value());

    editor->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("<p>Real <b>markup</b></p>"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    turn();
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Real markup\n\n"));
    EXPECT_EQ(editor->toPlainText(), store->snapshot().biography);

    // Exactly the limit: stored whole, no notice.
    editor->selectAll();
    editor->insertPlainText(QString(kLongTextLimit, QLatin1Char('x')));
    EXPECT_EQ(store->snapshot().biography.size(), kLongTextLimit);
    EXPECT_FALSE(store->errorToast().has_value());
    // One over: the first 20000 are kept and an info toast tells why.
    editor->selectAll();
    editor->insertPlainText(QStringLiteral("y") + QString(kLongTextLimit, QLatin1Char('x')));
    turn();
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("y") + QString(kLongTextLimit - 1, QLatin1Char('x')));
    EXPECT_EQ(editor->toPlainText(), store->snapshot().biography);
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::info);
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("The text was shortened to its limit of 20,000 characters."));
    ASSERT_TRUE(store->errorToast()->title.has_value());
    EXPECT_EQ(store->errorToast()->title->in(QStringLiteral("en")), QStringLiteral("Text shortened"));

    // The project statement goes through the store's own cleaning, with the same notice.
    store->setErrorToast(std::nullopt);
    setProjectStatementText(*store, QString(kLongTextLimit + 5, QLatin1Char('p')));
    EXPECT_EQ(store->snapshot().projectStatement.size(), kLongTextLimit);
    EXPECT_TRUE(store->errorToast().has_value());
}

TEST_F(TextDocuments, UnchangedTextWritesNothing)
{
    setBiographyText(*store, QStringLiteral("Same"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const qint64 counted = store->backupReminderState().changesSinceLastExport;
    int published = 0;
    QObject::connect(store.get(), &AppStore::snapshotChanged, [&] { ++published; });
    setBiographyText(*store, QStringLiteral("Same"));
    setArtistStatementText(*store, store->snapshot().statement);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, counted);
    EXPECT_FALSE(store->isSaveWaiting());
}

// Beta reuses Alpha's biography through the add menu and the picker, then detaches it.
TEST_F(TextDocuments, ReuseAndDetachOfASharedTextBetweenTwoProjects)
{
    setBiographyText(*store, QStringLiteral("Alpha bio"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;

    BioView view(*store);
    view.resize(1000, 760);
    view.show();
    EXPECT_FALSE(child<QAbstractButton>(view, QStringLiteral("textDocument.detach.bio"))->isVisibleTo(&view));

    // Two requests leave one menu open.
    NotificationCenter::defaultCenter().post(notification::requestNewTextDocument);
    NotificationCenter::defaultCenter().post(notification::requestNewTextDocument);
    ASSERT_NE(view.screen()->addMenu(), nullptr);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("textDocument.addMenu.bio")).size(), 1);
    EXPECT_EQ(view.screen()->addMenu()->accessibleName(), QStringLiteral("Add"));
    view.screen()->addMenu()->findChild<QAbstractButton*>(QStringLiteral("textDocument.addMenu.reuse"))->click();
    turn();
    EXPECT_EQ(view.screen()->addMenu(), nullptr);

    ReusableTextPickerSheet* picker = view.screen()->reusePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("Reuse a biography"));
    ASSERT_TRUE(waitUntil([&] { return !picker->rows().isEmpty(); }));  // read behind the saves
    ASSERT_EQ(picker->rows().size(), 1);
    EXPECT_TRUE(picker->rows().first()->accessibleName().endsWith(QStringLiteral("Source project: Alpha")));
    picker->rows().first()->click();
    turn();
    EXPECT_EQ(view.screen()->reusePicker(), nullptr);

    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Alpha bio"));
    EXPECT_EQ(child<PlatformTextEditor>(view, QStringLiteral("textDocument.editor.bio"))->toPlainText(),
              QStringLiteral("Alpha bio"));
    auto* detach = child<QAbstractButton>(view, QStringLiteral("textDocument.detach.bio"));
    EXPECT_TRUE(detach->isVisibleTo(&view));
    EXPECT_EQ(detach->text(), QStringLiteral("Detach"));

    detach->click();
    EXPECT_FALSE(detach->isVisibleTo(&view));
    EXPECT_FALSE(store->isTextSharedFromAnotherProject(SaveSection::bio));
    setBiographyText(*store, QStringLiteral("Beta only"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.biography, QStringLiteral("Alpha bio"));
    EXPECT_EQ(env.stored(beta).second.biography, QStringLiteral("Beta only"));

    // The statement's picker lists statements; with none it says so.
    store->setActiveStatementSection(SaveSection::projectStatement);
    StatementView statement(*store, false);
    statement.resize(1000, 760);
    statement.show();
    statement.screen()->showReusePicker();
    ASSERT_NE(statement.screen()->reusePicker(), nullptr);
    EXPECT_EQ(statement.screen()->reusePicker()->titleLabel()->text(), QStringLiteral("Reuse a project statement"));
    EXPECT_TRUE(waitUntil([&] {
        auto* empty = statement.screen()->reusePicker()->findChild<QLabel*>(QStringLiteral("textDocument.reusePicker.empty"));
        return empty && empty->isVisibleTo(statement.screen()->reusePicker());
    }));
    statement.screen()->reusePicker()->cancelButton()->click();
    EXPECT_EQ(statement.screen()->reusePicker(), nullptr);
}

// Long titles, with and without spaces, wrap inside the sheet: every row is as wide as the
// list's view, its title laid out whole, and a click on it chooses it.
TEST_F(TextDocuments, ReusePickerRowsWithLongTitlesStayInsideTheSheet)
{
    const QString words = QStringLiteral("Landscape and memory, notes on a decade of work ").repeated(7).left(300);
    const QString oneWord = QStringLiteral("Untitled").repeated(38).left(300);
    QList<ReusableTextAsset> assets;
    for (const QString& title : {QStringLiteral("Short"), words, oneWord})
        assets.append({QStringLiteral("a%1").arg(assets.size()), QStringLiteral("p"), QStringLiteral("Alpha"), title,
                       QStringLiteral("text")});
    QWidget window;
    window.resize(558, 760);
    ReusableTextPickerSheet picker(*store, QStringLiteral("Reuse a biography"), assets, QStringLiteral("Cancel"),
                                   QStringLiteral("Source project"), &window);
    picker.setGeometry(picker.placement(window.size()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    turn();
    ASSERT_EQ(picker.width(), 510);

    const QWidget* viewport = picker.rows().first()->parentWidget()->parentWidget();
    std::optional<ReusableTextAsset> chosen;
    QObject::connect(&picker, &ReusableTextPickerSheet::applied, [&](const ReusableTextAsset& a) { chosen = a; });
    for (int i = 0; i < assets.size(); ++i) {
        SCOPED_TRACE(i);
        QAbstractButton* row = picker.rows().at(i);
        EXPECT_LE(row->width(), viewport->width());
        EXPECT_TRUE(row->accessibleName().startsWith(assets.at(i).title));
        for (const QWidget* text : row->findChildren<QWidget*>()) {
            EXPECT_LE(text->geometry().right(), row->width());
            EXPECT_LE(text->minimumSizeHint().width(), row->width());
            if (text->hasHeightForWidth())
                EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        }
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 20, row->height() / 2));
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->id, assets.at(i).id);
        chosen.reset();
    }
}

TEST_F(TextDocuments, StatementKindsShareOneTabAndSwitchingClearsThePreview)
{
    StatementView view(*store, true);
    view.resize(1000, 760);
    view.show();
    EXPECT_EQ(child<QLabel>(view, QStringLiteral("content.title.statement"))->text(), QStringLiteral("Artist Statement"));
    EXPECT_EQ(view.projectOptionTitleKey(), QStringLiteral("statement.selector.add_project"));

    setArtistStatementText(*store, QStringLiteral("Artist words"));
    probe(*store).setPdfPreviewData(QByteArray("%PDF"));
    QMenu* menu = view.openKindMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Add Project Statement..."));
    menu->actions().at(1)->trigger();
    menu->close();
    turn();
    EXPECT_EQ(store->activeStatementSection(), SaveSection::projectStatement);
    EXPECT_FALSE(store->pdfPreviewData().has_value());
    EXPECT_EQ(child<QLabel>(view, QStringLiteral("content.title.project_statement"))->text(),
              QStringLiteral("Project Statement"));

    // Typing there writes the project statement and switches its include option on.
    PlatformTextEditor* editor = child<PlatformTextEditor>(view, QStringLiteral("textDocument.editor.project_statement"));
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    editor->insertPlainText(QStringLiteral("About this series"));
    EXPECT_EQ(store->snapshot().projectStatement, QStringLiteral("About this series"));
    EXPECT_EQ(store->snapshot().statement, QStringLiteral("Artist words"));
    EXPECT_TRUE(store->exportOptions().includeProjectStatement);
    EXPECT_EQ(view.projectOptionTitleKey(), QStringLiteral("statement.selector.project"));

    // The same kind again still clears the preview.
    probe(*store).setPdfPreviewData(QByteArray("%PDF"));
    view.selectStatementKind(false);
    EXPECT_FALSE(store->pdfPreviewData().has_value());
    view.selectStatementKind(true);
    turn();
    EXPECT_EQ(child<PlatformTextEditor>(view, QStringLiteral("textDocument.editor.statement"))->toPlainText(),
              QStringLiteral("Artist words"));
}

}  // namespace

namespace {

// The window's preview and export commands reach the shown document.
TEST_F(TextDocuments, WorkspaceCommandsPreviewAndExportTheShownDocument)
{
    ScriptedFileDialogs dialogs;
    RootTabView root(*store, CatalystUpdriftAdapter::shared());
    root.resize(1280, 800);
    root.show();
    root.selectTab(TabKey::statement);
    store->setActiveStatementSection(SaveSection::projectStatement);
    setProjectStatementText(*store, QStringLiteral("About the series."));

    root.handleAppCommand(QStringLiteral("preview"));
    auto* overlay = root.findChild<PdfPreviewOverlay*>(QStringLiteral("overlay.pdfPreview"));
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !overlay->isShowingPlaceholder(); }));
    EXPECT_TRUE(PdfReader(*store->pdfPreviewData()).pageText(0).contains(QStringLiteral("About the series.")));
    overlay->closeRequested();

    root.handleAppCommand(QStringLiteral("exportPDF"));
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    EXPECT_TRUE(dialogs.open.first().suggestedName.contains(QStringLiteral("-project-statement-")));
    dialogs.answer(std::nullopt);

    root.selectTab(TabKey::bio);
    root.handleAppCommand(QStringLiteral("exportPDF"));
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    EXPECT_TRUE(dialogs.open.first().suggestedName.contains(QStringLiteral("-biography-")));
    dialogs.answer(std::nullopt);
}

}  // namespace

namespace {

TEST_F(TextDocuments, ScreensFollowTheAppearance)
{
    BioView view(*store);
    view.resize(1000, 760);
    view.show();
    // As the window does: the palette, then the application style sheet of its menus.
    AppPalette::setAppearance(Appearance::dark);
    qApp->setStyleSheet(QStringLiteral("QMenu { border: 1px solid %1; }").arg(AppPalette::border().name()));
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QLabel>(view, QStringLiteral("content.title.bio"))->palette().color(QPalette::WindowText),
              AppPalette::textPrimary());
    EXPECT_EQ(view.screen()->palette().color(QPalette::Window), AppPalette::background());
    EXPECT_EQ(view.screen()->editor()->palette().color(QPalette::Text), AppPalette::textPrimary());
    AppPalette::setAppearance(Appearance::light);
    qApp->setStyleSheet(QStringLiteral("QMenu { border: 1px solid %1; }").arg(AppPalette::border().name()));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.screen()->palette().color(QPalette::Window), AppPalette::background());
    EXPECT_EQ(view.screen()->editor()->palette().color(QPalette::Text), AppPalette::textPrimary());
    qApp->setStyleSheet(QString());
}

}  // namespace
