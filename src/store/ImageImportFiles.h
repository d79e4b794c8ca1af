#pragma once

// The files of an imported image: the picked bytes as the artwork's source file
// ("<id>_orig.<ext>") and its web derivative ("<id>_web_v1.jpg"), both directly in the
// media folder. The image is decoded and derived before any file is written, and the
// files are first written under hidden staging names, so a failure (or a result that is
// no longer wanted) leaves the media folder as it was.

#include "rendering/ImageOptimizer.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

class FilesMediaStore;

struct StagedImageFiles {
    QString id;
    DerivedImageResult web;
    QString originalPath;  // final name of the source file
    QString webPath;       // final name of the web derivative
    QString stagedOriginalPath;
    QString stagedWebPath;

    bool operator==(const StagedImageFiles&) const = default;
};

// Any thread. Throws ImageDeriverException for bytes that are no decodable image (no
// file is written then) and FileSystemError when a file cannot be written.
StagedImageFiles stageImportedImageFiles(const QString& id, const QByteArray& data, const FilesMediaStore& media);
// Moves the staged files into place and removes other "<id>_orig.*" files, so exactly
// one source file remains. Throws FileSystemError (the staged files are removed). The new
// names last only once syncPlacedImageFiles has run after the renames: one sync of the folder
// serves every image placed before it.
void commitStagedImageFiles(const StagedImageFiles& staged, const FilesMediaStore& media);
// Syncs the media folder. Throws FileSystemError.
void syncPlacedImageFiles(const FilesMediaStore& media);
// Removes the files placed under their final names; best effort.
void removePlacedImageFiles(const StagedImageFiles& staged);
// Removes the staged files; best effort.
void discardStagedImageFiles(const StagedImageFiles& staged);

// Stage, commit and sync in one step; returns the derived web image and its file path.
std::pair<DerivedImageResult, QString> writeImportedImageFiles(const QString& id, const QByteArray& data,
                                                               const FilesMediaStore& media);

}  // namespace quorvane
