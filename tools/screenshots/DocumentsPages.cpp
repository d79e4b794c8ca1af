// The biography and statement tabs (empty, with text, long), the add menu, the reuse
// picker, the long-text help, and the export screen's targets and options.

#include "Screenshots.h"

#include "store/AppStore.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/documents/TextDocumentEditorScreen.h"
#include "ui/documents/TextDocumentViews.h"
#include "ui/export/ExportView.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PanelPieces.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QAbstractButton>
#include <QPointer>

namespace quorvane {

namespace {

// The seeded texts, put back after each page.
struct SeededTexts {
    QString biography, statement, projectStatement;
};
// One copy serves the whole run and is handed out by reference, so the write in rememberSeeded is
// what restoreSeeded later reads. Until that write the three texts are empty.
SeededTexts& seeded()
{
    static SeededTexts texts;
    return texts;
}
// A flag of its own, because the texts can't tell: an empty biography may be a real seed and not a
// sign that nothing was taken yet.
bool g_haveSeeded = false;

// Has to run before a page writes to the store, or the page's own text would be kept as the seed.
// Just the first call copies; later calls return at once, so it does no harm that each text page
// begins with it.
void rememberSeeded(AppStore& store)
{
    if (g_haveSeeded)
        return;
    // The values are matched to the struct by position: biography, statement, project statement. A
    // change in the order of the members has to be made here too, since all three are strings and
    // the compiler would not notice.
    seeded() = {store.snapshot().biography, store.snapshot().statement, store.snapshot().projectStatement};
    g_haveSeeded = true;
}

// The finish of the text pages. It relies on rememberSeeded having run, as it writes whatever is
// kept, even empty texts. The active section was not remembered: it goes back to the artist
// statement whichever one was active before.
void restoreSeeded(ShotContext& c)
{
    c.store.setBiography(seeded().biography);
    c.store.setArtistStatement(seeded().statement);
    c.store.updateProjectStatement(seeded().projectStatement);
    c.store.setActiveStatementSection(SaveSection::statement);
}

// About 300 words: over both thresholds.
QString longText(const QString& seed)
{
    // An empty seed needs this stand-by sentence. Doubling an empty string yields just line
    // breaks, which hold no spaces, so the count below would stay at one and the loop would not
    // end.
    QString text = seed.isEmpty() ? QStringLiteral("Paintings of harbours at dusk.") : seed;
    // Each pass doubles the text. The split is on spaces alone, so the two words around a blank
    // line count as one and n words become 2n - 1: the five of the stand-by sentence go 9, 17, 33,
    // 65, 129, 257, 513. The result can thus be well over 300; a seed that already has 300 is
    // returned unchanged.
    while (text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < 300)
        text += QStringLiteral("\n\n") + text;
    return text;
}

// The underscore in long_ is there because long is a keyword; fillName gives the plain word for
// page names.
enum class Fill { empty, text, long_ };

QString fillName(Fill fill)
{
    switch (fill) {
    case Fill::empty: return QStringLiteral("empty");
    case Fill::text: return QStringLiteral("text");
    case Fill::long_: return QStringLiteral("long");
    }
    // Reached just for a value outside the enum. With no default case above, the compiler can warn
    // when a new enumerator is not handled.
    return {};
}

// The text case hands back the seed itself, so that page shows what the store held at the start.
QString filled(Fill fill, const QString& seed)
{
    switch (fill) {
    case Fill::empty: return QString();
    case Fill::text: return seed;
    case Fill::long_: return longText(seed);
    }
    return {};
}

// Looks for the view by type under the root and doesn't switch tabs, so the caller selects the tab
// first. A tab other than bio is taken as the statement tab. The result is null when the view
// isn't found, which callers test.
TextDocumentEditorScreen* shownScreen(ShotContext& c, TabKey tab)
{
    if (tab == TabKey::bio) {
        auto* bio = c.root.findChild<BioView*>();
        return bio ? bio->screen() : nullptr;
    }
    auto* statement = c.root.findChild<StatementView*>();
    return statement ? statement->screen() : nullptr;
}

// The pointer clears itself when the view is destroyed, so closeExport can still run after the
// screen has gone.
QPointer<ExportView> g_export;

void closeExport()
{
    if (g_export)
        g_export->dismissRequested();
    g_export = nullptr;
}

QList<ShotPage> documentPages()
{
    QList<ShotPage> pages;
    for (Fill fill : {Fill::empty, Fill::text, Fill::long_}) {
        // The lambdas run long after this loop has ended, so they capture the fill by value. With
        // the two statement sections below, each fill gives three pages, for example bio-long,
        // statement-long and project-statement-long.
        pages.append({QStringLiteral("bio-") + fillName(fill),
                      [fill](ShotContext& c) {
                          rememberSeeded(c.store);
                          c.root.selectTab(TabKey::bio);
                          c.store.setBiography(filled(fill, seeded().biography));
                      },
                      {}, restoreSeeded});
        // Both statements live on the same tab; the active section decides which is shown, so it
        // is set along with the text that belongs to it.
        for (SaveSection section : {SaveSection::statement, SaveSection::projectStatement}) {
            const QString stem = section == SaveSection::statement ? QStringLiteral("statement-")
                                                                   : QStringLiteral("project-statement-");
            pages.append({stem + fillName(fill),
                          [fill, section](ShotContext& c) {
                              rememberSeeded(c.store);
                              c.root.selectTab(TabKey::statement);
                              c.store.setActiveStatementSection(section);
                              if (section == SaveSection::statement)
                                  c.store.setArtistStatement(filled(fill, seeded().statement));
                              else
                                  c.store.updateProjectStatement(filled(fill, seeded().projectStatement));
                          },
                          {}, restoreSeeded});
        }
    }

    pages.append({QStringLiteral("bio-long-help"),
                  [](ShotContext& c) {
                      rememberSeeded(c.store);
                      c.root.selectTab(TabKey::bio);
                      c.store.setBiography(longText(seeded().biography));
                  },
                  [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                      TextDocumentEditorScreen* screen = shownScreen(c, TabKey::bio);
                      if (!screen)
                          return nullptr;
                      // The popover is asked for after it has been opened, and may still be null,
                      // in which case the position is left alone.
                      screen->showLongHelp();
                      QWidget* popover = screen->longHelpPopover();
                      // The popover's position is taken as a screen position, while the picture
                      // needs one relative to the window.
                      if (popover)
                          topLeft = c.window.mapFromGlobal(popover->pos());
                      return popover;
                  },
                  [](ShotContext& c) {
                      // The popover is closed before the text under it is put back. Both the
                      // screen and the popover are tested, since the step before may have found
                      // neither.
                      if (TextDocumentEditorScreen* screen = shownScreen(c, TabKey::bio); screen && screen->longHelpPopover())
                          screen->longHelpPopover()->close();
                      restoreSeeded(c);
                  }});

    pages.append({QStringLiteral("bio-add-menu"),
                  [](ShotContext& c) {
                      rememberSeeded(c.store);
                      c.root.selectTab(TabKey::bio);
                      // The biography is emptied first, so the menu is pictured over the tab's
                      // empty state.
                      c.store.setBiography(QString());
                      if (TextDocumentEditorScreen* screen = shownScreen(c, TabKey::bio))
                          screen->requestNewTextDocument();
                  },
                  {},
                  [](ShotContext& c) {
                      // The menu is closed through its own cancel button, so this object name has
                      // to match the one the menu gives that button.
                      if (TextDocumentEditorScreen* screen = shownScreen(c, TabKey::bio); screen && screen->addMenu())
                          screen->addMenu()->findChild<QAbstractButton*>(QStringLiteral("textDocument.addMenu.cancel"))->click();
                      restoreSeeded(c);
                  }});

    // The picker as the artist sees it with texts of earlier projects, one with a long title.
    static std::function<void()> dismissPicker;
    // Held in a variable because it is added twice, once as it is and once through inLanguage for
    // German. Both copies share dismissPicker, so one has to finish before the other is set up.
    const ShotPage pickerPage{QStringLiteral("bio-reuse-picker"),
                  [](ShotContext& c) {
                      c.root.selectTab(TabKey::bio);
                      // The texts are given to the picker directly and the store is left
                      // untouched, which is why the finish has nothing to restore.
                      const QList<ReusableTextAsset> assets = {
                          {QStringLiteral("a1"), QStringLiteral("p1"), QStringLiteral("Harbour Lights"),
                           QStringLiteral("Biography"), QStringLiteral("...")},
                          {QStringLiteral("a2"), QStringLiteral("p2"), QStringLiteral("Salt and Stone (2021)"),
                           QStringLiteral("Biography"), QStringLiteral("...")},
                          {QStringLiteral("a3"), QStringLiteral("p3"), QStringLiteral("Residency application"),
                           QStringLiteral("Short biography for juries"), QStringLiteral("...")},
                          {QStringLiteral("a4"), QStringLiteral("p4"), QStringLiteral("Tidal Archive"),
                           QStringLiteral("Biography for the catalogue of the travelling exhibition Tidal Archive, "
                                          "with the full list of residencies, grants and public collections, the "
                                          "revised paragraph on the early photographic work and the new closing "
                                          "section on the collaborative projects with coastal communities since 2019"),
                           QStringLiteral("...")},
                      };
                      auto* picker = new ReusableTextPickerSheet(
                          c.store, uiText(c.store, QStringLiteral("bio.reuse_picker.title")), assets,
                          uiText(c.store, QStringLiteral("common.cancel")),
                          uiText(c.store, QStringLiteral("bio.reuse_picker.source")));
                      // The returned function takes the picker down again and is kept for the
                      // finish. The placement is left to the picker, which is asked with the size
                      // on offer.
                      dismissPicker = presentInWindowOverlay(&c.root, picker, 60,
                                                             [picker](QSize offered) { return picker->placement(offered); });
                  },
                  {},
                  [](ShotContext&) {
                      if (dismissPicker)
                          dismissPicker();
                      // Cleared after use, so a second finish would not call into a picker that
                      // has been taken down.
                      dismissPicker = nullptr;
                  }};
    pages.append(pickerPage);
    pages.append(inLanguage(pickerPage, QStringLiteral("de")));

    // The export screen over the workspace: the targets, then each kind of options.
    pages.append({QStringLiteral("export-targets"),
                  [](ShotContext& c) {
                      c.root.selectTab(TabKey::works);
                      g_export = ExportView::present(c.store, &c.root);
                  },
                  {}, [](ShotContext&) { closeExport(); }});
    for (ExportTarget target : {ExportTarget::portfolio, ExportTarget::bio}) {
        pages.append({QStringLiteral("export-options-") + toRaw(target),
                      [target](ShotContext& c) {
                          c.root.selectTab(TabKey::works);
                          g_export = ExportView::present(c.store, &c.root);
                          // The target is chosen on the view that present has just returned, so
                          // each options page starts from a newly opened export screen.
                          g_export->selectTarget(target);
                      },
                      {}, [](ShotContext&) { closeExport(); }});
    }
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(40, documentPages);

}  // namespace quorvane
