// The picked-file reader, the bounded picture decode, the order of overlapping
// replacements, the inspector preview's loads and the sheet's large picture.

#include "ArtworkTestSupport.h"
#include "store/Thumbnails.h"

#include "platform/RegularFile.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/artwork/ArtworkSheet.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "common/ServiceProbes.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <mutex>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Takes pictures from a file on disk to a widget on screen: a size-limited read, a decode bounded
// in edge length and pixel count, replacement through the store, and two previews. Loads and
// replacements finish later than the call that starts them, so the tests poll with waitUntil
// before they look at a result. Test pictures differ in colour, width or orientation, which tells
// an assertion whose load it is looking at. A spin after such a wait gives an outdated load time
// to arrive and spoil the result.
TEST(ArtworkImageFile, OnlyRegularFilesUpToTheLimitAreRead)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.png"));
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1000 bytes is the size that the limits 1000 and 999 below straddle, and the size a
    // successful read has to return.
    file.write(QByteArray(1000, 'x'));
    file.close();
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Opening a FIFO for reading blocks until a writer comes, so a reader that opened it the plain
    // way could hang here.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(small, link));
    const QString sparse = dir.filePath(QStringLiteral("sparse"));
    QFile big(sparse);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing grows the file to one byte over the limit without writing that much data.
    ASSERT_TRUE(big.resize(kMaximumImageFileBytes + 1));
    big.close();

    // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999. A link counts as the file
    // it points to.
    struct Case {
        QString path;
        qint64 limit;
        bool read;
    } cases[] = {
        {small, kMaximumImageFileBytes, true},
        {small, 1000, true},
        {small, 999, false},
        {link, kMaximumImageFileBytes, true},
        {dir.path(), kMaximumImageFileBytes, false},
        {fifo, kMaximumImageFileBytes, false},
        {sparse, kMaximumImageFileBytes, false},
        {dir.filePath(QStringLiteral("missing")), kMaximumImageFileBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto data = readRegularFile(c.path, c.limit);
        EXPECT_EQ(data.has_value(), c.read);
        if (data) {
            // The link case comes through here too, so the size shows that the target's content
            // was read.
            EXPECT_EQ(data->size(), 1000);
        }
    }
}

TEST(ArtworkImageDecode, DecodesToTheDisplaySizeUprightAndRefusesTooManyPixelsFromTheHeader)
{
    // Scaled to a longer edge of 240, 1000x500 becomes 240x120.
    const QByteArray landscape = colourImage(1000, 500, QColor(10, 200, 30), ".jpg");
    auto shown = decodeDisplayImage(landscape, 240);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), QSize(240, 120));
    // JPEG is lossy, hence the tolerance around the green value of 200.
    EXPECT_NEAR(QColor(shown->pixel(100, 60)).green(), 200, 6);

    // Never enlarged; orientation applied (stored 60x40, shown 40x60).
    shown = decodeDisplayImage(makeImage(60, 40, ".jpg", 6), 240);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), QSize(40, 60));

    // The third argument limits the pixels of the source, not of the result: 500000 pixels fail at
    // 499999 and pass at 500000, though both would give the same 240x120 picture.
    EXPECT_FALSE(decodeDisplayImage(landscape, 240, 1000 * 500 - 1));
    EXPECT_TRUE(decodeDisplayImage(landscape, 240, 1000 * 500));
    EXPECT_FALSE(decodeDisplayImage(QByteArray("not an image"), 240));
    EXPECT_FALSE(decodeDisplayImage(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), 240));
}

class Replacements : public ArtworkTest {};

TEST_F(Replacements, TheNewestPickWinsWhicheverReadEndsFirst)
{
    const QStringList ids = addImages({colourImage(40, 40, Qt::gray)});
    const QString id = ids.first();
    ArtworkImageReplacer replacer(*store);
    // The first pick's read is held until the second one has been applied.
    std::mutex gate;
    // Locked before the first pick, so its read blocks at once. The reader has to run on another
    // thread: on this one the gate could not be opened again.
    gate.lock();
    replacer.setReader([&](const QString& path) -> std::optional<QByteArray> {
        if (path == QLatin1String("first")) {
            std::lock_guard hold(gate);
            return colourImage(111, 50, Qt::red);
        }
        return colourImage(222, 50, Qt::blue);
    });
    int finished = 0;
    replacer.replace(id, QStringLiteral("first"), [&] { ++finished; });
    replacer.replace(id, QStringLiteral("second"), [&] { ++finished; });
    EXPECT_TRUE(replacer.isReplacing(id));
    // With the first read still held, this one callback can come from the second pick alone.
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(artwork(id).width, 222);
    gate.unlock();
    // The overtaken pick also calls back, although its picture is dropped; a caller can rely on
    // the callback to end its waiting state.
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    spin(50);
    EXPECT_EQ(artwork(id).width, 222);
    EXPECT_FALSE(replacer.isReplacing(id));
}

TEST_F(Replacements, AReadThatEndsWhileTheStoreStillAppliesAnOlderPickWaitsForIt)
{
    const QString id = addImages({colourImage(40, 40, Qt::gray)}).first();
    ArtworkImageReplacer replacer(*store);
    replacer.setReader([](const QString& path) -> std::optional<QByteArray> {
        // The path doubles as the width: "102" gives a 102x50 picture, so the stored width names
        // the pick that won.
        return colourImage(path.toInt(), 50, Qt::blue);
    });
    int finished = 0;
    for (int width : {101, 102, 103})
        replacer.replace(id, QString::number(width), [&] { ++finished; });
    ASSERT_TRUE(waitUntil([&] { return finished == 3; }));
    EXPECT_EQ(artwork(id).width, 103);
}

class Preview : public ArtworkTest {
protected:
    // Takes slots of the page thumbnail limiter until one is not granted at once, with at most 64
    // tries. The base SetUp runs first because the store is needed for it.
    void SetUp() override
    {
        ArtworkTest::SetUp();
        // No page thumbnail is made meanwhile: the previews show the artworks' images.
        for (int i = 0; i < 64; ++i) {
            bool granted = false;
            probe(store->thumbnails()).standalonePdfThumbLimiter()->acquire([&] { granted = true; });
            if (!granted)
                break;
        }
    }
    WorksInspectorArtworkPreview* show(const Artwork& a)
    {
        return showInWindow(new WorksInspectorArtworkPreview(*store, a), {300, 400});
    }
    // Samples the middle, away from edges where scaling blends colours. The image must not be
    // null.
    static QColor centre(const WorksInspectorArtworkPreview* p)
    {
        return QColor(p->image().pixel(p->image().width() / 2, p->image().height() / 2));
    }
};

TEST_F(Preview, WithoutAnImageItShowsThePlaceholderAndNeverTheSpinner)
{
    auto* preview = show(artwork("A"));
    EXPECT_TRUE(preview->showsPlaceholder());
    EXPECT_FALSE(preview->showsActivityIndicator());
    // Leaves time for a load that should not have been started to deliver a picture.
    spin(100);
    EXPECT_TRUE(preview->image().isNull());
    EXPECT_EQ(preview->previewKey(), QStringLiteral("A|none|0|0|cm|artwork|inspector-preview"));
}

TEST_F(Preview, KeepsTheOldImageWhileTheNewOneLoadsAndEndsOnTheNewOne)
{
    // One portrait and one landscape picture, so shape as well as colour tells them apart.
    const QStringList ids = addImages({colourImage(300, 600, Qt::red), colourImage(600, 300, Qt::blue)});
    auto* preview = show(artwork(ids[0]));
    EXPECT_TRUE(preview->showsActivityIndicator());
    ASSERT_TRUE(waitUntil([&] { return !preview->image().isNull(); }));
    EXPECT_TRUE(preview->imageVisible());
    EXPECT_LE(std::max(preview->image().width(), preview->image().height()), 240);
    const QImage first = preview->image();

    // Same artwork, new image: the old picture stays until the new one is decoded.
    ASSERT_TRUE(runAndWait([&](auto done) { store->replaceArtworkImage(ids[0], colourImage(600, 200, Qt::green), done); }));
    preview->setArtwork(artwork(ids[0]));
    // No event loop runs between setArtwork and this comparison, so a changed picture here would
    // mean that the old one was dropped early.
    EXPECT_EQ(preview->image(), first);
    EXPECT_TRUE(preview->imageVisible());
    // The old picture is portrait and the new one 600x200, so a width above the height marks the
    // arrival of the new one.
    ASSERT_TRUE(waitUntil([&] { return preview->image().width() > preview->image().height(); }));
    EXPECT_GT(centre(preview).green(), 200);
    EXPECT_TRUE(preview->imageVisible());

    // Another artwork: cleared at once, then the new picture. Two quick switches end on
    // the last one, whatever order the loads finish in.
    preview->setArtwork(artwork(ids[1]));
    EXPECT_TRUE(preview->image().isNull());
    EXPECT_FALSE(preview->imageVisible());
    preview->setArtwork(artwork(ids[0]));
    preview->setArtwork(artwork(ids[1]));
    // The two keys agree once the picture shown belongs to the artwork set last. The spin after it
    // lets the overtaken load of ids[0] finish.
    ASSERT_TRUE(waitUntil([&] { return preview->loadedPreviewKey() == preview->previewKey(); }));
    spin(200);
    EXPECT_GT(centre(preview).blue(), 200);
    EXPECT_EQ(preview->loadedPreviewKey(), preview->previewKey());
}

class Hero : public ArtworkTest {
protected:
    ArtworkSheetHeroPreview* show(const Artwork& a)
    {
        return showInWindow(new ArtworkSheetHeroPreview(*store, a, 1200, ArtworkSheetHeroPreview::ContentMode::fill,
                                                        Qt::white, Qt::white),
                            {400, 300});
    }
    // The continuation ignores the bool it is given, so the result says that the run ended, not
    // that it succeeded.
    bool regenerate(const QString& id)
    {
        return runAndWait([&](auto done) {
            store->thumbnails().regenerateArtworkThumbnails({id}, QStringLiteral("test")).then(store.get(), [done](bool) { done(); });
        }, 60000);
    }
};

TEST_F(Hero, ShowsThePageThumbnailAndDecodesEachOfItsVersionsOnce)
{
    // A landscape image on a portrait page: the picture's shape tells which one is shown.
    const QString id = addImages({colourImage(400, 300, Qt::red)}).first();
    ASSERT_TRUE(regenerate(id));
    auto* hero = show(artwork(id));
    ASSERT_TRUE(waitUntil([&] { return !hero->image().isNull(); }));
    EXPECT_GT(hero->image().height(), hero->image().width());

    // Opened again: the picture is there at once, without a decode; so after an edit that
    // leaves the picture as it was.
    const qint64 decodes = ArtworkThumbnailCache::decodeCount;
    auto* again = show(artwork(id));
    // Compared straight after the widget is made, without waiting: the picture has to come from
    // the cache.
    EXPECT_EQ(again->image(), hero->image());
    store->updateArtwork(id, [](Artwork& a) { a.year = QStringLiteral("2021"); });
    hero->setArtwork(artwork(id));
    again->setArtwork(artwork(id));
    settle();
    EXPECT_EQ(ArtworkThumbnailCache::decodeCount, decodes);

    // A new page thumbnail is decoded once more, for one picture.
    widgets.pop_back();
    const QImage before = hero->image();
    ASSERT_TRUE(regenerate(id));
    // A regenerated thumbnail can have the same pixels as the old one, so the cache key, not the
    // content, shows the exchange.
    ASSERT_TRUE(waitUntil([&] { return hero->image().cacheKey() != before.cacheKey(); }));
    EXPECT_EQ(ArtworkThumbnailCache::decodeCount, decodes + 1);
    EXPECT_GT(hero->image().height(), hero->image().width());
}

}  // namespace
