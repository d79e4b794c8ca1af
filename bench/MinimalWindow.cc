// The anchor of the start-up row: a minimal Qt Widgets window of the program's size,
// reporting as the program does (see FirstPaintProbe.h).

#include "FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quorvane::bench::FirstPaintProbe probe;
    app.installEventFilter(&probe);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello")));
    window.resize(1400, 900);
    window.show();
    return app.exec();
}
