/*
 * Keeps changes that are not yet in the database in a JSON file, and writes them into the database
 * later. While the program runs, UnwrittenSavesFile numbers each request, and a job on its queue
 * writes the saves found in the file earlier followed by the caller's current list; a caller can
 * wait for its number. writeUnwrittenSaves goes through the file in order, weighs section saves by
 * their write stamps against what the database stores, and leaves in the file the saves from the
 * first failure on. A file that cannot be decoded is moved aside under another name.
 */
#include "storage/UnwrittenSaves.h"

#include "model/Json.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/SnapshotRepository.h"
#include "storage/TextAssetStore.h"
#include "storage/WriteStamps.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// Entries have two shapes: label titles, with "labels" and no "section", and section saves.
// readUnwrittenSaves tells them apart by these keys, so the two functions must change together. An
// unset stamp, text id or link is left out, because the reader refuses a null in its place.
QByteArray encoded(const QList<UnwrittenSave>& saves)
{
    nlohmann::json list = nlohmann::json::array();
    for (const UnwrittenSave& save : saves) {
        if (!save.section) {
            nlohmann::json titles{{"labels", toJson(save.labels)}};
            if (save.stamp)
                titles["stamp"] = *save.stamp;
            list.push_back(std::move(titles));
            continue;
        }
        nlohmann::json entry{{"section", toRaw(*save.section).toStdString()},
                             {"project", toJson(save.project)},
                             {"snapshot", toJson(save.snapshot)}};
        if (save.textAssetId)
            entry["textAssetId"] = save.textAssetId->toStdString();
        if (save.link) {
            nlohmann::json link{{"assetId", save.link->assetId.toStdString()},
                                {"creates", save.link->creates},
                                {"title", save.link->title.toStdString()},
                                {"content", save.link->content.toStdString()},
                                {"time", save.link->time}};
            if (save.link->json)
                link["json"] = save.link->json->toStdString();
            entry["link"] = std::move(link);
        }
        if (save.values) {
            const QString raw = toRaw(*save.section);
            if (save.values->texts.contains(raw))
                entry["textStamp"] = save.values->texts.value(raw);
            // Both maps are written even when empty, so that values which were set are set again
            // after reading; writeUnwrittenSaves looks at that before it saves artwork fields.
            if (*save.section == SaveSection::artworks) {
                nlohmann::json rows = nlohmann::json::object();
                for (auto it = save.values->artworks.cbegin(); it != save.values->artworks.cend(); ++it)
                    rows[it.key().toStdString()] = it.value();
                entry["artworkStamps"] = std::move(rows);
                nlohmann::json fields = nlohmann::json::object();
                for (auto it = save.values->artworkFields.cbegin(); it != save.values->artworkFields.cend(); ++it) {
                    nlohmann::json row = nlohmann::json::object();
                    for (auto field = it->cbegin(); field != it->cend(); ++field)
                        row[field.key().toStdString()] = field.value();
                    fields[it.key().toStdString()] = std::move(row);
                }
                entry["artworkFieldStamps"] = std::move(fields);
            }
        }
        if (save.stamp)
            entry["stamp"] = *save.stamp;
        list.push_back(std::move(entry));
    }
    // By default dump throws on text that is not valid UTF-8. With replace the bad bytes become
    // U+FFFD, and one bad string does not stop the whole list from being kept.
    return QByteArray::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void syncFolderOf(const QString& path)
{
    // A rename or a removal changes the folder, not the file, and can be lost in a power cut until
    // the folder is synced.
    syncToDisk(QFileInfo(path).absolutePath());
}

void store(const QString& path, const QList<UnwrittenSave>& saves)
{
    // No saves means no file: an empty list removes it, and a removal that fails is an error like
    // a failed write.
    if (!saves.isEmpty()) {
        writeFileAtomically(path, encoded(saves));  // synced, renamed, and its folder synced
        return;
    }
    if (!removeFileSystemEntry(path))
        throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("Unable to remove %1").arg(path), path);
    syncFolderOf(path);
}

}  // namespace

QString unwrittenSavesPath(const QString& mediaFolder)
{
    return mediaFolder + QStringLiteral("/.unwritten-saves.json");
}

QString setUnwrittenSavesAside(const QString& path, const QString& suffix)
{
    QString aside = path + suffix;
    // exists() follows links and answers no for a link whose target is gone, hence the second
    // question. With the suffix ".bad" the names tried end in ".bad", ".bad-2", ".bad-3" and so
    // on, so an earlier file set aside is kept.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + suffix + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, aside))
        throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("Unable to move %1").arg(path), path);
    syncFolderOf(path);
    return aside;
}

// Only a decoding error sets the file aside and counts as an empty list. A file that exists but
// cannot be read throws instead, since taking it for empty would let the next write replace saves
// that may still be good.
QList<UnwrittenSave> keptUnwrittenSaves(const QString& path)
{
    try {
        return readUnwrittenSaves(path);
    } catch (const JsonDecodingError&) {
        setUnwrittenSavesAside(path, kUnreadableSuffix);
        return {};
    }
}

void replaceUnwrittenSaves(const QString& path, const QList<UnwrittenSave>& saves)
{
    // With nothing to keep and no file there is nothing to remove or sync.
    if (saves.isEmpty() && !QFileInfo::exists(path))
        return;
    store(path, saves);
}

// A missing file is an empty list, an unreadable one a FileSystemError. A malformed entry throws
// JsonDecodingError for the whole file rather than being skipped: callers then move the file aside
// complete, where skipping would lose the entry at the next rewrite.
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
    // No stamp is valid and stays apart from a stamp of 0 until the save is written; a stamp of
    // another type, such as 5.0 or a string, is refused.
    const auto stampOf = [](const nlohmann::json& entry) -> std::optional<qint64> {
        if (!entry.contains("stamp"))
            return std::nullopt;
        if (!entry["stamp"].is_number_integer())
            throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("stamp"), {});
        return entry["stamp"].get<qint64>();
    };
    for (const nlohmann::json& entry : list) {
        if (entry.is_object() && entry.contains("labels") && !entry.contains("section")) {
            UnwrittenSave titles;
            titles.labels = fromJson<QList<LabelOverrideEntry>>(entry["labels"]);
            titles.stamp = stampOf(entry);
            saves.append(titles);
            continue;
        }
        if (!entry.is_object() || !entry.contains("section") || !entry["section"].is_string())
            throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("section"), {});
        UnwrittenSave save;
        save.section = fromRaw<SaveSection>(QString::fromStdString(entry["section"].get<std::string>()));
        // A section name this program does not know refuses the file as well, so the save is not
        // silently dropped.
        if (!save.section)
            throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("section"), {});
        // A missing project or snapshot reaches fromJson as null, which leaves the decision to the
        // decoder of that type.
        save.project = fromJson<Project>(entry.value("project", nlohmann::json()));
        save.snapshot = fromJson<StudioSnapshot>(entry.value("snapshot", nlohmann::json()));
        if (entry.contains("textAssetId")) {
            if (!entry["textAssetId"].is_string())
                throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("textAssetId"), {});
            save.textAssetId = QString::fromStdString(entry["textAssetId"].get<std::string>());
        }
        if (entry.contains("link")) {
            const nlohmann::json& link = entry["link"];
            const auto text = [&](const char* field) {
                if (!link.contains(field) || !link[field].is_string())
                    throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("link"), {});
                return QString::fromStdString(link[field].get<std::string>());
            };
            // The object test has to come first: value() on anything else throws the JSON
            // library's own type error, which the handlers for JsonDecodingError do not catch. The
            // text lambda relies on this test too.
            if (!link.is_object() || !link.value("creates", nlohmann::json()).is_boolean()
                || !link.value("time", nlohmann::json()).is_number_integer())
                throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("link"), {});
            KeptLink kept{text("assetId"), link["creates"].get<bool>(), text("title"), text("content"), std::nullopt,
                          link["time"].get<qint64>()};
            if (link.contains("json"))
                kept.json = text("json");
            save.link = kept;
        }
        save.stamp = stampOf(entry);
        const auto stampIn = [](const nlohmann::json& value, const char* field) {
            if (!value.is_number_integer())
                throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QString::fromLatin1(field), {});
            return value.get<qint64>();
        };
        if (entry.contains("textStamp")) {
            save.values.emplace().texts.insert(toRaw(*save.section), stampIn(entry["textStamp"], "textStamp"));
        }
        if (entry.contains("artworkFieldStamps")) {
            const nlohmann::json& rows = entry["artworkFieldStamps"];
            if (!rows.is_object())
                throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("artworkFieldStamps"), {});
            // Values already set by "textStamp" are reused, because a second emplace would throw
            // that stamp away. The branches below do the same.
            ValueStamps& values = save.values ? *save.values : save.values.emplace();
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                if (!it.value().is_object())
                    throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("artworkFieldStamps"), {});
                // The lookup itself creates the row, so an artwork with no field stamps is still
                // there after reading.
                FieldStamps& fields = values.artworkFields[QString::fromStdString(it.key())];
                for (auto field = it.value().cbegin(); field != it.value().cend(); ++field)
                    fields.insert(QString::fromStdString(field.key()), stampIn(field.value(), "artworkFieldStamps"));
            }
        }
        if (entry.contains("artworkStamps")) {
            const nlohmann::json& rows = entry["artworkStamps"];
            if (!rows.is_object())
                throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("artworkStamps"), {});
            ValueStamps& values = save.values ? *save.values : save.values.emplace();
            for (auto it = rows.cbegin(); it != rows.cend(); ++it)
                values.artworks.insert(QString::fromStdString(it.key()), stampIn(it.value(), "artworkStamps"));
        } else if (entry.contains("artworkIds")) {
            // An earlier version's: the rows the change made, of the change's age.
            const nlohmann::json& rows = entry["artworkIds"];
            if (!rows.is_array())
                throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("artworkIds"), {});
            ValueStamps& values = save.values ? *save.values : save.values.emplace();
            for (const nlohmann::json& id : rows) {
                if (!id.is_string())
                    throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, QStringLiteral("artworkIds"), {});
                // Needs the stamp read above: with stamp 500 and the ids "a" and "b", both
                // artworks get 500; without a stamp they get 0.
                values.artworks.insert(QString::fromStdString(id.get<std::string>()), save.stamp.value_or(0));
            }
        }
        saves.append(save);
    }
    return saves;
}

namespace {

// What the database holds that a kept save would write over: the newest stamp stored for its
// section and text. A save made for a known text counts that text's; one whose text is not
// known, its section's, which a change of its link moves too: it never goes into another text.
QStringList stampSubjects(const UnwrittenSave& save)
{
    if (!save.section)
        return {};  // each title is weighed against its own stamp as it is written
    const QString raw = toRaw(*save.section);
    if (save.textAssetId && !save.textAssetId->isEmpty())
        return {write_stamps::text(*save.textAssetId), write_stamps::kWiped};
    return {write_stamps::section(save.project.id, raw), write_stamps::kWiped};
}

bool isOlderThanStored(const UnwrittenSave& save, SnapshotRepository& repository)
{
    if (!save.stamp)
        return false;  // kept by an earlier version: written as it always was
    const std::optional<qint64> stored = repository.storedWriteStamp(stampSubjects(save));
    // Equal counts as older, since a save is written with its own stamp: one with stamp 40 that
    // was written but stayed in the file finds 40 stored and is not written again. With 39 stored
    // it is still written.
    return stored && *stored >= *save.stamp;
}

}  // namespace

// Returns the new path when the file could not be decoded and had to be set aside, otherwise none.
// The first save that fails ends the run; its error is thrown after the file has been cut down to
// what remains. An unreadable file throws before anything is written.
std::optional<QString> writeUnwrittenSaves(const QString& path, SnapshotRepository& repository)
{
    // Stamps of this run are newer than every one stored or kept by the runs before.
    noteWriteStamp(repository.newestWriteStamp());
    QList<UnwrittenSave> saves;
    try {
        saves = readUnwrittenSaves(path);
    } catch (const JsonDecodingError&) {
        return setUnwrittenSavesAside(path, kUnreadableSuffix);
    }
    if (saves.isEmpty())
        return std::nullopt;
    // A kept save that never reached the database has a stamp the database cannot report, so the
    // stamps in the file are noted as well.
    for (const UnwrittenSave& save : std::as_const(saves))
        noteWriteStamp(save.stamp.value_or(0));
    const qsizetype kept = saves.size();
    std::exception_ptr failure;
    while (!saves.isEmpty()) {
        // This refers into the list and ends with removeFirst below, so nothing may use it after
        // that call.
        const UnwrittenSave& save = saves.first();
        try {
            // Written with its own stamp; one without a stamp leaves the stored ones as they
            // are, so that a stamped save after it in the file still counts as newer.
            const WriteStampScope stamp(save.stamp.value_or(0));
            const ValueStampsScope values(save.values);
            if (isOlderThanStored(save, repository)) {
                // The database holds something newer: this one was written, or replaced. Its
                // artwork field edits are weighed by their own ages: a removal from the project
                // written since replaces none of them.
                IncrementalSnapshotRepository* incremental = repository.incremental();
                if (save.section == SaveSection::artworks && save.values && incremental)
                    incremental->saveArtworkFields(save.snapshot.artworks.images);
            } else if (!save.section) {
                if (auto* labels = dynamic_cast<LabelOverrideRepository*>(&repository))
                    labels->upsertLabelOverrides(save.labels);
            } else if (LibraryStore* library = repository.library(); library && library->projectWasDeleted(save.project.id)) {
                // Deleted since: a write would bring it back.
            } else if (save.link) {
                if (TextAssetStore* assets = repository.textAssets()) {
                    const KeptLink& link = *save.link;
                    const QString type = toRaw(*save.section);
                    // insertTextAsset also links the owner project and leaves an existing row as
                    // it is, so a repeat does not overwrite the text. The other call only needs
                    // the id of the asset to link.
                    if (link.creates)
                        assets->insertTextAsset(link.assetId, type, save.project.id, link.title, link.content, link.json,
                                                link.time);
                    else
                        assets->linkTextAsset(save.project.id, type, link.assetId);
                }
            } else if (IncrementalSnapshotRepository* incremental = repository.incremental()) {
                // A save made for a known text goes into that text, even if the project links
                // another one by now.
                if (save.textAssetId)
                    incremental->saveTextSectionInto(*save.textAssetId, *save.section, save.project, save.snapshot);
                else
                    incremental->saveSection(*save.section, save.project, save.snapshot);
            } else {
                repository.save(save.project, save.snapshot);
            }
        } catch (...) {
            // Stopping here keeps the order: later saves may build on this one and must not get
            // into the database before it.
            failure = std::current_exception();
            break;
        }
        // Reached by saves that were passed over too, so they leave the file along with the
        // written ones.
        saves.removeFirst();
    }
    // If the first save failed, the file is already right and is left alone. With five saves and a
    // failure at the third, it is rewritten with the last three; with none left, store removes it.
    if (saves.size() != kept) {
        try {
            store(path, saves);
        } catch (...) {
            // The saves written are stamped in the database: a file left behind (a folder that
            // cannot be written) is older than it and changes nothing at the next start. Only
            // a save that was not written is worth a word.
            if (!failure)
                return std::nullopt;
        }
    }
    // The write's error wins over one from storing the shortened list, which the handler above
    // lets pass in this case.
    if (failure)
        std::rethrow_exception(failure);
    return std::nullopt;
}

// Replaces the path and the source of the list, then asks for a write. The source is called later,
// from the queue and without m_mutex, so what it captures must still be alive then. The number
// returned is the one to give to waitUntilWritten.
qint64 UnwrittenSavesFile::keep(const QString& path, std::function<QList<UnwrittenSave>()> saves)
{
    const std::lock_guard lock(m_mutex);
    m_path = path;
    m_saves = std::move(saves);
    return ask();
}

// The caller must hold m_mutex. Three requests before the queue gets to run take the numbers 1, 2
// and 3 but queue one job; it writes the newest list and releases the waiters of all three.
qint64 UnwrittenSavesFile::ask()
{
    ++m_given;
    // One write waiting is enough: it takes the newest list.
    if (!std::exchange(m_queued, true))
        m_queue.async([this] { write(); });
    return m_given;
}

// Returns after a failed write as well, and after removeWith, so a caller that needs the outcome
// has to ask failure() next.
void UnwrittenSavesFile::waitUntilWritten(qint64 number)
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [&] { return m_writtenUpTo >= number; });
}

void UnwrittenSavesFile::writeAgain()
{
    qint64 number = 0;
    {
        // The lock ends with this block, because waitUntilWritten takes the same mutex itself.
        const std::lock_guard lock(m_mutex);
        if (!m_saves)
            return;
        number = ask();
    }
    waitUntilWritten(number);
}

// Holding m_fileMutex keeps write() from putting the file back while the removal runs. Both
// functions take m_fileMutex before m_mutex; the opposite order in one of them could deadlock. If
// the removal throws, the state below stays as it was.
void UnwrittenSavesFile::removeWith(const std::function<void()>& removal)
{
    const std::lock_guard file(m_fileMutex);
    removal();
    const std::lock_guard lock(m_mutex);
    // An empty list, not an unset one: unset would make the next write read the file again.
    m_earlier = QList<UnwrittenSave>();
    m_saves = nullptr;
    // Releases everyone waiting and makes a job still in the queue return without writing.
    m_writtenUpTo = m_given;
    m_failure = nullptr;
    m_written.notify_all();
}

void UnwrittenSavesFile::forgetEarlier()
{
    // In turn with the writes: those asked for before still count it.
    m_queue.async([this] {
        const std::lock_guard lock(m_mutex);
        m_earlier.reset();
    });
}

std::exception_ptr UnwrittenSavesFile::failure() const
{
    // Holds the result of the last finished write: a later success or removeWith clears it.
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void UnwrittenSavesFile::write()
{
    const std::lock_guard file(m_fileMutex);
    std::unique_lock lock(m_mutex);
    // Cleared before the state is copied, so that a request arriving during the write queues a job
    // of its own instead of counting on this one.
    m_queued = false;
    if (m_writtenUpTo >= m_given)
        return;
    const qint64 number = m_given;
    const QString path = m_path;
    const std::function<QList<UnwrittenSave>()> saves = m_saves;
    std::optional<QList<UnwrittenSave>> earlier = m_earlier;
    // Building the list and writing to disk happen without m_mutex, so keep() does not have to
    // wait for the disk. m_fileMutex stays held and keeps the removal out.
    lock.unlock();
    std::exception_ptr failure;
    try {
        if (!earlier)
            earlier = keptUnwrittenSaves(path);
        replaceUnwrittenSaves(path, *earlier + saves());
    } catch (...) {
        // Caught here so that the lines below still run: an error leaving the job would leave the
        // waiters blocked. An error from the list's source is recorded in the same way.
        failure = std::current_exception();
    }
    lock.lock();
    // What was read is remembered even if the write after it failed. If the reading failed, this
    // stays unset and the next write tries it again.
    if (!m_earlier)
        m_earlier = earlier;
    m_failure = failure;
    // Only the number copied at the start counts as done: if request 4 came in while 3 was being
    // written, its waiter goes on waiting for the next job.
    m_writtenUpTo = std::max(m_writtenUpTo, number);
    m_written.notify_all();
}

}  // namespace quorvane
