#pragma once

// Every accepted change carries a stamp that only grows, also from one run to the next, and
// every write stores the stamp of what it wrote beside it, in the same transaction: a kept
// change is written at a start only when it is newer than what the database holds for its
// section and text, as a database engine replays its log only past each page's last change.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// A stamp newer than every one handed out or noted before in this process.
qint64 nextWriteStamp();
// Stamps handed out from now on are newer than `seen` (one stored by an earlier run).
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

// The artwork rows the writes made on this thread change while it lives (none: every row
// they carry). What a project shows of an artwork it did not change may be older than the
// row another project wrote since. The repository carries it over to its own queue.
class ArtworkRowsScope {
public:
    explicit ArtworkRowsScope(std::optional<QSet<QString>> ids);
    ~ArtworkRowsScope();
    ArtworkRowsScope(const ArtworkRowsScope&) = delete;
    ArtworkRowsScope& operator=(const ArtworkRowsScope&) = delete;

    static std::optional<QSet<QString>> current();

private:
    std::optional<QSet<QString>> m_previous;
};

// What a stamp is stored for: the record it guards, whichever projects point at it.
namespace write_stamps {
// A project's own part of a section (a text section: its link; artworks: which it shows).
QString section(const QString& projectId, const QString& rawSection);
// A text asset, whichever project it is linked to.
QString text(const QString& assetId);
// An artwork row, whichever project shows it.
QString artwork(const QString& artworkId);
// One section title, and what the stamp of every title starts with.
QString title(const QString& scope, const QString& locale, const QString& key);
QString titlePrefix();
// Every section title, replaced at once (and, in a database of an earlier version, any title).
inline const QString kTitles = QStringLiteral("titles");
// Everything but the titles, erased by "Delete all data" up to its stamp.
inline const QString kWiped = QStringLiteral("wiped");
}  // namespace write_stamps

}  // namespace quorvane
