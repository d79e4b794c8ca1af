/*
 * Runs the media folder's code on real temporary directories: how originals and thumbnails are
 * named, found, replaced and removed, how a staged import is taken in or undone, and what a failed
 * write leaves behind. The fixture gives every test its own folder path, and the import tests
 * build on it, taking a transaction through stage and commit, then cleanup or rollback. Many
 * checks compare the whole folder listing, hidden names included, so a forgotten staging folder,
 * mark or temporary file fails them. The write failures are real ones, made with small mounted
 * file systems or a process-wide file-size limit, and the last tests do this in a child process
 * that reports back as text.
 */
#include "storage/FilesMediaStore.h"
#include "storage/MediaImportTransaction.h"
#include "storage/SQLiteDatabase.h"

#include "StorageTestSupport.h"
#include "common/FileSizeLimit.h"
#include "common/TestSupport.h"
#include "model/LocalizedStrings.h"
#include "store/BackupReminders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// A plain write, not the atomic one under test. ASSERT_TRUE needs a function returning void and
// leaves only this helper, so after a failure to open the calling test still runs on. The bytes
// are flushed when the file object goes out of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// A missing file gives the text "<missing>" and an empty one gives no bytes, so a comparison with
// expected content tells the two apart.
QByteArray readFile(const QString& path)
{
    return FilesMediaStore::readFileData(path).value_or(QByteArray("<missing>"));
}

QStringList sortedEntries(const QString& folder)
{
    // Hidden is needed for names that begin with a dot, such as .import-staging- folders and
    // .placed- marks; without it leftovers would go unseen. A folder that does not exist gives an
    // empty list, just as an empty one does.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Works on its own copy of the list and drops the folders, so a check depends neither on where the
// media folder lies nor on the order in which the lookup found the files.
QStringList sortedNames(QStringList paths)
{
    for (QString& path : paths) {
        path = QFileInfo(path).fileName();
    }
    paths.sort();
    return paths;
}

class MediaStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // Only the path is set here; the folder is made by the store's constructor, or by a test
        // that needs it earlier. As it lies one level below temp, a test can put files outside the
        // media folder that still vanish with temp.
        media = temp.path() + QStringLiteral("/media");
    }

    QTemporaryDir temp;
    QString media;
};

}  // namespace

TEST_F(MediaStoreTest, CreatesLayoutAndKeepsExistingContent)
{
    // The folder and an original are there before the store is made, so the constructor has to add
    // its subfolders to a folder in use.
    ASSERT_TRUE(QDir().mkpath(media));
    writeFile(media + "/a1_orig.jpg", "old");
    FilesMediaStore store(media);
    EXPECT_TRUE(QFileInfo(media + "/derived_web/pdfthumb").isDir());
    EXPECT_EQ(store.pdfThumbDirectory(), store.directory() + "/derived_web/pdfthumb");
    EXPECT_EQ(readFile(media + "/a1_orig.jpg"), QByteArray("old"));
    // The path is worked out from the id and version alone: no such file exists here.
    EXPECT_EQ(store.printDerivativeURL("a1", 3), store.directory() + "/a1_print_v3.jpg");
}

TEST_F(MediaStoreTest, InitializerFailsWhenFolderCannotBeCreated)
{
    // A plain file where a parent folder is needed makes creating the folder fail whatever the
    // user's rights are.
    writeFile(temp.path() + "/blocker", "x");
    EXPECT_THROW(FilesMediaStore(temp.path() + "/blocker/media"), FileSystemError);
}

TEST_F(MediaStoreTest, ThumbnailWritesReplaceTheOtherExtension)
{
    FilesMediaStore store(media);
    // With no thumbnail stored the answer is still a path, the jpg name, so a path from here does
    // not prove that a file exists.
    EXPECT_EQ(store.pdfThumbnailPath("a1"), store.pdfThumbDirectory() + "/a1_pdfthumb_v1.jpg");

    // The extension asked for is not taken over as it is: "png" ends up as jpg, and "WEBP" below
    // is recognised in capitals and written in lower case.
    const QString jpg = store.writePdfThumbnail("a1", "JPEG", "png");
    EXPECT_EQ(jpg, store.pdfThumbDirectory() + "/a1_pdfthumb_v1.jpg");
    EXPECT_EQ(readFile(jpg), QByteArray("JPEG"));

    const QString webp = store.writePdfThumbnail("a1", "WEBP", "WEBP");
    EXPECT_EQ(webp, store.pdfThumbDirectory() + "/a1_pdfthumb_v1.webp");
    // An id keeps one thumbnail at a time: writing the webp removes the jpg, and the later jpg
    // removes the webp. If both stayed, the lookup could return the outdated one.
    EXPECT_FALSE(QFile::exists(jpg));
    EXPECT_EQ(store.pdfThumbnailPath("a1"), webp);

    store.writePdfThumbnail("a1", "JPEG2", "jpg");
    EXPECT_FALSE(QFile::exists(webp));
    EXPECT_EQ(store.pdfThumbnailPath("a1"), jpg);

    store.removePdfThumbnail("a1");
    EXPECT_EQ(sortedEntries(store.pdfThumbDirectory()), QStringList());
}

TEST_F(MediaStoreTest, RecreatesThumbnailFolderAndPrintsTheLineOnce)
{
    FilesMediaStore store(media);
    // The folders go after the constructor made them, so the first write has to make them again
    // and says so. The second write finds them in place and must print nothing, which the
    // comparison of the whole output checks.
    ASSERT_TRUE(QDir(media + "/derived_web").removeRecursively());

    ::testing::internal::CaptureStdout();
    store.writePdfThumbnail("doc", "x", "jpg");
    store.writePdfThumbnail("doc", "y", "jpg");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Quorvane][PdfThumb] fs state=dir_recreated path=" + store.pdfThumbDirectory().toStdString()
                       + "\n");
}

TEST_F(MediaStoreTest, OriginalsMatchOnlyTheirOwnIdentifier)
{
    FilesMediaStore store(media);
    // Names chosen to trip a simple prefix match on "a1": a10_orig.jpg belongs to a10,
    // a1_orig.jpg_orig.png to the id "a1_orig.jpg", a1_web_v1.jpg is no original, and "a1_orig."
    // has nothing after the dot and counts for no id.
    for (const char* name : {"a1_orig.jpg", "a1_orig.png", "a10_orig.jpg", "a1_orig.jpg_orig.png", "a1_web_v1.jpg",
                             "a1_orig."}) {
        writeFile(media + "/" + name, name);
    }
    EXPECT_EQ(sortedNames(store.originalFileURL("a1")), QStringList({"a1_orig.jpg", "a1_orig.png"}));
    EXPECT_EQ(sortedNames(store.originalFileURL("a1_orig.jpg")), QStringList({"a1_orig.jpg_orig.png"}));
    EXPECT_EQ(store.originalFileURL("zz"), QStringList());

    // The lookup of many ids at once finds exactly what the lookup of each finds.
    const QSet<QString> ids = {"a1", "a1_orig.jpg", "a10", "zz", "a1_orig", ""};
    const QHash<QString, QStringList> all = store.originalFileURLs(ids);
    for (const QString& id : ids)
        EXPECT_EQ(sortedNames(all.value(id)), sortedNames(store.originalFileURL(id))) << id.toStdString();
    // An id without originals has no key at all, rather than a key with an empty list: of the six
    // ids asked for, only three appear.
    EXPECT_EQ(QSet<QString>(all.keyBegin(), all.keyEnd()), QSet<QString>({"a1", "a1_orig.jpg", "a10"}));
}

TEST_F(MediaStoreTest, RefusesIdentifiersThatCouldLeaveTheFolder)
{
    FilesMediaStore store(media);
    // A file outside the media folder that a crafted identifier would reach.
    writeFile(temp.path() + "/victim_orig.jpg", "keep");
    writeFile(temp.path() + "/victim_print_v1.jpg", "keep");
    writeFile(temp.path() + "/x_pdfthumb_v1.jpg", "keep");

    // Besides path steps and both kinds of slash, the list holds a name with a null character, at
    // which a C path would end early.
    const QStringList bad = {"", ".", "..", "../victim", "a/b", "a\\b", "/etc/passwd", QString("a") + QChar(0) + "b",
                             "..\\victim"};
    for (const QString& id : bad) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(isSafeMediaNameComponent(id));
        // Methods that must give or write a path throw on a bad id, while lookups return an empty
        // result and removals do nothing. Callers of the latter two get no error to react to.
        EXPECT_THROW(store.printDerivativeURL(id, 1), FileSystemError);
        EXPECT_THROW(store.writePdfThumbnail(id, "x", "jpg"), FileSystemError);
        EXPECT_EQ(store.originalFileURL(id), QStringList());
        EXPECT_EQ(store.pdfThumbnailPath(id), QString());
        store.removePrintDerivative(id, 1);
        store.removePdfThumbnail(id);
    }
    // Three steps up from media/derived_web/pdfthumb is temp, so this id would name
    // temp/x_pdfthumb_v1.jpg. One step up from media does the same for victim_print_v1.jpg in the
    // next call. Both files must still be there afterwards.
    store.removePdfThumbnail("../../../x");
    store.removePrintDerivative("../victim", 1);
    EXPECT_EQ(readFile(temp.path() + "/victim_print_v1.jpg"), QByteArray("keep"));
    EXPECT_EQ(readFile(temp.path() + "/x_pdfthumb_v1.jpg"), QByteArray("keep"));
    EXPECT_EQ(store.originalFileURL("../victim"), QStringList());
    // Dots inside a name are no path step.
    for (const QString& good : {QString("a1"), QString("doc:cv"), QString("2F1C-ab_9.x"), QString("a..b"),
                                QString("a.."), QString("...")}) {
        EXPECT_TRUE(isSafeMediaNameComponent(good)) << good.toStdString();
    }
}

TEST_F(MediaStoreTest, RemoveAllLeavesOnlyTheThumbnailFolder)
{
    FilesMediaStore store(media);
    writeFile(media + "/a1_orig.jpg", "o");
    writeFile(media + "/a1_web_v1.jpg", "w");
    writeFile(media + "/.hidden", "h");
    ASSERT_TRUE(QDir().mkpath(media + "/.import-staging-X/backup"));
    writeFile(media + "/.import-staging-X/backup/b_orig.jpg", "b");
    store.writePdfThumbnail("a1", "t", "jpg");
    // A link to a folder outside must be removed as a link, not followed.
    const QString outside = temp.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + "/keep.txt", "k");
    ASSERT_TRUE(QFile::link(outside, media + "/link"));

    ::testing::internal::CaptureStdout();
    store.removeAll();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // One line is printed for the whole removal, not one for each entry.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(sortedEntries(media), QStringList({"derived_web"}));
    // The empty thumbnail folder is there after the removal, so the store can go on being used
    // without being made again.
    EXPECT_EQ(sortedEntries(media + "/derived_web"), QStringList({"pdfthumb"}));
    EXPECT_EQ(sortedEntries(media + "/derived_web/pdfthumb"), QStringList());
    EXPECT_EQ(readFile(outside + "/keep.txt"), QByteArray("k"));
}

TEST_F(MediaStoreTest, ReadFileDataGivesNothingForMissingFile)
{
    EXPECT_FALSE(FilesMediaStore::readFileData(temp.path() + "/none").has_value());
    writeFile(temp.path() + "/empty", "");
    // An optional without a value is unequal to any byte array, so this passes only if the empty
    // file was really read.
    EXPECT_EQ(FilesMediaStore::readFileData(temp.path() + "/empty"), QByteArray());
}

// The queue syncs beside its caller: a file that went away before its turn is passed
// over, and one that cannot be synced (a socket cannot be opened) fails `finish`, which
// the transaction that stores the files' rows calls before it commits.
TEST_F(MediaStoreTest, FileSyncQueuePassesOverAFileThatWentAwayAndFailsForOneThatCannotBeSynced)
{
    const QString kept = temp.path() + "/kept.jpg";
    writeFile(kept, "image");
    {
        FileSyncQueue queue;
        queue.add(kept);
        // This file is never made, which to the queue looks the same as one deleted before its
        // turn.
        queue.add(temp.path() + "/gone.jpg");
        EXPECT_NO_THROW(queue.finish());
    }
    const QByteArray socketPath = QFile::encodeName(temp.path() + "/socket");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path field of a socket address has a small fixed size, and a long temporary folder could
    // exceed it. Demanding strictly less also leaves room for the closing null, which the zeroed
    // structure supplies.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    FileSyncQueue queue;
    // The adds stand outside the EXPECT_THROW, so the failure must wait for finish. The bad file
    // lies between two good entries, so a later success must not hide it.
    queue.add(kept);
    queue.add(QFile::decodeName(socketPath));
    queue.add(kept);
    EXPECT_THROW(queue.finish(), FileSystemError);
    ::close(socket);
}

// Staged import

class MediaImportTest : public MediaStoreTest {
protected:
    QStringList stagingFolders() const
    {
        // Hidden is required because the staging names begin with a dot.
        return QDir(media).entryList({".import-staging-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(MediaImportTest, EmptyListStagesNothing)
{
    FilesMediaStore store(media);
    // There is no transaction object for an empty import, so a caller must test for null before it
    // commits.
    EXPECT_EQ(OriginalMediaImportTransaction::stage({}, store), nullptr);
    EXPECT_EQ(stagingFolders(), QStringList());
}

TEST_F(MediaImportTest, CommitReplacesOriginalsAndRollbackRestoresThem)
{
    FilesMediaStore store(media);
    writeFile(media + "/a_orig.png", "old-a");
    writeFile(media + "/b_orig.jpg", "old-b");

    // Three different cases: a changes its extension from png to jpg, b is replaced under the same
    // name, and c is new, with its capital extension kept as given.
    auto tx = OriginalMediaImportTransaction::stage(
        {{"a", "new-a", "jpg"}, {"b", "new-b", "jpg"}, {"c", "new-c", "JPG"}}, store);
    ASSERT_NE(tx, nullptr);
    ASSERT_EQ(stagingFolders().size(), 1);
    // The 36 characters are a UUID in capitals without braces: 32 hexadecimal digits and four
    // dashes.
    EXPECT_TRUE(tx->rootURL().contains(QRegularExpression("/\\.import-staging-[0-9A-F-]{36}$")));
    EXPECT_EQ(readFile(tx->rootURL() + "/staged/c_orig.JPG"), QByteArray("new-c"));
    // Staging writes only inside its own folder; the stored originals are untouched until the
    // commit.
    EXPECT_EQ(readFile(media + "/a_orig.png"), QByteArray("old-a"));

    tx->commit();
    // The old png must leave the media folder as well, or the id would have two originals.
    EXPECT_EQ(sortedNames(store.originalFileURL("a")), QStringList({"a_orig.jpg"}));
    EXPECT_EQ(readFile(media + "/a_orig.jpg"), QByteArray("new-a"));
    EXPECT_EQ(readFile(media + "/b_orig.jpg"), QByteArray("new-b"));
    EXPECT_EQ(readFile(media + "/c_orig.JPG"), QByteArray("new-c"));
    // Only a and b had an original to set aside. c has no backup, so the rollback below has to
    // delete its file instead of restoring one.
    EXPECT_EQ(tx->backups().size(), 2);

    tx->rollback();
    EXPECT_EQ(readFile(media + "/a_orig.png"), QByteArray("old-a"));
    EXPECT_EQ(readFile(media + "/b_orig.jpg"), QByteArray("old-b"));
    EXPECT_FALSE(QFile::exists(media + "/a_orig.jpg"));
    EXPECT_FALSE(QFile::exists(media + "/c_orig.JPG"));
    EXPECT_EQ(stagingFolders(), QStringList());

    // A second rollback must not delete the restored originals.
    tx->rollback();
    EXPECT_EQ(readFile(media + "/b_orig.jpg"), QByteArray("old-b"));
}

TEST_F(MediaImportTest, FailedMoveRollsBackEveryEarlierItem)
{
    FilesMediaStore store(media);
    writeFile(media + "/a_orig.png", "old-a");
    writeFile(media + "/c_orig.jpg", "old-c");

    auto tx = OriginalMediaImportTransaction::stage(
        {{"a", "new-a", "jpg"}, {"c", "new-c", "jpg"}, {"b", "new-b", "jpg"}}, store);
    ASSERT_NE(tx, nullptr);
    // The third staged file vanishes, so its move fails after two items were swapped.
    ASSERT_TRUE(QFile::remove(tx->items().at(2).stagedURL));

    EXPECT_THROW(tx->commit(), FileSystemError);
    // The failed commit undoes itself before it throws: the old files are back, and neither a
    // staging folder nor a .placed- mark is in the listing.
    EXPECT_EQ(sortedEntries(media), QStringList({"a_orig.png", "c_orig.jpg", "derived_web"}));
    EXPECT_EQ(readFile(media + "/a_orig.png"), QByteArray("old-a"));
    EXPECT_EQ(readFile(media + "/c_orig.jpg"), QByteArray("old-c"));
    // The caller's own rollback after the failed commit changes nothing.
    tx->rollback();
    EXPECT_EQ(sortedEntries(media), QStringList({"a_orig.png", "c_orig.jpg", "derived_web"}));
}

TEST_F(MediaImportTest, CleanupKeepsNewOriginalsAndRemovesStaging)
{
    FilesMediaStore store(media);
    writeFile(media + "/a_orig.png", "old-a");
    auto tx = OriginalMediaImportTransaction::stage({{"a", "new-a", "jpg"}}, store);
    ASSERT_NE(tx, nullptr);
    tx->commit();
    tx->cleanup();
    // The cleanup ends the import: the replaced png's backup goes with the staging folder, and the
    // mark is gone too. From here on the old original cannot be brought back.
    EXPECT_EQ(sortedEntries(media), QStringList({"a_orig.jpg", "derived_web"}));
    // Rolling back after a finished import must not delete the imported file.
    tx->rollback();
    EXPECT_EQ(readFile(media + "/a_orig.jpg"), QByteArray("new-a"));
}

TEST_F(MediaImportTest, RefusesUnsafeItemsBeforeWritingAnything)
{
    FilesMediaStore store(media);
    writeFile(temp.path() + "/x_orig.jpg", "outside");
    // An extension has to be a single plain part: a path step, a slash, an inner dot as in
    // "tar.gz" and an empty text are all refused, as are ids that fail the name rule.
    const QList<OriginalMediaImportItem> bad = {
        {"../x", "d", "jpg"}, {"a/b", "d", "jpg"}, {"a", "d", "../../x"}, {"a", "d", "jpg/x"},
        {"a", "d", "tar.gz"}, {"a", "d", ""},      {"", "d", "jpg"},      {"a\\b", "d", "jpg"},
    };
    for (const OriginalMediaImportItem& item : bad) {
        SCOPED_TRACE((item.id + " " + item.fileExtension).toStdString());
        try {
            // The good item comes first, so the refusal of the second must leave nothing of the
            // first behind either.
            OriginalMediaImportTransaction::stage({{"ok", "d", "jpg"}, item}, store);
            ADD_FAILURE() << "not refused";
        } catch (const FileSystemError& error) {
            EXPECT_EQ(error.kind(), FileSystemError::Kind::invalidName);
        }
    }
    // The same id twice is refused even though a_orig.jpg and a_orig.png would not collide as
    // names, since an artwork would end up with two originals.
    EXPECT_THROW(OriginalMediaImportTransaction::stage({{"a", "1", "jpg"}, {"a", "2", "png"}}, store),
                 FileSystemError);
    EXPECT_EQ(sortedEntries(media), QStringList({"derived_web"}));
    EXPECT_EQ(readFile(temp.path() + "/x_orig.jpg"), QByteArray("outside"));
}

TEST_F(MediaImportTest, FailedStageRemovesTheStagingFolder)
{
    FilesMediaStore store(media);
    // The second file name is longer than the file system allows, so its write
    // fails after the folder and the first file were made.
    const QString longId(300, QLatin1Char('x'));
    EXPECT_THROW(OriginalMediaImportTransaction::stage({{"a", "d", "jpg"}, {longId, "d", "jpg"}}, store),
                 FileSystemError);
    EXPECT_EQ(sortedEntries(media), QStringList({"derived_web"}));
}

// The placed files of a commit whose staging folder went (everything was deleted meanwhile)
// are still taken out by the rollback, with their marks.
TEST_F(MediaImportTest, RollbackTakesOutThePlacedFilesWhenTheStagingFolderIsGone)
{
    FilesMediaStore store(media);
    auto tx = OriginalMediaImportTransaction::stage({{"a", "new-a", "jpg"}, {"b", "new-b", "png"}}, store);
    ASSERT_NE(tx, nullptr);
    tx->commit();
    // A commit leaves one mark for each placed original. The marks stay until the import is
    // finished or undone, so that a later start can find files whose records were never stored.
    ASSERT_EQ(store.placedOriginalIDs(), QStringList({"a", "b"}));
    ASSERT_TRUE(removeFileSystemEntry(tx->rootURL()));

    tx->rollback();
    // Marks are hidden files in the media folder itself, so this listing shows that they went
    // along with the placed files.
    EXPECT_EQ(sortedEntries(media), QStringList({"derived_web"}));
}

// A mark that cannot be made places nothing: a file without one would outlive a failure.
TEST_F(MediaImportTest, ACommitWhoseMarkCannotBeMadePlacesNothing)
{
    FilesMediaStore store(media);
    writeFile(media + "/a_orig.png", "old-a");
    auto tx = OriginalMediaImportTransaction::stage({{"a", "new-a", "jpg"}}, store);
    ASSERT_NE(tx, nullptr);
    // A folder under the mark's name makes writing the mark fail, while the rest of the media
    // folder stays writable.
    ASSERT_TRUE(QDir().mkpath(media + "/.placed-a"));  // where the mark would go

    EXPECT_THROW(tx->commit(), FileSystemError);
    // The .placed-a seen here is the folder this test made, which the failed commit leaves alone.
    // The old original is in place and the staging folder is gone.
    EXPECT_EQ(sortedEntries(media), QStringList({".placed-a", "a_orig.png", "derived_web"}));
    EXPECT_EQ(readFile(media + "/a_orig.png"), QByteArray("old-a"));
}

// Atomic writes

namespace {

using test::FileSizeLimit;

// The cause does two jobs: it selects how the write is made to fail and is the value the error
// must report. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct FailedWriteCase {
    const char* name;
    StorageError::WriteFailure cause;
};

class AFailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

}  // namespace

// A write cut short by a full disk, a size limit or a read-only disk fails with its cause,
// and the file that was there stays as it was, with nothing left beside it.
TEST_P(AFailedWrite, LeavesTheFileThatWasThereAndSaysWhy)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("disk"));
    const QString path = folder + QStringLiteral("/kept.json");
    const QByteArray before("{\"kept\": true}");
    const QByteArray larger(16 * 1024, 'x');  // small enough to be buffered on its way
    std::optional<test::SmallFileSystem> disk;
    // The size limit works on any file system, so that case runs even where mounting is not
    // permitted; the other two are skipped there.
    if (GetParam().cause != StorageError::WriteFailure::fileTooLarge) {
        disk.emplace(folder, 32 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << "no small file system can be mounted here";
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first version must be stored before the limit, the filling or the read-only switch comes
    // into force.
    writeFileAtomically(path, before);

    // Empty until the switch, so that the limit covers only the write under test.
    std::optional<FileSizeLimit> limit;
    switch (GetParam().cause) {
    case StorageError::WriteFailure::fileTooLarge:
        // The 16 KiB write is four times this limit. On the 32 KiB disk of the next case the same
        // write is smaller than the whole disk, so the disk has to be filled first.
        limit.emplace(4 * 1024);
        ASSERT_TRUE(limit->isSet());
        break;
    case StorageError::WriteFailure::diskFull:
        ASSERT_TRUE(disk->fill());
        break;
    default:
        // The disk holds a value here, because only the fileTooLarge case leaves it empty.
        ASSERT_TRUE(disk->makeReadOnly());
        break;
    }
    try {
        writeFileAtomically(path, larger);
        ADD_FAILURE() << "the write reported success";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.writeFailure(), GetParam().cause) << error.what();
    }
    // Ends the limit before the checks, as it would also bind whatever else this process writes.
    // For the two disk cases there is nothing to end.
    limit.reset();
    EXPECT_EQ(readFile(path), before);
    QStringList left = sortedEntries(folder);
    // Does nothing when there is no .filler, so one expected list serves all three cases.
    left.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(left, QStringList({"kept.json"}));
}

INSTANTIATE_TEST_SUITE_P(
    AtomicWrites, AFailedWrite,
    ::testing::Values(FailedWriteCase{"FileSizeLimit", StorageError::WriteFailure::fileTooLarge},
                      FailedWriteCase{"FullDisk", StorageError::WriteFailure::diskFull},
                      FailedWriteCase{"ReadOnlyDisk", StorageError::WriteFailure::notWritable}),
    [](const ::testing::TestParamInfo<FailedWriteCase>& info) { return std::string(info.param.name); });

// Under a file-size limit (ulimit -f, a quota) the first write past it fails in words and the
// program goes on, with the file that was there kept and no temporary file left. In a child
// of its own, which reports what it saw: the limit, and a signal that would end the process,
// are the whole process's.
TEST(FileSizeLimitedProcess, AWritePastTheLimitFailsInWordsAndTheProgramGoesOn)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("kept.json"));
    writeFileAtomically(path, "before");
    // A failed check inside the child would not count in this process, so the child only sends
    // text and the parent does the comparing.
    const storagetest::ChildOutcome child = storagetest::runInChild([&](int output) {
        const FileSizeLimit limit(4 * 1024);
        try {
            writeFileAtomically(path, QByteArray(16 * 1024, 'x'));
            storagetest::report(output, "written");
        } catch (const FileSystemError&) {
            // The wording is taken from the exception being handled, so this call has to stay
            // inside the catch block.
            storagetest::report(output, describeError(std::current_exception(), QStringLiteral("en")).toUtf8());
        }
        // Written while the limit still holds: five bytes are well below 4 KiB, so an ordinary
        // write must succeed after the failed one.
        writeFileAtomically(temp.filePath(QStringLiteral("after.json")), "small");
        storagetest::report(output, "\ngoes on");
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.signal;
    // The whole output is compared, so "written", or a child that stopped after the first message,
    // fails here.
    EXPECT_EQ(child.output,
              localizedString(QStringLiteral("storage.write.file_too_large"), QStringLiteral("en")).toUtf8() + "\ngoes on");
    EXPECT_EQ(readFile(path), QByteArray("before"));
    EXPECT_EQ(sortedEntries(temp.path()), QStringList({"after.json", "kept.json"}));
}

// The database's own writes past the limit say the same, and keep what was stored.
TEST(FileSizeLimitedProcess, ADatabaseWritePastTheLimitFailsInWordsAndKeepsWhatWasStored)
{
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("quorvane.sqlite"));
    {
        // The connection is closed at the end of this block, before the child starts: an SQLite
        // connection must not be carried from one process into another. The child and the later
        // check each open their own.
        SQLiteDatabase db(path);
        db.exec(QStringLiteral("CREATE TABLE rows (body BLOB); INSERT INTO rows VALUES (x'00');"));
    }
    const storagetest::ChildOutcome child = storagetest::runInChild([&](int output) {
        SQLiteDatabase db(path);
        // The limit is counted from the file's present size, so what is stored stays within it: a
        // file of 8 KiB would get a limit of 12 KiB, far too little for the 256 KiB row.
        const FileSizeLimit limit(QFileInfo(path).size() + 4 * 1024);
        try {
            SQLiteStatement insert = db.prepare(QStringLiteral("INSERT INTO rows VALUES (?)"));
            insert.bindBlob(1, QByteArray(256 * 1024, 'x'));
            insert.stepExpectingDone();
            storagetest::report(output, "written");
        } catch (const StorageError&) {
            storagetest::report(output, describeError(std::current_exception(), QStringLiteral("en")).toUtf8());
        }
        storagetest::report(output, "\ngoes on");
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.signal;
    EXPECT_EQ(child.output,
              localizedString(QStringLiteral("storage.write.file_too_large"), QStringLiteral("en")).toUtf8() + "\ngoes on");
    // Opened afresh to see what is really on disk: the one row from the start, with nothing of the
    // failed insert, and a file that can still be read.
    SQLiteDatabase db(path);
    SQLiteStatement count = db.prepare(QStringLiteral("SELECT count(*) FROM rows"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.int64(0), 1);
}
