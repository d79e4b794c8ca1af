// The program's entry, reporting for the window benchmark (see FirstPaintProbe.h).

#include "FirstPaintProbe.h"
#include "app/AppEntry.h"
#include "ui/shell/UiAssembly.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quorvane::bench::FirstPaintProbe probe;
    app.installEventFilter(&probe);
    quorvane::UiAssembly ui;
    return quorvane::runApplication(app, ui);
}
