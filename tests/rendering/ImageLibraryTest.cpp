// libvips starts once, whichever road reaches it first. A start-up run twice at the same
// moment aborts the process, so the race runs in a child process of its own, where libvips
// is new: several threads take the derivatives' road and the PDF pages' road at once.
// Where the program binds the image libraries on first use, a child process also shows
// that nothing loads libvips before its first use.

#include "pdf/ImageLibrary.h"
#include "pdf/PortfolioPdfRenderer.h"
#include "rendering/ImageOptimizer.h"
#include "rendering/ScreenImages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <vips/vips8>

#include <link.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

using namespace quorvane;

namespace {

constexpr const char* kChildVariable = "QUORVANE_IMAGE_LIBRARY_RACE_CHILD";

// Encoded by Qt, so that nothing has touched libvips before the race.
QByteArray pngBytes()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

TEST(ImageLibraryRaceChild, BothRoadsFromManyThreadsAtOnce)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs only as the child of ImageLibrary.StartsOnceWhenBothRoadsRace";
    const QByteArray png = pngBytes();
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::atomic<int> sized = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const bool read = i % 2 == 0 ? ImageOptimizer().imageMetadata(png).has_value()
                                         : PortfolioPdfRenderer::uprightHeaderSize(png).has_value();
            sized += read ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(sized, kThreads);
}

namespace {

// Runs this test program again with one test of its own, in a new process.
void runChild(const char* filter)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
    ASSERT_TRUE(child.waitForFinished(60000));  // only a hang reaches it
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

}  // namespace

TEST(ImageLibrary, StartsOnceWhenBothRoadsRace)
{
    runChild("ImageLibraryRaceChild.BothRoadsFromManyThreadsAtOnce");
}

namespace {

constexpr const char* kWebPVariable = "QUORVANE_SCREEN_IMAGE_WEBP";

}  // namespace

// The interface's decoders are the first to reach libvips here: a WebP that Qt cannot
// decode goes to libvips, which must have been started by the one starter (which, among
// other things, turns libvips' operation cache off).
TEST(ImageLibraryScreenChild, ScreenDecodersStartTheLibraryFirst)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs only as the child of ImageLibrary.ScreenDecodersStartIt";
    QFile file(qEnvironmentVariable(kWebPVariable));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray webp = file.readAll();
    const QImage whole = decodeWholeImage(webp);
    EXPECT_EQ(whole.size(), QSize(40, 30));
    EXPECT_EQ(vips_cache_get_max(), 0);
    const std::optional<QImage> shrunk = decodeShrunkImage(webp, 20);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->width(), 20);
}

TEST(ImageLibrary, ScreenDecodersStartIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("thumb.webp"));
    ensureImageLibrary();
    vips::VImage image = vips::VImage::black(40, 30, vips::VImage::option()->set("bands", 3)) + 90;
    image.cast(VIPS_FORMAT_UCHAR).write_to_file(path.toUtf8().constData());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    if (!QImage::fromData(written.readAll()).isNull())
        GTEST_SKIP() << "Qt decodes WebP here: libvips is not reached";
    qputenv(kWebPVariable, QFile::encodeName(path));
    runChild("ImageLibraryScreenChild.ScreenDecodersStartTheLibraryFirst");
}

#ifdef QUORVANE_LAZY_IMAGES
namespace {

bool libvipsLoaded()
{
    return dl_iterate_phdr([](dl_phdr_info* info, size_t, void*) {
        return std::strstr(info->dlpi_name, "/libvips.so") ? 1 : 0;
    }, nullptr) != 0;
}

}  // namespace

TEST(ImageLibraryLazyChild, LoadedByItsFirstUse)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs only as the child of ImageLibrary.LoadsOnFirstUse";
    const QByteArray png = pngBytes();
    EXPECT_FALSE(libvipsLoaded());
    const auto size = ImageOptimizer().imageMetadata(png);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->first, 24);
    EXPECT_EQ(size->second, 16);
    EXPECT_TRUE(libvipsLoaded());
}

TEST(ImageLibrary, LoadsOnFirstUse)
{
    runChild("ImageLibraryLazyChild.LoadedByItsFirstUse");
}
#endif
