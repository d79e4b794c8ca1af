#include "storage/MediaImportTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {

constexpr qsizetype kMaximumFileNameBytes = 255;
constexpr qsizetype kLongestDerivedSuffixBytes = 32;  // "_print_v" + 20 digits + ".jpg"
constexpr qsizetype kTemporarySuffixBytes = 7;        // ".XXXXXX" of a save file

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

void moveFile(const QString& from, const QString& to)
{
    // Both ends lie inside the media folder, so this is a rename; it never
    // replaces an existing file.
    if (!QFile::rename(from, to)) {
        throw FileSystemError(FileSystemError::Kind::fileSystem,
                              QStringLiteral("Unable to move %1 to %2").arg(from, to), from);
    }
}

void validate(const QList<OriginalMediaImportItem>& items)
{
    QSet<QString> seen;
    for (const OriginalMediaImportItem& item : items) {
        if (!isSafeMediaNameComponent(item.id)) {
            throw FileSystemError(FileSystemError::Kind::invalidName,
                                  QStringLiteral("Refused media identifier \"%1\"").arg(item.id));
        }
        // Every name the media folder makes from the identifier must fit the file
        // system: the longest is "<id>_print_v<version>.jpg", and an atomic write adds
        // a temporary suffix. Checked before anything is written.
        const qsizetype suffixBytes =
            std::max<qsizetype>(kLongestDerivedSuffixBytes, 6 + item.fileExtension.toUtf8().size())
            + kTemporarySuffixBytes;
        if (item.id.toUtf8().size() + suffixBytes > kMaximumFileNameBytes) {
            throw FileSystemError(FileSystemError::Kind::invalidName, QStringLiteral("File name too long"));
        }
        // A bare extension keeps the file findable as this artwork's original.
        if (!isSafeMediaNameComponent(item.fileExtension) || item.fileExtension.contains(QLatin1Char('.'))) {
            throw FileSystemError(FileSystemError::Kind::invalidName,
                                  QStringLiteral("Refused media file extension \"%1\"").arg(item.fileExtension));
        }
        // Two items of one artwork would back up each other's new file, and a
        // rollback could not restore the earlier state.
        if (seen.contains(item.id)) {
            throw FileSystemError(FileSystemError::Kind::invalidName,
                                  QStringLiteral("Media identifier \"%1\" is imported twice").arg(item.id));
        }
        seen.insert(item.id);
    }
}

// Writing is copying into the page cache.
constexpr qsizetype kStagingWriters = 4;

}  // namespace

OriginalMediaImportTransaction::OriginalMediaImportTransaction(const FilesMediaStore& mediaStore, QString rootURL)
    : m_mediaStore(mediaStore), m_rootURL(std::move(rootURL)), m_backupURL(m_rootURL + QStringLiteral("/backup"))
{
}

std::unique_ptr<OriginalMediaImportTransaction> OriginalMediaImportTransaction::stage(
    const QList<OriginalMediaImportItem>& items, const FilesMediaStore& mediaStore)
{
    if (items.isEmpty()) {
        return nullptr;
    }
    validate(items);

    const QString root = mediaStore.directory() + QStringLiteral("/.import-staging-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    std::unique_ptr<OriginalMediaImportTransaction> transaction(new OriginalMediaImportTransaction(mediaStore, root));
    const QString stagedFolder = root + QStringLiteral("/staged");
    try {
        QDir().mkpath(mediaStore.directory());  // made again when it was taken away by hand
        for (const QString& folder : {root, stagedFolder, transaction->m_backupURL}) {
            if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
                throw FileSystemError::ofSystemError(QStringLiteral("Unable to create folder"), folder, errno);
        }
        QList<StagedItem> staged;
        for (const OriginalMediaImportItem& item : items) {
            const QString name = item.id + QStringLiteral("_orig.") + item.fileExtension;
            staged.append(StagedItem{item.id, stagedFolder + QLatin1Char('/') + name,
                                     mediaStore.directory() + QLatin1Char('/') + name});
        }
        std::vector<std::exception_ptr> errors(size_t(items.size()));
        std::atomic<qsizetype> next{0};
        std::atomic<bool> failed{false};
        // Nothing waits for the disk here, nor starts it: the database transaction that stores
        // their records starts each file on its way as it reads it, and waits for them before
        // it commits. Started here, they would all stand before the transaction's first sync.
        // Until then a start after a crash removes what was placed.
        const auto write = [&] {
            for (qsizetype i = next++; i < items.size() && !failed; i = next++) {
                try {
                    const OriginalMediaImportItem& item = items[i];
                    writeNewFile(staged[i].stagedURL, item.read ? item.read() : item.data);
                } catch (...) {
                    errors[size_t(i)] = std::current_exception();
                    failed = true;
                }
            }
        };
        std::vector<std::thread> writers;
        for (qsizetype i = 1; i < std::min<qsizetype>(kStagingWriters, items.size()); ++i)
            writers.emplace_back(write);
        write();
        for (std::thread& writer : writers)
            writer.join();
        for (const std::exception_ptr& error : errors) {
            if (error)
                std::rethrow_exception(error);
        }
        transaction->m_items = staged;
    } catch (...) {
        removeFileSystemEntry(root);
        throw;
    }
    return transaction;
}

void OriginalMediaImportTransaction::commit()
{
    if (m_finished) {
        throw FileSystemError(FileSystemError::Kind::fileSystem,
                              QStringLiteral("The media import has already ended"), m_rootURL);
    }
    try {
        // One listing of the folder serves every item.
        QSet<QString> ids;
        for (const StagedItem& item : std::as_const(m_items))
            ids.insert(item.id);
        const QHash<QString, QStringList> displaced = m_mediaStore.originalFileURLs(ids);
        for (const StagedItem& item : std::as_const(m_items)) {
            // Until the database holds the record, a start after a crash removes what is placed.
            m_mediaStore.markPlacedOriginal(item.id);
            for (const QString& original : displaced.value(item.id)) {
                const QString backup = m_backupURL + QLatin1Char('/') + fileName(original);
                moveFile(original, backup);
                m_backups.append({backup, original});
            }
            moveFile(item.stagedURL, item.targetURL);
            struct stat placed {};
            ::lstat(QFile::encodeName(item.targetURL).constData(), &placed);
            m_committedTargetURLs.append(item.targetURL);
            m_committedTargetIdentities.append({quint64(placed.st_dev), quint64(placed.st_ino)});
        }
    } catch (...) {
        rollback();
        throw;
    }
}

void OriginalMediaImportTransaction::rollback() noexcept
{
    // Once rolled back or cleaned up, the lists no longer describe the folder: a
    // second pass would delete restored or imported originals.
    if (m_finished) {
        return;
    }
    m_finished = true;
    QSet<QString> overtaken;
    for (qsizetype i = m_committedTargetURLs.size() - 1; i >= 0; --i) {
        if (!removeIfPlacedHere(i))
            overtaken.insert(m_items[i].id);
    }
    for (auto it = m_backups.crbegin(); it != m_backups.crend(); ++it) {
        const QFileInfo backup(it->first);
        if (backup.exists() || backup.isSymLink()) {
            QFile::rename(it->first, it->second);
        }
    }
    removeFileSystemEntry(m_rootURL);
    // Files put in place of the import's have no record yet: the mark lets the next start
    // remove them unless a save has stored one by then.
    forgetPlacedOriginals(overtaken);
}

bool OriginalMediaImportTransaction::removeIfPlacedHere(qsizetype committed) const noexcept
{
    // Whatever the name holds is first taken aside, so that nothing placed there between a
    // look and a removal can be removed by mistake.
    const QByteArray target = QFile::encodeName(m_committedTargetURLs[committed]);
    const QByteArray root = QFile::encodeName(m_rootURL);
    const QByteArray aside = root + '/' + QFile::encodeName(fileName(m_committedTargetURLs[committed]));
    // The staging folder may be gone (everything was deleted meanwhile): it is made again.
    if (::rename(target.constData(), aside.constData()) != 0
        && (errno != ENOENT || ::mkdir(root.constData(), 0777) != 0
            || ::rename(target.constData(), aside.constData()) != 0))
        return false;
    struct stat taken {};
    const FileIdentity& placed = m_committedTargetIdentities[committed];
    if (::lstat(aside.constData(), &taken) == 0 && quint64(taken.st_dev) == placed.device
        && quint64(taken.st_ino) == placed.inode) {
        ::unlink(aside.constData());
        return true;
    }
    // Another's file goes back, unless a newer one has taken the name meanwhile, which
    // would have replaced it anyway.
    ::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    return false;
}

void OriginalMediaImportTransaction::cleanup() noexcept
{
    m_finished = true;
    removeFileSystemEntry(m_rootURL);
    forgetPlacedOriginals();
}

void OriginalMediaImportTransaction::forgetPlacedOriginals(const QSet<QString>& except) const noexcept
{
    for (const StagedItem& item : m_items) {
        if (!except.contains(item.id))
            m_mediaStore.forgetPlacedOriginal(item.id);
    }
}

}  // namespace quorvane
