#include "StorageTestSupport.h"

#include <sqlite3.h>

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

}  // namespace quorvane::storagetest
