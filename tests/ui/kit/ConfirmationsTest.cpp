/*
 * Builds a confirmation and a WaitingAlert on the same parent window and compares what they hold,
 * without running either. One test compares their icons under each palette in turn. The other
 * reads the labels inside both boxes, given the same title and message with tags in them.
 */
#include "KitTestSupport.h"

#include "ui/kit/Confirmations.h"

#include <QImage>
#include <QLabel>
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
        // Set before either box is built, so both take their icon under the same palette.
        AppPalette::setAppearance(appearance);
        QWidget window;
        const Confirmation confirmation = makeConfirmation(&window, {QStringLiteral("confirm"), QStringLiteral("Delete?")});
        WaitingAlert waiting(&window, QStringLiteral("waiting"), QStringLiteral("Waiting"), QStringLiteral("Another program"),
                             QStringLiteral("Quit"), QStringLiteral("Try again"));
        const QImage expected = confirmation.box->iconPixmap().toImage();
        // Two null images compare equal, so without this check the comparison below would pass
        // with no icon at all.
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(waiting.iconPixmap().toImage(), expected);
    }
}

// A box may quote what the artist typed: its title and message are shown as written.
TEST_F(ConfirmationsTest, TheBoxesShowTheirTextsAsWritten)
{
    const QString title = QStringLiteral("Delete <b>Nocturne</b>?");
    const QString message = QStringLiteral("<i>Nocturne</i> goes <img src=\"/tmp/picture.png\">");
    QWidget window;
    const Confirmation confirmation = makeConfirmation(&window, {QStringLiteral("confirm"), title, message});
    WaitingAlert waiting(&window, QStringLiteral("waiting"), title, message, QStringLiteral("Quit"));
    for (QMessageBox* box : {confirmation.box, static_cast<QMessageBox*>(&waiting)}) {
        for (const auto& [name, text] :
             {std::pair{"qt_msgbox_label", title}, std::pair{"qt_msgbox_informativelabel", message}}) {
            auto* label = box->findChild<QLabel*>(QLatin1String(name));
            ASSERT_NE(label, nullptr) << name;
            // Under Qt::AutoText the tags could be laid out as rich text while text() still
            // returned the source, so the string alone proves nothing.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
            EXPECT_EQ(label->text(), text) << name;
        }
    }
}

}  // namespace
