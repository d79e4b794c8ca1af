/*
 * Feeds generated PDFs to the preview view and to the overlay around it, and checks which page is
 * shown after each change. present() compares the new bytes with those it holds: different bytes
 * are loaded and start at the requested or first page, equal bytes keep the page unless a valid
 * one is requested. Page count and page index are reported by signals after present() has
 * returned, so the tests wait for them. The overlay mirrors those reports in its pageState(),
 * which it resets itself as soon as it is given other data.
 */
#include "KitTestSupport.h"

#include "ui/kit/IconButton.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PdfPreviewView.h"

#include <QLabel>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Mode = PdfPreviewView::DisplayMode;
using Direction = PdfPreviewView::Direction;

// The same length, ends and sampled bytes as `pdf`, one digit of its creation date
// changed: a re-render that the sampled fingerprint cannot tell apart.
QByteArray sameFingerprintOtherBytes(const QByteArray& pdf)
{
    QByteArray other = pdf;
    // The fingerprint samples at multiples of this step. The data must be at least 32 bytes long:
    // with a step of 1 each offset is a multiple, and the loop below would not end.
    const qsizetype step = qMax<qsizetype>(1, pdf.size() / 16);
    // The searched text is 17 characters long, so this is the first digit of the year. The PDF has
    // to hold the entry in plain, uncompressed form.
    qsizetype at = pdf.indexOf("/CreationDate (D:") + 17;
    // Leaves a sampled offset by one byte: with 3200 bytes the step is 200, and 400 becomes 401,
    // the next digit of the year.
    while (at % step == 0)
        ++at;
    // A '1' becomes '2' and anything else '1', so the byte is sure to change. The length stays the
    // same, so the offsets stored inside the PDF still hold and it can be loaded.
    other[at] = other[at] == '1' ? '2' : '1';
    return other;
}

TEST(PdfFingerprint, FeedsTheLengthTheEndsAndSixteenSamples)
{
    const auto fp = &PdfPreviewView::dataFingerprint;
    EXPECT_EQ(fp(QByteArray()), fp(QByteArray()));
    EXPECT_NE(fp(QByteArray()), fp(QByteArray(1, 'a')));
    // A literal's static storage against a heap copy: the result depends on the bytes, not on
    // where they lie.
    EXPECT_EQ(fp(QByteArrayLiteral("ab")), fp(QByteArray("ab", 2)));
    EXPECT_NE(fp(QByteArrayLiteral("ab")), fp(QByteArrayLiteral("ac")));
    // 3 to 16 bytes: every byte counts.
    EXPECT_NE(fp(QByteArrayLiteral("abcdefgh")), fp(QByteArrayLiteral("abcdXfgh")));
    // 17 and more: only offsets 0, n/16, 2n/16 ... and the last byte.
    QByteArray big(1600, 'a');
    QByteArray unsampled = big;
    unsampled[150] = 'b';  // not a multiple of 100
    QByteArray sampled = big;
    sampled[300] = 'b';
    EXPECT_EQ(fp(big), fp(unsampled));
    EXPECT_NE(fp(big), fp(sampled));
    // 1601 bytes still give a step of 100, and each byte is an 'a', so only the length tells these
    // two apart.
    EXPECT_NE(fp(big), fp(big + 'a'));
}

// Shows a view with default options at a fixed size. The view is a member and thus built before
// SetUp() runs; it is only sized and shown after the base class has set up.
class PdfPreviewViewTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        view.resize(600, 800);
        view.show();
    }
    PdfPreviewView view;
};

TEST_F(PdfPreviewViewTest, NewBytesLoadAndReportThePageCountAndTheRequestedPage)
{
    QSignalSpy counts(&view, &PdfPreviewView::pageCountChanged);
    QSignalSpy pages(&view, &PdfPreviewView::currentPageIndexChanged);
    view.present(pagesPdf(3), 7);
    EXPECT_EQ(counts.count(), 0);  // never during the update
    // The two reports come separately, so both are awaited; exactly one page count is expected for
    // one document.
    ASSERT_TRUE(waitUntil([&] { return counts.count() == 1 && !pages.isEmpty(); }));
    EXPECT_EQ(counts.first().first().toInt(), 3);
    EXPECT_EQ(view.currentPageIndex(), 2);  // 7 clamped to the last page
    EXPECT_EQ(pages.last().first().toInt(), 2);

    // The view stood on index 2, which also exists in the new document, so the 0 below shows that
    // a new document does not inherit the page.
    view.present(pagesPdf(5));  // no request: the first page
    EXPECT_EQ(view.documentPageCount(), 5);
    EXPECT_EQ(view.currentPageIndex(), 0);
}

TEST_F(PdfPreviewViewTest, EqualBytesKeepThePageAndOnlyAValidRequestMovesIt)
{
    const QByteArray pdf = pagesPdf(4);
    view.present(pdf);
    // loadCount() tells whether the bytes were parsed again, which cannot be seen from the page
    // shown.
    const int loads = view.loadCount();
    view.pdfView()->pageNavigator()->jump(2, {}, 0);  // the user turned pages
    view.present(QByteArray(pdf.constData(), pdf.size()));  // a new buffer, equal bytes
    EXPECT_EQ(view.loadCount(), loads);
    EXPECT_EQ(view.currentPageIndex(), 2);

    QSignalSpy pages(&view, &PdfPreviewView::currentPageIndexChanged);
    // The document has pages 0 to 3. For bytes already shown, a request outside that range is
    // ignored and not clamped, unlike the 7 for a new document in the test above.
    view.present(pdf, 9);
    view.present(pdf, -1);
    EXPECT_EQ(view.currentPageIndex(), 2);
    view.present(pdf, 1);
    EXPECT_EQ(view.currentPageIndex(), 1);
    ASSERT_TRUE(waitUntil([&] { return !pages.isEmpty(); }));
    EXPECT_EQ(pages.last().first().toInt(), 1);
    EXPECT_EQ(view.loadCount(), loads);
}

TEST_F(PdfPreviewViewTest, ChangedBytesReloadEvenWhenTheSampledFingerprintMatches)
{
    const QByteArray pdf = pagesPdf(3);
    const QByteArray rerender = sameFingerprintOtherBytes(pdf);
    // Makes sure that the helper did its work; with differing fingerprints the reload below would
    // prove nothing about the comparison of the bytes.
    ASSERT_EQ(PdfPreviewView::dataFingerprint(pdf), PdfPreviewView::dataFingerprint(rerender));
    ASSERT_NE(pdf, rerender);
    view.present(pdf);
    view.pdfView()->pageNavigator()->jump(2, {}, 0);
    const int loads = view.loadCount();
    view.present(rerender);
    // Exactly one more load, and back from index 2 to the first page: the full bytes decide, not
    // the fingerprint.
    EXPECT_EQ(view.loadCount(), loads + 1);
    EXPECT_EQ(view.currentPageIndex(), 0);
    EXPECT_TRUE(view.hasDocument());
}

TEST_F(PdfPreviewViewTest, UnreadableBytesShowNothingAndReportNothing)
{
    QSignalSpy counts(&view, &PdfPreviewView::pageCountChanged);
    QSignalSpy pages(&view, &PdfPreviewView::currentPageIndexChanged);
    view.present(QByteArrayLiteral("not a pdf at all"), 0);
    view.present(QByteArray());
    // Reports arrive after present() returns, so the event loop has to run for a while before
    // counts of 0 mean anything.
    spin(50);
    EXPECT_FALSE(view.hasDocument());
    EXPECT_EQ(counts.count(), 0);
    EXPECT_EQ(pages.count(), 0);
    const int loads = view.loadCount();
    // Empty data equals the empty data presented last and is treated like other equal bytes.
    view.present(QByteArray());  // not parsed again
    EXPECT_EQ(view.loadCount(), loads);
}

TEST_F(PdfPreviewViewTest, ZoomStepScalesTheFittedPageOncePerDocument)
{
    PdfPreviewView::Options options;
    options.zoomOutFactor = 0.9;
    options.displayDirection = Direction::horizontal;
    PdfPreviewView stepped(options);
    stepped.resize(600, 800);
    stepped.show();
    stepped.present(samplePortfolioPdf());
    // The reduced size is a zoom factor of its own, so the view leaves its fitting mode. That
    // happens after present() returns and is waited for.
    ASSERT_TRUE(waitUntil([&] { return stepped.pdfView()->zoomMode() == QPdfView::ZoomMode::Custom; }));
    const double first = stepped.pdfView()->zoomFactor();
    // Loose bounds, because the exact factor also depends on the screen's resolution and the
    // margins around the page.
    EXPECT_GT(first, 0.1);
    EXPECT_LT(first, 1.0);  // an A4 page fitted into 600 by 800, then 90 percent
    EXPECT_EQ(stepped.pdfView()->pageMode(), QPdfView::PageMode::SinglePage);

    // No step from 0.999 up: the page fits the width of the continuous column.
    view.present(samplePortfolioPdf());
    spin(20);
    // The fixture's view uses default options, so it stays in a fitting mode and shows the pages
    // in one column.
    EXPECT_EQ(view.pdfView()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_EQ(view.pdfView()->pageMode(), QPdfView::PageMode::MultiPage);
}

TEST_F(PdfPreviewViewTest, PagesTurnWithTheKeysWhereOneIsShownAtATime)
{
    PdfPreviewView::Options options;
    options.displayDirection = Direction::horizontal;
    PdfPreviewView paged(options);
    paged.resize(500, 700);
    paged.show();
    paged.present(pagesPdf(3));
    // The keys go to the inner QPdfView, not to the widget around it. The page is read at once, so
    // loading and turning both have to be finished when the calls return.
    QTest::keyClick(paged.pdfView(), Qt::Key_Right);
    EXPECT_EQ(paged.currentPageIndex(), 1);
    QTest::keyClick(paged.pdfView(), Qt::Key_End);
    EXPECT_EQ(paged.currentPageIndex(), 2);
    // Right on the last page stays there and does not wrap round to the first.
    QTest::keyClick(paged.pdfView(), Qt::Key_Right);
    EXPECT_EQ(paged.currentPageIndex(), 2);
    QTest::keyClick(paged.pdfView(), Qt::Key_Left);
    EXPECT_EQ(paged.currentPageIndex(), 1);
}

// Provides an active top-level window as the overlay's parent, which the Escape test needs. If
// activation fails, the fatal assertion in SetUp() keeps the test body from running.
class PdfPreviewOverlayTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        window.resize(1200, 900);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

TEST_F(PdfPreviewOverlayTest, CardGeometry)
{
    // 16 off each side would leave 268 by 168, less than the minimum of 320, so the card is 320 by
    // 320 and centred: (300 - 320) / 2 = -10 and (200 - 320) / 2 = -60.
    EXPECT_EQ(PdfPreviewOverlay::cardRect(QSize(300, 200)), QRect(-10, -60, 320, 320));
    // Large enough for the margins to decide: 1200 - 32 = 1168 and 900 - 32 = 868.
    EXPECT_EQ(PdfPreviewOverlay::cardRect(QSize(1200, 900)), QRect(16, 16, 1168, 868));
}

TEST_F(PdfPreviewOverlayTest, PlaceholderWhileRenderingThenTheFirstPageOfEachNewDocument)
{
    PdfPreviewOverlay overlay(*store, &window);
    overlay.setTitle(QStringLiteral("Portfolio"));
    overlay.setRendering(true);
    overlay.show();
    EXPECT_EQ(overlay.geometry(), window.rect());
    EXPECT_TRUE(overlay.isShowingPlaceholder());
    EXPECT_EQ(overlay.findChild<QWidget*>(QStringLiteral("pdfPreview.loading"))->accessibleName(),
              QStringLiteral("Rendering preview..."));
    EXPECT_EQ(overlay.pageState().requestedPageIndex, 0);
    // Without a document the fingerprint is 0 and the first page is already requested, ready for
    // the data to come.
    EXPECT_EQ(overlay.pageState().pdfDataFingerprint, 0);

    const QByteArray portfolio = samplePortfolioPdf();
    overlay.setPdfData(portfolio);
    overlay.setRendering(false);
    EXPECT_FALSE(overlay.isShowingPlaceholder());
    // The fingerprint and the end of the placeholder are there at once, but the page count only
    // follows with the view's report.
    ASSERT_TRUE(waitUntil([&] { return overlay.pageState().pageCount > 3; }));
    EXPECT_EQ(overlay.pageState().pdfDataFingerprint, PdfPreviewView::dataFingerprint(portfolio));
    EXPECT_EQ(overlay.preview()->currentPageIndex(), 0);

    // The user turns to page 3: the request is cleared and equal bytes keep the page.
    overlay.preview()->pdfView()->pageNavigator()->jump(2, {}, 0);
    ASSERT_TRUE(waitUntil([&] { return overlay.pageState().currentPageIndex == 2; }));
    EXPECT_FALSE(overlay.pageState().requestedPageIndex.has_value());
    overlay.setPdfData(QByteArray(portfolio.constData(), portfolio.size()));
    EXPECT_EQ(overlay.preview()->currentPageIndex(), 2);

    // New bytes: back to the first page.
    overlay.setPdfData(pagesPdf(2));
    // Checked without waiting: the overlay resets its state itself when the bytes change. Index 2
    // would not even exist in the new document of two pages.
    EXPECT_EQ(overlay.pageState().currentPageIndex, 0);
    EXPECT_EQ(overlay.pageState().requestedPageIndex, 0);
    EXPECT_EQ(overlay.preview()->currentPageIndex(), 0);
    ASSERT_TRUE(waitUntil([&] { return overlay.pageState().pageCount == 2; }));

    // Withdrawn while the presenter renders again.
    overlay.setPdfData(std::nullopt);
    EXPECT_TRUE(overlay.isShowingPlaceholder());
    EXPECT_EQ(overlay.pageState().pdfDataFingerprint, 0);
    EXPECT_EQ(overlay.pageState().pageCount, 0);
}

TEST_F(PdfPreviewOverlayTest, ARerenderWithTheSameFingerprintStillResetsThePage)
{
    const QByteArray pdf = pagesPdf(3);
    PdfPreviewOverlay overlay(*store, &window);
    overlay.setPdfData(pdf);
    overlay.show();
    overlay.preview()->pdfView()->pageNavigator()->jump(2, {}, 0);
    ASSERT_TRUE(waitUntil([&] { return overlay.pageState().currentPageIndex == 2; }));
    // Only a comparison of the whole bytes can notice this change. A reset keyed on the
    // fingerprint would leave the state at index 2.
    overlay.setPdfData(sameFingerprintOtherBytes(pdf));
    EXPECT_EQ(overlay.pageState().currentPageIndex, 0);
    EXPECT_EQ(overlay.pageState().requestedPageIndex, 0);
    EXPECT_EQ(overlay.preview()->currentPageIndex(), 0);
}

// The window minimised and restored (hidden and shown again) is no new presentation: the
// preview stays on the page it was turned to.
TEST_F(PdfPreviewOverlayTest, AWindowHiddenAndShownAgainKeepsThePage)
{
    PdfPreviewOverlay overlay(*store, &window);
    overlay.setPdfData(pagesPdf(3));
    overlay.show();
    overlay.preview()->pdfView()->pageNavigator()->jump(2, {}, 0);
    ASSERT_TRUE(waitUntil([&] { return overlay.pageState().currentPageIndex == 2; }));
    // The overlay is a child, so it is hidden and shown along with the window, without a call to
    // its own show().
    window.hide();
    window.showMinimized();
    window.showNormal();
    ASSERT_TRUE(overlay.isVisible());
    // Lets posted reports arrive first, so that a late jump back to the first page would be caught
    // too.
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay.pageState().currentPageIndex, 2);
    EXPECT_EQ(overlay.preview()->currentPageIndex(), 2);
}

TEST_F(PdfPreviewOverlayTest, CloseButtonAndEscapeAskThePresenterAndTheBackdropDoesNothing)
{
    PdfPreviewOverlay overlay(*store, &window);
    // 42 characters six times over, 252 in all, far too wide for the card's 1168 pixels.
    overlay.setTitle(QStringLiteral("A very long title for the preview overlay ").repeated(6));
    overlay.show();
    QCoreApplication::processEvents();  // the card's layout
    QSignalSpy closes(&overlay, &PdfPreviewOverlay::closeRequested);
    // The card starts at (16, 16), so (5, 5) hits the backdrop.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closes.count(), 0);
    QTest::mouseClick(overlay.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(overlay.closeButton()->accessibleName(), QStringLiteral("Close"));
    // Sent to the window and not to the overlay: Escape has to work without the overlay itself
    // being the target of the key.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closes.count(), 2);
    // The title stays on one line, cut short, centred over the card.
    EXPECT_TRUE(overlay.titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(overlay.titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(overlay.isVisible());  // it never closes itself
}

}  // namespace
