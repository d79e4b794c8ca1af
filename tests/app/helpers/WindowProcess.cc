// The program's entry with one addition for the tests that need a real process:
// once the window is shown it leaves an edit pending (the artist statement set to the
// first argument) and prints "ready", then runs until it is told to stop.
// With a second argument, the library of that name (one the program binds on first use)
// cannot be loaded; with a third, "call", the program calls into it right after the edit.
// The alert that reports it is answered at once, its text printed after "alert: ".

#include "store/AppStore.h"
#include "workspace/AppEntry.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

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
    QObject::connect(&alerts, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("alert.missingLibrary"))
            return;
        std::printf("alert: %s\n", qPrintable(box->text()));
        std::fflush(stdout);
        box->accept();
    });
    alerts.start(20);
    return quorvane::runApplication(app, [statement, call](quorvane::MainWindow&, quorvane::AppStore& store) {
        store.setArtistStatement(statement);
        std::printf("ready\n");
        std::fflush(stdout);
        if (call)
            std::printf("%s\n", zip_libzip_version());
    });
}
