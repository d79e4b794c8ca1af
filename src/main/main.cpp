// The program's entry: the application with the interface layer's screens and palette.

#include "app/AppEntry.h"
#include "ui/shell/UiAssembly.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    quorvane::UiAssembly ui;
    return quorvane::runApplication(app, ui);
}
