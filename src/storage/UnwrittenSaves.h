#pragma once

#include "model/Project.h"
#include "model/SaveSection.h"

#include <QList>
#include <QString>

namespace quorvane {

class SnapshotRepository;

// A section save the program could not write before it quit (another program held the
// database): the section and the project and snapshot it was to write.
struct UnwrittenSave {
    SaveSection section = SaveSection::details;
    Project project;
    StudioSnapshot snapshot;
};

// ".unwritten-saves.json" in the media folder: goes with the data when the user deletes it.
QString unwrittenSavesPath(const QString& mediaFolder);

// Adds `saves` after those the file already keeps. Throws FileSystemError when it cannot
// be written.
void keepUnwrittenSaves(const QString& path, const QList<UnwrittenSave>& saves);
// What the file keeps, oldest first; empty without a file. Throws when it cannot be read
// or decoded.
QList<UnwrittenSave> readUnwrittenSaves(const QString& path);
// Writes the kept saves, oldest first, and removes the file once every one is stored.
// True when nothing remains kept; the saves that could not be written stay for the next start.
bool writeUnwrittenSaves(const QString& path, SnapshotRepository& repository);

}  // namespace quorvane
