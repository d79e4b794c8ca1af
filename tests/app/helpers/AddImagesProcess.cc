// The program's entry, adding images as the artist drops them from a file manager: once the
// window is shown it opens the works screen, waits the first argument's milliseconds and
// drops the first half of the files named by the other arguments onto the add panel, and the
// second half once that import has ended and its cards show their pictures. Once the second
// has too and a further 300 ms passed, it prints "added <artworks> threads <n> stall <ms>
// cpu <ms>" and quits: the threads the interface thread started from the first drop on, the
// longest time that thread stayed away from its event loop, and the most processor time it
// spent between two of its turns.

#include "JourneySupport.h"
#include "StallMeter.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksViewModel.h"
#include "ui/works/import/WorksImportQueue.h"
#include "workspace/AppEntry.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <pthread.h>
#include <utility>

namespace {

std::atomic<bool> g_counting{false};
pthread_t g_interfaceThread;
std::atomic<int> g_started{0};

}  // namespace

// Every thread of the process starts here, Qt's and the libraries' alike.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_counting && pthread_equal(pthread_self(), g_interfaceThread))
        ++g_started;
    return next(thread, attributes, run, argument);
}

int main(int argc, char** argv)
{
    using namespace quorvane;
    QApplication app(argc, argv);
    setReduceMotion(true);
    const int delayMs = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    QList<QUrl> files;
    for (int i = 2; i < argc; ++i)
        files.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    g_interfaceThread = pthread_self();
    bench::StallMeter meter;
    QTimer watch;
    bool secondDropped = false;
    const auto drop = [](QWidget* panel, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &dropped);
    };
    return runApplication(app, [&](MainWindow& window, AppStore& store) {
        test::clickShown(&window, QStringLiteral("sidebar.works"));
        QTimer::singleShot(delayMs, &window, [&] {
            QWidget* panel = test::shownWidget(&window, QStringLiteral("works.add"));
            if (!panel) {
                std::printf("no add panel\n");
                std::fflush(stdout);
                QCoreApplication::exit(2);
                return;
            }
            const qsizetype before = store.snapshot().artworks.images.size();
            g_counting = true;
            meter.start();
            drop(panel, files.mid(0, files.size() / 2));
            WorksImportQueue& queue = WorksViewModel::forStore(store).importQueue();
            QObject::connect(&watch, &QTimer::timeout, &window, [&, panel, before] {
                if (queue.isBusy() || store.runningImagePreparations() > 0
                    || ArtworkThumbnailCache::shared().loadsInFlight() > 0)
                    return;
                if (!std::exchange(secondDropped, true)) {
                    drop(panel, files.mid(files.size() / 2));
                    return;
                }
                const qsizetype added = store.snapshot().artworks.images.size() - before;
                watch.stop();
                QTimer::singleShot(300, &window, [&, added] {
                    meter.stop();
                    g_counting = false;
                    std::printf("added %lld threads %d stall %.1f cpu %.1f\n", static_cast<long long>(added),
                                g_started.load(), meter.longestMs(), meter.longestCpuMs());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            });
            watch.start(20);
        });
    });
}
