#pragma once

// The row of the text_assets table as every insert writes it: its columns and binds come
// from here, each caller adding what an existing id does.

#include "storage/SQLiteDatabase.h"

#include <QString>

#include <optional>

namespace quorvane {

struct TextAssetRow {
    QString id;
    QString type;
    QString ownerProjectId;
    QString title;
    QString content;
    std::optional<QString> json;
    qint64 now = 0;  // created and updated, in ms since 1970
};

// The insert of `row`, live (not archived), followed by `onConflict` ("ON CONFLICT ...", or
// nothing); bound and ready to step.
inline SQLiteStatement prepareTextAssetInsert(SQLiteDatabase& db, const TextAssetRow& row,
                                              const QString& onConflict = QString())
{
    SQLiteStatement insert = db.prepare(
        QStringLiteral("INSERT INTO text_assets(id, type, ownerProjectId, title, content, json, createdAt, updatedAt, "
                       "archivedAt)\nVALUES(?,?,?,?,?,?,?,?,NULL)")
        + onConflict);
    insert.bindText(1, row.id)
        .bindText(2, row.type)
        .bindText(3, row.ownerProjectId)
        .bindText(4, row.title)
        .bindText(5, row.content)
        .bindText(6, row.json)
        .bindInt64(7, row.now)
        .bindInt64(8, row.now);
    return insert;
}

}  // namespace quorvane
