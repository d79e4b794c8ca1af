/*
 * Drives the kit's buttons, segments, selectors and scroll areas, and reads back focus, signals,
 * accessibility state and painted pixels. A table of button factories feeds the ring test and the
 * key test, and Host puts each new button in a window beside a line edit, so that focus can start
 * elsewhere. Tests that move the focus first wait for their window to become active, since a
 * widget in an inactive window does not hold it. The contrast and spinner tests work on palette
 * colours and rendered images instead.
 */
#include "KitTestSupport.h"

#include "ui/kit/Accessibility.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PopoverSelectors.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using KeyboardAccessTest = KitTest;

// A button of a screen that paints its label and nothing about focus.
class BareButton : public QAbstractButton {
public:
    explicit BareButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Edit artist details"));
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(160, 32);
    }

protected:
    // Draws the same with and without focus, so a ring seen on this button in the ring test has to
    // come from outside this method.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppPalette::secondaryButtonBackground());
        p.setPen(AppPalette::secondaryButtonText());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Holds a factory and not a button, so each use builds a new one under its own window and the
// palette of that moment.
struct ButtonCase {
    const char* name;
    std::function<QAbstractButton*(QWidget*)> make;
};

// The table is built at the first call and kept for the whole run. It may outlive every window
// because it owns no widgets, only the functions that make them.
const std::vector<ButtonCase>& buttonCases()
{
    static const std::vector<ButtonCase> cases{
        {"prominent", [](QWidget* p) { return new KitButton(QStringLiteral("Export your portfolio"), KitButton::Style::prominent, p); }},
        {"prominent highlight",
         [](QWidget* p) {
             auto* b = new KitButton(QStringLiteral("Save PDF"), KitButton::Style::prominent, p);
             b->setTint(AppPalette::Role::highlight);
             return b;
         }},
        {"bordered", [](QWidget* p) { return new KitButton(QStringLiteral("Back"), KitButton::Style::bordered, p); }},
        {"plain", [](QWidget* p) { return new KitButton(QStringLiteral("Close"), KitButton::Style::plain, p); }},
        {"icon",
         [](QWidget* p) {
             auto* b = new IconButton(QStringLiteral("xmark"), 12, 28, p);
             b->setFocusPolicy(Qt::TabFocus);
             return b;
         }},
        {"plain text", [](QWidget* p) { return new PlainTextButton(QStringLiteral("Works"), 14, QFont::Normal, p); }},
        {"screen's own", [](QWidget* p) { return new BareButton(p); }},
    };
    return cases;
}

// A window with a line edit (to hold the focus elsewhere) and the button.
struct Host {
    // Parent of both widgets, so it deletes them when the Host goes; the two pointers below own
    // nothing.
    QWidget window;
    QLineEdit* other;
    QAbstractButton* button;

    explicit Host(const ButtonCase& c)
    {
        auto* row = new QHBoxLayout(&window);
        other = new QLineEdit(&window);
        button = c.make(&window);
        // Gives each case the same policy, whatever its constructor or factory chose.
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(other);
        row->addWidget(button);
        window.show();
        // This only asks for activation, which arrives later through the event loop, so callers
        // still have to wait before they move the focus.
        window.activateWindow();
    }
};

// Counts the positions where the two images differ. The loops follow the size of a, so b must be
// at least as large; the caller passes two renders of one button. Each comparison adds 0 or 1.
int changedPixels(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    }
    return changed;
}

TEST_F(KeyboardAccessTest, AFocusedButtonShowsARingOnItsOwnFillInBothAppearances)
{
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppPalette::setAppearance(appearance);
        for (const ButtonCase& c : buttonCases()) {
            SCOPED_TRACE(std::string(c.name) + (appearance == Appearance::dark ? " dark" : " light"));
            Host host(c);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
            // The line edit takes the focus first, so the reference image is surely one without
            // it.
            host.other->setFocus();
            const QImage unfocused = render(*host.button);
            host.button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(host.button->hasFocus());
            const QImage focused = render(*host.button);
            // A ring round the button, not a faint edge: at least its half perimeter of pixels.
            const QSize size = host.button->size();
            // The fixed button of 160 by 32 needs at least 192 changed pixels, half of its
            // perimeter of 384.
            EXPECT_GE(changedPixels(unfocused, focused), size.width() + size.height());
        }
    }
}

TEST_F(KeyboardAccessTest, ReturnEnterAndSpacePressOnlyAFocusedEnabledButton)
{
    for (const ButtonCase& c : buttonCases()) {
        SCOPED_TRACE(c.name);
        Host host(c);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
        // The spy is not cleared along the way, so each count is the total so far: 0 at first, 3
        // after Return, Enter and Space, and still 3 when a later key does nothing.
        QSignalSpy clicked(host.button, &QAbstractButton::clicked);
        // QTest hands the key straight to the given widget, so it reaches the button even without
        // focus and has to be ignored there.
        QTest::keyClick(host.button, Qt::Key_Return);  // not focused
        EXPECT_EQ(clicked.count(), 0);

        host.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(host.button, Qt::Key_Return);
        // The keypad's Enter carries KeypadModifier, so the key handling has to let that modifier
        // through while it turns Control away below.
        QTest::keyClick(host.button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(host.button, Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 3);
        QTest::keyClick(host.button, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(clicked.count(), 3);

        // Disabling a focused widget also moves the focus off it, so the last Return meets a
        // button that is neither enabled nor focused.
        host.button->setEnabled(false);
        QTest::keyClick(host.button, Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 3);
    }
}

TEST_F(KeyboardAccessTest, SegmentsAreOneChoiceOfRadioButtonsThatArrowKeysMove)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* control = new SegmentedControl(&window);
    control->setAccessibleName(QStringLiteral("Paper"));
    control->setTitles({QStringLiteral("A4 PORTRAIT"), QStringLiteral("US LETTER"), QStringLiteral("A5")});
    control->setCurrentIndex(0);
    row->addWidget(control);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Connected after setCurrentIndex(0), so the first choice made in code is not counted.
    QSignalSpy chosen(control, &SegmentedControl::chosen);

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Paper"));
    // Lists the checked segments as the accessibility interface reports them. Comparing with a
    // list of one index therefore proves both that this segment is checked and that the other two
    // are not.
    const auto checkedSegments = [&] {
        QList<int> checked;
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(control->segment(i));
            EXPECT_EQ(segment->role(), QAccessible::RadioButton);
            EXPECT_TRUE(segment->state().checkable);
            if (segment->state().checked)
                checked.append(i);
        }
        return checked;
    };
    EXPECT_EQ(checkedSegments(), QList<int>{0});

    control->segment(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control->segment(0), Qt::Key_Right);
    EXPECT_TRUE(control->segment(1)->hasFocus());
    EXPECT_EQ(checkedSegments(), QList<int>{1});
    // Down goes forward as Right does, from 1 to 2, so the next key is sent to segment 2.
    QTest::keyClick(control->segment(1), Qt::Key_Down);
    QTest::keyClick(control->segment(2), Qt::Key_Right);  // wraps round
    EXPECT_EQ(checkedSegments(), QList<int>{0});
    // Left wraps the other way, from the first segment to the last.
    QTest::keyClick(control->segment(0), Qt::Key_Left);
    EXPECT_EQ(checkedSegments(), QList<int>{2});
    // One signal for each key: Right to 1, Down to 2, Right to 0 and Left to 2. The click below
    // comes after this count.
    EXPECT_EQ(chosen.count(), 4);

    control->segment(1)->click();  // a click is exclusive too
    EXPECT_EQ(checkedSegments(), QList<int>{1});
}

TEST_F(KeyboardAccessTest, AValueSelectorReportsItsCurrentValueAndRoleAndAPlainButtonKeepsItsOwn)
{
    PopoverValueSelector selector;
    selector.setAccessibleName(QStringLiteral("Export language"));
    selector.setOptions({QStringLiteral("en"), QStringLiteral("fr")});
    selector.setDisplayName([](const QVariant& v) {
        return v.toString() == QLatin1String("fr") ? QStringLiteral("Français") : QStringLiteral("English");
    });
    selector.setSelection(QStringLiteral("en"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&selector);
    EXPECT_EQ(iface->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Export language"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("English"));
    // The interface obtained above is kept and asked again, so its value has to follow the
    // selection and not a text stored when it was made.
    selector.setSelection(QStringLiteral("fr"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Français"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Français"));

    // A tab reports selected rather than checked, and its press action clicks it.
    KitButton tab(QStringLiteral("Works"), KitButton::Style::plain);
    tab.setCheckable(true);
    setAccessibleRole(&tab, QAccessible::PageTab);
    QAccessibleInterface* tabFace = QAccessible::queryAccessibleInterface(&tab);
    EXPECT_EQ(tabFace->role(), QAccessible::PageTab);
    EXPECT_FALSE(tabFace->state().selected);
    // The action goes through the accessibility interface, as a screen reader would do it, and one
    // press turns the unchecked tab on.
    tabFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(tab.isChecked());
    EXPECT_TRUE(tabFace->state().selected);
    EXPECT_FALSE(tabFace->state().checkable);
}

TEST_F(KeyboardAccessTest, OnlyANamedScrollAreaIsATabStop)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* unnamed = new QScrollArea(&window);
    auto* named = new QScrollArea(&window);
    named->setAccessibleName(QStringLiteral("Preview"));
    row->addWidget(unnamed);
    row->addWidget(named);
    window.show();
    EXPECT_EQ(unnamed->focusPolicy(), Qt::NoFocus);
    // A QAbstractScrollArea starts with StrongFocus, so it is the unnamed area whose policy has
    // changed by now, while the named one keeps its own.
    EXPECT_EQ(named->focusPolicy(), Qt::StrongFocus);
}

// The colour of the pixel of `image` that differs most from `fill`: a label's full ink.
QColor strongestInk(const QImage& image, const QColor& fill)
{
    // Starts from the fill with a ratio of 1, the lowest contrast possible, so an image of nothing
    // but the fill gives the fill back.
    QColor best = fill;
    double bestRatio = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Antialiased edges mix ink and fill and contrast less than the full ink, so they lose
            // to it. Of equal pixels the first one met stays.
            if (const double r = AppPalette::contrastRatio(c, fill); r > bestRatio) {
                bestRatio = r;
                best = c;
            }
        }
    }
    return best;
}

// Checks the ratio in three ways: for pairs of palette roles, for the label colour that labelOn
// picks on a given fill, and for buttons as they are painted.
TEST_F(KeyboardAccessTest, EveryFilledControlsLabelReachesFourAndAHalfToOneInBothAppearances)
{
    using Role = AppPalette::Role;
    struct Fill {
        const char* control;
        Role fill;
        Role label;
    };
    // The prominent buttons (Export your portfolio, Next, Back Up, the chosen appearance),
    // Save PDF, and the selection tick on the accent.
    const Fill fills[] = {
        {"accent-filled", Role::accent, Role::onAccent},
        {"Save PDF", Role::highlight, Role::onHighlight},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const Fill& f : fills) {
            SCOPED_TRACE(std::string(f.control) + (appearance == Appearance::dark ? " dark" : " light"));
            EXPECT_GE(AppPalette::contrastRatio(AppPalette::color(f.label, appearance), AppPalette::color(f.fill, appearance)),
                      4.5);
        }
        // Fills a control mixes itself (the inspector's Delete: the system red over the
        // light and the dark card) and a danger-tinted button.
        for (const QColor fill : {QColor(253, 100, 92), QColor(201, 50, 43), AppPalette::color(Role::danger, appearance)}) {
            SCOPED_TRACE(fill.name().toStdString());
            EXPECT_GE(AppPalette::contrastRatio(AppPalette::labelOn(fill), fill), 4.5);
        }
    }
    // White stays wherever it reads.
    EXPECT_EQ(AppPalette::labelOn(QColor(0x087EA4)), QColor(Qt::white));
    // On this lighter blue white reaches only about 2.25 to 1, well under 4.5, so a label there
    // needs another colour.
    EXPECT_NEAR(AppPalette::contrastRatio(Qt::white, QColor(0x32B7FF)), 2.25, 0.01);

    // As painted: the label's ink on the button's own fill.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // The loop above passed the appearance to color() directly; here painting and the
        // one-argument color() depend on the current setting, so it has to be switched.
        AppPalette::setAppearance(appearance);
        for (Role tint : {Role::accent, Role::highlight, Role::danger}) {
            SCOPED_TRACE(int(tint));
            KitButton button(QStringLiteral("Export your portfolio"), KitButton::Style::prominent);
            button.setTint(tint);
            // No layout gives this button a size, so it takes its own hint before it is drawn.
            button.resize(button.sizeHint());
            const QImage image = render(button);
            // Sampled 4 pixels from the left at half height, beside the label. The next check
            // shows that the sample hit the plain fill; on an edge or a letter, the contrast after
            // it would be measured against the wrong colour.
            const QColor fill = image.pixelColor(4, image.height() / 2);
            EXPECT_EQ(fill, AppPalette::color(tint));
            EXPECT_GE(AppPalette::contrastRatio(strongestInk(image, fill), fill), 4.5);
        }
    }
}

TEST_F(KeyboardAccessTest, ABusyButtonSpinsInItsLabelColourWithoutMissingIcons)
{
    // A Qt message handler is a plain function pointer, so the lambda cannot capture and needs a
    // static list. The list outlives the test, hence the clear for a repeated run.
    static QStringList warnings;
    warnings.clear();
    // Until the previous handler is put back, Qt messages of every type go into the list and are
    // not printed. The checks in between are EXPECTs because an ASSERT would return early and
    // leave this handler installed for later tests.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.append(m);
    });
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new KitButton(QStringLiteral("Back Up"), KitButton::Style::prominent, &window);
    row->addWidget(button);
    window.show();
    const QSize idle = button->sizeHint();
    button->setBusy(true);
    EXPECT_TRUE(button->isBusy());
    EXPECT_GT(button->sizeHint().width(), idle.width());  // room for the spinner before the title
    button->resize(button->sizeHint());
    render(*button);  // places the spinner
    const QImage busy = render(*button);
    // The image is taken before this line. The spinner is hidden afterwards but keeps its
    // geometry, so the place read below still fits the image.
    button->setBusy(false);
    qInstallMessageHandler(previous);

    EXPECT_TRUE(warnings.filter(QStringLiteral("Cannot open")).isEmpty()) << warnings.join(u'\n').toStdString();
    auto* spinner = button->findChild<Spinner*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());
    // The spinner's square holds the label colour.
    const QRect place = spinner->geometry();
    const QColor ink = AppPalette::labelOn(AppPalette::accent());
    bool drawn = false;
    // QRect's bottom() and right() are the last pixels inside, so the bounds are inclusive: a top
    // of 4 with a height of 10 scans rows 4 to 13. One pixel close to the ink is enough, and the
    // flag then ends both loops.
    for (int y = place.top(); y <= place.bottom() && !drawn; ++y) {
        for (int x = place.left(); x <= place.right() && !drawn; ++x)
            drawn = AppPalette::contrastRatio(busy.pixelColor(x, y), ink) < 1.2;
    }
    EXPECT_TRUE(drawn);
}

}  // namespace
