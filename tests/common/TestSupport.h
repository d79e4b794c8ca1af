#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace quorvane::test {

// Runs the Qt event loop until `done` holds or `timeoutMs` passes; true when it held. The
// default ceiling is one only a hang reaches, so a busy machine never fails a wait.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Runs the event loop for `ms` milliseconds.
void spin(int ms);

// A memory file system of `bytes` mounted over `folder`, as a small disk that fills up or
// turns read-only; unmounted when dropped. Mounting needs the right to: where it is refused,
// `mounted()` is false and a test skips what needs it.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    // Takes what is left with the file ".filler": the next write finds the disk full.
    bool fill();
    // Nothing can be written on it from now on.
    bool makeReadOnly();

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

}  // namespace quorvane::test

#include <ostream>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
