#include "StorageTestSupport.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_cachestat
#define SYS_cachestat 451
#endif

namespace quorvane::storagetest {

QStringList dumpDatabase(SQLiteDatabase& db)
{
    QStringList tables;
    {
        SQLiteStatement list = db.prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (list.next())
            tables.append(list.text(0));
    }
    QStringList lines;
    for (const QString& table : tables) {
        SQLiteStatement rows = db.prepare(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (rows.next()) {
            QStringList cells;
            const int columns = sqlite3_column_count(rows.get());
            for (int c = 0; c < columns; ++c)
                cells.append(rows.isNull(c) ? QStringLiteral("NULL") : rows.text(c));
            lines.append(table + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
    }
    lines.sort();
    return lines;
}

qint64 count(SQLiteDatabase& db, const QString& sql)
{
    SQLiteStatement row = db.prepare(sql);
    return row.next() ? row.int64(0) : -1;
}

std::optional<quint64> unwrittenPages(const QString& path, bool countingThoseOnTheirWay)
{
    const QByteArray name = QFile::encodeName(path);
    struct statfs fileSystem {};
    if (::statfs(name.constData(), &fileSystem) != 0 || fileSystem.f_type == TMPFS_MAGIC)
        return std::nullopt;
    struct {
        quint64 offset = 0;
        quint64 length = 0;  // to the end
    } range;
    struct {
        quint64 cached, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const long rc = ::syscall(SYS_cachestat, fd, &range, &stat, 0);
    ::close(fd);
    if (rc != 0)
        return std::nullopt;
    return stat.dirty + (countingThoseOnTheirWay ? stat.writeback : 0);
}

}  // namespace quorvane::storagetest
