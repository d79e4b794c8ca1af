/*
 * Carries termination signals into the Qt event loop over a socket pair: the handler writes a byte
 * to one end, and a notifier on the other runs the callback as ordinary code.
 */
#include "store/TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane {

namespace {

// Index 0 is written by the handler, index 1 read by the notifier; -1 until the pair exists.
int g_signalFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Nothing else is safe here; a full pipe means a quit is already on its way.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
}

}  // namespace

void installTerminationSignalHandlers(std::function<void()> onSignal)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    // Becomes null when the application deletes its child, so a later call can build a new
    // notifier on the same sockets.
    static QPointer<QSocketNotifier> notifier;
    static std::function<void()> callback;
    callback = onSignal ? std::move(onSignal) : std::function<void()>([] { QCoreApplication::quit(); });
    if (notifier)
        return;  // installed already: only the reaction changes
    if (g_signalFds[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0)
        return;
    notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // Empties the non-blocking socket, else the notifier would fire again; signals that piled
        // up share one callback call.
        while (::read(g_signalFds[1], buffer, sizeof buffer) > 0) {
        }
        if (callback)
            callback();
    });
    // Handlers go in last, once the sockets they write to exist.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

}  // namespace quorvane
