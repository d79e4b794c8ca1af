#pragma once

#include "model/Project.h"
#include "model/SaveSection.h"
#include "storage/LabelOverrideEntry.h"

#include <QList>
#include <QString>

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

// Adds `saves` after those the file already keeps. Throws FileSystemError when it cannot
// be written.
void keepUnwrittenSaves(const QString& path, const QList<UnwrittenSave>& saves);
// What the file keeps, oldest first; empty without a file. Throws when it cannot be read
// or decoded.
QList<UnwrittenSave> readUnwrittenSaves(const QString& path);
// Writes the kept saves, oldest first, and removes the file once every one is stored; a
// project deleted since is not brought back. Throws the first write's error, with the saves
// not written still kept. A file that cannot be decoded is set aside beside it, unread.
void writeUnwrittenSaves(const QString& path, SnapshotRepository& repository);

}  // namespace quorvane
