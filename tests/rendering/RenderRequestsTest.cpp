// Preview and export requests: only the latest preview publishes, exports share the
// cache, and every document kind produces the PDF its page renderer draws.
#include "RenderTestSupport.h"
#include "store/RenderService.h"
#include "common/SnapshotEdits.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"

#include "pdf/PdfRenders.h"
#include "platform/ProcessInfo.h"
#include "storage/FilesMediaStore.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Works on its own copy of the options, so the caller's stay as they are until the result is set
// on the store.
ExportOptions withFormat(ExportOptions o, PdfFormat format)
{
    o.format = format;
    return o;
}

}  // namespace

// The request tests keep time on the manual clock: thumbnail refreshes, which draw through
// the same renderer, then never start on their own and the renderer sees only these requests.
TEST(PreviewRequests, OlderResultArrivingLateIsNeverPublished)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 2);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);

    // The two requests use different paper formats and so different keys. With equal options the
    // second would join the first, and the renderer would see one request instead of two.
    s.setExportOptions(withFormat(s.exportOptions(), PdfFormat::a4));
    s.renders().startPortfolioRender();
    // A render reaches the renderer only after its image map loaded on the pool: wait, so
    // that request 0 is the older one.
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 1; }));
    s.setExportOptions(withFormat(s.exportOptions(), PdfFormat::letter));
    s.renders().startPortfolioRender();
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
    EXPECT_TRUE(s.isPdfRendering());

    // The first request finishing first publishes nothing.
    renderer.finishWith(0, fakeResult("older"));
    // An event that should not happen cannot be waited for, so the event loop runs for a while to
    // give a wrong publication the chance to show itself.
    spin(50);
    EXPECT_FALSE(s.pdfPreviewData().has_value());
    // The flag follows the latest request, not just any that finishes: the older one ending must
    // not switch it off while the newer one is still open.
    EXPECT_TRUE(s.isPdfRendering());

    renderer.finishWith(1, fakeResult("newer"));
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    // The bytes tell which of the two results was published.
    EXPECT_EQ(*s.pdfPreviewData(), QByteArray("newer"));
    EXPECT_FALSE(s.isPdfRendering());
}

TEST(PreviewRequests, OlderResultAfterNewerOneIsDropped)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);

    s.renders().startDocumentPreviewRender(SaveSection::bio);
    s.renders().startDocumentPreviewRender(SaveSection::statement);
    // No waiting here, unlike the portfolio: a text document has no images to load first, so both
    // requests are with the renderer when the calls return.
    ASSERT_EQ(renderer.count(), 2);
    EXPECT_EQ(renderer.name(0), QStringLiteral("renderBiographyPDF"));
    EXPECT_EQ(renderer.name(1), QStringLiteral("renderStatementPDF"));

    // The warning serves as a marker. It belongs to the newer result, so finding it later shows
    // that the late biography replaced neither the bytes nor the warnings.
    PdfRenderResult newer = fakeResult("statement");
    newer.warnings = {PdfWarning::cvLongerThanTwoPages};
    renderer.finishWith(1, newer);
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    // The older request finishes when the newer one is already published. Its result must go to
    // the cache and not to the preview.
    renderer.finishWith(0, fakeResult("biography"));
    spin(50);
    EXPECT_EQ(*s.pdfPreviewData(), QByteArray("statement"));
    EXPECT_EQ(s.pdfWarnings(), QList<PdfWarning>{PdfWarning::cvLongerThanTwoPages});
    // Both results are cached all the same.
    EXPECT_TRUE(probe(s.renders()).pdfRenderCache().contains(s.renders().documentRenderKey(SaveSection::bio)));
}

TEST(PreviewRequests, InactiveApplicationRequestsNothing)
{
    RenderFixture f(RenderFixture::Time::manual);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);
    s.imports().setAppActive(false);
    // Request numbers tell whether a request was accepted. An unchanged number after both calls
    // means they were turned away before taking one, and not started and then dropped.
    const qint64 before = probe(s.renders()).latestPreviewRequestID();
    s.renders().startDocumentPreviewRender(SaveSection::cv);
    s.renders().startPortfolioRender();
    spin(50);
    EXPECT_EQ(probe(s.renders()).latestPreviewRequestID(), before);
    EXPECT_FALSE(s.isPdfRendering());
    // Checked after the spin, because a portfolio render reaches the renderer late and a count
    // taken at once would prove little.
    EXPECT_EQ(renderer.count(), 0);
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().isEmpty());
}

TEST(PreviewRequests, ResigningActiveDropsThePreviewButCachesItsRender)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);

    s.renders().startDocumentPreviewRender(SaveSection::cv);
    ASSERT_EQ(renderer.count(), 1);
    // The change goes through the shared application state, as in the running program, and the
    // store learns of it by notification. That is why the test waits for it instead of checking at
    // once.
    AppLifecycle::shared().setState(AppLifecycle::State::inactive);
    ASSERT_TRUE(waitUntil([&] { return !s.imports().isAppActive(); }));
    EXPECT_FALSE(s.isPdfRendering());
    // The entry in flight is forgotten, though its render is still held by the renderer. New
    // requests can then no longer join work that was given up.
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().isEmpty());

    // A request for the same key now starts a second render.
    auto second = s.renders().cachedPdfRender(s.renders().documentRenderKey(SaveSection::cv), [&] { return s.renders().renderDocumentPDF(SaveSection::cv); });
    // The key has neither a cached result nor an entry in flight, so the same document is drawn a
    // second time while the first drawing is still open.
    EXPECT_EQ(renderer.count(), 2);

    // The abandoned render ends first. Its bytes are still right for its key, so they are cached,
    // but the preview they were meant for is gone.
    renderer.finishWith(0, fakeResult("cv"));
    spin(50);
    EXPECT_FALSE(s.pdfPreviewData().has_value());
    EXPECT_TRUE(probe(s.renders()).pdfRenderCache().contains(s.renders().documentRenderKey(SaveSection::cv)));
    // The abandoned render finishing does not take the newer render's entry away.
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().contains(s.renders().documentRenderKey(SaveSection::cv)));
    renderer.finishWith(1, fakeResult("cv2"));
    // The second request is tied to its own render and gets its bytes, even though a result for
    // the same key came into the cache meanwhile.
    EXPECT_EQ(await(second).data, QByteArray("cv2"));

    // An inactive application starts no preview, so the store has to be active again before the
    // next request, and the test waits until it has heard of it.
    AppLifecycle::shared().setState(AppLifecycle::State::active);
    ASSERT_TRUE(waitUntil([&] { return s.imports().isAppActive(); }));
    s.renders().startDocumentPreviewRender(SaveSection::cv);
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    EXPECT_EQ(renderer.count(), 2);  // served from the cache
}

TEST(PreviewRequests, ExportJoinsARunningPreviewOfTheSameOptions)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 2);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);

    // Preview and export are requested one after the other, before either has reached the
    // renderer. They share options and therefore a key, so the export takes part in the render
    // begun for the preview.
    s.renders().startPortfolioRender();
    auto exported = s.renders().renderPortfolioForExport();
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 1; }));
    // Gives a second render the time to arrive. A count of one directly after the wait could
    // simply mean that the other was still loading its images.
    spin(50);
    EXPECT_EQ(renderer.count(), 1);
    renderer.finish(0);
    const PdfRenderResult result = await(exported);
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    // The export and the preview must hold the same bytes, since one render served both.
    EXPECT_EQ(*s.pdfPreviewData(), result.data);

    // The artwork-pages preview has its own key.
    s.renders().startArtworksPagesPreviewRender();
    // The options have not changed, but a portfolio without outer pages is another PDF. The
    // finished full portfolio must not be served for it, so the renderer gets a second request.
    ASSERT_TRUE(waitUntil([&] { return renderer.count() == 2; }));
}

TEST(PreviewRequests, SingleArtworkOutsideThePortfolioPublishesEmptyBytes)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 2);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);
    // An artwork of the project that the first document does not link.
    probe(s).publishSnapshot([](StudioSnapshot& snap) { snap.documentArtworkLinks.removeLast(); });
    // An old preview is put in place first, so that the test can tell whether it is replaced. A
    // request that did nothing would leave these bytes standing.
    probe(s).setPdfPreviewData(QByteArray("previous"));
    s.renders().startSingleArtworkPreviewRender(QStringLiteral("art-1"));
    // Waits for a value that is present and empty. Empty bytes are a published answer, unlike no
    // value at all, which means that nothing has been published.
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData() && s.pdfPreviewData()->isEmpty(); }));
    EXPECT_TRUE(s.pdfWarnings().isEmpty());
    // art-1 lost its link above, so there is nothing to draw and the renderer is not asked.
    EXPECT_EQ(renderer.count(), 0);
}

// --- Real drawings on the render queue, opened with poppler --------------------------

class RealRenders : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so the tests below share no store. The
    // artworks are art-0 to art-2, which print as "Work number 0" to "Work number 2".
    void SetUp() override { populate(f, 3); }
    // Built with the default time setting and without a ManualRenderer, so requests go to the real
    // drawing code.
    RenderFixture f;
};

TEST_F(RealRenders, PortfolioExportAndPreviewAreThePortfolioRenderersPdf)
{
    AppStore& s = *f.store;
    // Contents and project statement are switched on to make the PDF hold more than artworks and
    // so compare more of the page renderer's work.
    ExportOptions options = s.exportOptions();
    options.includeTableOfContents = true;
    options.includeProjectStatement = true;
    s.setExportOptions(options);

    const PdfRenderResult exported = await(s.renders().renderPortfolioForExport());
    const PdfFacts pdf = readPdf(exported.data);
    ASSERT_TRUE(pdf.opened);

    // The same inputs straight through the page renderer.
    PortfolioPdfRenderer renderer;
    renderer.labels = PdfStrings{options.exportLocale, QStringLiteral("portfolio"), {}};
    QHash<QString, QByteArray> images;
    // The direct drawing needs the same image files as the store would load. Both the path and the
    // file contents are used without a check, so each artwork from populate must have a readable
    // image.
    for (const Artwork& a : s.snapshot().artworks.images)
        images.insert(a.id, *FilesMediaStore::readFileData(*a.imagePath));
    // The hash is captured by value, so the renderer does not depend on the local one. For an
    // unknown id it would return an empty array, not a missing value.
    renderer.imageDataForArtwork = [images](const Artwork& a) -> std::optional<QByteArray> {
        return images.value(a.id);
    };
    renderer.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    const StudioSnapshot& snap = s.snapshot();
    // Passes all artworks of the snapshot. That matches the export only because the first document
    // links each of them here.
    const PdfRenderResult direct =
        renderPortfolioPdf(renderer, true, PortfolioContent::of(snap, options, snap.artworks, s.project().projectTitle));
    const PdfFacts expected = readPdf(direct.data);
    // Page count and text are compared, not bytes: two separate drawings of the same content need
    // not give identical files.
    EXPECT_EQ(pdf.pages, expected.pages);
    EXPECT_EQ(pdf.text, expected.text);
    EXPECT_EQ(exported.warnings, direct.warnings);
    // The width of A4 in points: 210 mm / 25.4 * 72 = 595.28. The test leaves the paper format as
    // the fixture has it.
    EXPECT_NEAR(pdf.firstPageSize.width(), 595.28, 0.01);
    for (const char* needle : {"Work number 0", "Work number 2", "Biography words", "Quiet Rooms",
                               "Project statement words"})
        EXPECT_TRUE(pdf.text.contains(QLatin1String(needle))) << needle;

    // The preview of the same options is served from the cache: identical bytes.
    s.renders().startPortfolioRender();
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    EXPECT_EQ(*s.pdfPreviewData(), exported.data);
    // One drawing in all, though an export and a preview were asked for. Together with the equal
    // bytes this shows that the preview was not drawn again.
    EXPECT_EQ(probe(s.renders()).debugPdfWorkerRunCounts().value(QStringLiteral("renderPortfolioPDF")), 1);
}

TEST_F(RealRenders, AStoredProjectWhoseOnlyDocumentLinksSomeArtworksPrintsEveryArtwork)
{
    AppStore& s = *f.store;
    // As a package made elsewhere stores it: the document links the first and the last only.
    ASSERT_TRUE(test::openStoredSnapshot(s, *f.env.repository, [](StudioSnapshot& snap) {
        // Takes out the middle link, so art-1 belongs to the project but not to its document. When
        // such a gap is published straight into a running store, the artwork stays out; here the
        // project goes through storage and opening, and it must be printed.
        snap.documentArtworkLinks.removeAt(1);
    }));
    const PdfFacts pdf = readPdf(await(s.renders().renderPortfolioForExport()).data);
    ASSERT_TRUE(pdf.opened);
    for (const char* needle : {"Work number 0", "Work number 1", "Work number 2"})
        EXPECT_TRUE(pdf.text.contains(QLatin1String(needle))) << needle;
    // The restored artwork has its place before the third and is not added at the end. A missing
    // text would give -1 and pass this line, so the loop above is needed to show that both are
    // there.
    EXPECT_LT(pdf.text.indexOf(QLatin1String("Work number 1")), pdf.text.indexOf(QLatin1String("Work number 2")));
}

// A project whose first document links the third and the first artwork and whose second links
// the second prints its first document; so do its duplicate and its package imported and
// reopened, whatever ids they were given. A copy that left the order of its documents to their
// random ids would print the other one about every other time.
TEST_F(RealRenders, ACopyWithTwoDocumentsPrintsTheDocumentItsOriginalPrints)
{
    AppStore& s = *f.store;
    ASSERT_TRUE(test::openStoredSnapshot(s, *f.env.repository, [](StudioSnapshot& snap) {
        // The second document is a copy of the first with another id, so the two differ in nothing
        // but their id and the links given below.
        Document second = snap.documents.constFirst();
        second.id = QStringLiteral("document-second");
        snap.documents.append(second);
        const QString first = snap.documents.constFirst().id;
        // Positions count from 0 within each document. The first document prints art-2 before
        // art-0, the reverse of their list order, so following the list instead of the links would
        // also be noticed.
        snap.documentArtworkLinks = {{QStringLiteral("l0"), first, QStringLiteral("art-2"), 0},
                                     {QStringLiteral("l1"), first, QStringLiteral("art-0"), 1},
                                     {QStringLiteral("l2"), second.id, QStringLiteral("art-1"), 0}};
    }));
    const QString original = s.project().id;
    // A failed ASSERT inside this lambda leaves the lambda and not the test, so later copies are
    // still checked. The trace adds to each failure which copy was printed.
    const auto expectPrintsTheFirstDocument = [&](const char* what) {
        SCOPED_TRACE(what);
        const PdfFacts pdf = readPdf(await(s.renders().renderPortfolioForExport()).data);
        ASSERT_TRUE(pdf.opened);
        EXPECT_TRUE(pdf.text.contains(QLatin1String("Work number 2")));
        EXPECT_TRUE(pdf.text.contains(QLatin1String("Work number 0")));
        // With two documents an artwork linked only by the second stays out, unlike in a project
        // with a single document, where the missing artwork is printed too.
        EXPECT_FALSE(pdf.text.contains(QLatin1String("Work number 1"))) << "it prints the other document";
        EXPECT_LT(pdf.text.indexOf(QLatin1String("Work number 2")), pdf.text.indexOf(QLatin1String("Work number 0")));
    };
    expectPrintsTheFirstDocument("the original");
    // Exported once while the original is open. The same bytes are imported in each round.
    const std::optional<QByteArray> package = s.exports().exportProjectPackage();
    ASSERT_TRUE(package);
    // One round would prove little, as a random order is right about half the time. Six rounds
    // with two copies each make twelve checks, which chance would pass about once in 4096 runs.
    for (int round = 0; round < 6; ++round) {
        // The previous round ended with an imported project open, and duplicating works on the
        // current one, so the original has to be opened first.
        ASSERT_TRUE(s.openProject(original));
        // The ids known before duplicating. The copy is then found as the one id that is new,
        // since the call itself does not return it.
        QSet<QString> before;
        for (const ProjectSummary& summary : s.projectSummaries())
            before.insert(summary.id);
        ASSERT_TRUE(s.duplicateCurrentProject());
        QString copy;
        ASSERT_TRUE(waitUntil([&] {
            for (const ProjectSummary& summary : s.projectSummaries()) {
                if (!before.contains(summary.id) && summary.id != original)
                    copy = summary.id;
            }
            return !copy.isEmpty();
        }));
        // The copy is opened from storage next, so everything still to be written must be there
        // first.
        ASSERT_TRUE(waitForSavesToSettle(s));
        ASSERT_TRUE(s.openProject(copy));
        expectPrintsTheFirstDocument("a duplicate, opened");

        ASSERT_TRUE(await(s.imports().importProjectPackage(*package)));
        // After the import the new project is the current one, which is how its id is learned.
        const QString imported = s.project().id;
        ASSERT_TRUE(waitForSavesToSettle(s));
        // Opening the original in between puts the imported project away, so that it is really
        // read back from storage and not simply still open.
        ASSERT_TRUE(s.openProject(original));
        ASSERT_TRUE(s.openProject(imported));
        expectPrintsTheFirstDocument("an imported package, reopened");
    }
}

TEST_F(RealRenders, ArtworkPagesAndSingleArtworkHaveNoOuterPages)
{
    AppStore& s = *f.store;
    ExportOptions options = s.exportOptions();
    // The text sections are off and the table of contents is on. The artwork pages must leave it
    // out all the same, because they are drawn without outer pages whatever the options say.
    options.includeCV = false;
    options.includeBiography = false;
    options.includeStatement = false;
    options.includeProjectStatement = false;
    options.includeTableOfContents = true;
    s.setExportOptions(options);

    s.renders().startArtworksPagesPreviewRender();
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    PdfFacts pages = readPdf(*s.pdfPreviewData());
    // One page for each of the three artworks. A contents or contact page would raise the count.
    EXPECT_EQ(pages.pages, 3);
    EXPECT_FALSE(pages.text.contains(QStringLiteral("ada@example.org")));  // no contact page

    // Removes the first preview. Otherwise the wait below would end at once on the old bytes, and
    // the three pages would be read in place of the single artwork.
    probe(s).setPdfPreviewData(std::nullopt);
    s.renders().startSingleArtworkPreviewRender(QStringLiteral("art-1"));
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    PdfFacts single = readPdf(*s.pdfPreviewData());
    // One page with art-1 alone, although the document links all three artworks.
    EXPECT_EQ(single.pages, 1);
    EXPECT_TRUE(single.text.contains(QStringLiteral("Work number 1")));
    EXPECT_FALSE(single.text.contains(QStringLiteral("Work number 0")));
}

TEST_F(RealRenders, EachTextDocumentRendersItsPageRenderersPdf)
{
    AppStore& s = *f.store;
    // A format other than the A4 seen in the portfolio test, so the page sizes below show that the
    // chosen option reaches each text document.
    s.setExportOptions(withFormat(s.exportOptions(), PdfFormat::letter));
    // Key and render of a case must name the same section, because the result is cached under that
    // key. The needle is a text that only a drawing with the real content can contain.
    struct Case {
        const char* name;
        std::function<Task<PdfRenderResult>()> render;
        std::function<QString()> key;
        const char* needle;
    };
    const QList<Case> cases{
        {"cv", [&] { return s.renders().renderDocumentPDF(SaveSection::cv); }, [&] { return s.renders().documentRenderKey(SaveSection::cv); },
         "Quiet Rooms"},
        {"bio", [&] { return s.renders().renderDocumentPDF(SaveSection::bio); },
         [&] { return s.renders().documentRenderKey(SaveSection::bio); }, "Biography words"},
        {"statement", [&] { return s.renders().renderDocumentPDF(SaveSection::statement); },
         [&] { return s.renders().documentRenderKey(SaveSection::statement); }, "Statement words"},
        {"project statement", [&] { return s.renders().renderDocumentPDF(SaveSection::projectStatement); },
         [&] { return s.renders().documentRenderKey(SaveSection::projectStatement); }, "Project statement words"},
    };
    // The expected PDFs are drawn from this snapshot and not from the store's services. Nothing
    // may edit the store between here and the loop.
    const StudioSnapshot& snap = s.snapshot();
    const PdfStrings labels{QStringLiteral("en"), QString(), {}};
    // In the same order as the cases, since the loop pairs the two lists by index. Both statements
    // use one page renderer and differ in title label and text.
    const QList<PdfRenderResult> direct{
        renderCvPdf(CvPdfRenderer{PDFStyle::standard(), PdfStrings{QStringLiteral("en"), QStringLiteral("cv"), {}}},
                    PdfFormat::letter, snap.details, snap.cv),
        renderBiographyPdf(PDFStyle::standard(), labels, PdfFormat::letter, snap.biography),
        renderStatementPdf(PDFStyle::standard(), labels, PdfFormat::letter, QStringLiteral("pdf.statement.title"),
                           snap.statement),
        renderStatementPdf(PDFStyle::standard(), labels, PdfFormat::letter,
                           QStringLiteral("pdf.project_statement.title"), snap.projectStatement),
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Goes through the cache as a real request would. Each key is new to this store, so the
        // render does run.
        const PdfRenderResult result = await(s.renders().cachedPdfRender(c.key(), c.render));
        const PdfFacts pdf = readPdf(result.data);
        const PdfFacts expected = readPdf(direct[i].data);
        ASSERT_TRUE(pdf.opened) << c.name;
        EXPECT_EQ(pdf.pages, expected.pages) << c.name;
        EXPECT_EQ(pdf.text, expected.text) << c.name;
        EXPECT_TRUE(pdf.text.contains(QLatin1String(c.needle))) << c.name;
        // US Letter in points: 8.5 * 72 = 612 wide and 11 * 72 = 792 high.
        EXPECT_NEAR(pdf.firstPageSize.width(), 612, 0.01) << c.name;
        EXPECT_NEAR(pdf.firstPageSize.height(), 792, 0.01) << c.name;
    }
}

TEST_F(RealRenders, PreviewPublishesTheRenderersWarnings)
{
    AppStore& s = *f.store;
    // Enough entries to run well past two pages, which is what the warning reports.
    for (int i = 0; i < 200; ++i)
        s.addCvEntry(CVSectionKey::collections, {{QStringLiteral("collectionName"), QStringLiteral("Collection %1").arg(i)}});
    s.renders().startDocumentPreviewRender(SaveSection::cv);
    ASSERT_TRUE(waitUntil([&] { return s.pdfPreviewData().has_value(); }));
    EXPECT_EQ(s.pdfWarnings(), QList<PdfWarning>{PdfWarning::cvLongerThanTwoPages});
    // A lower bound, not an exact number: the warning needs a third page, and how many more there
    // are depends on the layout.
    EXPECT_GE(readPdf(*s.pdfPreviewData()).pages, 3);
}

TEST(PreviewRequests, AbandoningForgetsRendersInFlight)
{
    RenderFixture f(RenderFixture::Time::manual);
    populate(f, 1);
    AppStore& s = *f.store;
    ManualRenderer renderer;
    renderer.install(s);
    s.renders().startDocumentPreviewRender(SaveSection::bio);
    // The number of the preview now running, to compare with the one after abandoning.
    const qint64 request = probe(s.renders()).latestPreviewRequestID();
    // Called directly and not through the application state, so this checks what abandoning does
    // by itself while the application stays active.
    s.renders().abandonPdfRendersOnResignActive();
    // Abandoning takes the next request number. The running preview is then no longer the latest,
    // and its result is refused by the same rule that drops an older preview.
    EXPECT_EQ(probe(s.renders()).latestPreviewRequestID(), request + 1);
    EXPECT_FALSE(s.isPdfRendering());
    EXPECT_TRUE(probe(s.renders()).inFlightPdfRenders().isEmpty());
    // The renderer still holds the request and can finish it, since abandoning forgets a render
    // but does not stop it.
    renderer.finishWith(0, fakeResult("bio"));
    spin(50);
    EXPECT_FALSE(s.pdfPreviewData().has_value());
    // The finished work is kept: a later request for the biography finds it in the cache under the
    // unchanged key.
    EXPECT_EQ(s.renders().cachedPdfRenderResult(s.renders().documentRenderKey(SaveSection::bio))->data, QByteArray("bio"));
}
