// The web CV import through the CV tab: the picker of the kit's file dialogs, the sheet
// with a real file on disk, the real store and the SQLite database.

#include "CVTestSupport.h"

#include "ui/cv/WebCVImportSheet.h"
#include "ui/cv/WebCVJSONFilePicker.h"
#include "ui/cv/WebCVPreviewList.h"
#include "ui/kit/FileDialogs.h"
#include "webcv/WebCVTestFiles.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using C = WebCVImportChoice;

// The two CV sections hold one entry each, which is where the "2 entries in 2 sections" of the
// summary comes from. Only the identity part can be swapped, so a test can make that group invalid
// while the CV group stays importable.
QByteArray generatorFile(const QString& details = QStringLiteral(
                             R"({"firstName":"Anna","lastName":"Berg","currentCity":"Oslo","currentCountry":"Norway","birthYear":"1980"})"))
{
    return webCVFile(details,
                     webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show","venue":"Kunsthall"}])"},
                                  {"education", R"([{"year":"2004","majorDegree":"MFA","institution":"Academy"}])"}}));
}

// What an import may write: the identity and the CV with their times.
void expectUnchanged(const StudioSnapshot& after, const StudioSnapshot& before)
{
    // The times are compared along with the contents, so a write that stores equal values again
    // with a new time still counts as a change.
    EXPECT_EQ(after.details, before.details);
    EXPECT_EQ(after.detailsUpdatedAt, before.detailsUpdatedAt);
    EXPECT_EQ(after.cv, before.cv);
    EXPECT_EQ(after.cvUpdatedAt, before.cvUpdatedAt);
    EXPECT_EQ(after.cvTitle, before.cvTitle);
}

// Fixture for an import into a CV that already holds something. File dialogs are answered by the
// script in `dialogs`, while the chosen file is a real one in the environment's directory. A test
// goes through openView(), then importFile() or pick(), and only then may it use the helpers that
// look into the sheet.
class ImportSheet : public CVEditorTest {
protected:
    void SetUp() override
    {
        CVEditorTest::SetUp();
        // A group show is seeded because the generated file has none: after a replace it must be
        // gone, and after a cancel or a refusal it must still be there. `before` is taken after
        // this line so that it includes the entry.
        store->addCvEntry(CVSectionKey::groupExhibitions, {{"year", "2019"}, {"title", "Group show"}});
        before = stored();
    }

    // The file is closed when `file` goes out of scope, so the bytes are on disk before the caller
    // can use the path. A second write under the same name truncates the first file.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("my-cv.json"))
    {
        const QString path = env.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Clicks the import card's button and answers the file dialog with `path`.
    void pick(const std::optional<QString>& path)
    {
        // Exactly one request may be open after the click, so a test that picks a second time
        // clears `dialogs.open` first. The ASSERT leaves only this function; callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop as well.
        click(QStringLiteral("cv.import.action"));
        settle();
        ASSERT_EQ(dialogs.open.size(), 1);
        EXPECT_EQ(dialogs.open[0].kind, ScriptedFileDialogs::Request::Kind::open);
        EXPECT_EQ(dialogs.open[0].nameFilters, QStringList({"CV files (*.json)"}));
        dialogs.answer(path);
        settle();
    }

    // Waits for the end of the load, not for its success: a file that cannot be parsed also passes
    // here, with the session's error key set instead of a prepared plan. The caller checks which
    // of the two it got.
    void importFile(const QByteArray& bytes)
    {
        ASSERT_NO_FATAL_FAILURE(pick(write(bytes)));
        ASSERT_TRUE(view->showJSONImport());
        ASSERT_TRUE(waitUntil([&] { return !view->importSession().isLoading(); }));
        settle();
    }

    QString textOf(const QString& name)
    {
        // A missing label and a label without text both give an empty string. To test that a label
        // is absent, use inSheet() and compare with nullptr.
        auto* label = view->importSheet()->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    // Looks the widget up anew on each call, and null means the sheet does not have it now. Don't
    // keep the pointer across a choice or a state change, since parts such as the help and stale
    // notices come and go.
    QWidget* inSheet(const QString& name) { return view->importSheet()->findChild<QWidget*>(name); }
    WebCVPreviewModel* preview() { return view->importSheet()->previewList()->previewModel(); }
    // Gives -1 when the list has no such row, which the tests use to show that a section is left
    // out.
    int previewRow(const QString& identifier) { return preview()->rowWithIdentifier(identifier); }
    // The rows are made off the interface thread.
    bool previewReady()
    {
        return waitUntil([&] { return !view->importSheet()->isPreviewPending(); });
    }

    ScriptedFileDialogs dialogs;
    StudioSnapshot before;
};

TEST_F(ImportSheet, ConfirmWritesTheChosenGroupsThatThePlanShows)
{
    openView();
    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile()));
    WebCVImportSheet* sheet = view->importSheet();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(textOf("cv.import.filename"), QStringLiteral("my-cv.json"));
    EXPECT_EQ(textOf("cv.import.summary"), QStringLiteral("2 entries in 2 sections"));
    EXPECT_FALSE(inSheet("cv.import.confirm")->isEnabled());  // both keep
    EXPECT_EQ(inSheet("cv.import.replaceHelp"), nullptr);

    click(QStringLiteral("cv.import.cv.replace"));
    EXPECT_EQ(view->importSession().cv(), C::replace);
    EXPECT_EQ(textOf("cv.import.replaceHelp"), QStringLiteral("The current entries in this CV will be replaced."));
    EXPECT_EQ(inSheet("cv.import.shared"), nullptr);
    EXPECT_TRUE(inSheet("cv.import.confirm")->isEnabled());

    // The preview shows what will be saved with these choices.
    click(QStringLiteral("cv.import.details"));
    ASSERT_TRUE(previewReady());
    // The plan has the file's solo show but not the seeded group show: replace exchanges the whole
    // CV and does not merge the two.
    EXPECT_GE(previewRow("cv.import.preview.soloExhibitions"), 0);
    EXPECT_EQ(previewRow("cv.import.preview.groupExhibitions"), -1);
    const int firstName = previewRow("cv.import.preview.details.firstName");
    ASSERT_GE(firstName, 0);
    const WebCVPreviewRow& firstNameRow = preview()->rows().at(firstName);
    EXPECT_EQ(firstNameRow.label, QStringLiteral("First name"));
    EXPECT_EQ(firstNameRow.text, QStringLiteral("(empty)"));  // identity kept: the current, empty name

    click(QStringLiteral("cv.import.confirm"));
    // The panel closing is the sign that the confirm went through, so the stored state is read
    // only after it.
    ASSERT_TRUE(waitUntil([&] { return !view->showJSONImport(); }));
    const StudioSnapshot after = stored();
    EXPECT_EQ(after.cv.soloExhibitions.value(0).value("title"), QStringLiteral("Solo show"));
    EXPECT_EQ(after.cv.education.value(0).value("institution"), QStringLiteral("Academy"));
    EXPECT_TRUE(after.cv.groupExhibitions.isEmpty());
    EXPECT_EQ(after.details, before.details);  // identity kept
    EXPECT_EQ(store->cvEntries(CVSectionKey::soloExhibitions).size(), 1);
}

TEST_F(ImportSheet, ThePreviewOfAThousandEntriesMakesNoWidgetPerEntryAndAChoiceReplacesOnlyItsRows)
{
    openView();
    QStringList shows;
    // Three values for each of 1000 entries, so any widget made per entry or per value would far
    // exceed the bound of 200 widgets checked below.
    for (int i = 0; i < 1000; ++i)
        shows.append(QStringLiteral(R"({"year":"2001","title":"Show %1","venue":"Hall"})").arg(i));
    ASSERT_NO_FATAL_FAILURE(importFile(webCVFile(
        QStringLiteral(R"({"firstName":"Anna","lastName":"Berg"})"),
        webCVObject({{"soloExhibitions", QLatin1Char('[') + shows.join(QLatin1Char(',')) + QLatin1Char(']')}}))));
    click(QStringLiteral("cv.import.cv.replace"));
    click(QStringLiteral("cv.import.details"));
    ASSERT_TRUE(previewReady());
    settle();
    // Every value is a row of the list; the sheet holds as many widgets as for a short file.
    EXPECT_GT(preview()->rowCount(), 4000);
    EXPECT_LT(view->importSheet()->findChildren<QWidget*>().size(), 200);

    // Replacing the identity announces the identity rows only: the CV's rows stay.
    QSignalSpy removed(preview(), &QAbstractItemModel::rowsRemoved);
    // Both spies are attached after the first preview is complete, so they count only what the
    // identity choice causes.
    QSignalSpy inserted(preview(), &QAbstractItemModel::rowsInserted);
    // Kept as a copy, because the model's rows change before it is compared.
    const WebCVPreviewRow lastRow = preview()->rows().constLast();
    click(QStringLiteral("cv.import.identity.replace"));
    ASSERT_TRUE(previewReady());
    settle();
    // The signals carry parent, first and last, with last included: a call for rows 3 to 5 adds 5
    // - 3 + 1 = 3. Counting signals instead would miss a single one that covers thousands of rows.
    const auto announced = [](const QSignalSpy& spy) {
        int rows = 0;
        for (const QList<QVariant>& call : spy)
            rows += call.at(2).toInt() - call.at(1).toInt() + 1;
        return rows;
    };
    EXPECT_GT(announced(inserted), 0);
    EXPECT_LE(announced(inserted), 14);
    EXPECT_LE(announced(removed), 14);
    EXPECT_EQ(preview()->rows().at(previewRow("cv.import.preview.details.firstName")).text, QStringLiteral("Anna"));
    EXPECT_EQ(preview()->rows().constLast(), lastRow);
}

// Beta uses Alpha's CV; an import into Beta gives Beta its own copy, and the CV tab stops
// offering to detach it without waiting for another reason to redraw.
TEST_F(ImportSheet, AnImportThatGaveTheProjectItsOwnCopyOfASharedCVEndsTheDetachOffer)
{
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    QList<ReusableCVAsset> offered;
    // The list of reusable CVs may be empty at first, so each poll asks again and keeps the answer
    // in `offered` for the next step.
    ASSERT_TRUE(waitUntil([&] { return !(offered = store->reusableCVAssets()).isEmpty(); }));
    ASSERT_TRUE(store->reuseCVAsset(offered.first()));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    openView();
    // The detach offer has to be there before the import; otherwise its absence at the end would
    // prove nothing.
    ASSERT_NE(shown(QStringLiteral("cv.detach")), nullptr);

    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile()));
    click(QStringLiteral("cv.import.cv.replace"));
    QTest::mouseClick(inSheet(QStringLiteral("cv.import.confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->showJSONImport(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();  // not settle(): the view redraws on its own
    EXPECT_EQ(store->cvEntries(CVSectionKey::soloExhibitions).size(), 1);
    EXPECT_EQ(shown(QStringLiteral("cv.detach")), nullptr);
    // The fixture's project is read back from the database, so the check covers what was saved and
    // not just what the store holds in memory for Beta.
    EXPECT_EQ(env.reloadedSnapshot(projectId).cv, before.cv);  // Alpha's CV as it was
}

TEST_F(ImportSheet, CancelWritesNothingAndClosesThePanel)
{
    openView();
    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile()));
    // Both groups are set to replace, so a cancel that wrote anything would show in the identity
    // or in the CV.
    click(QStringLiteral("cv.import.identity.replace"));
    click(QStringLiteral("cv.import.cv.replace"));
    click(QStringLiteral("cv.import.cancel"));
    EXPECT_FALSE(view->showJSONImport());
    EXPECT_FALSE(view->importSession().prepared());
    expectUnchanged(stored(), before);

    // Escape cancels as well.
    dialogs.open.clear();
    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile()));
    QTest::keyClick(view->importSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->showJSONImport());
    expectUnchanged(stored(), before);
}

TEST_F(ImportSheet, AStalePreviewRefusesToConfirm)
{
    openView();
    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile()));
    click(QStringLiteral("cv.import.cv.replace"));
    // Confirm must be enabled at this point, so that its being disabled later can only come from
    // the CV having changed.
    ASSERT_TRUE(inSheet("cv.import.confirm")->isEnabled());
    // The CV changes under the open panel.
    store->addCvEntry(CVSectionKey::press, {{"title", "Review"}});
    settle();
    EXPECT_TRUE(view->importSession().isStale());
    EXPECT_NE(inSheet("cv.import.stale"), nullptr);
    EXPECT_FALSE(inSheet("cv.import.confirm")->isEnabled());
    EXPECT_FALSE(inSheet("cv.import.cv.keep")->isEnabled());
    // Both calls go past the disabled button: one straight to the sheet, one through the Return
    // key. The refusal therefore has to sit in confirm() itself and not only in the button's
    // state.
    view->importSheet()->confirm();
    QTest::keyClick(view->importSheet(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(view->showJSONImport());
    const StudioSnapshot after = stored();
    EXPECT_TRUE(after.cv.soloExhibitions.isEmpty());
    EXPECT_EQ(after.cv.groupExhibitions, before.cv.groupExhibitions);
}

TEST_F(ImportSheet, BlockingIssuesDisableReplaceAndListTheirTexts)
{
    openView();
    // The birth year 1849 blocks the identity group only. Its replace button is disabled while
    // keep stays possible, and the CV group can still be replaced.
    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile(QStringLiteral(R"({"firstName":"Anna","birthYear":"1849"})"))));
    EXPECT_FALSE(inSheet("cv.import.identity.replace")->isEnabled());
    EXPECT_TRUE(inSheet("cv.import.identity.keep")->isEnabled());
    EXPECT_TRUE(inSheet("cv.import.cv.replace")->isEnabled());
    QWidget* notice = inSheet("cv.import.identity.incompatible");
    ASSERT_NE(notice, nullptr);
    QStringList lines;
    for (QLabel* label : notice->findChildren<QLabel*>())
        lines.append(label->text());
    EXPECT_TRUE(lines.contains(QStringLiteral("Birth year: ") + uiText(*store, "cv.import.issue.invalidBirthYear")))
        << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains(uiText(*store, "cv.import.compatibility.help")));
    EXPECT_EQ(inSheet("cv.import.cv.incompatible"), nullptr);
}

TEST_F(ImportSheet, AnInvalidFileShowsItsErrorAndCancellingThePickerShowsNothing)
{
    openView();
    // A parse failure leaves the panel open with the banner, and the user closes it with Cancel.
    ASSERT_NO_FATAL_FAILURE(importFile("{ not json"));
    EXPECT_EQ(view->importSession().errorKey(), QStringLiteral("cv.import.error.invalid"));
    auto* banner = inSheet("cv.import.error");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->findChild<QLabel*>()->parent());
    QStringList texts;
    for (QLabel* label : banner->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(uiText(*store, "cv.import.error.invalid")));
    EXPECT_FALSE(inSheet("cv.import.confirm")->isEnabled());
    click(QStringLiteral("cv.import.cancel"));
    expectUnchanged(stored(), before);

    dialogs.open.clear();
    // Without a chosen file the panel never opens, and the error of the invalid file before it
    // must not linger in the session.
    ASSERT_NO_FATAL_FAILURE(pick(std::nullopt));
    EXPECT_FALSE(view->showJSONImport());
    EXPECT_FALSE(view->importSession().errorKey());
}

TEST_F(ImportSheet, AProjectSwitchClosesTheDialogAndAPickerWithoutAWindowFails)
{
    openView();
    // The dialog is left unanswered on purpose, which is why pick() is not used: the project
    // switch has to withdraw the open request itself.
    click(QStringLiteral("cv.import.action"));
    ASSERT_EQ(dialogs.open.size(), 1);
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    settle();
    EXPECT_TRUE(dialogs.open.isEmpty());
    EXPECT_FALSE(view->showJSONImport());
    EXPECT_FALSE(view->importSession().isLoading());

    // No window to present in: the panel shows the read-or-save error at once.
    view->hide();
    view->startWebCVImport();
    settle();
    EXPECT_TRUE(dialogs.open.isEmpty());
    EXPECT_EQ(view->importSession().errorKey(), QStringLiteral("cv.import.error.readOrSave"));
    EXPECT_TRUE(view->showJSONImport());
}

TEST_F(ImportSheet, TheSheetStaysResponsiveWhileTheFileIsRead)
{
    // A read that does not end until the test lets it.
    auto gate = std::make_shared<QSemaphore>(0);
    // The function passed here takes the place of the read from disk, so the content "unused" is
    // never looked at. It blocks on the semaphore; if it ran on the interface thread, pick() would
    // hang. The semaphore is shared by value so that a read still running keeps it alive.
    openView([gate](const QString&) -> QByteArray {
        gate->acquire();
        return generatorFile();
    });
    ASSERT_NO_FATAL_FAILURE(pick(write("unused")));
    EXPECT_TRUE(view->showJSONImport());
    EXPECT_TRUE(view->importSession().isLoading());
    EXPECT_NE(inSheet("cv.import.loading"), nullptr);
    EXPECT_FALSE(inSheet("cv.import.confirm")->isEnabled());

    // The event loop runs: Cancel works during the read, and the late result goes nowhere.
    click(QStringLiteral("cv.import.cancel"));
    EXPECT_FALSE(view->showJSONImport());
    // Released only after the cancel, so the result arrives for a session that has already been
    // given up. The spin gives it time to do so.
    gate->release();
    spin(100);
    EXPECT_FALSE(view->importSession().prepared());
    EXPECT_FALSE(view->showJSONImport());

    // A file over the limit ends in its own error without reading it all.
    view.reset();
    // Opened without a read function this time, so the real file is read and its size counts.
    openView();
    dialogs.open.clear();
    // 10 * 1024 * 1024 + 1 is one byte over 10 MiB. Spaces alone are not valid JSON either, so
    // getting the size error shows that the limit is checked ahead of the parsing.
    ASSERT_NO_FATAL_FAILURE(importFile(QByteArray(10 * 1024 * 1024 + 1, ' ')));
    EXPECT_EQ(view->importSession().errorKey(), QStringLiteral("cv.import.error.size"));
}

TEST_F(ImportSheet, TheFileIsPlannedWhereItIsReadAgainstTheDataOfWhenTheLoadBegan)
{
    auto gate = std::make_shared<QSemaphore>(0);
    openView([gate](const QString&) -> QByteArray {
        gate->acquire();
        return generatorFile();
    });
    ASSERT_NO_FATAL_FAILURE(pick(write("unused")));
    // The CV changes while the file is read and planned away from the window's thread.
    store->addCvEntry(CVSectionKey::press, {{"title", "Review"}});
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !view->importSession().isLoading(); }));
    settle();
    ASSERT_TRUE(view->importSession().prepared());
    // The plan compares with the CV as it was when the load began, without the press entry added
    // meanwhile. That difference is what makes the session stale as soon as the load ends.
    EXPECT_EQ(view->importSession().prepared()->plan.currentCV, before.cv);
    EXPECT_TRUE(view->importSession().isStale());
    EXPECT_NE(inSheet("cv.import.stale"), nullptr);
    // With both groups on keep, confirm would be disabled anyway. Choosing replace leaves
    // staleness as the only reason.
    view->importSession().setCV(C::replace);
    settle();
    EXPECT_FALSE(inSheet("cv.import.confirm")->isEnabled());
}

TEST_F(ImportSheet, SummaryTextsFollowTheCVChoice)
{
    openView();
    ASSERT_NO_FATAL_FAILURE(importFile(generatorFile()));
    WebCVImportSheet* sheet = view->importSheet();
    QList<int> none(12, 0);
    EXPECT_EQ(sheet->summaryTexts(none).value(0), QStringLiteral("0 entries in 0 sections"));
    QList<int> counts(12, 0);
    // Entries are summed and only sections above zero are counted: 3 + 2 gives 5 entries, and the
    // other ten zeros leave 2 sections.
    counts[0] = 3;
    counts[5] = 2;
    EXPECT_EQ(sheet->summaryTexts(counts),
              QStringList({"5 entries in 2 sections", "Other projects stay unchanged."}));
    view->importSession().setCV(C::replace);
    EXPECT_EQ(sheet->summaryTexts(counts).size(), 3);

    WebCVImportIssue issue{WebCVImportGroup::identity, "details.currentCountry", "textTooLong",
                           WebCVImportIssue::Severity::blocking};
    EXPECT_EQ(sheet->issueText(issue), QStringLiteral("Country: ") + uiText(*store, "cv.import.issue.textTooLong"));
    // A path into the CV gets no field label, so the text stands alone, unlike the identity path
    // above, which is prefixed with "Country: ".
    issue.path = "cv.press[0].url";
    EXPECT_EQ(sheet->issueText(issue), uiText(*store, "cv.import.issue.textTooLong"));
}

// The real file dialog goes with the request: when the owner ends it, the dialog closes and
// the owner hears "nothing chosen" once; when the picker goes, the dialog closes unheard.
TEST(WebCVJSONFilePickerDialog, TheDialogClosesWithTheRequest)
{
    StoreEnvironment env;
    const std::unique_ptr<AppStore> store = env.makeStore();
    QWidget window;
    window.show();
    QList<std::pair<bool, std::optional<QString>>> reports;
    // `reports` is declared before the picker and so outlives it, which the callback needs because
    // it holds a reference.
    auto picker = std::make_unique<WebCVJSONFilePicker>(
        &window, *store, [&](bool success, const std::optional<QString>& path) { reports.append({success, path}); });
    const auto openDialog = [&]() -> QPointer<QFileDialog> {
        picker->setPresented(true);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Looks for a visible dialog, since one closed earlier may still be a child of the window.
        // The QPointer turns null if the dialog is deleted, so the checks below accept either
        // deleted or hidden as closed.
        for (QFileDialog* dialog : window.findChildren<QFileDialog*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    };

    QPointer<QFileDialog> dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList({"CV files (*.json)"}));
    picker->setPresented(false);  // as on a project or CV change, or the editor hidden
    QCoreApplication::processEvents();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    // Ending a request that has already ended must not report again, hence exactly one report. It
    // says success without a path, which means nothing was chosen and not that something failed.
    picker->setPresented(false);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].first);
    EXPECT_EQ(reports[0].second, std::nullopt);

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    picker.reset();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(reports.size(), 1);
}

}  // namespace

TEST(WebCVPreviewModel, AChangeMadeFromOlderRowsIsMadeAgainAndKeptHeightsFollowTheirRows)
{
    using Row = WebCVPreviewRow;
    // Repeating the text `words` times makes it wrap into more lines at a width of 240, so short
    // and long rows differ in height and a height kept for the wrong row would show.
    const auto rows = [](const QString& tag, int count, int words) {
        QList<Row> out;
        for (int i = 0; i < count; ++i)
            out.append(Row{Row::Kind::value, QStringLiteral("%1 %2 ").arg(tag).arg(i).repeated(words), QStringLiteral("Title"),
                           12, {}});
        return out;
    };
    const QList<Row> head = rows(QStringLiteral("head"), 5, 1);
    const QList<Row> tail = rows(QStringLiteral("tail"), 5, 9);
    WebCVPreviewModel model;
    model.setRows(head + rows(QStringLiteral("short"), 6, 1) + tail);
    // Measures the 5 + 6 + 5 = 16 rows once, so that the model has heights to carry through the
    // changes that follow.
    for (int i = 0; i < model.rowCount(); ++i)
        model.rowHeight(i, 240);

    // A change computed elsewhere from rows the model no longer shows.
    const QList<Row> wanted = head + rows(QStringLiteral("long"), 3, 12) + tail;
    const WebCVPreviewChange stale = WebCVPreviewModel::change(model.version(), model.rows(), wanted);
    // Leaves 2 + 5 = 7 rows and moves the model past the version `stale` was computed from.
    // Applying its row positions as they are would hit the wrong rows, so apply() has to work the
    // change out again from the current ones.
    model.setRows(rows(QStringLiteral("head"), 2, 1) + tail);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.apply(stale);
    EXPECT_EQ(model.rows(), wanted);
    // What the list was told adds up to the rows it now has.
    int announced = 7;
    for (const QList<QVariant>& call : inserted)
        announced += call.at(2).toInt() - call.at(1).toInt() + 1;
    for (const QList<QVariant>& call : removed)
        announced -= call.at(2).toInt() - call.at(1).toInt() + 1;
    // Starting from the 7 rows present when the spies were attached, insertions minus removals
    // must reach 5 + 3 + 5 = 13. A view that follows only the signals would otherwise disagree
    // with the model.
    EXPECT_EQ(announced, wanted.size());

    // The heights kept from before the changes are those a fresh measure gives.
    WebCVPreviewModel fresh;
    // This model has never measured anything, so its heights are the reference for those the other
    // one kept.
    fresh.setRows(wanted);
    for (int i = 0; i < model.rowCount(); ++i)
        EXPECT_EQ(model.rowHeight(i, 240), fresh.rowHeight(i, 240)) << i;
}
