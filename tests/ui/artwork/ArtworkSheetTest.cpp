// The artwork sheet (summary, side editor with the inline editor, back, full screen,
// delete, oversized images), the inline editor's widgets and the new-artwork wizard.

#include "ArtworkTestSupport.h"

#include "ui/artwork/ArtworkInlineEditor.h"
#include "ui/artwork/ArtworkSheet.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"

#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Clicks and types through widgets in a window and compares what they show with what reaches their
// host. The Sheet fixture connects the callbacks to the store and hands each new snapshot back to
// the sheet, so a typed character travels from the field to the store and returns to the summary.
// The fixtures for the inline editor and the wizard record callbacks instead, without that way
// back. Parts of the interface change after the event loop has run, so settle stands between many
// actions and the checks that rely on them.
TEST(ArtworkQuickSummary, DisplayValuesAndDimensionLines)
{
    EXPECT_EQ(ArtworkQuickSummaryList::displayValue(QStringLiteral("   ")), QStringLiteral("\u2014"));
    EXPECT_EQ(ArtworkQuickSummaryList::displayValue(QStringLiteral("\nOil\n")), QStringLiteral("Oil"));
    // Blank parts vanish together with their separator and the unit is added once at the end:
    // height 40, width 30 and an empty depth give "40 x 30 cm". With no part left there is a dash
    // and no unit.
    struct Case {
        const char* height;
        const char* width;
        const char* depth;
        UnitSystem unit;
        const char* line;
    } cases[] = {
        {"40", "30", "", UnitSystem::cm, "40 x 30 cm"},
        {"", "12", "", UnitSystem::cm, "12 cm"},
        {"", "", " 5 ", UnitSystem::in, "5 in"},
        {" ", "", "", UnitSystem::in, "\u2014"},
        {"1", "2", "3", UnitSystem::in, "1 x 2 x 3 in"},
    };
    for (const Case& c : cases) {
        Artwork a;
        a.artworkHeight = QString::fromUtf8(c.height);
        a.artworkWidth = QString::fromUtf8(c.width);
        a.artworkDepth = QString::fromUtf8(c.depth);
        EXPECT_EQ(ArtworkQuickSummaryList::dimensionsText(a, c.unit), QString::fromUtf8(c.line));
    }
}

class Sheet : public ArtworkTest {
protected:
    // Opens the sheet on artwork B as number 2. The callbacks stand in the order edit, finalize
    // the dimensions, delete, dismiss.
    void open(ArtworkLayoutMode mode = ArtworkLayoutMode::artwork)
    {
        // The store gets the mode as well, because each later snapshot passes the store's mode on
        // to the sheet; the constructor argument alone would be overwritten by the first change.
        store->setArtworksLayoutMode(mode);
        sheet = showInWindow(new ArtworkBoardEditorSheet(
                                 *store, artwork("B"), 2, store->snapshot().artworks.unit, mode,
                                 {[this](const std::function<void(Artwork&)>& edit) {
                                      store->updateArtwork(QStringLiteral("B"), edit);
                                  },
                                  [this] {
                                      // Counted and passed on, so a test can check both how often
                                      // dimensions were finalized and what the store made of them.
                                      ++finalized;
                                      store->finalizeArtworkDimensions(QStringLiteral("B"));
                                  },
                                  [this] { calls.append(QStringLiteral("delete")); },
                                  [this] { calls.append(QStringLiteral("dismiss")); }}),
                             {700, 800});
        // The presenter builds the sheet from the current snapshot at every change.
        QObject::connect(store.get(), &AppStore::snapshotChanged, sheet, [this] {
            // Runs within each store change, which is why the sheet's texts can be compared right
            // after an edit.
            sheet->setArtwork(artwork("B"), 2, store->snapshot().artworks.unit, store->snapshot().artworks.layoutMode);
        });
    }
    // Null while no side panel is open. It is asked for anew after each step, as the panel can
    // bring another editor and a kept pointer would then be stale.
    ArtworkInlineEditor* inlineEditor() const
    {
        return sheet->sidePanel() ? sheet->sidePanel()->editor() : nullptr;
    }

    ArtworkBoardEditorSheet* sheet = nullptr;
    // Delete and dismiss are just noted here, in the order they come in; B stays in the store.
    QStringList calls;
    int finalized = 0;
};

TEST_F(Sheet, TheSummaryOpensTheSideEditorAndBackLeavesInTwoSteps)
{
    open(ArtworkLayoutMode::artworkText);
    EXPECT_EQ(sheet->title(), QStringLiteral("Artwork 2"));
    auto* summary = sheet->findChild<ArtworkQuickSummaryList*>();
    EXPECT_TRUE(summary->row(ArtworkQuickEditTarget::text)->isVisible());
    EXPECT_EQ(summary->row(ArtworkQuickEditTarget::dimensions)->text(), QStringLiteral("20 x 10 cm"));
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.menu"))->isVisible());
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.back"))->isVisible());

    // A click on a summary row opens the side editor at that row's target.
    QTest::mouseClick(summary->row(ArtworkQuickEditTarget::dimensions), Qt::LeftButton);
    settle();
    EXPECT_EQ(sheet->sideEditorTarget(), ArtworkQuickEditTarget::dimensions);
    EXPECT_EQ(sheet->title(), QStringLiteral("Edit"));
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.menu"))->isVisible());
    ASSERT_NE(inlineEditor(), nullptr);

    // Typing reaches the store at once; leaving the width finalizes the dimensions.
    inlineEditor()->tapField(QStringLiteral("artworkWidth"));
    settle();
    EXPECT_EQ(sheet->activeInlineFieldID(), QStringLiteral("artworkWidth"));
    settle();  // the side panel brings the centred editor
    ASSERT_NE(inlineEditor(), nullptr);
    EXPECT_EQ(inlineEditor()->state().editingFieldID, QStringLiteral("artworkWidth"));
    // While the width is edited, the cells outside the dimensions are hidden.
    EXPECT_FALSE(inlineEditor()->cell(QStringLiteral("title"))->isVisibleTo(sheet));
    auto* width = inlineEditor()->findChild<QLineEdit*>(QStringLiteral("artworkWidth"));
    width->setFocus();
    QTest::keyClicks(width, QStringLiteral("5,0"));
    // The keys are added to the existing "10", giving "105,0", and the comma is stored as a point.
    // The trailing ".0" stays until the dimensions are finalized, which keeps the text from
    // changing under the cursor.
    EXPECT_EQ(artwork("B").artworkWidth, QStringLiteral("105.0"));
    EXPECT_EQ(finalized, 0);

    sheet->back();  // ends the editing only
    settle();
    // Leaving the changed width finalizes once, and the store turns "105.0" into "105".
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(artwork("B").artworkWidth, QStringLiteral("105"));
    // The first step back reaches the editor through this token, which counts collapse requests.
    // The side editor keeps its target, and the second step closes it.
    EXPECT_EQ(sheet->collapseInlineEditorToken(), 1);
    EXPECT_EQ(sheet->sideEditorTarget(), ArtworkQuickEditTarget::dimensions);
    EXPECT_EQ(sheet->activeInlineFieldID(), std::nullopt);
    sheet->back();
    settle();
    EXPECT_EQ(sheet->sideEditorTarget(), std::nullopt);
    EXPECT_EQ(sheet->title(), QStringLiteral("Artwork 2"));
    // The row found at the start still belongs to the sheet and has followed the edit.
    EXPECT_EQ(summary->row(ArtworkQuickEditTarget::dimensions)->text(), QStringLiteral("20 x 105 cm"));
}

TEST_F(Sheet, FullScreenHidesTheBarAndReturnsToTheModeItCameFrom)
{
    open();
    auto* summary = sheet->findChild<ArtworkQuickSummaryList*>();
    EXPECT_FALSE(summary->row(ArtworkQuickEditTarget::text)->isVisible());
    // Opens the title editor first, so that there is a mode other than the summary to come back
    // to.
    QTest::mouseClick(summary->row(ArtworkQuickEditTarget::title), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.hero")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheet->showsImageFullscreen());
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.bar"))->isVisible());
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.fullscreen.close")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheet->showsImageFullscreen());
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.bar"))->isVisible());
    // The target has survived full screen; a return to the plain summary would give nullopt here.
    EXPECT_EQ(sheet->sideEditorTarget(), ArtworkQuickEditTarget::title);
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.ok")), Qt::LeftButton);
    // Comparing the whole list also shows that nothing was deleted on the way.
    EXPECT_EQ(calls, QStringList{QStringLiteral("dismiss")});
}

TEST_F(Sheet, DeleteAsksThenDeletesAndCloses)
{
    open();
    sheet->requestDelete();
    // Cancel closes the question without a callback. The confirmation is fetched again for the
    // second request below instead of being reused.
    sheet->deleteConfirmation()->findChild<QPushButton*>(QStringLiteral("artwork.sheet.deleteConfirm.cancel"))->click();
    settle();
    EXPECT_TRUE(calls.isEmpty());
    sheet->requestDelete();
    sheet->deleteConfirmation()->findChild<QPushButton*>(QStringLiteral("artwork.sheet.deleteConfirm.delete"))->click();
    // The host hears of the deletion before it is told to close the sheet, and of each just once.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("delete"), QStringLiteral("dismiss")}));
}

TEST_F(Sheet, TheOversizedImagesListOpensOnRequestWithNoticesAndClosingEmptiesThem)
{
    open();
    store->setShowOversizedImagesHelper(true);  // no notices: nothing opens
    EXPECT_FALSE(sheet->showsOversizedImagesPopover());
    // Takes the flag back, so that the request below is a change from false to true and not a
    // repeat.
    store->setShowOversizedImagesHelper(false);
    // The notices are in place before the request; the first request above shows that an empty
    // list opens nothing.
    store->setOversizedImageNotices({{QUuid::createUuid(), QStringLiteral("huge.tif"), 700'000'000, std::nullopt}});
    store->setShowOversizedImagesHelper(true);
    EXPECT_TRUE(sheet->showsOversizedImagesPopover());
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("artwork.sheet.oversized.close")), Qt::LeftButton);
    EXPECT_FALSE(sheet->showsOversizedImagesPopover());
    // Closing goes back to the store and not just to the list on screen: the notices and the
    // request flag are both reset there.
    EXPECT_TRUE(store->oversizedImageNotices().isEmpty());
    EXPECT_FALSE(store->showOversizedImagesHelper());
}

class InlineEditorWidget : public ArtworkTest {
protected:
    // Shows artwork A in inches with the text section included. The callbacks just record, so the
    // editor gets no changed artwork back unless a test calls setArtwork.
    ArtworkInlineEditor* make(ArtworkInlineEditor::LayoutStyle style, std::optional<QString> forced = std::nullopt)
    {
        ArtworkInlineEditor::Config config;
        config.artwork = artwork("A");
        config.unit = UnitSystem::in;
        config.layoutMode = ArtworkLayoutMode::artworkText;
        config.layoutStyle = style;
        config.forcedInitialFieldID = forced;
        // One "id=text" entry for each report, with the full text and not just the typed
        // character.
        config.onChange = [this](const QString& id, const QString& text) { changes.append(id + '=' + text); };
        config.onCommitDimensions = [this] { ++commits; };
        return showInWindow(new ArtworkInlineEditor(*store, config), {600, 700});
    }
    QStringList changes;
    int commits = 0;
};

TEST_F(InlineEditorWidget, StackedRowsNumericDoneAndTheForcedField)
{
    auto* editor = make(ArtworkInlineEditor::LayoutStyle::stacked, QStringLiteral("medium"));
    // isVisibleTo(window) asks whether a widget is hidden within the window, whatever the state of
    // the window itself.
    auto* window = widgets.back().get();
    auto* medium = editor->findChild<QLineEdit*>(QStringLiteral("medium"));
    EXPECT_TRUE(medium->isVisibleTo(window));
    EXPECT_FALSE(editor->cell(QStringLiteral("title"))->isVisibleTo(window));
    // The forced field gets its focus after a delay; the interface clock is moved forward by it
    // instead of waiting.
    interfaceTime::advance(ArtworkInlineEditorState::kForcedFocusDelayMs);
    settle();
    EXPECT_TRUE(medium->hasFocus());
    QTest::keyClicks(medium, QStringLiteral("Ink"));
    // The medium starts empty, and each key reports the whole text so far.
    EXPECT_EQ(changes, (QStringList{"medium=I", "medium=In", "medium=Ink"}));
    // Return ends the editing, which brings back the rows and the text section hidden until then.
    QTest::keyClick(medium, Qt::Key_Return);
    settle();
    EXPECT_EQ(editor->state().editingFieldID, std::nullopt);
    EXPECT_TRUE(editor->cell(QStringLiteral("title"))->isVisibleTo(window));
    EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("field-artworkText"))->isVisibleTo(window));

    // The dimension captions carry the unit; the numeric field's Done commits.
    bool found = false;
    // The caption is upper case and takes its unit from the config, here inches.
    for (QLabel* label : editor->findChildren<QLabel*>())
        found = found || label->text() == QLatin1String("WIDTH (IN)");
    EXPECT_TRUE(found);
    QTest::mouseClick(editor->cell(QStringLiteral("artworkDepth")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(editor->cell(QStringLiteral("year"))->isVisibleTo(window));
    // The numeric field has its own Done button, so the general button for closing the keyboard
    // stays hidden.
    EXPECT_FALSE(editor->closeKeyboardButton()->isVisibleTo(window));
    auto* depth = editor->findChild<NumericAccessoryTextField*>(QStringLiteral("inline.artworkDepth"));
    // The focus comes some time after the click; keys sent before it would miss the field.
    ASSERT_TRUE(waitUntil([&] { return depth->field()->hasFocus(); }));
    EXPECT_TRUE(depth->doneButton()->isVisible());
    QTest::keyClicks(depth->field(), QStringLiteral("4"));
    QTest::mouseClick(depth->doneButton(), Qt::LeftButton);
    settle();
    // The total for the whole test: the "4" made the depth dirty, and ending the medium earlier
    // added no commit.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(editor->state().editingFieldID, std::nullopt);
}

// Each one-line field of the sheet's editor takes no more than the store keeps of it: a paste
// past the limit over the whole text keeps what fits, "-END" typed after it is refused, and
// what reaches the host is what the field shows.
TEST_F(InlineEditorWidget, EachFieldTakesNoMoreThanTheStoreKeeps)
{
    auto* editor = make(ArtworkInlineEditor::LayoutStyle::wrapped);
    // Builds text from a pattern of five visible characters that takes ten UTF-16 units: A and b,
    // an emoji joined from two, an e with a combining accent, and a hyphen. A limit counted in
    // units or code points, or a cut inside a joined character, would give a different text.
    // Repeating it count times gives more than enough to cut from.
    const auto charactersOf = [](qint64 count) {
        return truncatedToGraphemes(QStringLiteral("Ab\U0001F469\u200D\U0001F3A8e\u0301-").repeated(int(count)), count);
    };
    for (const QString id : {"title", "medium", "year", "artworkWidth", "artworkHeight", "artworkDepth"}) {
        SCOPED_TRACE(id.toStdString());
        QTest::mouseClick(editor->cell(id), Qt::LeftButton);
        settle();
        auto* field = editor->findChild<QLineEdit*>(id);
        ASSERT_NE(field, nullptr);
        // Everything is selected first, so the paste replaces the old text; what was left of it
        // would use up part of the limit.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // 25 characters too many. The text for a smaller count is the beginning of the text for a
        // larger one, so the expected result is simply charactersOf(limit).
        QApplication::clipboard()->setText(charactersOf(artworkFieldLimit(id) + 25));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("-END"));
        EXPECT_EQ(field->text(), charactersOf(artworkFieldLimit(id)));
        // The last report has to match what the field shows, so the host does not hold the pasted
        // surplus.
        EXPECT_EQ(changes.value(changes.size() - 1), id + '=' + field->text());
        // Ends the editing, so the next cell is opened from a closed state.
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
    }
}

TEST_F(InlineEditorWidget, WrappedTilesCloseOnASecondTapAndEscapeClosesTheKeyboard)
{
    auto* editor = make(ArtworkInlineEditor::LayoutStyle::wrapped);
    QTest::mouseClick(editor->cell(QStringLiteral("title")), Qt::LeftButton);
    settle();
    EXPECT_EQ(editor->state().editingFieldID, QStringLiteral("title"));
    EXPECT_TRUE(editor->closeKeyboardButton()->isVisible());
    QTest::mouseClick(editor->cell(QStringLiteral("title")), Qt::LeftButton);
    // The second click works at once; this check needs no settle before it.
    EXPECT_EQ(editor->state().editingFieldID, std::nullopt);

    QTest::mouseClick(editor->cell(QStringLiteral("artworkHeight")), Qt::LeftButton);
    settle();
    auto* height = editor->findChild<NumericAccessoryTextField*>(QStringLiteral("inline.artworkHeight"));
    ASSERT_TRUE(waitUntil([&] { return height->field()->hasFocus(); }));
    QTest::keyClicks(height->field(), QStringLiteral("1"));
    QTest::keyClick(height->field(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(editor->state().editingFieldID, std::nullopt);
    // Escape counts as leaving the field: the typed "1" had changed the height, so the dimensions
    // are committed.
    EXPECT_EQ(commits, 1);
    // The height started as "20". The title was opened and closed without typing and has left no
    // entry.
    EXPECT_EQ(changes, QStringList{QStringLiteral("artworkHeight=201")});

    // The host's new texts show while another field is edited.
    QTest::mouseClick(editor->cell(QStringLiteral("medium")), Qt::LeftButton);
    Artwork renamed = artwork("A");
    renamed.title = QStringLiteral("Renamed");
    // New texts arrive while the medium is open. They have to reach the closed title tile without
    // waiting for the editing to end.
    editor->setArtwork(renamed);
    bool shown = false;
    for (QLabel* label : editor->cell(QStringLiteral("title"))->findChildren<QLabel*>())
        shown = shown || label->text() == QLatin1String("Renamed");
    EXPECT_TRUE(shown);
}

class WizardSheet : public ArtworkTest {};

TEST_F(WizardSheet, StepsFollowTheLayoutAndUnitAndEveryMoveReportsTheValues)
{
    // The artwork layout has six steps: title, medium, year, height, width and depth. The layout
    // with text adds a seventh, multiline one.
    const ArtworkWizardPayload six{artwork("A"), UnitSystem::in, ArtworkLayoutMode::artwork};
    const QList<WizardStep> steps = ArtworkWizardSheet::steps(*store, six);
    ASSERT_EQ(steps.size(), 6);
    EXPECT_EQ(steps[3].label, QStringLiteral("Height (in)"));
    EXPECT_EQ(steps[5].id, QStringLiteral("artworkDepth"));
    // Taken from the current date, not from a fixed text, so the expectation moves with the year.
    EXPECT_EQ(steps[2].placeholder, QString::number(QDate::currentDate().year()));
    EXPECT_EQ(steps[2].keyboard, WizardKeyboard::numberPad);
    const QList<WizardStep> seven =
        ArtworkWizardSheet::steps(*store, {artwork("A"), UnitSystem::cm, ArtworkLayoutMode::artworkText});
    ASSERT_EQ(seven.size(), 7);
    EXPECT_EQ(seven[6].kind.type, WizardFieldKind::Type::multiline);
    EXPECT_EQ(seven[4].label, QStringLiteral("Width (cm)"));

    QStringList calls;
    WizardValues last;
    // The six-step layout has no step for artworkText, so its value has to pass through the wizard
    // untouched.
    const WizardValues initial = {{"title", "Alpha"}, {"artworkText", "kept"}};
    auto* sheet = showInWindow(new ArtworkWizardSheet(
        *store, six, initial,
        {[&](const WizardValues& v) { calls.append("submit"); last = v; },
         [&](const WizardValues& v) { calls.append("draft"); last = v; },
         [&](const WizardValues& v) { calls.append("cancel"); last = v; }}));
    WizardFlowView* wizard = sheet->wizard();
    wizard->lineField()->setFocus();
    QTest::keyClicks(wizard->lineField(), QStringLiteral(" II"));
    wizard->advance();
    // A move to the next step reports a draft and does not submit.
    EXPECT_EQ(calls, QStringList{"draft"});
    EXPECT_EQ(last.value("title"), QStringLiteral("Alpha II"));
    EXPECT_EQ(wizard->stepIndex(), 1);
    wizard->cancelWizard();
    // Cancelling reports the current values as a draft first and then as cancelled, so the list
    // grows by two.
    EXPECT_EQ(calls, (QStringList{"draft", "draft", "cancel"}));
    EXPECT_EQ(last.value("artworkText"), QStringLiteral("kept"));
    widgets.clear();  // the wizard reports once more as it goes, while `calls` still exists
}

// Each step of the artwork wizard takes no more than the store keeps of its field: a paste
// past the limit over the whole text keeps what fits, "-END" typed after it is refused, and
// Save hands over what the steps showed.
TEST_F(WizardSheet, EveryStepTakesNoMoreThanTheStoreKeeps)
{
    // The same pattern as in the inline editor's limit test: five visible characters in ten UTF-16
    // units.
    const auto charactersOf = [](qint64 count) {
        return truncatedToGraphemes(QStringLiteral("Ab\U0001F469\u200D\U0001F3A8e\u0301-").repeated(int(count)), count);
    };
    WizardValues submitted;
    auto* sheet = showInWindow(new ArtworkWizardSheet(
        *store, {artwork("A"), UnitSystem::cm, ArtworkLayoutMode::artworkText}, {{"title", "Alpha"}},
        {[&](const WizardValues& v) { submitted = v; }, [](const WizardValues&) {}, [](const WizardValues&) {}}));
    WizardFlowView* wizard = sheet->wizard();
    QStringList ids;
    // Ends when the last advance submits. The bound of seven stops the loop if a step refuses to
    // move on.
    for (int i = 0; i < 7 && submitted.isEmpty(); ++i) {
        const QString id = wizard->currentStep().id;
        SCOPED_TRACE(id.toStdString());
        ids.append(id);
        const qint64 limit = artworkFieldLimit(id);
        // With a limit of zero the expected text would be empty and the comparison would prove
        // little.
        ASSERT_GT(limit, 0);
        // A step shows either a line field or a multiline one. The cast gives both branches the
        // same pointer type.
        QWidget* field = wizard->lineField() ? static_cast<QWidget*>(wizard->lineField()) : wizard->multilineField();
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(charactersOf(limit + 25));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("-END"));
        const QString shown = wizard->lineField() ? wizard->lineField()->text() : typedText(wizard->multilineField());
        EXPECT_EQ(shown, charactersOf(limit));
        wizard->advance();
        settle();
    }
    // Seven entries show that the wizard did not submit early and skip a step.
    EXPECT_EQ(ids.size(), 7);
    // Values of the early steps have to last until the end, and the pasted title has to replace
    // "Alpha".
    for (const QString& id : ids)
        EXPECT_EQ(submitted.value(id), charactersOf(artworkFieldLimit(id))) << id.toStdString();
    // Destroys the sheet while `submitted` still exists, since its callbacks refer to it.
    widgets.clear();
}

}  // namespace
