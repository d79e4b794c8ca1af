// A file that must outlive a power cut is on the disk under its name: its bytes synced before
// the move into place, and its folder synced after it. Seen through this test executable's
// own fsync, rename and unlink, which note what they are asked while a DiskCalls is alive
// and pass every call on to the system.

#include "storage/FilesMediaStore.h"
#include "storage/StorageStartup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

using namespace quorvane;

namespace {

std::atomic<bool> noting{false};
std::mutex noted;
QStringList calls;

void note(const QString& call)
{
    const std::lock_guard lock(noted);
    calls.append(call);
}

// The path a call names, with its folder's links resolved: the path of the file itself is
// gone once it is moved or removed.
QString resolved(const char* path)
{
    const QFileInfo info(QFile::decodeName(path));
    return QFileInfo(info.absolutePath()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
}

// "sync <path>", "move <to>", "remove <path>", in the order they happen.
class DiskCalls {
public:
    DiskCalls()
    {
        const std::lock_guard lock(noted);
        calls.clear();
        noting = true;
    }
    ~DiskCalls() { noting = false; }

    QStringList taken() const
    {
        const std::lock_guard lock(noted);
        return calls;
    }
};

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

}  // namespace

extern "C" int fsync(int fd)
{
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    if (noting)
        note(QStringLiteral("sync ") + QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget());
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    const int result = next(from, to);
    if (noting && result == 0)
        note(QStringLiteral("move ") + resolved(to));
    return result;
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto next = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "unlink"));
    const QString name = noting ? resolved(path) : QString();
    const int result = next(path);
    if (noting && result == 0)
        note(QStringLiteral("remove ") + name);
    return result;
}

// The new file is on the disk, then moved into place, then its folder synced: a power cut at
// any moment leaves the old file or the new one under the name.
TEST(DurableWrites, AnAtomicWriteSyncsTheFileThenMovesItThenSyncsItsFolder)
{
    QTemporaryDir temp;
    const QString folder = canonical(temp.path());
    const QString path = folder + QStringLiteral("/kept.json");
    writeFile(path, "before");

    const DiskCalls disk;
    writeFileAtomically(path, "after");
    const QStringList taken = disk.taken();
    ASSERT_EQ(taken.size(), 3) << taken.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(taken[0].startsWith(QStringLiteral("sync ") + path + QLatin1Char('.'))) << taken[0].toStdString();
    EXPECT_EQ(taken.mid(1), QStringList({"move " + path, "sync " + folder}));
}

// A recovery archive is on the disk before the database files it copies are removed: each
// copy's bytes, the manifest, the archive folder with their names, and the archive's own name.
TEST(DurableWrites, ARecoveryArchiveIsOnTheDiskBeforeItsSourcesGo)
{
    QTemporaryDir temp;
    const QString folder = canonical(temp.path());
    const QString database = folder + QStringLiteral("/quorvane.sqlite");
    writeFile(database, "damaged");
    writeFile(database + QStringLiteral("-wal"), "wal");

    const DiskCalls disk;
    const std::optional<QString> archive =
        StorageStartup::archiveForRecovery(database, std::nullopt, Instant::now(), QStringLiteral("ID"));
    ASSERT_TRUE(archive);
    const QString archived = canonical(*archive);
    const QStringList taken = disk.taken();
    SCOPED_TRACE(taken.join(QLatin1Char('\n')).toStdString());
    const qsizetype removed = taken.indexOf("remove " + database + "-wal");
    ASSERT_GE(removed, 0);
    EXPECT_EQ(taken.mid(removed), QStringList({"remove " + database + "-wal", "remove " + database}));
    for (const QString& call : {"sync " + archived + "/quorvane.sqlite", "sync " + archived + "/quorvane.sqlite-wal",
                                "sync " + folder + "/Recovery"}) {
        const qsizetype at = taken.indexOf(call);
        EXPECT_TRUE(at >= 0 && at < removed) << call.toStdString();
    }
    const qsizetype moved = taken.indexOf("move " + archived + "/manifest.json");
    const qsizetype folderSynced = taken.indexOf("sync " + archived, moved);
    EXPECT_TRUE(moved >= 0 && folderSynced > moved && folderSynced < removed);
}
