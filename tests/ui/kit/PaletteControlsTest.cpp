/*
 * Compares the palette's colours with a fixed table, then exercises the badge, button, empty-state
 * and selector widgets that draw with it. The appearance is process-wide state in AppPalette, so a
 * test that depends on light or dark sets it before it looks at colours. The widget tests use
 * KitTest, whose store feeds the badge: they set the store's saving flags through probe() or make
 * real writes fail, then read the badge's phase, text and pixels. Changes announced by posted
 * events or animations need the event loop to run before they are checked, hence the
 * processEvents() and waitUntil() calls.
 */
#include "KitTestSupport.h"

#include "model/LocalizedStrings.h"
#include "store/StoreTypes.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/SelectorTrigger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvane;
using namespace quorvane::test;
using Role = AppPalette::Role;

namespace {

// Looks each role up by name in both appearances, so the order of the rows does not matter. A
// palette colour changed on purpose has to be changed here as well.
TEST(Palette, EveryMemberHasItsLightAndDarkValueOpaque)
{
    struct Row {
        Role role;
        // Written as 0xRRGGBB with the alpha byte left at zero, so the expected value has to get
        // its 255 when it is compared.
        QRgb light, dark;
    };
    const Row rows[] = {
        {Role::accent, 0x087EA4, 0x32B7FF},
        {Role::background, 0xF5F7FA, 0x0B111A},
        {Role::surface, 0xFFFFFF, 0x121A27},
        {Role::surfaceMuted, 0xE8EDF3, 0x1B2636},
        {Role::border, 0xD3DAE3, 0x2B3848},
        {Role::cardBackground, 0xFFFFFF, 0x101927},
        {Role::cardBorder, 0xC7D0DB, 0x304154},
        {Role::textPrimary, 0x172033, 0xEAF0F8},
        {Role::textSecondary, 0x5D6A7A, 0x9AA8B9},
        {Role::highlight, 0xD86420, 0xFF8A3D},
        // The labels on the accent and the highlight: white only where it reads 4.5:1.
        {Role::onHighlight, 0x000000, 0x172033},
        {Role::secondaryButtonBackground, 0xE6EDF5, 0x243244},
        {Role::secondaryButtonBorder, 0xC3CFDC, 0x3A4A5F},
        {Role::secondaryButtonText, 0x243244, 0xD7E0EB},
        {Role::warning, 0x9E611A, 0xE4B985},
        {Role::warningBackground, 0xF2E4CE, 0x4D3B23},
        {Role::warningBorder, 0xD8C2A1, 0x7A6240},
        {Role::success, 0x2B8A57, 0x94D9AE},
        {Role::successBackground, 0xDDF3E7, 0x254434},
        {Role::successBorder, 0xB7DEC8, 0x3B6B50},
        {Role::infoAccent, 0xC58B2D, 0x8A6728},
        {Role::danger, 0xB04A53, 0x7D343B},
        {Role::onAccent, 0xFFFFFF, 0x172033},
    };
    // Ties the table to the role count: when kRoleCount grows without a new row here, the test
    // stops before the loop instead of passing with the new role unchecked.
    ASSERT_EQ(std::size(rows), size_t(AppPalette::kRoleCount));
    for (const Row& row : rows) {
        // The expectations sit on the same lines for each row, so a failure would not tell which
        // role it was without this number in its message.
        SCOPED_TRACE(int(row.role));
        const QColor light = AppPalette::color(row.role, Appearance::light);
        const QColor dark = AppPalette::color(row.role, Appearance::dark);
        // rgba() includes the alpha, so a translucent colour fails even when its red, green and
        // blue are right: 0x087EA4 is expected as 0xFF087EA4.
        EXPECT_EQ(light.rgba(), qRgba(qRed(row.light), qGreen(row.light), qBlue(row.light), 255));
        EXPECT_EQ(dark.rgba(), qRgba(qRed(row.dark), qGreen(row.dark), qBlue(row.dark), 255));
    }
}

// Covers both ways a switch is seen: the appearanceChanged signal, and the application palette
// that a plain QLabel inherits without knowing AppPalette.
TEST(Palette, SwitchingAppearanceRepaintsEveryWidgetThroughTheApplicationPalette)
{
    // Starts from a known side, because setting the current appearance again emits nothing: were
    // dark already set, the switch below would count 0. The spy is made after this call so that it
    // does not record it.
    AppPalette::setAppearance(Appearance::light);
    QLabel label;
    label.show();
    QSignalSpy spy(&AppPalette::instance(), &AppPalette::appearanceChanged);

    AppPalette::setAppearance(Appearance::dark);
    QCoreApplication::processEvents();  // the change events are posted
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(AppPalette::appearance(), Appearance::dark);
    EXPECT_EQ(AppPalette::accent(), QColor(0x32B7FF));
    EXPECT_EQ(AppPalette::uiAccent(), AppPalette::accent());
    // The expected values come from the dark column of the table above: Window takes background,
    // WindowText takes textPrimary and Base takes cardBackground.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x0B111A));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xEAF0F8));
    EXPECT_EQ(label.palette().color(QPalette::Base), QColor(0x101927));

    AppPalette::setAppearance(Appearance::dark);  // no change, no signal
    EXPECT_EQ(spy.count(), 1);
    // Switching back proves that the label follows in both directions, and leaves the process in
    // light for the tests that run after this one.
    AppPalette::setAppearance(Appearance::light);
    QCoreApplication::processEvents();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x172033));
    // The tolerance leaves room for QColor's 16-bit alpha but not for an alpha rounded to 8 bits
    // first: 0.12 * 255 rounds to 31, and 31 / 255 = 0.1216 is off by 0.0016.
    EXPECT_NEAR(AppPalette::color(Role::accent, 0.12).alphaF(), 0.12, 0.001);
}

// The mapping is read without applying it, so this test leaves the current appearance alone.
TEST(Palette, ThemeSettingPicksTheAppearance)
{
    EXPECT_EQ(AppPalette::appearanceFor(ThemeMode::light), Appearance::light);
    EXPECT_EQ(AppPalette::appearanceFor(ThemeMode::dark), Appearance::dark);
    // The offscreen platform's palette is light.
    EXPECT_EQ(AppPalette::appearanceFor(ThemeMode::system), Appearance::light);
}

using AutosaveBadgeTest = KitTest;

// The saving flag decides first and gives the phase `saved` whatever the waiting flag says;
// waiting alone gives `pending`, and neither gives `idle`. Idle and saved share the text "Saved",
// so the phase is checked apart from the text.
TEST_F(AutosaveBadgeTest, PhaseFollowsTheStoreFlagsAndSavingWins)
{
    // One badge lives through the four cases, so each step also checks that it follows a change of
    // the flags and does not just read them when it is built.
    AutosaveBadge badge(*store);
    struct Case {
        bool saving, waiting;
        AutosaveBadge::Phase phase;
        const char* text;
    };
    const Case cases[] = {
        {false, false, AutosaveBadge::Phase::idle, "Saved"},
        {false, true, AutosaveBadge::Phase::pending, "Saving"},
        {true, false, AutosaveBadge::Phase::saved, "Saved"},
        {true, true, AutosaveBadge::Phase::saved, "Saved"},
    };
    for (const Case& c : cases) {
        probe(*store).setIsSaving(c.saving);
        probe(*store).setIsSaveWaiting(c.waiting);
        // Read straight after the setters with no event loop between, so the badge has to be up to
        // date by the time they return.
        EXPECT_EQ(badge.phase(), c.phase);
        EXPECT_EQ(badge.labelText(), QString::fromLatin1(c.text));
        EXPECT_EQ(badge.accessibleName(), QString::fromLatin1(c.text));
    }
    // Back to the pending case, whose text differs from the other two phases, before the language
    // changes under the living badge.
    probe(*store).setIsSaving(false);
    probe(*store).setIsSaveWaiting(true);
    store->setUiLanguage(QStringLiteral("de"));
    EXPECT_EQ(badge.accessibleName(), localizedString(QStringLiteral("common.saving"), QStringLiteral("de")));
    // The line above would also pass if the German lookup fell back to the English text; this one
    // rules that out.
    EXPECT_NE(badge.accessibleName(), QStringLiteral("Saving"));
}

// A change the database refused waits to be written again: the badges of its section say
// that it is not saved yet, also while its retry runs, and "Saved" once it is stored; a
// badge of another section is not concerned.
TEST_F(AutosaveBadgeTest, ARefusedChangeIsNotSaidSavedUntilItIsWritten)
{
    // The wrapper passes on to the real repository until failWrites is set. The store is replaced
    // before the badges are made, because they are bound to the store they are given.
    const auto wrapper = std::make_shared<InstrumentedRepository>(env.repository);
    store = env.makeInstrumentedStore(wrapper);
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    // Creating the project saves too. Once that has settled, the failure below can only come from
    // the biography.
    ASSERT_TRUE(waitForSavesToSettle(*store));
    AutosaveBadge bio(*store);
    bio.setSections({SaveSection::bio});
    AutosaveBadge works(*store);
    works.setSections({SaveSection::artworks});
    // Without setSections() a badge is not limited to a section, so this one has to turn pending
    // along with the biography badge.
    AutosaveBadge every(*store);

    // Set before the edit, so that no write of the new text can slip through.
    wrapper->failWrites = true;
    store->setBiography(QStringLiteral("typed while writes were refused"));
    // The store's clock only moves when the test moves it, so the loop pushes it on while a save
    // is waiting. Both conditions count: the toast shows that the failure was reported, the zero
    // that no save operation is still running when the badges are read.
    ASSERT_TRUE(waitUntil([&] {
        if (store->isSaveWaiting())
            env.clock->advanceToNext();
        return store->errorToast().has_value() && probe(store->saves()).activeSaveOperations() == 0;
    }));
    for (const AutosaveBadge* badge : {&bio, &every}) {
        EXPECT_EQ(badge->phase(), AutosaveBadge::Phase::pending);
        EXPECT_EQ(badge->accessibleName(), QStringLiteral("Saving"));
    }
    EXPECT_EQ(works.accessibleName(), QStringLiteral("Saved"));

    // The retry still fails: the badge never passes through "Saved".
    QStringList shown;
    // Takes the name at each change of the saving flag, since a short flip to "Saved" during the
    // retry would be gone again by the final check. With bio as context, the connection ends when
    // the badge does.
    QObject::connect(store.get(), &AppStore::isSavingChanged, &bio, [&] { shown.append(bio.accessibleName()); });
    env.clock->advance(5);
    ASSERT_TRUE(waitUntil([&] { return probe(store->saves()).activeSaveOperations() == 0; }));
    EXPECT_FALSE(shown.contains(QStringLiteral("Saved"))) << shown.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(bio.accessibleName(), QStringLiteral("Saving"));

    // Writes are allowed again before the clock moves, so that the retry it sets off can succeed.
    wrapper->failWrites = false;
    env.clock->advance(60);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(bio.phase(), AutosaveBadge::Phase::idle);
    EXPECT_EQ(bio.accessibleName(), QStringLiteral("Saved"));
}

// Measures the badge's width through its neighbour: with no margins and no spacing, the label's x
// is exactly the space taken before it.
TEST_F(AutosaveBadgeTest, HiddenBadgeTakesNoSpace)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout reparents both widgets to `row`, which deletes them; they must not be deleted
    // here.
    auto* badge = new AutosaveBadge(*store);
    auto* after = new QLabel(QStringLiteral("x"));
    layout->addWidget(badge);
    layout->addWidget(after);
    // The stretch takes up the spare width of the 400 pixels, which could otherwise be shared out
    // to the badge and the label.
    layout->addStretch();
    row.resize(400, 40);
    row.show();
    // The baseline: without it, the 0 at the end would also come from a badge that had no width to
    // begin with.
    EXPECT_GT(after->x(), 0);
    probe(*store).setIsSaving(true);
    badge->setVisible(false);
    // Runs the layout now; hiding a widget otherwise only posts a request that is handled in the
    // event loop.
    row.layout()->activate();
    EXPECT_EQ(after->x(), 0);
}

TEST_F(AutosaveBadgeTest, SavingCapsuleUsesTheSuccessColoursInDark)
{
    AppPalette::setAppearance(Appearance::dark);
    // Set before the badge exists, so the badge has to pick up the current flag when it is built
    // and not only later changes.
    probe(*store).setIsSaving(true);
    AutosaveBadge badge(*store);
    // No layout sizes this badge, and the sampled pixels are only meaningful at its natural size.
    badge.resize(badge.sizeHint());
    const QImage image = render(badge);
    // Inside the capsule, left of the dot and away from the curved ends.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 2)), QColor(0x254434));
    // The expected colours are the dark successBackground, 0x254434, and the dark background,
    // 0x0B111A. QColor built from a pixel ignores the alpha, so only the colour is compared.
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, 0)).rgb(), QColor(0x0B111A).rgb());  // outside: window

    probe(*store).setIsSaving(false);  // idle: no capsule
    const QImage idle = render(badge);
    EXPECT_EQ(QColor(idle.pixel(idle.width() / 2, 2)), QColor(0x0B111A));
}

// Both badges read the same store and so show the same text; the difference in size comes from the
// flag alone.
TEST_F(AutosaveBadgeTest, CompactBadgeIsSmaller)
{
    AutosaveBadge regular(*store);
    AutosaveBadge compact(*store, true);
    EXPECT_LT(compact.sizeHint().height(), regular.sizeHint().height());
    EXPECT_LT(compact.sizeHint().width(), regular.sizeHint().width());
}

using PressFeedbackTest = KitTest;

TEST_F(PressFeedbackTest, PressShrinksUntilReleaseEvenOutsideAndNotWithReducedMotion)
{
    DesktopDocumentActionButton button(QStringLiteral("Add"));
    button.show();
    // The window has to be up before simulated mouse input and the animation can be relied on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    // Pressed and released once with motion reduced, so that the button is up again before motion
    // is switched back on.
    setReduceMotion(true);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(pressBounceScale(&button), 1.0);
    QTest::mouseRelease(&button, Qt::LeftButton);

    setReduceMotion(false);
    // Counted from here on, so the click made by the release above is not included.
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);  // the button's own click still fires
    QTest::mousePress(&button, Qt::LeftButton);
    // The scale is animated down to 0.96, so it is waited for and not read at once. qFuzzyCompare
    // compares relatively, which works here because neither target is near zero.
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(pressBounceScale(&button), 0.96); }));
    // 40 pixels beyond the lower right corner: leaving the button while it is held must not let
    // the scale spring back; only the release does.
    QTest::mouseMove(&button, QPoint(button.width() + 40, button.height() + 40));
    EXPECT_DOUBLE_EQ(pressBounceScale(&button), 0.96);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, button.height() / 2));
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(pressBounceScale(&button), 1.0); }));
}

TEST_F(PressFeedbackTest, ClickCursorIsTheHandOnlyWhenEnabled)
{
    QWidget widget;
    applyClickCursor(&widget, true);
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
    // Applied to the same widget again, to show that disabling takes the hand back and does not
    // merely leave the cursor as it was.
    applyClickCursor(&widget, false);
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

using DocumentControlsTest = KitTest;

TEST_F(DocumentControlsTest, ActionButtonWidensForLongTitlesAndStays32High)
{
    DesktopDocumentActionButton shortButton(QStringLiteral("Add"));
    DesktopDocumentActionButton longButton(QStringLiteral("Add a very long document action title"));
    EXPECT_EQ(shortButton.sizeHint().height(), 32);
    EXPECT_EQ(longButton.sizeHint().height(), 32);
    // The margin of 150 pixels shows that the width follows the text; a fixed width with some
    // slack would not reach it.
    EXPECT_GT(longButton.sizeHint().width(), shortButton.sizeHint().width() + 150);
    // An empty accessible name is accepted, because Qt then announces a button by its text.
    EXPECT_EQ(longButton.accessibleName().isEmpty() ? longButton.text() : longButton.accessibleName(),
              QStringLiteral("Add a very long document action title"));
    EXPECT_EQ(longButton.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(DocumentControlsTest, EmptyStateShowsEveryParagraphInOrderAndRunsItsAction)
{
    // Two equal paragraphs on purpose: duplicates must each keep their own label and place, which
    // a list keyed by text would lose.
    DesktopDocumentEmptyState state(QStringLiteral("No CV yet"),
                                    {QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Other")},
                                    QStringLiteral("Start"));
    // Far wider than 680, so the limit checked on the title comes from the widget and not from a
    // narrow window.
    state.resize(1200, 600);
    state.show();
    ASSERT_EQ(state.paragraphLabels().size(), 3);
    EXPECT_EQ(state.paragraphLabels()[1]->text(), QStringLiteral("Same"));
    EXPECT_EQ(state.paragraphLabels()[2]->text(), QStringLiteral("Other"));
    EXPECT_LE(state.titleLabel()->width(), 680);
    EXPECT_EQ(state.titleLabel()->x(), 0);

    QSignalSpy spy(&state, &DesktopDocumentEmptyState::actionClicked);
    QTest::mouseClick(state.actionButton(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);

    // Replaces the content in place: the three earlier labels must be gone from the list, while
    // the button stays usable with its new text.
    state.setContent(QStringLiteral("Title"), {}, QStringLiteral("Go"));
    EXPECT_TRUE(state.paragraphLabels().isEmpty());
    EXPECT_EQ(state.actionButton()->text(), QStringLiteral("Go"));
    EXPECT_TRUE(state.actionButton()->isVisible());
}

TEST_F(DocumentControlsTest, ParagraphLinesAreSpacedApart)
{
    // Forty times "word ", enough to wrap into several lines at 200 pixels while still fitting on
    // one line at 5000.
    DesktopDocumentEmptyState state(QStringLiteral("T"), {QString(40, QLatin1Char('w')).replace(QLatin1String("w"), QLatin1String("word "))},
                                    QStringLiteral("Go"));
    QLabel* paragraph = state.paragraphLabels().first();
    const int oneLine = paragraph->heightForWidth(5000);
    const int lines = paragraph->heightForWidth(200);
    // n lines with gaps of 5 are n * oneLine + (n - 1) * 5 high, so adding 5 and dividing by
    // oneLine + 5 gives n. With lines of 16 and a height of 121 that is 126 / 21 = 6.
    const int lineCount = qRound(double(lines + 5) / (oneLine + 5));
    ASSERT_GT(lineCount, 3);
    // The rounding above hides a missing gap, the exact height does not: six unspaced lines of 16
    // are 96 high, which rounds to 5 lines, and those would need 100.
    EXPECT_EQ(lines, lineCount * oneLine + (lineCount - 1) * 5);
}

using SelectorTriggerTest = KitTest;

TEST_F(SelectorTriggerTest, ContentFitHugsOtherwiseFillsWithTheChevronTrailing)
{
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    auto* fitting = new SelectorTrigger(QStringLiteral("A4"), true);
    auto* filling = new SelectorTrigger(QStringLiteral("A4"), false);
    layout->addWidget(fitting);
    layout->addWidget(filling);
    container.resize(500, 200);
    container.show();
    EXPECT_EQ(fitting->width(), fitting->sizeHint().width());
    // Not an exact width, because the layout's own margins take something off the 500.
    EXPECT_GT(filling->width(), 400);

    // The chevron is drawn in textSecondary near the trailing edge of the filling trigger.
    const QImage image = render(*filling);
    bool chevronAtEnd = false;
    // Looks through 16 columns, from 24 to 9 pixels before the right edge, and stops at the first
    // dark pixel. A threshold is used since antialiased strokes need not hold the exact colour:
    // the light textSecondary has a lightness of about 107, the light cardBorder one of 209.
    for (int x = image.width() - 24; x < image.width() - 8 && !chevronAtEnd; ++x)
        for (int y = 0; y < image.height() && !chevronAtEnd; ++y)
            chevronAtEnd = QColor(image.pixel(x, y)).lightness() < 200;
    EXPECT_TRUE(chevronAtEnd);
}

TEST_F(SelectorTriggerTest, LongTitleIsCutToOneLine)
{
    SelectorTrigger trigger(QStringLiteral("A very long selector title that cannot fit"), false);
    // 160 pixels are too few for the title; the height is the natural one, so only the width
    // forces the cut.
    trigger.resize(160, trigger.sizeHint().height());
    EXPECT_TRUE(trigger.shownTitle().endsWith(QChar(0x2026)));
    // Only the drawn title is shortened. text() keeps the whole string, so code that reads it does
    // not get the ellipsis.
    EXPECT_EQ(trigger.text(), QStringLiteral("A very long selector title that cannot fit"));
    EXPECT_EQ(trigger.sizeHint().height(), trigger.minimumSizeHint().height());
}

}  // namespace
