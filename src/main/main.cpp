// The program's entry.

#include "workspace/AppEntry.h"

#include <QApplication>

// Creates the Qt application object and returns runApplication's result as exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return quorvane::runApplication(app);
}
