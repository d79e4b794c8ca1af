/*
 * Stores and reads text overrides, each found by its scope, locale and key, with every public
 * operation run on the repository's queue. Reads first note the title stamps as seen and answer a
 * storage error with an empty result, while writes let the error reach the caller. The batch
 * upsert weighs each entry against the write stamps and skips those that are not newer. Replacing
 * everything empties the table and leaves one stamp that stands for all titles.
 */
#include "storage/SQLiteSnapshotRepository.h"

#include <QUuid>

namespace quorvane {

namespace {

QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The insert of one override row; every write takes its columns and binds from here.
const QString kInsertRow =
    QStringLiteral("INSERT INTO label_overrides(id, scope, locale, key, value, updatedAt) VALUES(?,?,?,?,?,?)");

const QString kSelectValue =
    QStringLiteral("SELECT value FROM label_overrides WHERE scope = ? AND locale = ? AND key = ? LIMIT 1");

// The bind order must match the column list of kInsertRow. The id is new on each call, but an
// upsert that meets an existing row keeps that row's id, since only value and updatedAt are
// updated.
void bindRow(SQLiteStatement& row, const LabelOverrideEntry& entry, qint64 now)
{
    row.bindText(1, newRowId())
        .bindText(2, entry.scope)
        .bindText(3, entry.locale)
        .bindText(4, entry.key)
        .bindText(5, entry.value)
        .bindInt64(6, now);
}

}  // namespace

QList<LabelOverrideEntry> SQLiteSnapshotRepository::allLabelOverrides()
{
    return onQueue([&] {
        QList<LabelOverrideEntry> entries;
        try {
            noteTitleStampsRead();
            SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT scope, locale, key, value FROM label_overrides"));
            while (row.next()) {
                if (row.isNull(0) || row.isNull(1) || row.isNull(2) || row.isNull(3))
                    continue;
                entries.append(LabelOverrideEntry{row.text(0), row.text(1), row.text(2), row.text(3)});
            }
        } catch (const StorageError&) {
            // Rows read before the failure are dropped too, so callers get a full list or an empty
            // one.
            entries.clear();
        }
        return entries;
    });
}

// No row, a NULL value and a failed read all come back as nullopt; an empty stored text does not.
std::optional<QString> SQLiteSnapshotRepository::labelOverride(const QString& scope, const QString& locale,
                                                               const QString& key)
{
    return onQueue([&]() -> std::optional<QString> {
        try {
            noteTitleStampsRead();
            return fetchSingleText(kSelectValue, {scope, locale, key});
        } catch (const StorageError&) {
            return std::nullopt;
        }
    });
}

namespace {

void upsertRow(SQLiteDatabase& db, const LabelOverrideEntry& entry, qint64 now)
{
    // SQLite accepts this conflict target only if a unique index covers scope, locale and key
    // together.
    SQLiteStatement row = db.prepare(
        kInsertRow
        + QStringLiteral(" ON CONFLICT(scope,locale,key) DO UPDATE SET value=excluded.value, updatedAt=excluded.updatedAt"));
    bindRow(row, entry, now);
    // A value the database did not take is an error, not a silent no-op.
    row.stepExpectingDone();
}

}  // namespace

// Covers both the stamp for all titles at once and, by prefix, the stamps of single titles.
void SQLiteSnapshotRepository::noteTitleStampsRead()
{
    noteStampsRead({write_stamps::kTitles}, {write_stamps::titlePrefix()});
}

void SQLiteSnapshotRepository::upsertLabelOverride(const QString& scope, const QString& locale, const QString& key,
                                                   const QString& value)
{
    onQueue([&] { upsertRow(*m_db, LabelOverrideEntry{scope, locale, key, value}, nowMilliseconds()); });
}

void SQLiteSnapshotRepository::upsertLabelOverrides(const QList<LabelOverrideEntry>& entries)
{
    onQueue([&] {
        const qint64 now = nowMilliseconds();
        inWriteTransaction([&] {
            // Each title where nothing newer is stored for it (nor for all of them at once).
            for (const LabelOverrideEntry& entry : entries) {
                const QString stamp = write_stamps::title(entry.scope, entry.locale, entry.key);
                // Both stamps are checked because a full replacement writes only kTitles, and it
                // must still count against an edit of one title.
                if (!isNewerThanStored({stamp, write_stamps::kTitles})) {
                    // Another program's newer title, not the same words, stays over the edit.
                    if (storedElsewhere({stamp, write_stamps::kTitles})
                        && fetchSingleText(kSelectValue, {entry.scope, entry.locale, entry.key}) != entry.value)
                        reportKeptOver(stamp);
                    // Skips this entry alone; the rest of the batch is still written.
                    continue;
                }
                upsertRow(*m_db, entry, now);
                // Stored in the same transaction as the row, so text and stamp are committed
                // together.
                storeWriteStamp(stamp);
            }
        });
    });
}

// An empty list is valid and leaves no overrides at all.
void SQLiteSnapshotRepository::replaceAllLabelOverrides(const QList<LabelOverrideEntry>& entries)
{
    onQueue([&] {
        const qint64 now = nowMilliseconds();
        inWriteTransaction([&] { writeAllLabelOverrides(entries, now); });
    });
}

QMap<QString, QString> SQLiteSnapshotRepository::labelOverrides(const QString& scope, const QString& locale)
{
    return onQueue([&] {
        QMap<QString, QString> values;
        try {
            noteTitleStampsRead();
            SQLiteStatement row =
                m_db->prepare(QStringLiteral("SELECT key, value FROM label_overrides WHERE scope = ? AND locale = ?"));
            row.bindText(1, scope).bindText(2, locale);
            while (row.next()) {
                if (row.isNull(0) || row.isNull(1))
                    continue;
                values.insert(row.text(0), row.text(1));
            }
        } catch (const StorageError&) {
            values.clear();
        }
        return values;
    });
}

// Expects the caller to hold the transaction, since the table is empty between the delete and the
// inserts. The insert has no conflict clause, so a scope, locale and key listed twice violates the
// unique index that upsertRow relies on.
void SQLiteSnapshotRepository::writeAllLabelOverrides(const QList<LabelOverrideEntry>& entries, qint64 now)
{
    assertOnQueue();
    SQLiteStatement clear = m_db->prepare(QStringLiteral("DELETE FROM label_overrides"));
    stepExpectingDone(clear);

    SQLiteStatement insert = m_db->prepare(kInsertRow);
    for (const LabelOverrideEntry& entry : entries) {
        bindRow(insert, entry, now);
        stepExpectingDone(insert);
        // SQLite refuses new binds on a statement that has been stepped and not reset.
        insert.reset();
    }
    // One stamp also speaks for titles that were removed, which have no entry here to stamp.
    storeWriteStamp(write_stamps::kTitles);
}

}  // namespace quorvane
