#pragma once

#include "storage/FilesMediaStore.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace quorvane {

// One original image to import for an artwork.
struct OriginalMediaImportItem {
    QString id;             // the artwork id; names the file
    QByteArray data;        // written unchanged
    QString fileExtension;  // used unchanged, without a dot
    // When set, gives the bytes instead of `data`, asked for while the item is staged, so
    // that only the items being written are in memory. May throw; runs on a staging thread.
    std::function<QByteArray()> read = {};
};

// The file side of a package import, made all-or-nothing: the new originals are
// written to a private staging folder inside the media folder, swapped into place
// with every displaced original set aside, and the swap is undone on rollback.
// Steps run one after the other, never two at once.
class OriginalMediaImportTransaction {
public:
    struct StagedItem {
        QString id;
        QString stagedURL;
        QString targetURL;

        bool operator==(const StagedItem&) const = default;
    };

    // Writes every item into ".import-staging-<UUID>/staged", starting each on its way to
    // the disk without waiting for it: the transaction that stores the records waits for
    // the placed files before it commits. Null for an empty list (nothing is created). Throws FileSystemError: invalidName for an id or
    // extension that could leave the media folder or for an id given twice (checked
    // before anything is written); otherwise after removing the staging folder.
    static std::unique_ptr<OriginalMediaImportTransaction> stage(const QList<OriginalMediaImportItem>& items,
                                                                 const FilesMediaStore& mediaStore);

    // Moves each item's current originals into "backup", then the staged file into
    // place, each marked as placed before its record is stored (FilesMediaStore). On a
    // failed move it rolls back and throws FileSystemError.
    void commit();
    // Removes the committed targets and moves the backups back. A target that is no longer
    // the file this import placed (an image replaced meanwhile put its own there, or took it
    // away) stays, and so does its mark. Never fails; does nothing after an earlier
    // rollback or cleanup.
    void rollback() noexcept;
    // Once the records are stored: removes the staging folder with the backups and the
    // marks; a later rollback does nothing. Never fails.
    void cleanup() noexcept;

    const QString& rootURL() const { return m_rootURL; }
    const QString& backupURL() const { return m_backupURL; }
    const QList<StagedItem>& items() const { return m_items; }
    const QStringList& committedTargetURLs() const { return m_committedTargetURLs; }
    // (backup path, original path), in the order they were moved.
    const QList<QPair<QString, QString>>& backups() const { return m_backups; }

private:
    OriginalMediaImportTransaction(const FilesMediaStore& mediaStore, QString rootURL);
    void forgetPlacedOriginals(const QSet<QString>& except = {}) const noexcept;
    bool removeIfPlacedHere(qsizetype committed) const noexcept;

    // Device and inode of a placed file: a rename keeps them, a file put over it has others.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
    };

    FilesMediaStore m_mediaStore;
    QString m_rootURL;
    QString m_backupURL;
    QList<StagedItem> m_items;
    QStringList m_committedTargetURLs;
    QList<FileIdentity> m_committedTargetIdentities;  // one per committed target
    QList<QPair<QString, QString>> m_backups;
    bool m_finished = false;
};

}  // namespace quorvane
