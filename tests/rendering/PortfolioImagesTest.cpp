// The portfolio's image map (web images or print derivatives) and the artwork image
// loads through the shared image cache.
#include "RenderTestSupport.h"
#include "store/RenderService.h"
#include "RenderingTestImages.h"
#include "store/AppStore.h"

#include "rendering/ImageOptimizer.h"
#include "rendering/PortfolioImageMaps.h"
#include "storage/FilesMediaStore.h"
#include "common/ServiceProbes.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

std::pair<qint64, qint64> jpegSize(const QByteArray& bytes)
{
    EXPECT_EQ(ImageOptimizer().mimeType(bytes).value_or(QString()), QStringLiteral("image/jpeg"));
    return ImageOptimizer().imageMetadata(bytes).value_or(std::pair<qint64, qint64>{0, 0});
}

Artwork artworkWithPath(const QString& id, std::optional<QString> path)
{
    Artwork a = makeArtwork(id, id);
    a.imagePath = std::move(path);
    return a;
}

}  // namespace

TEST(PortfolioImages, PrintDerivativeWrittenFromTheStoredOriginalThenReused)
{
    RenderFixture f;
    const QString media = f.env.media->directory();
    const QByteArray original = jpegBytes(4000, 3000);
    writeFileAtomically(media + QStringLiteral("/a1_orig.jpg"), original);
    writeFileAtomically(webDerivativePath(f, QStringLiteral("a1")), jpegBytes(2000, 1500));
    const QList<Artwork> artworks{artworkWithPath(QStringLiteral("a1"), webDerivativePath(f, QStringLiteral("a1")))};

    const auto map = loadPrintImageMap(artworks, f.env.media, f.env.repository);
    const QString printPath = media + QStringLiteral("/a1_print_v1.jpg");
    ASSERT_TRUE(QFile::exists(printPath));
    EXPECT_EQ(map.value(QStringLiteral("a1")), *FilesMediaStore::readFileData(printPath));
    EXPECT_EQ(jpegSize(map.value(QStringLiteral("a1"))), (std::pair<qint64, qint64>{3000, 2250}));

    // Present: used unchanged, even when the original changed since.
    const QByteArray marker = jpegBytes(300, 200);
    writeFileAtomically(printPath, marker);
    writeFileAtomically(media + QStringLiteral("/a1_orig.jpg"), jpegBytes(5000, 1000));
    EXPECT_EQ(loadPrintImageMap(artworks, f.env.media, f.env.repository).value(QStringLiteral("a1")), marker);
}

TEST(PortfolioImages, MissingPrintDerivativesMadeSideBySideEqualThoseMadeOneByOne)
{
    RenderFixture f;
    const QString media = f.env.media->directory();
    QList<Artwork> artworks;
    QHash<QString, QByteArray> expected;
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        const QByteArray original = jpegBytes(3200 + 100 * i, 2400 - 50 * i);
        writeFileAtomically(media + QLatin1Char('/') + id + QStringLiteral("_orig.jpg"), original);
        expected.insert(id, ImageOptimizer().derive(original, ImageDerivativePreset::print()).data);
        artworks.append(artworkWithPath(id, media + QLatin1Char('/') + id + QStringLiteral("_orig.jpg")));
    }
    artworks.append(artworks.constFirst());  // a repeated artwork shares its file
    const auto map = loadPrintImageMap(artworks, f.env.media, f.env.repository);
    EXPECT_EQ(map, expected);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(FilesMediaStore::readFileData(media + QLatin1Char('/') + it.key() + QStringLiteral("_print_v1.jpg")), *it);
}

TEST(PortfolioImages, PrintDerivativeWithoutOriginalComesFromTheReferencedImage)
{
    RenderFixture f;
    writeFileAtomically(webDerivativePath(f, QStringLiteral("b")), jpegBytes(1200, 800));
    const QList<Artwork> artworks{
        artworkWithPath(QStringLiteral("b"), webDerivativePath(f, QStringLiteral("b"))),
        artworkWithPath(QStringLiteral("none"), std::nullopt),
        artworkWithPath(QStringLiteral("missing"), webDerivativePath(f, QStringLiteral("missing"))),
    };
    // A stored original without an image path is never used.
    writeFileAtomically(f.env.media->directory() + QStringLiteral("/none_orig.jpg"), jpegBytes(100, 100));

    const auto map = loadPrintImageMap(artworks, f.env.media, f.env.repository);
    EXPECT_EQ(map.keys(), QList<QString>{QStringLiteral("b")});
    EXPECT_EQ(jpegSize(map.value(QStringLiteral("b"))), (std::pair<qint64, qint64>{1200, 800}));  // never enlarged
    EXPECT_FALSE(QFile::exists(f.env.media->directory() + QStringLiteral("/none_print_v1.jpg")));
}

TEST(PortfolioImages, UnreadablePrintDerivativeLeavesTheArtworkOutAndIsNotRewritten)
{
    RenderFixture f;
    writeFileAtomically(f.env.media->directory() + QStringLiteral("/c_orig.jpg"), jpegBytes(400, 300));
    // A folder where the file should be: it exists but cannot be read.
    QDir(f.env.media->directory()).mkdir(QStringLiteral("c_print_v1.jpg"));
    const QList<Artwork> artworks{artworkWithPath(QStringLiteral("c"), webDerivativePath(f, QStringLiteral("c")))};
    EXPECT_TRUE(loadPrintImageMap(artworks, f.env.media, f.env.repository).isEmpty());
    EXPECT_TRUE(QFileInfo(f.env.media->directory() + QStringLiteral("/c_print_v1.jpg")).isDir());
}

TEST(PortfolioImages, WebMapReadsFilesAndDatabaseBlobs)
{
    RenderFixture f;
    AppStore& s = *f.store;
    populate(f, 2);
    // Saving the artworks stores the image of art-1 in the database's media table.
    f.env.repository->save(s.project(), s.snapshot());
    const QByteArray stored = *FilesMediaStore::readFileData(webDerivativePath(f, QStringLiteral("art-1")));
    QFile::remove(webDerivativePath(f, QStringLiteral("art-1")));

    QList<Artwork> artworks = s.snapshot().artworks.images;
    artworks[1].imagePath = QStringLiteral("sqlite-media://another-id");
    artworks.append(artworkWithPath(QStringLiteral("gone"), webDerivativePath(f, QStringLiteral("gone"))));
    artworks.append(artworkWithPath(QStringLiteral("outside"), QDir::tempPath() + QStringLiteral("/x.jpg")));

    const auto map = await(s.renders().portfolioWebImageMap(artworks));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(QStringLiteral("art-0")),
              *FilesMediaStore::readFileData(webDerivativePath(f, QStringLiteral("art-0"))));
    EXPECT_EQ(map.value(QStringLiteral("art-1")), stored);

    // Print quality through the store writes the derivative from the blob.
    const auto print = await(s.renders().portfolioImageMap(artworks, ExportImageQuality::printQuality));
    EXPECT_EQ(jpegSize(print.value(QStringLiteral("art-1"))), (std::pair<qint64, qint64>{800, 600}));
    EXPECT_TRUE(QFile::exists(f.env.media->directory() + QStringLiteral("/art-1_print_v1.jpg")));
}

TEST(ArtworkImageData, DisplayLoadsShareOneReadOfTheWebDerivative)
{
    RenderFixture f;
    AppStore& s = *f.store;
    const QString source = f.env.media->directory() + QStringLiteral("/d_orig.png");
    writeFileAtomically(source, encode(markerImage(64, 64), ".png"));
    Artwork a = artworkWithPath(QStringLiteral("d"), source);

    // No web derivative: nothing to show, although the source exists.
    EXPECT_FALSE(await(s.renders().loadArtworkImageData(a)).has_value());
    EXPECT_TRUE(s.renders().readImageData(a, source).has_value());

    const QByteArray web = jpegBytes(50, 40);
    writeFileAtomically(webDerivativePath(f, QStringLiteral("d")), web);
    const qint64 readsBefore = probe(s.renders()).debugImageDataDiskReadCount();
    auto first = s.renders().loadArtworkImageData(a);
    auto second = s.renders().loadArtworkImageData(a);
    EXPECT_EQ(await(first), std::optional<QByteArray>(web));
    EXPECT_EQ(await(second), std::optional<QByteArray>(web));
    EXPECT_EQ(probe(s.renders()).debugImageDataDiskReadCount() - readsBefore, 1);
    const QString key = QStringLiteral("file:") + webDerivativePath(f, QStringLiteral("d"));
    EXPECT_TRUE(probe(s.renders()).inFlightImageLoads().isEmpty());
    EXPECT_TRUE(probe(s.renders()).imageDataCacheKeys().contains(key));
    EXPECT_EQ(probe(s.renders()).debugImageDataLoadWorkerIsMainThread(), std::optional<bool>(false));

    // Served from memory now; once the entry is dropped the next request reads again.
    EXPECT_EQ(await(s.renders().loadArtworkImageData(a)), std::optional<QByteArray>(web));
    EXPECT_EQ(probe(s.renders()).debugImageDataDiskReadCount() - readsBefore, 1);
    s.renders().forgetImageData(key);
    EXPECT_EQ(await(s.renders().loadArtworkImageData(a)), std::optional<QByteArray>(web));
    EXPECT_EQ(probe(s.renders()).debugImageDataDiskReadCount() - readsBefore, 2);
}

// An image replaced while a read of its file is under way (the artwork's record takes the
// new image before its files are in place): once the data is forgotten, the read that met the
// old file hands its bytes only to the request that started it; the next request reads the
// new file and the old bytes are not kept.
TEST(ArtworkImageData, AReadUnderWayWhenTheFileIsReplacedIsNeitherJoinedNorKept)
{
    RenderFixture f;
    AppStore& s = *f.store;
    const Artwork a = artworkWithPath(QStringLiteral("r"), f.env.media->directory() + QStringLiteral("/r_orig.png"));
    const QString web = webDerivativePath(f, QStringLiteral("r"));
    const QByteArray before = jpegBytes(50, 40);
    const QByteArray after = jpegBytes(30, 60);
    writeFileAtomically(web, before);

    auto stale = s.renders().loadArtworkImageData(a);
    // The read has run; its answer waits in the event loop.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    writeFileAtomically(web, after);
    s.renders().forgetImageData(QStringLiteral("file:") + web);
    auto fresh = s.renders().loadArtworkImageData(a);
    EXPECT_EQ(await(stale), std::optional<QByteArray>(before));
    EXPECT_EQ(await(fresh), std::optional<QByteArray>(after));
    EXPECT_EQ(await(s.renders().loadArtworkImageData(a)), std::optional<QByteArray>(after));
    EXPECT_TRUE(probe(s.renders()).inFlightImageLoads().isEmpty());
}

TEST(ArtworkImageData, ReferencedLoadsAndKeys)
{
    RenderFixture f;
    AppStore& s = *f.store;
    EXPECT_EQ(RenderService::imageCacheKey(QStringLiteral("id1"), QStringLiteral("sqlite-media://other")),
              QStringLiteral("sqlite:id1"));
    EXPECT_EQ(RenderService::imageCacheKey(QStringLiteral("id1"), QStringLiteral("/m/x_web_v1.jpg")),
              QStringLiteral("file:/m/x_web_v1.jpg"));

    // No image: no bytes and no key.
    EXPECT_FALSE(await(s.renders().loadArtworkImageData(artworkWithPath(QStringLiteral("e"), std::nullopt))).has_value());
    EXPECT_TRUE(probe(s.renders()).imageDataCacheKeys().isEmpty());

    // A web derivative path is read as it is.
    const QByteArray web = jpegBytes(30, 20);
    writeFileAtomically(webDerivativePath(f, QStringLiteral("e")), web);
    const Artwork e = artworkWithPath(QStringLiteral("e"), webDerivativePath(f, QStringLiteral("e")));
    EXPECT_EQ(await(s.renders().loadArtworkImageData(e)), std::optional<QByteArray>(web));
    EXPECT_TRUE(probe(s.renders()).imageDataCacheKeys().contains(QStringLiteral("file:") + *e.imagePath));

    // A failed read caches nothing.
    const Artwork missing = artworkWithPath(QStringLiteral("m"), webDerivativePath(f, QStringLiteral("m")));
    EXPECT_FALSE(await(s.renders().loadReferencedImageData(missing)).has_value());
    EXPECT_FALSE(probe(s.renders()).imageDataCacheKeys().contains(QStringLiteral("file:") + *missing.imagePath));
}
