/*
 * Drives the portfolio export sheet through a real store and checks the preview, page choices,
 * section titles and the save path. A fixture builds the sheet on the store and counts its
 * callbacks; tests then act through keys, clicks or store edits, let queued work settle, and read
 * back both the widgets and the store. Preview work is asynchronous, so a test waits for a
 * condition before it reads page counts or files. Two tests replace the store's render executor,
 * one to decide when each render finishes and one to return an empty PDF at once.
 */
#include "PortfolioTestSupport.h"
#include "common/SnapshotEdits.h"
#include "store/RenderService.h"

#include "ui/export/ExportViewModel.h"
#include "ui/kit/PdfPreviewView.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/SavePanel.h"
#include "ui/portfolio/PortfolioExportSheetView.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPdfView>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Page = PortfolioExportSelectablePage;

// The tests share this fixture's store, so whatever a test wants the sheet to start with is
// written to the store before open() is called.
class ExportSheet : public PortfolioFixture {
protected:
    // Builds and shows the sheet with callbacks that only record what happened, except that an
    // export also runs the real export. The window is made active and focused because tests send
    // Right and Escape straight to the sheet, and settle() lets the first round of queued work run
    // before the test looks at anything.
    void open(QSize size = {1100, 760})
    {
        PortfolioExportSheetView::Callbacks callbacks;
        callbacks.onClose = [this] { ++closes; };
        // As the workspace does: the portfolio export, offered in the save panel.
        callbacks.onExport = [this] {
            ++exports;
            exportPortfolio();
        };
        callbacks.onRequestTitleCustomization = [this](SaveSection s) { titleRequests.append(s); };
        sheet = std::make_unique<PortfolioExportSheetView>(*store, callbacks);
        sheet->resize(size);
        sheet->show();
        QApplication::setActiveWindow(sheet.get());
        sheet->setFocus();
        settle();
    }
    // The sheet works on the store and its callbacks point into this fixture, so it is destroyed
    // before the base class tears down.
    void TearDown() override
    {
        sheet.reset();
        PortfolioFixture::TearDown();
    }
    // Each poll calls refreshNow() so that a pending refresh cannot delay the answer. All three
    // conditions are needed: the run is over, it left data, and that data opened with at least one
    // page.
    bool waitForDocument()
    {
        return waitUntil([&] {
            sheet->refreshNow();
            return !sheet->isPreviewRendering() && sheet->previewData() && sheet->previewPageCount() > 0;
        });
    }
    // Uses EXPECT because the ASSERT macros only work in functions returning void. A missing
    // widget is therefore recorded as a failure under its name, and null still goes back to the
    // caller.
    template <class T = QAbstractButton>
    T* child(const QString& name)
    {
        T* found = sheet->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Tells which state the preview is in by the object name of the stack's current page; the
    // tests meet the document, loading and error pages.
    QString shownState()
    {
        return child<QStackedWidget>({})->currentWidget()->objectName();
    }
    // Renders that wait until the test lets them finish, with what the test says.
    struct HeldRenders {
        // Parallel lists: entry i of both belongs to the i-th portfolio render requested, which is
        // also the index finish() takes.
        QList<Task<PdfRenderResult>> pending;
        QList<std::function<PdfRenderResult()>> draws;
        // Without a result the held draw function runs now, on the calling thread, and gives the
        // real PDF. With one, the drawing is skipped and the test's own result is delivered.
        void finish(int index, std::optional<PdfRenderResult> result = std::nullopt)
        {
            pending[index].resolve(result ? *result : draws[index]());
        }
    };
    // Call this before open(), or the first portfolio render goes past the hold. The executor
    // keeps a reference to held, so held has to outlive any render that may still be requested.
    void holdRenders(HeldRenders& held)
    {
        AppStore* target = store.get();
        store->renders().setPdfRenderExecutor([&held, target](const QString& name, std::function<PdfRenderResult()> draw) {
            // Only the portfolio waits; the document thumbnails render as usual.
            if (name != QLatin1String("renderPortfolioPDF"))
                return target->renders().drawOnPdfRenderQueue(name, std::move(draw));
            auto task = Task<PdfRenderResult>::pending();
            // The list and the caller get copies of one pending task, and resolving the listed
            // copy is what completes the caller's.
            held.pending.append(task);
            held.draws.append(draw);
            return task;
        });
    }

    // Runs the export and passes its payload to the save panel. It needs only the store, so it can
    // also be called with no sheet open.
    void exportPortfolio()
    {
        AppStore* target = store.get();
        exportDocument(*store, ExportFileKind::portfolio).then(nullptr, [target](const ExportFilePayload& payload) {
            offerExportForSaving(*target, payload);
        });
    }

    std::unique_ptr<PortfolioExportSheetView> sheet;
    int closes = 0;
    // Counts requests from the sheet, not files written.
    int exports = 0;
    QList<SaveSection> titleRequests;
    QTemporaryDir folder;
};

TEST(ExportSheetLayout, WideFromEightHundredSixtyAndColumnSizes)
{
    using L = PortfolioExportSheetView::BodyLayout;
    // The wide layout starts exactly at 860, so 859 is the last narrow width.
    EXPECT_EQ(PortfolioExportSheetView::bodyLayout(859, 700).wide, false);
    // The wide column sizes fit 36 percent of the width held between 340 and 400: 860 gives 309.6
    // and is raised to 340, 1000 gives 360, and 1200 gives 432 and is cut to 400.
    EXPECT_EQ(PortfolioExportSheetView::bodyLayout(860, 700), (L{true, 340}));
    EXPECT_EQ(PortfolioExportSheetView::bodyLayout(900, 700), (L{true, 340}));
    EXPECT_EQ(PortfolioExportSheetView::bodyLayout(1000, 700), (L{true, 360}));
    EXPECT_EQ(PortfolioExportSheetView::bodyLayout(1200, 700), (L{true, 400}));
    // When narrow, the extent comes from the height and fits 48 percent with a floor of 260: 560
    // gives 268.8, 1000 gives 480, and 400 gives 192, which is raised to 260.
    EXPECT_DOUBLE_EQ(PortfolioExportSheetView::bodyLayout(800, 560).optionsExtent, 268.8);
    EXPECT_DOUBLE_EQ(PortfolioExportSheetView::bodyLayout(800, 1000).optionsExtent, 480);
    EXPECT_DOUBLE_EQ(PortfolioExportSheetView::bodyLayout(800, 400).optionsExtent, 260);
}

TEST_F(ExportSheet, PreviewFollowsItsSignatureAndNavigatesPages)
{
    open();
    ASSERT_TRUE(waitForDocument());
    EXPECT_EQ(shownState(), QStringLiteral("portfolioExport.preview.document"));
    const int pages = int(sheet->previewPageCount());
    // Three pages are the least that let the steps below tell the first, a middle and the last
    // page apart.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(child<QLabel>("portfolioExport.preview.pageCount")->text(),
              QStringLiteral("Page 1 of %1").arg(pages));
    EXPECT_FALSE(child("portfolioExport.preview.previous")->isEnabled());
    EXPECT_TRUE(child("portfolioExport.preview.next")->isEnabled());
    // Baseline for the language check further down: neither paging nor a new interface language
    // may add a run.
    const int runs = sheet->previewRunCount();

    // Navigation asks the view; the view's report moves the page and clears the request.
    QTest::keyClick(sheet.get(), Qt::Key_Right);
    // Read before the event loop runs again, so the request is already set while the current index
    // is still 0.
    EXPECT_EQ(sheet->requestedPreviewPageIndex(), std::optional<qint64>(1));
    EXPECT_EQ(sheet->previewPageIndex(), 0);
    ASSERT_TRUE(waitUntil([&] { return sheet->previewPageIndex() == 1; }));
    EXPECT_EQ(sheet->requestedPreviewPageIndex(), std::nullopt);
    EXPECT_EQ(sheet->previewView()->currentPageIndex(), 1);
    EXPECT_EQ(child<QLabel>("portfolioExport.preview.pageCount")->text(), QStringLiteral("Page 2 of %1").arg(pages));
    // A request past the end is clamped to the last page. With three pages, 99 becomes index 2,
    // and Previous then lands on index 1.
    sheet->requestPreviewPage(99);
    EXPECT_EQ(sheet->requestedPreviewPageIndex(), std::optional<qint64>(pages - 1));
    ASSERT_TRUE(waitUntil([&] { return sheet->previewPageIndex() == pages - 1; }));
    EXPECT_FALSE(child("portfolioExport.preview.next")->isEnabled());
    QTest::keyClick(sheet.get(), Qt::Key_Right);  // nothing on the last page
    EXPECT_EQ(sheet->requestedPreviewPageIndex(), std::nullopt);
    child("portfolioExport.preview.previous")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->previewPageIndex() == pages - 2; }));

    // Another interface language leaves the signature alone: no new run.
    const QString signature = sheet->previewSignature();
    store->setUiLanguage(QStringLiteral("fr"));
    settle();
    EXPECT_EQ(sheet->previewSignature(), signature);
    EXPECT_EQ(sheet->previewRunCount(), runs);
    // Labels count from one, so index pages - 2 reads as page pages - 1; with three pages that is
    // "Page 2 sur 3".
    EXPECT_EQ(child<QLabel>("portfolioExport.preview.pageCount")->text(),
              QStringLiteral("Page %1 sur %2").arg(pages - 1).arg(pages));
    store->setUiLanguage(QStringLiteral("en"));

    // Each input of the portfolio changes it and starts a run that opens on page one.
    const std::function<void()> changes[] = {
        [&] { child<QAbstractButton>("export.format.option.letter")->click(); },
        [&] { child<ExportLanguagePopoverSelector>("export.language")->choose(QStringLiteral("fr")); },
        [&] { child("portfolioExport.pages.cv")->click(); },
        [&] { store->setBiography(store->snapshot().biography + QStringLiteral(" Now in Oslo.")); },
        [&] { sheet->retryPreview(); },
    };
    // The changes build on one another, which is why the format, language and CV choice can all be
    // checked after the loop. The first one starts from a later page and so proves the return to
    // page one. Retry changes no option, yet it must still alter the signature, since a new
    // signature is what marks a new run.
    for (const auto& change : changes) {
        const QString before = sheet->previewSignature();
        const int runsBefore = sheet->previewRunCount();
        change();
        settle();
        EXPECT_NE(sheet->previewSignature(), before);
        EXPECT_EQ(sheet->previewRunCount(), runsBefore + 1);
        ASSERT_TRUE(waitForDocument());
        EXPECT_EQ(sheet->previewPageIndex(), 0);
    }
    EXPECT_EQ(store->exportOptions().format, PdfFormat::letter);
    EXPECT_EQ(store->exportOptions().exportLocale, QStringLiteral("fr"));
    EXPECT_FALSE(store->exportOptions().includeCV);
}

TEST_F(ExportSheet, ALateResultIsDroppedAndAnUnusableOneOffersRetry)
{
    HeldRenders held;
    holdRenders(held);
    open();
    // Waiting for each request before going on fixes the order: index 0 is the A4 render, index 1
    // the Letter one.
    ASSERT_TRUE(waitUntil([&] { return held.pending.size() == 1; }));
    child<QAbstractButton>("export.format.option.letter")->click();
    settle();
    ASSERT_TRUE(waitUntil([&] { return held.pending.size() == 2; }));

    // The A4 render completes after the switch: nothing is published.
    held.finish(0);
    settle();
    EXPECT_TRUE(sheet->isPreviewRendering());
    EXPECT_FALSE(sheet->previewData().has_value());
    EXPECT_EQ(shownState(), QStringLiteral("portfolioExport.preview.loading"));
    // The Letter render gives no PDF: the failed state; its warnings still reach the store.
    held.finish(1, PdfRenderResult{QByteArray("not a pdf"), {PdfWarning::cvTruncated}});
    ASSERT_TRUE(waitUntil([&] { return sheet->previewFailed(); }));
    EXPECT_FALSE(sheet->isPreviewRendering());
    EXPECT_EQ(shownState(), QStringLiteral("portfolioExport.preview.error"));
    EXPECT_EQ(store->pdfWarnings(), QList<PdfWarning>{PdfWarning::cvTruncated});
    EXPECT_EQ(child<QLabel>("portfolioExport.preview.pageCount")->text(), QStringLiteral("Page 0 of 0"));
    EXPECT_FALSE(child("portfolioExport.preview.next")->isEnabled());

    // Retry: a new run that asks the cache for the same key (the unusable result is cached).
    child("portfolioExport.preview.retry")->click();
    // The list stays at two because the executor is not asked again, while the run count reaches
    // three: the opening run, the Letter run and the retry.
    EXPECT_EQ(sheet->previewRetryToken(), 1);
    ASSERT_TRUE(waitUntil([&] { return sheet->previewFailed(); }));
    EXPECT_EQ(held.pending.size(), 2);
    EXPECT_EQ(sheet->previewRunCount(), 3);
}

TEST_F(ExportSheet, PagesWriteWholeOptionsAndTitlesFollowTheirRules)
{
    // Fields unrelated to pages are set here so that comparing whole option structs catches a page
    // button that resets or drops one of them.
    ExportOptions start = store->exportOptions();
    start.format = PdfFormat::letter;
    start.imageQuality = ExportImageQuality::printQuality;
    start.showBiographyTitle = true;
    store->setExportOptions(start);
    open();
    auto* count = child<QLabel>("portfolioExport.pages.count");
    // The three are the statement, biography and CV; Select All has only the table of contents and
    // the project statement left to add.
    EXPECT_EQ(count->text(), QStringLiteral("3 of 5 pages included"));

    child("portfolioExport.pages.selectAll")->click();
    settle();
    ExportOptions expected = start;
    expected.includeTableOfContents = expected.includeProjectStatement = true;
    EXPECT_EQ(store->exportOptions(), expected);
    EXPECT_EQ(count->text(), QStringLiteral("5 of 5 pages included"));
    EXPECT_FALSE(child("portfolioExport.pages.selectAll")->isEnabled());
    child("portfolioExport.pages.deselectAll")->click();
    settle();
    expected.includeTableOfContents = expected.includeProjectStatement = expected.includeStatement =
        expected.includeBiography = expected.includeCV = false;
    EXPECT_EQ(store->exportOptions(), expected);
    EXPECT_FALSE(child("portfolioExport.pages.deselectAll")->isEnabled());

    // A page without content counts when on, says so, and its title row is off.
    auto* project = child<QAbstractButton>("portfolioExport.pages.projectStatement");
    QTest::mouseClick(project, Qt::LeftButton);
    settle();
    EXPECT_TRUE(store->exportOptions().includeProjectStatement);
    EXPECT_EQ(count->text(), QStringLiteral("1 of 5 pages included"));
    EXPECT_EQ(project->accessibleDescription(), QStringLiteral("Content missing \u00B7 omitted from PDF"));
    EXPECT_FALSE(child("portfolioExport.titles.projectStatement.show")->isEnabled());
    EXPECT_EQ(child("portfolioExport.pages.tableOfContents")->accessibleDescription(), QStringLiteral("Excluded"));

    // Unset show-title flags: statements show when both are included; an explicit choice stays.
    store->updateProjectStatement(QStringLiteral("A harbour cycle."));
    QTest::mouseClick(child("portfolioExport.pages.statement"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(child("portfolioExport.titles.statement.show")->isChecked());
    EXPECT_TRUE(child("portfolioExport.titles.projectStatement.show")->isChecked());
    // The boxes are checked although the flag is still unset: the shown value is worked out from
    // the included pages and is not written to the options.
    EXPECT_FALSE(store->exportOptions().showStatementTitle.has_value());
    QTest::mouseClick(child("portfolioExport.titles.statement.show"), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->exportOptions().showStatementTitle, std::optional<bool>(false));
    // Leaving out the project statement breaks the pair, so its derived box goes off while its
    // flag stays unset. The false chosen above for the statement is a stored value and no longer
    // depends on the pair.
    QTest::mouseClick(child("portfolioExport.pages.projectStatement"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(child("portfolioExport.titles.projectStatement.show")->isChecked());
    EXPECT_FALSE(store->exportOptions().showProjectStatementTitle.has_value());
    EXPECT_EQ(store->exportOptions().format, PdfFormat::letter);
    EXPECT_EQ(store->exportOptions().imageQuality, ExportImageQuality::printQuality);
}

TEST_F(ExportSheet, EditTitleTurnsTitlesOnAndShowsTheStoredTitleOfTheExportLanguage)
{
    // The stored title is in French, so it can only appear if the button follows the export
    // language set on the next line.
    ASSERT_TRUE(store->writeSectionTitle({{"portfolio", "pdf.portfolio.section.biography_title"}}, "fr", "Parcours"));
    setExportLocale(QStringLiteral("fr"));
    open();
    auto* edit = child("portfolioExport.titles.biography.edit");
    // Until title editing is on, the button shows the standard French title even though another
    // one is stored.
    EXPECT_EQ(edit->text(), QStringLiteral("Biographie"));  // title editing is off
    edit->click();
    settle();
    EXPECT_TRUE(store->isEditTitlesEnabled());
    EXPECT_EQ(titleRequests, QList<SaveSection>{SaveSection::bio});
    EXPECT_EQ(edit->text(), QStringLiteral("Parcours"));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(ExportSheet, SavePdfExportsTheSelectedPagesOnce)
{
    // Switched to manual before the sheet exists, so the delay between the click and the export
    // moves only when the test advances it.
    interfaceTime::setManual(true);
    ExportOptions o = store->exportOptions();
    o.includeCV = false;
    o.includeBiography = true;
    o.includeStatement = false;
    o.showBiographyTitle = true;
    store->setExportOptions(o);
    open();
    ASSERT_TRUE(waitForDocument());
    const int previewPages = int(sheet->previewPageCount());

    auto* save = child("portfolioExport.export");
    QTest::mouseClick(save, Qt::LeftButton);
    // The first click marks the action pending and disables the button, so the second must not
    // lead to another export.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(sheet->isExportActionPending());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(exports, 0);
    // The callback is due at 120: nothing has happened after 119, and one more step fires it
    // exactly once.
    interfaceTime::advance(119);
    EXPECT_EQ(exports, 0);
    interfaceTime::advance(1);
    EXPECT_EQ(exports, 1);

    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    const QString path = folder.filePath(dialogs.open.first().suggestedName);
    EXPECT_TRUE(path.endsWith(".pdf"));
    // Answering the panel starts the save, and the file is read only after the session has ended,
    // when writing is finished.
    dialogs.answer(path);
    ASSERT_TRUE(waitUntil([] { return !FileSavePanel::hasActiveSession(); }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const PdfReader pdf(bytes);
    ASSERT_TRUE(pdf.isOpen());
    // The saved file must have as many pages as the preview showed for the same options.
    EXPECT_EQ(pdf.pageCount(), previewPages);
    const QString text = pdfText(bytes);
    // Biography text and its title are expected because both were switched on. The last two
    // phrases must be absent, since the statement and the CV were left out.
    EXPECT_TRUE(text.contains("Born in Lyon"));
    EXPECT_TRUE(text.contains("Biography"));
    EXPECT_FALSE(text.contains("light of harbours"));
    EXPECT_FALSE(text.contains("Beaux-Arts"));
    EXPECT_EQ(store->completePortfolioExportCount(), 1);
    // The host removes the sheet: pending ends with it.
    sheet->hide();
    EXPECT_FALSE(sheet->isExportActionPending());
}

TEST_F(ExportSheet, AnExportWithoutPagesIsNotOffered)
{
    // An empty result that is ready at once stands for a render without pages. The export then has
    // to end in an error toast, with no save panel opened.
    store->renders().setPdfRenderExecutor([](const QString&, std::function<PdfRenderResult()>) {
        return Task<PdfRenderResult>::ready(PdfRenderResult{QByteArray(), {}});
    });
    exportPortfolio();
    ASSERT_TRUE(waitUntil([&] { return store->errorToast().has_value(); }));
    EXPECT_TRUE(dialogs.open.isEmpty());
}

}  // namespace

// A character no installed font has is named beside Save PDF once the preview that drew it
// is shown, and the note goes when a preview draws none.
TEST_F(ExportSheet, ACharacterWithoutAFontIsNamedBesideSavePdf)
{
    // This code point lies above U+FFFF, so the QString holds it as two units, D822 and DF00. The
    // note must name the whole character, U+18B00, and not its halves.
    store->setBiography(QStringLiteral("Born in Lyon ") + QString::fromUcs4(U"\U00018B00"));
    ExportOptions options = store->exportOptions();
    // The character reaches the renderer only if the biography page is part of the export.
    options.includeBiography = true;
    store->setExportOptions(options);
    open();
    ASSERT_TRUE(waitForDocument());
    QLabel* note = child<QLabel>("portfolioExport.charactersWithoutFont");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(),
              uiText(*store, QStringLiteral("export.characters_without_font"), {QStringLiteral("U+18B00")}));
    // Save PDF keeps its place at the trailing end.
    auto* save = child("portfolioExport.export");
    // The button's right edge must stay 24 from the sheet's edge while the note is visible, at x
    // 1076 for a sheet 1100 wide.
    EXPECT_EQ(save->mapTo(sheet.get(), QPoint(save->width(), 0)).x(), sheet->width() - 24);

    store->setBiography(QStringLiteral("Born in Lyon"));
    // The note belongs to the preview on show, so it may remain until the new run is done; both
    // conditions are awaited together.
    ASSERT_TRUE(waitUntil([&] {
        sheet->refreshNow();
        return !sheet->isPreviewRendering() && !note->isVisible();
    }));
}
