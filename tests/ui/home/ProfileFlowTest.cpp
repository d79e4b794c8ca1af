// The artist-profile flow over a real store: list -> section -> list, the commit rules
// (what reaches the store and the database, and when), the section editor's apply rules,
// the inline editor's ways of ending an edit, and the web-CV-import guard.

#include "HomeTestSupport.h"

#include "ui/home/HomeModel.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/Wizard.h"

#include <QClipboard>

#include <QLineEdit>

namespace quorvane::test {
namespace {

class ProfileFlowTest : public HomeTest {
protected:
    ProfileSectionEditorHost* editor() const { return home->findChild<ProfileSectionEditorHost*>(); }
    ProfileSectionWizardHost* wizard() const { return home->findChild<ProfileSectionWizardHost*>(); }
    // Lets a deleted page go.
    void flush()
    {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
};

TEST_F(ProfileFlowTest, ListSectionListAndBackWithoutEditsWritesNothing)
{
    setDetails([](ArtistDetails& d) { d.email = QStringLiteral("ada@example.com"); });
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    openHome();
    ASSERT_NE(find(QStringLiteral("content.baseline.studio")), nullptr);
    click(QStringLiteral("studio.dashboard.identityAction"));
    EXPECT_TRUE(home->showDetailsSectionPicker());
    EXPECT_TRUE(store->isStudioProfileFlowActive());
    EXPECT_EQ(find(QStringLiteral("content.baseline.studio")), nullptr);  // no top bar in the flow
    // Contact has a value in the baseline: its editor, with both neighbours.
    click(QStringLiteral("studio.profile.section.contact"));
    flush();
    ASSERT_NE(editor(), nullptr);
    EXPECT_NE(find(QStringLiteral("profileSectionEditor.previous")), nullptr);
    EXPECT_NE(find(QStringLiteral("profileSectionEditor.next")), nullptr);
    // The grid shows one card per field.
    auto* card = find<HomeButton>(QStringLiteral("detailsCard.email"));
    ASSERT_NE(card, nullptr);
    EXPECT_GT(card->height(), 50);
    EXPECT_GE(card->parentWidget()->height(), card->height());  // the grid is not squeezed
    // Back to the list, then out of the flow: no commit.
    click(QStringLiteral("profileSectionEditor.back"));
    flush();
    EXPECT_EQ(home->desktopProfileSection(), std::nullopt);
    click(QStringLiteral("studio.profile.back"));
    flush();
    EXPECT_FALSE(home->showDetailsSectionPicker());
    EXPECT_FALSE(store->isStudioProfileFlowActive());
    EXPECT_FALSE(store->isSaveWaiting());
}

TEST_F(ProfileFlowTest, MovingToTheNextSectionCommitsAndFlushes)
{
    setDetails([](ArtistDetails& d) { d.email = QStringLiteral("ada@example.com"); });
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::contact);
    flush();
    ASSERT_NE(editor(), nullptr);
    // Edit the phone through the working copy, as the inline editor writes it.
    home->workingCopy().setValue(QStringLiteral("phone"), QStringLiteral("+33 1 23"));
    EXPECT_EQ(stored().details.phone, QString());
    click(QStringLiteral("profileSectionEditor.next"));
    flush();
    // Written (the flush queued at once), baseline moved, next section shown (a wizard: the
    // address is empty).
    EXPECT_EQ(stored().details.phone, QStringLiteral("+33 1 23"));
    EXPECT_EQ(home->detailsWizardBaselineValues().value(QStringLiteral("phone")), QStringLiteral("+33 1 23"));
    EXPECT_EQ(home->desktopProfileSection(), ProfileSection::postalAddress);
    EXPECT_NE(wizard(), nullptr);
}

// Every way out of a section without an edit writes nothing: the project's modification time
// stays, in the database and on screen; an edit moves it to the time it was made.
TEST_F(ProfileFlowTest, LeavingASectionUntouchedKeepsTheModificationTime)
{
    setDetails([](ArtistDetails& d) {
        d.firstName = QStringLiteral("Ada");
        d.email = QStringLiteral("ada@example.com");
    });
    // The modification time as the database holds it, read on a new connection.
    const auto storedModification = [this] {
        EXPECT_TRUE(waitForSavesToSettle(*store));
        SQLiteSnapshotRepository reader(
            std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))), env.media->directory());
        return reader.load(projectId).first.updatedAt.millisecondsSince1970();
    };
    const qint64 before = storedModification();
    ASSERT_EQ(store->project().updatedAt.millisecondsSince1970(), before);

    struct Road {
        const char* name;
        ProfileSection section;  // contact and identity have values (an editor), birth details none (a wizard)
        std::function<void()> leave;
    };
    const QList<Road> roads{
        {"Next", ProfileSection::contact, [&] { click(QStringLiteral("profileSectionEditor.next")); }},
        {"Previous", ProfileSection::contact, [&] { click(QStringLiteral("profileSectionEditor.previous")); }},
        {"close", ProfileSection::identity, [&] { click(QStringLiteral("profileSectionEditor.close")); }},
        {"wizard's Close", ProfileSection::birthDetails, [&] { click(QStringLiteral("wizard.close")); }},
        {"wizard's Save", ProfileSection::birthDetails,
         [&] {
             for (int step = 0; step < 5 && !find(QStringLiteral("wizard.save")); ++step)
                 click(QStringLiteral("wizard.next"));
             click(QStringLiteral("wizard.save"));
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        env.clock->advance(60);
        home.reset();
        openHome();
        click(QStringLiteral("studio.dashboard.identityAction"));
        click(QStringLiteral("studio.profile.section.") + toRaw(road.section));
        flush();
        ASSERT_NE(road.section == ProfileSection::birthDetails ? static_cast<QWidget*>(wizard()) : editor(), nullptr);
        road.leave();
        flush();
        EXPECT_FALSE(store->isSaving());  // nothing was written
        EXPECT_EQ(storedModification(), before);
        EXPECT_EQ(store->project().updatedAt.millisecondsSince1970(), before);
    }

    // Typed, then closed: the edit's time, stored and shown.
    env.clock->advance(60);
    home.reset();
    openHome();
    click(QStringLiteral("studio.dashboard.identityAction"));
    click(QStringLiteral("studio.profile.section.identity"));
    flush();
    click(QStringLiteral("detailsCard.firstName"));
    auto* input = find<QLineEdit>(QStringLiteral("detailsEditor.input.firstName"));
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, QStringLiteral("line"));
    const qint64 edited = env.clock->now().millisecondsSince1970();
    click(QStringLiteral("profileSectionEditor.close"));
    flush();
    EXPECT_EQ(stored().details.firstName, QStringLiteral("Adaline"));
    EXPECT_EQ(storedModification(), edited);
    EXPECT_EQ(store->project().updatedAt.millisecondsSince1970(), edited);
}

TEST_F(ProfileFlowTest, MarksFollowTheWorkingCopyScreensFollowTheBaseline)
{
    openHome();
    home->openDetailsSectionPicker();
    flush();
    auto mark = [this] {
        return find<QWidget>(QStringLiteral("studio.profile.mark.identity"))->property("symbolName").toString();
    };
    EXPECT_EQ(mark(), QStringLiteral("circle"));
    home->workingCopy().setValue(QStringLiteral("nameDisplayMode"), QStringLiteral("both"));
    EXPECT_EQ(mark(), QStringLiteral("circle"));  // a display mode alone is no content
    home->workingCopy().setValue(QStringLiteral("firstName"), QStringLiteral("Ada"));
    EXPECT_EQ(mark(), QStringLiteral("checkmark.circle.fill"));
    // The baseline is still empty: identity opens as the wizard.
    click(QStringLiteral("studio.profile.section.identity"));
    flush();
    ASSERT_NE(wizard(), nullptr);
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(ProfileFlowTest, WizardSubmitCommitsAndTheSectionReopensAsEditor)
{
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::birthDetails);
    flush();
    ASSERT_NE(wizard(), nullptr);
    WizardFlowView* flow = wizard()->wizard();
    flow->lineField()->setText(QStringLiteral("1989"));
    QTest::keyClicks(flow->lineField(), QStringLiteral(" "));
    flow->advance();
    flow->advance();
    flow->advance();  // the last step submits
    flush();
    EXPECT_EQ(home->desktopProfileSection(), std::nullopt);
    EXPECT_EQ(stored().details.birthYear, QStringLiteral("1989"));
    home->chooseSection(ProfileSection::birthDetails);
    flush();
    EXPECT_NE(editor(), nullptr);
}

TEST_F(ProfileFlowTest, CloseAllCommitsAndReturnsToTheDashboard)
{
    setDetails([](ArtistDetails& d) { d.firstName = QStringLiteral("Ada"); });
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::identity);
    flush();
    home->workingCopy().setValue(QStringLiteral("lastName"), QStringLiteral("Lovelace"));
    click(QStringLiteral("profileSectionEditor.close"));
    flush();
    EXPECT_FALSE(home->showDetailsSectionPicker());
    EXPECT_EQ(stored().details.lastName, QStringLiteral("Lovelace"));
    EXPECT_NE(find(QStringLiteral("studio.dashboard")), nullptr);
}

// A web CV import that targets the open project makes the store ignore details updates:
// the flow keeps the edits and the baseline, and tells the user.
TEST_F(ProfileFlowTest, CommitRefusedDuringWebCVImportKeepsTheEdits)
{
    setDetails([](ArtistDetails& d) { d.firstName = QStringLiteral("Ada"); });
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::identity);
    flush();
    probe(*store).setWebCVImportTargetID(projectId);
    home->workingCopy().setValue(QStringLiteral("lastName"), QStringLiteral("Lovelace"));
    click(QStringLiteral("profileSectionEditor.close"));
    flush();
    EXPECT_TRUE(home->showDetailsSectionPicker());  // still open: closing would drop the edits
    EXPECT_EQ(home->detailsWizardValues().value(QStringLiteral("lastName")), QStringLiteral("Lovelace"));
    EXPECT_EQ(home->detailsWizardBaselineValues().value(QStringLiteral("lastName")), QString());
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->snapshot().details.lastName, QString());
    // Once the import is over the same commit goes through.
    probe(*store).setWebCVImportTargetID(std::nullopt);
    click(QStringLiteral("profileSectionEditor.close"));
    flush();
    EXPECT_FALSE(home->showDetailsSectionPicker());
    EXPECT_EQ(stored().details.lastName, QStringLiteral("Lovelace"));
}

TEST_F(ProfileFlowTest, ResetCounterReturnsToTheDashboard)
{
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::contact);
    flush();
    home->setResetNavigationToken(home->resetNavigationToken() + 1);
    flush();
    EXPECT_FALSE(home->showDetailsSectionPicker());
    EXPECT_EQ(home->desktopProfileSection(), std::nullopt);
    EXPECT_NE(find(QStringLiteral("studio.dashboard")), nullptr);
}

// The section editor: what each action hands to onApplyValues and the others.
TEST_F(ProfileFlowTest, SectionEditorApplyRules)
{
    DetailsValuesBinding values;
    values.setValues(completedDetailsValues({{QStringLiteral("email"), QStringLiteral("a@b.c")}}));
    QStringList calls;
    ProfileSectionEditorHost::Callbacks callbacks;
    callbacks.onApplyValues = [&](const DetailsValues&) { calls << QStringLiteral("apply"); };
    callbacks.onCloseAll = [&](const DetailsValues& v) { calls << QStringLiteral("close:") + v.value(QStringLiteral("email")); };
    callbacks.onBack = [&] { calls << QStringLiteral("back"); };
    const auto texts = [] {
        ProfileSectionEditorHost::Texts t;
        t.title = QStringLiteral("Contact");
        t.fields = detailsFields(ProfileSection::contact, QStringLiteral("en"));
        t.nextSectionTitle = QStringLiteral("Next");  // a title without an action shows no button
        return t;
    };
    ProfileSectionEditorHost host(*store, texts, values, callbacks);
    host.resize(800, 600);
    host.show();
    settle();
    EXPECT_EQ(host.findChild<QWidget*>(QStringLiteral("profileSectionEditor.next")), nullptr);

    // Tap a card: the panel opens on it; the title reads "Edit".
    QTest::mouseClick(host.findChild<QWidget*>(QStringLiteral("detailsCard.website")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(host.showInlineEditor());
    EXPECT_EQ(host.navigationTitle(), QStringLiteral("Edit"));
    EXPECT_EQ(host.grid()->hoveredFieldID(), std::nullopt);
    auto* input = host.findChild<QLineEdit*>(QStringLiteral("detailsEditor.input.website"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QStringLiteral("ada.example"));
    EXPECT_EQ(values.values().value(QStringLiteral("website")), QStringLiteral("ada.example"));
    EXPECT_TRUE(calls.isEmpty());  // typing reports nothing
    // Back with the panel open: apply, and the panel collapses without a commit; the screen stays.
    host.handleBack();
    flush();
    EXPECT_EQ(calls, QStringList{QStringLiteral("apply")});
    EXPECT_FALSE(host.showInlineEditor());
    // Back from the grid: apply, then onBack.
    calls.clear();
    host.handleBack();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("apply"), QStringLiteral("back")}));
    calls.clear();
    host.handleCloseAll();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("apply"), QStringLiteral("close:a@b.c")}));
    calls.clear();
    host.hide();
    EXPECT_EQ(calls, QStringList{QStringLiteral("apply")});  // leaving the screen applies once more
}

// The details editor's working copy commits every field at once: of a name edited at both
// ends only the two typed stretches are cleaned.
TEST_F(ProfileFlowTest, TheWorkingCopyCleansOnlyWhatWasTypedIntoAField)
{
    setDetails([](ArtistDetails& d) { d.firstName = QStringLiteral("Ana <i>"); });
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::identity);
    flush();
    ASSERT_NE(editor(), nullptr);
    click(QStringLiteral("detailsCard.firstName"));
    auto* input = find<QLineEdit>(QStringLiteral("detailsEditor.input.firstName"));
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_Home);
    QTest::keyClicks(input, QStringLiteral("Dr "));
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, QStringLiteral(" Jr&amp;"));
    click(QStringLiteral("profileSectionEditor.close"));
    flush();
    EXPECT_EQ(store->snapshot().details.firstName, QStringLiteral("Dr Ana <i> Jr&"));
    EXPECT_EQ(stored().details.firstName, QStringLiteral("Dr Ana <i> Jr&"));
}

// A tag typed into a name is gone from the field as it is typed, so the field shows what is
// stored while it keeps the focus.
TEST_F(ProfileFlowTest, ATagTypedIntoANameIsGoneFromTheFieldAtOnce)
{
    setDetails([](ArtistDetails& d) { d.firstName = QStringLiteral("Ann"); });
    openHome();
    home->openDetailsSectionPicker();
    home->chooseSection(ProfileSection::identity);
    flush();
    ASSERT_NE(editor(), nullptr);
    click(QStringLiteral("detailsCard.firstName"));
    auto* input = find<QLineEdit>(QStringLiteral("detailsEditor.input.firstName"));
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, QStringLiteral(" <i>B</i> Lee"));
    EXPECT_EQ(input->text(), QStringLiteral("Ann B Lee"));
    EXPECT_EQ(input->cursorPosition(), input->text().size());
    click(QStringLiteral("profileSectionEditor.close"));
    flush();
    EXPECT_EQ(store->snapshot().details.firstName, QStringLiteral("Ann B Lee"));
    EXPECT_EQ(stored().details.firstName, QStringLiteral("Ann B Lee"));
}

TEST_F(ProfileFlowTest, HoverFillIsReadableInDark)
{
    AppPalette::setAppearance(Appearance::light);
    EXPECT_EQ(DetailsSectionSummaryList::hoverFill(), QColor(Qt::white));
    AppPalette::setAppearance(Appearance::dark);
    const QColor dark = DetailsSectionSummaryList::hoverFill();
    AppPalette::setAppearance(Appearance::light);
    EXPECT_NE(dark, QColor(Qt::white));
    // Enough contrast for the dark palette's primary text.
    EXPECT_LT(dark.lightnessF(), 0.3);
}

// The inline editor: each way an edit ends, with or without a commit.
TEST_F(ProfileFlowTest, InlineEditorEndOfEditTable)
{
    struct Case {
        const char* name;
        QString field;
        std::function<void(DetailsInlineEditor&)> end;
        bool commits;
        bool clears;
    };
    auto clickChild = [](DetailsInlineEditor& e, const QString& name) {
        QWidget* w = e.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    };
    const QList<Case> cases{
        {"Done", QStringLiteral("email"), [&](DetailsInlineEditor& e) { clickChild(e, QStringLiteral("detailsEditor.done")); }, true, true},
        {"Return", QStringLiteral("email"),
         [](DetailsInlineEditor& e) {
             QTest::keyClick(e.findChild<QLineEdit*>(QStringLiteral("detailsEditor.input.email")), Qt::Key_Return);
         },
         true, true},
        {"numeric OK", QStringLiteral("phone"), [&](DetailsInlineEditor& e) { clickChild(e, QStringLiteral("detailsEditor.numericDone")); }, true, true},
        {"option", QStringLiteral("nameDisplayMode"), [&](DetailsInlineEditor& e) { clickChild(e, QStringLiteral("detailsEditor.option.both")); }, true, true},
        {"close keyboard", QStringLiteral("email"), [&](DetailsInlineEditor& e) { clickChild(e, QStringLiteral("detailsEditor.closeKeyboard")); }, true, true},
        {"collapse", QStringLiteral("email"), [](DetailsInlineEditor& e) { e.requestCollapse(); }, false, true},
        {"numeric loses focus", QStringLiteral("phone"),
         [](DetailsInlineEditor& e) {
             e.findChild<QLineEdit*>(QStringLiteral("detailsEditor.numeric.phone"))->clearFocus();
         },
         false, false},
    };
    QList<DetailsEditorField> fields = detailsFields(ProfileSection::contact, QStringLiteral("en"));
    fields.append(detailsFields(ProfileSection::identity, QStringLiteral("en")).at(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailsValuesBinding values;
        int commits = 0;
        QList<std::optional<QString>> reports;
        DetailsInlineEditor::Config config;
        config.fields = fields;
        config.onCommitCurrentEdit = [&] { ++commits; };
        config.onActiveFieldChange = [&](const std::optional<QString>& id) { reports.append(id); };
        DetailsInlineEditor editor(*store, values, config);
        editor.resize(500, 200);
        editor.show();
        editor.activateWindow();
        editor.tapRow(c.field);
        settle();
        ASSERT_EQ(editor.editingFieldID(), c.field);
        c.end(editor);
        settle();
        EXPECT_EQ(commits, c.commits ? 1 : 0);
        EXPECT_EQ(editor.editingFieldID().has_value(), !c.clears);
        if (c.clears)
            EXPECT_EQ(reports.last(), std::nullopt);
        if (QString(c.name) == QLatin1String("option"))
            EXPECT_EQ(values.values().value(QStringLiteral("nameDisplayMode")), QStringLiteral("both"));
    }
}

TEST_F(ProfileFlowTest, InlineEditorFocusRules)
{
    DetailsValuesBinding values;
    DetailsInlineEditor::Config config;
    config.fields = detailsFields(ProfileSection::birthDetails, QStringLiteral("en"));
    config.forcedInitialFieldID = QStringLiteral("birthPlace");
    DetailsInlineEditor editor(*store, values, config);
    editor.show();
    EXPECT_EQ(editor.editingFieldID(), QStringLiteral("birthPlace"));  // opened on appearance
    interfaceTime::advance(250);
    EXPECT_EQ(editor.focusedFieldID(), QStringLiteral("birthPlace"));
    editor.tapRow(QStringLiteral("birthPlace"));
    editor.requestCollapse();
    editor.tapRow(QStringLiteral("birthYear"));
    EXPECT_EQ(editor.focusedFieldID(), std::nullopt);  // the numeric field focuses itself
    interfaceTime::advance(250);
    EXPECT_EQ(editor.focusedFieldID(), std::nullopt);
}

TEST_F(ProfileFlowTest, ListMarksAreReadAndAWizardShowsOneBackThatStepsBackThenLeaves)
{
    openHome();
    home->openDetailsSectionPicker();
    flush();
    auto* row = find<QWidget>(QStringLiteral("studio.profile.section.identity"));
    auto* mark = find<QWidget>(QStringLiteral("studio.profile.mark.identity"));
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("Incomplete"));
    EXPECT_EQ(row->accessibleDescription(), QStringLiteral("Incomplete"));
    home->workingCopy().setValue(QStringLiteral("firstName"), QStringLiteral("Ada"));
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("Complete"));
    EXPECT_EQ(row->accessibleDescription(), QStringLiteral("Complete"));

    home->chooseSection(ProfileSection::birthDetails);
    flush();
    ASSERT_NE(wizard(), nullptr);
    const auto shownBacks = [this] {
        QList<QAbstractButton*> backs;
        for (auto* button : wizard()->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && (button->accessibleName() == QLatin1String("Back") || button->text() == QLatin1String("Back")))
                backs.append(button);
        }
        return backs;
    };
    WizardFlowView* flow = wizard()->wizard();
    flow->advance();
    ASSERT_EQ(flow->stepIndex(), 1);
    ASSERT_EQ(shownBacks().size(), 1);
    shownBacks().first()->click();
    flush();
    ASSERT_NE(wizard(), nullptr);
    EXPECT_EQ(flow->stepIndex(), 0);
    EXPECT_EQ(shownBacks().size(), 1);
    shownBacks().first()->click();
    flush();
    EXPECT_EQ(wizard(), nullptr);
}

// Every detail the store holds to a limit, in each section's wizard and then in its inline
// editor: a paste past the limit over the whole text keeps what fits, "-END" typed after it
// is refused, and the store and the database hold what the field showed.
TEST_F(ProfileFlowTest, EveryDetailTakesNoMoreThanTheStoreKeeps)
{
    // Characters of more than one code unit, with no space or slash for the store to tidy.
    const auto charactersOf = [](qint64 count) {
        return truncatedToGraphemes(QStringLiteral("Ab\U0001F469\u200D\U0001F3A8e\u0301-").repeated(int(count)), count);
    };
    const auto pasteOverAllThenType = [](QLineEdit* field, const QString& pasted) {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("-END"));
    };
    QStringList capped;
    for (const QString& id : detailKeys()) {
        if (artistDetailLimit(id) > 0)
            capped.append(id);
    }
    EXPECT_EQ(capped.size(), 12);
    const auto kept = [&](const QString& id) { return charactersOf(artistDetailLimit(id)); };
    const auto expectStored = [&](const ArtistDetails& details, const QString& id) {
        EXPECT_EQ(detailsValues(details).value(id), kept(id)) << id.toStdString();
    };
    openHome();
    for (const bool wizardRoad : {true, false}) {
        SCOPED_TRACE(wizardRoad ? "wizard" : "inline editor");
        for (const ProfileSection section : allProfileSections()) {
            home->openDetailsSectionPicker();
            home->chooseSection(section);
            flush();
            const QList<DetailsEditorField> fields = detailsFields(section, QStringLiteral("en"));
            if (wizardRoad) {
                ASSERT_NE(wizard(), nullptr);
                WizardFlowView* flow = wizard()->wizard();
                for (const DetailsEditorField& field : fields) {
                    ASSERT_EQ(flow->currentStep().id, field.id);
                    if (capped.contains(field.id)) {
                        SCOPED_TRACE(field.id.toStdString());
                        ASSERT_NE(flow->lineField(), nullptr);
                        pasteOverAllThenType(flow->lineField(), charactersOf(artistDetailLimit(field.id) + 25));
                        EXPECT_EQ(flow->lineField()->text(), kept(field.id));
                    }
                    flow->advance();
                    flush();
                }
            } else {
                ASSERT_NE(editor(), nullptr);
                for (const DetailsEditorField& field : fields) {
                    if (!capped.contains(field.id))
                        continue;
                    SCOPED_TRACE(field.id.toStdString());
                    click(QStringLiteral("detailsCard.") + field.id);
                    QLineEdit* input = find<QLineEdit>(QStringLiteral("detailsEditor.input.") + field.id);
                    if (!input)
                        input = find<QLineEdit>(QStringLiteral("detailsEditor.numeric.") + field.id);
                    ASSERT_NE(input, nullptr);
                    // From a value of its own: the paste is an edit.
                    giveFieldText(input, QStringLiteral("x"));
                    pasteOverAllThenType(input, charactersOf(artistDetailLimit(field.id) + 25));
                    EXPECT_EQ(input->text(), kept(field.id));
                    click(QStringLiteral("detailsEditor.done"));
                    flush();
                }
                click(QStringLiteral("profileSectionEditor.close"));
                flush();
            }
            for (const DetailsEditorField& field : fields) {
                if (capped.contains(field.id))
                    expectStored(store->snapshot().details, field.id);
            }
        }
        const StudioSnapshot reopened = stored();
        for (const QString& id : capped)
            expectStored(reopened.details, id);
    }
}

}  // namespace
}  // namespace quorvane::test
