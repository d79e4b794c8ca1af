// Reading picked and dropped files: only regular files, never more than the limit plus
// one byte, nothing that blocks; drop files in the program's own temporary folder.

#include "ui/works/import/ImageFileReading.h"

#include "common/TestSupport.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::works;

TEST(ImageFileReading, ReadsRegularFilesUpToTheLimitAndRefusesTheRest)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return f.fileName();
    };
    const QString exact = write("exact.jpg", 100);
    const QString over = write("over.jpg", 101);
    EXPECT_EQ(readRegularFile(exact, 100).value_or(QByteArray()).size(), 100);
    EXPECT_FALSE(readRegularFile(over, 100));
    EXPECT_FALSE(readRegularFile(dir.path(), 100));                   // a directory
    EXPECT_FALSE(readRegularFile(dir.filePath("missing.jpg"), 100));  // nothing there

    // A FIFO with no writer would block a plain open: refused at once.
    const QString fifo = dir.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readRegularFile(fifo, 100));
    // An endless device, and a /proc file whose size says 0 but whose content is longer
    // than the limit.
    EXPECT_FALSE(readRegularFile(QStringLiteral("/dev/zero"), 100));
    EXPECT_FALSE(readRegularFile(QStringLiteral("/proc/self/maps"), 10));
    EXPECT_TRUE(readRegularFile(QStringLiteral("/proc/self/maps"), 1 << 20).has_value());
}

TEST(ImageFileReading, DropFilesLiveInTheProgramsOwnFolderAndLeftoversAreCleared)
{
    const auto path = writeDropFile(QByteArray("bytes"), 2);
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->startsWith(dropFileFolder()));
    EXPECT_NE(dropFileFolder(), QDir::tempPath());
    const QString name = QFileInfo(*path).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("quorvane_drop_")) && name.endsWith(QStringLiteral("_2.img"))) << name.toStdString();
    EXPECT_TRUE(isDropFile(*path));
    EXPECT_FALSE(writeDropFile(QByteArray(), 0).has_value());

    // Another file of the folder is no drop file and survives the clearing.
    const QString other = QDir(dropFileFolder()).filePath(QStringLiteral("other-file.img"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    clearDropFileLeftovers();
    EXPECT_FALSE(QFile::exists(*path));
    EXPECT_TRUE(QFile::exists(other));
    QFile::remove(other);
}
