#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvane {

class PackageArchive;

// The images of a read package, by artwork id. Images of an archive stay in it and are
// read one by one when asked for, so a package never sits in memory whole; images given
// as bytes are held. Copies share the archive; any thread may read.
class PackageMedia {
public:
    PackageMedia() = default;
    PackageMedia(QHash<QString, QByteArray> held);  // NOLINT(google-explicit-constructor): a map is media

    // The image entry `entryName` of the archive's image folder, under `id`, with the MIME
    // type its check found.
    void insertArchived(const QString& id, std::shared_ptr<const PackageArchive> archive, const QString& entryName,
                        qint64 byteSize, qint64 maximumBytes, const QString& mimeType);
    void insert(const QString& id, const QByteArray& bytes);
    // `from`'s image `fromId` under `id`, unread.
    void insert(const QString& id, const PackageMedia& from, const QString& fromId);

    bool contains(const QString& id) const { return m_entries.contains(id); }
    QStringList keys() const { return m_entries.keys(); }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The image's size as the package declares it; -1 for no such image.
    qint64 byteSize(const QString& id) const;
    // The MIME type the reader's check found; empty when it did not check the image.
    QString mimeType(const QString& id) const;

    // The image's bytes; empty for no such image. Throws QuorvaneTransferException
    // (invalidPackage) when the archive no longer gives the bytes it gave when checked.
    QByteArray value(const QString& id) const;

    // Every image read: the same ids with the same bytes.
    bool operator==(const PackageMedia& other) const;
    bool operator==(const QHash<QString, QByteArray>& held) const { return *this == PackageMedia(held); }

private:
    struct Entry {
        QByteArray bytes;
        std::shared_ptr<const PackageArchive> archive;
        QString entryName;
        qint64 byteSize = 0;
        qint64 maximumBytes = 0;
        QString mimeType;
    };
    QHash<QString, Entry> m_entries;
};

}  // namespace quorvane
