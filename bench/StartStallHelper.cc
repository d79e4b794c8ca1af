// The program's entry, reporting for the start-stall benchmark: a timer on the interface
// thread ticks every millisecond and the longest gap between two ticks is kept (the time the
// window could neither repaint nor take input). Once the start's busy window has been up for
// the given milliseconds its Quit button is clicked. At the end it prints
// "stall <longest gap ms> quit <ms from the click to the end>", or "opened" when the start
// got through.

#include "StallMeter.h"
#include "workspace/AppEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int quitAfterMs = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    quorvane::bench::StallMeter meter;
    QElapsedTimer busyFor;
    QElapsedTimer sinceQuit;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || box->objectName() != QLatin1String("alert.databaseBusy") || !box->isVisible())
                continue;
            if (!busyFor.isValid())
                busyFor.start();
            if (busyFor.elapsed() < quitAfterMs || sinceQuit.isValid())
                continue;
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::RejectRole) {
                    sinceQuit.start();
                    button->click();
                    return;
                }
            }
        }
    });
    watch.start(20);
    meter.start();
    const int code = quorvane::runApplication(app, [](quorvane::MainWindow&, quorvane::AppStore&) {
        std::printf("opened\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    meter.stop();
    std::printf("stall %.1f quit %lld\n", meter.longestMs(), sinceQuit.isValid() ? sinceQuit.elapsed() : -1LL);
    std::fflush(stdout);
    return code;
}
