#include "RepositoryTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

using namespace quorvane;
using namespace quorvane::storagetest;

namespace {

Project project(const QString& id)
{
    Project p;
    p.id = id;
    p.projectName = id;
    p.projectTitle = id;
    p.locale = QStringLiteral("en");
    return p;
}

StudioSnapshot withImage(const QString& artworkId, const std::optional<QString>& path)
{
    Artwork a;
    a.id = artworkId;
    a.imagePath = path;
    StudioSnapshot s;
    s.artworks.images = {a};
    return s;
}

}  // namespace

TEST(RepositoryMedia, ReadsOnlyFilesInsideTheMediaFolder)
{
    RepositoryFixture f;
    const QString outside = f.dir.filePath(QStringLiteral("secret.txt"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("do not read");
    }
    const QString link = QDir(f.mediaDir).filePath(QStringLiteral("link_orig.jpg"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QString inside = f.writeMedia(QStringLiteral("ok_orig.jpg"), QByteArray("image"));

    const QList<std::pair<const char*, QString>> refused = {
        {"outside", outside},
        {"dot-dot", f.mediaDir + QStringLiteral("/../secret.txt")},
        {"symlink", link},
        {"system file", QStringLiteral("/etc/passwd")},
        {"folder", f.mediaDir},
    };
    for (const auto& [name, path] : refused) {
        SCOPED_TRACE(name);
        f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), path));
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM media")), 0);
        // The artwork itself is kept, only without an image.
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM artworks WHERE id='a1'")), 1);
    }
    f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), inside));
    EXPECT_EQ(f.repo->mediaBlob(QStringLiteral("a1")), QByteArray("image"));

    // A repository without a media folder never reads a file path.
    auto bare = std::make_shared<SQLiteSnapshotRepository>(std::make_shared<SQLiteDatabase>(QStringLiteral(":memory:")), QString());
    bare->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), inside));
    EXPECT_EQ(bare->mediaBlob(QStringLiteral("a1")), std::nullopt);
}

TEST(RepositoryMedia, StoredImagesAndUnreadableFilesKeepTheirRows)
{
    RepositoryFixture f;
    const QString path = f.writeMedia(QStringLiteral("a1_orig.jpg"), QByteArray("bytes of a1"));
    f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), path));
    const QString ref = SQLiteSnapshotRepository::kMediaScheme + QStringLiteral("a1");

    // A member referring to its stored bytes keeps them and gets the new type and time.
    f.exec(QStringLiteral("UPDATE media SET createdAt = 1"));
    StudioSnapshot s = withImage(QStringLiteral("a1"), ref);
    s.artworks.images[0].mimeType = QStringLiteral("image/webp");
    f.repo->save(project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.text(QStringLiteral("SELECT CAST(blob AS TEXT) || '|' || mimeType || '|' || byteSize FROM media WHERE id='a1'")),
              QStringLiteral("bytes of a1|image/webp|11"));
    EXPECT_GT(f.text(QStringLiteral("SELECT createdAt FROM media WHERE id='a1'")).toLongLong(), 1);

    // Taken into another project that does not hold it yet: its media row is left alone.
    f.exec(QStringLiteral("UPDATE media SET createdAt = 1"));
    f.repo->save(project(QStringLiteral("p2")), withImage(QStringLiteral("a1"), ref));
    EXPECT_EQ(f.text(QStringLiteral("SELECT createdAt FROM media WHERE id='a1'")), QStringLiteral("1"));

    // A file that cannot be read keeps the earlier row.
    QFile::remove(path);
    f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), path));
    EXPECT_EQ(f.repo->mediaBlob(QStringLiteral("a1")), QByteArray("bytes of a1"));

    // A legacy media row under another id is replaced by one row named after the artwork.
    f.exec(QStringLiteral("DELETE FROM media; INSERT INTO media(id, artworkId, mimeType, blob, byteSize, createdAt) "
                          "VALUES('legacy', 'a1', 'image/jpeg', X'414243', 3, 1);"));
    f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), ref));
    EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(id || ':' || CAST(blob AS TEXT), ',') FROM media")),
              QStringLiteral("a1:ABC"));
    EXPECT_EQ(f.repo->load(QStringLiteral("p1")).second.artworks.images[0].imagePath, ref);
}

TEST(RepositoryMedia, UnchangedImagesAreNotRewritten)
{
    RepositoryFixture f;
    const QByteArray big(2 * 1024 * 1024, 'x');
    StudioSnapshot s;
    for (int i = 0; i < 3; ++i) {
        Artwork a;
        a.id = QStringLiteral("a%1").arg(i);
        a.imagePath = f.writeMedia(a.id + QStringLiteral("_orig.jpg"), big + QByteArray::number(i));
        s.artworks.images.append(a);
    }
    f.repo->save(project(QStringLiteral("p1")), s);
    const qint64 first = f.repo->mediaBytesWritten();
    EXPECT_EQ(first, 3 * (big.size() + 1));

    // Editing a title leaves the unchanged media rows untouched, their time included.
    f.exec(QStringLiteral("UPDATE media SET createdAt = 1"));
    s.artworks.images[1].title = QStringLiteral("New title");
    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.repo->mediaBytesWritten(), first);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM media WHERE createdAt = 1")), 3);

    // A changed type is written, with the save time.
    s.artworks.images[0].mimeType = QStringLiteral("image/png");
    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.text(QStringLiteral("SELECT mimeType || '|' || byteSize FROM media WHERE id='a0'")),
              QStringLiteral("image/png|%1").arg(big.size() + 1));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM media WHERE createdAt > 1")), 1);

    // A replaced file is written again.
    QThread::msleep(5);
    f.writeMedia(QStringLiteral("a2_orig.jpg"), QByteArray("replaced"));
    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.repo->mediaBytesWritten(), first + 8);
    EXPECT_EQ(f.repo->mediaBlob(QStringLiteral("a2")), QByteArray("replaced"));

    // A new session compares the bytes once instead of rewriting them.
    f.reopen();
    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.repo->mediaBytesWritten(), 0);

    // A row changed behind the repository's back is not trusted.
    f.exec(QStringLiteral("UPDATE media SET blob = X'00', byteSize = 1 WHERE id = 'a0'"));
    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), s);
    EXPECT_EQ(f.repo->mediaBlob(QStringLiteral("a0")), big + "0");
}

TEST(RepositoryMedia, ARolledBackSaveDoesNotMakeLaterSavesSkipTheImage)
{
    RepositoryFixture f;
    const QString path = f.writeMedia(QStringLiteral("a1_orig.jpg"), QByteArray("v1"));
    f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), path));
    QThread::msleep(5);
    f.writeMedia(QStringLiteral("a1_orig.jpg"), QByteArray("v2"));
    f.exec(QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON document_artworks BEGIN SELECT RAISE(ABORT, 'x'); END;"));
    EXPECT_THROW(f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), path)), StorageError);
    EXPECT_EQ(f.repo->mediaBlob(QStringLiteral("a1")), QByteArray("v1"));
    f.exec(QStringLiteral("DROP TRIGGER stop"));
    f.repo->save(project(QStringLiteral("p1")), withImage(QStringLiteral("a1"), path));
    EXPECT_EQ(f.repo->mediaBlob(QStringLiteral("a1")), QByteArray("v2"));
}

// A save that stores the bytes of image files commits only once those files are on the
// disk (an import places its originals without waiting for them), and waits for them
// alone: another program's unwritten data on the same disk is left to the system. The
// system also writes data back on its own, at any moment on a busy disk, so an unrelated
// file found written proves nothing alone: a save that waited for the whole disk finds it
// written on every try, and one try that leaves it unwritten shows that the save did not.
TEST(RepositoryMedia, StoredImageFilesAreOnTheDiskWhenTheSaveCommits)
{
    RepositoryFixture f;
    bool unrelatedLeftUnwritten = false;
    for (int attempt = 0; attempt < 20 && !unrelatedLeftUnwritten; ++attempt) {
        const QString unrelated = f.dir.filePath(QStringLiteral("unrelated%1.bin").arg(attempt));
        {
            QFile file(unrelated);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1 << 20, 'u'));
        }
        StudioSnapshot s;
        QStringList images;
        for (int i = 0; i < 6; ++i) {
            Artwork a;
            a.id = QStringLiteral("t%1-a%2").arg(attempt).arg(i);
            a.imagePath = f.writeMedia(a.id + QStringLiteral("_orig.jpg"), QByteArray(256 * 1024, char('a' + i)));
            images.append(*a.imagePath);
            s.artworks.images.append(a);
        }
        const std::optional<quint64> before = unwrittenPages(images.constFirst());
        const std::optional<quint64> unrelatedBefore = unwrittenPages(unrelated);
        if (!before || !unrelatedBefore)
            GTEST_SKIP() << "the system cannot tell which pages are written";

        f.repo->save(project(QStringLiteral("p1")), s);

        for (const QString& image : images)
            EXPECT_EQ(unwrittenPages(image), std::optional<quint64>(0)) << image.toStdString();
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM media WHERE artworkId LIKE 't%1-%'").arg(attempt)), 6);
        unrelatedLeftUnwritten = *unrelatedBefore > 0 && unwrittenPages(unrelated).value_or(0) > 0;
        QFile::remove(unrelated);
    }
    EXPECT_TRUE(unrelatedLeftUnwritten);
}
