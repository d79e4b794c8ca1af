#pragma once

// The single-file container of a package: a ZIP archive whose entry names keep the
// package tree's names and nesting ("data/project.json"). JSON entries are deflated,
// images stored as they are. Entries are looked up in memory only; no name ever
// becomes a file-system path.

#include "transfer/QuorvaneTransferService.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct zip;
struct zip_source;

namespace quorvane {

// Builds an archive in memory, or in a file. Entries appear in the order they are added.
class PackageArchiveWriter {
public:
    PackageArchiveWriter();
    // Writes to the file at `filePath` instead: through a temporary file beside it that
    // replaces it only when the whole archive was written (finishFile()).
    explicit PackageArchiveWriter(const QString& filePath);
    ~PackageArchiveWriter();
    PackageArchiveWriter(const PackageArchiveWriter&) = delete;
    PackageArchiveWriter& operator=(const PackageArchiveWriter&) = delete;

    // "data" becomes the directory entry "data/". False when the archive refuses it.
    bool addDirectory(const QString& path);
    // The bytes are shared, not copied, until finish().
    bool addFile(const QString& path, const QByteArray& contents, bool compress);

    // An entry whose bytes are asked for only while the archive is written, and let go
    // right after, so that one such entry at a time is in memory. Writing fails when
    // `read` then gives nothing or other than `size` bytes.
    bool addFile(const QString& path, std::function<std::optional<QByteArray>()> read, qint64 size, bool compress);

    // The archive's bytes; none when writing failed. The writer is spent afterwards.
    std::optional<QByteArray> finish();
    // A writer made for a file: true when the file was written. Spent afterwards. Reports
    // the fraction written to `progress` and stops, leaving the file as it was, as soon as
    // `isCancelled` says so (either may be empty).
    bool finishFile(const std::function<void(double)>& progress = {}, const std::function<bool()>& isCancelled = {});

private:
    bool addSource(const QString& path, zip_source* source, bool compress);

    struct State;
    std::unique_ptr<State> m_state;
};

// A read-only view of an archive held in a buffer, or in a file.
class PackageArchive {
    struct ZipCloser {
        void operator()(zip* archive) const;
    };

public:
    struct Node {
        QString name;
        bool isDirectory = false;
        qint64 index = -1;         // archive entry of a file; -1 for a directory
        quint64 declaredSize = 0;  // uncompressed size the archive declares
        std::vector<std::unique_ptr<Node>> children;  // in archive order
        QHash<QString, Node*> childByName;
    };

    enum class ReadStatus { ok, unreadable, tooLarge };

    // Opens the archive. Throws QuorvaneTransferException: invalidPackage for bytes
    // that are no archive or hold an entry that is refused (a name with "..", ".", an
    // empty part, a leading "/", a backslash or a NUL; a duplicate; a symbolic link or
    // other special file; an encrypted entry or one of another compression than store
    // or deflate); packageTooLarge when the entries' declared sizes add up to more than
    // `maximumTotalBytes`.
    PackageArchive(const QByteArray& bytes, qint64 maximumTotalBytes);
    // The same for the archive file at `filePath`, read where it lies (a file that cannot
    // be opened is invalidPackage). The file must stay as it is while the archive is used.
    PackageArchive(const QString& filePath, qint64 maximumTotalBytes);
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    const Node& root() const { return m_root; }

    // The child of a directory with exactly this name; none for a file or no match.
    static const Node* child(const Node* directory, const QString& name);

    // A file's contents. tooLarge when its declared size passes `limit` (nothing is
    // inflated then); unreadable for no node, a directory, a damaged entry or one whose
    // inflated size differs from the declared one. Never inflates more than the
    // declared size plus one byte.
    ReadStatus read(const Node* file, qint64 limit, QByteArray& contents) const;

    // A handle of its own on the same archive, so that another thread can read files
    // while this one does (a libzip handle serves one thread at a time). The archive
    // must outlive it. Reads as read() does.
    class Reader {
    public:
        ReadStatus read(const Node* file, qint64 limit, QByteArray& contents) const;

    private:
        friend class PackageArchive;
        std::unique_ptr<zip, ZipCloser> m_zip;
    };
    // Throws QuorvaneTransferException invalidPackage when no handle can be opened.
    Reader reader() const;
    // Reads as read() does, from any thread, on a handle kept for the next call: opening a
    // handle parses the whole directory again, which a read per entry would do per entry.
    // unreadable also when no handle can be opened.
    ReadStatus readShared(const Node* file, qint64 limit, QByteArray& contents) const;

    // Archives with more entries are refused.
    static constexpr qint64 maximumEntryCount = 65535;

private:
    void open(const std::function<QByteArray(quint64 offset)>& from, quint64 size, qint64 maximumTotalBytes);
    zip* openZip(int flags) const;
    void insert(const QString& name, bool isDirectory, qint64 index, quint64 size);

    std::unique_ptr<zip, ZipCloser> m_zip;
    QByteArray m_bytes;
    QString m_filePath;
    Node m_root;
    mutable std::mutex m_idleHandlesLock;
    mutable std::vector<std::unique_ptr<zip, ZipCloser>> m_idleHandles;  // of readShared()
};

}  // namespace quorvane
