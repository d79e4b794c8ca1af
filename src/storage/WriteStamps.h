#pragma once

// Every accepted change carries a stamp that only grows, also from one run to the next, and
// every write stores the stamp of what it wrote beside it, in the same transaction: a kept
// change is written at a start only when it is newer than what the database holds for its
// section and text, as a database engine replays its log only past each page's last change.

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

// What a stamp is stored for.
namespace write_stamps {
// A section of a project (a text section: also its link).
QString section(const QString& projectId, const QString& rawSection);
// A text asset, whichever project it is linked to.
QString text(const QString& assetId);
// Every section title.
inline const QString kTitles = QStringLiteral("titles");
// Everything but the titles, erased by "Delete all data" up to its stamp.
inline const QString kWiped = QStringLiteral("wiped");
}  // namespace write_stamps

}  // namespace quorvane
