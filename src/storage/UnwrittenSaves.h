#pragma once

#include "model/Project.h"
#include "model/SaveSection.h"
#include "platform/SerialQueue.h"
#include "storage/LabelOverrideEntry.h"
#include "storage/WriteStamps.h"

#include <QList>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace quorvane {

class SnapshotRepository;

// A change of which text asset a project's section links: a new asset, created with these
// values and linked, or an existing one linked.
struct KeptLink {
    QString assetId;
    bool creates = false;
    QString title;
    QString content;
    std::optional<QString> json;
    qint64 time = 0;
};

// A change the program could not write before it quit (another program held the
// database): a section with the project and snapshot it was to write, the text asset it
// was made in (when known) and the stamps of the shared values it carries (its text, its
// artwork rows), a change of the text a section links, or section titles; with the stamp of
// the change. A file of an earlier version has no stamps, or the rows it changed in place of
// the rows' stamps: its changes are written as they always were.
struct UnwrittenSave {
    std::optional<SaveSection> section;
    Project project;
    StudioSnapshot snapshot;
    std::optional<QString> textAssetId;
    // A link change of the section: written by itself, in its place in the list.
    std::optional<KeptLink> link;
    std::optional<ValueStamps> values;
    QList<LabelOverrideEntry> labels;
    std::optional<qint64> stamp;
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
// project deleted since is not brought back, and a stamped save goes only when it is newer
// than what the database holds for its section and text (an older one goes without a word).
// Throws the first write's error, with the saves not written still kept; a file that could
// not be removed once all are written stays, harmless. A file that cannot be decoded is set
// aside beside it, unread: returns where.
std::optional<QString> writeUnwrittenSaves(const QString& path, SnapshotRepository& repository);
// Moves the file beside, to its name with `suffix` (and a number when that is taken), where
// no start reads it; returns the new path. Throws FileSystemError when it cannot be moved.
QString setUnwrittenSavesAside(const QString& path, const QString& suffix);
// The suffixes of a file that could not be decoded, and of one whose saves a start could
// not write for a reason other than another program's lock.
inline const QString kUnreadableSuffix = QStringLiteral(".unreadable");
inline const QString kNotWrittenSuffix = QStringLiteral(".not-written");

// The file kept while the program runs, following a list of unwritten saves: each list
// given replaces the one before and is written on a queue of its own, off the interface
// thread and never behind the database; lists given while one is written go as the newest
// alone. What the file held before (an earlier run's, no start has written) stays first.
class UnwrittenSavesFile {
public:
    UnwrittenSavesFile() = default;
    UnwrittenSavesFile(const UnwrittenSavesFile&) = delete;
    UnwrittenSavesFile& operator=(const UnwrittenSavesFile&) = delete;

    // The saves the file at `path` keeps from now on, composed on the file's queue when
    // written (what is learnt meanwhile counts). Returns the list's number.
    qint64 keep(const QString& path, std::function<QList<UnwrittenSave>()> saves);
    // Blocks until the list numbered `number`, or a newer one, was written or failed.
    void waitUntilWritten(qint64 number);
    // Composes the newest list again, writes it and waits for it: what it reads has changed.
    void writeAgain();
    // Runs `removal` (of everything, the file with it) with no write of the file under way
    // and none starting; once it went through, no list given before is written.
    void removeWith(const std::function<void()>& removal);
    // The file's earlier part is read again at the next write: a quit made the list part of it.
    void forgetEarlier();
    // Why the last write failed; none when it went through.
    std::exception_ptr failure() const;
    // The file's queue: what runs on it comes after the writes asked for before.
    SerialQueue& queue() { return m_queue; }

private:
    // With the lock held: one more list to write.
    qint64 ask();
    void write();

    mutable std::mutex m_mutex;
    std::condition_variable m_written;
    // Held while the file is written, or removed with everything.
    std::mutex m_fileMutex;
    QString m_path;
    std::function<QList<UnwrittenSave>()> m_saves;
    std::optional<QList<UnwrittenSave>> m_earlier;
    qint64 m_given = 0;
    qint64 m_writtenUpTo = 0;
    bool m_queued = false;
    std::exception_ptr m_failure;
    // Declared last, so gone first: its writes drain while the rest is still there.
    SerialQueue m_queue{QStringLiteral("app.quorvane.unwritten-saves")};
};

}  // namespace quorvane
