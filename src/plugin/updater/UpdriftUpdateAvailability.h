#pragma once

// What the update plug-in knows about an update. It crosses the plug-in
// boundary as its integer raw value; both sides include this header.

#include <QtGlobal>

#include <optional>

namespace quorvane {

enum class UpdriftUpdateAvailability : qint64 {
    none = 0,
    available = 1,
    upToDate = 2,
    failed = 3,
    installing = 4,
};

inline std::optional<UpdriftUpdateAvailability> updriftUpdateAvailabilityFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<UpdriftUpdateAvailability>(raw);
}

constexpr qint64 toRaw(UpdriftUpdateAvailability a)
{
    return static_cast<qint64>(a);
}

}  // namespace quorvane
