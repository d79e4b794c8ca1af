/*
 * Takes the step-by-step form through typing, moving, submitting and closing, and records what it
 * tells its host. Each step edits one value under the step's id; values are kept inside the wizard
 * and handed over after a typing pause or at once on a move, a close, a hide or the application
 * going inactive. Submit, cancel and dismiss are separate calls, and the host decides what becomes
 * of the wizard. Typed values are normalized by step id, and the field widget is reused or
 * replaced depending on the next step. Timing runs on the manual interface clock, so no test waits
 * out the real delay.
 */
#include "KitTestSupport.h"

#include "model/LocalizedStrings.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/Wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Label and placeholder are derived from the id, so "mail" gives "mail placeholder" and a test can
// tell which step a field shows. The keyboard matters because a different one makes the wizard
// build a new field.
WizardStep textStep(const QString& id, WizardKeyboard keyboard = WizardKeyboard::standard)
{
    WizardStep s;
    s.id = id;
    s.label = id + QStringLiteral(" label");
    s.placeholder = id + QStringLiteral(" placeholder");
    s.kind = WizardFieldKind::text();
    s.keyboard = keyboard;
    return s;
}

// The ids "legal" and "artist" are what gets stored; the names are only shown. One choice comes
// without a subtitle and one with, so both row forms are built.
WizardStep optionsStep(const QString& id)
{
    WizardStep s;
    s.id = id;
    s.label = QStringLiteral("Display");
    s.help = QStringLiteral("How your name shows");
    s.kind = WizardFieldKind::choices({{QStringLiteral("legal"), QStringLiteral("Legal name"), std::nullopt},
                                       {QStringLiteral("artist"), QStringLiteral("Artist name"), QStringLiteral("As signed")}});
    return s;
}

WizardStep multilineStep(const QString& id, int height)
{
    WizardStep s;
    s.id = id;
    s.label = QStringLiteral("Role");
    s.kind = WizardFieldKind::multiline();
    // The height is that of the editor itself; the frame around it adds its own padding.
    s.multilineMinHeight = height;
    return s;
}

// Records everything the wizard reports to its host. The callbacks capture the fixture, and the
// wizards live in the test bodies, so they are gone before the lists they write to.
class WizardTest : public KitTest {
protected:
    std::unique_ptr<WizardFlowView> make(QList<WizardStep> steps, const std::function<void(WizardConfig&)>& adjust = {},
                                         const WizardValues& values = {})
    {
        WizardConfig config;
        config.title = QStringLiteral("Artist");
        config.steps = std::move(steps);
        // Hand-overs go to their own list, apart from the closing calls, so a test can count them
        // exactly.
        config.onValuesChange = [this](const WizardValues& v) { reports.append(v); };
        config.onCancel = [this](const WizardValues& v) { log.append(QStringLiteral("cancel")), last = v; };
        config.onSubmit = [this](const WizardValues& v) { log.append(QStringLiteral("submit")), last = v; };
        config.dismiss = [this] { log.append(QStringLiteral("dismiss")); };
        // Runs after the defaults are set and before the config is moved into the wizard, so a
        // test can add to or replace any of them.
        if (adjust)
            adjust(config);
        auto wizard = std::make_unique<WizardFlowView>(*store, std::move(config), values);
        wizard->resize(900, 700);
        wizard->show();
        return wizard;
    }
    static QAbstractButton* button(WizardFlowView& w, const char* name)
    {
        // Gives null when no button has the name. Tests use that to tell whether the primary
        // button is currently "wizard.next" or "wizard.save".
        return w.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // The counter is recognised by its 14-pixel font, so another label of that size found earlier
    // would be taken for it.
    static QLabel* counter(WizardFlowView& w)
    {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->font().pixelSize() == 14)
                return l;
        return nullptr;
    }

    QList<WizardValues> reports;
    QStringList log;
    WizardValues last;
};

TEST_F(WizardTest, OneStepCountsOneOfOneAndSavesAfterHandingTheValuesOver)
{
    auto wizard = make({textStep(QStringLiteral("name"))});
    EXPECT_EQ(wizard->stepCounterText(), QStringLiteral("Step 1 of 1"));
    // A single step is first and last at once: there is nowhere to go back to, and the primary
    // button already saves.
    EXPECT_FALSE(button(*wizard, "wizard.back")->isEnabled());
    QAbstractButton* primary = button(*wizard, "wizard.save");
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->text(), QStringLiteral("Save"));
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("submit")});
    EXPECT_TRUE(wizard->isVisible());  // the host decides
}

TEST_F(WizardTest, StepsMoveForwardAndBackHandingTheValuesOverEachTime)
{
    auto wizard = make({textStep(QStringLiteral("first")), textStep(QStringLiteral("second")),
                        optionsStep(QStringLiteral("display"))});
    EXPECT_EQ(button(*wizard, "wizard.next")->text(), QStringLiteral("Next"));
    wizard->advance();
    EXPECT_EQ(wizard->stepIndex(), 1);
    EXPECT_TRUE(button(*wizard, "wizard.back")->isEnabled());
    wizard->advance();
    EXPECT_EQ(wizard->stepIndex(), 2);
    ASSERT_NE(button(*wizard, "wizard.save"), nullptr);
    // On the last step the save button takes the place of the next button; the two names are not
    // present together.
    EXPECT_EQ(button(*wizard, "wizard.next"), nullptr);
    wizard->goBack();
    EXPECT_EQ(wizard->stepIndex(), 1);
    // Two moves forward and one back make three hand-overs. Closing adds the fourth and hiding the
    // fifth, even though no value has changed in between.
    EXPECT_EQ(reports.size(), 3);
    QTest::mouseClick(button(*wizard, "wizard.close"), Qt::LeftButton);
    EXPECT_EQ(reports.size(), 4);
    EXPECT_EQ(log, QStringList{QStringLiteral("cancel")});
    // The host removes the wizard: the disappearance hands the values over once more.
    wizard->hide();
    EXPECT_EQ(reports.size(), 5);
}

TEST_F(WizardTest, TypingReachesTheHost900msAfterTheLastKeystrokeAndHandOversCancelIt)
{
    auto wizard = make({textStep(QStringLiteral("name")), textStep(QStringLiteral("city"))});
    QLineEdit* field = wizard->lineField();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Ada"));
    EXPECT_EQ(wizard->values().value(QStringLiteral("name")), QStringLiteral("Ada"));
    // The wizard's own value is current with each key; only the report to the host waits for the
    // pause.
    EXPECT_TRUE(reports.isEmpty());
    interfaceTime::advance(899);
    EXPECT_TRUE(reports.isEmpty());
    // The key restarts the delay. By the next check 899 + 899 = 1,798 ms have passed since "Ada",
    // yet only 899 since the last key, so nothing is reported until one more millisecond makes
    // 900.
    QTest::keyClick(field, Qt::Key_A);
    interfaceTime::advance(899);
    EXPECT_TRUE(reports.isEmpty());
    interfaceTime::advance(1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last().value(QStringLiteral("name")), QStringLiteral("Adaa"));

    QTest::keyClick(field, Qt::Key_B);
    EXPECT_TRUE(wizard->hasPendingValuesChange());
    QTest::keyClick(field, Qt::Key_Return);  // advance: reports at once, the pending report goes
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.last().value(QStringLiteral("name")), QStringLiteral("Adaab"));
    EXPECT_FALSE(wizard->hasPendingValuesChange());
    EXPECT_EQ(wizard->stepIndex(), 1);
    // Well past the delay, so a pending report that the move had failed to cancel would have
    // arrived as a third entry.
    interfaceTime::advance(2000);
    EXPECT_EQ(reports.size(), 2);
}

// Return in the field moves to a step that needs another editor: the field it was typed
// in outlives its own key event (Qt still uses it after emitting returnPressed).
TEST_F(WizardTest, ReturnMovesOnToAStepWithAnotherEditor)
{
    // Each of these needs a different editor from the first step: option rows, a multi-line box,
    // or a line field with another keyboard.
    for (const WizardStep& next :
         {optionsStep(QStringLiteral("mode")), multilineStep(QStringLiteral("role"), 120),
          textStep(QStringLiteral("mail"), WizardKeyboard::emailAddress)}) {
        SCOPED_TRACE(next.id.toStdString());
        auto wizard = make({textStep(QStringLiteral("name")), next});
        // A QPointer turns null when its object is deleted, which makes the moment of deletion
        // visible without touching freed memory.
        QPointer<QLineEdit> field = wizard->lineField();
        ASSERT_FALSE(field.isNull());
        QTest::keyClicks(field, QStringLiteral("Ada"));
        QTest::keyPress(field, Qt::Key_Return);
        EXPECT_EQ(wizard->stepIndex(), 1);
        EXPECT_EQ(wizard->values().value(QStringLiteral("name")), QStringLiteral("Ada"));
        ASSERT_FALSE(field.isNull()) << "deleted inside its own key event";
        // The old field must be out of sight at once although it still exists.
        EXPECT_FALSE(field->isVisible());
        // Deferred deletions are asked for by type, so the field goes here and not at some later
        // event loop. Its end proves that it was only postponed and not leaked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(field.isNull());
    }
}

TEST_F(WizardTest, ResolversReplaceTheCounterTheTitleAndTheMove)
{
    int decisionCalls = 0;
    // Captured by reference, so the test can change the answer between moves without building
    // another wizard.
    std::optional<WizardAdvanceDecision> decision;
    auto wizard = make({textStep(QStringLiteral("a")), textStep(QStringLiteral("b")), textStep(QStringLiteral("c"))},
                       [&](WizardConfig& c) {
                           // Covers three outcomes: step "a" gives no text, "b" an empty one and
                           // "c" a real one. Both of the first two hide the counter; no value does
                           // not bring back "Step 1 of 3".
                           c.stepCounterTextResolver = [](const WizardStep& s, int, const QList<WizardStep>&,
                                                          const WizardValues&) -> std::optional<QString> {
                               if (s.id == QLatin1String("a"))
                                   return std::nullopt;
                               return s.id == QLatin1String("b") ? QString() : QStringLiteral("Almost there");
                           };
                           c.primaryButtonTitleResolver = [](const WizardStep& s, int, const QList<WizardStep>&,
                                                             const WizardValues&) -> std::optional<QString> {
                               // Blanks are looked at only to decide on the fallback: "   " gives
                               // the standard title, while " Go on " is shown with its blanks
                               // kept.
                               return s.id == QLatin1String("a") ? QStringLiteral("   ") : QStringLiteral(" Go on ");
                           };
                           c.advanceDecisionResolver = [&](const WizardStep&, int, const QList<WizardStep>&,
                                                           const WizardValues&) {
                               ++decisionCalls;
                               return decision;
                           };
                       });
    EXPECT_FALSE(wizard->stepCounterText().has_value());
    EXPECT_FALSE(counter(*wizard)->isVisible());
    EXPECT_EQ(wizard->primaryButtonTitle(), QStringLiteral("Next"));  // blank falls back

    // Out-of-range targets are brought to the nearest step. With three steps 99 becomes 2, so the
    // move skips "b" and lands on the last one.
    decision = WizardAdvanceDecision::next(99);
    wizard->advance();
    EXPECT_EQ(wizard->stepIndex(), 2);
    EXPECT_EQ(wizard->stepCounterText(), QStringLiteral("Almost there"));
    EXPECT_EQ(wizard->primaryButtonTitle(), QStringLiteral(" Go on "));
    ASSERT_NE(button(*wizard, "wizard.save"), nullptr);  // the position, not the title
    // The decision is still 99, which again means step 2, where the wizard already is.
    wizard->advance();  // naming the current step submits
    EXPECT_EQ(log, QStringList{QStringLiteral("submit")});

    // Submitting left the wizard open, so it can still move; -4 is raised to 0.
    decision = WizardAdvanceDecision::next(-4);
    wizard->advance();
    EXPECT_EQ(wizard->stepIndex(), 0);
    decision = std::nullopt;  // as if there were no resolver
    wizard->advance();
    EXPECT_EQ(wizard->stepIndex(), 1);
    EXPECT_FALSE(wizard->stepCounterText().has_value());  // "" hides it too
    // Step 1 of indices 0 to 2 is not the last, so the submit comes from the decision and not from
    // the position.
    decision = WizardAdvanceDecision::submit();
    wizard->advance();
    EXPECT_EQ(log.size(), 2);
    // One call for each advance(): 99 twice, then -4, no decision and submit. Drawing the step
    // must not ask the resolver.
    EXPECT_EQ(decisionCalls, 5);
}

TEST_F(WizardTest, BirthYearKeepsFourDecimalDigits)
{
    struct Case {
        QString typed, stored;
    };
    // Only decimal digits are kept, and at most four: "19845" loses its 5. The signs for a half, a
    // superscript two and a Roman twelve have numeric values but are not decimal digits, so only
    // "19" remains.
    const Case cases[] = {
        {QStringLiteral("19a8 4-"), QStringLiteral("1984")},
        {QStringLiteral("19845"), QStringLiteral("1984")},
        {QStringLiteral("½²Ⅻ19"), QStringLiteral("19")},
        {QStringLiteral("١٩٨٤"), QStringLiteral("١٩٨٤")},  // decimal digits of another script
    };
    for (const Case& c : cases)
        EXPECT_EQ(WizardFlowView::normalizedValue(c.typed, QStringLiteral("birthYear")), c.stored)
            << c.typed.toStdString();
    // The rule goes by the exact id. With a capital B it doesn't apply and the letter stays.
    EXPECT_EQ(WizardFlowView::normalizedValue(QStringLiteral("19a"), QStringLiteral("BirthYear")), QStringLiteral("19a"));

    auto wizard = make({textStep(QStringLiteral("birthYear"))});
    // Here the cleaning happens while typing: the blanks never stay in the field and the fifth
    // digit is dropped from it as well as from the value.
    QTest::keyClicks(wizard->lineField(), QStringLiteral("1 9 8 4 5"));
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("1984"));
    EXPECT_EQ(wizard->values().value(QStringLiteral("birthYear")), QStringLiteral("1984"));
}

TEST_F(WizardTest, WebAddressesAreReducedToTheHost)
{
    struct Case {
        QString typed, stored;
    };
    const Case cases[] = {
        {QStringLiteral("  https://www.example.com/works/2024  "), QStringLiteral("www.example.com")},
        {QStringLiteral("//example.org/path"), QStringLiteral("example.org")},
        {QStringLiteral(" example.net "), QStringLiteral("example.net")},
        {QStringLiteral(" \n "), QString()},
        {QStringLiteral("ftp+x.y://host:8080/a"), QStringLiteral("host:8080")},
    };
    for (const Case& c : cases) {
        // The same cases run under two ids, since the rule is picked by the step's id and not by
        // its keyboard.
        EXPECT_EQ(WizardFlowView::normalizedValue(c.typed, QStringLiteral("personalWebsite")), c.stored);
        EXPECT_EQ(WizardFlowView::normalizedValue(c.typed, QStringLiteral("portfolioURL")), c.stored);
    }
}

TEST_F(WizardTest, AnAddressCanBeTypedCharacterByCharacterAndIsCleanedAtTheHandOver)
{
    auto wizard = make({textStep(QStringLiteral("website"), WizardKeyboard::url), textStep(QStringLiteral("city"))});
    QTest::keyClicks(wizard->lineField(), QStringLiteral("https://example.com/about"));
    // Cleaning at each key would take the scheme and slashes away while the address was still
    // being entered, so typed text is left alone.
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("https://example.com/about"));
    interfaceTime::advance(900);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last().value(QStringLiteral("website")), QStringLiteral("example.com"));  // the host hears it clean
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("https://example.com/about"));  // the field is left as typed

    wizard->advance();
    EXPECT_EQ(wizard->values().value(QStringLiteral("website")), QStringLiteral("example.com"));
    EXPECT_EQ(reports.last().value(QStringLiteral("website")), QStringLiteral("example.com"));
    wizard->goBack();
    // The field is filled again from the stored value on return, which is where the user first
    // sees the cleaned address.
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("example.com"));
}

TEST_F(WizardTest, APastedAddressIsCleanedAtOnce)
{
    auto wizard = make({textStep(QStringLiteral("website"), WizardKeyboard::url)});
    QLineEdit* field = wizard->lineField();
    field->setFocus();
    field->insert(QStringLiteral(" https://studio.example/cv "));  // as a paste arrives
    // insert() changes the text without emitting textEdited, which QLineEdit sends only for user
    // edits, so the signal is raised by hand. The wizard then sees many characters arrive in one
    // edit and cleans them at once.
    Q_EMIT field->textEdited(field->text());
    EXPECT_EQ(field->text(), QStringLiteral("studio.example"));
    EXPECT_EQ(wizard->values().value(QStringLiteral("website")), QStringLiteral("studio.example"));
}

TEST_F(WizardTest, OptionsStoreTheIdAndStayOnTheStep)
{
    // The starting value "none" matches neither choice id, so no row may be checked. The value of
    // the other step is there to show that choosing leaves it alone.
    auto wizard = make({optionsStep(QStringLiteral("display")), textStep(QStringLiteral("other"))}, {},
                       {{QStringLiteral("other"), QStringLiteral("kept")}, {QStringLiteral("display"), QStringLiteral("none")}});
    QList<QAbstractButton*> rows;
    for (QAbstractButton* b : wizard->findChildren<QAbstractButton*>())
        if (b->isCheckable())
            rows.append(b);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->isChecked());
    EXPECT_FALSE(rows[1]->isChecked());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(wizard->values().value(QStringLiteral("display")), QStringLiteral("artist"));
    EXPECT_EQ(wizard->values().value(QStringLiteral("other")), QStringLiteral("kept"));
    EXPECT_TRUE(rows[1]->isChecked());
    EXPECT_FALSE(rows[0]->isChecked());
    EXPECT_EQ(wizard->stepIndex(), 0);
    // The caption shows the label in upper case on an ordinary options step.
    bool caption = false;
    for (QLabel* l : wizard->findChildren<QLabel*>())
        caption |= l->text() == QStringLiteral("DISPLAY");
    EXPECT_TRUE(caption);
}

// The step's id alone brings about this layout; the step is otherwise the same as the one with the
// "DISPLAY" caption.
TEST_F(WizardTest, NameDisplayModeHasNoCaptionAndALargerHelp)
{
    auto wizard = make({optionsStep(QStringLiteral("nameDisplayMode"))});
    for (QLabel* l : wizard->findChildren<QLabel*>()) {
        EXPECT_NE(l->text(), QStringLiteral("DISPLAY"));
        if (l->text() == QStringLiteral("How your name shows")) {
            EXPECT_EQ(l->font().pixelSize(), 17);
        }
    }
}

TEST_F(WizardTest, FocusFollowsTheStepKind)
{
    auto wizard = make({textStep(QStringLiteral("name")), optionsStep(QStringLiteral("display")),
                        multilineStep(QStringLiteral("role"), 180)},
                       [](WizardConfig& c) { c.autofocusOnAppear = true; });
    // A widget gets the keyboard focus only in an active window, so the focus checks would fail
    // without this and the wait after it.
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    ASSERT_TRUE(waitUntil([&] { return wizard->focusedStepID() == QStringLiteral("name"); }));
    EXPECT_TRUE(wizard->lineField()->hasFocus());
    wizard->advance();
    // An options step has no text field, so the focus of the step before must be cleared instead
    // of carried over.
    EXPECT_FALSE(wizard->focusedStepID().has_value());
    wizard->advance();
    ASSERT_TRUE(waitUntil([&] { return wizard->focusedStepID() == QStringLiteral("role"); }));
    QPlainTextEdit* editor = wizard->multilineField();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->height(), 180);
    // The frame adds 8 above and 8 below: 180 + 16 = 196.
    EXPECT_EQ(editor->parentWidget()->height(), 196);  // the style's 8 points all round
    QTest::keyClick(editor, Qt::Key_Return);  // a new line, not an advance
    EXPECT_EQ(wizard->stepIndex(), 2);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(WizardTest, WithoutAutofocusNoFieldHasTheFocus)
{
    auto wizard = make({textStep(QStringLiteral("title"))});
    // Gives a focus request that was merely delayed the time to arrive, so that the check is not
    // passed too early.
    spin(30);
    EXPECT_FALSE(wizard->focusedStepID().has_value());
}

TEST_F(WizardTest, SameKeyboardKeepsTheFieldAnotherBuildsANewOne)
{
    auto wizard = make({textStep(QStringLiteral("a")), textStep(QStringLiteral("b")),
                        textStep(QStringLiteral("mail"), WizardKeyboard::emailAddress)},
                       {}, {{QStringLiteral("b"), QStringLiteral("bee")}});
    QLineEdit* first = wizard->lineField();
    wizard->advance();
    // Both steps use the standard keyboard, so the widget stays and only its text and object name
    // change. A pointer to the field therefore doesn't identify the step.
    EXPECT_EQ(wizard->lineField(), first);
    EXPECT_EQ(first->text(), QStringLiteral("bee"));
    EXPECT_EQ(first->objectName(), QStringLiteral("wizard.field.b"));
    wizard->advance();
    // The old field is deleted later and not at once, so its address can't have been reused and
    // comparing the pointers is meaningful.
    EXPECT_NE(wizard->lineField(), first);
    EXPECT_EQ(wizard->lineField()->objectName(), QStringLiteral("wizard.field.mail"));
    EXPECT_EQ(wizard->lineField()->placeholderText(), QStringLiteral("mail placeholder"));
    EXPECT_GE(wizard->lineField()->parentWidget()->height(), 54);
}

TEST_F(WizardTest, TopBarBackDismissesWithoutCancelAndTheWindowGoingInactiveHandsOver)
{
    auto wizard = make({textStep(QStringLiteral("a"))}, [](WizardConfig& c) { c.showsTopBarBackButton = true; });
    QAbstractButton* topBack = button(*wizard, "wizard.topBack");
    ASSERT_NE(topBack, nullptr);
    EXPECT_TRUE(topBack->isVisible());
    QTest::mouseClick(topBack, Qt::LeftButton);
    // Only "dismiss" is logged: leaving through the top bar still hands the values over but must
    // not count as a cancel.
    EXPECT_EQ(log, QStringList{QStringLiteral("dismiss")});
    EXPECT_EQ(reports.size(), 1);
    // The application signal is emitted by hand, as the test can't put the program in the
    // background. Going inactive hands the values over; becoming active again must not.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(reports.size(), 2);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(reports.size(), 2);
}

TEST(WizardOption, EqualityAndHashCoverTheSubtitle)
{
    const WizardOption a{QStringLiteral("x"), QStringLiteral("X"), std::nullopt};
    // An empty subtitle is still a subtitle, so it differs from none in both comparison and hash,
    // although both may look the same on screen.
    const WizardOption b{QStringLiteral("x"), QStringLiteral("X"), QString()};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ(qHash(b), qHash(WizardOption{QStringLiteral("x"), QStringLiteral("X"), QString()}));
}

}  // namespace


namespace {

// The window sets an application style sheet; the wizard's secondary texts keep their colour.
TEST_F(WizardTest, SecondaryTextsKeepTheirColourUnderTheApplicationStyleSheet)
{
    // A style sheet on the application makes Qt polish widgets again, which can replace colours
    // that were set only through a palette.
    qApp->setStyleSheet(QStringLiteral("QMenu { border-radius: 8px; }"));
    auto wizard = make({textStep(QStringLiteral("a")), textStep(QStringLiteral("b"))});
    // The second step is shown so that the counter has been updated once before its colour is
    // measured.
    wizard->advance();
    QWidget holder;
    wizard->setParent(&holder);  // reparenting polishes again
    holder.show();
    QCoreApplication::processEvents();
    const QImage image = render(*counter(*wizard));
    // Smoothed glyph edges mix with the light background, so the darkest pixel is the closest to
    // the pure text colour.
    QRgb darkest = qRgb(255, 255, 255);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < qGray(darkest))
                darkest = image.pixel(x, y);
    // The style sheet belongs to the whole application, so it is cleared before the result is
    // checked.
    qApp->setStyleSheet(QString());
    EXPECT_EQ(QColor(darkest), AppPalette::textSecondary());
    // The holder was declared after the wizard and is destroyed first, deleting its children.
    // Without this the wizard would be deleted there and once more by its unique_ptr.
    wizard->setParent(nullptr);
}

}  // namespace
