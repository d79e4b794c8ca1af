#pragma once

#include "storage/SQLiteDatabase.h"

#include <QString>
#include <QStringList>

namespace quorvane::storagetest {

// Every row of every user table, as text, in a stable order: two equal dumps mean the
// database content is the same.
QStringList dumpDatabase(SQLiteDatabase& db);

// Number of rows a query returns (first column of the first row of "SELECT COUNT(*) ...").
qint64 count(SQLiteDatabase& db, const QString& sql);

}  // namespace quorvane::storagetest
