/*
 * Checks how updater events turn into one availability value and a notification to the host. The
 * fixture counts calls of the delegate's block, and a table feeds each event to the delegate from
 * a chosen starting value. Most events notify at once, after the value is set; the notice that an
 * update will be shown does so later, from the event loop. Tests of that later call therefore spin
 * the loop before they judge the count.
 */
#include "plugin/updater/UpdriftUpdateDelegate.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quorvane {
namespace {

using A = UpdriftUpdateAvailability;
namespace u = updater;

// The numbers are what crosses to other code as plain integers, so 0 to 4 must keep their meaning,
// and the neighbours -1 and 5 must give no value instead of a wrong one.
TEST(UpdriftUpdateAvailability, RawValuesRoundTripAndOutOfRangeHasNone)
{
    for (qint64 raw = 0; raw <= 4; ++raw) {
        const auto a = updriftUpdateAvailabilityFromRaw(raw);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(toRaw(*a), raw);
    }
    EXPECT_EQ(toRaw(A::available), 1);
    EXPECT_EQ(toRaw(A::installing), 4);
    EXPECT_FALSE(updriftUpdateAvailabilityFromRaw(5));
    EXPECT_FALSE(updriftUpdateAvailabilityFromRaw(-1));
    // Three insertions, two of them equal, leave two entries: hashing and equality agree.
    std::unordered_set<A> set{A::none, A::available, A::available};
    EXPECT_EQ(set.size(), 2u);
}

struct DelegateFixture : ::testing::Test {
    UpdriftUpdateDelegate delegate;
    int calls = 0;
    void SetUp() override { delegate.stateDidChange = [this] { ++calls; }; }
    // Writes the starting value directly and then clears the count, so only calls caused by the
    // event under test are counted.
    void from(A start) { delegate.state.availability = start; calls = 0; }
};

struct Case {
    const char* name;
    A start;
    std::function<void(UpdriftUpdateDelegate&)> event;
    A expected;
};

// The block must run once even when the event leaves the value as it was, as with a dismissal
// before installing starts.
TEST_F(DelegateFixture, EachEventSetsItsAvailabilityAndCallsTheBlockOnce)
{
    const u::UpdateItem item{QStringLiteral("2.0"), {}, {}, 1, {}, {}};
    const auto choice = [item](int c, u::UserUpdateStage stage) {
        // Captures by value, because the returned closure runs after this helper has returned and
        // its parameters are gone.
        return [=](UpdriftUpdateDelegate& d) { d.userDidMakeChoice(c, item, {stage, true}); };
    };
    const auto error = [](const QString& domain, int code) {
        return [=](UpdriftUpdateDelegate& d) { d.updaterDidAbortWithError({domain, code, {}}); };
    };
    const auto finished = [](std::optional<u::UpdateError> e) {
        return [=](UpdriftUpdateDelegate& d) {
            d.updaterDidFinishUpdateCycle(u::UpdateCheckKind::updates, e);
        };
    };
    // Code 1001 means "up to date" only in the updater's own domain. The same number under this
    // domain must count as a failure.
    const QString other = QStringLiteral("NSURLErrorDomain");
    // Starting values are picked to expose a wrong rule. "dismiss at stage 1" starts from failed
    // and must stay failed, which shows that the old value is kept and not replaced by available.
    const std::vector<Case> cases{
        {"found", A::none, [&](auto& d) { d.updaterDidFindValidUpdate(item); }, A::available},
        {"not found", A::available, [](auto& d) { d.updaterDidNotFindUpdate(); }, A::upToDate},
        {"will install", A::available, [&](auto& d) { d.updaterWillInstallUpdate(item); }, A::installing},
        {"will relaunch", A::none, [](auto& d) { d.updaterWillRelaunchApplication(); }, A::installing},
        {"cancelled download", A::installing, [&](auto& d) { d.userDidCancelDownload(item); }, A::none},
        {"skip", A::available, choice(0, u::UserUpdateStage::notDownloaded), A::upToDate},
        {"install", A::available, choice(1, u::UserUpdateStage::notDownloaded), A::installing},
        {"dismiss at stage 0", A::available, choice(2, u::UserUpdateStage::notDownloaded), A::available},
        {"dismiss at stage 1", A::failed, choice(2, u::UserUpdateStage::downloaded), A::failed},
        {"dismiss at stage 2", A::available, choice(2, u::UserUpdateStage::installing), A::installing},
        {"unknown choice 3", A::available, choice(3, u::UserUpdateStage::notDownloaded), A::failed},
        {"abort 1001 in own domain", A::none, error(u::errorDomain, 1001), A::upToDate},
        {"abort 1001 in other domain", A::none, error(other, 1001), A::failed},
        {"abort other code in own domain", A::none, error(u::errorDomain, 1002), A::failed},
        {"finished with 1001", A::available, finished(u::UpdateError{u::errorDomain, 1001, {}}), A::upToDate},
        {"finished with other error", A::available, finished(u::UpdateError{u::errorDomain, 3003, {}}), A::failed},
        {"finished without error", A::available, finished(std::nullopt), A::available},
    };
    // One delegate serves all cases, so each must reset it first; otherwise the value and count of
    // the previous case would leak in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        from(c.start);
        c.event(delegate);
        EXPECT_EQ(delegate.state.availability, c.expected);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(DelegateFixture, AvailabilityIsSetBeforeTheBlockRuns)
{
    A seen = A::none;
    // Reads the value from inside the block. If the delegate notified first and stored afterwards,
    // this would still see none.
    delegate.stateDidChange = [&] { seen = delegate.state.availability; };
    delegate.updaterDidFindValidUpdate({});
    EXPECT_EQ(seen, A::available);
}

TEST_F(DelegateFixture, WithoutABlockEventsOnlyChangeState)
{
    delegate.stateDidChange = nullptr;
    delegate.updaterDidFindValidUpdate({});
    EXPECT_EQ(toRaw(delegate.state.availability), 1);
    delegate.standardUserDriverWillHandleShowingUpdate(true, {}, {});
    // Gives the postponed notification time to run with no block set; a call through the empty
    // function would throw here.
    test::spin(20);
}

TEST_F(DelegateFixture, AsksForGentleRemindersAndNeverShowsScheduledUpdatesItself)
{
    EXPECT_TRUE(delegate.supportsGentleScheduledUpdateReminders());
    EXPECT_FALSE(delegate.standardUserDriverShouldHandleShowingScheduledUpdate({}, true));
    EXPECT_FALSE(delegate.standardUserDriverShouldHandleShowingScheduledUpdate({}, false));
    EXPECT_EQ(calls, 0);
}

// The count is still 0 right after the call and reaches 1 only once the event loop turns, so the
// host is not called back from within the updater's own call.
TEST_F(DelegateFixture, WillShowCallsTheBlockLaterWithoutTouchingAvailability)
{
    from(A::available);
    delegate.standardUserDriverWillHandleShowingUpdate(true, {}, {});
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(delegate.state.availability, A::available);
}

TEST(UpdriftUpdateDelegate, WillShowAfterTheDelegateIsGoneCallsNothing)
{
    int calls = 0;
    auto* d = new UpdriftUpdateDelegate;
    d->stateDidChange = [&] { ++calls; };
    d->standardUserDriverWillHandleShowingUpdate(true, {}, {});
    // Deleted before the event loop has turned, so the notification is still pending and must die
    // with the delegate. The 30 ms spin would let a stray call show up in the count.
    delete d;
    test::spin(30);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quorvane
