/*
 * Exercises the global menu sheet and the toolbar button that presents it. Most tests build the
 * sheet directly with callbacks that write to a log and count dismissals, then move between panels
 * by clicks or navigate() and compare the store with what was chosen. The last two go through the
 * button, where closing the sheet and the follow-up action are separated by a delay that the tests
 * step through by hand. Rows are found by object name, so renaming a widget breaks these tests.
 */
#include "SettingsTestSupport.h"

#include "platform/NotificationCenter.h"
#include "ui/export/ExportView.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/settings/GlobalMoreMenuSheet.h"
#include "ui/settings/MoreMenuRows.h"

#include <QFile>
#include <QLabel>

namespace quorvane::test {

namespace {

using Panel = GlobalMoreMenuSheet::MenuPanel;

// Fixture for the menu tests. The callbacks capture this and write to log and dismissals, which
// start empty for each test because GoogleTest builds a new fixture object every time.
class MoreMenu : public SettingsFixture {
protected:
    GlobalMoreMenuSheet* menu(bool withDocument = false)
    {
        GlobalMoreMenuSheet::Callbacks callbacks;
        if (withDocument) {
            // The suffix records whether the sheet had already been dismissed when the action ran.
            // With dismissals at 0 an export logs "export-", with 1 it logs "export+", so one
            // string proves both the call and its order.
            callbacks.documentActions = MoreMenuDocumentActions{
                QStringLiteral("menu.pages.bio"), QStringLiteral("menu.preview"), QStringLiteral("menu.export_pdf"),
                QStringLiteral("doc.text"),       QStringLiteral("square.and.arrow.up"),
                [this] { log << QStringLiteral("preview") + (dismissals ? "+" : "-"); },
                [this] { log << QStringLiteral("export") + (dismissals ? "+" : "-"); }};
        }
        callbacks.onRequestPortfolioExportFromMenu = [this] { log << QStringLiteral("portfolio"); };
        callbacks.onRequestProjectImportFromMenu = [this] { log << QStringLiteral("import"); };
        callbacks.dismiss = [this] { ++dismissals; };
        callbacks.showsCloseAction = true;
        // The interface may follow the system, so "system" is offered here. An export needs a
        // definite language, so the list below leaves it out. Both are given unsorted on purpose
        // for the order check of the language panel.
        callbacks.languages = {"system", "fr", "en", "de", "it", "es"};
        callbacks.exportLanguages = {"fr", "en", "de", "it", "es"};
        return show(new GlobalMoreMenuSheet(*store, std::move(callbacks)), QSize(440, 760));
    }
    // The visible rows of the shown panel, top to bottom.
    QStringList rows(GlobalMoreMenuSheet* sheet, const QString& prefix)
    {
        QList<MenuPill*> pills;
        // findChildren also returns pills that are hidden, hence the visibility test. The prefix
        // narrows the result to one panel's rows.
        for (MenuPill* pill : sheet->findChildren<MenuPill*>()) {
            if (pill->isVisible() && pill->objectName().startsWith(prefix))
                pills.append(pill);
        }
        // findChildren follows the object tree, not the screen. Mapping each pill's origin into
        // the sheet gives y values that can be compared even when the pills have different
        // parents.
        std::sort(pills.begin(), pills.end(), [sheet](MenuPill* a, MenuPill* b) {
            return a->mapTo(sheet, QPoint()).y() < b->mapTo(sheet, QPoint()).y();
        });
        QStringList names;
        for (MenuPill* pill : pills)
            names << pill->objectName();
        return names;
    }
    // Entries in the order the callbacks ran, so comparing the whole list also proves that no
    // other action fired.
    QStringList log;
    int dismissals = 0;
};

TEST_F(MoreMenu, RootRowsWithAndWithoutDocumentActions)
{
    // Without document actions the root has six rows, and the list is compared in screen order.
    EXPECT_EQ(rows(menu(), QStringLiteral("moreMenu.")),
              (QStringList{"moreMenu.close", "moreMenu.exportPdf", "moreMenu.language", "moreMenu.editTitles",
                           "moreMenu.project", "moreMenu.portfolio"}));
    widgets.clear();
    GlobalMoreMenuSheet* sheet = menu(true);
    // The same six rows plus the document row.
    EXPECT_EQ(rows(sheet, QStringLiteral("moreMenu.")).size(), 7);
    // Both rows read "Portfolio PDF"; only their symbols (and accessible names) differ.
    const auto shownTitle = [&](const char* row) {
        QStringList texts;
        // Labels without text are skipped, so the result holds just the words a user reads.
        // Comparing it with a one-element list also rules out a second caption in the row.
        for (QLabel* label : find(sheet, QString::fromLatin1(row))->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts;
    };
    EXPECT_EQ(shownTitle("moreMenu.document"), QStringList{"Portfolio PDF"});
    EXPECT_EQ(shownTitle("moreMenu.portfolio"), QStringList{"Portfolio PDF"});
    // Someone using a screen reader cannot tell the rows apart by their symbols, so the names must
    // differ even though the titles match.
    EXPECT_NE(find(sheet, QStringLiteral("moreMenu.document"))->accessibleName(),
              find(sheet, QStringLiteral("moreMenu.portfolio"))->accessibleName());
    click(sheet, QStringLiteral("moreMenu.close"));
    EXPECT_EQ(dismissals, 1);
}

TEST_F(MoreMenu, PanelsOpenFromTheRootAndGoBack)
{
    GlobalMoreMenuSheet* sheet = menu(true);
    const struct {
        const char* row;
        Panel panel;
    } cases[] = {{"moreMenu.language", Panel::language},
                 {"moreMenu.document", Panel::document},
                 {"moreMenu.project", Panel::project},
                 {"moreMenu.portfolio", Panel::portfolio}};
    // Each pass has to end on the root panel, because the next row to click is found there.
    for (const auto& c : cases) {
        click(sheet, QString::fromLatin1(c.row));
        EXPECT_EQ(sheet->panel(), c.panel) << c.row;
        click(sheet, QStringLiteral("moreMenu.back"));
        EXPECT_EQ(sheet->panel(), Panel::root);
    }
    // navigate() opens a panel without a click on its row.
    sheet->navigate(Panel::document);
    EXPECT_EQ(find<QLabel>(sheet, QStringLiteral("panelCard.title"))->text(), QStringLiteral("Biography"));
    click(sheet, QStringLiteral("moreMenu.document.export"));
    EXPECT_EQ(log, QStringList{"export+"});  // dismissed first, then the action
}

TEST_F(MoreMenu, LanguageListSortsSystemByItsNameAndWritesTheOverride)
{
    GlobalMoreMenuSheet* sheet = menu();
    sheet->navigate(Panel::language);
    // Clearing the override first makes the write of "en" a real change, whatever the fixture had
    // stored.
    store->setUiLanguage(std::nullopt);
    store->setUiLanguage(QStringLiteral("en"));
    // Rows are ordered by shown name, not by code or by the order given: Deutsch, English,
    // Español, Français, Italiano, then the system entry, although "system" was passed first.
    EXPECT_EQ(rows(sheet, QStringLiteral("moreMenu.language.")),
              (QStringList{"moreMenu.language.de", "moreMenu.language.en", "moreMenu.language.es",
                           "moreMenu.language.fr", "moreMenu.language.it", "moreMenu.language.system"}));
    EXPECT_TRUE(find<MenuPill>(sheet, QStringLiteral("moreMenu.language.en"))->isChecked());
    // A language without a known name falls back to its code in capitals, so "pt" gives "PT".
    // Known codes match in any case, so "FR" still gives "Français".
    EXPECT_EQ(sheet->languageDisplayName(QStringLiteral("pt")), QStringLiteral("PT"));
    EXPECT_EQ(sheet->languageDisplayName(QStringLiteral("FR")), QStringLiteral("Français"));

    click(sheet, QStringLiteral("moreMenu.language.fr"));
    EXPECT_EQ(store->uiLanguage(), std::optional<QString>(QStringLiteral("fr")));
    // Choosing a language keeps the panel open, and the check mark has to move on the rows already
    // shown.
    EXPECT_EQ(sheet->panel(), Panel::language);
    EXPECT_TRUE(find<MenuPill>(sheet, QStringLiteral("moreMenu.language.fr"))->isChecked());
    EXPECT_FALSE(find<MenuPill>(sheet, QStringLiteral("moreMenu.language.en"))->isChecked());
    click(sheet, QStringLiteral("moreMenu.language.system"));
    // "system" is not stored as a language: choosing it removes the override, so the optional
    // becomes empty.
    EXPECT_FALSE(store->uiLanguage());
    EXPECT_TRUE(find<MenuPill>(sheet, QStringLiteral("moreMenu.language.system"))->isChecked());
}

TEST_F(MoreMenu, ThemePanelMarksAndWritesTheMode)
{
    GlobalMoreMenuSheet* sheet = menu();
    sheet->navigate(Panel::theme);
    // Themes keep a fixed order, unlike the languages, which are sorted by name.
    EXPECT_EQ(rows(sheet, QStringLiteral("moreMenu.theme.")),
              (QStringList{"moreMenu.theme.system", "moreMenu.theme.light", "moreMenu.theme.dark"}));
    // The test sets no mode itself, so it relies on dark being the mode in the fixture's store.
    EXPECT_TRUE(find<MenuPill>(sheet, QStringLiteral("moreMenu.theme.dark"))->isChecked());
    click(sheet, QStringLiteral("moreMenu.theme.light"));
    EXPECT_EQ(store->themeMode(), ThemeMode::light);
    EXPECT_TRUE(find<MenuPill>(sheet, QStringLiteral("moreMenu.theme.light"))->isChecked());
}

TEST_F(MoreMenu, EditTitlesSwitchWritesTheStore)
{
    GlobalMoreMenuSheet* sheet = menu();
    // The first click must turn the switch on and the second off, which requires the setting to
    // start off.
    click(sheet, QStringLiteral("moreMenu.editTitles.switch"));
    EXPECT_TRUE(store->isEditTitlesEnabled());
    click(sheet, QStringLiteral("moreMenu.editTitles.switch"));
    EXPECT_FALSE(store->isEditTitlesEnabled());
}

// One sheet goes through all three endings of an export in turn: cancelled, failed and written.
// Only the last may leave a time behind, so the order matters: after a success the checks for an
// empty time could no longer hold.
TEST_F(MoreMenu, ProjectExportRecordsTheBackupOnlyAfterTheFileIsWritten)
{
    GlobalMoreMenuSheet* sheet = menu();
    sheet->navigate(Panel::project);
    click(sheet, QStringLiteral("moreMenu.project.export"));
    ASSERT_EQ(dialogs.open.size(), 1);
    // Nothing recorded and no success said before the save.
    EXPECT_FALSE(store->lastProjectDataExportAt());
    EXPECT_FALSE(store->errorToast());
    dialogs.answer(std::nullopt);
    EXPECT_FALSE(store->lastProjectDataExportAt());
    // Cancelling is the user's own choice and is not reported, unlike the failed write that
    // follows.
    EXPECT_FALSE(store->errorToast());
    EXPECT_FALSE(persistedReminderState().lastExportAt);

    click(sheet, QStringLiteral("moreMenu.project.export"));
    // The folder "gone" is not created here, so opening the file for writing fails.
    dialogs.answer(env.dir.filePath(QStringLiteral("gone/x.quorvane")));
    ASSERT_TRUE(waitUntil([&] { return hasErrorToast(); }));
    EXPECT_FALSE(store->lastProjectDataExportAt());
    // The row is disabled while an export runs. Without this wait the next click could land on a
    // disabled row and open no dialog.
    ASSERT_TRUE(waitUntil([&] { return find(sheet, QStringLiteral("moreMenu.project.export"))->isEnabled(); }));

    click(sheet, QStringLiteral("moreMenu.project.export"));
    const QString path = env.dir.filePath(QStringLiteral("menu.quorvane"));
    dialogs.answer(path);
    ASSERT_TRUE(waitUntil([&] { return store->lastProjectDataExportAt().has_value(); }));
    EXPECT_TRUE(QFile::exists(path));
    // The recorded instant comes from the fixture's clock, which does not move by itself during
    // the wait, so exact equality is right.
    EXPECT_EQ(store->lastProjectDataExportAt(), std::optional<Instant>(*clock.current));
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("Backup exported successfully."));
    EXPECT_EQ(sheet->panel(), Panel::project);

    click(sheet, QStringLiteral("moreMenu.project.import"));
    // The log holds only this entry although three exports were started before it: the project
    // export is handled by the sheet and the store, not by a callback.
    EXPECT_EQ(log, QStringList{"import"});
    // The flag is set through the probe to imitate a running import. Here only the export row is
    // blocked while the import row stays enabled; the settings page blocks both of its buttons in
    // that state.
    probe(*store).setIsImportingProjectPackage(true);
    EXPECT_FALSE(find(sheet, QStringLiteral("moreMenu.project.export"))->isEnabled());
    EXPECT_TRUE(find(sheet, QStringLiteral("moreMenu.project.import"))->isEnabled());
}

TEST_F(MoreMenu, OrientationIsFixedForAPortfolioAndAPickerForACatalogue)
{
    GlobalMoreMenuSheet* sheet = menu();
    sheet->navigate(Panel::project);
    // The rest of the test relies on the fixture's project being a portfolio, so it stops here if
    // that changes.
    ASSERT_EQ(store->project().kind, ProjectKind::portfolio);
    // The two object names stand for two different widgets, and exactly one of them may exist at a
    // time.
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("moreMenu.project.orientation.fixed")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("moreMenu.project.orientation")), nullptr);

    Project catalogue = store->project();
    catalogue.kind = ProjectKind::catalogue;
    // The sheet is not reopened, so the open panel has to swap the row by itself when the project
    // changes.
    probe(*store).setProject(catalogue);
    // findChild also finds hidden widgets, so the fixed row must have left the sheet's object tree
    // by now, not just be out of sight.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("moreMenu.project.orientation.fixed")), nullptr);
    click(sheet, QStringLiteral("moreMenu.project.orientation.landscape"));
    EXPECT_EQ(store->project().orientation, DocumentOrientation::landscape);
    EXPECT_TRUE(find<QAbstractButton>(sheet, QStringLiteral("moreMenu.project.orientation.landscape"))->isChecked());
}

TEST_F(MoreMenu, PortfolioPanelWritesTheSharedExportOptions)
{
    GlobalMoreMenuSheet* sheet = menu();
    sheet->navigate(Panel::portfolio);
    // The earlier options are kept so that each toggle is compared with its own opposite. The test
    // then holds whatever the defaults are.
    const ExportOptions before = store->exportOptions();
    // These selectors write straight to the store's export options, without a confirming step.
    find<PopoverValueSelector>(sheet, QStringLiteral("globalExport.format"))->choose(QStringLiteral("letter"));
    EXPECT_EQ(store->exportOptions().format, PdfFormat::letter);
    find<ExportLanguagePopoverSelector>(sheet, QStringLiteral("globalExport.language"))->choose(QStringLiteral("de"));
    EXPECT_EQ(store->exportOptions().exportLocale, QStringLiteral("de"));
    for (const char* name : {"globalExport.pages.statement", "globalExport.pages.bio", "globalExport.pages.cv"})
        click(sheet, QString::fromLatin1(name));
    const ExportOptions after = store->exportOptions();
    EXPECT_EQ(after.includeStatement, !before.includeStatement);
    EXPECT_EQ(after.includeBiography, !before.includeBiography);
    EXPECT_EQ(after.includeCV, !before.includeCV);
    // These two were not clicked and must survive the writes to their neighbours, which would fail
    // if the panel saved a freshly built set of options.
    EXPECT_EQ(after.includeProjectStatement, before.includeProjectStatement);
    EXPECT_EQ(after.includeTableOfContents, before.includeTableOfContents);

    click(sheet, QStringLiteral("globalExport.download"));
    // This callback logs no plus or minus sign, so the test proves that both calls happened but
    // not which came first.
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(log, QStringList{"portfolio"});
}

TEST_F(MoreMenu, TheToolbarButtonOpensTheMenuAndAsksForTheImportPickerOnce)
{
    auto* host = show(new QWidget, QSize(1100, 900));
    auto* button = new ExportToolbarButton(*store, std::nullopt, host);
    button->show();
    click(button, QStringLiteral("exportToolbarButton.button"));
    // sheet() is used right after this, so the test stops if nothing was presented.
    ASSERT_TRUE(button->isPresented());
    GlobalMoreMenuSheet* sheet = button->sheet();
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("moreMenu.close")), nullptr);
    // The button was built with nullopt and so has no document to offer: the sheet gets a close
    // row but no document row.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("moreMenu.document")), nullptr);

    // Export PDF opens the export screen over the sheet.
    click(sheet, QStringLiteral("moreMenu.exportPdf"));
    // The export view is looked up below the host, because it is laid over the sheet rather than
    // placed inside it.
    auto* exportView = host->findChild<ExportView*>();
    ASSERT_NE(exportView, nullptr);
    EXPECT_TRUE(exportView->isVisible());
    EXPECT_TRUE(button->isPresented());
    // Qt paints later siblings over earlier ones, so a higher index among the children means
    // further in front. The containers are compared, not the views themselves, and both sides must
    // reach the same grandparent for the numbers to be comparable.
    EXPECT_GT(exportView->parentWidget()->parentWidget()->children().indexOf(exportView->parentWidget()),
              sheet->parentWidget()->parentWidget()->children().indexOf(sheet->parentWidget()));
    exportView->goBack();
    // Lets queued events from closing the export screen run before the menu is used again.
    QCoreApplication::processEvents();

    int posts = 0;
    QObject guard;
    NotificationCenter::defaultCenter().addObserver(notification::requestProjectImportPicker, &guard,
                                                    [&](const QVariant&) { ++posts; });
    sheet->navigate(Panel::project);
    click(sheet, QStringLiteral("moreMenu.project.import"));
    // The sheet closes at once and the picker is requested only after the delay.
    EXPECT_FALSE(button->isPresented());
    // Stepping to one millisecond before the limit and then over it pins the delay exactly: 0
    // posts at delay - 1, 1 post at delay.
    interfaceTime::advance(ExportToolbarButton::importPickerDelayMs - 1);
    EXPECT_EQ(posts, 0);
    interfaceTime::advance(1);
    EXPECT_EQ(posts, 1);
}

TEST_F(MoreMenu, DownloadClosesTheSheetThenOffersThePortfolioNoEarlierThanTheDelay)
{
    auto* host = show(new QWidget, QSize(1100, 900));
    auto* button = new ExportToolbarButton(*store, std::nullopt, host);
    button->present();
    button->sheet()->navigate(Panel::portfolio);
    click(button->sheet(), QStringLiteral("globalExport.download"));
    EXPECT_FALSE(button->isPresented());
    interfaceTime::advance(ExportToolbarButton::portfolioExportDelayMs - 1);
    // One millisecond short of the delay the sheet is gone but no save dialog may be open yet.
    EXPECT_TRUE(dialogs.open.isEmpty());
    interfaceTime::advance(1);
    // The delay is only a lower bound. The dialog may open some time after it, so the test waits
    // instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    // The day is cut out of the package name: in a name like export-2026-03-05.quorvane, mid(7,
    // 10) skips the seven characters of "export-" and takes 2026-03-05. The PDF name must
    // therefore end in -portfolio-2026-03-05.pdf.
    EXPECT_TRUE(dialogs.open.first().suggestedName.endsWith(
        QStringLiteral("-portfolio-") + packageName().mid(7, 10) + ".pdf"))
        << dialogs.open.first().suggestedName.toStdString();
    // Cancels the open dialog so that no request is left unanswered when the fixture goes away.
    dialogs.answer(std::nullopt);
}

}  // namespace

}  // namespace quorvane::test
