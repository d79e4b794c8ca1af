#pragma once

#include <QString>

namespace quorvane {

class SQLiteDatabase;

// The tables of the local database and the set-up that brings any older file to them.
// Every step can run again without changing anything; the caller runs the whole set-up
// inside one immediate transaction, and only when the file is not current already.
namespace schema {

// Creates missing tables and columns, normalizes project rows and back-fills memberships
// and text assets. Throws the first failing step's "SQLiteDatabase" error.
void migrate(SQLiteDatabase& db);

// True when migrate would change nothing: every table and column in place, no project row
// to normalize, every project with its four texts and links. Reads only, so it needs no
// write lock. Throws the first failing read's error.
bool isCurrent(SQLiteDatabase& db);

// Whether `table` has `column` (exact, case-sensitive). The table name is one of our own
// fixed names, never outside input. Throws when the probe cannot be compiled.
bool columnExists(SQLiteDatabase& db, const QString& table, const QString& column);

}  // namespace schema
}  // namespace quorvane
