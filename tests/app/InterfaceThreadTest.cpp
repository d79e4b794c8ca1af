// The interface thread starts no thread while the artist adds images: a thread started there
// waits for the dynamic loader's lock, which a worker loading the image library's modules
// holds for as long as a busy disk takes to read them.

#include "ProgramProcess.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace quorvane::test {
namespace {

// Dropped at once, while the image library loads its modules, and again once that import
// has ended.
TEST(InterfaceThread, AddingImagesStartsNoThreadOnIt)
{
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("0")};
    for (int i = 0; i < 4; ++i) {
        QImage image(640 + 16 * i, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(60 * i, 160, 200));
        arguments.append(dir.filePath(QStringLiteral("photo%1.png").arg(i)));
        ASSERT_TRUE(image.save(arguments.last()));
    }
    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir));
    program.start(QString::fromLatin1(QUORVANE_TEST_ADD_IMAGES_PROCESS), arguments);
    ASSERT_TRUE(program.waitForFinished(kHangCeilingMs));
    const QByteArray output = program.readAllStandardOutput();
    ASSERT_EQ(program.exitCode(), 0) << output.toStdString() << program.readAllStandardError().toStdString();
    const QList<QByteArray> words = output.mid(output.indexOf("added ")).trimmed().split(' ');
    ASSERT_GE(words.size(), 4) << output.toStdString();
    EXPECT_EQ(words[1].toInt(), 4);
    EXPECT_EQ(words[3].toInt(), 0) << "threads started on the interface thread";
}

}  // namespace
}  // namespace quorvane::test
