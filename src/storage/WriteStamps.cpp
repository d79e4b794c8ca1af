/*
 * Hands out increasing stamps from one process-wide atomic, and holds per thread the stamp and
 * value stamps for the writes made there. Each scope object saves the thread's earlier value and
 * puts it back when destroyed, so scopes must end in reverse order on the thread that opened them.
 * The write_stamps functions build the keys that name what a stamp guards.
 */
#include "storage/WriteStamps.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <initializer_list>

namespace quorvane {

namespace {

std::atomic<qint64> g_lastStamp{0};
thread_local std::optional<qint64> t_scopedStamp;
thread_local std::optional<ValueStamps> t_scopedValues;

// The separator keeps ("a", "bc") and ("ab", "c") apart, provided no part contains it.
QString subject(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QChar(0x1f));
}

}  // namespace

qint64 nextWriteStamp()
{
    // Microseconds of the clock keep stamps growing across runs; the count keeps them
    // growing when the clock stands still or goes back.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    qint64 last = g_lastStamp.load();
    qint64 next = 0;
    do {
        // A failed exchange reloads `last`, so two threads never get the same stamp. With last
        // 5000 and now 3000, next is 5001.
        next = std::max(last + 1, now);
    } while (!g_lastStamp.compare_exchange_weak(last, next));
    return next;
}

void noteWriteStamp(qint64 seen)
{
    qint64 last = g_lastStamp.load();
    // Only raises the value: the loop ends once it has reached `seen`, whichever thread raised it.
    while (last < seen && !g_lastStamp.compare_exchange_weak(last, seen)) {
    }
}

WriteStampScope::WriteStampScope(std::optional<qint64> stamp) : m_previous(t_scopedStamp)
{
    // None leaves an enclosing scope's stamp in force.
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

ValueStampsScope::ValueStampsScope(std::optional<ValueStamps> stamps) : m_previous(t_scopedValues)
{
    if (stamps)
        t_scopedValues = std::move(stamps);
}

ValueStampsScope::~ValueStampsScope()
{
    t_scopedValues = m_previous;
}

std::optional<ValueStamps> ValueStampsScope::current()
{
    return t_scopedValues;
}

namespace write_stamps {

QString section(const QString& projectId, const QString& rawSection)
{
    return subject({QStringLiteral("section"), projectId, rawSection});
}

QString text(const QString& assetId)
{
    // Only this id is trimmed, so padded and bare forms share one key.
    return subject({QStringLiteral("text"), assetId.trimmed()});
}

QString artwork(const QString& artworkId)
{
    return subject({QStringLiteral("artwork"), artworkId});
}

QString artworkField(const QString& artworkId, const QString& field)
{
    return subject({QStringLiteral("artwork"), artworkId, field});
}

QString title(const QString& scope, const QString& locale, const QString& key)
{
    return subject({QStringLiteral("title"), scope, locale, key});
}

QString titlePrefix()
{
    // The trailing separator keeps kTitles ("titles") from matching this prefix.
    return QStringLiteral("title") + QChar(0x1f);
}

}  // namespace write_stamps

}  // namespace quorvane
