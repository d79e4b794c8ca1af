/*
 * Drives the PDF export screen through its own buttons over a real store, with scripted file
 * dialogs and a clock held by the fixture. The usual path is to choose a target, press save, wait
 * until a dialog stands in dialogs.open, answer it, then wait until FileSavePanel has no active
 * session. Neither wait can be skipped where a file is read back, since rendering and writing may
 * both end after the call that started them. The store is the state shared by screen and test:
 * options, error toasts, preview bytes and render warnings are read back from it. Tests that need
 * a broken or a delayed render replace the executor of the store's render service.
 */
#include "common/SnapshotEdits.h"
#include "store/RenderService.h"
#include "store/StoreTestSupport.h"

#include "pdf/canvas/PdfReader.h"
#include "ui/export/ExportView.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/SavePanel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Members are destroyed in reverse order, so the store goes before the environment and the clock
// it was made from. The view reads the store and is already gone by then, because TearDown resets
// it.
class ExportScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        // The store runs on the fake clock, so the date in a suggested file name is the one name()
        // works out.
        store = env.makeStore(clock.function());
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        // These texts are what the tests look for later. The legal display mode puts "Étoile Nord"
        // on the portfolio's first page, and file names carry the same name as "etoile-nord".
        store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("\u00C9toile")},
                                    {QStringLiteral("lastName"), QStringLiteral("Nord")},
                                    {QStringLiteral("nameDisplayMode"), QStringLiteral("legal")}});
        store->setBiography(QStringLiteral("Born in Lyon, lives in Marseille."));
        store->setArtistStatement(QStringLiteral("I paint the light of harbours."));
        store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")},
                                                    {QStringLiteral("institution"), QStringLiteral("Beaux-Arts")},
                                                    {QStringLiteral("year"), QStringLiteral("2015")}});
        view = std::make_unique<ExportView>(new ExportViewModel(*store));
        view->resize(560, 760);
        view->show();
    }
    void TearDown() override
    {
        // A test may end with a dialog still open, as the double-save test does. Each is cancelled
        // here while the view still exists; the loop ends because an answered dialog leaves the
        // open list.
        while (!dialogs.open.isEmpty())
            dialogs.answer(std::nullopt);
        // Closed previews go from the event loop, and the PDF views' scrollers one pass after them.
        view.reset();
        // Naming the event type makes Qt carry out pending deleteLater calls now, although the
        // test never returns to an outer event loop.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* child(const QString& name)
    {
        // ASSERT macros need a function that returns void, so a missing child is recorded as a
        // failure under its object name and null is returned.
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QAbstractButton* button(const QString& name) { return child<QAbstractButton>(name); }
    QString name(const QString& word) const
    {
        // For the word "cv" this gives etoile-nord-cv-, the stamp and .pdf. The stamp comes from
        // the application's own helper, so the tests do not fix a date format.
        return QStringLiteral("etoile-nord-") + word + QStringLiteral("-") + ExportFileNaming::dateStamp(*clock.current)
               + QStringLiteral(".pdf");
    }

    ScriptedFileDialogs dialogs;
    FakeClock clock;
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<ExportView> view;
    QTemporaryDir folder;
};

// One view serves all four targets: goBack at the end of each round returns to the list from which
// the next target is chosen. Every saved file is opened again with PdfReader, so the check covers
// what reached the disk and not just what was rendered.
TEST_F(ExportScreen, EachTargetSavesItsPdfUnderItsName)
{
    const struct {
        QString target, word;
        int pages;
        QString firstPageText;
    } cases[] = {
        {QStringLiteral("portfolio"), QStringLiteral("portfolio"), 5, QStringLiteral("\u00C9toile Nord")},
        {QStringLiteral("cv"), QStringLiteral("cv"), 1, QStringLiteral("Beaux-Arts")},
        {QStringLiteral("statement"), QStringLiteral("artist-statement"), 1, QStringLiteral("light of harbours")},
        {QStringLiteral("bio"), QStringLiteral("biography"), 1, QStringLiteral("Born in Lyon")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        button(QStringLiteral("export.target.") + c.target)->click();
        EXPECT_EQ(child<QLabel>(QStringLiteral("export.title"))->text(),
                  uiText(*store, QStringLiteral("export.menu.") + c.target));
        button(QStringLiteral("export.save"))->click();
        // The dialog comes only after the render has finished, so it is not there yet when click
        // returns.
        ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
        EXPECT_EQ(dialogs.open.first().suggestedName, name(c.word));
        const QString path = folder.filePath(dialogs.open.first().suggestedName);
        dialogs.answer(path);
        // The answer only hands over the path. The file is complete once the session has ended, so
        // it must not be read before that.
        ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
        EXPECT_FALSE(store->errorToast().has_value());

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const PdfReader pdf(bytes);
        ASSERT_TRUE(pdf.isOpen());
        EXPECT_EQ(pdf.pageCount(), c.pages);
        EXPECT_TRUE(pdf.pageText(0).contains(c.firstPageText)) << pdf.pageText(0).toStdString();
        // The exported document is the store's preview now.
        EXPECT_EQ(store->pdfPreviewData(), std::optional<QByteArray>(bytes));
        view->goBack();
    }
    // Four documents were saved, but only the portfolio moves this counter: 1, not 4.
    EXPECT_EQ(store->completePortfolioExportCount(), 1);

    // The French words follow the export language; the portfolio's name does not.
    ExportViewModel model(*store);
    model.setExportLocale(QStringLiteral("fr"));
    bool done = false;
    QString statementName;
    // The model is asked directly, so no dialog opens and the file name is read from the payload.
    // The callback writes to locals by reference, which is why the test waits for it before going
    // on.
    model.exportStatement().then(nullptr, [&](const ExportFilePayload& p) {
        statementName = p.filename;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(statementName, name(QStringLiteral("demarche-artistique")));
}

TEST_F(ExportScreen, AnUnusablePdfIsNotOfferedAndSaveFailuresAreShown)
{
    // A render that yields no pages: an error toast, no dialog.
    store->renders().setPdfRenderExecutor([](const QString&, std::function<PdfRenderResult()>) {
        // The draw function is ignored and a finished task is returned, so the save goes straight
        // to the check of the bytes.
        return Task<PdfRenderResult>::ready(PdfRenderResult{QByteArray("not a pdf"), {}});
    });
    button(QStringLiteral("export.target.bio"))->click();
    button(QStringLiteral("export.save"))->click();
    // No dialog is expected, so there is none to wait for. The end of the attempt shows in the
    // view's saving state and in the panel's session together.
    ASSERT_TRUE(waitUntil([&] { return !view->isSaving() && !FileSavePanel::hasActiveSession(); }));
    EXPECT_TRUE(dialogs.open.isEmpty());
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::error);
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), uiText(*store, QStringLiteral("export.pdf_invalid")));
    EXPECT_FALSE(isUsablePdf(QByteArray()));

    // A real PDF, a place that cannot be written: an error toast names the file.
    store->renders().setPdfRenderExecutor(nullptr);
    // Clearing the toast matters: the one from the failed render would otherwise satisfy the
    // has_value check below even if the failed write showed nothing.
    store->setErrorToast(std::nullopt);
    store->setBiography(QStringLiteral("Changed, so rendered again."));
    button(QStringLiteral("export.save"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    // The folders in this path are never created, so the write fails whatever rights the test runs
    // with.
    dialogs.answer(folder.filePath(QStringLiteral("missing/folder/x.pdf")));
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    ASSERT_TRUE(store->errorToast().has_value());
    // The toast quotes the last part of the path only, x.pdf, without its folders.
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("The file \u201Cx.pdf\u201D could not be saved."));

    // Cancel stays silent and leaves nothing.
    store->setErrorToast(std::nullopt);
    button(QStringLiteral("export.save"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    // Nothing is waited for after a cancel: the session has to be over as soon as the answer
    // returns.
    dialogs.answer(std::nullopt);
    EXPECT_FALSE(store->errorToast().has_value());
    EXPECT_FALSE(FileSavePanel::hasActiveSession());
}

// A render kept pending by the test makes the first busy phase last as long as needed, so presses
// can be tried during the render, while the dialog is open and after it has closed.
TEST_F(ExportScreen, NoSecondSaveWhileOneRendersOrItsDialogIsOpen)
{
    // The CV's renders finish on command; the other documents' thumbnails, which a slow
    // machine reaches during the test, render as usual.
    QList<std::pair<Task<PdfRenderResult>, std::function<PdfRenderResult()>>> held;
    store->renders().setPdfRenderExecutor([&](const QString& name, std::function<PdfRenderResult()> draw) {
        // The parameter hides the fixture's name() inside this lambda.
        if (name != QLatin1String("renderCvPDF"))
            return store->renders().drawOnPdfRenderQueue(name, std::move(draw));
        auto task = Task<PdfRenderResult>::pending();
        held.append({task, std::move(draw)});
        return task;
    });
    button(QStringLiteral("export.target.cv"))->click();
    QAbstractButton* save = button(QStringLiteral("export.save"));
    save->click();
    // The second press follows with no event handled in between, so the save has to be marked as
    // running within the first click itself.
    save->click();
    EXPECT_TRUE(view->isSaving());
    ASSERT_EQ(held.size(), 1);
    // The real drawing runs here, on the test's own thread. The result is a usable PDF, which the
    // save needs to get as far as its dialog.
    held.first().first.resolve(held.first().second());
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));

    // The dialog is open: presses do nothing.
    save->click();
    // Gives a second save that was merely queued the chance to show up before the counts are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(held.size(), 1);
    EXPECT_EQ(dialogs.open.size(), 1);
    dialogs.answer(folder.filePath(QStringLiteral("cv.pdf")));
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("cv.pdf"))));

    // Closed: the next press saves again (cached render, no new one).
    save->click();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    // Still 1, although this is the second complete save: the unchanged CV did not go through the
    // executor again. The dialog stays open and is cancelled in TearDown.
    EXPECT_EQ(held.size(), 1);
}

// The screen keeps no options of its own to compare: each control is used and the store's
// ExportOptions are read afterwards, in one case together with the saved defaults.
TEST_F(ExportScreen, OptionsAreTheStoresExportOptions)
{
    button(QStringLiteral("export.target.portfolio"))->click();
    // The group captions are the texts as written, not upper-cased.
    EXPECT_EQ(child<QLabel>(QStringLiteral("export.group.format"))->text(), QStringLiteral("Format"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("export.group.portfolio"))->text(), QStringLiteral("Portfolio options"));
    auto* format = child<PopoverValueSelector>(QStringLiteral("export.format"));
    const ExportOptions before = store->exportOptions();
    format->choose(QStringLiteral("letter"));
    // The expected value is the old options with one field changed, so comparing the whole struct
    // also catches a choice that disturbs another option.
    ExportOptions expected = before;
    expected.format = PdfFormat::letter;
    EXPECT_EQ(store->exportOptions(), expected);
    EXPECT_EQ(store->defaults().stringValue(QStringLiteral("quorvane.export.format")), std::optional<QString>(QStringLiteral("letter")));

    auto* language = child<ExportLanguagePopoverSelector>(QStringLiteral("export.language"));
    EXPECT_EQ(ExportView::sortedExportLocales(),
              QStringList({"de", "en", "es", "fr", "it"}));
    language->choose(QStringLiteral("de"));
    EXPECT_EQ(store->exportOptions().exportLocale, QStringLiteral("de"));
    // The selector names a language in that language: Deutsch, not German.
    EXPECT_EQ(language->text(), QStringLiteral("Deutsch"));

    // The portfolio's switches; the project statement row only once it has text.
    QAbstractButton* projectRow = button(QStringLiteral("export.include.projectStatement"));
    // isVisibleTo asks whether the row would show if the view did, so the answer does not depend
    // on the window's own state.
    EXPECT_FALSE(projectRow->isVisibleTo(view.get()));
    store->updateProjectStatement(QStringLiteral("Series"));
    EXPECT_TRUE(projectRow->isVisibleTo(view.get()));
    // The starting value is read, not assumed, and the second click puts it back.
    const bool had = store->exportOptions().includeProjectStatement;
    projectRow->click();
    EXPECT_EQ(store->exportOptions().includeProjectStatement, !had);
    projectRow->click();
    EXPECT_EQ(store->exportOptions().includeProjectStatement, had);
    for (const char* row : {"export.include.statement", "export.include.bio", "export.include.cv",
                            "export.include.tableOfContents"}) {
        // A copy, since the click is about to change the store's options.
        const ExportOptions was = store->exportOptions();
        button(QString::fromLatin1(row))->click();
        EXPECT_NE(store->exportOptions(), was) << row;
    }
    // The loop only proves that each row changes something. These checks prove that it is the
    // right field: if the statement and biography rows both switched includeStatement, every click
    // would pass above, yet two clicks would leave that flag as it was and fail here.
    const ExportOptions& now = store->exportOptions();
    EXPECT_EQ(now.includeStatement, !before.includeStatement);
    EXPECT_EQ(now.includeBiography, !before.includeBiography);
    EXPECT_EQ(now.includeCV, !before.includeCV);
    EXPECT_EQ(now.includeTableOfContents, !before.includeTableOfContents);
    EXPECT_EQ(button(QStringLiteral("export.include.statement"))->isChecked(), now.includeStatement);
    EXPECT_EQ(button(QStringLiteral("export.include.tableOfContents"))->isChecked(), now.includeTableOfContents);

    // Only the portfolio has the portfolio options; options stay when the target changes.
    view->goBack();
    button(QStringLiteral("export.target.cv"))->click();
    EXPECT_FALSE(button(QStringLiteral("export.include.cv"))->isVisibleTo(view.get()));
    EXPECT_EQ(store->exportOptions().format, PdfFormat::letter);
}

// Follows the screen's ways in and out: the preview overlay opened from a toast and from a target,
// the two steps back, and the change to a catalogue project while the view is open.
TEST_F(ExportScreen, BackPreviewToastActionAndTheCatalogueCard)
{
    QSignalSpy dismissed(view.get(), &ExportView::dismissRequested);
    EXPECT_EQ(child<QLabel>(QStringLiteral("export.title"))->text(), QStringLiteral("Export PDF"));

    // The toast action opens the overlay on whatever the store holds.
    view->handleToastAction(ToastAction::openExportView);
    EXPECT_EQ(view->currentPreviewTitleKey(), QStringLiteral("export.preview_portfolio"));
    ASSERT_NE(view->previewOverlay(), nullptr);
    // Nothing has been rendered in this test yet, so the overlay opens on its placeholder and
    // under the portfolio's title.
    EXPECT_TRUE(view->previewOverlay()->isShowingPlaceholder());
    view->previewOverlay()->closeRequested();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isPreviewShown());

    button(QStringLiteral("export.target.bio"))->click();
    button(QStringLiteral("export.preview"))->click();
    EXPECT_EQ(view->currentPreviewTitleKey(), QStringLiteral("export.preview_bio"));
    // Both conditions are needed before the overlay is checked: the bytes have to be there and no
    // render may still be running.
    ASSERT_TRUE(waitUntil([&] { return store->pdfPreviewData().has_value() && !store->isPdfRendering(); }));
    EXPECT_FALSE(view->previewOverlay()->isShowingPlaceholder());
    view->previewOverlay()->closeRequested();

    // The first step back leads from the biography to the list of targets and dismisses nothing.
    // Only the second, taken from the list, asks for the screen to be closed.
    view->goBack();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(child<QLabel>(QStringLiteral("export.title"))->text(), QStringLiteral("Export PDF"));
    view->goBack();
    EXPECT_EQ(dismissed.count(), 1);

    // A catalogue project offers nothing to export here.
    Project catalogue = store->project();
    catalogue.kind = ProjectKind::catalogue;
    probe(*store).setProject(catalogue);
    EXPECT_TRUE(child<QWidget>(QStringLiteral("export.catalogueTodo"))->isVisibleTo(view.get()));
    EXPECT_FALSE(button(QStringLiteral("export.target.portfolio"))->isVisibleTo(view.get()));
    EXPECT_FALSE(button(QStringLiteral("export.save"))->isVisibleTo(view.get()));
}

}  // namespace

// A character no installed font has is named on the screen after the render that drew it
// (by its code point: the window has no glyph for it either), and the note goes with the
// next render that has none.
TEST_F(ExportScreen, ACharacterWithoutAFontIsNamedAfterTheRender)
{
    QLabel* note = child<QLabel>(QStringLiteral("export.charactersWithoutFont"));
    // Both characters lie above U+FFFF and take two QChars each, so the string is built from
    // UCS-4. U+18B00 appears twice on purpose.
    store->setBiography(QStringLiteral("Born in Lyon ") + QString::fromUcs4(U"\U00018B00\U00018B01 \U00018B00"));
    button(QStringLiteral("export.target.bio"))->click();
    EXPECT_TRUE(note->isHidden());
    button(QStringLiteral("export.save"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    // Cancelling is enough: the note belongs to the render, not to a saved file.
    dialogs.answer(std::nullopt);
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    EXPECT_TRUE(store->pdfWarnings().contains(PdfWarning::charactersWithoutFont));
    EXPECT_FALSE(note->isHidden());
    // Three characters were drawn but two are listed, since a repeated one is named once.
    EXPECT_EQ(note->text(), uiText(*store, QStringLiteral("export.characters_without_font"),
                                   {QStringLiteral("U+18B00, U+18B01")}));

    view->goBack();
    // The biography still holds the characters. The statement has plain Latin text, so its render
    // has nothing to report and the note goes.
    button(QStringLiteral("export.target.statement"))->click();
    button(QStringLiteral("export.save"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    dialogs.answer(std::nullopt);
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    EXPECT_TRUE(note->isHidden());
}
