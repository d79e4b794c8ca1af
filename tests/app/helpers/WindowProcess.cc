// The program's entry with one addition for the tests that need a real process:
// once the window is shown it leaves an edit pending (the artist statement set to the
// first argument) and prints "ready", then runs until it is told to stop.
// With a second argument, the library of that name (one the program binds on first use)
// cannot be loaded; with a third, "call", the program calls into it right after the edit.
// The alert that reports it is answered at once, its text printed after "alert: ".
// It prints "busy" once the start's window says that another program holds the database,
// "waiting" once the quit waits for such a program, and on the line "quit" on stdin it adds
// ", last words" to the statement and quits.

#include "store/AppStore.h"
#include "workspace/AppEntry.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

extern "C" void quorvane_lazy_redirect(const char* soname, const char* path) __attribute__((weak));
extern "C" const char* zip_libzip_version();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString statement = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QByteArray missing = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const QByteArray missingPath = "/nonexistent/" + missing;
    const bool call = argc > 3 && qstrcmp(argv[3], "call") == 0;
    if (!missing.isEmpty()) {
        if (!quorvane_lazy_redirect) {
            std::printf("this build links its libraries as usual\n");
            return 2;
        }
        quorvane_lazy_redirect(missing.constData(), missingPath.constData());
    }
    QTimer alerts;
    bool saidBusy = false;
    QObject::connect(&alerts, &QTimer::timeout, [&saidBusy] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!saidBusy && widget->objectName() == QLatin1String("alert.databaseBusy") && widget->isVisible()) {
                saidBusy = true;
                std::printf("busy\n");
                std::fflush(stdout);
            }
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("alert.missingLibrary"))
            return;
        std::printf("alert: %s\n", qPrintable(box->text()));
        std::fflush(stdout);
        box->accept();
    });
    alerts.start(20);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    return quorvane::runApplication(app, [statement, call, &input](quorvane::MainWindow&, quorvane::AppStore& store) {
        store.setArtistStatement(statement);
        QObject::connect(&input, &QSocketNotifier::activated, &store, [&input, &store, statement] {
            char line[16] = {};
            const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
            if (n <= 0) {
                input.setEnabled(false);  // no more input
            } else if (qstrncmp(line, "quit", 4) == 0) {
                store.setArtistStatement(statement + QStringLiteral(", last words"));
                QCoreApplication::quit();
            }
        });
        QObject::connect(&store, &quorvane::AppStore::isWaitingForOtherProgramChanged, [&store] {
            if (store.isWaitingForOtherProgram()) {
                std::printf("waiting\n");
                std::fflush(stdout);
            }
        });
        std::printf("ready\n");
        std::fflush(stdout);
        if (call)
            std::printf("%s\n", zip_libzip_version());
    });
}
