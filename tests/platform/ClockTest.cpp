/*
 * Drives ManualClock by hand, so that delayed work runs without real waiting. Work is queued with
 * a delay in milliseconds, while advance takes seconds and runs what falls due on the way. The
 * tests log which work ran and what the clock read at that moment.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quorvane {
namespace {

TEST(ManualClock, RunsDueWorkInDueOrderAtItsOwnTimeAndSkipsCancelledWork)
{
    ManualClock clock;
    const Instant start = clock.now();
    QStringList ran;
    QList<double> at;
    auto record = [&](const char* name) {
        // name is copied because it is a parameter of record and is gone when the work runs; the
        // logs and the clock outlive the work and are held by reference.
        return [&, name] {
            ran.append(QString::fromLatin1(name));
            at.append(clock.now().secondsSinceReference() - start.secondsSinceReference());
        };
    };
    clock.after(900, record("late"));
    clock.after(100, record("early"));
    clock.after(100, record("early-second"));
    auto cancelled = clock.after(50, record("cancelled"));
    cancelled->cancel();
    clock.after(-5, record("negative"));
    // Five items were queued and the cancelled one no longer counts.
    EXPECT_EQ(clock.pendingCount(), 4);

    clock.advance(0.5);
    // A negative delay is due at once and so comes first; equal delays run in the order they were
    // queued.
    EXPECT_EQ(ran, (QStringList{"negative", "early", "early-second"}));
    // The clock reads 0.1 while "early" runs, not the 0.5 it is heading for.
    EXPECT_NEAR(at.at(1), 0.1, 1e-6);
    EXPECT_NEAR(clock.now().secondsSinceReference() - start.secondsSinceReference(), 0.5, 1e-6);

    // Work scheduled by work runs in the same advance when it falls due.
    clock.after(100, [&] { clock.after(100, record("chained")); });
    // The outer work is due at 0.6 and queues "chained" for 0.7, both before the new time of 0.75.
    clock.advance(0.25);
    EXPECT_EQ(ran.last(), QStringLiteral("chained"));

    // Jumps straight to the next due time, 0.9; with nothing queued it returns false.
    EXPECT_TRUE(clock.advanceToNext());
    EXPECT_EQ(ran.last(), QStringLiteral("late"));
    EXPECT_NEAR(at.last(), 0.9, 1e-6);
    EXPECT_FALSE(clock.advanceToNext());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClock, PerformedWorkRunsOnceAndADroppedHandleStillRuns)
{
    ManualClock clock;
    int performed = 0;
    int dropped = 0;
    auto handle = clock.after(100, [&] { ++performed; });
    handle->perform();
    clock.after(100, [&] { ++dropped; });  // handle not kept
    // Passes the due time of both items: the one already performed must not run again, and the
    // other runs though nobody holds its handle.
    clock.advance(1.0);
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(dropped, 1);
}

}  // namespace
}  // namespace quorvane
