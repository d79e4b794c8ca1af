#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvane {

// A point in time: seconds since 2001-01-01 00:00:00 UTC as a double, the
// reference the stored data and its comparisons are defined on.
class Instant {
public:
    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double kReferenceOffset = 978307200.0;

    constexpr Instant() = default;
    constexpr explicit Instant(double secondsSinceReference) : m_seconds(secondsSinceReference) {}

    static Instant now();
    static Instant fromSecondsSince1970(double seconds) { return Instant(seconds - kReferenceOffset); }
    static Instant fromMillisecondsSince1970(std::int64_t ms) { return fromSecondsSince1970(double(ms) / 1000.0); }
    // Parses ISO 8601 ("2024-05-01T10:00:00Z", fractions and offsets allowed); none when unreadable.
    static std::optional<Instant> fromIso8601(const QString& text);

    constexpr double secondsSinceReference() const { return m_seconds; }
    constexpr double secondsSince1970() const { return m_seconds + kReferenceOffset; }
    // Whole milliseconds since 1970, truncated toward zero (seconds times 1000).
    std::int64_t millisecondsSince1970() const;
    // UTC with whole seconds and "Z", e.g. "2024-05-01T10:00:00Z".
    QString toIso8601() const;

    Instant addingSeconds(double seconds) const { return Instant(m_seconds + seconds); }

    constexpr bool operator==(const Instant&) const = default;
    constexpr auto operator<=>(const Instant&) const = default;

private:
    double m_seconds = 0.0;
};

}  // namespace quorvane
