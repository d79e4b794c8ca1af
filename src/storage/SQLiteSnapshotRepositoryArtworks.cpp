#include "storage/SQLiteSnapshotRepository.h"

#include "storage/ArtworkColumns.h"
#include "storage/ArtworkFields.h"

#include "storage/FilesMediaStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvane {

namespace {

struct FileStat {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
};

std::optional<FileStat> statFile(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStat{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                    quint64(info.st_ino), quint64(info.st_dev)};
}

// Reads the whole file into `bytes`, whose memory serves file after file: a fresh buffer
// per image costs more in page faults than the read itself. False when it cannot be read.
bool readFileInto(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(bytes.data() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    bytes.resize(done);  // keeps the capacity
    // The file is read to be stored, and the commit waits for it: the disk starts on it
    // now, beside the rows, rather than all at once in that wait.
    ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

}  // namespace

bool SQLiteSnapshotRepository::isInsideMediaDirectory(const QString& path) const
{
    if (m_mediaDirectory.isEmpty() || path.isEmpty())
        return false;
    // Resolves "..", "." and symbolic links on both sides, so only a real file under the
    // folder passes, also when the folder is reached through a link.
    const QString folder = QFileInfo(m_mediaDirectory).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && !canonical.isEmpty() && canonical.startsWith(folder + QLatin1Char('/'));
}

QHash<QString, SQLiteSnapshotRepository::StoredMedia> SQLiteSnapshotRepository::storedMediaOfProject(
    const QString& projectId)
{
    // Which artworks of the project already hold image bytes, and in which row; the bytes
    // themselves are only read when they have to be copied into another row.
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT m.artworkId, m.id, length(m.blob)\n"
                                                       "FROM media m\n"
                                                       "INNER JOIN project_artworks pa ON pa.artworkId = m.artworkId\n"
                                                       "WHERE pa.projectId = ?"));
    row.bindText(1, projectId);
    QHash<QString, StoredMedia> stored;
    while (row.next()) {
        if (row.isNull(0) || row.isNull(1) || row.int64(2) <= 0)
            continue;
        stored.insert(row.text(0), StoredMedia{row.text(1), row.int64(2)});
    }
    return stored;
}

void SQLiteSnapshotRepository::saveArtworks(const QString& projectId, const QList<Artwork>& artworks, qint64 now)
{
    assertOnQueue();
    const QHash<QString, StoredMedia> stored = storedMediaOfProject(projectId);
    m_artworksWithOtherMediaRows.clear();
    {
        // One pass over the table instead of one per artwork: media has no artworkId index.
        SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT DISTINCT artworkId FROM media WHERE id <> artworkId"));
        while (row.next())
            m_artworksWithOtherMediaRows.insert(row.text(0));
    }

    // A field of a row another project shows is written only when the value this write carries
    // of it is newer than the stored one; which artworks the project shows is its own.
    SQLiteStatement exists = m_db->prepare(QStringLiteral("SELECT 1 FROM artworks WHERE id = ?"));
    const auto isStored = [&exists](const QString& id) {
        exists.reset();
        exists.bindText(1, id);
        return exists.next();
    };

    // Which artworks the project shows is as its newest write left it: an older write that
    // comes late (a refused edit retried after a removal went through) brings its field edits
    // of the stored rows, and takes no artwork back or out.
    const QString order = write_stamps::section(projectId, toRaw(SaveSection::artworks));
    const bool ordersArtworks = isNewerThanStored({order});
    if (!ordersArtworks && storedElsewhere({order}) && storedArtworkOrder(projectId) != artworkOrder(artworks))
        reportKeptOver(order);
    QStringList keeping;
    QSet<QString> seen;
    QByteArray fileBytes;
    for (qsizetype i = 0; i < artworks.size(); ++i) {
        const Artwork& artwork = artworks[i];
        bool writesImage = false;
        if (!isStored(artwork.id)) {
            if (!ordersArtworks)
                continue;
            insertArtworkRow(artwork, projectId);
            writesImage = true;
        } else if (const std::optional<FieldStamps> fields = artworkFieldStamps(artwork.id)) {
            writesImage = updateArtworkFields(artwork, *fields);
        } else if (!m_valueStamps && isNewerThanStored({write_stamps::artwork(artwork.id)})) {
            upsertArtworkRow(artwork, projectId);
            storeWriteStamp(write_stamps::artwork(artwork.id));
            writesImage = true;
        }
        if (ordersArtworks)
            upsertProjectArtwork(projectId, artwork.id, qint64(i));
        if (!seen.contains(artwork.id)) {
            seen.insert(artwork.id);
            keeping.append(artwork.id);
        }
        if (!writesImage)
            continue;

        if (!artwork.imagePath)
            continue;
        const QString& path = *artwork.imagePath;
        if (path.startsWith(kMediaScheme)) {
            const auto it = stored.constFind(artwork.id);
            if (it != stored.constEnd())
                writeMediaFromStored(artwork, *it, now);
            continue;
        }
        // Only files of the media folder are read; any other path counts as no image.
        if (isInsideMediaDirectory(path))
            writeMediaFromFile(artwork, QFileInfo(path).canonicalFilePath(), now, fileBytes);
    }

    if (ordersArtworks)
        pruneProjectArtworks(projectId, keeping);
}

void SQLiteSnapshotRepository::saveArtworkFields(const QList<Artwork>& artworks)
{
    onQueue([&] {
        inWriteTransaction([&] {
            SQLiteStatement exists = m_db->prepare(QStringLiteral("SELECT 1 FROM artworks WHERE id = ?"));
            for (const Artwork& artwork : artworks) {
                std::optional<FieldStamps> fields = artworkFieldStamps(artwork.id);
                exists.reset();
                exists.bindText(1, artwork.id);
                if (!fields || !exists.next())
                    continue;
                // The image's file goes with the project's own write of it.
                fields->remove(kArtworkImageField);
                updateArtworkFields(artwork, *fields);
            }
        });
    });
}

void SQLiteSnapshotRepository::writeMediaFromStored(const Artwork& artwork, const StoredMedia& stored, qint64 now)
{
    // The row may now hold bytes that did not come from the remembered file.
    m_pendingMedia.insert(artwork.id, FileFingerprint{});
    if (stored.mediaId == artwork.id) {
        // Rewriting a row with its own bytes changes nothing but its type and time.
        refreshMediaRow(artwork.id, artwork.mimeType, now);
        return;
    }
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT blob FROM media WHERE id = ? LIMIT 1"));
    row.bindText(1, stored.mediaId);
    if (!row.next())
        return;
    const QByteArray bytes = row.blob(0);
    if (bytes.isEmpty())
        return;
    upsertMedia(artwork.id, artwork.mimeType, bytes, now);
}

void SQLiteSnapshotRepository::writeMediaFromFile(const Artwork& artwork, const QString& path, qint64 now,
                                                  QByteArray& buffer)
{
    const std::optional<FileStat> info = statFile(path);
    if (!info)
        return;
    FileFingerprint fingerprint{path, info->size, info->modifiedNs, info->inode, info->device};

    // Size of the artwork's media row as stored now. Only the record header is read: columns
    // stored after the blob would make SQLite walk every overflow page of the image.
    std::optional<qint64> storedSize;
    {
        SQLiteStatement row =
            m_db->prepare(QStringLiteral("SELECT length(blob) FROM media WHERE id = ? AND artworkId = ? LIMIT 1"));
        row.bindText(1, artwork.id).bindText(2, artwork.id);
        if (row.next())
            storedSize = row.optionalInt64(0);
    }

    // Same file, unchanged since we stored it, and the row still holds what we wrote then.
    const auto pending = m_pendingMedia.constFind(artwork.id);
    const FileFingerprint* known = pending != m_pendingMedia.constEnd() ? &*pending : nullptr;
    if (!known) {
        const auto written = m_writtenMedia.constFind(artwork.id);
        if (written != m_writtenMedia.constEnd())
            known = &*written;
    }
    if (known && !known->path.isEmpty() && known->path == fingerprint.path && known->size == fingerprint.size &&
        known->modifiedNs == fingerprint.modifiedNs && known->inode == fingerprint.inode &&
        known->device == fingerprint.device && storedSize == fingerprint.size) {
        refreshMediaRow(artwork.id, artwork.mimeType, now);
        m_pendingMedia.insert(artwork.id, fingerprint);
        return;
    }

    if (!readFileInto(path, buffer))
        return;
    const QByteArray& data = buffer;

    // Not remembered (first save of this run): skip the write when the row already holds these bytes.
    bool same = false;
    if (storedSize == qint64(data.size()) && !data.isEmpty()) {
        SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT blob FROM media WHERE id = ? LIMIT 1"));
        row.bindText(1, artwork.id);
        same = row.next() && row.blob(0) == data;
    }
    if (same) {
        refreshMediaRow(artwork.id, artwork.mimeType, now);
    } else {
        upsertMedia(artwork.id, artwork.mimeType, data, now);
        if (!m_filesToSync)
            m_filesToSync = std::make_unique<FileSyncQueue>();
        m_filesToSync->add(path);
    }
    m_pendingMedia.insert(artwork.id, fingerprint);
}

void SQLiteSnapshotRepository::upsertMedia(const QString& artworkId, const QString& mimeType, const QByteArray& data,
                                           qint64 now)
{
    SQLiteStatement others = m_db->prepare(QStringLiteral("DELETE FROM media WHERE artworkId = ? AND id <> ?"));
    others.bindText(1, artworkId).bindText(2, artworkId);
    others.stepExpectingDone();

    SQLiteStatement row = m_db->prepare(QStringLiteral("INSERT INTO media(id, artworkId, mimeType, blob, byteSize, createdAt)\n"
                                                       "VALUES(?,?,?,?,?,?)\n"
                                                       "ON CONFLICT(id) DO UPDATE SET\n"
                                                       "  mimeType=excluded.mimeType,\n"
                                                       "  artworkId=excluded.artworkId,\n"
                                                       "  blob=excluded.blob,\n"
                                                       "  byteSize=excluded.byteSize,\n"
                                                       "  createdAt=excluded.createdAt"));
    row.bindText(1, artworkId)
        .bindText(2, artworkId)
        .bindText(3, mimeType)
        .bindBlobInPlace(4, data)  // an image's bytes are not copied once more
        .bindInt64(5, qint64(data.size()))
        .bindInt64(6, now);
    row.stepExpectingDone();
    m_mediaBytesWritten += data.size();
    m_unflushedMediaBytes += data.size();
    if (m_unflushedMediaBytes >= kWritebackBytes) {
        m_db->startWriteback();
        m_unflushedMediaBytes = 0;
    }
}

void SQLiteSnapshotRepository::refreshMediaRow(const QString& artworkId, const QString& mimeType, qint64 now)
{
    // The row already holds these bytes. Only a changed type rewrites it: any update of the
    // row makes SQLite read and rewrite the whole blob, so an unchanged row stays untouched.
    if (m_artworksWithOtherMediaRows.contains(artworkId)) {
        SQLiteStatement others = m_db->prepare(QStringLiteral("DELETE FROM media WHERE artworkId = ? AND id <> ?"));
        others.bindText(1, artworkId).bindText(2, artworkId);
        others.stepExpectingDone();
        m_artworksWithOtherMediaRows.remove(artworkId);
    }

    SQLiteStatement row = m_db->prepare(QStringLiteral(
        "UPDATE media SET mimeType = ?, artworkId = ?, byteSize = length(blob), createdAt = ?\n"
        "WHERE id = ? AND (mimeType IS NOT ? OR artworkId IS NOT ?)"));
    row.bindText(1, mimeType).bindText(2, artworkId).bindInt64(3, now).bindText(4, artworkId);
    row.bindText(5, mimeType).bindText(6, artworkId);
    row.stepExpectingDone();
}

void SQLiteSnapshotRepository::upsertArtworkRow(const Artwork& artwork, const QString& projectId)
{
    static const QString sql = [] {
        const QStringList columns = artworkColumnNames();
        QStringList updates;
        for (const QString& column : columns)
            updates.append(QStringLiteral("  %1=excluded.%1").arg(column));
        return QStringLiteral("INSERT INTO artworks(id, projectId, %1)\nVALUES(?,?%2)\nON CONFLICT(id) DO UPDATE SET\n%3")
            .arg(columns.join(QStringLiteral(", ")), QStringLiteral(",?").repeated(columns.size()),
                 updates.join(QStringLiteral(",\n")));
    }();
    SQLiteStatement row = m_db->prepare(sql);
    Artwork stored = artwork;
    stored.sortIndex = std::max<qint64>(stored.sortIndex, 0);
    row.bindText(1, artwork.id).bindText(2, projectId);
    bindArtworkColumns(row, 3, stored);
    row.stepExpectingDone();
}

void SQLiteSnapshotRepository::insertArtworkRow(const Artwork& artwork, const QString& projectId)
{
    upsertArtworkRow(artwork, projectId);
    const std::optional<FieldStamps> fields = artworkFieldStamps(artwork.id);
    if (!fields || fields->isEmpty()) {
        storeWriteStamp(write_stamps::artwork(artwork.id));
        return;
    }
    // The row's age is its oldest field's; a newer field keeps its own.
    storeWriteStamp(write_stamps::artwork(artwork.id), *std::min_element(fields->cbegin(), fields->cend()));
    for (auto it = fields->cbegin(); it != fields->cend(); ++it)
        storeWriteStamp(write_stamps::artworkField(artwork.id, it.key()), it.value());
}

bool SQLiteSnapshotRepository::updateArtworkFields(const Artwork& artwork, const FieldStamps& fields)
{
    QStringList newer;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QStringList subjects{write_stamps::artwork(artwork.id), write_stamps::artworkField(artwork.id, it.key())};
        if (isNewerThanStored(subjects, it.value()))
            newer.append(it.key());
        else if (it.value() > 0 && storedElsewhere(subjects))
            reportKeptOver(subjects.last());
    }
    QStringList columns;
    forEachArtworkColumn([&](const char* column, const auto&) {
        if (newer.contains(QLatin1String(column)))
            columns.append(QStringLiteral("%1=?").arg(QLatin1String(column)));
    }, artwork);
    if (!columns.isEmpty()) {
        SQLiteStatement row =
            m_db->prepare(QStringLiteral("UPDATE artworks SET %1 WHERE id = ?").arg(columns.join(QStringLiteral(", "))));
        int index = 1;
        forEachArtworkColumn([&](const char* column, const auto& value) {
            if (newer.contains(QLatin1String(column)))
                artwork_columns::bind(row, index++, value);
        }, artwork);
        row.bindText(index, artwork.id);
        row.stepExpectingDone();
    }
    for (const QString& field : std::as_const(newer))
        storeWriteStamp(write_stamps::artworkField(artwork.id, field), fields.value(field));
    return newer.contains(kArtworkImageField);
}

QStringList SQLiteSnapshotRepository::storedArtworkOrder(const QString& projectId)
{
    SQLiteStatement row = m_db->prepare(
        QStringLiteral("SELECT artworkId FROM project_artworks WHERE projectId = ? ORDER BY sortIndex, artworkId"));
    row.bindText(1, projectId);
    QStringList ids;
    while (row.next())
        ids.append(row.text(0));
    return ids;
}

QStringList SQLiteSnapshotRepository::artworkOrder(const QList<Artwork>& artworks)
{
    QStringList ids;
    for (const Artwork& artwork : artworks) {
        if (!ids.contains(artwork.id))
            ids.append(artwork.id);
    }
    return ids;
}

void SQLiteSnapshotRepository::upsertProjectArtwork(const QString& projectId, const QString& artworkId,
                                                    qint64 sortIndex)
{
    SQLiteStatement row = m_db->prepare(QStringLiteral("INSERT INTO project_artworks(projectId, artworkId, sortIndex)\n"
                                                       "VALUES(?,?,?)\n"
                                                       "ON CONFLICT(projectId, artworkId) DO UPDATE SET sortIndex=excluded.sortIndex"));
    row.bindText(1, projectId).bindText(2, artworkId).bindInt64(3, std::max<qint64>(sortIndex, 0));
    row.stepExpectingDone();
}

void SQLiteSnapshotRepository::pruneProjectArtworks(const QString& projectId, const QStringList& keeping)
{
    if (keeping.isEmpty()) {
        SQLiteStatement row = m_db->prepare(QStringLiteral("DELETE FROM project_artworks WHERE projectId = ?"));
        row.bindText(1, projectId);
        row.stepExpectingDone();
        return;
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), keeping.size());
    SQLiteStatement row = m_db->prepare(QStringLiteral("DELETE FROM project_artworks WHERE projectId = ? AND artworkId NOT IN (") +
                                        marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    row.bindText(1, projectId);
    for (qsizetype i = 0; i < keeping.size(); ++i)
        row.bindText(int(i) + 2, keeping[i]);
    row.stepExpectingDone();
}

std::optional<QByteArray> SQLiteSnapshotRepository::mediaBlobBody(const QString& artworkId)
{
    assertOnQueue();
    SQLiteStatement row = m_db->prepare(QStringLiteral("SELECT blob FROM media WHERE artworkId = ? LIMIT 1"));
    row.bindText(1, artworkId);
    if (!row.next())
        return std::nullopt;
    QByteArray bytes = row.blob(0);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

}  // namespace quorvane
