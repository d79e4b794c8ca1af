/*
 * Checks how a package is loaded from a path or URL, whether it is a single file or a folder
 * holding the same tree. Either way the caller gets package bytes or nullopt, and a byte limit
 * applies to both. The folder tests unpack a written sample to disk, load it, and compare what the
 * importer reads from it with what it reads from the original bytes.
 */
#include "PackageTestSupport.h"

#include "transfer/PackageLocation.h"
#include "transfer/PackageReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Creates missing parent folders first, so entries may arrive in any order. The file is closed
// when the function returns, so its content is on disk for the next read. A failed open leaves
// only this function; the calling test goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The package's tree laid out as a folder.
void unpackInto(const QByteArray& package, const QString& folder)
{
    // A name ending in a slash is a folder entry without content; creating it keeps empty folders
    // in the tree as well.
    for (const ZipEntry& entry : unpackZip(package)) {
        if (entry.name.endsWith('/'))
            QDir().mkpath(folder + '/' + entry.name);
        else
            writeFile(folder + '/' + entry.name, entry.data);
    }
}

}  // namespace

TEST(PackageLocation, FlatFileIsReadWithinTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("project.quorvane");
    writeFile(path, QByteArray(1000, 'x'));
    // The limit is inclusive: 1000 bytes pass at 1000 and are refused at 999.
    EXPECT_EQ(loadProjectPackageData(path, 1000), QByteArray(1000, 'x'));
    EXPECT_EQ(loadProjectPackageData(QUrl::fromLocalFile(path), 1000), QByteArray(1000, 'x'));
    EXPECT_EQ(loadProjectPackageData(path, 999), std::nullopt);
    EXPECT_EQ(loadProjectPackageData(dir.filePath("gone.quorvane")), std::nullopt);
    EXPECT_EQ(loadProjectPackageData(QUrl("https://example.org/p.quorvane")), std::nullopt);

    // A sparse file past 512 MiB is refused from its size, without being read.
    const QString huge = dir.filePath("huge.quorvane");
    {
        // The inner block closes the file before it is loaded.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaximumPackageFileBytes + 1));
    }
    EXPECT_EQ(loadProjectPackageData(huge), std::nullopt);

    // A pipe in a package's place neither blocks nor reads.
    const QString fifo = dir.filePath("pipe.quorvane");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a loader
    // that opened it without checking its type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(loadProjectPackageData(fifo), std::nullopt);
}

TEST(PackageLocation, FolderBecomesAPackageThatReadsBack)
{
    const SampleProject sample = fullSampleProject();
    const QByteArray original = sample.write();
    QTemporaryDir dir;
    const QString folder = dir.filePath("project.quorvane");
    unpackInto(original, folder);
    // Links are never followed, neither to files nor to folders.
    writeFile(dir.filePath("secret.txt"), "secret");
    ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), folder + "/data/link.json"));
    ASSERT_TRUE(QFile::link(dir.path(), folder + "/media/loop"));

    const std::optional<QByteArray> bytes = loadProjectPackageData(folder);
    ASSERT_TRUE(bytes);
    const auto fromFolder = QuorvaneTransferService{}.importProject(*bytes);
    const auto fromFile = QuorvaneTransferService{}.importProject(original);
    // The decoded content is compared, not the bytes: an archive built from a folder may differ in
    // entry order or compression and still be the same package.
    EXPECT_EQ(fromFolder.snapshot, fromFile.snapshot);
    EXPECT_EQ(fromFolder.mediaByArtworkId, fromFile.mediaByArtworkId);
    EXPECT_EQ(fromFolder.labelOverrides, fromFile.labelOverrides);
    for (const ZipEntry& entry : unpackZip(*bytes)) {
        EXPECT_FALSE(entry.name.contains("link")) << entry.name.toStdString();
        EXPECT_FALSE(entry.name.contains("loop")) << entry.name.toStdString();
        EXPECT_NE(entry.data, QByteArray("secret"));
    }

    // A folder whose files pass the limit gives nothing.
    qint64 total = 0;
    for (const ZipEntry& entry : unpackZip(original))
        total += entry.data.size();
    // The limit counts the files' own sizes and is inclusive. The linked secret lies outside this
    // sum, so a loader that followed the link would go over the limit and fail here.
    EXPECT_TRUE(loadProjectPackageData(folder, total));
    EXPECT_EQ(loadProjectPackageData(folder, total - 1), std::nullopt);
}
