// The portfolio export sheet (wide, narrow, rendering, failed, on a later page, with a
// page selection), the section-title panel (cards with a draft, the unsaved-changes alert,
// the highlighted cards, the success banner) and the inspector's text-document section.

#include "Screenshots.h"

#include "store/AppStore.h"
#include "store/RenderService.h"
#include "ui/kit/PanelPieces.h"
#include "ui/portfolio/PortfolioExportSheetView.h"
#include "ui/portfolio/SectionTitles.h"
#include "ui/portfolio/TextDocumentInspectorPreviewSection.h"
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"
#include "workspace/DesktopWorkspaceShell.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>

namespace quorvane {

namespace {

// Runs the event loop in slices of up to 20 ms until `done` holds or `ms` has passed. A timeout
// isn't reported, so the caller goes on either way. A condition that is never true makes this a
// plain pause during which events still run.
void waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// What the pages put up, taken down again by `finish`.
struct Shown {
    std::function<void()> dismissSheet;
    std::function<void()> dismissPanel;
    // The three widget pointers turn null by themselves when their widget is destroyed, so a later
    // page never sees a dangling one.
    QPointer<PortfolioExportSheetView> sheet;
    QPointer<TextDocumentTitleCustomizationSheet> panel;
    QPointer<QWidget> inspector;
    ExportOptions options;
    bool editTitles = false;
    // Renders that a page holds back: the pending task, and the function that would draw its
    // document. `takeDown` draws and resolves them.
    QList<std::pair<Task<PdfRenderResult>, std::function<PdfRenderResult()>>> held;
};
// One state for the whole run, because a page's prepare and finish are separate functions and
// `takeDown` has to find what the page left behind.
Shown& shown()
{
    static Shown s;
    return s;
}

// Must run before a page changes the options or the title flag, since `takeDown` writes these two
// values back. Each call overwrites the last, so a second call after a change would keep the
// changed values.
void remember(AppStore& store)
{
    shown().options = store.exportOptions();
    shown().editTitles = store.isEditTitlesEnabled();
}

// Ends a page of any kind here: whatever the page did not put up is empty or null and is passed
// over. The page must have called `remember`, directly or through `presentSheet`, or the options
// of an earlier page would be written back.
void takeDown(ShotContext& c)
{
    Shown& s = shown();
    if (s.dismissPanel)
        s.dismissPanel();
    if (s.dismissSheet)
        s.dismissSheet();
    s.dismissPanel = s.dismissSheet = nullptr;
    // The frame is a child of the window and would stay over later pages. Deleting a null pointer
    // does nothing, so pages without an inspector pass through here too.
    delete s.inspector;
    // The page's executor goes before the held tasks resolve. Otherwise a render started by one of
    // their completions would be appended to `held` while the loop below walks it.
    c.store.renders().setPdfRenderExecutor(nullptr);
    for (auto& [task, draw] : s.held)
        task.resolve(draw());
    s.held.clear();
    // Comes after the held renders, so documents made for this page are not reused by the next
    // one.
    c.store.renders().clearPdfRenderCache();
    c.store.setExportOptions(s.options);
    c.store.setIsEditTitlesEnabled(s.editTitles);
    // Titles are emptied, not restored from a copy, so the pages count on a project that starts
    // without titles of its own.
    for (const EditableTitleField& field : editableTitleFields(c.store, SaveSection::cv))
        writeTitle(c.store, QString(), field.targets);
    for (const EditableTitleField& field : editableTitleFields(c.store, SaveSection::bio))
        writeTitle(c.store, QString(), field.targets);
    QCoreApplication::processEvents();
}

// The sheet as the window shows it: the window less 16 on every side (or `width` wide).
PortfolioExportSheetView* presentSheet(ShotContext& c, int width = 0, bool waitForDocument = true)
{
    // Saves the store's settings here for the pages that change nothing beforehand. A page that
    // changes them earlier has to keep its own copy, as the selection page does.
    remember(c.store);
    c.root.selectTab(TabKey::works);
    // The callbacks do nothing, because the pages put the sheet up and take it down themselves.
    PortfolioExportSheetView::Callbacks callbacks;
    callbacks.onClose = [] {};
    callbacks.onExport = [] {};
    callbacks.onRequestTitleCustomization = [](SaveSection) {};
    auto* sheet = new PortfolioExportSheetView(c.store, callbacks);
    shown().sheet = sheet;
    shown().dismissSheet = presentInWindowOverlay(&c.root, sheet, 90, [width](QSize offered) {
        // With 1280 x 800 offered, this gives 1248 x 768 at (16, 16). With `width` 840 the sheet
        // keeps the height of 768 and is centred at x = (1280 - 840) / 2 = 220.
        QRect r = QRect(QPoint(0, 0), offered).adjusted(16, 16, -16, -16);
        if (width > 0)
            r = QRect((offered.width() - width) / 2, 16, width, offered.height() - 32);
        return r;
    });
    // Passing false matters where the render is held back: its task resolves only in `takeDown`,
    // so the wait would run its full 30 seconds.
    if (waitForDocument) {
        waitFor([sheet] { return !sheet->isPreviewRendering(); });
        waitFor([] { return false; }, 1500);  // the PDF view draws its page on a thread of its own
    }
    return sheet;
}

// Turns title editing on before the panel is built and doesn't save the old flag, so the caller
// must have run `remember` or `presentSheet` first.
TextDocumentTitleCustomizationSheet* presentPanel(ShotContext& c, SaveSection section, bool showsLanguage)
{
    c.store.setIsEditTitlesEnabled(true);
    TextDocumentTitleCustomizationSheet::Config config;
    config.section = section;
    config.showsExportLanguage = showsLanguage;
    config.onClose = [] {};
    auto* panel = new TextDocumentTitleCustomizationSheet(c.store, config);
    shown().panel = panel;
    shown().dismissPanel = presentInWindowOverlay(&c.root, panel, 100, [](QSize offered) {
        return QRect(QPoint(0, 0), offered).adjusted(16, 16, -16, -16);
    });
    // Lets events already posted for the new panel be handled before the caller types into it.
    QCoreApplication::processEvents();
    return panel;
}

// Finds the editor by object name, so "bio.title" looks for "titleCustomization.field.bio.title".
// An unknown id changes nothing. The text replaces what the editor held and stays a draft until
// `saveField` is called.
void typeInto(TextDocumentTitleCustomizationSheet* panel, const QString& fieldID, const QString& text)
{
    if (auto* editor = panel->findChild<QPlainTextEdit*>(QStringLiteral("titleCustomization.field.") + fieldID))
        editor->setPlainText(text);
}

// The inspector column at the window's right edge, as the workspace places it.
class InspectorFrame final : public QWidget {
public:
    InspectorFrame(AppStore& store, TabKey tab, RootTabView& root, QWidget* window) : QWidget(window)
    {
        // Exactly over the workspace's inspector, so none of it shows beside the frame.
        const std::optional<QRect> inspector = ShellGeometry::compute(root.size(), tab, true).inspector;
        // Without an inspector in the computed layout, the frame takes a strip 320 wide at the
        // right edge: x = 960 in a window 1280 wide. Otherwise the rectangle is moved from the
        // root view's coordinates to the window's.
        const QRect region = inspector ? QRect(root.mapTo(window, inspector->topLeft()), inspector->size())
                                       : QRect(window->width() - 320, 0, 320, window->height());
        auto* section = new TextDocumentInspectorPreviewSection(store, tab, {}, this);
        // Leaves 20 on each side, so a region 320 wide gives a section of 280. The height is
        // fixed, and what reaches below the frame is clipped by it.
        section->setGeometry(20, 20, region.width() - 40, 1000);
        setGeometry(region);
        thumbnail = section->thumbnail();
        // A child added to a window that is already visible stays hidden until it is shown, and
        // raising it puts it above the workspace's own widgets.
        show();
        raise();
    }
    // Kept so the page can wait until the thumbnail has an image.
    TextDocumentInspectorThumbPreview* thumbnail;

protected:
    // Fills the whole frame, since the workspace's inspector lies right behind it and would show
    // through, then draws a one-pixel line down the left edge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppPalette::surface());
        p.fillRect(QRect(0, 0, 1, height()), AppPalette::border());
    }
};

QList<ShotPage> portfolioPages()
{
    QList<ShotPage> pages;
    pages.append({QStringLiteral("portfolio-export-sheet"), [](ShotContext& c) { presentSheet(c); }, {}, takeDown});
    pages.append({QStringLiteral("portfolio-export-sheet-narrow"), [](ShotContext& c) { presentSheet(c, 840); }, {},
                  takeDown});
    pages.append({QStringLiteral("portfolio-export-sheet-page3"),
                  [](ShotContext& c) {
                      PortfolioExportSheetView* sheet = presentSheet(c);
                      // The index counts from zero, so 2 is the third page. The index may change
                      // before the page is drawn, hence the extra pause after the wait.
                      sheet->requestPreviewPage(2);
                      waitFor([sheet] { return sheet->previewPageIndex() == 2; }, 5000);
                      waitFor([] { return false; }, 1500);
                  },
                  {}, takeDown});
    pages.append({QStringLiteral("portfolio-export-sheet-rendering"),
                  [](ShotContext& c) {
                      // The cache is emptied first, so a document finished for an earlier page
                      // can't fill the preview without going through the executor.
                      c.store.renders().clearPdfRenderCache();
                      // Keeps each render pending by storing its draw function instead of calling
                      // it. The page is also marked as loading, so the driver doesn't wait for a
                      // preview that can't arrive.
                      c.store.renders().setPdfRenderExecutor([](const QString&, std::function<PdfRenderResult()> draw) {
                          auto task = Task<PdfRenderResult>::pending();
                          shown().held.append({task, draw});
                          return task;
                      });
                      presentSheet(c, 0, false);
                  },
                  {}, takeDown, true});
    pages.append({QStringLiteral("portfolio-export-sheet-failed"),
                  [](ShotContext& c) {
                      c.store.renders().clearPdfRenderCache();
                      // Answers at once with an empty result and never draws, which puts the sheet
                      // in its failed state. The wait in `presentSheet` can therefore stay on.
                      c.store.renders().setPdfRenderExecutor([](const QString&, std::function<PdfRenderResult()>) {
                          return Task<PdfRenderResult>::ready(PdfRenderResult{});
                      });
                      presentSheet(c);
                  },
                  {}, takeDown});
    pages.append({QStringLiteral("portfolio-export-sheet-selection"),
                  [](ShotContext& c) {
                      // Saved before the changes below. `presentSheet` calls `remember` again and
                      // would store the changed options, so the first values are copied out and
                      // put back after it.
                      remember(c.store);
                      ExportOptions o = c.store.exportOptions();
                      o.includeTableOfContents = true;
                      o.includeProjectStatement = true;
                      o.includeCV = false;
                      o.showBiographyTitle = true;
                      c.store.setExportOptions(o);
                      c.store.setIsEditTitlesEnabled(true);
                      writeTitle(c.store, QStringLiteral("Parcours"),
                                 editableTitleFields(c.store, SaveSection::bio).first().targets);
                      const ExportOptions kept = shown().options;
                      const bool keptFlag = shown().editTitles;
                      presentSheet(c);
                      shown().options = kept;
                      shown().editTitles = keptFlag;
                  },
                  {}, takeDown});

    // The title panel over the sheet: CV cards, one saved (banner), one with a draft.
    pages.append({QStringLiteral("title-panel-cv-banner"),
                  [](ShotContext& c) {
                      presentSheet(c, 0, false);
                      auto* panel = presentPanel(c, SaveSection::cv, false);
                      const QList<EditableTitleField> fields = panel->editableFields();
                      // The first title is saved to bring up the banner and the second is only
                      // typed, so one picture shows both states. With fewer than two fields the
                      // panel is shown as it is.
                      if (fields.size() >= 2) {
                          typeInto(panel, fields[0].id, QStringLiteral("Solo shows"));
                          panel->saveField(fields[0].id);
                          typeInto(panel, fields[1].id, QStringLiteral("Group shows"));
                      }
                  },
                  {}, takeDown});
    pages.append({QStringLiteral("title-panel-unsaved-alert"),
                  [](ShotContext& c) {
                      presentSheet(c, 0, false);
                      auto* panel = presentPanel(c, SaveSection::cv, false);
                      const QList<EditableTitleField> fields = panel->editableFields();
                      if (!fields.isEmpty())
                          typeInto(panel, fields[0].id, QStringLiteral("Solo shows"));
                      // Closing with a draft pending brings up the alert, which the popup function
                      // below then fetches.
                      panel->requestClose();
                  },
                  [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                      // The panel pointer is null once the panel is gone. Without a panel or an
                      // alert there is no popup to paint.
                      QMessageBox* alert = shown().panel ? shown().panel->unsavedChangesAlert() : nullptr;
                      if (!alert)
                          return nullptr;
                      // The size has to be settled before the position is worked out from it. An
                      // alert of 400 x 200 in a window of 1280 x 800 lands at (440, 200).
                      alert->adjustSize();
                      topLeft = QPoint((c.window.width() - alert->width()) / 2, (c.window.height() - alert->height()) / 3);
                      return alert;
                  },
                  [](ShotContext& c) {
                      // The alert is answered with Cancel before `takeDown` removes the panel that
                      // raised it.
                      if (shown().panel && shown().panel->unsavedChangesAlert())
                          shown().panel->unsavedChangesAlert()->done(QMessageBox::Cancel);
                      takeDown(c);
                  }});
    pages.append({QStringLiteral("title-panel-highlighted"),
                  [](ShotContext& c) {
                      presentSheet(c, 0, false);
                      auto* panel = presentPanel(c, SaveSection::cv, false);
                      const QList<EditableTitleField> fields = panel->editableFields();
                      // Types into at most two fields and saves neither, so both count as dirty
                      // when the highlight is asked for.
                      for (int i = 0; i < fields.size() && i < 2; ++i)
                          typeInto(panel, fields[i].id, i == 0 ? QStringLiteral("Solo shows") : QStringLiteral("Group"));
                      panel->highlightDirtyFields();
                  },
                  {}, takeDown});
    pages.append({QStringLiteral("title-panel-bio-language"),
                  [](ShotContext& c) {
                      // No sheet is presented here, so the page has to save the settings itself
                      // before `presentPanel` turns title editing on.
                      remember(c.store);
                      c.root.selectTab(TabKey::bio);
                      auto* panel = presentPanel(c, SaveSection::bio, true);
                      typeInto(panel, QStringLiteral("bio.title"), QStringLiteral("About the artist"));
                  },
                  {}, takeDown});

    for (TabKey tab : {TabKey::bio, TabKey::cv}) {
        pages.append({QStringLiteral("inspector-preview-") + toRaw(tab),
                      [tab](ShotContext& c) {
                          remember(c.store);
                          c.root.selectTab(tab);
                          // Only the CV page gets a title of its own. It is written straight to
                          // the store, because no title panel is open.
                          if (tab == TabKey::cv) {
                              c.store.setIsEditTitlesEnabled(true);
                              const QList<EditableTitleField> fields = editableTitleFields(c.store, SaveSection::cv);
                              if (!fields.isEmpty())
                                  writeTitle(c.store, QStringLiteral("Solo shows"), fields.first().targets);
                          }
                          auto* frame = new InspectorFrame(c.store, tab, c.root, &c.window);
                          // Hands the frame to `takeDown`, which deletes it.
                          shown().inspector = frame;
                          // Waits up to 15 seconds for the thumbnail. If none comes, the page is
                          // shown without it.
                          waitFor([frame] { return !frame->thumbnail->image().isNull(); }, 15000);
                      },
                      {}, takeDown});
    }
    return pages;
}

}  // namespace

// Registers the pages during static initialization. The order 60 puts them ahead of the settings
// pages, which use 90.
QUORVANE_SCREENSHOT_PAGES(60, portfolioPages);

}  // namespace quorvane
