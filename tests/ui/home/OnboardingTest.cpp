// The first run: the animation view on a driven clock (reports, stop at its end, no replay),
// the card images, the welcome screen's stop rules, and the onboarding mode of the home
// screen with its pushed wizard.

#include "HomeTestSupport.h"

#include "model/LocalizedStrings.h"
#include "ui/home/Onboarding.h"
#include "ui/kit/Wizard.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

namespace quorvane::test {
namespace {

using OnboardingTest = HomeTest;

TEST_F(OnboardingTest, AnimationReportsAndStopsAtItsEnd)
{
    double now = 100;
    QList<double> reports;
    OnboardingDocumentsAnimationView view([&](double t) { reports.append(t); });
    view.setClock([&] { return now; });
    view.setAnimating(true);  // starts the story now and reports 0
    view.show();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_DOUBLE_EQ(reports.first(), 0);
    EXPECT_TRUE(view.isTimerRunning());
    now = 103.0;
    view.tick();
    EXPECT_DOUBLE_EQ(reports.last(), 3.0);
    EXPECT_TRUE(view.currentFrame().scanVisible);
    const int count = int(reports.size());
    view.tick();  // the same time: no report
    EXPECT_EQ(reports.size(), count);
    // Past the end: one last report of 5.7, the timer stops, the final frame stays.
    now = 110;
    view.tick();
    EXPECT_DOUBLE_EQ(reports.last(), 5.7);
    EXPECT_FALSE(view.isTimerRunning());
    EXPECT_EQ(view.currentFrame().cardX, onboardingRestingFrame().cardX);
    // Off: the resting picture and a report of 5.7; on again: no replay.
    view.setAnimating(false);
    EXPECT_DOUBLE_EQ(reports.last(), 5.7);
    now = 500;
    view.setAnimating(true);
    EXPECT_DOUBLE_EQ(view.currentFrame().t, 5.7);
    EXPECT_FALSE(view.isTimerRunning());
}

TEST_F(OnboardingTest, CardImagesAndPlaceholder)
{
    EXPECT_EQ(onboardingImages().size(), 4);  // our own artwork in the resources
    QTemporaryDir dir;
    for (const char* name : {"01", "03", "04"})
        QFile::copy(QStringLiteral(":/onboarding/%1.svg").arg(QLatin1String(name)),
                    dir.filePath(QStringLiteral("%1.svg").arg(QLatin1String(name))));
    const auto images = loadOnboardingImages(dir.path());
    EXPECT_EQ(images.size(), 3);
    EXPECT_FALSE(images.contains(QStringLiteral("02")));
    // The placeholder card is drawn in the surface colour.
    QImage canvas(40, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    paintOnboardingDocument(painter, QRectF(0, 0, 40, 60), QStringLiteral("02"), images);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(20, 30), AppPalette::surface());
}

TEST_F(OnboardingTest, WelcomeScreenStopRules)
{
    int added = 0, skipped = 0;
    OnboardingEmptyStateView::Config config;
    config.onAddDetails = [&] { ++added; };
    config.onSkip = [&] { ++skipped; };
    setReduceMotion(false);
    {
        OnboardingEmptyStateView view(config);
        view.resize(900, 900);
        view.show();
        EXPECT_TRUE(view.animation()->isAnimating());
        QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("onboarding.skip")), Qt::LeftButton);
        EXPECT_EQ(skipped, 1);
        EXPECT_FALSE(view.animationStopped());  // skip leaves it running
        QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("onboarding.addDetails")), Qt::LeftButton);
        EXPECT_EQ(added, 1);
        EXPECT_TRUE(view.animationStopped());
        EXPECT_FALSE(view.animation()->isAnimating());
    }
    {
        OnboardingEmptyStateView view(config);
        view.show();
        view.setForceFinalState(true);
        EXPECT_TRUE(view.animationStopped());
    }
    {
        OnboardingEmptyStateView view(config);
        view.show();
        view.sceneBecameInactive();
        EXPECT_TRUE(view.animationStopped());
    }
    setReduceMotion(true);
    {
        OnboardingEmptyStateView view(config);
        view.show();
        EXPECT_TRUE(view.animationStopped());
        setReduceMotion(false);
        view.hide();
        view.show();
        EXPECT_FALSE(view.animation()->isAnimating());  // never restarts
    }
    setReduceMotion(true);
    // Sizes follow the height: c = 0.5 at 740.
    OnboardingEmptyStateView view(config);
    view.setLargeLayout(true);
    view.resize(900, 740);
    view.show();
    EXPECT_DOUBLE_EQ(view.metrics().headline, 31);
}

TEST_F(OnboardingTest, FirstRunWizardEndsOnboardingAndCommits)
{
    openHome(true);
    EXPECT_EQ(home->objectName(), QStringLiteral("screen.onboarding"));
    ASSERT_NE(find(QStringLiteral("onboarding.addDetails")), nullptr);
    click(QStringLiteral("onboarding.addDetails"));
    EXPECT_TRUE(home->showDetailsWizard());
    ASSERT_NE(find(QStringLiteral("screen.onboardingWizard")), nullptr);
    auto* wizard = home->findChild<WizardFlowView*>();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->stepCounterText(), QStringLiteral("Step 1 of 3"));
    // A reset of the workspace counter leaves the first-run screen alone.
    home->setResetNavigationToken(7);
    EXPECT_TRUE(home->showDetailsWizard());
    QTest::keyClicks(wizard->lineField(), QStringLiteral("Ada"));
    click(QStringLiteral("onboarding.closeWizard"));
    EXPECT_FALSE(home->showDetailsWizard());
    EXPECT_TRUE(store->isOnboardingCompleted());
    EXPECT_TRUE(store->isOnboardingNavigationRevealed());
    EXPECT_EQ(stored().details.firstName, QStringLiteral("Ada"));
    // Identity content now: the artist column with the card.
    home->refreshNow();
    settle();
    auto* name = find<QLabel>(QStringLiteral("studio.artistName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Ada"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("studio.artistCard.edit"))->text(), QStringLiteral("Complete my details"));
}

// The first-run wizard shows what was stored after each step (the first name's spaces
// tidied), and a value stored elsewhere while its step is up shows at once and stands.
TEST_F(OnboardingTest, FirstRunWizardStepsShowWhatWasStored)
{
    openHome(true);
    click(QStringLiteral("onboarding.addDetails"));
    auto* wizard = home->findChild<WizardFlowView*>();
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->currentStep().id, QStringLiteral("firstName"));
    wizard->lineField()->setFocus();
    QTest::keyClicks(wizard->lineField(), QStringLiteral("  Ada   Lee  "));
    click(QStringLiteral("wizard.next"));
    ASSERT_EQ(wizard->currentStep().id, QStringLiteral("lastName"));
    store->updateArtistDetails({{QStringLiteral("lastName"), QStringLiteral("Lind")}});
    settle();
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("Lind"));
    click(QStringLiteral("wizard.back"));
    ASSERT_EQ(wizard->currentStep().id, QStringLiteral("firstName"));
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("Ada Lee"));
    click(QStringLiteral("wizard.next"));
    EXPECT_EQ(wizard->lineField()->text(), QStringLiteral("Lind"));
    for (const ArtistDetails& details : {store->snapshot().details, stored().details}) {
        EXPECT_EQ(details.firstName, QStringLiteral("Ada Lee"));
        EXPECT_EQ(details.lastName, QStringLiteral("Lind"));
    }
}

// The welcome screen with "Add my details" focused, then its wizard with a name typed and the
// caret inside it: each takes a new interface language in place, keeping the button, what was
// typed, the caret and the focus.
TEST_F(OnboardingTest, TheWelcomeScreenFollowsTheLanguageKeepingTheFocusAndWhatWasTyped)
{
    openHome(true);
    QApplication::setActiveWindow(home.get());
    QWidget* welcome = find(QStringLiteral("onboarding.emptyState"));
    QWidget* add = find(QStringLiteral("onboarding.addDetails"));
    ASSERT_NE(welcome, nullptr);
    ASSERT_NE(add, nullptr);
    add->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), add);
    const auto shown = [&] {
        QStringList texts;
        for (const QLabel* label : welcome->findChildren<QLabel*>())
            texts.append(label->text());
        for (const QAbstractButton* button : welcome->findChildren<QAbstractButton*>())
            texts.append(button->text() + QLatin1Char('\n') + button->accessibleName());
        return texts.join(QLatin1Char('\n'));
    };
    for (auto [language, before] : {std::pair{"de", "en"}, std::pair{"es", "de"}}) {
        SCOPED_TRACE(language);
        store->setUiLanguage(QString::fromLatin1(language));
        settle();
        ASSERT_EQ(find(QStringLiteral("onboarding.emptyState")), welcome);
        ASSERT_EQ(find(QStringLiteral("onboarding.addDetails")), add);
        EXPECT_EQ(QApplication::focusWidget(), add);
        for (const char* key : {"onboarding.empty.headline", "onboarding.empty.subline", "onboarding.empty.cta",
                                "onboarding.empty.skip", "onboarding.empty.helper"}) {
            const QString key16 = QString::fromLatin1(key);
            EXPECT_TRUE(shown().contains(localizedString(key16, QString::fromLatin1(language))))
                << key << ": " << shown().toStdString();
            EXPECT_FALSE(shown().contains(localizedString(key16, QString::fromLatin1(before)))) << key;
        }
    }

    click(QStringLiteral("onboarding.addDetails"));
    auto* wizard = home->findChild<WizardFlowView*>();
    ASSERT_NE(wizard, nullptr);
    QLineEdit* field = wizard->lineField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Ada"));
    QTest::keyClick(field, Qt::Key_Left);
    store->setUiLanguage(QStringLiteral("fr"));
    settle();
    ASSERT_EQ(wizard->lineField(), field);
    EXPECT_EQ(field->text(), QStringLiteral("Ada"));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(wizard->stepCounterText(), firstRunStepCounter(QStringLiteral("firstName"), QStringLiteral("fr")));
}

TEST_F(OnboardingTest, ArtistNameStepAndSkip)
{
    openHome(true);
    home->addDetails();
    settle();
    auto* wizard = home->findChild<WizardFlowView*>();
    ASSERT_NE(wizard, nullptr);
    wizard->advance();
    wizard->advance();
    EXPECT_EQ(wizard->currentStep().id, QStringLiteral("artistName"));
    EXPECT_EQ(wizard->primaryButtonTitle(), QStringLiteral("Continue"));
    wizard->advance();  // an empty artist name submits
    settle();
    EXPECT_FALSE(home->showDetailsWizard());
    EXPECT_TRUE(store->isOnboardingCompleted());

    OnboardingTest::TearDown();
    OnboardingTest::SetUp();
    openHome(true);
    click(QStringLiteral("onboarding.skip"));
    EXPECT_TRUE(store->isOnboardingCompleted());
    EXPECT_TRUE(store->isOnboardingNavigationRevealed());
}

}  // namespace
}  // namespace quorvane::test

namespace quorvane::test {
namespace {

TEST_F(OnboardingTest, PushedSectionListAndDestinations)
{
    setDetails([](ArtistDetails& d) { d.email = QStringLiteral("ada@example.com"); });
    openHome(true);
    // Identity content: the artist column; its button pushes the section list.
    click(QStringLiteral("studio.artistCard.edit"));
    EXPECT_TRUE(home->showDetailsSectionPicker());
    ASSERT_NE(find(QStringLiteral("studio.profile.list")), nullptr);
    click(QStringLiteral("studio.profile.section.contact"));
    auto* editor = home->findChild<ProfileSectionEditorHost*>();
    ASSERT_NE(editor, nullptr);  // contact has content in the baseline
    EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("profileSectionEditor.next")), nullptr);
    home->workingCopy().setValue(QStringLiteral("phone"), QStringLiteral("+1 555"));
    editor->handleCloseAll();  // commits and pops the list with the section above it
    settle();
    EXPECT_FALSE(home->showDetailsSectionPicker());
    EXPECT_EQ(stored().details.phone, QStringLiteral("+1 555"));
    EXPECT_FALSE(store->isOnboardingCompleted());  // the list does not touch onboarding
}

TEST_F(OnboardingTest, NumericFieldUpdatesOnlyWhatDiffers)
{
    int done = 0;
    QStringList written;
    DetailsNumericAccessoryTextField::Callbacks callbacks;
    callbacks.onTextChanged = [&](const QString& t) { written.append(t); };
    callbacks.onDone = [&] { ++done; };
    DetailsNumericAccessoryTextField field(QStringLiteral("birthYear"), callbacks);
    field.show();
    field.setText(QStringLiteral("19"));
    field.lineEdit()->setCursorPosition(1);
    field.setText(QStringLiteral("19"));  // equal: left alone
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 1);
    field.setDoneTitle(QStringLiteral("OK"));
    EXPECT_EQ(field.doneButton()->text(), QStringLiteral("OK"));
    field.setKeyboardType(WizardKeyboard::phonePad);
    EXPECT_EQ(field.lineEdit()->inputMethodHints(), Qt::ImhDialableCharactersOnly);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("8"));
    EXPECT_EQ(written, QStringList{QStringLiteral("189")});
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    QTest::mouseClick(field.doneButton(), Qt::LeftButton);
    EXPECT_EQ(done, 2);
    // First responder one turn later; giving it up is immediate.
    field.activateWindow();
    field.setShouldBecomeFirstResponder(true);
    interfaceTime::advance(1);
    field.setShouldBecomeFirstResponder(false);
    EXPECT_FALSE(field.lineEdit()->hasFocus());
}

}  // namespace
}  // namespace quorvane::test
