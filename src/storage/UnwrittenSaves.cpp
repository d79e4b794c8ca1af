#include "storage/UnwrittenSaves.h"

#include "model/Json.h"
#include "storage/FilesMediaStore.h"
#include "storage/SnapshotRepository.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

QByteArray encoded(const QList<UnwrittenSave>& saves)
{
    nlohmann::json list = nlohmann::json::array();
    for (const UnwrittenSave& save : saves) {
        list.push_back({{"section", toRaw(save.section).toStdString()},
                        {"project", toJson(save.project)},
                        {"snapshot", toJson(save.snapshot)}});
    }
    return QByteArray::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void store(const QString& path, const QList<UnwrittenSave>& saves)
{
    if (saves.isEmpty()) {
        if (!removeFileSystemEntry(path))
            throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("Unable to remove %1").arg(path), path);
        return;
    }
    writeFileAtomically(path, encoded(saves));
    syncToDisk(path);
}

}  // namespace

QString unwrittenSavesPath(const QString& mediaFolder)
{
    return mediaFolder + QStringLiteral("/.unwritten-saves.json");
}

void keepUnwrittenSaves(const QString& path, const QList<UnwrittenSave>& saves)
{
    if (saves.isEmpty())
        return;
    QList<UnwrittenSave> all;
    try {
        all = readUnwrittenSaves(path);
    } catch (const JsonDecodingError&) {
        // An unreadable file keeps its content beside the new one rather than losing it.
        QFile::rename(path, path + QStringLiteral(".unreadable"));
    }
    all.append(saves);
    store(path, all);
}

QList<UnwrittenSave> readUnwrittenSaves(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const std::optional<QByteArray> data = FilesMediaStore::readFileData(path);
    if (!data)
        throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("Unable to read %1").arg(path), path);
    const nlohmann::json list = parseJson(*data);
    if (!list.is_array())
        throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, {}, QStringLiteral("expected a list"));
    QList<UnwrittenSave> saves;
    for (const nlohmann::json& entry : list) {
        if (!entry.is_object() || !entry.contains("section") || !entry["section"].is_string())
            throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("section"), {});
        const std::optional<SaveSection> section =
            fromRaw<SaveSection>(QString::fromStdString(entry["section"].get<std::string>()));
        if (!section)
            throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("section"), {});
        saves.append({*section, fromJson<Project>(entry.value("project", nlohmann::json())),
                      fromJson<StudioSnapshot>(entry.value("snapshot", nlohmann::json()))});
    }
    return saves;
}

bool writeUnwrittenSaves(const QString& path, SnapshotRepository& repository)
{
    QList<UnwrittenSave> saves = readUnwrittenSaves(path);
    if (saves.isEmpty())
        return true;
    const qsizetype kept = saves.size();
    bool failed = false;
    while (!saves.isEmpty()) {
        const UnwrittenSave& save = saves.first();
        try {
            if (IncrementalSnapshotRepository* incremental = repository.incremental())
                incremental->saveSection(save.section, save.project, save.snapshot);
            else
                repository.save(save.project, save.snapshot);
        } catch (...) {
            failed = true;
            break;
        }
        saves.removeFirst();
    }
    if (saves.size() != kept)
        store(path, saves);
    return !failed;
}

}  // namespace quorvane
