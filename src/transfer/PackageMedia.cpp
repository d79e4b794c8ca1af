/*
 * Keeps images by id in two forms: bytes held in memory, or a reference to an archive entry that
 * is read again on each request. A null archive pointer tells the two apart. Each archived entry
 * shares ownership of its archive, so images stay readable after the importer has returned.
 */
#include "transfer/PackageMedia.h"

#include "transfer/PackageArchive.h"
#include "transfer/PackageFormat.h"

namespace quorvane {

PackageMedia::PackageMedia(QHash<QString, QByteArray> held)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        insert(it.key(), it.value());
}

void PackageMedia::insertArchived(const QString& id, std::shared_ptr<const PackageArchive> archive,
                                  const QString& entryName, qint64 byteSize, qint64 maximumBytes,
                                  const QString& mimeType)
{
    m_entries.insert(id, Entry{QByteArray(), std::move(archive), entryName, byteSize, maximumBytes, mimeType});
}

void PackageMedia::insert(const QString& id, const QByteArray& bytes)
{
    m_entries.insert(id, Entry{bytes, nullptr, QString(), bytes.size(), 0, QString()});
}

// Copies the entry, not the image. An unknown `fromId` leaves whatever is stored under `id` as it
// was.
void PackageMedia::insert(const QString& id, const PackageMedia& from, const QString& fromId)
{
    const auto found = from.m_entries.constFind(fromId);
    if (found != from.m_entries.constEnd())
        m_entries.insert(id, *found);
}

qint64 PackageMedia::byteSize(const QString& id) const
{
    const auto found = m_entries.constFind(id);
    return found == m_entries.constEnd() ? -1 : found->byteSize;
}

QString PackageMedia::mimeType(const QString& id) const
{
    // An unknown id yields a default Entry, so its type is empty, as it is for held bytes.
    return m_entries.value(id).mimeType;
}

QByteArray PackageMedia::value(const QString& id) const
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd())
        return QByteArray();
    if (!found->archive)
        return found->bytes;
    namespace names = package_names;
    const PackageArchive& archive = *found->archive;
    const PackageArchive::Node* folder =
        PackageArchive::child(PackageArchive::child(&archive.root(), names::media), names::original);
    QByteArray bytes;
    // The size must still equal the one recorded at insertion.
    if (archive.readShared(PackageArchive::child(folder, found->entryName), found->maximumBytes, bytes)
            != PackageArchive::ReadStatus::ok
        || bytes.size() != found->byteSize)
        throw QuorvaneTransferException(QuorvaneTransferError::invalidPackage);
    return bytes;
}

bool PackageMedia::operator==(const PackageMedia& other) const
{
    // With equal counts, finding each of these ids in `other` proves the id sets equal; no reverse
    // pass is needed.
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // contains() is needed because value() gives empty bytes for a missing id and for an empty
        // image alike.
        if (!other.contains(it.key()) || value(it.key()) != other.value(it.key()))
            return false;
    }
    return true;
}

}  // namespace quorvane
