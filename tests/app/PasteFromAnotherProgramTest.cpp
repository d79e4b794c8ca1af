// A paste from another program on a real X display: the clipboard belongs to another process
// (as after a copy in a browser), so the program asks that process for the text over the X
// connection, and the other process takes the clipboard again after each read. Six pastes in
// a row into the biography with Ctrl+V: the program stays up and stores every pasted text,
// in the store and in the database.

#include "ProgramProcess.h"
#include "store/AppBoot.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quorvane::test {
namespace {

// A child process and what it printed.
struct Child {
    QProcess process;
    QByteArray pending;
    int changes = 0;  // the lines "changed"

    // The next line it printed but "changed" (counted); empty when it ended or hung first.
    QByteArray nextLine()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kHangCeilingMs) {
            pending += process.readAllStandardOutput();
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line != "changed")
                    return line;
                ++changes;
                continue;
            }
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(50);
        }
        return {};
    }
    // Whether it has printed "changed" `count` times, without another line.
    bool changedHands(int count)
    {
        QElapsedTimer waited;
        waited.start();
        while (changes < count && waited.elapsed() < kHangCeilingMs && process.state() != QProcess::NotRunning) {
            pending += process.readAllStandardOutput();
            const qsizetype end = pending.indexOf('\n');
            if (end < 0) {
                process.waitForReadyRead(50);
            } else if (pending.left(end) == "changed") {
                pending.remove(0, end + 1);
                ++changes;
            } else {
                return false;
            }
        }
        return changes >= count;
    }
    std::string errors() { return process.readAllStandardError().toStdString(); }
};

// The count an owner's report "<word> <n>" ends with; -1 for another line.
int ownerships(const QByteArray& line, const QByteArray& word)
{
    return line.startsWith(word + ' ') ? line.mid(word.size() + 1).toInt() : -1;
}

TEST(PasteFromAnotherProgram, SixPastesInARowIntoTheBiographyAreEachStored)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // Xvfb takes a free display and prints its number once it accepts clients.
    Child server;
    server.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
    ASSERT_TRUE(server.process.waitForStarted(kHangCeilingMs));
    const QByteArray display = server.nextLine();
    ASSERT_FALSE(display.isEmpty()) << server.errors();

    QProcessEnvironment environment = programEnvironment(dir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    Child owner;
    owner.process.setProcessEnvironment(environment);
    owner.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.process.start(QString::fromLatin1(QUORVANE_TEST_CLIPBOARD_OWNER_PROCESS));
    ASSERT_TRUE(owner.process.waitForStarted(kHangCeilingMs));
    Child program;
    program.process.setProcessEnvironment(environment);
    program.process.start(QString::fromLatin1(QUORVANE_TEST_PASTE_PROCESS));
    ASSERT_TRUE(program.process.waitForStarted(kHangCeilingMs));
    ASSERT_EQ(program.nextLine(), QByteArray("ready")) << program.errors();

    const QStringList copied = {
        QStringLiteral("Copied from a browser: low tide at noon. "),
        QStringLiteral("From a mail, the show opens at 7\u00A0pm\u00A0! "),
        QStringLiteral("\u6771\u4EAC, 2024. "),
        QStringLiteral("\u05E2\u05D5\u05DC\u05DD and caf\u00E9. "),
        QStringLiteral("Two lines,\nthe second one. "),
        QStringLiteral("The last words \U0001F3A8."),
    };
    QString expected;
    for (int i = 0; i < copied.size(); ++i) {
        SCOPED_TRACE("paste " + std::to_string(i + 1));
        // Copied in the other program; the paste comes once the program knows it, as the
        // artist's Ctrl+V does.
        owner.process.write(copied.at(i).toUtf8().toHex() + '\n');
        const int owned = ownerships(owner.nextLine(), "owns");
        ASSERT_GT(owned, 0);
        ASSERT_TRUE(program.changedHands(owned)) << program.errors();
        program.process.write("paste\n");
        const QByteArray stored = program.nextLine();
        ASSERT_TRUE(stored.startsWith("stored ")) << "the program ended: " << program.errors();
        expected += copied.at(i);
        EXPECT_EQ(QByteArray::fromHex(stored.mid(7)).toStdString(), expected.toStdString());
        // The other program took the clipboard again when it was read.
        owner.process.write("sync\n");
        const int ownedAgain = ownerships(owner.nextLine(), "owned");
        ASSERT_GE(ownedAgain, owned);
        ASSERT_TRUE(program.changedHands(ownedAgain)) << program.errors();
    }
    program.process.write("quit\n");
    ASSERT_TRUE(program.process.waitForFinished(kHangCeilingMs));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit) << program.errors();
    EXPECT_EQ(program.process.exitCode(), 0) << program.errors();

    UserDefaults defaults(dir.filePath(QStringLiteral("config/Quorvane/defaults.ini")));
    BootedAppStore booted = bootAppStore(
        StorageLocations{dir.filePath(QStringLiteral("data/Quorvane")), dir.filePath(QStringLiteral("fb"))}, defaults);
    booted.store->bootstrapWorkspace();
    EXPECT_EQ(booted.store->snapshot().biography.toStdString(), expected.toStdString());

    owner.process.closeWriteChannel();
    EXPECT_TRUE(owner.process.waitForFinished(kHangCeilingMs));
    server.process.terminate();
    EXPECT_TRUE(server.process.waitForFinished(kHangCeilingMs));
}

}  // namespace
}  // namespace quorvane::test
