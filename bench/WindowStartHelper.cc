// The program's entry, reporting for the window benchmark (see FirstPaintProbe.h).

#include "FirstPaintProbe.h"
#include "workspace/AppEntry.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quorvane::bench::FirstPaintProbe probe;
    app.installEventFilter(&probe);
    return quorvane::runApplication(app);
}
