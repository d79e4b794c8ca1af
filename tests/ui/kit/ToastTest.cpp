/*
 * Posts messages to the store and checks the banner that a toast host shows for them over a
 * window. Data goes one way: the store's error toast sets the banner's content, and the buttons or
 * Escape clear the store, which in turn hides the banner. Colours and shadow are judged from
 * painted pixels, and places from the card, which is the banner without its shadow margin. Most
 * tests expect the banner in place at once; those about movement switch motion on and wait.
 */
#include "KitTestSupport.h"

#include "model/LocalizedStrings.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Toast.h"

#include <QSignalSpy>
#include <QLabel>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Gives each test a shown window of 800 by 600, the size on which the expected positions are
// calculated.
class ToastTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        host.resize(800, 600);
        host.show();
        // A fatal failure in SetUp skips the test body, so nothing is measured or painted on a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // No title asks for the style's default one, while an empty title is passed on as empty. Each
    // call makes a new id, so posting the same text twice counts as two messages.
    void post(ToastStyle style, std::optional<QString> title, const QString& text,
              std::optional<ToastAction> action = std::nullopt)
    {
        store->setErrorToast(ToastMessage{QUuid::createUuid(),
                                          title ? std::optional(InterfaceText::verbatim(*title)) : std::nullopt,
                                          InterfaceText::verbatim(text), style, action, ToastPlacement::top});
    }

    // A point inside the card, clear of the text, and its colour in the painted host.
    QColor cardColour(AppToastBanner* banner)
    {
        const QImage image = render(host);
        // The banner's geometry includes the shadow margin, so the card starts kShadowMargin in
        // from the left. Four pixels more gets past its edge while staying left of the text.
        const QPoint inside = banner->geometry().topLeft() + QPoint(AppToastBanner::kShadowMargin + 4, banner->height() / 2);
        return QColor(image.pixel(inside));
    }

    QWidget host;
};

TEST_F(ToastTest, InfoWithoutTitleShowsTheDefaultTitleInTheInterfaceLanguageOnTheInfoFill)
{
    // Set before the host is attached and the message posted, so the default title is looked up in
    // French from the start.
    store->setUiLanguage(QStringLiteral("fr"));
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    post(ToastStyle::info, std::nullopt, QStringLiteral("Trois œuvres importées."));
    AppToastBanner* banner = toastHost->banner();
    ASSERT_TRUE(banner->isVisible());
    const QString title = localizedString(QStringLiteral("toast.info_title"), QStringLiteral("fr"));
    EXPECT_EQ(banner->content().title, title);
    // The comparison above would also hold if the lookup fell back to English on both sides; this
    // rules that out.
    EXPECT_NE(title, QStringLiteral("Import in progress"));
    EXPECT_EQ(banner->announcement(), title + QStringLiteral(". Trois œuvres importées."));
    EXPECT_EQ(banner->findChild<QWidget*>(QStringLiteral("toast.message"))->accessibleName(), banner->announcement());
    EXPECT_EQ(cardColour(banner), QColor(0xC58B2D));
    // Relies on the order of the banner's labels, in which the title is the second.
    const auto* titleLabel = banner->findChildren<QLabel*>().at(1);
    EXPECT_TRUE(titleLabel->styleSheet().contains(QStringLiteral("rgba(255, 255, 255, 1)")));
    EXPECT_EQ(banner->findChild<IconButton*>(QStringLiteral("toast.close"))->accessibleName(), QStringLiteral("Fermer"));
}

TEST_F(ToastTest, PresentButEmptyTitleStaysEmpty)
{
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    // QString() is wrapped in an optional that has a value, which is what sets this apart from a
    // missing title.
    post(ToastStyle::error, QString(), QStringLiteral("Disk full"));
    EXPECT_EQ(toastHost->banner()->content().title, QString());
}

TEST_F(ToastTest, SuccessIsOutlinedInTheSuccessColoursWithoutShadow)
{
    AppPalette::setAppearance(Appearance::dark);
    // Lets the change of appearance reach the widgets before the banner is created and painted.
    QCoreApplication::processEvents();
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    post(ToastStyle::success, std::nullopt, QStringLiteral("Saved"));
    AppToastBanner* banner = toastHost->banner();
    EXPECT_EQ(cardColour(banner), QColor(0x254434));
    // Below the card, where a shadow would fall: the host's own background.
    const QImage image = render(host);
    // The card ends kShadowMargin above the banner's lower edge. Going up by the margin and down
    // again by 3 lands three pixels below the card, still inside the banner, where a shadow would
    // darken the background.
    const QPoint below = banner->geometry().bottomLeft() + QPoint(banner->width() / 2, -AppToastBanner::kShadowMargin + 3);
    EXPECT_EQ(QColor(image.pixel(below)), QColor(0x0B111A));
}

TEST_F(ToastTest, ActionRunsTheHandlerAfterClearingSoItsOwnMessageStays)
{
    QList<ToastAction> handled;
    // The handler posts a message of its own. If the toast were cleared after the handler instead
    // of before it, that message would be wiped out and the checks below would find none.
    AppToastHost* toastHost = AppToastHost::attach(&host, *store, [&](ToastAction a) {
        handled.append(a);
        store->showErrorMessage(InterfaceText::verbatim(QStringLiteral("The handler's own message")));
    });
    post(ToastStyle::error, std::nullopt, QStringLiteral("Some images are large"), ToastAction::showOversizedImages);
    auto* action = toastHost->banner()->findChild<IconButton*>(QStringLiteral("toast.action"));
    ASSERT_TRUE(action->isVisible());
    // Without a language set by the test, the button's name comes from the action itself, not from
    // the posted text.
    EXPECT_EQ(action->accessibleName(), QStringLiteral("Unoptimized images"));
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(handled, QList<ToastAction>{ToastAction::showOversizedImages});
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QStringLiteral("The handler's own message"));
    EXPECT_TRUE(toastHost->banner()->isVisible());

    // Close only clears.
    QTest::mouseClick(toastHost->banner()->findChild<IconButton*>(QStringLiteral("toast.close")), Qt::LeftButton);
    EXPECT_FALSE(store->errorToast().has_value());
    EXPECT_FALSE(toastHost->banner()->isVisible());
    // Still one entry: closing the second toast must not run the action handler again.
    EXPECT_EQ(handled.size(), 1);
}

TEST_F(ToastTest, WithoutHandlerThereIsNoActionButtonAndEscapeCloses)
{
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    post(ToastStyle::info, std::nullopt, QStringLiteral("Export your project"), ToastAction::openExportView);
    // The button exists even without a handler, so the test looks at its visibility and not at
    // whether it can be found.
    EXPECT_FALSE(toastHost->banner()->findChild<IconButton*>(QStringLiteral("toast.action"))->isVisible());
    host.activateWindow();
    // The key goes to the host window, so closing must work without the banner having the focus.
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_FALSE(store->errorToast().has_value());
}

TEST_F(ToastTest, BannerIs420WideCentredBelowTheTopOrKeeps12FromTheSides)
{
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    post(ToastStyle::info, std::nullopt, QStringLiteral("Hello"));
    const int m = AppToastBanner::kShadowMargin;
    // Taking the margin off all four sides turns the banner's geometry into that of the visible
    // card. At 800 wide the card starts at (800 - 420) / 2 = 190.
    QRect card = toastHost->banner()->geometry().adjusted(m, m, -m, -m);
    EXPECT_EQ(card.width(), 420);
    EXPECT_EQ(card.left(), (800 - 420) / 2);
    EXPECT_EQ(card.top(), 16);

    // 420 and two gaps of 12 need 444, more than the 300 there are, so the card shrinks to 300 -
    // 24 = 276. The toast is already showing, so the banner must follow a resize as well.
    host.resize(300, 600);
    card = toastHost->banner()->geometry().adjusted(m, m, -m, -m);
    EXPECT_EQ(card.left(), 12);
    EXPECT_EQ(card.width(), 300 - 24);
}

// A toast posted before its window shows (a message of the start) takes its place once the
// window has its size, also when it comes with a move.
TEST_F(ToastTest, AToastPostedBeforeItsWindowShowsTakesItsPlaceThere)
{
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "reduced motion");
        setReduceMotion(!moving);
        QWidget window;
        // Deliberately smaller than the card, so a place worked out at the time of posting would
        // be wrong after the resize.
        window.resize(100, 100);
        AppToastBanner* banner = AppToastHost::attach(&window, *store)->banner();
        post(ToastStyle::error, std::nullopt, QStringLiteral("The changes kept from last time could not be saved."));
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const int m = AppToastBanner::kShadowMargin;
        const auto card = [&] { return banner->geometry().adjusted(m, m, -m, -m); };
        // The place alone is not enough: the banner must also have dropped its graphics effect,
        // which shows that the fade is over. With reduced motion the condition may hold on the
        // first check.
        EXPECT_TRUE(waitUntil([&] {
            return !banner->graphicsEffect() && card().topLeft() == QPoint((800 - 420) / 2, 16) && card().width() == 420;
        })) << card().x() << "," << card().y() << " " << card().width();
        EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()));
    }
}

// A toast that replaces a shorter one is as tall as its own text needs: its message is
// laid out whole inside the card, below the title.
TEST_F(ToastTest, ALongerToastAfterAShorterOneIsWhole)
{
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    AppToastBanner* banner = toastHost->banner();
    post(ToastStyle::error, std::nullopt, QStringLiteral("Disk full"));
    // Lets the layout settle on the short text first, so the second message really starts from a
    // banner that is too low for it.
    QCoreApplication::processEvents();
    const QString longer = localizedString(QStringLiteral("storage.database.busy.refused"), QStringLiteral("de"));
    post(ToastStyle::error, std::nullopt, longer);
    QCoreApplication::processEvents();

    // This banner has never held the shorter text, so the height it asks for at the same width is
    // the one to match.
    AppToastBanner fresh;
    fresh.setContent(banner->content());
    EXPECT_EQ(banner->height(), fresh.heightForWidth(banner->width()));
    const QList<QLabel*> labels = banner->findChild<QWidget*>(QStringLiteral("toast.message"))->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    QLabel* title = labels.at(0);
    QLabel* message = labels.at(1);
    ASSERT_EQ(message->text(), longer);
    // The label is at least as tall as its wrapped text needs. The two checks after it, in the
    // banner's coordinates, keep it from running into the title or past the card's lower edge.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_GE(message->mapTo(banner, QPoint(0, 0)).y(), title->mapTo(banner, QPoint(0, title->height())).y());
    EXPECT_LE(message->mapTo(banner, QPoint(0, message->height())).y(), banner->height() - AppToastBanner::kShadowMargin);
}

TEST_F(ToastTest, ShownBannerIsAnnouncedToAssistiveTechnologies)
{
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    // Connected before the message is posted, since the announcement is made while the banner is
    // being shown.
    QSignalSpy announced(toastHost->banner(), &AppToastBanner::announced);
    post(ToastStyle::error, QStringLiteral("Export failed"), QStringLiteral("Disk full"));
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.first().first().toString(), QStringLiteral("Export failed. Disk full"));
    EXPECT_EQ(toastHost->banner()->accessibleName(), QStringLiteral("Export failed. Disk full"));
    post(ToastStyle::error, std::nullopt, QStringLiteral("Again"));  // a new message is announced too
    EXPECT_EQ(announced.count(), 2);
}

TEST_F(ToastTest, ComesAndGoesWithAMoveAndFadeWhenMotionIsAllowed)
{
    // The checks below need the movement, which reduced motion would skip.
    setReduceMotion(false);
    AppToastHost* toastHost = AppToastHost::attach(&host, *store);
    post(ToastStyle::info, std::nullopt, QStringLiteral("Hello"));
    AppToastBanner* banner = toastHost->banner();
    // The widget's top lies a shadow margin above the card's, so a card at 16 means a banner at 16
    // - kShadowMargin. A smaller y is higher up, where the entry begins.
    EXPECT_LT(banner->y(), 16 - AppToastBanner::kShadowMargin);  // starts above its place
    EXPECT_TRUE(waitUntil([&] { return banner->y() == 16 - AppToastBanner::kShadowMargin; }));
    store->setErrorToast(std::nullopt);
    // The store is already empty, yet the banner stays visible until its exit has run, so
    // visibility doesn't tell whether a toast is set.
    EXPECT_TRUE(banner->isVisible());  // leaving
    EXPECT_TRUE(waitUntil([&] { return !banner->isVisible(); }));
}

}  // namespace
