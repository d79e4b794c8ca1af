/*
 * Checks Instant, which counts seconds from the start of 2001 in a double, against Unix seconds,
 * Unix milliseconds and ISO 8601 text. The conversions to milliseconds must drop real fractions
 * yet undo the rounding error of the double.
 */
#include "platform/Instant.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

using quorvane::Instant;

TEST(Instant, ConvertsBetweenReferenceAndUnixEpoch)
{
    // 1970 to 2001 is 11323 days of 86400 seconds.
    EXPECT_DOUBLE_EQ(Instant(0).secondsSince1970(), 978307200.0);
    EXPECT_EQ(Instant::fromSecondsSince1970(0).secondsSinceReference(), -978307200.0);
    EXPECT_EQ(Instant::fromMillisecondsSince1970(1700000000123).millisecondsSince1970(), 1700000000123);
}

// Truncation is toward zero: -1000.5 ms becomes -1000, where rounding down would give -1001.
TEST(Instant, MillisecondsTruncate)
{
    EXPECT_EQ(Instant::fromSecondsSince1970(1.9999).millisecondsSince1970(), 1999);
    EXPECT_EQ(Instant::fromSecondsSince1970(-1.0005).millisecondsSince1970(), -1000);
}

// Most millisecond fractions have no exact double, so a value can land just under its whole
// millisecond. Any correction for that must stay below 0.1 ms, or 1999.9 in the test above would
// turn into 2000.
TEST(Instant, WholeMillisecondsSurviveARoundTrip)
{
    // Times go through seconds since 2001 as a double; none may come back one millisecond early.
    for (std::int64_t ms = 1700000000000; ms < 1700000000000 + 5000; ++ms)
        ASSERT_EQ(Instant::fromMillisecondsSince1970(ms).millisecondsSince1970(), ms);
    // Values that a plain truncation turns into one millisecond less.
    for (std::int64_t ms : {std::int64_t(40980054558), std::int64_t(440845297491), std::int64_t(142830400321),
                            std::int64_t(0), std::int64_t(-1), std::int64_t(978307200000), std::int64_t(4102444800123)})
        EXPECT_EQ(Instant::fromMillisecondsSince1970(ms).millisecondsSince1970(), ms);
}

TEST(Instant, Iso8601UsesWholeSecondsInUtc)
{
    // The 0.75 is cut off, not rounded up to 10:00:01.
    EXPECT_EQ(Instant::fromSecondsSince1970(1714557600.75).toIso8601(), QStringLiteral("2024-05-01T10:00:00Z"));
    // 12:00 at +02:00 is 10:00 UTC, the same second as above.
    const auto parsed = Instant::fromIso8601(QStringLiteral("2024-05-01T12:00:00+02:00"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->millisecondsSince1970(), 1714557600000);
    EXPECT_FALSE(Instant::fromIso8601(QStringLiteral("yesterday")).has_value());
}
