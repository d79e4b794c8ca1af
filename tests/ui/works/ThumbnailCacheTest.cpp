// The cover-thumbnail cache: both bounds, least recently used first, and decodes made at
// the size asked for whatever the size of the original.

#include "ui/works/ArtworkThumbnailCache.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

QImage bitmap(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

QByteArray jpeg(int w, int h)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap(w, h).save(&buffer, "JPEG");
    return bytes;
}

}  // namespace

TEST(ArtworkThumbnailCache, EvictsTheLeastRecentlyUsedBeyondCountOrCost)
{
    ArtworkThumbnailCache& cache = ArtworkThumbnailCache::shared();
    cache.removeAll();
    for (int i = 0; i < ArtworkThumbnailCache::kCountLimit; ++i)
        cache.insert(QString::number(i), bitmap(4, 4));
    ASSERT_TRUE(cache.object(QStringLiteral("0")));  // now the most recent
    cache.insert(QStringLiteral("new"), bitmap(4, 4));
    EXPECT_EQ(cache.count(), ArtworkThumbnailCache::kCountLimit);
    EXPECT_TRUE(cache.object(QStringLiteral("0")));
    EXPECT_FALSE(cache.object(QStringLiteral("1")));

    // 1024 x 1024 x 4 bytes = 4 MiB each: the 17th pushes the oldest out.
    cache.removeAll();
    for (int i = 0; i < 17; ++i)
        cache.insert(QString::number(i), bitmap(1024, 1024));
    EXPECT_EQ(cache.count(), 16);
    EXPECT_LE(cache.totalCost(), ArtworkThumbnailCache::kCostLimit);
    EXPECT_FALSE(cache.object(QStringLiteral("0")));

    EXPECT_EQ(ArtworkThumbnailCache::cost(QImage()), 1);
    cache.removeAll();
}

TEST(ArtworkThumbnailCache, DecodesAtTheAskedSizeAndRefusesGarbage)
{
    const auto small = ArtworkThumbnailCache::decodeThumbnail(jpeg(4000, 2000), 360);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->width(), 360);
    EXPECT_EQ(small->height(), 180);
    // Never enlarged.
    const auto tiny = ArtworkThumbnailCache::decodeThumbnail(jpeg(100, 50), 360);
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->width(), 100);
    EXPECT_FALSE(ArtworkThumbnailCache::decodeThumbnail(QByteArray("not an image"), 360));
    EXPECT_FALSE(ArtworkThumbnailCache::decodeThumbnail(std::nullopt, 360));
}
