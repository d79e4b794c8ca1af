#pragma once

// Every accepted change carries a stamp that only grows, also from one run to the next, and
// every write stores the stamp of what it wrote beside it, in the same transaction: a kept
// change is written at a start only when it is newer than what the database holds for its
// section and text, as a database engine replays its log only past each page's last change.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvane {

// A stamp newer than every one handed out or noted before in this process.
qint64 nextWriteStamp();
// Stamps handed out from now on are newer than `seen`: one stored by an earlier run, or one
// read while this one runs, whichever program stored it and however far ahead its clock was
// (an edit made after a value was seen is newer than that value, as with a logical clock).
void noteWriteStamp(qint64 seen);

// The stamp the writes made on this thread store while it lives (none: each write takes a
// new one). The repository carries it over to its own queue.
class WriteStampScope {
public:
    explicit WriteStampScope(std::optional<qint64> stamp);
    ~WriteStampScope();
    WriteStampScope(const WriteStampScope&) = delete;
    WriteStampScope& operator=(const WriteStampScope&) = delete;

    static std::optional<qint64> current();

private:
    std::optional<qint64> m_previous;
};

// The stamp of each field of an artwork row, by the field's name (see artworkFieldNames).
using FieldStamps = QHash<QString, qint64>;

// The age of each shared value a write carries: each text by its section's raw name, each
// artwork row by its id, with the stamp of the edit that made the value (0: no newer than
// what is stored). A value is written only when its stamp is newer than the one stored for
// it, or nothing is stored for it; a text it does not name carries the write's own stamp, a
// row it does not name is written only when none is stored. Without them, every value a
// write carries is its own. An artwork row is weighed field by field: `artworkFields` gives
// the fields it carries with their ages (one it does not list is as stored); `artworks`, of
// an earlier version's kept file, gives one age to every field of the row.
struct ValueStamps {
    QHash<QString, qint64> texts;
    QHash<QString, qint64> artworks;
    QHash<QString, FieldStamps> artworkFields;
    // Filled by the write when given: each text asset it left as stored, a newer one that
    // another program or an earlier run stored being there, with the stamp stored for it.
    std::shared_ptr<QHash<QString, qint64>> keptStored;
    // Filled by the write when given: every other record (an artwork's field, which artworks a
    // project shows and in which order, a title), by its stamp's subject, that it left as
    // another program stored it over the edit it carried.
    std::shared_ptr<QSet<QString>> keptRecords;
};

// The value stamps of the writes made on this thread while it lives. The repository carries
// them over to its own queue.
class ValueStampsScope {
public:
    explicit ValueStampsScope(std::optional<ValueStamps> stamps);
    ~ValueStampsScope();
    ValueStampsScope(const ValueStampsScope&) = delete;
    ValueStampsScope& operator=(const ValueStampsScope&) = delete;

    static std::optional<ValueStamps> current();

private:
    std::optional<ValueStamps> m_previous;
};

// What a stamp is stored for: the record it guards, whichever projects point at it.
namespace write_stamps {
// A project's own part of a section (a text section: its link; artworks: which it shows).
QString section(const QString& projectId, const QString& rawSection);
// A text asset, whichever project it is linked to.
QString text(const QString& assetId);
// An artwork row, whichever project shows it: the age of all its fields; and one field of
// it, whose own age is the newer of the two.
QString artwork(const QString& artworkId);
QString artworkField(const QString& artworkId, const QString& field);
// One section title, and what the stamp of every title starts with.
QString title(const QString& scope, const QString& locale, const QString& key);
QString titlePrefix();
// Every section title, replaced at once (and, in a database of an earlier version, any title).
inline const QString kTitles = QStringLiteral("titles");
// Everything but the titles, erased by "Delete all data" up to its stamp.
inline const QString kWiped = QStringLiteral("wiped");
}  // namespace write_stamps

}  // namespace quorvane
