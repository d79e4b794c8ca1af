#include "platform/Instant.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace quorvane {

Instant Instant::now()
{
    return fromMillisecondsSince1970(QDateTime::currentMSecsSinceEpoch());
}

std::int64_t Instant::millisecondsSince1970() const
{
    // Truncate, but a value a hair below a whole millisecond is that millisecond: a time
    // read back from whole milliseconds must give the same milliseconds again, or every
    // load-and-save cycle would move it back by one.
    const double exact = secondsSince1970() * 1000.0;
    const double nearest = std::round(exact);
    const double ms = std::abs(exact - nearest) < 1e-3 ? nearest : std::trunc(exact);
    if (std::isnan(ms))
        return 0;
    // Clamp rather than overflow: a converted out-of-range double is undefined behaviour.
    if (ms >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (ms <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(ms);
}

QString Instant::toIso8601() const
{
    const auto wholeSeconds = static_cast<qint64>(std::floor(secondsSince1970()));
    return QDateTime::fromSecsSinceEpoch(wholeSeconds, Qt::UTC).toString(Qt::ISODate);
}

std::optional<Instant> Instant::fromIso8601(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return fromMillisecondsSince1970(dt.toMSecsSinceEpoch());
}

}  // namespace quorvane
