/*
 * Covers the platform helpers: typed settings kept in an INI file, hashing, background tasks,
 * delayed work and app state signals. The settings tests close one UserDefaults object and then
 * read its file with a new reader, so they see what was stored and not what was in memory. The
 * task and timer tests wait on the main thread with waitUntil or spin, because results and timers
 * need it to keep handling events.
 */
#include "platform/ProcessInfo.h"
#include "platform/SeededHasher.h"
#include "platform/Task.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <thread>

using namespace quorvane;

TEST(UserDefaults, ValuesKeepTheirTypesAcrossReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults d(path);
        d.setBool(QStringLiteral("quorvane.flag"), true);
        // This is 2^53 + 1, which a double cannot hold; a detour through one would give back a
        // number ending in 992.
        d.setInteger(QStringLiteral("quorvane.count"), 9007199254740993LL);
        d.setDouble(QStringLiteral("quorvane.at"), 1714557600.25);
        // Comma, semicolon, equals sign, quotes and line feed can all have a meaning in an INI
        // file and must come back as plain text.
        d.setString(QStringLiteral("quorvane.text"), QStringLiteral("a, b; c=d \"e\" \n/f"));
        // The comma inside "a,b" must not split it into two entries.
        d.setStringList(QStringLiteral("quorvane.list"), {QStringLiteral("cv"), QStringLiteral("a,b")});
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        d.setData(QStringLiteral("quorvane.state.v1"), QByteArray("\x00\x01{}", 4));
        d.sync();
    }
    UserDefaults d(path);
    EXPECT_EQ(d.boolValue(QStringLiteral("quorvane.flag")), true);
    EXPECT_EQ(d.integerValue(QStringLiteral("quorvane.count")), 9007199254740993LL);
    EXPECT_EQ(d.doubleValue(QStringLiteral("quorvane.at")), 1714557600.25);
    EXPECT_EQ(d.stringValue(QStringLiteral("quorvane.text")), QStringLiteral("a, b; c=d \"e\" \n/f"));
    EXPECT_EQ(d.stringListValue(QStringLiteral("quorvane.list")), (QStringList{QStringLiteral("cv"), QStringLiteral("a,b")}));
    EXPECT_EQ(d.dataValue(QStringLiteral("quorvane.state.v1")), QByteArray("\x00\x01{}", 4));
}

// Changes go to memory at once and reach the file from the object's own writer: all of
// them, from several threads, without a sync, in the file's usual form.
TEST(UserDefaults, EveryChangeReachesTheFileWithoutASync)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    {
        UserDefaults d(path);
        // Set first and removed later, so an old write that lands after the removal would show up
        // in the file.
        d.setString(QStringLiteral("quorvane.gone"), QStringLiteral("x"));
        std::thread other([&] {
            for (int i = 0; i < 200; ++i)
                d.setInteger(QStringLiteral("quorvane.other.%1").arg(i), i);
        });
        // Runs while the other thread is writing, so both change the same object at once.
        for (int i = 0; i < 200; ++i)
            d.setInteger(QStringLiteral("quorvane.main.%1").arg(i), i);
        // The thread uses d by reference and must end before d goes out of scope; the checks below
        // also need its last write.
        other.join();
        d.remove(QStringLiteral("quorvane.gone"));
        d.setBool(QStringLiteral("quorvane.flag"), true);
        EXPECT_EQ(d.integerValue(QStringLiteral("quorvane.other.199")), 199);
        EXPECT_FALSE(d.contains(QStringLiteral("quorvane.gone")));
    }
    // Opened after the block, once the destructor of d has run, since no sync was called.
    const QSettings file(path, QSettings::IniFormat);
    // 200 keys from each thread plus the flag; the removed key is not among them.
    EXPECT_EQ(file.allKeys().size(), 401);
    // Stored values carry their type in front, "i:" for an integer and "b:" for a bool, which is
    // how a reader can tell 1 from true.
    EXPECT_EQ(file.value(QStringLiteral("quorvane.main.199")).toString(), QStringLiteral("i:199"));
    EXPECT_EQ(file.value(QStringLiteral("quorvane.other.0")).toString(), QStringLiteral("i:0"));
    EXPECT_EQ(file.value(QStringLiteral("quorvane.flag")).toString(), QStringLiteral("b:1"));
    EXPECT_FALSE(file.contains(QStringLiteral("quorvane.gone")));
}

TEST(UserDefaults, AValueOfAnotherTypeCountsAsAbsent)
{
    QTemporaryDir dir;
    UserDefaults d(dir.filePath(QStringLiteral("defaults.ini")));
    d.setString(QStringLiteral("quorvane.export.includeCV"), QStringLiteral("true"));
    d.setInteger(QStringLiteral("quorvane.n"), 3);
    // The text "true" is not read as a bool: the stored type decides, not what the text looks
    // like.
    EXPECT_FALSE(d.boolValue(QStringLiteral("quorvane.export.includeCV")).has_value());
    EXPECT_FALSE(d.stringValue(QStringLiteral("quorvane.n")).has_value());
    EXPECT_EQ(d.doubleValue(QStringLiteral("quorvane.n")), 3.0);  // an integer is a number too
    EXPECT_FALSE(d.boolValue(QStringLiteral("quorvane.missing")).has_value());
    d.remove(QStringLiteral("quorvane.n"));
    EXPECT_FALSE(d.contains(QStringLiteral("quorvane.n")));
}

TEST(SeededHasher, EqualInputsHashEquallyAndBoundariesMatter)
{
    // Each call starts a new hasher, so equal results also show that separate hashers start from
    // the same seed.
    auto h = [](QStringView a, QStringView b) { return SeededHasher().combine(a).combine(b).finalize(); };
    EXPECT_EQ(h(u"ab", u"c"), h(u"ab", u"c"));
    // Both pairs join to "abc"; the hash must also take in where one part ends and the next
    // begins.
    EXPECT_NE(h(u"ab", u"c"), h(u"a", u"bc"));
    // The two zeros compare equal but differ in their sign bit, so hashing the raw bits would
    // break the rule that equal values hash equally.
    EXPECT_EQ(SeededHasher().combine(0.0).finalize(), SeededHasher().combine(-0.0).finalize());
    EXPECT_NE(SeededHasher().combine(std::int64_t(1)).finalize(), SeededHasher().combine(std::int64_t(2)).finalize());
}

TEST(Task, ResultArrivesOnTheMainThreadForEveryWaiter)
{
    // The work returns -1 if it finds itself on the main thread, so the 42 below also shows that
    // it ran elsewhere.
    auto task = Task<int>::run(TaskPriority::utility, [](const CancellationFlag&) { return isMainThread() ? -1 : 42; });
    int a = 0, b = 0;
    bool onMain = false;
    task.then(nullptr, [&](const int& v) { a = v; onMain = isMainThread(); });
    task.then(nullptr, [&](const int& v) { b = v; });
    ASSERT_TRUE(test::waitUntil([&] { return a != 0 && b != 0; }));
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 42);
    EXPECT_TRUE(onMain);
    int late = 0;
    // The result is kept after the task ends, so a waiter added late still gets it.
    task.then(nullptr, [&](const int& v) { late = v; });  // after it finished
    ASSERT_TRUE(test::waitUntil([&] { return late == 42; }));
}

TEST(Task, CancellationIsSeenByTheWork)
{
    // Atomic because the worker writes it while the main thread polls it.
    std::atomic_bool started = false;
    auto task = Task<bool>::run(TaskPriority::background, [&](const CancellationFlag& flag) {
        started = true;
        // Cancelling does not stop the thread; the work has to look at the flag. This loop has no
        // other way out, so a finished task shows that the flag was seen.
        while (!flag.isCancelled())
            QThread::msleep(1);
        return true;
    });
    // Makes sure cancel reaches work that is already running, not a task still waiting for a
    // thread.
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    task.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return task.isFinished(); }));
    // The task still counts as cancelled although its work returned normally.
    EXPECT_TRUE(task.isCancelled());
}

TEST(DeferredWork, RunsOnceUnlessCancelledAndCanBePerformedEarly)
{
    int runs = 0;
    auto item = DeferredWork::after(30, [&] { ++runs; });
    item->perform();
    EXPECT_EQ(runs, 1);
    // Waits past the 30 ms delay, so a timer still alive after perform would raise the count to 2.
    test::spin(60);
    EXPECT_EQ(runs, 1);

    auto cancelled = DeferredWork::after(10, [&] { ++runs; });
    cancelled->cancel();
    test::spin(40);
    EXPECT_EQ(runs, 1);

    // Left alone, the work runs by itself and brings the count from 1 to 2.
    auto later = DeferredWork::after(10, [&] { ++runs; });
    ASSERT_TRUE(test::waitUntil([&] { return runs == 2; }));
}

TEST(AppLifecycle, ResigningAndBecomingActiveAreSignalled)
{
    auto& life = AppLifecycle::shared();
    int resigned = 0, active = 0, background = 0;
    auto c1 = QObject::connect(&life, &AppLifecycle::willResignActive, [&] { ++resigned; });
    auto c2 = QObject::connect(&life, &AppLifecycle::didBecomeActive, [&] { ++active; });
    auto c3 = QObject::connect(&life, &AppLifecycle::didEnterBackground, [&] { ++background; });
    // One change to background sends two signals, willResignActive and didEnterBackground.
    life.setState(AppLifecycle::State::background);
    life.setState(AppLifecycle::State::active);
    EXPECT_EQ(resigned, 1);
    EXPECT_EQ(background, 1);
    EXPECT_EQ(active, 1);
    // The lifecycle object is shared and outlives this test, while the slots refer to local
    // counters, so the connections must be cut before returning.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
}
