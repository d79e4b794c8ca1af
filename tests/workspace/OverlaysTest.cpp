// Previews, PDF exports, the package road, the destructive confirmations and the stacking
// of the window's panels.

#include "ShellTestSupport.h"

#include "model/LocalizedStrings.h"
#include "pdf/canvas/PdfReader.h"
#include "store/StoreTestSupport.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/SavePanel.h"
#include "ui/kit/Toast.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "ui/works/vault/WorksFromQuorvanePicker.h"
#include "workspace/AppMenus.h"
#include "workspace/ShellOverlays.h"
#include "workspace/WorkspacePresenter.h"

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>

namespace quorvane::test {
namespace {

// Drives the window's overlay layer from the artist's side and checks what it leaves behind in the
// store, on disk and on screen. SetUp fills the open project with a biography, two statements and
// a CV entry, so the text tabs have something to preview and export. A test then acts through root
// state, posted notifications or clicks, lets the window settle, and asks the presenter which
// panel, dialog or alert is now up. File choices go through the scripted dialogs: the test waits
// for a request, reads it, answers it, and waits for the outcome. Work done off the interface
// thread is awaited by its effect in the store or the save panel's session, not by a fixed pause.
class OverlaysTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first: the store filled below belongs to the shell it boots.
        ShellTest::SetUp();
        store().setBiography(QStringLiteral("Born in Bergen, works between Oslo and Lyon."));
        store().setArtistStatement(QStringLiteral("I paint the light of harbours."));
        store().updateProjectStatement(QStringLiteral("Tides is a series of twelve paintings."));
        store().addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")},
                                                     {QStringLiteral("year"), QStringLiteral("2015")}});
        settle();
    }
    // Looked up afresh on each call, so no test holds a presenter pointer across steps.
    WorkspacePresenter* presenter() { return root().findChild<WorkspacePresenter*>(); }
    // The oldest open request of the scripted dialogs, once one is open.
    ScriptedFileDialogs::Request* awaitDialog()
    {
        // Settles on each poll, so that steps queued on the interface thread can run and open the
        // dialog. When the wait runs out the caller gets null and has to check it before reading
        // the request.
        if (!waitUntil([&] {
                settle();
                return !dialogs.open.isEmpty();
            }))
            return nullptr;
        // Points into the dialogs' own list. Read what is needed from the request before calling
        // answer(), which takes it off that list.
        return &dialogs.open.first();
    }
    // Page count of the PDF at `path`, or -1 when the file cannot be opened or does not read as a
    // PDF. Since -1 fails the callers' "at least 1" check, a missing export and a broken one are
    // both caught there.
    int pagesOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const PdfReader reader(file.readAll());
        return reader.isOpen() ? reader.pageCount() : -1;
    }
    QString target(const QString& name) const { return out.filePath(name); }
    // `count` new artworks of the open project, their ids in order (none: not added).
    QStringList addArtworks(int count)
    {
        QList<QByteArray> images;
        for (int i = 0; i < count; ++i) {
            QImage image(24, 16, QImage::Format_RGB32);
            // Gives the images different hues, so their PNG bytes differ: three images get 0, 97
            // and 194. The modulo keeps the hue in the 0 to 359 range that fromHsv accepts.
            image.fill(QColor::fromHsv(i * 97 % 360, 200, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            images.append(bytes);
        }
        // Counted before the add: the wait below compares against it, and the new artworks are
        // those from this index on. This relies on the store appending new artworks at the end.
        const qsizetype before = store().snapshot().artworks.images.size();
        store().addArtworkImageData(images);
        // The add does not finish within the call, so the ids can be read only once the count has
        // grown by exactly `count`.
        if (!waitUntil([&] {
                settle();
                return store().snapshot().artworks.images.size() == before + count;
            }))
            return {};
        QStringList ids;
        for (const Artwork& artwork : store().snapshot().artworks.images.mid(before))
            ids.append(artwork.id);
        return ids;
    }
    // The library panel opened from the works tab, once it offers `artworkId`.
    WorksFromQuorvanePicker* openLibraryPanel(const QString& artworkId)
    {
        click(QStringLiteral("sidebar.works"));
        clickShown(QStringLiteral("works.addFromLibrary"));
        WorksFromQuorvanePicker* picker = nullptr;
        // The wait's own result is not used, because the return below checks the row again. An
        // empty row rectangle means the panel does not offer the artwork, which also covers the
        // time before the library has been read.
        waitUntil([&] {
            settle();
            picker = find<WorksFromQuorvanePicker>(QStringLiteral("works.vaultPicker"));
            return picker && picker->isVisible() && !picker->rowRect(artworkId).isEmpty();
        });
        return picker && !picker->rowRect(artworkId).isEmpty() ? picker : nullptr;
    }
    // Settings opened with Ctrl+, over whatever is open, "Delete all data" pressed there and
    // both questions confirmed, each once it is asked.
    void deleteAllDataFromSettings()
    {
        // The shortcut goes to the window itself, so settings opens on top of a library panel or
        // dialog that is already up, without a click having to get past its backdrop.
        QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
        settle();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("settings.deleteData")));
        // The first pause covers the settings panel closing and handing the question on, the
        // second the gap between the two questions. A missing alert leaves this function at the
        // ASSERT but not the calling test, so the caller has to wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        for (int pause : {RootTabView::settingsHandOffDelayMs, RootTabView::destructiveStepDelayMs}) {
            advance(pause);
            // Asked for inside the loop because the second question is a new alert; the first one
            // is gone by then.
            QMessageBox* alert = presenter()->destructiveAlert();
            ASSERT_NE(alert, nullptr);
            QTest::mouseClick(alert->findChild<QAbstractButton*>(QStringLiteral("alert.confirm")), Qt::LeftButton);
            settle();
        }
        // The window takes the keyboard back from the closed alert, as a window manager gives it.
        QApplication::setActiveWindow(window.get());
        settle();
    }

    // Built with the fixture, before SetUp runs, so it is in place before the shell can ask for a
    // file.
    ScriptedFileDialogs dialogs;
    // Holds the files a test saves or offers for import. The folder goes away with the fixture, so
    // no test finds another's exports.
    QTemporaryDir out;
};

// Builds the dialog on its own, without the shell. The table shows that the close button needs
// both a title and an onClose, while the backdrop needs onClose alone. Escape goes with the
// button: with both set the backdrop makes one close and Escape a second; with onClose but no
// title the count stays at 1 after Escape; with a title alone it stays at 0.
TEST(DialogOverlayTest, CloseButtonBackdropAndEscapeFollowTheConfiguration)
{
    setReduceMotion(true);
    struct Case {
        bool hasOnClose;
        bool hasTitle;
        bool closeButton;
        bool backdropCloses;
    };
    const Case cases[] = {{true, true, true, true}, {true, false, false, true}, {false, true, false, false}};
    for (const Case& c : cases) {
        // Declared before the dialog, whose onClose holds a reference to it.
        int closes = 0;
        DialogOverlay::Config config;
        config.title = QStringLiteral("Open a project");
        config.width = 400;
        // Equal minimum and maximum fix the card's height at 400 whatever the body asks for, so
        // the geometry below can be checked exactly.
        config.minHeight = 400;
        config.maxHeight = 400;
        if (c.hasTitle)
            config.closeButtonTitle = QStringLiteral("Cancel");
        if (c.hasOnClose)
            config.onClose = [&] { ++closes; };
        DialogOverlay dialog(config, new QLabel(QStringLiteral("body")));
        dialog.resize(1000, 800);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.closeButton() != nullptr, c.closeButton);
        // The card is centred in the 1000 by 800 dialog: (1000 - 400) / 2 = 300 across and (800 -
        // 400) / 2 = 200 down.
        EXPECT_EQ(dialog.card()->geometry(), QRect(300, 200, 400, 400));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(500, 400));  // on the card
        EXPECT_EQ(closes, 0);
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(20, 20));  // on the backdrop
        EXPECT_EQ(closes, c.backdropCloses ? 1 : 0);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(closes, (c.backdropCloses ? 1 : 0) + (c.closeButton ? 1 : 0));
        // A narrow window keeps 24 points free on each side.
        dialog.resize(300, 800);
        QCoreApplication::processEvents();
        // The card gives up its configured width of 400 for 300 - 2 * 24 = 252.
        EXPECT_EQ(dialog.card()->width(), 300 - 48);
    }
}

// Opens and closes the preview on three tabs in a row within one window, so a title or state left
// over from the tab before would show up in the next round.
TEST_F(OverlaysTest, TabPreviewTitlesTheOverlayAndShowsTheLatestRender)
{
    struct Case {
        TabKey tab;
        QString title;
    };
    const Case cases[] = {{TabKey::cv, QStringLiteral("Preview CV PDF")},
                          {TabKey::bio, QStringLiteral("Preview Biography PDF")},
                          {TabKey::statement, QStringLiteral("Preview Statement PDF")}};
    for (const Case& c : cases) {
        root().selectTab(c.tab);
        root().openTabPreview(c.tab);
        settle();
        PdfPreviewOverlay* overlay = presenter()->previewOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->titleLabel()->text(), c.title);
        // Both conditions are needed: data from the previous tab may still be there while the new
        // render runs, so having data does not yet mean having this tab's.
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return store().pdfPreviewData().has_value() && !store().isPdfRendering();
        }));
        EXPECT_GE(PdfReader(*store().pdfPreviewData()).pageCount(), 1);
        click(QStringLiteral("overlay.pdfPreview"));  // a click on the card closes nothing
        EXPECT_TRUE(root().state().showInspectorPreviewOverlay());
        root().state().closePreviewOverlay();
        settle();
        // Closing through the state has to take the overlay down too, or the next round would find
        // the old one.
        EXPECT_EQ(presenter()->previewOverlay(), nullptr);
    }
    // Studio previews nothing.
    root().selectTab(TabKey::studio);
    root().openTabPreview(TabKey::studio);
    EXPECT_FALSE(root().state().showInspectorPreviewOverlay());
}

// Asks for the CV and then the biography without settling in between, so the first request is
// overtaken by the second. Title and pages are checked separately, as a late CV render could
// replace the pages under a correct title.
TEST_F(OverlaysTest, OnlyTheLatestOfTwoQuickPreviewsReachesTheOverlay)
{
    root().selectTab(TabKey::cv);
    root().openTabPreview(TabKey::cv);
    root().selectTab(TabKey::bio);
    root().openTabPreview(TabKey::bio);
    settle();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store().pdfPreviewData().has_value() && !store().isPdfRendering();
    }));
    PdfPreviewOverlay* overlay = presenter()->previewOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Preview Biography PDF"));
    // "Bergen" comes from the biography stored in SetUp and is not in the CV entry, so it tells
    // the two renders apart.
    EXPECT_TRUE(PdfReader(*store().pdfPreviewData()).pageText(0).contains(QStringLiteral("Bergen")));
    // The title follows the interface language while the overlay is open.
    store().setUiLanguage(QStringLiteral("fr"));
    settle();
    // Reads the pointer taken before the change: the open overlay is retitled in place, not
    // replaced by a new one.
    EXPECT_EQ(overlay->titleLabel()->text(), localizedString(QStringLiteral("bio.preview"), QStringLiteral("fr")));
    store().setUiLanguage(QStringLiteral("en"));
}

// Exports through the same app command for each text tab, which names no tab, so the selected tab
// decides what is saved. The third case also switches the statement tab to the project statement.
TEST_F(OverlaysTest, ExportsReachTheSavePanelAsPdfsThatOpen)
{
    struct Case {
        TabKey tab;
        SaveSection statement;
        QString nameContains;
    };
    const Case cases[] = {{TabKey::cv, SaveSection::statement, QStringLiteral("CV")},
                          {TabKey::bio, SaveSection::statement, QStringLiteral("Bio")},
                          {TabKey::statement, SaveSection::projectStatement, QStringLiteral("")}};
    int index = 0;
    for (const Case& c : cases) {
        // Set before the export is asked for, since the statement tab has two texts and this picks
        // the one in use.
        store().setActiveStatementSection(c.statement);
        root().selectTab(c.tab);
        NotificationCenter::defaultCenter().post(notification::appCommand, QStringLiteral("exportPDF"));
        ScriptedFileDialogs::Request* request = awaitDialog();
        ASSERT_NE(request, nullptr) << toRaw(c.tab).toStdString();
        EXPECT_EQ(request->kind, ScriptedFileDialogs::Request::Kind::save);
        EXPECT_TRUE(request->suggestedName.endsWith(QStringLiteral(".pdf")));
        // The suggestion is a bare file name. A slash in it would be read as a folder by the
        // dialog.
        EXPECT_FALSE(request->suggestedName.contains(QLatin1Char('/')));
        // A new name each round (export-0.pdf, export-1.pdf, export-2.pdf), so a file left by an
        // earlier tab cannot pass for this one's.
        const QString path = target(QStringLiteral("export-%1.pdf").arg(index++));
        dialogs.answer(path);
        // The session outlasts the dialog's answer until the save is over, so the file is read
        // only after this wait.
        ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
        EXPECT_GE(pagesOf(path), 1) << toRaw(c.tab).toStdString();
    }
    // Studio exports nothing.
    root().selectTab(TabKey::studio);
    root().requestExport(TabKey::studio);
    settle();
    EXPECT_TRUE(dialogs.open.isEmpty());
}

// Follows the order the sheet uses: it closes first, then the export is requested. The works tab
// stands for the whole portfolio here, as it does for the toolbar and menu roads.
TEST_F(OverlaysTest, PortfolioExportFromTheSheetClosesItAndSavesThePortfolio)
{
    NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet);
    settle();
    ASSERT_NE(presenter()->insetPanel(QStringLiteral("overlay.exportSheet")), nullptr);
    // The sheet's export: the sheet closes, then the portfolio is offered.
    root().state().setOpen(InsetPanel::portfolioExport, false);
    root().requestExport(TabKey::works);
    ScriptedFileDialogs::Request* request = awaitDialog();
    ASSERT_NE(request, nullptr);
    const QString path = target(QStringLiteral("portfolio.pdf"));
    dialogs.answer(path);
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    EXPECT_GE(pagesOf(path), 1);
    // Checked again at the end: neither the save panel nor the finished export brings the sheet
    // back.
    EXPECT_EQ(presenter()->insetPanel(QStringLiteral("overlay.exportSheet")), nullptr);
}

// A character no installed font has is named on every road that saves a PDF, in the
// export screen's words: the panel's Save PDF and File › Export PDF of a document, and
// the portfolio's export.
TEST_F(OverlaysTest, ACharacterWithoutAFontIsNamedOnEveryRoadThatSavesAPdf)
{
    // The character lies beyond U+FFFF, so the QString holds it as two surrogate halves. The
    // notice expected below names the one code point, U+18B00, not the halves.
    const QString khitan = QString::fromUcs4(U"\U00018B00");
    store().setBiography(QStringLiteral("Born in ") + khitan + QStringLiteral(" Bergen."));
    ExportOptions o = store().exportOptions();
    // Puts the biography into the portfolio as well, so that its export meets the same character
    // as the biography's own PDF.
    o.includeBiography = true;
    store().setExportOptions(o);
    settle();
    const QString note = uiText(store(), QStringLiteral("export.characters_without_font"), {QStringLiteral("U+18B00")});
    QAction* exportPdf = window->menus()->action(QStringLiteral("exportPDF"));
    ASSERT_NE(exportPdf, nullptr);
    // Saves by `save` and cancels the save panel; the notice shown beside it, if any.
    const auto noticeOfSave = [&](const std::function<void()>& save) -> std::optional<QString> {
        // Clears the notice of the save before, which would otherwise be read as this one's.
        store().setErrorToast(std::nullopt);
        settle();
        save();
        // Returns a text instead of nullopt: the last check expects nullopt for "no notice", and a
        // save panel that failed to open must not pass for that.
        if (!awaitDialog())
            return QStringLiteral("no save panel");
        std::optional<QString> shown;
        // Read while the save panel is still open, since the notice is to appear beside it and not
        // after the save.
        if (auto* banner = root().findChild<AppToastBanner*>(); banner && banner->isVisible())
            shown = banner->content().message;
        dialogs.answer(std::nullopt);
        // The next save has to wait for this one's session to end, even though it was cancelled.
        EXPECT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
        return shown;
    };

    // The panel shown (one left by another tab may wait for its deletion).
    const auto clickSavePdf = [&] {
        for (auto* button : window->findChildren<QAbstractButton*>(QStringLiteral("inspector.savePdf"))) {
            if (button->isVisible())
                return QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        ADD_FAILURE() << "no Save PDF shown";
    };
    click(QStringLiteral("sidebar.bio"));
    EXPECT_EQ(noticeOfSave(clickSavePdf), note) << "the panel's Save PDF";
    EXPECT_EQ(noticeOfSave([&] { exportPdf->trigger(); }), note) << "File > Export PDF";
    // Moving to the works tab turns the same menu action into an export of the portfolio.
    click(QStringLiteral("sidebar.works"));
    EXPECT_EQ(noticeOfSave([&] { exportPdf->trigger(); }), note) << "the portfolio";

    // Every character with a font: nothing to say.
    store().setBiography(QStringLiteral("Born in Bergen."));
    click(QStringLiteral("sidebar.bio"));
    // Repeats the first road with the character removed, which shows that the notice depends on
    // the text and is not shown for every save.
    EXPECT_EQ(noticeOfSave(clickSavePdf), std::nullopt);
}

TEST_F(OverlaysTest, NoSavePanelForBytesThatAreNotAPdf)
{
    // Hands the payload straight to the presenter, past the renderer, which is how bytes that are
    // no PDF can get here at all.
    presenter()->presentExportSavePanel(ExportFilePayload{QUuid::createUuid(), QByteArrayLiteral("not a pdf"),
                                                          QStringLiteral("x.pdf")});
    // Checked off the interface thread.
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    // The refusal comes before the user is asked for a place: no file dialog was opened, and an
    // error is shown in its stead.
    EXPECT_TRUE(dialogs.open.isEmpty());
    ASSERT_TRUE(store().errorToast().has_value());
}

TEST_F(OverlaysTest, PackageExportThenImportThroughTheDialogs)
{
    // Back Up in the settings panel: the panel stays, its spinner turning, while the
    // package is written, and closes once it is.
    root().state().setOpen(InsetPanel::settings, true);
    settle();
    click(QStringLiteral("settings.exportData"));
    // The panel starts the action this long after the click, so without the advance no save dialog
    // would be due yet.
    advance(GlobalMenuDesktopSheet::actionDelayMs);
    ScriptedFileDialogs::Request* save = awaitDialog();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->suggestedName.endsWith(QStringLiteral(".quorvane")));
    const QString path = target(QStringLiteral("Alpha.quorvane"));
    dialogs.answer(path);
    // The recorded export time is the sign that the package is written. The file and the closed
    // panel are checked after it.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store().lastProjectDataExportAt().has_value();
    }));
    EXPECT_TRUE(QFile::exists(path));
    settle();
    EXPECT_FALSE(root().state().isOpen(InsetPanel::settings));

    // A file that is not a package: the store reports it, nothing is recorded, the user
    // stays where they were.
    const QString bogus = target(QStringLiteral("bogus.json"));
    {
        // The inner block closes the file, and so writes out its buffer, before the import reads
        // it.
        QFile f(bogus);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"kind\":\"nothing\"}");
    }
    root().selectTab(TabKey::works);
    // The project and the number of projects before the import, to compare with after the refused
    // file and again after the real package. The list is refreshed before each count, so that it
    // reflects the database and not an earlier reading.
    const QString before = store().project().id;
    ASSERT_TRUE(refreshProjectList(store()));
    const qsizetype count = store().projectSummaries().size();
    root().state().setShowRootProjectImportPicker(true);
    ScriptedFileDialogs::Request* open = awaitDialog();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->kind, ScriptedFileDialogs::Request::Kind::open);
    dialogs.answer(bogus);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store().errorToast().has_value();
    }));
    // Also matters further down: the wait for the real import looks for this value, and would end
    // at once if the refused file had set it.
    EXPECT_FALSE(store().lastProjectDataImportAt().has_value());
    EXPECT_EQ(root().state().selectedTab(), TabKey::works);
    EXPECT_EQ(store().project().id, before);
    ASSERT_TRUE(refreshProjectList(store()));
    EXPECT_EQ(store().projectSummaries().size(), count);
    // Takes away the refusal's message before the second import.
    store().setErrorToast(std::nullopt);

    // The package: imported, recorded, and the studio shown.
    root().state().setShowRootProjectImportPicker(true);
    ASSERT_NE(awaitDialog(), nullptr);
    dialogs.answer(path);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store().lastProjectDataImportAt().has_value();
    }));
    // The bogus file left the works tab selected, so the move to the studio is the successful
    // import's doing.
    EXPECT_EQ(root().state().selectedTab(), TabKey::studio);
    ASSERT_TRUE(refreshProjectList(store()));
    // Alpha is still in the database when its own package is read back. The import adds a project
    // beside it and replaces nothing.
    EXPECT_EQ(store().projectSummaries().size(), count + 1);
}

TEST_F(OverlaysTest, UnreadableImportShowsTheInvalidProjectError)
{
    // The path lies in the test's folder but no file was made there, so reading it fails before
    // there is any content to judge.
    presenter()->importProjectPackage(target(QStringLiteral("missing.quorvane")));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store().errorToast().has_value();
    }));
    // The message keeps its text for every interface language, so the test names the one it
    // compares in.
    EXPECT_EQ(store().errorToast()->text.in(QStringLiteral("en")),
              localizedString(QStringLiteral("error.import_invalid_project"), QStringLiteral("en")));
    EXPECT_FALSE(store().lastProjectDataImportAt().has_value());
}

TEST_F(OverlaysTest, DeleteAllDataAsksTwiceWithAPauseBetween)
{
    // Asks the presenter each time: the alert is gone between the questions, and the second
    // question is another widget.
    const auto alert = [&] { return presenter()->destructiveAlert(); };
    const auto press = [&](const char* name) {
        ASSERT_NE(alert(), nullptr);
        QTest::mouseClick(alert()->findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        settle();
    };
    root().selectTab(TabKey::bio);
    // Cancelling the second question deletes nothing.
    root().state().setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData);
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), QStringLiteral("Are you sure you want to delete everything?"));
    press("alert.confirm");
    EXPECT_EQ(alert(), nullptr);
    // Brackets the pause to the millisecond: nothing at 119, the second question at 120. The gap
    // keeps a quick double click on the first alert from confirming both.
    advance(119);
    EXPECT_EQ(alert(), nullptr);
    advance(1);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(root().state().settingsDestructiveConfirmation(), SettingsDestructiveConfirmation::deleteDataFinal);
    press("alert.cancel");
    // Cancelling clears the pending question altogether and does not fall back to the first one.
    // The project and its biography are still there.
    EXPECT_FALSE(root().state().settingsDestructiveConfirmation().has_value());
    EXPECT_FALSE(store().project().id.isEmpty());
    EXPECT_FALSE(store().snapshot().biography.isEmpty());

    // Confirming both deletes everything and leaves the tab as it was.
    root().state().setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData);
    settle();
    press("alert.confirm");
    advance(120);
    press("alert.confirm");
    EXPECT_TRUE(store().snapshot().biography.isEmpty());
    ASSERT_TRUE(refreshProjectList(store()));
    EXPECT_TRUE(store().projectSummaries().isEmpty());
    // The report of a finished deletion travels through the same toast as errors do, so a value
    // here is not a failure by itself.
    ASSERT_TRUE(store().errorToast().has_value());
    EXPECT_EQ(store().errorToast()->text.in(QStringLiteral("en")),
              localizedString(QStringLiteral("settings.desktop.delete_done"), QStringLiteral("en")));
    EXPECT_EQ(root().state().selectedTab(), TabKey::bio);
}

// The follow-up passed to closeSettingsPanelThen runs 180 ms after the close: the panel is gone at
// once, nothing is asked at 179, and the question stands at 180. It is opened but not answered, so
// nothing is reset.
TEST_F(OverlaysTest, SettingsPanelHandsTheDeleteQuestionOnAfterItCloses)
{
    root().state().setOpen(InsetPanel::settings, true);
    settle();
    ASSERT_NE(presenter()->insetPanel(QStringLiteral("overlay.settingsPanel")), nullptr);
    root().closeSettingsPanelThen(
        [this] { root().state().setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::devReset); });
    settle();
    EXPECT_EQ(presenter()->insetPanel(QStringLiteral("overlay.settingsPanel")), nullptr);
    advance(179);
    EXPECT_EQ(presenter()->destructiveAlert(), nullptr);
    advance(1);
    ASSERT_NE(presenter()->destructiveAlert(), nullptr);
    EXPECT_EQ(presenter()->destructiveAlert()->text(), QStringLiteral("Dev reset DB"));
}

// Opens three panels and compares their places in the layer, then checks that a click over the
// sidebar stays with the panels. Posting the section as plain text comes first and has to open
// nothing, which shows that the receiver looks at the value's type and not its wording.
TEST_F(OverlaysTest, PanelsStackInTheOrderOpenedAndTheBackdropTakesTheClicks)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(notification::openPortfolioExportSheet);
    // Only a section value opens the title panel.
    center.post(notification::openTitleCustomizationPanel, QStringLiteral("bio"));
    settle();
    EXPECT_EQ(presenter()->insetPanel(QStringLiteral("overlay.titlePanel")), nullptr);
    // The title panel opens over the export sheet, which is why its export language option is
    // expected below.
    center.post(notification::openTitleCustomizationPanel, QVariant::fromValue(SaveSection::bio));
    root().state().setOpen(InsetPanel::settings, true);
    settle();
    QWidget* sheet = presenter()->insetPanel(QStringLiteral("overlay.exportSheet"));
    QWidget* title = presenter()->insetPanel(QStringLiteral("overlay.titlePanel"));
    QWidget* settings = presenter()->insetPanel(QStringLiteral("overlay.settingsPanel"));
    ASSERT_TRUE(sheet && title && settings);
    EXPECT_TRUE(root().state().titleCustomizationShowsExportLanguage());
    // Children of the layer are stacked back to front in the order they were opened: the
    // sheet, its section titles, then settings.
    QList<QWidget*> order;
    // Hidden children are left out, so what remains is the stack as it is seen.
    for (QObject* child : overlay().children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible())
            order.append(w);
    }
    // A panel sits inside a holder, and the holder is the layer's direct child, so the parent is
    // what the order list contains.
    const auto position = [&](QWidget* panel) { return order.indexOf(panel->parentWidget()); };
    EXPECT_LT(position(sheet), position(title));
    EXPECT_LT(position(title), position(settings));
    // The topmost widget at this point belongs to the main window: the panels are drawn inside it
    // and are not windows of their own.
    EXPECT_EQ(overlay().childAt(QPoint(700, 450))->window(), window.get());

    // A click at the sidebar's place lands on the panels' backdrop, not on the row.
    root().state().setTitleCustomizationSection(std::nullopt);
    root().state().setOpen(InsetPanel::portfolioExport, false);
    root().state().setOpen(InsetPanel::settings, false);
    center.post(notification::openPortfolioExportSheet);
    settle();
    // This is the works tab's row. If the click got through to it, the selected tab would change
    // from the studio.
    QWidget* studioRow = find(QStringLiteral("sidebar.works"));
    const QPoint rowPoint = studioRow->mapTo(&root(), studioRow->rect().center());
    // QTest sends a click to whichever widget it is given, without looking at what covers it. The
    // hit test finds the widget a real click would reach, and the point is then mapped into that
    // widget.
    QWidget* hit = root().childAt(rowPoint);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(overlay().isAncestorOf(hit));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&root(), rowPoint));
    settle();
    EXPECT_EQ(root().state().selectedTab(), TabKey::studio);
}

// A dialog open under the settings panel takes the interface language chosen there, as the
// rest of the window does: the project list and the CV's add dialog.
TEST_F(OverlaysTest, AnOpenDialogFollowsTheInterfaceLanguage)
{
    // Gathers the words of labels and buttons in one string, with a button's accessible name
    // beside its text, so an icon button without text counts as well.
    const auto texts = [](QWidget* dialog) {
        QStringList shown;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            shown.append(label->text());
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            shown.append(button->text() + QLatin1Char(' ') + button->accessibleName());
        return shown.join(QLatin1Char('\n'));
    };
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    ASSERT_TRUE(refreshProjectList(store()));
    settle();
    root().state().setShowProjectOpenDialog(true);
    settle();
    ASSERT_NE(presenter()->projectOpenDialog(), nullptr);
    // Confirms the English words are there to begin with; without this the later check that they
    // are gone would prove nothing.
    ASSERT_TRUE(texts(presenter()->projectOpenDialog()).contains(localizedString(QStringLiteral("common.cancel"), QStringLiteral("en"))));
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("fr"));
    // The dialog is fetched again after the change, so the check holds whether it was relabelled
    // or built anew.
    ASSERT_NE(presenter()->projectOpenDialog(), nullptr);
    for (const char* key : {"pro.shell.open_project", "common.cancel"}) {
        EXPECT_TRUE(texts(presenter()->projectOpenDialog()).contains(localizedString(QString::fromLatin1(key), QStringLiteral("fr"))))
            << key << ": " << texts(presenter()->projectOpenDialog()).toStdString();
        // Looks for leftovers too: a dialog that showed both languages would pass the check above.
        EXPECT_FALSE(texts(presenter()->projectOpenDialog()).contains(localizedString(QString::fromLatin1(key), QStringLiteral("en"))));
    }
    // Closes the project list before moving on, so the CV's dialog is tested on its own.
    root().state().setShowProjectOpenDialog(false);

    root().selectTab(TabKey::cv);
    store().setCvAddDialogMode(CVAddDialogMode::choices);
    settle();
    ASSERT_NE(presenter()->cvAddDialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("de"));
    ASSERT_NE(presenter()->cvAddDialog(), nullptr);
    for (const char* key : {"cv.add_new", "textdoc.add_menu.reuse", "common.cancel"}) {
        EXPECT_TRUE(texts(presenter()->cvAddDialog()).contains(localizedString(QString::fromLatin1(key), QStringLiteral("de"))))
            << key << ": " << texts(presenter()->cvAddDialog()).toStdString();
    }
    store().setUiLanguage(QStringLiteral("en"));
}

// Walks the CV dialog through its store mode: choices, then reuse by a click, then closed by
// leaving the tab, then closed by Escape. The dialog is up while a mode is set and the CV tab is
// selected.
TEST_F(OverlaysTest, CvAddDialogAddsOrReusesAndOnlyOnTheCvTab)
{
    root().selectTab(TabKey::cv);
    store().setCvAddDialogMode(CVAddDialogMode::choices);
    settle();
    ASSERT_NE(presenter()->cvAddDialog(), nullptr);
    click(QStringLiteral("overlay.cvAdd.reuse"));
    EXPECT_EQ(store().cvAddDialogMode(), CVAddDialogMode::reuse);
    ASSERT_NE(presenter()->cvAddDialog(), nullptr);
    // The cast relies on the presenter building this dialog as a DialogOverlay; a change of its
    // type has to change this line too.
    const QRect card = static_cast<DialogOverlay*>(presenter()->cvAddDialog())->card()->geometry();
    EXPECT_EQ(card.width(), 440);
    EXPECT_GE(card.height(), 400);
    EXPECT_LE(card.height(), 460);
    // The list is read behind the saves: its empty line comes with the answer.
    EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("overlay.dialog.empty")) != nullptr; }));
    // Leaving the tab closes it.
    root().selectTab(TabKey::bio);
    settle();
    EXPECT_EQ(presenter()->cvAddDialog(), nullptr);
    root().selectTab(TabKey::cv);
    store().setCvAddDialogMode(CVAddDialogMode::choices);
    settle();
    QTest::keyClick(presenter()->cvAddDialog(), Qt::Key_Escape);
    settle();
    // Escape clears the mode in the store as well as closing the dialog, so coming back to the tab
    // does not bring it up again.
    EXPECT_FALSE(store().cvAddDialogMode().has_value());
}

TEST_F(OverlaysTest, VaultPanelAddsTheTickedArtworksOfOtherProjectsAndHidesTheWorkspaceFromScreenReaders)
{
    const QStringList alpha = addArtworks(3);
    ASSERT_EQ(alpha.size(), 3);
    // Alpha's artworks have to be in the database before Beta is opened, since the panel offers
    // them from there and not from the open project.
    store().flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(store()));
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    settle();

    QWidget* workspace = root().workspaceArea();
    // The state before the panel opens, so the change to invisible below is the panel's doing.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(workspace)->state().invisible);
    NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
    // The panel comes once the library was read off the interface thread.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("overlay.vaultPanel")) != nullptr; }));
    settle();
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(workspace);
    EXPECT_TRUE(hidden->state().invisible);
    // With no children reported, a screen reader cannot step into the covered workspace by way of
    // its contents either.
    EXPECT_EQ(hidden->childCount(), 0);

    auto* picker = find<WorksFromQuorvanePicker>(QStringLiteral("works.vaultPicker"));
    ASSERT_NE(picker, nullptr);
    auto* list = picker->findChild<QListView*>(QStringLiteral("works.vaultPicker.list"));
    ASSERT_NE(list, nullptr);
    // Ticks the first and third of Alpha's three artworks and leaves the middle one. Beta starts
    // empty, so the count of 2 below means exactly the ticked number came in.
    for (int i : {0, 2})
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, picker->rowRect(alpha.at(i)).center());
    settle();
    click(QStringLiteral("works.vaultPicker.add"));
    EXPECT_EQ(find(QStringLiteral("overlay.vaultPanel")), nullptr);
    EXPECT_EQ(store().snapshot().artworks.images.size(), 2);
    ASSERT_TRUE(store().errorToast().has_value());
    EXPECT_EQ(store().errorToast()->style, ToastStyle::success);
    // Queried again after the panel has closed: the workspace and its contents are back for the
    // screen reader.
    const QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(workspace);
    EXPECT_FALSE(shown->state().invisible);
    EXPECT_GT(shown->childCount(), 0);
}

TEST_F(OverlaysTest, AnAddFromTheLibraryThatAddsNothingSaysSo)
{
    const QStringList alpha = addArtworks(1);
    ASSERT_EQ(alpha.size(), 1);
    store().flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(store()));
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    settle();
    WorksFromQuorvanePicker* picker = openLibraryPanel(alpha.first());
    ASSERT_NE(picker, nullptr);
    auto* list = picker->findChild<QListView*>(QStringLiteral("works.vaultPicker.list"));
    ASSERT_NE(list, nullptr);
    // The tick is set while the artwork can still be added, so the choice is out of date by the
    // time Add is pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, picker->rowRect(alpha.first()).center());
    settle();

    // The artwork came into Beta by another road while the panel was open.
    Task<QList<ReusableArtworkAsset>> library = store().libraryArtworks();
    ASSERT_TRUE(waitUntil([&] { return library.isFinished(); }));
    // Alpha's single artwork is what the library offers Beta, so exactly 1 is added behind the
    // open panel's back.
    ASSERT_EQ(store().addArtworksFromLibrary(library.result().value_or(QList<ReusableArtworkAsset>{})), 1);
    // That add may leave a message of its own. It is cleared so that the one read at the end
    // belongs to the panel's Add.
    store().setErrorToast(std::nullopt);
    settle();

    click(QStringLiteral("works.vaultPicker.add"));
    EXPECT_EQ(find(QStringLiteral("overlay.vaultPanel")), nullptr);
    // Still one: the same library artwork is not taken in twice, and the panel closes with a
    // message that says why nothing was added.
    EXPECT_EQ(store().snapshot().artworks.images.size(), 1);
    ASSERT_TRUE(store().errorToast().has_value());
    EXPECT_EQ(store().errorToast()->text.in(QStringLiteral("en")),
              localizedString(QStringLiteral("works.quorvane_picker.already_added"), QStringLiteral("en")));
}

TEST_F(OverlaysTest, DeleteAllDataClosesEveryListOfWhatTheProjectCouldTakeIn)
{
    // Each list opened in Beta as the artist opens it, offering Alpha's text, CV or artwork.
    struct Case {
        const char* tab;
        const char* opener;  // pressed after the tab's "+"; none: the library button
        const char* list;
        const char* rowPrefix;  // none: the library panel's rows
    };
    // The three lists are found in two ways. The library panel is asked for an artwork's row
    // rectangle, so it has no row prefix; the others show rows as widgets whose object names start
    // with the given prefix.
    const Case cases[] = {
        {"works", nullptr, "works.vaultPicker", nullptr},
        {"bio", "textDocument.addMenu.reuse", "textDocument.reusePicker", "textDocument.reusePicker.row."},
        {"cv", "overlay.cvAdd.reuse", "overlay.cvAdd.list", "overlay.cvAdd.row."},
    };
    // A project with a biography and a CV of its own (the "+" that offers a reuse needs them).
    const auto create = [&](const QString& name) {
        if (!store().createProject(name))
            return false;
        store().setBiography(name + QStringLiteral(" was born in Bergen."));
        store().addCvEntry(CVSectionKey::education,
                           {{QStringLiteral("title"), name}, {QStringLiteral("year"), QStringLiteral("2015")}});
        settle();
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Each round ends with the projects deleted, so Alpha and Beta are made anew for the next
        // list.
        ASSERT_TRUE(create(QStringLiteral("Alpha")));
        const QStringList alpha = addArtworks(1);
        ASSERT_EQ(alpha.size(), 1);
        // Finishes Alpha's saves before Beta takes its place, so there is something of Alpha's to
        // offer.
        store().flushPendingSaves(true);
        ASSERT_TRUE(waitForSavesToSettle(store()));
        ASSERT_TRUE(create(QStringLiteral("Beta")));

        // Serves twice: as the wait for the list to be filled, and after the deletion as the check
        // that it is gone. A list that is no longer shown and one without rows both count as
        // offering nothing.
        const auto offersAlpha = [&] {
            QWidget* list = shown(QString::fromLatin1(c.list));
            if (!list)
                return false;
            // The cast holds because the case without a prefix is the one whose list is the
            // library panel.
            if (!c.rowPrefix)
                return !static_cast<WorksFromQuorvanePicker*>(list)->rowRect(alpha.first()).isEmpty();
            for (QWidget* row : list->findChildren<QWidget*>()) {
                if (row->isVisible() && row->objectName().startsWith(QLatin1String(c.rowPrefix)))
                    return true;
            }
            return false;
        };
        if (c.opener) {
            ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("sidebar.") + QLatin1String(c.tab)));
            // The toolbar's "+", whole or compact as the window's width has it.
            ASSERT_NO_FATAL_FAILURE(clickShown(shown(QStringLiteral("toolbar.newDocument"))
                                                   ? QStringLiteral("toolbar.newDocument")
                                                   : QStringLiteral("toolbar.newDocumentCompact")));
            ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(c.opener)));
            ASSERT_TRUE(waitUntil([&] {
                settle();
                return offersAlpha();
            }));
        } else {
            ASSERT_NE(openLibraryPanel(alpha.first()), nullptr);
        }

        // Settings opens over the list that is still up. Both questions are confirmed there, so
        // the deletion happens underneath an open list.
        ASSERT_NO_FATAL_FAILURE(deleteAllDataFromSettings());
        ASSERT_TRUE(refreshProjectList(store()));
        // Makes sure the deletion went through, since the list's disappearance alone would not
        // show it.
        ASSERT_TRUE(store().projectSummaries().isEmpty());
        EXPECT_FALSE(offersAlpha());
    }
}

}  // namespace
}  // namespace quorvane::test
