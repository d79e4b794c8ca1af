/*
 * Runs the export path end to end, with scripted answers in place of real file dialogs and real
 * files in temporary folders. A save goes through stages: the bytes are written to a temporary
 * item, a dialog is requested, and the answer moves the file into place. The file work happens off
 * the interface thread, so the tests wait between stages instead of reading results straight after
 * the call. The active session is static state that outlives a single test, which is why the
 * fixture ends a leftover one before the next test starts. Failures are read from the store's
 * error toast.
 */
#include "KitTestSupport.h"

#include "model/LocalizedStrings.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/SavePanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A file that can't be opened gives an empty array, the same as an empty file, so callers compare
// with non-empty bytes to notice a missing one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SavePanelTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        window.resize(400, 300);
        // save() takes no parent, so it has to find a visible window itself; with this one hidden
        // it refuses to start.
        window.show();
    }
    void TearDown() override
    {
        // A test that left a save under way: cancel its dialog once it opens, so that the
        // session ends before the next test.
        waitUntil([&] {
            // The dialog may open only after several passes, so the cancelling sits inside the
            // polled condition. The loop relies on answer() taking the request off the open list.
            while (!dialogs.open.isEmpty())
                dialogs.answer(std::nullopt);
            return !FileSavePanel::hasActiveSession();
        });
        // Comes after the wait, so that the session can still reach the store while it winds down.
        KitTest::TearDown();
    }
    // Without a toast the result is a null string, so a comparison with the expected text fails
    // cleanly instead of reading an empty optional.
    QString errorText() const { return store->errorToast() ? store->errorToast()->text.in(QStringLiteral("en")) : QString(); }
    // The item is written off the interface thread before the dialog opens.
    bool awaitDialog() { return waitUntil([&] { return !dialogs.open.isEmpty(); }); }
    // The file is moved or copied off the interface thread after the answer.
    bool awaitSessionEnd() { return waitUntil([] { return !FileSavePanel::hasActiveSession(); }); }

    ScriptedFileDialogs dialogs;
    QWidget window;
    // QTemporaryDir deletes the folder with its contents when the fixture goes, so the tests leave
    // their saved files in place.
    QTemporaryDir target;
};

TEST_F(SavePanelTest, ItemWritesOneFileInAFolderOfItsOwnAndRemovesItWhenReleased)
{
    struct Case {
        // The item reports the given name unchanged through filename(); only the name on disk is
        // cleaned.
        QString given, onDisk;
    };
    // Separators and the null character become "_", surrounding blanks and leading dots go, and a
    // name with nothing left becomes "export.bin". So "../escape.pdf" ends as "_escape.pdf", while
    // ".." ends as the fallback. The long name is cut by bytes with its extension kept: "ø" takes
    // 2 bytes in UTF-8, so 125 of them and ".pdf" make 254 bytes, and one more would pass the 255
    // that common file systems allow.
    const Case cases[] = {
        {QStringLiteral("portfolio.pdf"), QStringLiteral("portfolio.pdf")},
        {QString(), QStringLiteral("export.bin")},
        {QStringLiteral(" \n\t "), QStringLiteral("export.bin")},
        {QStringLiteral(" spaced.pdf "), QStringLiteral("spaced.pdf")},
        {QStringLiteral("Maren Østergaard – CV – fr.pdf"), QStringLiteral("Maren Østergaard – CV – fr.pdf")},
        // A proposal made from user data stays one plain name inside the folder.
        {QStringLiteral("../escape.pdf"), QStringLiteral("_escape.pdf")},
        {QStringLiteral("a/b\\c.pdf"), QStringLiteral("a_b_c.pdf")},
        {QStringLiteral(".."), QStringLiteral("export.bin")},
        {QStringLiteral(".hidden.pdf"), QStringLiteral("hidden.pdf")},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral(".pdf"), QStringLiteral("nul_.pdf")},
        {QString(300, QChar(0x00F8)) + QStringLiteral(".pdf"), QString(125, QChar(0x00F8)) + QStringLiteral(".pdf")},
    };
    // Anchored at both ends, so the folder's name must be the prefix and one upper-case UUID
    // without braces, and nothing else.
    static const QRegularExpression folderName(
        QStringLiteral("^quorvane-export-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList folders;
    for (const Case& c : cases) {
        // Declared outside the inner block because the folder is checked again after the item has
        // been destroyed.
        QString folder;
        {
            ExportedDataItem item(QByteArrayLiteral("%PDF-bytes"), c.given);
            ASSERT_TRUE(item.isWritten());
            EXPECT_EQ(item.filename(), c.given);
            const QFileInfo file(item.filePath());
            EXPECT_EQ(file.fileName(), c.onDisk);
            folder = file.absolutePath();
            EXPECT_TRUE(folderName.match(QFileInfo(folder).fileName()).hasMatch()) << folder.toStdString();
            // Hidden entries count too, so a leftover partial file beside the export would show up
            // here.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
            EXPECT_EQ(readFile(item.filePath()), QByteArrayLiteral("%PDF-bytes"));
            folders.append(folder);
        }
        // The item's destructor has run by now, and the folder itself must be gone, not just the
        // file in it.
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    // Two items sharing a folder would shorten this list. Separate folders matter because
    // releasing one item removes its whole folder.
    folders.removeDuplicates();
    EXPECT_EQ(folders.size(), int(std::size(cases)));
}

TEST_F(SavePanelTest, DeferredCleanupIsScheduledOnceAndRemovesTheFolderAfter30Seconds)
{
    // The item stays alive to the end of the test, so the removal seen below can come only from
    // the scheduled cleanup and not from the destructor.
    ExportedDataItem item(QByteArrayLiteral("x"), QStringLiteral("a.pdf"));
    item.scheduleCleanupIfNeeded();
    item.scheduleCleanupIfNeeded();
    EXPECT_TRUE(item.didScheduleCleanup());
    // Two requests leave one pending callback. Interface time moves only by advance(), so 29,999
    // ms keeps the file and the next single millisecond, 30,000 in total, removes it.
    EXPECT_EQ(interfaceTime::pendingCount(), 1);
    interfaceTime::advance(29'999);
    EXPECT_TRUE(QFileInfo::exists(item.filePath()));
    interfaceTime::advance(1);
    EXPECT_FALSE(QFileInfo::exists(item.filePath()));
}

TEST_F(SavePanelTest, SaveAsksOverTheWindowAndLandsTheBytesOnDisk)
{
    const QByteArray pdf = pagesPdf(2);
    // A true result means only that the session has started; whether the bytes reached the disk is
    // known once the session has ended.
    ASSERT_TRUE(FileSavePanel::save(*store, pdf, QStringLiteral("maren-portfolio-2026-12-12.pdf")));
    ASSERT_TRUE(awaitDialog());
    ASSERT_EQ(dialogs.open.size(), 1);
    // No window was passed to save(), so the parent shows which one the panel picked.
    EXPECT_EQ(dialogs.open.first().parent, &window);
    EXPECT_EQ(dialogs.open.first().suggestedName, QStringLiteral("maren-portfolio-2026-12-12.pdf"));
    EXPECT_TRUE(FileSavePanel::hasActiveSession());

    // An earlier file at that place is replaced whole, once the new one is complete.
    const QString chosen = target.filePath(QStringLiteral("chosen.pdf"));
    QFile earlier(chosen);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier, longer file than the new one would be if it were only overwritten");
    earlier.close();
    dialogs.answer(chosen);
    ASSERT_TRUE(awaitSessionEnd());
    EXPECT_EQ(readFile(chosen), pdf);
    // Listing hidden files as well proves that the replacement left no temporary file next to the
    // target.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("chosen.pdf")});
    EXPECT_FALSE(store->errorToast().has_value());
}

TEST_F(SavePanelTest, BytesTheCheckRefusesEndInItsToastWithoutADialog)
{
    // The check returns the key of a toast text to refuse the bytes. That key, not the general
    // save failure, is what the user must see.
    const auto refuse = [](const QByteArray&) { return std::optional<QString>(QStringLiteral("export.pdf_invalid")); };
    ASSERT_TRUE(FileSavePanel::save(*store, QByteArrayLiteral("not a pdf"), QStringLiteral("cv.pdf"), refuse));
    // The refusal is not reported through the return value of save(): a session exists first and
    // then ends without having asked for a place.
    EXPECT_TRUE(FileSavePanel::hasActiveSession());
    ASSERT_TRUE(awaitSessionEnd());
    EXPECT_TRUE(dialogs.open.isEmpty());
    EXPECT_EQ(errorText(), localizedString(QStringLiteral("export.pdf_invalid"), QStringLiteral("en")));
}

TEST_F(SavePanelTest, CancelWritesNothingAndEndsTheSession)
{
    ASSERT_TRUE(FileSavePanel::save(*store, QByteArrayLiteral("bytes"), QStringLiteral("cv.pdf")));
    ASSERT_TRUE(awaitDialog());
    dialogs.answer(std::nullopt);
    // No wait is needed here: a cancelled dialog leaves no file work to do, so the session ends
    // within the answer itself.
    EXPECT_FALSE(FileSavePanel::hasActiveSession());
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_FALSE(store->errorToast().has_value());
}

// A second save is tried at each stage of the first and must be turned away without touching its
// item. The save accepted at the very end is left under way on purpose; TearDown cancels its
// dialog.
TEST_F(SavePanelTest, SecondSaveWhileTheDialogIsOpenLeavesTheFirstFileAlone)
{
    ASSERT_TRUE(FileSavePanel::save(*store, QByteArrayLiteral("first"), QStringLiteral("first.pdf")));
    // Nothing is awaited between these two calls, so the second arrives while the first has yet to
    // show its dialog.
    EXPECT_FALSE(FileSavePanel::save(*store, QByteArrayLiteral("second"), QStringLiteral("second.pdf")));
    ASSERT_TRUE(awaitDialog());
    EXPECT_FALSE(FileSavePanel::save(*store, QByteArrayLiteral("second"), QStringLiteral("second.pdf")));
    EXPECT_EQ(dialogs.open.size(), 1);
    const QString chosen = target.filePath(QStringLiteral("first.pdf"));
    dialogs.answer(chosen);
    // Nor while its file is moved into place.
    EXPECT_FALSE(FileSavePanel::save(*store, QByteArrayLiteral("second"), QStringLiteral("second.pdf")));
    ASSERT_TRUE(awaitSessionEnd());
    EXPECT_EQ(readFile(chosen), QByteArrayLiteral("first"));
    // And afterwards a new save is offered again.
    EXPECT_TRUE(FileSavePanel::save(*store, QByteArrayLiteral("second"), QStringLiteral("second.pdf")));
}

TEST_F(SavePanelTest, UnwritableTargetGivesAnErrorToast)
{
    // A plain file stands where the chosen path needs a folder. Unlike removed write permission,
    // this also stops a user with full rights, so the failure doesn't depend on who runs the test.
    QFile blocker(target.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(FileSavePanel::save(*store, QByteArrayLiteral("bytes"), QStringLiteral("cv.pdf")));
    ASSERT_TRUE(awaitDialog());
    dialogs.answer(target.filePath(QStringLiteral("not-a-folder/cv.pdf")));
    ASSERT_TRUE(awaitSessionEnd());
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    // The message names the file, so the expected text is formatted with the same name.
    EXPECT_EQ(errorText(), localizedFormat(QStringLiteral("export.save_failed"), QStringLiteral("en"), {QStringLiteral("cv.pdf")}));
}

TEST_F(SavePanelTest, UnwritableTemporaryFileIsReportedAndNoDialogOpens)
{
    // A system temporary folder where the program's own folder is taken by a file.
    const QString tmp = target.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    // The folder's name carries the user id, so the blocking file must be built with the id of the
    // running process to be in the way.
    QFile blocker(QDir(tmp).filePath(QStringLiteral("quorvane-%1").arg(::getuid())));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray previous = qgetenv("TMPDIR");
    // Qt takes its temporary path from TMPDIR on Unix, which lets the test redirect it without
    // touching the real folder.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    const bool saved = FileSavePanel::save(*store, QByteArrayLiteral("bytes"), QStringLiteral("bio.pdf"));
    // Put back before the first assertion, since a failing ASSERT returns at once and would leave
    // the later tests with the blocked folder.
    qputenv("TMPDIR", previous);
    EXPECT_TRUE(saved);  // the item is written off the interface thread: the failure comes after
    ASSERT_TRUE(awaitSessionEnd());
    EXPECT_TRUE(dialogs.open.isEmpty());
    EXPECT_FALSE(FileSavePanel::hasActiveSession());
    EXPECT_EQ(errorText(), localizedFormat(QStringLiteral("export.save_failed"), QStringLiteral("en"), {QStringLiteral("bio.pdf")}));
}

TEST_F(SavePanelTest, NoWindowToShowTheDialogIsReported)
{
    // The missing window is noticed inside save() itself. That gives a false result and a toast at
    // once, with no session to wait for, unlike a failed write.
    window.hide();
    EXPECT_FALSE(FileSavePanel::save(*store, QByteArrayLiteral("bytes"), QStringLiteral("cv.pdf")));
    EXPECT_TRUE(dialogs.open.isEmpty());
    EXPECT_FALSE(FileSavePanel::hasActiveSession());
    EXPECT_EQ(errorText(), localizedString(QStringLiteral("export.save_no_window"), QStringLiteral("en")));
}

TEST_F(SavePanelTest, ShareSheetSavesFilesAndDropsWhatIsNoFile)
{
    auto item = std::make_shared<ExportedDataItem>(QByteArrayLiteral("shared"), QStringLiteral("statement.pdf"));
    const QString itemPath = item->filePath();

    // Text has no file behind it, so the sheet ends up with no paths and present() declines
    // without opening a dialog.
    ShareSheet none({QStringLiteral("just text")});
    EXPECT_TRUE(none.filePaths().isEmpty());
    EXPECT_FALSE(none.present(*store, &window));
    EXPECT_TRUE(dialogs.open.isEmpty());

    // In a mixed list the text is dropped and the file stays; one unusable entry does not spoil
    // the rest.
    ShareSheet withText({QUrl::fromLocalFile(itemPath), QStringLiteral("a text")});
    EXPECT_EQ(withText.filePaths(), QStringList{itemPath});

    {
        // The sheet is destroyed at the end of this block while its dialog is still open. The file
        // must survive that, so the pending request has to own the item too; otherwise the answer
        // would find nothing to copy.
        ShareSheet one({item});
        item.reset();  // the sheet and its dialog keep the item alive
        ASSERT_TRUE(one.present(*store, &window));
    }
    ASSERT_EQ(dialogs.open.size(), 1);
    EXPECT_EQ(dialogs.open.first().suggestedName, QStringLiteral("statement.pdf"));
    EXPECT_TRUE(QFileInfo::exists(itemPath));
    dialogs.answer(target.filePath(QStringLiteral("copy.pdf")));
    // The item's own file goes only when the last owner lets go, so its disappearance also tells
    // that the copy is ready to read.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(itemPath); }));  // released after its copy
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("copy.pdf"))), QByteArrayLiteral("shared"));

    auto a = std::make_shared<ExportedDataItem>(QByteArrayLiteral("A"), QStringLiteral("a.pdf"));
    auto b = std::make_shared<ExportedDataItem>(QByteArrayLiteral("B"), QStringLiteral("b.pdf"));
    ShareSheet two({a, b});
    ASSERT_TRUE(two.present(*store, &window));
    // Several items can't share one chosen file name, so the sheet asks for a folder and keeps
    // each item's own name in it.
    ASSERT_EQ(dialogs.open.first().kind, ScriptedFileDialogs::Request::Kind::folder);
    dialogs.answer(target.path());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(target.filePath(QStringLiteral("b.pdf"))); }));
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("a.pdf"))), QByteArrayLiteral("A"));
    EXPECT_EQ(readFile(target.filePath(QStringLiteral("b.pdf"))), QByteArrayLiteral("B"));
}

TEST_F(SavePanelTest, OpeningInTheDefaultApplicationReportsAFailure)
{
    auto item = std::make_shared<ExportedDataItem>(QByteArrayLiteral("cv"), QStringLiteral("cv.pdf"));
    ShareSheet sheet({item});
    EXPECT_TRUE(sheet.openWithDefaultApplication(*store));
    // The application is handed the item's own temporary file, not a copy, so the item must
    // outlive the call.
    EXPECT_EQ(dialogs.opened, QStringList{item->filePath()});
    // The sheet is reused as it is; only the scripted result changes, which ties the toast to the
    // failed opening.
    dialogs.openSucceeds = false;
    EXPECT_FALSE(sheet.openWithDefaultApplication(*store));
    EXPECT_EQ(errorText(), localizedFormat(QStringLiteral("export.open_failed"), QStringLiteral("en"), {QStringLiteral("cv.pdf")}));
}

}  // namespace
