/*
 * Tests the settings sheet as a tab and as a closable panel, from language and appearance to
 * back-up, restore, reminders, contact and layout. Actions start with a click, wait on timers that
 * the tests advance by hand, and then reach a dialog, a callback or a notification. Back-ups are
 * written asynchronously, so results are awaited and then compared in the store and in the
 * persisted state. Later tests also measure painted pixels and label geometry, and the last covers
 * the package file name alone.
 */
#include "SettingsTestSupport.h"
#include "store/PackageImports.h"

#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsTexts.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>

namespace quorvane::test {

namespace {

class SettingsPage : public SettingsFixture {
protected:
    // Default callbacks give the tab form, without a close button. Passing showsCloseAction gives
    // the panel form.
    GlobalMenuDesktopSheet* page(GlobalMenuDesktopSheet::Callbacks callbacks = {})
    {
        return show(new GlobalMenuDesktopSheet(*store, std::move(callbacks)));
    }
    // The back-up button after its 0.12 s wait.
    void backUp(GlobalMenuDesktopSheet* sheet)
    {
        // The button is busy from the click on, while the dialog must not open before the wait is
        // over. A dialog is pending when this returns, and the caller has to answer it.
        click(sheet, QStringLiteral("settings.exportData"));
        EXPECT_TRUE(sheet->isExportingProjectData());
        EXPECT_TRUE(dialogs.open.isEmpty());
        interfaceTime::advance(GlobalMenuDesktopSheet::actionDelayMs);
    }
    // Only builds a path and creates nothing, so a name with a folder in it points to a place that
    // cannot be written until someone makes that folder.
    QString target(const QString& name) const { return env.dir.filePath(name); }
};

TEST_F(SettingsPage, TheTabHasTitleAndNoCloseThePanelClosesByButtonAndEscape)
{
    GlobalMenuDesktopSheet* tab = page();
    EXPECT_EQ(tab->findChild<QWidget*>(QStringLiteral("settings.close")), nullptr);
    EXPECT_EQ(find<QLabel>(tab, QStringLiteral("settings.title"))->text(), QStringLiteral("Settings"));
    EXPECT_EQ(find(tab, QStringLiteral("screen.settings"))->accessibleName(), QStringLiteral("Settings"));
    // Escape is sent to a button inside the sheet, so it has to travel up from the focused
    // control. A tab must ignore it.
    QTest::keyClick(find(tab, QStringLiteral("settings.exportData")), Qt::Key_Escape);
    EXPECT_TRUE(tab->isVisible());

    int closes = 0;
    GlobalMenuDesktopSheet* panel = page({.showsCloseAction = true, .onClose = [&] { ++closes; }});
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("settings.title")), nullptr);
    click(panel, QStringLiteral("settings.close"));
    QTest::keyClick(find(panel, QStringLiteral("settings.exportData")), Qt::Key_Escape);
    // One close from the button and one from Escape. The handler only counts, so the panel is
    // still there for the second.
    EXPECT_EQ(closes, 2);

    // Without its own close handler the panel asks its presenter.
    GlobalMenuDesktopSheet* bare = page({.showsCloseAction = true});
    int dismissals = 0;
    // With no onClose given, the close button must emit this signal instead.
    QObject::connect(bare, &GlobalMenuDesktopSheet::dismissRequested, [&] { ++dismissals; });
    click(bare, QStringLiteral("settings.close"));
    EXPECT_EQ(dismissals, 1);
}

TEST_F(SettingsPage, CardsAndRowsFollowTheInterfaceLanguageAtOnce)
{
    GlobalMenuDesktopSheet* sheet = page();
    auto* personalization = find<SettingsSectionCard>(sheet, QStringLiteral("settings.section.personalization"));
    EXPECT_EQ(personalization->titleLabel()->text(), QStringLiteral("Personalization"));
    auto* language = find<ExportLanguagePopoverSelector>(sheet, QStringLiteral("settings.interfaceLanguage"));
    EXPECT_EQ(language->text(), QStringLiteral("English"));
    language->choose(QStringLiteral("de"));
    EXPECT_EQ(store->uiLanguage(), std::optional<QString>(QStringLiteral("de")));
    EXPECT_EQ(language->text(), QStringLiteral("Deutsch"));
    // The first check compares with the looked-up German text. The second makes sure that this
    // text is not merely the English one, which an untranslated key could also satisfy.
    EXPECT_EQ(find<QLabel>(sheet, QStringLiteral("settings.title"))->text(), uiText(*store, "settings.desktop.title"));
    EXPECT_NE(find<QLabel>(sheet, QStringLiteral("settings.title"))->text(), QStringLiteral("Settings"));
    EXPECT_EQ(find<PopoverActionSelector>(sheet, QStringLiteral("settings.contact"))->text(),
              uiText(*store, "settings.desktop.contact.choose"));
    // Names and order of the languages stay the same in every interface language.
    QStringList shown;
    // Every language is shown by its own name, so the list reads the same after the switch to
    // German, and the sorted order of the codes stays the same with it.
    for (const QVariant& code : QVariantList{"de", "en", "es", "fr", "it"})
        shown << language->shownName(code);
    EXPECT_EQ(shown, (QStringList{"Deutsch", "English", "Español", "Français", "Italiano"}));
    EXPECT_EQ(sortedByLanguageDisplayName(*store, settingsUILanguages), (QStringList{"de", "en", "es", "fr", "it"}));
}

TEST_F(SettingsPage, SelectedInterfaceLanguageFollowsTheOverrideCaseBlindElseEnglish)
{
    GlobalMenuDesktopSheet* sheet = page();
    // How a stored override maps to an offered language: "FR" matches "fr" in any case, "es-MX"
    // drops its region and gives "es", and "pt" is not offered and so falls back to "en".
    const struct {
        std::optional<QString> stored;
        QString shown;
    } cases[] = {{QStringLiteral("FR"), "fr"}, {QStringLiteral("pt"), "en"}, {QStringLiteral("it"), "it"},
                 {QStringLiteral("es-MX"), "es"}};
    for (const auto& c : cases) {
        store->setUiLanguage(c.stored);
        EXPECT_EQ(sheet->selectedInterfaceLanguage(), c.shown) << c.stored->toStdString();
    }
}

TEST_F(SettingsPage, AppearanceButtonsSelectTheStoredModeAndSystemSelectsNone)
{
    GlobalMenuDesktopSheet* sheet = page();
    auto* dark = find<QAbstractButton>(sheet, QStringLiteral("settings.appearance.dark"));
    auto* light = find<QAbstractButton>(sheet, QStringLiteral("settings.appearance.light"));
    // The test relies on dark being the mode already in the store.
    EXPECT_TRUE(dark->isChecked());
    // The buttons show the raw mode word in lower case, not a translated caption.
    EXPECT_EQ(dark->text(), QStringLiteral("dark"));
    click(sheet, QStringLiteral("settings.appearance.light"));
    EXPECT_EQ(store->themeMode(), ThemeMode::light);
    EXPECT_TRUE(light->isChecked());
    EXPECT_FALSE(dark->isChecked());
    // Read back from the saved defaults, so a change that only reached the store in memory would
    // not pass.
    EXPECT_EQ(persistedDefaults()->stringValue(QStringLiteral("quorvane.themeMode")), std::optional<QString>("light"));
    store->setThemeMode(ThemeMode::system);
    // System has no button of its own on this page, so the one that was checked must be released
    // and none may take its place.
    EXPECT_FALSE(light->isChecked());
    EXPECT_FALSE(dark->isChecked());
    // The raw words in every language.
    store->setUiLanguage(QStringLiteral("fr"));
    EXPECT_EQ(light->text(), QStringLiteral("light"));
}

TEST_F(SettingsPage, BackUpWritesAPackageThatRestoresTheProjectInAnEmptyStore)
{
    GlobalMenuDesktopSheet* sheet = page();
    backUp(sheet);
    ASSERT_EQ(dialogs.open.size(), 1);
    // The name is proposed by the app, while the place is chosen in the dialog. Nothing is
    // recorded at this point.
    EXPECT_EQ(dialogs.open.first().suggestedName, packageName());
    EXPECT_TRUE(sheet->showProjectDataExporter());
    EXPECT_FALSE(find(sheet, QStringLiteral("settings.exportData"))->isEnabled());
    EXPECT_FALSE(store->lastProjectDataExportAt());

    // The clock moves while the dialog is open. The recorded time must then be the later one,
    // which shows that it is not taken from the click.
    clock.advance(60);
    const QString path = target(QStringLiteral("backup.quorvane"));
    dialogs.answer(path);
    // Streamed off the interface thread: still busy, nothing recorded, until written.
    EXPECT_TRUE(sheet->isExportingProjectData());
    EXPECT_FALSE(store->lastProjectDataExportAt());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isExportingProjectData(); }));
    EXPECT_EQ(store->lastProjectDataExportAt(), std::optional<Instant>(*clock.current));
    EXPECT_EQ(persistedReminderState().lastExportAt, std::optional<Instant>(*clock.current));
    // A finished backup also restarts the count of changes that the reminders depend on.
    EXPECT_EQ(persistedReminderState().changesSinceLastExport, 0);
    EXPECT_FALSE(sheet->isExportingProjectData());
    EXPECT_TRUE(find(sheet, QStringLiteral("settings.exportData"))->isEnabled());
    EXPECT_TRUE(sheet->isVisible());  // the tab stays
    EXPECT_TRUE(sheet->exportCaption().contains(QStringLiteral("Last backup on")));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A second environment with its own store, so whatever it contains after the import can only
    // have come from the file.
    StoreEnvironment other;
    auto fresh = other.makeStore();
    const Task<bool> road = fresh->imports().importProjectPackage(file.readAll());
    ASSERT_TRUE(waitUntil([&] { return road.isFinished(); }));
    // A task that ends without a value counts as a failed import.
    ASSERT_TRUE(road.result().value_or(false));
    EXPECT_EQ(fresh->project().projectName, QStringLiteral("Alpha"));
    EXPECT_EQ(fresh->snapshot().biography, QStringLiteral("Born by the sea."));
}

TEST_F(SettingsPage, CancelledOrUnwritableBackUpRecordsNothing)
{
    GlobalMenuDesktopSheet* sheet = page();
    backUp(sheet);
    dialogs.answer(std::nullopt);
    EXPECT_FALSE(store->lastProjectDataExportAt());
    // A cancelled dialog must not produce a message, in contrast to the unwritable path below.
    EXPECT_FALSE(store->errorToast());
    EXPECT_TRUE(find(sheet, QStringLiteral("settings.exportData"))->isEnabled());

    backUp(sheet);
    // The folder is never created, so the file cannot be opened for writing.
    dialogs.answer(target(QStringLiteral("missing-folder/backup.quorvane")));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isExportingProjectData(); }));
    EXPECT_FALSE(store->lastProjectDataExportAt());
    EXPECT_FALSE(persistedReminderState().lastExportAt);
    EXPECT_TRUE(hasErrorToast());
    EXPECT_TRUE(find(sheet, QStringLiteral("settings.exportData"))->isEnabled());

    // A package that fails while it is written (an image gone) leaves the earlier backup
    // at that place as it was, and the project too.
    const QString earlier = target(QStringLiteral("earlier.quorvane"));
    {
        // The inner scope closes the file and flushes it to disk before the export is pointed at
        // the same path.
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier backup");
    }
    probe(*store).publishSnapshot([](StudioSnapshot& s) {  // a picture whose file is gone
        Artwork lost;
        lost.id = QStringLiteral("lost");
        lost.imagePath = QStringLiteral("/nowhere/lost_orig.jpg");
        s.artworks.images.append(lost);
    });
    // Taken after the lost picture was added, so the later comparison shows only what the export
    // itself changed.
    const StudioSnapshot snapshotBefore = store->snapshot();
    // The failure above left a toast. Without clearing it, the check below would pass even if this
    // export reported nothing.
    store->setErrorToast(std::nullopt);
    backUp(sheet);
    dialogs.answer(earlier);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isExportingProjectData(); }));
    EXPECT_TRUE(hasErrorToast());
    EXPECT_FALSE(store->lastProjectDataExportAt());
    EXPECT_EQ(store->snapshot(), snapshotBefore);
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old bytes must be intact, which would not hold if the export truncated the target before
    // the package was complete.
    EXPECT_EQ(file.readAll(), QByteArray("the earlier backup"));
    // Hidden files are listed too, so a half-written file left beside the target under a name
    // starting with "earlier" would show up here.
    EXPECT_EQ(QDir(env.dir.path()).entryList({QStringLiteral("earlier*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("earlier.quorvane")});
}

TEST_F(SettingsPage, APanelWithASuccessfulBackUpCloses)
{
    int closes = 0;
    GlobalMenuDesktopSheet* sheet = page({.showsCloseAction = true, .onClose = [&] { ++closes; }});
    backUp(sheet);
    dialogs.answer(std::nullopt);
    // Cancelling leaves the panel open, so the user can try again from the same place.
    EXPECT_EQ(closes, 0);
    backUp(sheet);
    dialogs.answer(target(QStringLiteral("b.quorvane")));
    EXPECT_EQ(closes, 0);  // open, its spinner turning, while the package is written
    // The close arrives only once the package is written. By then the export time must be set as
    // well.
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_TRUE(store->lastProjectDataExportAt());
}

TEST_F(SettingsPage, PanelCallbackReceivesTheImportRequest)
{
    int imports = 0;
    GlobalMenuDesktopSheet* sheet =
        page({.showsCloseAction = true, .onClose = [] {}, .onRequestImportData = [&] { ++imports; }});
    int posts = 0;
    QObject guard;
    NotificationCenter::defaultCenter().addObserver(notification::requestProjectImportPicker, &guard,
                                                    [&](const QVariant&) { ++posts; });
    click(sheet, QStringLiteral("settings.importData"));
    EXPECT_TRUE(sheet->isImportingProjectData());
    // Both waits are advanced in one step: the first belongs to the button, the second to the
    // request for the picker.
    interfaceTime::advance(GlobalMenuDesktopSheet::actionDelayMs + GlobalMenuDesktopSheet::importPickerDelayMs);
    EXPECT_EQ(imports, 1);
    // A panel with its own import callback uses that instead of the notification, otherwise the
    // picker would be asked for twice.
    EXPECT_EQ(posts, 0);
}

TEST_F(SettingsPage, TabRestorePostsTheImportPickerOnceAfterBothWaits)
{
    GlobalMenuDesktopSheet* sheet = page();
    int posts = 0;
    QObject guard;
    NotificationCenter::defaultCenter().addObserver(notification::requestProjectImportPicker, &guard,
                                                    [&](const QVariant&) { ++posts; });
    click(sheet, QStringLiteral("settings.importData"));
    EXPECT_FALSE(find(sheet, QStringLiteral("settings.importData"))->isEnabled());
    // The button is disabled only for the first wait. It is usable again while the second one is
    // still running.
    interfaceTime::advance(GlobalMenuDesktopSheet::actionDelayMs);
    EXPECT_TRUE(find(sheet, QStringLiteral("settings.importData"))->isEnabled());
    // One millisecond before the end there must be no post, and the last millisecond brings
    // exactly one.
    interfaceTime::advance(GlobalMenuDesktopSheet::importPickerDelayMs - 1);
    EXPECT_EQ(posts, 0);
    interfaceTime::advance(1);
    EXPECT_EQ(posts, 1);

    // While the store imports, back up and restore wait; delete does not.
    probe(*store).setIsImportingProjectPackage(true);
    // The probe sets the import flag directly, and the open page has to react without being
    // rebuilt.
    EXPECT_FALSE(find(sheet, QStringLiteral("settings.exportData"))->isEnabled());
    EXPECT_FALSE(find(sheet, QStringLiteral("settings.importData"))->isEnabled());
    EXPECT_TRUE(find(sheet, QStringLiteral("settings.deleteData"))->isEnabled());
}

TEST_F(SettingsPage, DeleteAsksTheHostAndCaptionsShowTheLastTimes)
{
    int deletes = 0;
    // The page deletes nothing in this test. It passes the request to its host, which is the
    // counter here.
    GlobalMenuDesktopSheet* sheet = page({.onRequestDeleteData = [&] { ++deletes; }});
    click(sheet, QStringLiteral("settings.deleteData"));
    EXPECT_EQ(deletes, 1);

    // Before any import the caption is just this sentence. A finished import adds a second line to
    // it.
    EXPECT_EQ(sheet->importCaption(), QStringLiteral("Restore a project backup."));
    // The instant is 08:40 UTC. Only the month, and in French also the year, is compared, so the
    // time zone of the machine cannot change the outcome.
    store->backups().markProjectDataImported(Instant::fromSecondsSince1970(1'772'700'000));  // 5 March 2026
    EXPECT_TRUE(sheet->importCaption().startsWith(QStringLiteral("Restore a project backup.\nLast import on Mar")));
    store->setUiLanguage(QStringLiteral("fr"));
    // The date is formatted in the interface language, so the French month appears in lower case.
    EXPECT_TRUE(sheet->importCaption().contains(QStringLiteral("mars 2026"))) << sheet->importCaption().toStdString();
}

TEST_F(SettingsPage, ReminderControlsWriteAndPersistTheState)
{
    GlobalMenuDesktopSheet* sheet = page();
    auto* reminders = find<QAbstractButton>(sheet, QStringLiteral("settings.backupReminders"));
    auto* largeEdits = find<QAbstractButton>(sheet, QStringLiteral("settings.largeEdits"));
    // The object name belongs to the surrounding row, and the selector is a child of it.
    auto* frequency = find(sheet, QStringLiteral("settings.backupFrequency"))->findChild<PopoverValueSelector*>();
    EXPECT_TRUE(reminders->isChecked());
    EXPECT_FALSE(largeEdits->isChecked());
    EXPECT_EQ(frequency->text(), QStringLiteral("Balanced"));

    store->setShowBackupReminderSheet(true);
    store->setActiveBackupReminderLevel(BackupReminderLevel::soft);
    click(sheet, QStringLiteral("settings.backupReminders"));
    // Switching reminders off must also withdraw the one being shown, both its flag and its level.
    EXPECT_FALSE(store->showBackupReminderSheet());
    EXPECT_FALSE(store->activeBackupReminderLevel());
    frequency->choose(QStringLiteral("frequent"));
    click(sheet, QStringLiteral("settings.largeEdits"));
    // Read once after all three changes, so it also proves that a later write did not undo an
    // earlier one.
    const BackupReminderState persisted = persistedReminderState();
    EXPECT_FALSE(persisted.remindersEnabled);
    EXPECT_EQ(persisted.frequency, BackupReminderFrequency::frequent);
    EXPECT_TRUE(persisted.remindBeforeLargeEdits);
    QMenu* menu = frequency->openMenu();
    ASSERT_NE(menu, nullptr);
    // Option names are put together from the row's name and the raw frequency word.
    EXPECT_NE(menu->findChild<QObject*>(QStringLiteral("settings.backupFrequency.option.minimal")), nullptr);
    menu->close();
}

TEST_F(SettingsPage, TheFrequencyDecidesWhenASoftReminderComes)
{
    GlobalMenuDesktopSheet* sheet = page();
    auto* frequency = find(sheet, QStringLiteral("settings.backupFrequency"))->findChild<PopoverValueSelector*>();
    probe(*store).setCompletePortfolioExportCount(3);
    // The export is marked before the change count is set, because a backup resets that count to
    // 0. The state is read afterwards, so writing it back keeps the new export time.
    store->backups().markProjectDataExported(*clock.current);
    BackupReminderState state = store->backupReminderState();
    state.changesSinceLastExport = 12;
    probe(*store).setBackupReminderState(state);
    // Six days with 12 changes lies between the two settings: balanced needs 15 changes and 7 days
    // and stays silent, while frequent needs 10 and 5 and is due.
    clock.advance(6 * 86400.0);

    store->backups().evaluateBackupReminder(*clock.current);  // balanced: 15 changes and 7 days
    EXPECT_FALSE(store->showBackupReminderSheet());
    frequency->choose(QStringLiteral("frequent"));  // 10 changes and 5 days
    store->backups().evaluateBackupReminder(*clock.current);
    EXPECT_TRUE(store->showBackupReminderSheet());
    EXPECT_EQ(store->activeBackupReminderLevel(), std::optional<BackupReminderLevel>(BackupReminderLevel::soft));
}

TEST_F(SettingsPage, AboutVersionMailAndLinks)
{
    // The version falls back to "1.0" when the entry is absent or is not a string. A string is
    // returned untouched, even with a leading space or when it is empty.
    const struct {
        QJsonObject info;
        QString version;
    } versions[] = {{{}, "1.0"},
                    {{{"CFBundleShortVersionString", 3}}, "1.0"},
                    {{{"CFBundleShortVersionString", " 2.4.1"}}, " 2.4.1"},
                    {{{"CFBundleShortVersionString", ""}}, ""}};
    for (const auto& v : versions)
        EXPECT_EQ(GlobalMenuDesktopSheet::appVersion(Bundle(QString(), v.info)), v.version);

    EXPECT_EQ(GlobalMenuDesktopSheet::contactMailURL(QStringLiteral("support@quorvane.app")).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:support@quorvane.app?subject=Contact%20from%20MacOS%20App"));
    // An address cannot add recipients, headers or a body of its own.
    const QUrl hostile = GlobalMenuDesktopSheet::contactMailURL(QStringLiteral("a@b.org?bcc=x@y.org&body=hi"));
    // The question mark and the ampersands are encoded as part of the address, so the query
    // consists of the subject alone.
    EXPECT_EQ(hostile.query(QUrl::FullyEncoded), QStringLiteral("subject=Contact%20from%20MacOS%20App"));
    EXPECT_EQ(hostile.path(), QStringLiteral("a@b.org?bcc=x@y.org&body=hi"));
    // Text that is not an address gives an invalid URL instead of a mail link without a usable
    // recipient.
    EXPECT_FALSE(GlobalMenuDesktopSheet::contactMailURL(QStringLiteral("not an address")).isValid());

    QList<QUrl> opened;
    // The opener is static and so shared by every sheet. It also refers to a local list, which is
    // why it is reset before the test ends.
    GlobalMenuDesktopSheet::setURLOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    GlobalMenuDesktopSheet* sheet = page();
    sheet->openContactMail();
    sheet->openLegalLink(QUrl(QStringLiteral("file:///etc/passwd")));
    sheet->openLegalLink(QUrl(QStringLiteral("javascript:alert(1)")));
    click(sheet, QStringLiteral("settings.terms"));
    GlobalMenuDesktopSheet::setURLOpener({});
    // Four requests were made but only two get through: the mail link and the terms. The file and
    // javascript links are dropped before they reach the opener.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));

    sheet->copyContactEmail();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), supportContactEmailAddress);
    ASSERT_TRUE(store->errorToast());
    // The toast is stored under errorToast, and its style is what marks it as a success.
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("Email address saved."));
}

TEST_F(SettingsPage, TheColumnStaysAtMost900WideAndCentred)
{
    GlobalMenuDesktopSheet* sheet = page();
    sheet->resize(1600, 900);
    // Lets the layout settle after the resize, so the geometry below is the final one.
    QCoreApplication::processEvents();
    QWidget* column = find(sheet, QStringLiteral("settings.sectionList"));
    EXPECT_LE(column->width(), GlobalMenuDesktopSheet::maximumColumnWidth);
    const QPoint centre = column->mapTo(sheet, column->rect().center());
    // In a sheet 1600 wide the middle is at 800, so the column's centre may lie between 788 and
    // 812. The tolerance leaves room for a scroll bar or rounding.
    EXPECT_NEAR(centre.x(), sheet->width() / 2, 12);
}

}  // namespace

}  // namespace quorvane::test

#include "ui/settings/BackupReminderSheetView.h"
#include "store/BackupReminders.h"

namespace quorvane::test {

namespace {

TEST_F(SettingsPage, ThePiecesTheWorkspaceShowsTakeTheirCallbacks)
{
    int closes = 0;
    GlobalMenuDesktopSheet::Callbacks panelCallbacks;
    panelCallbacks.showsCloseAction = true;
    panelCallbacks.onClose = [&] { ++closes; };
    panelCallbacks.uiLanguages = {QStringLiteral("fr"), QStringLiteral("de")};
    // Copied before the callbacks are moved into the sheet, because the moved-from object can no
    // longer be relied on for comparison.
    const QStringList uiLanguages = panelCallbacks.uiLanguages;
    auto* sheet = new GlobalMenuDesktopSheet(*store, std::move(panelCallbacks));
    QWidget* panel = show(sheet);
    EXPECT_EQ(sheet->uiLanguages(), uiLanguages);
    // The panel copies the same support address as the tab.
    QGuiApplication::clipboard()->clear();
    // The clipboard is shared by the whole process. It was emptied first, so text copied by an
    // earlier test cannot satisfy the check.
    sheet->copyContactEmail();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("support@quorvane.app"));
    click(panel, QStringLiteral("settings.close"));
    EXPECT_EQ(closes, 1);

    // The workspace view embeds the same settings screen in its tab form, so the screen is present
    // and the close button is not.
    QWidget* tab = show(new SettingsWorkspaceView(*store, {}));
    EXPECT_EQ(tab->findChild<QWidget*>(QStringLiteral("settings.close")), nullptr);
    EXPECT_NE(tab->findChild<QWidget*>(QStringLiteral("screen.settings")), nullptr);

    int dismissals = 0;
    // Only the flag is set and no level. The sheet has to work and close without one.
    store->setShowBackupReminderSheet(true);
    QWidget* reminder = show(new BackupReminderSheetView(*store, {[&] { ++dismissals; }}));
    click(reminder, QStringLiteral("backupReminder.notNow"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(store->showBackupReminderSheet());
}

}  // namespace

}  // namespace quorvane::test

namespace quorvane::test {

namespace {

// Every row of every card draws its divider as a line of its own, the last row too: above the
// card's edge, not over it.
TEST_F(SettingsPage, EveryRowDrawsItsDividerTheLastOfACardAboveTheCardsEdge)
{
    GlobalMenuDesktopSheet* sheet = page();
    const QList<SettingsSectionCard*> cards = sheet->findChildren<SettingsSectionCard*>();
    // Stops the test if a card is added or removed, so that this number is updated deliberately.
    ASSERT_EQ(cards.size(), 4);
    for (SettingsSectionCard* section : cards) {
        SCOPED_TRACE(section->objectName().toStdString());
        QWidget* card = section->card();
        // Direct children only, so that each row's geometry is in the card's own coordinates and
        // can be used as a position in the picture.
        const QList<SettingsRow*> rows = card->findChildren<SettingsRow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(rows.isEmpty());
        // The card is painted into an image and judged by its pixels. Row coordinates and image
        // pixels agree at a device pixel ratio of 1.
        const QImage face = card->grab().toImage();
        const int x = face.width() / 2;
        const QColor surface = face.pixelColor(x, 4);  // inside the first row's top padding
        // A pixel counts as drawn when it differs from the surface colour sampled above. The
        // middle column is used to stay clear of the controls and the rounded ends.
        const auto drawn = [&](int y) { return face.pixelColor(x, y) != surface; };
        for (SettingsRow* row : rows) {
            // A hidden row paints no divider, and its geometry may be out of date.
            if (!row->isVisible())
                continue;
            const int divider = row->geometry().bottom();
            EXPECT_TRUE(drawn(divider)) << divider;
            EXPECT_FALSE(drawn(divider - 1)) << divider;
        }
        // The card's own edge below the last row's divider.
        const int last = std::max_element(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) {
                             return a->geometry().bottom() < b->geometry().bottom();
                         })[0]->geometry().bottom();
        // In a picture 200 pixels high the card's edge is pixel row 199, so the last divider may
        // be at 198 at the lowest. Both lines are then visible separately.
        EXPECT_LT(last, face.height() - 1);
        EXPECT_TRUE(drawn(face.height() - 1));
    }
}

TEST_F(SettingsPage, ALongRowTitleStaysOnOneLineAndKeepsItsDistanceToTheControl)
{
    auto* row = new SettingsRow(QStringLiteral("globe"), new SettingsSwitch);
    row->setTitle(QStringLiteral("A remarkably long settings title that cannot fit beside its switch"));
    // At 300 pixels wide the title cannot fit beside the switch, so it has to be shortened.
    show(row, QSize(300, 60));
    const QString shown = row->titleLabel()->shownText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    // A wrapped title would be taller than the label's size hint, so equal heights confirm a
    // single line.
    EXPECT_EQ(row->titleLabel()->height(), row->titleLabel()->sizeHint().height());
    const int titleRight = row->titleLabel()->geometry().right();
    // With the title's right edge at 200, the control may start at 208 at the earliest.
    EXPECT_GE(row->trailing()->geometry().left() - titleRight, 8);
}

}  // namespace

}  // namespace quorvane::test

namespace quorvane::test {

// Needs no fixture, because the name depends on the date alone.
TEST(SettingsTexts, PackageFileNamesCarryTheDayInAsciiDigits)
{
    // Month and day are padded to two digits and the year to four, so March becomes 03 and the
    // year 987 becomes 0987. Names of equal length then sort by date.
    EXPECT_EQ(projectDataFilename(QDate(2026, 3, 5)), QStringLiteral("export-2026-03-05.quorvane"));
    EXPECT_EQ(projectDataFilename(QDate(987, 12, 10)), QStringLiteral("export-0987-12-10.quorvane"));
}

}  // namespace quorvane::test
