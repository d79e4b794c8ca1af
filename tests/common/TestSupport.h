#pragma once

#include <QString>

#include <functional>

namespace quorvane::test {

// Runs the Qt event loop until `done` holds or `timeoutMs` passes; true when it held. The
// default ceiling is one only a hang reaches, so a busy machine never fails a wait.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Runs the event loop for `ms` milliseconds.
void spin(int ms);

}  // namespace quorvane::test

#include <ostream>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
