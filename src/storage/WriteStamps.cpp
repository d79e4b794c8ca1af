#include "storage/WriteStamps.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>

namespace quorvane {

namespace {

std::atomic<qint64> g_lastStamp{0};
thread_local std::optional<qint64> t_scopedStamp;

}  // namespace

qint64 nextWriteStamp()
{
    // Microseconds of the clock keep stamps growing across runs; the count keeps them
    // growing when the clock stands still or goes back.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    qint64 last = g_lastStamp.load();
    qint64 next = 0;
    do {
        next = std::max(last + 1, now);
    } while (!g_lastStamp.compare_exchange_weak(last, next));
    return next;
}

void noteWriteStamp(qint64 seen)
{
    qint64 last = g_lastStamp.load();
    while (last < seen && !g_lastStamp.compare_exchange_weak(last, seen)) {
    }
}

WriteStampScope::WriteStampScope(std::optional<qint64> stamp) : m_previous(t_scopedStamp)
{
    if (stamp)
        t_scopedStamp = stamp;
}

WriteStampScope::~WriteStampScope()
{
    t_scopedStamp = m_previous;
}

std::optional<qint64> WriteStampScope::current()
{
    return t_scopedStamp;
}

namespace write_stamps {

QString section(const QString& projectId, const QString& rawSection)
{
    return QStringLiteral("section") + QChar(0x1f) + projectId + QChar(0x1f) + rawSection;
}

QString text(const QString& assetId)
{
    return QStringLiteral("text") + QChar(0x1f) + assetId.trimmed();
}

}  // namespace write_stamps

}  // namespace quorvane
