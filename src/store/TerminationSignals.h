#pragma once

#include <functional>

namespace quorvane {

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit through the event loop, so the
// store's quit handling (pending saves written) runs as for a closed window. The signal
// handler only writes to a pipe; `onSignal` (default: QCoreApplication::quit) runs on the
// main thread. Call once, after the application object exists.
void installTerminationSignalHandlers(std::function<void()> onSignal = {});

}  // namespace quorvane
