// The program's entry with one addition for the tests that need a real process:
// once the window is shown it leaves an edit pending (the artist statement set to the
// first argument) and prints "ready", then runs until it is told to stop.

#include "store/AppStore.h"
#include "workspace/AppEntry.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString statement = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return quorvane::runApplication(app, [statement](quorvane::MainWindow&, quorvane::AppStore& store) {
        store.setArtistStatement(statement);
        std::printf("ready\n");
        std::fflush(stdout);
    });
}
