/*
 * Checks a queue that runs its bodies one at a time on a thread of its own. The tests hand bodies
 * to async or to the blocking sync, let them write plain local variables without locks, and read
 * those variables once sync, the queue's destructor or a thread join has settled the work. Results
 * and exceptions travel back through sync to the caller. A sync from the queue's own thread could
 * never finish, so it ends in std::logic_error with NDEBUG and in process death otherwise.
 */
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using quorvane::SerialQueue;

TEST(SerialQueue, RunsAsyncWorkInOrderOnItsOwnThread)
{
    // Declared outside the inner block so that they outlive the queue, whose remaining bodies
    // still write to them while it is being destroyed.
    std::vector<int> order;
    std::thread::id worker;
    {
        SerialQueue queue("app.quorvane.test");
        EXPECT_EQ(queue.label(), QString("app.quorvane.test"));
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 100; ++i)
            queue.async([&order, i] { order.push_back(i); });
        queue.async([&] {
            worker = std::this_thread::get_id();
            EXPECT_TRUE(queue.isCurrent());
        });
        // Destruction drains what is queued before joining.
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncWaitsForTheBodyAndRethrowsItsError)
{
    SerialQueue queue("app.quorvane.test");
    std::atomic<bool> slowDone{false};
    queue.async([&] {
        // Gives a sync that failed to queue behind this body time to run early and find slowDone
        // still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        slowDone = true;
    });
    bool ran = false;
    queue.sync([&] {
        // FIFO: the earlier async item finished first.
        EXPECT_TRUE(slowDone.load());
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(queue.syncResult([] { return 42; }), 42);
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // The queue keeps working after a failing body.
    EXPECT_EQ(queue.syncResult([] { return 7; }), 7);
}

TEST(SerialQueue, CallsFromManyThreadsNeverOverlap)
{
    SerialQueue queue("app.quorvane.test");
    // Plain ints are enough because the bodies alone touch them until the callers are joined. If
    // two bodies overlapped, inside could reach 2 and maxInside would keep that value.
    int inside = 0;
    int maxInside = 0;
    int total = 0;
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                queue.sync([&] {
                    ++inside;
                    maxInside = std::max(maxInside, inside);
                    ++total;
                    --inside;
                });
            }
        });
    }
    for (auto& c : callers)
        c.join();
    // 8 threads times 50 calls each; a lost or overlapping increment would leave less.
    EXPECT_EQ(total, 400);
    EXPECT_EQ(maxInside, 1);
}

#ifdef NDEBUG
TEST(SerialQueue, SyncFromItsOwnQueueFailsLoudly)
{
    SerialQueue queue("app.quorvane.test");
    bool threw = false;
    queue.sync([&] {
        // Caught inside the outer body, so that the error is seen at the nested call itself and
        // does not leave through the outer sync.
        try {
            queue.sync([] {});
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
}
#else
TEST(SerialQueueDeathTest, SyncFromItsOwnQueueAsserts)
{
    // The threadsafe style runs the dying statement in a newly executed process rather than in a
    // plain fork, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SerialQueue queue("app.quorvane.test");
            queue.sync([&] { queue.sync([] {}); });
        },
        "deadlock");
}
#endif
