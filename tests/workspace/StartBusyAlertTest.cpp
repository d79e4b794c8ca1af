// The start's window while another program holds the database, pressed as the artist
// presses it: "Try again" (clicked, or Return on the default button) tries again and keeps
// the window up; Quit ends it.

#include "common/TestSupport.h"
#include "ui/kit/Confirmations.h"
#include "workspace/AppEntry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <memory>

namespace quorvane {
namespace {

// Shows the alert for a busy start and drives it with real mouse and key events. A ShownAlert
// connects its two counters before it shows the window, so no signal is missed, and then waits
// until the window is exposed. Each test builds its own, presses a button, lets pending events run
// and compares the counts and the window's visibility.
struct ShownAlert {
    ShownAlert()
        : box(makeStartBusyAlert(QStringLiteral("en")))
    {
        // The lambdas hold `this`, so the object must stay where it was built; the tests keep it
        // as a local.
        QObject::connect(box.get(), &WaitingAlert::retried, [this] { ++retried; });
        QObject::connect(box.get(), &QDialog::finished, [this] { ++finished; });
        box->show();
        QApplication::setActiveWindow(box.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    }
    QAbstractButton* button(const QString& text) const
    {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text)
                return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<WaitingAlert> box;
    int retried = 0;
    int finished = 0;
};

TEST(StartBusyAlert, TryAgainTriesAgainAndKeepsTheWindowClickedOrByReturn)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Return" : "click");
        ShownAlert alert;
        QAbstractButton* retry = alert.button(QStringLiteral("Try again"));
        ASSERT_TRUE(retry);
        // The second press shows that the first left the button working: retried must read 1, then
        // 2.
        for (int press = 1; press <= 2; ++press) {
            if (byKey) {
                // The key goes to the focused widget if that lies in the alert, and otherwise to
                // the dialog itself.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && alert.box->isAncestorOf(focus) ? focus : alert.box.get(), Qt::Key_Return);
            } else {
                QTest::mouseClick(retry, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(alert.retried, press);
            EXPECT_EQ(alert.finished, 0);
            EXPECT_TRUE(alert.box->isVisible());
        }
    }
}

TEST(StartBusyAlert, QuitEndsTheWindowWithoutTryingAgain)
{
    ShownAlert alert;
    QAbstractButton* quit = alert.button(QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    QTest::mouseClick(quit, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(alert.finished, 1);
    EXPECT_EQ(alert.retried, 0);
    EXPECT_FALSE(alert.box->isVisible());
}

}  // namespace
}  // namespace quorvane
