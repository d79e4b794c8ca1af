#include "KitTestSupport.h"

#include "ui/kit/Confirmations.h"

#include <QImage>
#include <QPushButton>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using ConfirmationsTest = KitTest;

// A window that waits for another program warns with the same icon as the kit's
// confirmations, in both palettes.
TEST_F(ConfirmationsTest, AWaitingWindowShowsTheConfirmationsWarningIcon)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppPalette::setAppearance(appearance);
        QWidget window;
        const Confirmation confirmation = makeConfirmation(&window, {QStringLiteral("confirm"), QStringLiteral("Delete?")});
        WaitingAlert waiting(&window, QStringLiteral("waiting"), QStringLiteral("Waiting"), QStringLiteral("Another program"),
                             QStringLiteral("Quit"), QStringLiteral("Try again"));
        const QImage expected = confirmation.box->iconPixmap().toImage();
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(waiting.iconPixmap().toImage(), expected);
    }
}

}  // namespace
