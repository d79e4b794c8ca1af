#pragma once

#include "storage/StorageError.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvane {

// A failure of the file system (folder creation, write, move, copy, read), or a
// name that was refused because it could leave the media folder. Domain "FileSystem",
// code 1 for a file-system failure, 2 for a refused name.
class FileSystemError : public StorageError {
public:
    enum class Kind { fileSystem = 1, invalidName = 2 };

    FileSystemError(Kind kind, const QString& description, QString path = {});
    // The system's refusal (`error`, an errno value) of `action` ("Unable to write") on
    // `path`, with the cause it names for a person (a full disk, a folder not writable).
    static FileSystemError ofSystemError(const QString& action, const QString& path, int error);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

// True when `name` can be one part of a media file name: not empty, no "/", "\" or
// NUL, and not "." or "..", so that joined to a folder it stays directly inside it.
bool isSafeMediaNameComponent(const QString& name);

// The media folder: originals, derivatives and PDF thumbnails of artworks and
// documents. Stateless; every call is a direct file-system call, safe from any thread.
class FilesMediaStore {
public:
    // "Quorvane/media" in the application-support folder; throws FileSystemError.
    FilesMediaStore();
    // The given folder, created with its thumbnail folders when missing; existing
    // content stays. Throws FileSystemError.
    explicit FilesMediaStore(const QString& directory);

    static QString defaultDirectory();

    // Absolute paths, without a trailing separator.
    const QString& directory() const { return m_directory; }
    const QString& pdfThumbDirectory() const { return m_pdfThumbDirectory; }

    // directory + id + "_print_v" + version + ".jpg". Touches no file; throws
    // FileSystemError(invalidName) for an id that could leave the folder.
    QString printDerivativeURL(const QString& id, qint64 version) const;
    // Best effort; a refused id removes nothing.
    void removePrintDerivative(const QString& id, qint64 version) const;

    // Files directly in the folder named id + "_orig." + a bare extension (no further
    // "."), in listing order. Empty when none, the folder cannot be listed, or the id
    // is refused.
    QStringList originalFileURL(const QString& id) const;
    // originalFileURL of each of the ids, from one listing of the folder.
    QHash<QString, QStringList> originalFileURLs(const QSet<QString>& ids) const;

    // The ".webp" thumbnail when it exists, else the ".jpg" path whether it exists or
    // not; empty for a refused id.
    QString pdfThumbnailPath(const QString& id) const;
    // Atomic write of id + "_pdfthumb_v1." + ("webp" | "jpg"); removes the other
    // extension's file. Returns the written path; throws FileSystemError.
    QString writePdfThumbnail(const QString& id, const QByteArray& data, const QString& fileExtension) const;
    void removePdfThumbnail(const QString& id) const;

    // Removes every entry of the folder (failures skipped), then recreates the
    // thumbnail folders. Never fails. The mark of markRemovingAll goes last.
    void removeAll() const;

    // "Delete all data" marks the folder before the records go, so that a start after a kill
    // between the two finishes the removal: finishRemovingAll removes everything when
    // `recordsGone` says the database holds nothing any more, and else only the mark (the
    // wipe never reached the database). A check that cannot run keeps the mark for the next
    // start. markRemovingAll makes the folder again when it is gone and throws
    // FileSystemError when it cannot; the others are best effort.
    void markRemovingAll() const;
    void forgetRemovingAll() const;
    void finishRemovingAll(const std::function<bool()>& recordsGone) const;

    // Creates the thumbnail folder when missing and then prints the one diagnostic
    // line. Throws FileSystemError.
    void ensurePdfThumbDirectory() const;

    // Whole content of a file, or none when it cannot be opened or read.
    static std::optional<QByteArray> readFileData(const QString& path);

    // Identifies the artwork's current original (path, inode, size, modification time);
    // empty when there is none. Work derived from an original compares it before and after
    // to notice that the image was replaced meanwhile.
    QString originalFileStamp(const QString& id) const;

    // Images an import has placed in the folder before their artwork record reached the
    // database: marked before the files move in, forgotten once the record is saved, so a
    // start after a crash can tell such files from those of stored (or deleted) artworks.
    // Marking throws FileSystemError when the mark cannot be made (or the id is refused):
    // the caller then places nothing.
    void markPlacedOriginal(const QString& id) const;
    void forgetPlacedOriginal(const QString& id) const;
    QStringList placedOriginalIDs() const;

    // After a crash: removes hidden staging files of image imports, the staging folders of
    // package imports, the temporary files of writes cut short, and the files of every marked
    // id for which `isStored` says no record exists, unless `isKept` says that changes kept
    // for a later write name it: those stay with their mark. Best effort.
    void removeImportLeftovers(const std::function<bool(const QString& id)>& isStored,
                               const std::function<bool(const QString& id)>& isKept = {}) const;

private:
    void createLayout() const;
    QString pdfThumbFilePath(const QString& id, const QString& extension) const;

    QString m_directory;
    QString m_pdfThumbDirectory;
};

// Writes `data` to `path` atomically: a temporary file beside it, written, flushed and synced
// to the disk, then moved into place, and the folder synced so that the new name outlives a
// power cut. A failure up to the move leaves what was at `path` and throws FileSystemError
// with the cause (a full disk, a file too large, a folder that cannot be written); a folder
// that cannot be synced throws with the new file in place.
void writeFileAtomically(const QString& path, const QByteArray& data);
// Writes `data` to a new file at `path`; a file already there is refused, and a failure
// leaves nothing there. Without `synced` it does not wait for the disk (see syncToDisk);
// with it the bytes are on the disk when it returns, but not the name: a staging file that
// is renamed into place is made lasting by one sync of its folder after the renames.
// Throws FileSystemError with the cause.
void writeNewFile(const QString& path, const QByteArray& data, bool synced = false);
// Waits until the file or folder at `path` is on disk, and nothing else: other programs'
// writes to the same disk are not waited for. Throws FileSystemError.
void syncToDisk(const QString& path);

// Syncs files to the disk (see syncToDisk) on a thread of its own, in the order they are
// added, while the caller goes on; `finish` waits for them and their folders. A file gone
// by the time its turn comes is passed over. Dropping the queue stops it without waiting
// for the rest. Used from one thread.
class FileSyncQueue {
public:
    FileSyncQueue();
    ~FileSyncQueue();
    FileSyncQueue(const FileSyncQueue&) = delete;
    FileSyncQueue& operator=(const FileSyncQueue&) = delete;

    void add(const QString& path);
    // Throws FileSystemError for the first file or folder that could not be synced.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Removes a file, or a folder with its content, without following symbolic links.
// True when nothing is left at the path.
bool removeFileSystemEntry(const QString& path);

}  // namespace quorvane
