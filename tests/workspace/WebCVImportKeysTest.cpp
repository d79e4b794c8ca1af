// The web CV import sheet in the real window, by keyboard alone: every key goes to the focused
// widget through the application, as a keyboard sends it. Tab goes round the sheet's controls,
// Return runs the import wherever the focus is (and nothing while it cannot run), Space presses
// the focused button, Escape cancels.

#include "ShellTestSupport.h"
#include "common/RealDisplay.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreTestSupport.h"
#include "ui/cv/CVEditorView.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/Wizard.h"
#include "webcv/WebCVImportSession.h"
#include "webcv/WebCVTestFiles.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class WebCVImportKeys : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        path = dir.filePath(QStringLiteral("my-cv.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(webCVFile(QStringLiteral(R"({"firstName":"Anna","lastName":"Berg"})"),
                             webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show","venue":"Kunsthall"}])"}})));
        click(QStringLiteral("sidebar.cv"));
    }

    // Opens the sheet on the file, as the CV tab's import button does, and waits until it
    // shows the file read and gives the focus. Each step may come late on a busy machine:
    // the button itself is enabled again only on the turn after an import ends.
    void openSheet()
    {
        ScriptedFileDialogs dialogs;
        ASSERT_TRUE(until([&] {
            QWidget* action = shown(QStringLiteral("cv.import.action"));
            return action && action->isEnabled();
        })) << "no import button to press";
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.action")));
        ASSERT_TRUE(until([&] { return !dialogs.open.isEmpty(); })) << "no file picker";
        dialogs.answer(path);
        ASSERT_TRUE(until([&] {
            return !session().isLoading() && session().prepared() && shown(QStringLiteral("cv.import.cv.replace"));
        })) << "the file never showed";
        ASSERT_TRUE(until([&] { return focused() == QStringLiteral("cv.import.cancel"); })) << focused().toStdString();
    }
    // Whether `done` holds, waiting for it with a ceiling only a hang reaches.
    bool until(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            settle();
            return done();
        });
    }
    WebCVImportSession& session() { return window->findChild<CVEditorView*>()->importSession(); }
    bool confirmEnabled() { return shown(QStringLiteral("cv.import.confirm"))->isEnabled(); }
    QString focused() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
    void press(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        settle();
    }
    // Tab until the focus is on `name`, never leaving the sheet.
    void tabTo(const QString& name)
    {
        QWidget* sheet = shown(QStringLiteral("cv.import.sheet"));
        ASSERT_NE(sheet, nullptr);
        for (int i = 0; i < 12 && focused() != name; ++i) {
            ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Tab));
            ASSERT_TRUE(sheet->isAncestorOf(QApplication::focusWidget())) << focused().toStdString();
        }
        ASSERT_EQ(focused(), name);
    }
    bool sheetShown() { return shown(QStringLiteral("cv.import.sheet")) != nullptr; }
    const ArtistDetails& details() { return store().snapshot().details; }
    qsizetype soloShows() { return store().cvEntries(CVSectionKey::soloExhibitions).size(); }

    QString path;
};

TEST_F(WebCVImportKeys, ReturnImportsFromCancelAndFromAReplaceAndDoesNothingWhileImportIsDisabled)
{
    // The sheet puts the focus on Cancel (openSheet waits for it); with both groups kept
    // Return does nothing.
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_FALSE(confirmEnabled());
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    EXPECT_TRUE(sheetShown());

    // On a Replace, with Import still disabled, Return changes nothing either.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("cv.import.identity.replace")));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    EXPECT_TRUE(sheetShown());
    EXPECT_FALSE(confirmEnabled());

    // Space chooses it, and Return with the focus still there imports.
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    ASSERT_TRUE(until([&] { return confirmEnabled(); }));
    EXPECT_EQ(focused(), QStringLiteral("cv.import.identity.replace"));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    ASSERT_TRUE(until([&] { return !sheetShown(); }));
    EXPECT_EQ(details().firstName, QStringLiteral("Anna"));
    EXPECT_EQ(soloShows(), 0);  // the CV was kept

    // The focus where the sheet puts it, a replace chosen: Return imports, not cancels.
    ASSERT_NO_FATAL_FAILURE(openSheet());
    session().setCV(WebCVImportChoice::replace);
    ASSERT_TRUE(until([&] { return confirmEnabled(); }));
    EXPECT_EQ(focused(), QStringLiteral("cv.import.cancel"));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    ASSERT_TRUE(until([&] { return !sheetShown(); }));
    EXPECT_EQ(soloShows(), 1);

    // Escape cancels from wherever the focus is.
    ASSERT_TRUE(waitForSavesToSettle(store()));
    store().updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ada")}});
    settle();
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("cv.import.identity.replace")));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    ASSERT_TRUE(until([&] { return confirmEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Escape));
    ASSERT_TRUE(until([&] { return !sheetShown(); }));
    EXPECT_EQ(details().firstName, QStringLiteral("Ada"));
}

// The sheet opened on a file and cancelled, then an empty biography, statement and CV field
// typed into: every key goes into the editor clicked, and every character is stored. The
// cancelled sheet kept a claim on the focus that it took back at the first change of the
// project, so only the first key arrived.
TEST_F(WebCVImportKeys, AfterTheSheetIsCancelledEveryKeyGoesIntoTheEditorClicked)
{
    const QString typed = QStringLiteral("Xyz abc");
    // Each key to where the focus is, as a keyboard sends it.
    const auto type = [&] {
        for (const QChar c : typed) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
            QTest::keyClick(target, c.toLatin1());
            settle();
        }
    };
    ASSERT_NO_FATAL_FAILURE(openSheet());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.cancel")));
    ASSERT_TRUE(until([&] { return !sheetShown(); }));
    // The keyboard is back where it was, not on the hidden sheet.
    EXPECT_EQ(focused(), QStringLiteral("cv.import.action"));

    const struct {
        SaveSection section;
        const char* name;
        QStringList rows;  // clicked in the sidebar
    } texts[] = {
        {SaveSection::bio, "bio", {QStringLiteral("sidebar.bio")}},
        {SaveSection::statement, "statement", {QStringLiteral("sidebar.statement"), QStringLiteral("sidebar.statement.artist")}},
    };
    for (const auto& [section, name, rows] : texts) {
        SCOPED_TRACE(name);
        for (const QString& row : rows)
            ASSERT_NO_FATAL_FAILURE(click(row));
        auto* editor = find<QPlainTextEdit>(QStringLiteral("textDocument.editor.") + QString::fromLatin1(name));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        ASSERT_TRUE(typedText(editor).isEmpty());
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        settle();
        type();
        EXPECT_EQ(QApplication::focusWidget(), editor) << focused().toStdString();
        EXPECT_EQ(typedText(editor), typed);
        const StudioSnapshot& snapshot = store().snapshot();
        EXPECT_EQ(section == SaveSection::bio ? snapshot.biography : snapshot.statement, typed);
    }

    // A CV field: the first step of a new entry.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("sidebar.cv")));
    auto* view = window->findChild<CVEditorView*>();
    view->openAddEntryWizard(CVSectionKey::collections);
    settle();
    ASSERT_NE(view->wizard(), nullptr);
    QLineEdit* field = view->wizard()->lineField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(until([&] { return field->isVisible(); }));
    const QString step = view->wizard()->currentStep().id;
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    type();
    EXPECT_EQ(QApplication::focusWidget(), field) << focused().toStdString();
    EXPECT_EQ(field->text(), typed);
    // Return through the remaining steps adds the entry.
    for (int i = 0; i < 10 && view->wizard() && view->wizard()->isVisible(); ++i)
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    ASSERT_TRUE(until([&] {
        const QList<CVEntry> entries = store().cvEntries(CVSectionKey::collections);
        return !entries.isEmpty() && entries.last().value(step) == typed;
    })) << step.toStdString();

    // All of it on disk, read on a connection of its own.
    ASSERT_TRUE(waitForSavesToSettle(store()));
    SQLiteSnapshotRepository repository(
        std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
        booted.storage.mediaStore->directory());
    const StudioSnapshot stored = repository.load(store().project().id).second;
    EXPECT_EQ(stored.biography, typed);
    EXPECT_EQ(stored.statement, typed);
    ASSERT_FALSE(stored.cv.collections.isEmpty());
    EXPECT_EQ(stored.cv.collections.last().value(step), typed);
}

// "Import my CV" by keyboard, the file chosen with Return in the real file dialog: the sheet
// comes up as the dialog closes, when the window's keyboard is still away in it. Closed with
// Cancel or with Escape, the sheet gives the focus back to "Import my CV", and Escape closes
// the panel opened next.
TEST_F(WebCVImportKeys, TheSheetOpenedFromTheRealFileDialogGivesTheFocusBackToImport)
{
    QUORVANE_RUN_ON_AN_X_SERVER()
    // Asked again until it has the keyboard: a window not yet shown on the display takes no
    // activation.
    const auto activate = [&] {
        return until([&] {
            if (!window->isActiveWindow())
                window->activateWindow();
            return window->isActiveWindow();
        });
    };
    ASSERT_TRUE(activate());
    const struct {
        const char* name;
        std::function<void()> close;
    } closes[] = {
        {"Cancel", [&] { clickShown(QStringLiteral("cv.import.cancel")); }},
        {"Escape", [&] { press(Qt::Key_Escape); }},
    };
    for (const auto& close : closes) {
        SCOPED_TRACE(close.name);
        ASSERT_TRUE(until([&] {
            QWidget* action = shown(QStringLiteral("cv.import.action"));
            return action && action->isEnabled();
        }));
        shown(QStringLiteral("cv.import.action"))->setFocus(Qt::TabFocusReason);
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
        QPointer<QFileDialog> dialog;
        ASSERT_TRUE(until([&] {
            dialog = window->findChild<QFileDialog*>();
            return dialog && dialog->isVisible() && QApplication::focusWidget()
                   && dialog->isAncestorOf(QApplication::focusWidget());
        })) << "no file dialog with the keyboard";
        // In the file's folder, its name typed and Return, through the dialog's window as the
        // keyboard sends them (a completion shown takes the keys first).
        dialog->setDirectory(QFileInfo(path).absolutePath());
        for (const QChar c : QFileInfo(path).fileName()) {
            QTest::keyClick(dialog->windowHandle(), c.toLatin1());
            settle();
        }
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(until([&] { return !dialog || !dialog->isVisible(); }));
        // As a window manager does, the window under the dialog has the keyboard again.
        ASSERT_TRUE(activate());
        ASSERT_TRUE(until([&] {
            return !session().isLoading() && session().prepared() && shown(QStringLiteral("cv.import.cv.replace"));
        })) << "the file never showed";
        ASSERT_TRUE(until([&] { return focused() == QStringLiteral("cv.import.cancel"); })) << focused().toStdString();

        ASSERT_NO_FATAL_FAILURE(close.close());
        ASSERT_TRUE(until([&] { return !sheetShown(); }));
        EXPECT_EQ(focused(), QStringLiteral("cv.import.action"));

        // The next panel closes on Escape.
        QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
        settle();
        ASSERT_TRUE(root().state().isOpen(InsetPanel::settings));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(root().state().isOpen(InsetPanel::settings));
        EXPECT_EQ(focused(), QStringLiteral("cv.import.action"));
    }
}

}  // namespace
