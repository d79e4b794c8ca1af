// The undo history of the biography's and the statements' editor holds the artist's own edits
// of the text it shows: a text that reaches it from another project, the store or a reuse is
// no step to go back to, and what an undo brings back is not cleaned again.

#include "store/StoreTestSupport.h"

#include "BioWorkspace.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/documents/TextDocumentEditorScreen.h"
#include "ui/documents/TextDocumentViews.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

void turn()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void undo(QWidget* editor, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        turn();
    }
}

void redo(QWidget* editor)
{
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    turn();
}

void typeAtEnd(PlatformTextEditor* editor, const QString& keys)
{
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, keys);
    turn();
}

class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        alpha = store->project().id;
    }

    // The biography as the editor, the store, the database and a new launch have it.
    void expectBiography(PlatformTextEditor* editor, const QString& projectId, const QString& text)
    {
        if (editor)
            EXPECT_EQ(typedText(editor), text);
        if (store->project().id == projectId)
            EXPECT_EQ(store->snapshot().biography, text);
        ASSERT_TRUE(waitForSavesToSettle(*store));
        EXPECT_EQ(env.stored(projectId).second.biography, text);
        EXPECT_EQ(env.reloadedSnapshot(projectId).biography, text);
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString alpha;
};

// Two projects' texts typed in turn, on each tab: an undo in one never reaches the other's.
TEST_F(UndoHistory, AnotherProjectsTextIsNoStepOfThisOne)
{
    BioWorkspace ws(*store);
    ASSERT_TRUE(ws.isReady());
    const struct {
        SaveSection section;
        QString StudioSnapshot::*field;
    } sections[] = {
        {SaveSection::bio, &StudioSnapshot::biography},
        {SaveSection::statement, &StudioSnapshot::statement},
        {SaveSection::projectStatement, &StudioSnapshot::projectStatement},
    };
    int created = 0;
    for (const auto& c : sections) {
        SCOPED_TRACE(toRaw(c.section).toStdString());
        // The section's tab shown, its editor focused.
        const auto show = [&] {
            turn();
            if (c.section != SaveSection::bio)
                store->setActiveStatementSection(c.section);
            ws.root.selectTab(c.section == SaveSection::bio ? TabKey::bio : TabKey::statement);
            turn();
            auto* editor = ws.root.findChild<PlatformTextEditor*>(QStringLiteral("textDocument.editor.") + toRaw(c.section));
            EXPECT_TRUE(editor && editor->isVisible());
            if (editor)
                editor->setFocus();
            return editor;
        };
        const auto stored = [&](const QString& projectId) {
            EXPECT_TRUE(waitForSavesToSettle(*store));
            return env.reloadedSnapshot(projectId).*c.field;
        };
        ASSERT_TRUE(store->openProject(alpha));
        PlatformTextEditor* editor = show();
        ASSERT_NE(editor, nullptr);
        typeAtEnd(editor, QStringLiteral("Alpha text"));
        ASSERT_TRUE(waitForSavesToSettle(*store));
        ASSERT_TRUE(store->createProject(QStringLiteral("Beta %1").arg(++created)));
        const QString beta = store->project().id;
        editor = show();
        EXPECT_EQ(typedText(editor), QString());
        undo(editor);  // right after opening: nothing of Alpha's comes back
        EXPECT_EQ(typedText(editor), QString());
        typeAtEnd(editor, QStringLiteral("Beta text"));

        ASSERT_TRUE(store->openProject(alpha));
        editor = show();
        EXPECT_EQ(typedText(editor), QStringLiteral("Alpha text"));
        typeAtEnd(editor, QStringLiteral("!"));
        EXPECT_EQ(store->snapshot().*c.field, QStringLiteral("Alpha text!"));
        undo(editor, 5);
        EXPECT_EQ(typedText(editor), QStringLiteral("Alpha text"));
        EXPECT_EQ(store->snapshot().*c.field, QStringLiteral("Alpha text"));
        EXPECT_EQ(stored(alpha), QStringLiteral("Alpha text"));
        EXPECT_EQ(stored(beta), QStringLiteral("Beta text"));

        // The same text in both projects is still another project's history.
        ASSERT_TRUE(store->openProject(beta));
        editor = show();
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Alpha text"));
        turn();
        ASSERT_TRUE(store->openProject(alpha));
        editor = show();
        undo(editor, 2);
        EXPECT_EQ(typedText(editor), QStringLiteral("Alpha text"));
        EXPECT_EQ(stored(alpha), QStringLiteral("Alpha text"));
        EXPECT_EQ(stored(beta), QStringLiteral("Alpha text"));
    }
}

// The stored text is where the history starts: undo goes no further back than it.
TEST_F(UndoHistory, TheStoredTextIsNeverUndone)
{
    openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) { s.biography = QStringLiteral("Born in Rome."); });
    BioWorkspace ws(*store);
    ASSERT_TRUE(ws.isReady());
    EXPECT_EQ(typedText(ws.editor), QStringLiteral("Born in Rome."));
    typeAtEnd(ws.editor, QStringLiteral("!"));
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Born in Rome.!"));
    undo(ws.editor, 3);
    expectBiography(ws.editor, alpha, QStringLiteral("Born in Rome."));
    redo(ws.editor);
    expectBiography(ws.editor, alpha, QStringLiteral("Born in Rome.!"));
}

// A reused text and a detached copy start a history of their own: the project's old text
// never goes into the owner's record.
TEST_F(UndoHistory, AReuseOrADetachStartsANewHistory)
{
    BioWorkspace ws(*store);
    ASSERT_TRUE(ws.isReady());
    typeAtEnd(ws.editor, QStringLiteral("Owner bio"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    turn();
    ws.root.selectTab(TabKey::bio);
    typeAtEnd(ws.editor, QStringLiteral("Beta's own"));

    TextDocumentEditorScreen* screen = nullptr;
    for (QWidget* w = ws.editor; w && !screen; w = w->parentWidget())
        screen = qobject_cast<TextDocumentEditorScreen*>(w);
    ASSERT_NE(screen, nullptr);
    screen->showReusePicker();
    ReusableTextPickerSheet* picker = screen->reusePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !picker->rows().isEmpty(); }));
    picker->rows().first()->click();
    ASSERT_TRUE(waitUntil([&] { return typedText(ws.editor) == QStringLiteral("Owner bio"); }));
    ws.editor->setFocus();
    undo(ws.editor, 2);
    expectBiography(ws.editor, beta, QStringLiteral("Owner bio"));
    expectBiography(nullptr, alpha, QStringLiteral("Owner bio"));

    // Typed into the shared text, then detached: the copy starts as it was detached.
    typeAtEnd(ws.editor, QStringLiteral(" and more"));
    auto* detach = ws.root.findChild<QAbstractButton*>(QStringLiteral("textDocument.detach.bio"));
    ASSERT_NE(detach, nullptr);
    ASSERT_TRUE(detach->isVisible());
    detach->click();
    turn();
    ws.editor->setFocus();
    undo(ws.editor, 2);
    expectBiography(ws.editor, beta, QStringLiteral("Owner bio and more"));
    expectBiography(nullptr, alpha, QStringLiteral("Owner bio and more"));
}

// What an undo or a redo brings back is the text as it was, not cleaned as if typed again.
TEST_F(UndoHistory, AnUndoneTextComesBackAsItWas)
{
    BioWorkspace ws(*store);
    ASSERT_TRUE(ws.isReady());
    QGuiApplication::clipboard()->setText(QStringLiteral("Use &lt;b&gt; tags &amp;amp; more"));
    QTest::keyClick(ws.editor, Qt::Key_V, Qt::ControlModifier);
    turn();
    const QString stored = QStringLiteral("Use <b> tags &amp; more");
    expectBiography(ws.editor, alpha, stored);

    // The middle selected, then deleted or typed over.
    const auto selectMiddle = [&] {
        QTextCursor cursor(ws.editor->document());
        cursor.setPosition(4);
        cursor.setPosition(int(stored.indexOf(QStringLiteral("more"))), QTextCursor::KeepAnchor);
        ws.editor->setTextCursor(cursor);
    };
    selectMiddle();
    QTest::keyClick(ws.editor, Qt::Key_Backspace);
    turn();
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Use more"));
    undo(ws.editor);
    expectBiography(ws.editor, alpha, stored);
    redo(ws.editor);
    expectBiography(ws.editor, alpha, QStringLiteral("Use more"));
    undo(ws.editor);
    EXPECT_EQ(store->snapshot().biography, stored);

    selectMiddle();
    QTest::keyClicks(ws.editor, QStringLiteral("no "));
    turn();
    EXPECT_EQ(store->snapshot().biography, QStringLiteral("Use no more"));
    undo(ws.editor);
    expectBiography(ws.editor, alpha, stored);
    redo(ws.editor);
    expectBiography(ws.editor, alpha, QStringLiteral("Use no more"));
}

}  // namespace
