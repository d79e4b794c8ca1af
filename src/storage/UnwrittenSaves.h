#pragma once

#include "model/Project.h"
#include "model/SaveSection.h"
#include "storage/LabelOverrideEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class SnapshotRepository;

// A change the program could not write before it quit (another program held the
// database): a section with the project and snapshot it was to write and the text asset it
// was made in (when known), or section titles.
struct UnwrittenSave {
    std::optional<SaveSection> section;
    Project project;
    StudioSnapshot snapshot;
    std::optional<QString> textAssetId;
    QList<LabelOverrideEntry> labels;
};

// ".unwritten-saves.json" in the media folder: goes with the data when the user deletes it.
QString unwrittenSavesPath(const QString& mediaFolder);

// What the file keeps, oldest first; one that cannot be decoded is set aside beside it and
// keeps nothing. Throws when it cannot be read or moved.
QList<UnwrittenSave> keptUnwrittenSaves(const QString& path);
// The file keeps `saves` and nothing else; it goes when there are none. Throws
// FileSystemError when it cannot be written or removed.
void replaceUnwrittenSaves(const QString& path, const QList<UnwrittenSave>& saves);
// What the file keeps, oldest first; empty without a file. Throws when it cannot be read
// or decoded.
QList<UnwrittenSave> readUnwrittenSaves(const QString& path);
// Writes the kept saves, oldest first, and removes the file once every one is stored; a
// project deleted since is not brought back. Throws the first write's error, with the saves
// not written still kept. A file that cannot be decoded is set aside beside it, unread:
// returns where.
std::optional<QString> writeUnwrittenSaves(const QString& path, SnapshotRepository& repository);
// Moves the file beside, to its name with `suffix` (and a number when that is taken), where
// no start reads it; returns the new path. Throws FileSystemError when it cannot be moved.
QString setUnwrittenSavesAside(const QString& path, const QString& suffix);
// The suffixes of a file that could not be decoded, and of one whose saves a start could
// not write for a reason other than another program's lock.
inline const QString kUnreadableSuffix = QStringLiteral(".unreadable");
inline const QString kNotWrittenSuffix = QStringLiteral(".not-written");

}  // namespace quorvane
