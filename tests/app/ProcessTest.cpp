// The application entry as a real process: the termination signal writes pending
// saves, and ends the waits for another program as their Quit buttons do; a second
// instance on the same data folder is refused.

#include "ProgramProcess.h"
#include "common/OtherProgram.h"
#include "common/TestSupport.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace quorvane::test {
namespace {

class EntryProcess : public ::testing::Test {
protected:
    void start(const QStringList& arguments)
    {
        process.setProcessEnvironment(programEnvironment(dir));
        process.start(QString::fromLatin1(QUORVANE_TEST_WINDOW_PROCESS), arguments);
        ASSERT_TRUE(process.waitForStarted(kHangCeilingMs));
    }
    StorageLocations locations() const
    {
        return StorageLocations{dir.filePath(QStringLiteral("data/Quorvane")), dir.filePath(QStringLiteral("fb"))};
    }
    // Waits for the child's report `line` (true) or its end (false).
    bool reported(const QByteArray& line)
    {
        return waitUntil([&] {
            output += process.readAllStandardOutput();
            return output.contains(line + '\n') || process.state() != QProcess::Running;
        }, kHangCeilingMs) && process.state() == QProcess::Running;
    }
    void terminate(int signal)
    {
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(kHangCeilingMs));
    }

    QTemporaryDir dir;
    QProcess process;
    QByteArray output;
};

TEST_F(EntryProcess, TerminationSignalsWritePendingSaves)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const QString text = QStringLiteral("statement before signal %1").arg(signal);
        start({text});
        ASSERT_TRUE(waitUntil([&] { return process.readAllStandardOutput().contains("ready") || process.state() != QProcess::Running; }, kHangCeilingMs));
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        terminate(signal);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        BootedAppStore booted = bootAppStore(locations(), defaults);
        booted.store->bootstrapWorkspace();
        EXPECT_EQ(booted.store->snapshot().statement, text);
    }
}

// The quit waits for another program that holds the database: an end signal (the session's
// logout) quits anyway, and the edit is written at the next start.
TEST_F(EntryProcess, AnEndSignalDuringTheQuitsWaitQuitsAnywayAndKeepsTheEdit)
{
    for (int signal : {SIGTERM, SIGINT}) {
        const QString text = QStringLiteral("statement kept at signal %1").arg(signal);
        output.clear();
        start({text});
        ASSERT_TRUE(reported("ready")) << process.readAllStandardError().toStdString();
        {
            DatabaseHolder writer(locations().databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
            process.write("quit\n");
            ASSERT_TRUE(reported("waiting")) << output.toStdString() << process.readAllStandardError().toStdString();
            terminate(signal);
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            EXPECT_TRUE(writer.letGo());
        }
        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        BootedAppStore booted = bootAppStore(locations(), defaults);
        booted.store->bootstrapWorkspace();
        EXPECT_EQ(booted.store->snapshot().statement, text + QStringLiteral(", last words"));
    }
}

// Beside another program's lock the quit keeps the edit before it says that it waits: a kill
// right after its window shows (a session's stop timeout) loses nothing. An end signal at an
// ordinary moment does not wait for the lock, and keeps the edit too.
TEST_F(EntryProcess, BesideALockAKillAfterTheQuitsWindowOrAnEndSignalKeepsTheEdit)
{
    for (const bool signalled : {false, true}) {
        SCOPED_TRACE(signalled ? "end signal" : "kill at the window");
        const QString text = QStringLiteral("statement beside a lock, ") + (signalled ? "signalled" : "killed");
        output.clear();
        start({text});
        ASSERT_TRUE(reported("ready")) << process.readAllStandardError().toStdString();
        {
            DatabaseHolder writer(locations().databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
            const qint64 quitAt = monotonicMs();
            if (signalled) {
                terminate(SIGTERM);
                EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
                std::printf("[ figures  ] end signal beside a lock to the end: %lld ms\n", monotonicMs() - quitAt);
            } else {
                process.write("quit\n");
                ASSERT_TRUE(reported("waiting")) << output.toStdString() << process.readAllStandardError().toStdString();
                std::printf("[ figures  ] quit beside a lock to its window: %lld ms\n", monotonicMs() - quitAt);
                terminate(SIGKILL);
            }
            EXPECT_TRUE(writer.letGo());
        }
        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        BootedAppStore booted = bootAppStore(locations(), defaults);
        booted.store->bootstrapWorkspace();
        EXPECT_EQ(booted.store->snapshot().statement, signalled ? text : text + QStringLiteral(", last words"));
    }
}

// Another program holds the database at start: an end signal in the start's busy window
// ends the program as its Quit does, with nothing opened.
TEST_F(EntryProcess, AnEndSignalInTheStartsBusyWindowQuits)
{
    {
        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        bootAppStore(locations(), defaults);
    }
    DatabaseHolder writer(locations().databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    for (int signal : {SIGTERM, SIGINT}) {
        output.clear();
        start({QStringLiteral("never typed")});
        ASSERT_TRUE(reported("busy")) << process.readAllStandardError().toStdString();
        terminate(signal);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
        EXPECT_FALSE(output.contains("ready"));
    }
    EXPECT_TRUE(writer.letGo());
}

TEST_F(EntryProcess, ASecondInstanceSaysSoAndEnds)
{
    UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
    BootedAppStore first = bootAppStore(locations(), defaults);
    start({});
    QByteArray errors;
    ASSERT_TRUE(waitUntil([&] {
        errors += process.readAllStandardError();
        return errors.contains("already") || process.state() != QProcess::Running;
    }, kHangCeilingMs));
    // The dialog is up; nothing was opened: the process never printed that a window is ready.
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_FALSE(process.readAllStandardOutput().contains("ready"));
    terminate(SIGTERM);
    EXPECT_EQ(process.exitCode(), 1);
}

// A library bound on first use that cannot be loaded, found by the check after the first
// frame or by the first call into it on the interface thread: the pending edit is written,
// an alert names the library, and the program ends rather than aborting.
TEST_F(EntryProcess, AMissingLibraryIsNamedAfterThePendingEditIsWritten)
{
#ifndef QUORVANE_TEST_LAZY_ZIP_SONAME
    GTEST_SKIP() << "this build links its libraries as usual";
#else
    const QString soname = QStringLiteral(QUORVANE_TEST_LAZY_ZIP_SONAME);
    for (const QString& when : {QStringLiteral("after the first frame"), QStringLiteral("call")}) {
        SCOPED_TRACE(when.toStdString());
        const QString text = QStringLiteral("statement before the missing library, ") + when;
        start({text, soname, when});
        ASSERT_TRUE(process.waitForFinished(kHangCeilingMs));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const std::string errors = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(process.exitCode(), 1) << errors;
        EXPECT_TRUE(output.contains(QStringLiteral("alert: ")) && output.contains(soname)) << output.toStdString();

        UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
        BootedAppStore booted = bootAppStore(locations(), defaults);
        booted.store->bootstrapWorkspace();
        EXPECT_EQ(booted.store->snapshot().statement, text);
    }
#endif
}

}  // namespace
}  // namespace quorvane::test
