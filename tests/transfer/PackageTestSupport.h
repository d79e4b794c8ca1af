#pragma once

// Builders of projects, images and raw ZIP archives for the package tests.

#include "model/Project.h"
#include "storage/LabelOverrideEntry.h"
#include "transfer/QuorvaneTransferService.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane::test {

// Real encoded images made with libvips: "jpeg", "png", "webp", "tiff".
QByteArray makeImage(const QString& type, int width, int height);

// One raw archive entry. A name ending in "/" is a directory.
struct ZipEntry {
    QString name;
    QByteArray data;
    bool compress = true;
    std::optional<quint32> unixMode;  // e.g. 0120777 for a symbolic link
};

// An archive of exactly these entries, in this order (no checks).
QByteArray makeZip(const QList<ZipEntry>& entries);
// Every entry of a trusted archive, in archive order.
QList<ZipEntry> unpackZip(const QByteArray& archive);

// Replaces (or adds) the entry's data; removes it when `data` is none.
void setEntry(QList<ZipEntry>& entries, const QString& name, const std::optional<QByteArray>& data);
QByteArray entryData(const QList<ZipEntry>& entries, const QString& name);

// A project and snapshot with every field set, and its images by artwork id.
struct SampleProject {
    Project project;
    StudioSnapshot snapshot;
    QList<LabelOverrideEntry> labelOverrides;
    QHash<QString, QByteArray> images;
    std::optional<Instant> lastExport;
    std::optional<Instant> lastImport;
    std::optional<BackupReminderDataFileV1> backupReminder;

    OriginalMediaSource source() const;
    QByteArray write(const QuorvaneTransferService& service = {}) const;
};

SampleProject fullSampleProject();

}  // namespace quorvane::test
