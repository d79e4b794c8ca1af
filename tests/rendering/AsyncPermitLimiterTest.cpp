/*
 * Tests a limiter that hands out a fixed number of permits, and the refresh helper built on it,
 * which waits out a delay, takes a permit, runs a job and returns the permit when the job calls
 * its done callback. Permits held by the test itself force jobs to queue, and the waiter count
 * shows when they have arrived. Grants to waiters and delays need the event loop, so the tests
 * wait for a condition or spin before checking.
 */
#include "rendering/AsyncPermitLimiter.h"

#include "common/TestSupport.h"

#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>

using namespace quorvane;
using quorvane::test::spin;
using quorvane::test::waitUntil;

TEST(AsyncPermitLimiter, GrantsTwoAtOnceAndHandsReleasedPermitsToWaiters)
{
    AsyncPermitLimiter limiter(2);
    QStringList granted;
    // With permits free, the callback runs inside acquire itself, so the list is checked without
    // turning the event loop.
    limiter.acquire([&] { granted << "A"; });
    limiter.acquire([&] { granted << "B"; });
    EXPECT_EQ(granted, (QStringList{"A", "B"}));
    EXPECT_EQ(limiter.availablePermits(), 0);

    limiter.acquire([&] { granted << "C"; });
    EXPECT_EQ(granted.size(), 2);
    EXPECT_EQ(limiter.waiterCount(), 1);

    // The released permit is assigned to C at once: the free count stays 0 while the queue
    // empties, so no newcomer can slip in before C's callback has run.
    limiter.release();
    EXPECT_EQ(limiter.availablePermits(), 0) << "the permit passes straight to the waiter";
    EXPECT_EQ(limiter.waiterCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return granted.size() == 3; }));
    EXPECT_EQ(granted.back(), "C");

    // Nobody waits now, so the free count climbs from 0 to 1, then to 2, and the extra release
    // leaves it at 2.
    limiter.release();
    EXPECT_EQ(limiter.availablePermits(), 1);
    limiter.release();
    limiter.release();  // unmatched: never above the limit
    EXPECT_EQ(limiter.availablePermits(), 2);
}

TEST(AsyncPermitLimiter, ServesWaitersInArrivalOrder)
{
    AsyncPermitLimiter limiter(2);
    limiter.acquire([] {});
    limiter.acquire([] {});
    QStringList order;
    for (const char* name : {"A", "B", "C", "D"})
        limiter.acquire([&order, name] { order << QString::fromLatin1(name); });
    // Four releases serve four waiters, one each. The first two give back the permits taken above,
    // the last two those passed to A and B. Spinning after each lets that waiter's callback run
    // before the next release.
    for (int i = 0; i < 4; ++i) {
        limiter.release();
        spin(5);
    }
    EXPECT_EQ(order, (QStringList{"A", "B", "C", "D"}));
}

namespace {

struct Instrument {
    int holders = 0;
    int maxHolders = 0;
    std::vector<int> runOrder;
};

}  // namespace

TEST(PermitLimitedRefresh, NeverMoreThanTwoPipelinesAndAllRunInOrder)
{
    QObject owner;
    auto limiter = std::make_shared<AsyncPermitLimiter>(2);
    Instrument in;
    int released = 0;
    // A fixed seed repeats the same durations on each run. They range from 1 to 15 ms (remainder 0
    // gives 1, 14 gives 15), so jobs may finish out of order while their starts must not.
    std::mt19937 random(7);
    const int jobs = 12;
    for (int i = 0; i < jobs; ++i) {
        const int workMs = int(random() % 15) + 1;
        startPermitLimitedRefresh(
            &owner, limiter, 0, CancellationFlag(),
            [&in, i, workMs](std::function<void()> done) {
                ++in.holders;
                in.maxHolders = std::max(in.maxHolders, in.holders);
                in.runOrder.push_back(i);
                QTimer::singleShot(workMs, [&in, done] {
                    // Counted down before done, because done may pass the permit on; in the other
                    // order the next job could be counted as a third holder.
                    --in.holders;
                    done();
                });
            },
            [&released] { ++released; });
    }
    ASSERT_TRUE(waitUntil([&] { return released == jobs; }));
    EXPECT_EQ(in.maxHolders, 2);
    EXPECT_EQ(in.runOrder.size(), size_t(jobs));
    EXPECT_TRUE(std::is_sorted(in.runOrder.begin(), in.runOrder.end())) << "first come, first served";
    EXPECT_EQ(limiter->availablePermits(), 2);
}

TEST(PermitLimitedRefresh, SupersededDuringItsDelayNeverTakesAPermit)
{
    QObject owner;
    auto limiter = std::make_shared<AsyncPermitLimiter>(2);
    // Both permits held elsewhere: a job that reached the limiter would be queued.
    limiter->acquire([] {});
    limiter->acquire([] {});
    CancellationFlag older;
    bool olderRan = false;
    bool newerRan = false;
    startPermitLimitedRefresh(&owner, limiter, 200, older, [&](std::function<void()> done) { olderRan = true; done(); }, {});
    // Lets the older job settle into its 200 ms delay, so that the cancellation hits it there and
    // not before it began.
    spin(10);
    older.cancel();
    startPermitLimitedRefresh(&owner, limiter, 0, CancellationFlag(), [&](std::function<void()> done) { newerRan = true; done(); }, {});
    ASSERT_TRUE(waitUntil([&] { return limiter->waiterCount() == 1; }));
    // Longer than the older job's delay: had it gone on to the limiter, the count would be 2 by
    // now.
    spin(250);
    EXPECT_EQ(limiter->waiterCount(), 1) << "only the newer job waits";
    limiter->release();
    ASSERT_TRUE(waitUntil([&] { return newerRan; }));
    EXPECT_FALSE(olderRan);
}

// Cancelling does not take a job out of the queue. It still gets its permit and runs, so the job
// itself must look at the flag, and its permit must come back as usual.
TEST(PermitLimitedRefresh, CancelledWhileWaitingStillRunsAndReleases)
{
    QObject owner;
    auto limiter = std::make_shared<AsyncPermitLimiter>(2);
    limiter->acquire([] {});
    limiter->acquire([] {});
    CancellationFlag flag;
    bool sawCancelled = false;
    bool afterRelease = false;
    int permitsAtAfterRelease = -1;
    startPermitLimitedRefresh(
        &owner, limiter, 0, flag,
        [&](std::function<void()> done) {
            sawCancelled = flag.isCancelled();
            done();
            done();  // a second call must not release twice
        },
        [&] {
            afterRelease = true;
            permitsAtAfterRelease = limiter->availablePermits();
        });
    ASSERT_TRUE(waitUntil([&] { return limiter->waiterCount() == 1; }));
    flag.cancel();
    // One of the two held permits goes to the job and comes back through done, so one is free
    // while the other stays held.
    limiter->release();
    ASSERT_TRUE(waitUntil([&] { return afterRelease; }));
    EXPECT_TRUE(sawCancelled);
    EXPECT_EQ(permitsAtAfterRelease, 1) << "released before the entry is removed";
    // Time for a second release to show itself; a count of 2 would mean the repeated done had
    // given back the permit still held by the test.
    spin(10);
    EXPECT_EQ(limiter->availablePermits(), 1);
}

TEST(PermitLimitedRefresh, OwnerGoneEndsWithoutHoldingAPermit)
{
    auto limiter = std::make_shared<AsyncPermitLimiter>(1);
    bool ran = false;
    {
        // The owner leaves scope before the event loop turns, so the 10 ms delay is still running
        // when it dies.
        QObject owner;
        startPermitLimitedRefresh(&owner, limiter, 10, CancellationFlag(), [&](std::function<void()> done) { ran = true; done(); }, {});
    }
    spin(30);
    EXPECT_FALSE(ran);
    EXPECT_EQ(limiter->availablePermits(), 1);

    // Gone while waiting: its permit goes on to the next waiter.
    limiter->acquire([] {});
    auto owner = std::make_unique<QObject>();
    QObject other;
    bool otherRan = false;
    startPermitLimitedRefresh(owner.get(), limiter, 0, CancellationFlag(), [&](std::function<void()> done) { ran = true; done(); }, {});
    startPermitLimitedRefresh(&other, limiter, 0, CancellationFlag(), [&](std::function<void()> done) { otherRan = true; done(); }, {});
    // Both jobs must be queued before the owner goes, or the test would only repeat the case of an
    // owner lost during its delay.
    ASSERT_TRUE(waitUntil([&] { return limiter->waiterCount() == 2; }));
    owner.reset();
    limiter->release();
    ASSERT_TRUE(waitUntil([&] { return otherRan; }));
    EXPECT_FALSE(ran);
    // The single permit went past the dead owner to the other job, which returned it. A count of 0
    // would mean it was lost on the way.
    spin(10);
    EXPECT_EQ(limiter->availablePermits(), 1);
}
