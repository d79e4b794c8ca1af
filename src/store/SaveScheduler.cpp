#include "store/SaveScheduler.h"

#include "model/SnapshotSections.h"
#include "platform/Clock.h"
#include "platform/Task.h"
#include "platform/UserDefaults.h"
#include "storage/ArtworkFields.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/TextAssetStore.h"
#include "storage/UnwrittenSaves.h"
#include "storage/WriteStamps.h"
#include "store/SettingsKeys.h"
#include "store/StoreEditing.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace quorvane {

namespace {

constexpr int kSaveDebounceMs = 900;
constexpr qint64 kMinimumSavingVisibleMs = 650;
constexpr int kSavedFlagMs = 2400;
// A failed save goes again after 5 s, then 10, 20, 40 and every 60 s.
constexpr int kFailedSaveRetryMs = 5000;
constexpr int kFailedSaveRetryMaxMs = 60000;
// At quit, while another program holds the database, each try gives up this soon, so that
// the window says within a second what the quit waits for.
constexpr int kExitLockWaitMs = 250;
// At quit, when what failed can be neither written nor kept, both go again after this pause.
constexpr int kExitRetryPauseMs = 1000;

QString linkKey(const QString& projectId, SaveSection section)
{
    return projectId + QChar(0x1f) + toRaw(section);
}

// The artworks of a written snapshot have their records stored now: their files are no
// longer an import's leftovers.
void forgetPlacedOriginals(const FilesMediaStore& media, const StudioSnapshot& snapshot)
{
    // Marks are few: one listing of the folder, not one removal per artwork of every save.
    const QStringList placed = media.placedOriginalIDs();
    if (placed.isEmpty())
        return;
    QSet<QString> written;
    for (const Artwork& artwork : snapshot.artworks.images)
        written.insert(artwork.id);
    for (const QString& id : placed) {
        if (written.contains(id))
            media.forgetPlacedOriginal(id);
    }
}

// Puts the section's own content of `from` into `to`: what a change of it carries.
void takeSection(SaveSection section, const StudioSnapshot& from, StudioSnapshot& to)
{
    const SnapshotSectionDescriptor& d = describe(section);
    switch (section) {
    case SaveSection::details: to.details = from.details; break;
    case SaveSection::artworks: to.artworks = from.artworks; break;
    case SaveSection::cv: to.cv = from.cv; break;
    case SaveSection::bio:
    case SaveSection::statement:
    case SaveSection::projectStatement: to.*d.text = from.*d.text; break;
    }
    if (d.title)
        to.*d.title = from.*d.title;
    to.*d.createdAt = from.*d.createdAt;
    to.*d.updatedAt = from.*d.updatedAt;
}

bool sameKey(const PendingChange& a, const PendingChange& b)
{
    // A link change is never folded into another change.
    return !a.relink && !b.relink && a.projectId == b.projectId && a.section == b.section && a.whole == b.whole
        && a.links == b.links;
}

bool carries(const PendingChange& change, SaveSection section)
{
    return change.whole ? change.links.contains(section) : change.section == section;
}

// A row the change made: every field of it is new.
bool madeRow(const FieldStamps& row)
{
    return row.size() >= artworkFieldNames().size();
}

// `later` carries every artwork field edit `earlier` carries, at its age or newer: a row it
// no longer shows (removed since) takes the edit with it unless `earlier` is written. A row
// that `earlier` made goes with its removal.
bool keepsArtworkEditsOf(const PendingChange& later, const PendingChange& earlier)
{
    for (auto row = earlier.artworkStamps.cbegin(); row != earlier.artworkStamps.cend(); ++row) {
        const auto carried = later.artworkStamps.constFind(row.key());
        if (carried == later.artworkStamps.cend() && madeRow(*row))
            continue;
        for (auto field = row->cbegin(); field != row->cend(); ++field) {
            if (field.value() > 0
                && (carried == later.artworkStamps.cend() || carried->value(field.key()) < field.value()))
                return false;
        }
    }
    return true;
}

// `later` writes everything `earlier` writes, of the same project.
bool covers(const PendingChange& later, const PendingChange& earlier)
{
    if (!later.whole || later.projectId != earlier.projectId || earlier.relink)
        return false;
    const QList<SaveSection> sections = earlier.whole ? earlier.links.keys() : QList<SaveSection>{*earlier.section};
    return std::all_of(sections.cbegin(), sections.cend(), [&](SaveSection s) { return later.links.contains(s); })
        && keepsArtworkEditsOf(later, earlier);
}

// On while a wait of the interface on the storage has lasted over a second.
class WaitShown {
public:
    explicit WaitShown(SaveScheduler::Host& host) : m_host(host)
    {
        m_progress.setSingleShot(true);
        QObject::connect(&m_progress, &QTimer::timeout, [this] {
            m_shown = true;
            m_host.setIsWaitingForStorage(true);
        });
        m_progress.start(1000);
    }
    ~WaitShown()
    {
        if (m_shown)
            m_host.setIsWaitingForStorage(false);
    }
    WaitShown(const WaitShown&) = delete;
    WaitShown& operator=(const WaitShown&) = delete;

private:
    SaveScheduler::Host& m_host;
    QTimer m_progress;
    bool m_shown = false;
};

// The part of a section that a web CV import replaces: the content and its times, not the
// section's title.
bool sameImportedContent(SaveSection section, const StudioSnapshot& a, const StudioSnapshot& b)
{
    return section == SaveSection::details ? a.details == b.details : a.cv == b.cv;
}

void takeImportedContent(SaveSection section, const StudioSnapshot& from, StudioSnapshot& to)
{
    if (section == SaveSection::details) {
        to.details = from.details;
        to.detailsCreatedAt = from.detailsCreatedAt;
        to.detailsUpdatedAt = from.detailsUpdatedAt;
    } else {
        to.cv = from.cv;
        to.cvCreatedAt = from.cvCreatedAt;
        to.cvUpdatedAt = from.cvUpdatedAt;
    }
}

// Content made before `imported` was stored (of `only` section, or of every one) is made
// on its result instead; an edit of its own (it differs from what the import replaced)
// stays. True when anything changed.
bool rebase(const ImportedSections& imported, StudioSnapshot& snapshot, std::optional<SaveSection> only)
{
    bool changed = false;
    for (SaveSection section : imported.sections) {
        if ((!only || *only == section) && sameImportedContent(section, snapshot, imported.before)) {
            takeImportedContent(section, imported.after, snapshot);
            changed = true;
        }
    }
    return changed;
}

bool isTitles(const PendingChange& change)
{
    return change.projectId.isEmpty();
}

// Due to be written; a failed change goes again, as a retry. One kept out by a newer value
// would be kept out again: only a later edit of what it changed goes.
void makeDue(PendingChange& change)
{
    if (change.keptOut)
        return;
    change.due = true;
    change.retried = change.retried || change.failed;
    change.failed = false;
}

// The write left a value another program stored over the edit it carried.
bool isKeptOut(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StorageError& e) {
        return e.writeFailure() == StorageError::WriteFailure::newerStored
            || e.writeFailure() == StorageError::WriteFailure::newerStoredChange;
    } catch (...) {
        return false;
    }
}

bool sameTitle(const LabelOverrideEntry& a, const LabelOverrideEntry& b)
{
    return a.scope == b.scope && a.locale == b.locale && a.key == b.key;
}

bool isText(SaveSection section)
{
    return describe(section).hasDocument();
}

std::optional<Artwork> rowIn(const StudioSnapshot& snapshot, const QString& id)
{
    for (const Artwork& artwork : snapshot.artworks.images) {
        if (artwork.id == id)
            return artwork;
    }
    return std::nullopt;
}

// `newest` shows every row whose field edits `change` carries; a row the change made counts
// as shown, as its removal takes it along.
bool showsEditedRows(const StudioSnapshot& newest, const PendingChange& change)
{
    for (auto row = change.artworkStamps.cbegin(); row != change.artworkStamps.cend(); ++row) {
        const bool edited = !madeRow(*row)
            && std::any_of(row->cbegin(), row->cend(), [](qint64 age) { return age > 0; });
        if (edited && rowIn(change.snapshot, row.key()) && !rowIn(newest, row.key()))
            return false;
    }
    return true;
}

// Keeps, per value, the newer of two stamps of it.
void keepNewest(QHash<SaveSection, qint64>& into, const QHash<SaveSection, qint64>& from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        if (into.contains(it.key()))
            into[it.key()] = std::max(into.value(it.key()), it.value());
    }
}

// A field edited in either keeps its newest edit's stamp.
void keepNewestFields(FieldStamps& into, const FieldStamps& from)
{
    for (auto field = from.cbegin(); field != from.cend(); ++field)
        into[field.key()] = std::max(into.value(field.key()), field.value());
}

// `later` takes the artwork field edits `earlier` carries of every row it still shows, each
// field at its newest edit's stamp; an edit of a row it no longer shows stays with `earlier`.
void foldArtworkEdits(PendingChange& later, const PendingChange& earlier)
{
    if (!carries(later, SaveSection::artworks))
        return;
    for (auto row = earlier.artworkStamps.cbegin(); row != earlier.artworkStamps.cend(); ++row) {
        if (rowIn(later.snapshot, row.key()))
            keepNewestFields(later.artworkStamps[row.key()], *row);
    }
}

}  // namespace

QHash<QString, FieldStamps> SaveScheduler::storedFieldAges(SnapshotRepository& repository, const QStringList& ids)
{
    const QStringList fields = artworkFieldNames();
    QStringList subjects;
    for (const QString& id : ids) {
        subjects.append(write_stamps::artwork(id));
        for (const QString& field : fields)
            subjects.append(write_stamps::artworkField(id, field));
    }
    const QHash<QString, qint64> stored = repository.storedWriteStamps(subjects);
    QHash<QString, FieldStamps> ages;
    for (const QString& id : ids) {
        const qint64 row = stored.value(write_stamps::artwork(id));
        FieldStamps& rowAges = ages[id];
        for (const QString& field : fields)
            rowAges.insert(field, std::max(row, stored.value(write_stamps::artworkField(id, field))));
    }
    return ages;
}

ValueStamps PendingChange::valueStamps() const
{
    ValueStamps values;
    for (auto it = textStamps.cbegin(); it != textStamps.cend(); ++it)
        values.texts.insert(toRaw(it.key()), it.value());
    values.artworkFields = artworkStamps;
    return values;
}

QHash<QString, FieldStamps> SaveScheduler::editedNow(const QStringList& ids, const QStringList& fields)
{
    const qint64 stamp = nextWriteStamp();
    QHash<QString, FieldStamps> edits;
    for (const QString& id : ids) {
        for (const QString& field : fields)
            edits[id].insert(field, stamp);
    }
    return edits;
}

SharedText SaveScheduler::storedText(SaveSection section, const TextAssetStore::StoredText& stored,
                                     const SharedText& listed)
{
    SharedText text{trimmedTitleOrDefault(stored.title, listed.title), stored.content, listed.cv};
    if (section == SaveSection::cv && stored.json) {
        try {
            text.cv = fromJsonData<CVData>(stored.json->toUtf8());
        } catch (...) {
            // The listed CV came from the same row; keep it.
        }
    }
    return text;
}

SharedText SaveScheduler::sharedText(SaveSection section, const StudioSnapshot& snapshot)
{
    const SnapshotSectionDescriptor& d = describe(section);
    if (!d.text)
        return {snapshot.*d.title, QString(), snapshot.cv};
    return {snapshot.*d.title, snapshot.*d.text, {}};
}

void SaveScheduler::putSharedText(SaveSection section, const SharedText& text, StudioSnapshot& snapshot)
{
    const SnapshotSectionDescriptor& d = describe(section);
    snapshot.*d.title = text.title;
    if (d.text)
        snapshot.*d.text = text.text;
    else
        snapshot.cv = text.cv;
}

// The asset each link of a section names, by project, section and link. Read and written
// only by work on the save queue, where links change in the order they were made, so a
// change written late (a retry, a quit) still finds the asset it was made for. An empty
// asset: a link that never came to be.
struct LinkedAssets {
    std::mutex mutex;
    QHash<QString, QString> assets;

    static QString key(const QString& projectId, SaveSection section, qint64 link)
    {
        return linkKey(projectId, section) + QChar(0x1f) + QString::number(link);
    }
    std::optional<QString> known(const QString& key)
    {
        const std::lock_guard lock(mutex);
        const auto it = assets.constFind(key);
        return it == assets.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void learn(const QString& key, const QString& asset)
    {
        const std::lock_guard lock(mutex);
        assets.insert(key, asset);
    }
    // On the save queue: the asset of the link, read when not known yet.
    std::optional<QString> resolve(TextAssetStore& store, const QString& projectId, SaveSection section, qint64 link)
    {
        const QString k = key(projectId, section, link);
        if (std::optional<QString> asset = known(k))
            return asset;
        std::optional<QString> linked = store.linkedAssetID(projectId, toRaw(section));
        if (linked)
            learn(k, *linked);
        return linked;
    }
};

namespace {

// Writes one change, as composed for the write, on the save queue. `kept`: each text it left
// as stored, a newer one being there, with the stamp stored for it; `keptRecords`: each other
// record it left as another program stored it.
void writeChange(const PendingChange& change, LinkedAssets& links, LabelOverrideRepository* labels,
                 FilesMediaStore* media, const std::shared_ptr<QHash<QString, qint64>>& kept,
                 const std::shared_ptr<QSet<QString>>& keptRecords)
{
    if (isTitles(change)) {
        ValueStamps reports;
        reports.keptRecords = keptRecords;
        const ValueStampsScope values(std::move(reports));
        if (labels)
            labels->upsertLabelOverrides(change.labels);
        return;
    }
    IncrementalSnapshotRepository* incremental = change.repository->incremental();
    const bool writesArtworks = carries(change, SaveSection::artworks);
    ValueStamps stamps = change.valueStamps();
    stamps.keptStored = kept;
    stamps.keptRecords = keptRecords;
    const ValueStampsScope values(std::move(stamps));
    if (!incremental) {
        change.repository->save(change.project, change.snapshot);
        if (media)
            forgetPlacedOriginals(*media, change.snapshot);
        return;
    }
    if (change.whole) {
        // What it does not carry (a text another project may have changed since) stays as stored.
        incremental->saveSections(change.links.keys(), change.project, change.snapshot);
        // The texts it wrote into, as it found them linked: what it stored is known by text.
        if (TextAssetStore* assets = change.repository->textAssets()) {
            for (auto link = change.links.cbegin(); link != change.links.cend(); ++link) {
                if (isText(link.key()))
                    links.resolve(*assets, change.projectId, link.key(), link.value());
            }
        }
        if (media && writesArtworks)
            forgetPlacedOriginals(*media, change.snapshot);
        return;
    }
    const SaveSection section = *change.section;
    TextAssetStore* assets = change.repository->textAssets();
    if (describe(section).hasDocument() && assets) {
        const std::optional<QString> asset = links.resolve(*assets, change.projectId, section, change.linkOf(section));
        if (asset && asset->isEmpty())
            return;  // made for a link that never came to be: nothing holds it
        if (asset)
            incremental->saveTextSectionInto(*asset, section, change.project, change.snapshot);
        else
            incremental->saveSection(section, change.project, change.snapshot);
    } else {
        incremental->saveSection(section, change.project, change.snapshot);
    }
    if (media && section == SaveSection::artworks)
        forgetPlacedOriginals(*media, change.snapshot);
}

// Writes a link change on the save queue; a reuse finds the text it links as stored.
void landLink(const PendingChange& change, LinkedAssets& links, UnwrittenSavesFile& kept, LinkLanded& landed)
{
    TextAssetStore* assets = change.repository->textAssets();
    if (!assets)
        return;
    const LinkChange& link = *change.relink;
    // Learnt, and in the kept file, before the link moves: where the earlier changes go, also
    // when retried, and at the next start.
    links.resolve(*assets, change.projectId, link.section, change.linkOf(link.section));
    kept.writeAgain();
    const QString type = toRaw(link.section);
    if (link.creates) {
        assets->insertTextAsset(link.assetId, type, change.projectId, link.title, link.content, link.json, link.time);
        return;
    }
    assets->linkTextAsset(change.projectId, type, link.assetId);
    landed.stored = assets->textAsset(link.assetId);
    if (landed.stored)
        landed.stamp = change.repository->storedWriteStamp({write_stamps::text(link.assetId)}).value_or(0);
}

}  // namespace

// The store's change batch, through the host.
class SaveScheduler::Batch {
public:
    explicit Batch(Host& host) : m_host(host) { m_host.beginChangeBatch(); }
    ~Batch() { m_host.endChangeBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    Host& m_host;
};

SaveScheduler::SaveScheduler(Host& host) : m_host(host), m_linkedAssets(std::make_shared<LinkedAssets>()) {}

SaveScheduler::~SaveScheduler() = default;

// --- Recording changes -------------------------------------------------------------------------

void SaveScheduler::scheduleSave(SaveSection section, bool stamp, const QHash<QString, FieldStamps>& artworkEdits)
{
    const Batch batch(m_host);
    const QString projectId = m_host.project().id;
    if (stamp) {
        const SnapshotSectionDescriptor& d = describe(section);
        const Instant now = m_takenInAt.value_or(m_host.time()->now());
        m_host.editSnapshot([&](StudioSnapshot& s) {
            if (!sectionHasContent(s, section))
                return;
            if (!(s.*d.createdAt))
                s.*d.createdAt = now;
            s.*d.updatedAt = now;
        });
    }
    // The launch placeholder is kept in memory only (see isPlaceholderProject).
    if (m_host.isPlaceholderProject())
        return;
    const auto follow = qScopeGuard([this] { followList(); });

    PendingChange change;
    change.projectId = projectId;
    change.section = section;
    change.links.insert(section, linkOf(projectId, section));
    change.project = m_host.project();
    // The project changed now (or when the artist chose what it took in): its modification
    // time is that of the edit, not of the write.
    change.project.updatedAt = m_takenInAt.value_or(m_host.time()->now());
    change.snapshot = m_host.snapshot();
    change.repository = m_host.repository();
    change.generation = webCVSaveGenerations.value(projectId, 0);
    change.fingerprint = sectionFingerprint(section, change.snapshot, change.project);
    if (auto it = lastSavedSectionFingerprints.constFind(section);
        it != lastSavedSectionFingerprints.constEnd() && *it == change.fingerprint) {
        // What is stored is what the artist sees again, unless another unwritten change lays
        // something else over it; and an edit of a row the project no longer shows is not
        // stored yet: it is written, then the removal.
        PendingChange* waiting = waitingChange(change);
        if ((!waiting || showsEditedRows(change.snapshot, *waiting)) && !laidOverStored(change, waiting)) {
            if (waiting) {
                m_changes.removeAt(waiting - m_changes.data());
                m_keptStale = true;
            }
            return;
        }
    }

    std::optional<Instant> firstRequestedAt;
    if (auto pending = saveWorkItems.value(section)) {
        if (saveWorkItemProjectIDs.value(section) == projectId) {
            pending->cancel();
            firstRequestedAt = saveWorkItemFirstRequestedAt.value(section);
        } else {
            pending->perform();  // another project's change goes now
        }
    }
    m_host.sectionWillBeWritten(section);
    stampShownTexts(change);
    if (section == SaveSection::artworks) {
        // What was remembered of a row goes with it; the edits' values are as old as the edits.
        m_rowAges.removeIf([&](const auto& row) { return !rowIn(change.snapshot, row.key()); });
        for (auto row = artworkEdits.cbegin(); row != artworkEdits.cend(); ++row) {
            if (!rowIn(change.snapshot, row.key()))
                continue;
            change.artworkStamps.insert(row.key(), *row);
            keepNewestFields(m_rowAges[row.key()], *row);
        }
    }
    record(std::move(change));
    if (isHeld(projectId))
        return;  // written when the hold ends

    // The debounce never holds a section back longer than the maximum delay in all.
    const Instant now = m_host.time()->now();
    const Instant first = firstRequestedAt.value_or(now);
    const qint64 waitedMs = qint64((now.secondsSinceReference() - first.secondsSinceReference()) * 1000.0);
    const int delayMs = int(std::clamp<qint64>(maximumSaveDelayMs - waitedMs, 0, kSaveDebounceMs));
    std::weak_ptr<int> alive = m_alive;
    auto item = m_host.time()->after(delayMs, [this, alive, section, projectId] {
        if (alive.expired())
            return;
        const Batch batch(m_host);  // waiting ends and saving begins: one notice
        saveWorkItems.remove(section);
        saveWorkItemFirstRequestedAt.remove(section);
        for (PendingChange& c : m_changes) {
            if (c.projectId == projectId && c.section == section && !c.writing)
                c.due = true;
        }
        pump();
        updateSaveWaiting();
    });
    saveWorkItems.insert(section, item);
    saveWorkItemProjectIDs.insert(section, projectId);
    saveWorkItemFirstRequestedAt.insert(section, first);
    m_host.setIsSaveWaiting(true);
    if (delayMs == 0)
        item->perform();
}

void SaveScheduler::scheduleLabelWrite(const QList<LabelOverrideEntry>& entries)
{
    if (entries.isEmpty() || !m_host.labelOverrides())
        return;
    PendingChange change;
    if (PendingChange* waiting = waitingChange(change))
        change.labels = waiting->labels;
    for (const LabelOverrideEntry& entry : entries) {
        change.labels.removeIf([&](const LabelOverrideEntry& e) { return sameTitle(e, entry); });
        change.labels.append(entry);
    }
    change.due = true;
    record(std::move(change));
    pump();
}

QList<LabelOverrideEntry> SaveScheduler::unwrittenLabels() const
{
    QList<LabelOverrideEntry> labels;
    for (const PendingChange& change : m_changes) {
        if (isTitles(change))
            labels += change.labels;
    }
    return labels;
}

bool SaveScheduler::laidOverStored(const PendingChange& edit, const PendingChange* replaced) const
{
    const SaveSection section = *edit.section;
    const std::optional<QString> text =
        isText(section) ? m_linkedAssets->known(LinkedAssets::key(edit.projectId, section, edit.linkOf(section)))
                        : std::nullopt;
    const auto laysOver = [&](const PendingChange& c) {
        if (&c == replaced || isTitles(c))
            return false;
        // The project's own write of the section, waiting or on its way.
        if (c.projectId == edit.projectId)
            return carries(c, section);
        // Another project's edit of the text the section shows, or of an artwork row it shows.
        if (!carries(c, section))
            return false;
        if (isText(section))
            return text && c.textStamps.value(section) > 0
                && m_linkedAssets->known(LinkedAssets::key(c.projectId, section, c.linkOf(section))) == text;
        return section == SaveSection::artworks
            && std::any_of(c.artworkStamps.keyValueBegin(), c.artworkStamps.keyValueEnd(), [&](const auto& row) {
                   return rowIn(edit.snapshot, row.first)
                       && std::any_of(row.second.cbegin(), row.second.cend(), [](qint64 age) { return age > 0; });
               });
    };
    return std::any_of(m_changes.cbegin(), m_changes.cend(), laysOver);
}

PendingChange* SaveScheduler::waitingChange(const PendingChange& like)
{
    // Titles set before a package import under way wait for its outcome on their own.
    const auto beforeImport = [&](const PendingChange& c) {
        return isTitles(c) && m_importProjectID && c.order <= m_importStartOrder;
    };
    // The newest: an older one of the same key stays only for what a newer one does not carry.
    const auto it = std::find_if(m_changes.rbegin(), m_changes.rend(), [&](const PendingChange& c) {
        return !c.writing && sameKey(c, like) && !beforeImport(c);
    });
    return it == m_changes.rend() ? nullptr : &*it;
}

void SaveScheduler::record(PendingChange change)
{
    if (m_removedProjectIDs.contains(change.projectId))
        return;  // the project is gone: a write would bring it back
    if (PendingChange* older = waitingChange(change)) {
        change.due = change.due || older->due;
        // Folded together, each value keeps the stamp of its newest edit.
        keepNewest(change.textStamps, older->textStamps);
        foldArtworkEdits(change, *older);
        // An edit of an artwork the new change no longer shows (a removal) stays in the older
        // change, written before it.
        if (keepsArtworkEditsOf(change, *older))
            m_changes.removeAt(older - m_changes.data());
    }
    change.order = ++m_nextOrder;
    change.id = ++m_nextId;
    change.stamp = nextWriteStamp();
    if (!isTitles(change))
        m_latest.insert(change.projectId, {change.project, change.snapshot});
    m_changes.append(std::move(change));
    m_keptStale = true;
}

qint64 SaveScheduler::linkOf(const QString& projectId, SaveSection section) const
{
    return m_links.value(linkKey(projectId, section), 0);
}

QHash<SaveSection, qint64> SaveScheduler::currentLinks(const QString& projectId) const
{
    QHash<SaveSection, qint64> links;
    for (SaveSection section : allCases<SaveSection>())
        links.insert(section, linkOf(projectId, section));
    return links;
}

bool SaveScheduler::writesCurrentLink(const PendingChange& change) const
{
    return std::all_of(change.links.keyBegin(), change.links.keyEnd(),
                       [&](SaveSection s) { return change.linkOf(s) == linkOf(change.projectId, s); });
}

void SaveScheduler::splitWhole(qsizetype index)
{
    const PendingChange whole = m_changes.takeAt(index);
    for (SaveSection each : allCases<SaveSection>()) {
        if (!carries(whole, each))
            continue;
        PendingChange part = whole;
        part.id = ++m_nextId;
        part.whole = false;
        part.section = each;
        part.links = {{each, whole.linkOf(each)}};
        part.fingerprint = sectionFingerprint(each, whole.snapshot, whole.project);
        m_changes.insert(index++, part);
    }
}

std::pair<Project, StudioSnapshot> SaveScheduler::latestState(const QString& projectId) const
{
    if (projectId == m_host.project().id)
        return {m_host.project(), m_host.snapshot()};
    return m_latest.value(projectId);
}

void SaveScheduler::beginRead(const QString& projectId)
{
    m_reading = projectId;
}

void SaveScheduler::endRead()
{
    m_reading.reset();
    pump();
}

std::function<StoredValues(SnapshotRepository&, const StudioSnapshot&)> SaveScheduler::readStoredValues(
    const QString& projectId) const
{
    // The texts the unwritten changes go into, and the rows the project's own may show.
    struct Link {
        QString projectId;
        SaveSection section;
        qint64 link;
    };
    QList<Link> links;
    // The texts it links now, which a change of another project may share.
    for (SaveSection section : allCases<SaveSection>()) {
        if (isText(section))
            links.append({projectId, section, linkOf(projectId, section)});
    }
    QSet<QString> rows;
    // The texts of the project's reuses on their way, which its sections show.
    QHash<SaveSection, QString> reused;
    for (const PendingChange& change : m_changes) {
        if (change.relink && change.projectId == projectId) {
            if (change.relink->creates)
                reused.remove(change.relink->section);
            else
                reused.insert(change.relink->section, change.relink->assetId);
        }
        for (SaveSection section : allCases<SaveSection>()) {
            if (!isTitles(change) && carries(change, section) && isText(section))
                links.append({change.projectId, section, change.linkOf(section)});
        }
        if (change.projectId == projectId && carries(change, SaveSection::artworks)) {
            for (const Artwork& artwork : change.snapshot.artworks.images)
                rows.insert(artwork.id);
        }
    }
    return [projectId, links, rows, reused, assets = m_linkedAssets](SnapshotRepository& repository,
                                                                     const StudioSnapshot& loaded) {
        StoredValues stored;
        if (TextAssetStore* texts = repository.textAssets()) {
            for (const Link& link : links)
                assets->resolve(*texts, link.projectId, link.section, link.link);
            for (auto it = reused.cbegin(); it != reused.cend(); ++it) {
                if (const std::optional<TextAssetStore::StoredText> text = texts->textAsset(*it)) {
                    const qint64 stamp = repository.storedWriteStamp({write_stamps::text(*it)}).value_or(0);
                    stored.reusedTexts.insert(it.key(), {storedText(it.key(), *text, sharedText(it.key(), loaded)), stamp});
                }
            }
            for (SaveSection section : allCases<SaveSection>()) {
                const std::optional<TextAssetStore::Link> link =
                    isText(section) ? texts->linkedAsset(projectId, toRaw(section)) : std::nullopt;
                if (!link)
                    continue;
                stored.links.insert(section, *link);
                stored.textStamps.insert(section, repository.storedWriteStamp({write_stamps::text(link->assetId)}).value_or(0));
            }
        }
        QSet<QString> missing = rows;
        for (const Artwork& artwork : loaded.artworks.images)
            missing.remove(artwork.id);
        if (LibraryStore* library = repository.library(); library && !missing.isEmpty())
            stored.rows = library->artworks(missing);
        QStringList ids = stored.rows.keys();
        for (const Artwork& artwork : loaded.artworks.images)
            ids.append(artwork.id);
        stored.rowStamps = storedFieldAges(repository, ids);
        return stored;
    };
}

void SaveScheduler::overlayUnwrittenChanges(Project& project, StudioSnapshot& snapshot, const StoredValues& stored)
{
    const StudioSnapshot loaded = snapshot;
    // The project's own parts as its changes left them, in order; which text each of its
    // sections shows, and which artworks, then comes below.
    bool any = false;
    for (const PendingChange& change : m_changes) {
        // One on its way was written before the read (or failed, and its report came): the
        // project's changes wait while it reads.
        if (change.projectId != project.id || change.writing)
            continue;
        any = true;
        // A change made for a text linked elsewhere since is not what the section shows.
        for (SaveSection section : allCases<SaveSection>()) {
            if (carries(change, section) && change.linkOf(section) == linkOf(project.id, section))
                takeSection(section, change.snapshot, snapshot);
        }
    }

    m_knownLinks.insert(project.id, stored.links);
    // Of each shared value, the newest: stored, or of an unwritten change of any project.
    forgetShownValues(project.id);
    for (SaveSection section : allCases<SaveSection>()) {
        if (!isText(section))
            continue;
        qint64 newest = stored.textStamps.value(section, 0);
        QString asset = stored.links.value(section).assetId;
        SharedText shown = sharedText(section, loaded);
        // A link change on its way: the section shows the text it links.
        if (const PendingChange* link = waitingLink(project.id, section)) {
            asset = link->relink->assetId;
            if (link->relink->creates)
                std::tie(shown, newest) = std::pair{link->relink->shown, link->stamp};
            else if (stored.reusedTexts.contains(section))
                std::tie(shown, newest) = stored.reusedTexts.value(section);
        }
        putSharedText(section, shown, snapshot);
        if (const auto unwritten = newestUnwrittenText(asset, newest, {{project.id, section}})) {
            putSharedText(section, unwritten->first, snapshot);
            newest = unwritten->second;
        }
        m_shownTexts.insert(section, {sharedText(section, snapshot), newest});
    }
    for (Artwork& artwork : snapshot.artworks.images) {
        FieldStamps storedAges;
        qint64 otherwise = -1;  // a row never stored: the project's own change holds it
        if (std::optional<Artwork> row = rowIn(loaded, artwork.id); row || stored.rows.contains(artwork.id)) {
            const qint64 place = artwork.sortIndex;
            artwork = row ? *row : stored.rows.value(artwork.id);
            artwork.sortIndex = place;
            storedAges = stored.rowStamps.value(artwork.id);
            otherwise = 0;
        }
        showRow(artwork, storedAges, storedAges, otherwise);
    }

    const auto latest = m_latest.constFind(project.id);
    if (!any || latest == m_latest.constEnd())
        return;
    const Instant storedAt = project.updatedAt;
    project = latest->first;
    project.updatedAt = std::max(storedAt, latest->first.updatedAt,
                                 [](const Instant& a, const Instant& b) {
                                     return a.secondsSinceReference() < b.secondsSinceReference();
                                 });
    snapshot.documents = latest->second.documents;
    snapshot.documentArtworkLinks = latest->second.documentArtworkLinks;
}

std::optional<std::pair<SharedText, qint64>> SaveScheduler::newestUnwrittenText(
    const QString& assetId, qint64 than, const std::optional<std::pair<QString, SaveSection>>& linkedNow) const
{
    std::optional<std::pair<SharedText, qint64>> newest;
    for (const PendingChange& change : m_changes) {
        for (SaveSection made : allCases<SaveSection>()) {
            const qint64 stamp = change.textStamps.value(made);
            if (isTitles(change) || !carries(change, made) || !isText(made) || stamp <= (newest ? newest->second : than))
                continue;
            const bool inLinked = linkedNow && change.projectId == linkedNow->first && made == linkedNow->second
                && change.linkOf(made) == linkOf(change.projectId, made);
            if (inLinked
                || (!assetId.isEmpty()
                    && m_linkedAssets->known(LinkedAssets::key(change.projectId, made, change.linkOf(made))) == assetId))
                newest = {sharedText(made, change.snapshot), stamp};
        }
    }
    return newest;
}

std::optional<std::pair<SharedText, qint64>> SaveScheduler::newestAcceptedText(const QString& assetId,
                                                                             qint64 than) const
{
    std::optional<std::pair<SharedText, qint64>> newest;
    if (const auto written = m_writtenTexts.constFind(assetId); written != m_writtenTexts.cend() && written->second > than)
        newest = *written;
    if (const auto unwritten = newestUnwrittenText(assetId, newest ? newest->second : than))
        newest = unwritten;
    return newest;
}

void SaveScheduler::layNewestUnwrittenArtwork(Artwork& row, FieldStamps& ages, qint64 otherwise) const
{
    for (const PendingChange& change : m_changes) {
        const auto made = change.artworkStamps.constFind(row.id);
        if (made == change.artworkStamps.constEnd())
            continue;
        const std::optional<Artwork> carried = rowIn(change.snapshot, row.id);
        if (!carried)
            continue;
        for (auto field = made->cbegin(); field != made->cend(); ++field) {
            if (field.value() <= ages.value(field.key(), otherwise))
                continue;
            takeArtworkFields(*carried, row, {field.key()});
            ages.insert(field.key(), field.value());
        }
    }
}

QSet<QString> SaveScheduler::artworksWithWaitingEdits() const
{
    QSet<QString> ids;
    for (const PendingChange& change : m_changes) {
        for (auto row = change.artworkStamps.cbegin(); row != change.artworkStamps.cend(); ++row)
            ids.insert(row.key());
    }
    return ids;
}

void SaveScheduler::takeIn(qint64 stamp, const std::function<void()>& work, std::optional<Instant> changedAt)
{
    if (m_shownProject != m_host.project().id)
        seedShownValues();
    const QScopedValueRollback<std::optional<qint64>> takingIn(m_takingIn, stamp);
    const QScopedValueRollback<std::optional<Instant>> takenInAt(m_takenInAt, changedAt);
    work();
}

void SaveScheduler::showNewestArtworks(const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    if (m_shownProject != m_host.project().id)
        seedShownValues();
    // A row that enters is not the row that left: nothing of what it showed then counts.
    for (const QString& id : ids)
        m_rowAges.remove(id);
    layNewestArtworks(ids, {}, {});
    // What was read before a write of another project's edit went through shows the older
    // value: the store has the newer one, with its ages.
    std::weak_ptr<int> alive = m_alive;
    saveQueue.async([this, alive, ids, repository = m_host.repository(), seeding = m_shownSeeding] {
        QHash<QString, Artwork> rows;
        QHash<QString, FieldStamps> ages;
        try {
            if (LibraryStore* library = repository->library())
                rows = library->artworks(QSet<QString>(ids.cbegin(), ids.cend()));
            ages = storedFieldAges(*repository, rows.keys());
        } catch (...) {
            return;  // the rows stay as taken in; what a write carries is only what was edited
        }
        runOnMainThread([this, alive, ids, rows, ages, seeding] {
            if (!alive.expired() && seeding == m_shownSeeding)
                layNewestArtworks(ids, rows, ages);
        });
    });
}

void SaveScheduler::layNewestArtworks(const QStringList& ids, const QHash<QString, Artwork>& stored,
                                      const QHash<QString, FieldStamps>& storedAges)
{
    const Batch batch(m_host);
    m_host.editSnapshot([&](StudioSnapshot& snapshot) {
        for (Artwork& artwork : snapshot.artworks.images) {
            if (!ids.contains(artwork.id))
                continue;
            const FieldStamps storedRow = storedAges.value(artwork.id);
            FieldStamps ages = m_rowAges.value(artwork.id);
            if (const auto row = stored.constFind(artwork.id); row != stored.constEnd()) {
                for (const QString& field : artworkFieldNames()) {
                    if (ages.value(field) > storedRow.value(field))
                        continue;
                    takeArtworkFields(*row, artwork, {field});
                    ages.insert(field, storedRow.value(field));
                }
            }
            showRow(artwork, ages, storedRow);
        }
    });
}

void SaveScheduler::showRow(Artwork& artwork, FieldStamps ages, const FieldStamps& storedAges, qint64 otherwise)
{
    layNewestUnwrittenArtwork(artwork, ages, otherwise);
    // A field shown as stored carries no age: a later write leaves it as it is.
    ages.removeIf([&](const auto& age) { return age.value() <= storedAges.value(age.key(), 0); });
    m_rowAges.insert(artwork.id, ages);
}

void SaveScheduler::forgetShownValues(const QString& projectId)
{
    ++m_shownSeeding;
    m_shownProject = projectId;
    m_shownTexts.clear();
    m_rowAges.clear();
}

void SaveScheduler::seedShownValues()
{
    const QString projectId = m_host.project().id;
    const StudioSnapshot& snapshot = m_host.snapshot();
    // What its unwritten changes carry is as old as they say; the rest is as stored.
    QHash<SaveSection, qint64> texts;
    QHash<QString, FieldStamps> rows;
    for (const PendingChange& change : std::as_const(m_changes)) {
        if (change.projectId != projectId)
            continue;
        for (auto it = change.textStamps.cbegin(); it != change.textStamps.cend(); ++it)
            texts[it.key()] = std::max(texts.value(it.key()), it.value());
        for (auto it = change.artworkStamps.cbegin(); it != change.artworkStamps.cend(); ++it)
            keepNewestFields(rows[it.key()], *it);
    }
    forgetShownValues(projectId);
    for (SaveSection section : allCases<SaveSection>()) {
        if (isText(section))
            m_shownTexts.insert(section, {sharedText(section, snapshot), texts.value(section)});
    }
    for (const Artwork& artwork : snapshot.artworks.images)
        m_rowAges.insert(artwork.id, rows.value(artwork.id));
}

void SaveScheduler::stampShownTexts(PendingChange& change)
{
    // Nothing known of what another project showed: every text counts as edited now.
    if (m_shownProject != change.projectId)
        forgetShownValues(change.projectId);
    qint64 now = 0;
    const auto edited = [&] {
        if (m_takingIn)
            return *m_takingIn;
        if (!now)
            m_editStamps.insert(now = nextWriteStamp());
        return now;
    };
    for (SaveSection section : allCases<SaveSection>()) {
        if (!carries(change, section) || !isText(section))
            continue;
        const SharedText text = sharedText(section, change.snapshot);
        auto shown = m_shownTexts.find(section);
        if (shown == m_shownTexts.end() || !(shown->first == text))
            shown = m_shownTexts.insert(section, {text, edited()});
        change.textStamps.insert(section, shown->second);
    }
}

QHash<QString, FieldStamps> SaveScheduler::shownRowAges(const StudioSnapshot& snapshot) const
{
    QHash<QString, FieldStamps> rows;
    for (const Artwork& artwork : snapshot.artworks.images)
        rows.insert(artwork.id, m_rowAges.value(artwork.id));
    return rows;
}

// --- Writing them, in order --------------------------------------------------------------------

bool SaveScheduler::isHeld(const QString& projectId) const
{
    if (m_removing && (m_removing->isEmpty() || *m_removing == projectId))
        return true;
    // A package import writes every section title too.
    if (projectId.isEmpty() && m_importProjectID)
        return true;
    return m_held.contains(projectId) || m_reading == projectId;
}

bool SaveScheduler::awaitsWebCVImport(const PendingChange& change) const
{
    const auto import = m_webCVImports.constFind(change.projectId);
    return import != m_webCVImports.constEnd() && import->replacesCV && change.section == SaveSection::cv
        && change.order <= import->startOrder;
}

bool SaveScheduler::replaced(const PendingChange& change) const
{
    if (isTitles(change))
        return change.order <= m_titlesReplacedUpTo;
    return change.order <= m_wipedUpTo || m_removedProjectIDs.contains(change.projectId);
}

void SaveScheduler::dropReplaced()
{
    if (m_changes.removeIf([&](const PendingChange& c) { return !c.writing && replaced(c); }) > 0)
        m_keptStale = true;
}

void SaveScheduler::pump()
{
    for (qsizetype i = 0; i < m_changes.size(); ++i) {
        if (m_changes[i].whole && !m_changes[i].writing && !writesCurrentLink(m_changes[i]))
            splitWhole(i);
    }
    // A due change makes the earlier changes of its project due: they are written first.
    QSet<QString> dueLater;
    for (qsizetype i = m_changes.size() - 1; i >= 0; --i) {
        PendingChange& change = m_changes[i];
        if (change.writing || awaitsWebCVImport(change))
            continue;
        if (change.due && !change.failed)
            dueLater.insert(change.projectId);
        else if (dueLater.contains(change.projectId))
            makeDue(change);
    }
    // What a project's section makes after a link change of it waits until the link is stored.
    QSet<QString> behindLink;
    const auto waitsForLink = [&](const PendingChange& change) {
        if (isTitles(change))
            return false;
        for (SaveSection section : allCases<SaveSection>()) {
            if ((carries(change, section) || (change.relink && change.relink->section == section))
                && behindLink.contains(linkKey(change.projectId, section)))
                return true;
        }
        return false;
    };
    for (PendingChange& change : m_changes) {
        const bool waits = waitsForLink(change);
        if (change.relink)
            behindLink.insert(linkKey(change.projectId, change.relink->section));
        if (!waits && change.due && !change.failed && !change.writing && !isHeld(change.projectId)
            && !awaitsWebCVImport(change))
            dispatch(change);
    }
    followList();
}

void SaveScheduler::dispatch(PendingChange& change)
{
    // While the list is kept, the file holds the change before the database may: no older
    // kept change of the same thing outlives it there.
    followList();
    change.writing = true;
    change.due = false;
    beginSaveOperation();

    // The section's own content is the change's; the rest (the project row and documents
    // every section write stores too) is the project's newest, so that no change written
    // late takes back a later one.
    PendingChange written = change;
    if (!isTitles(change)) {
        std::tie(written.project, written.snapshot) = latestState(change.projectId);
        if (change.section)
            takeSection(*change.section, change.snapshot, written.snapshot);
        else if (carries(change, SaveSection::artworks) && !showsEditedRows(written.snapshot, change))
            // Its edit of a row removed since goes in with the rows it was made with (as the
            // kept file holds it); the removal, later in the list, is written after it.
            takeSection(SaveSection::artworks, change.snapshot, written.snapshot);
        // As old as the change it writes; a write that carries none leaves the time as it is.
        written.project.updatedAt = std::max(written.project.updatedAt, change.project.updatedAt);
        written.project.unit = written.snapshot.artworks.unit;
    }
    if (!isTitles(change))
        watchLockWaits(change.repository);
    std::weak_ptr<int> alive = m_alive;
    // The write runs even when the store is gone by then (its queue drains on tear-down):
    // a change already on its way to the database is not dropped. Only the report needs
    // the store.
    saveQueue.async([this, alive, written, links = m_linkedAssets, labels = m_host.labelOverrides(),
                     media = m_host.media(), keeping = m_keeping, kept = &m_keptFile, number = m_keptNumber] {
        if (keeping)
            kept->waitUntilWritten(number);
        std::exception_ptr failure;
        std::optional<LinkLanded> landed;
        const auto keptStored = std::make_shared<QHash<QString, qint64>>();
        const auto keptRecords = std::make_shared<QSet<QString>>();
        try {
            const WriteStampScope stamp(written.stamp);
            if (written.relink)
                landLink(written, *links, *kept, landed.emplace());
            else
                writeChange(written, *links, labels.get(), media.get(), keptStored, keptRecords);
        } catch (...) {
            failure = std::current_exception();
        }
        runOnMainThread([this, alive, failure, written, landed, keptStored, keptRecords] {
            if (alive.expired())
                return;
            QSet<SaveSection> keptOut;
            const std::exception_ptr error = failure ? failure : keptOverEdit(written, *keptStored, *keptRecords, keptOut);
            completeChange(written, error, landed, keptOut);
        });
    });
}

void SaveScheduler::completeChange(const PendingChange& written, const std::exception_ptr& error,
                                   const std::optional<LinkLanded>& landed, const QSet<SaveSection>& keptOut)
{
    const Batch batch(m_host);
    const auto it = std::find_if(m_changes.begin(), m_changes.end(),
                                 [&](const PendingChange& c) { return c.id == written.id; });
    if (it == m_changes.end()) {
        endSaveOperation();  // dropped meanwhile (its project is gone)
        updateSaveWaiting();
        return;
    }
    if (error) {
        it->writing = false;
        // A newer change of the same thing, made while this one was written, replaces it;
        // so does a later whole write of its project, unless its text was linked elsewhere since.
        const bool superseded = !isTitles(*it) && std::any_of(it + 1, m_changes.end(), [&](const PendingChange& c) {
            return (sameKey(c, *it) && keepsArtworkEditsOf(c, *it)) || (covers(c, *it) && writesCurrentLink(*it));
        });
        if (isTitles(*it)) {
            for (auto later = it + 1; later != m_changes.end(); ++later) {
                if (!isTitles(*later))
                    continue;
                for (const LabelOverrideEntry& e : later->labels)
                    m_keptStale |= it->labels.removeIf([&](const LabelOverrideEntry& mine) { return sameTitle(mine, e); }) > 0;
            }
        }
        if (superseded || replaced(*it) || (isTitles(*it) && it->labels.isEmpty())) {
            m_changes.erase(it);
            m_keptStale = true;
        } else if (!keptOut.isEmpty() && it->whole) {
            // Of a whole write, only the sections kept out stay: the rest is stored.
            const qsizetype index = it - m_changes.begin();
            const qsizetype others = m_changes.size() - 1;
            splitWhole(index);
            // Its parts stand from `index` on, before the other changes.
            for (qsizetype i = index; i < index + (m_changes.size() - others);) {
                if (keptOut.contains(*m_changes[i].section)) {
                    m_changes[i].failed = m_changes[i].keptOut = true;
                    ++i;
                } else {
                    m_changes.removeAt(i);
                }
            }
            m_keptStale = true;
        } else {
            it->failed = true;
            it->keptOut = isKeptOut(error);
        }
        m_lastFailure = error;
        // From now on what is unwritten is on disk for the next start, until it is written.
        beginKeeping();
        followList();
        // Shown also when the artist has moved on to another project; a retry's failure only
        // when it says something new. Said, and the write over, once the file holds the
        // change: from the moment the artist reads it, a kill loses nothing.
        const InterfaceText message = errorText(error);
        const bool says = !written.retried || m_failureShown != message;
        if (says)
            m_failureShown = message;
        std::weak_ptr<int> alive = m_alive;
        m_keptFile.queue().async([this, alive, message, says] {
            runOnMainThread([this, alive, message, says] {
                if (alive.expired())
                    return;
                if (says && m_failureShown == message)
                    m_host.showErrorMessage(message);
                endSaveOperation();
            });
        });
        updateSaveWaiting();
        scheduleFailedSaveRetry();
        return;
    }

    m_changes.erase(it);
    forgetEditStamps();
    m_keptStale = true;
    m_failedSaveRetries = 0;
    // Every text it stored, a section's or a whole write's, a first try or a retry: a reuse from
    // a list read before it shows it.
    for (SaveSection section : allCases<SaveSection>()) {
        if (carries(written, section) && isText(section))
            recordWrittenText(m_linkedAssets->known(LinkedAssets::key(written.projectId, section, written.linkOf(section))),
                              sharedText(section, written.snapshot), written.textStamps.value(section));
    }
    if (m_failureShown
        && std::none_of(m_changes.cbegin(), m_changes.cend(), [](const PendingChange& c) { return c.failed || c.writing; }))
        m_host.withdrawErrorMessage(*std::exchange(m_failureShown, std::nullopt));
    if (!isTitles(written)
        && std::none_of(m_changes.cbegin(), m_changes.cend(),
                        [&](const PendingChange& c) { return c.projectId == written.projectId; }))
        m_latest.remove(written.projectId);
    const bool counts = !isTitles(written) && m_host.project().id == written.projectId
        && webCVSaveGenerations.value(written.projectId, 0) == written.generation;
    if (counts && written.whole) {
        seedSavedSectionFingerprints(written.project, written.snapshot);
        // The project shows the modification time the write stored.
        if (m_host.project().updatedAt < written.project.updatedAt) {
            Project adopted = m_host.project();
            adopted.updatedAt = written.project.updatedAt;
            m_host.publishProject(adopted);
        }
    } else if (counts && writesCurrentLink(written)) {
        const SaveSection section = *written.section;
        lastSavedSectionFingerprints.insert(section, written.fingerprint);
        // Take only what the write changed: edits made while it ran stay.
        Project adopted = m_host.project();
        adopted.updatedAt = std::max(adopted.updatedAt, written.project.updatedAt);
        adopted.unit = m_host.snapshot().artworks.unit;
        m_host.publishProject(adopted);
        markSectionSaved(section);
        if (section == SaveSection::details) {
            for (SaveSection s : {SaveSection::cv, SaveSection::bio, SaveSection::statement, SaveSection::projectStatement})
                m_host.refreshDocumentThumbnail(s, QStringLiteral("autosave_details_commit"));
        } else if (describe(section).hasDocument()) {
            m_host.refreshDocumentThumbnail(section, QStringLiteral("autosave_commit"));
        }
    }
    if (!isTitles(written)) {
        m_host.projectListChanged();
        // The open project shows the modification time the database holds for it: its own
        // write (one an import made stale too), or another project's write of a text it owns,
        // may have moved it.
        const QList<SaveSection> sections = allCases<SaveSection>();
        const bool carriesText = std::any_of(sections.cbegin(), sections.cend(),
                                             [&](SaveSection s) { return isText(s) && carries(written, s); });
        if (written.projectId == m_host.project().id || carriesText)
            adoptStoredTime();
    }
    followList();
    endSaveOperation();
    updateSaveWaiting();
    // What waited for the link goes now.
    if (written.relink) {
        if (landed && landed->stored)
            showLandedReuse(written, *landed);
        pump();
    }
}

std::exception_ptr SaveScheduler::keptOverEdit(const PendingChange& written, const QHash<QString, qint64>& kept,
                                              const QSet<QString>& keptRecords, QSet<SaveSection>& sections) const
{
    const auto failure = [](StorageError::WriteFailure cause) {
        StorageError error(StorageError::kRepositoryDomain, 0, QStringLiteral("A newer version is stored"));
        error.markWriteFailure(cause);
        return std::make_exception_ptr(error);
    };
    if (!keptRecords.isEmpty()) {
        // An artwork's field, the artworks' order or a title that another program stored after
        // the edit was made: the write reports only those.
        if (!isTitles(written))
            sections.insert(SaveSection::artworks);
        return failure(StorageError::WriteFailure::newerStoredChange);
    }
    if (kept.isEmpty() || isTitles(written))
        return {};
    for (SaveSection section : allCases<SaveSection>()) {
        if (!isText(section) || !carries(written, section) || !m_editStamps.contains(written.textStamps.value(section)))
            continue;
        const std::optional<QString> asset =
            m_linkedAssets->known(LinkedAssets::key(written.projectId, section, written.linkOf(section)));
        // Newer than the edit, and not a text this run stored (a later edit of it in another
        // project): another program's, not seen when the edit was made.
        if (asset && kept.contains(*asset) && m_writtenTexts.value(*asset).second < kept.value(*asset))
            sections.insert(section);
    }
    return sections.isEmpty() ? std::exception_ptr() : failure(StorageError::WriteFailure::newerStored);
}

void SaveScheduler::forgetEditStamps()
{
    m_editStamps.removeIf([&](qint64 stamp) {
        const auto carries = [&](const QHash<SaveSection, qint64>& stamps) {
            return std::find(stamps.cbegin(), stamps.cend(), stamp) != stamps.cend();
        };
        return std::none_of(m_changes.cbegin(), m_changes.cend(), [&](const PendingChange& c) { return carries(c.textStamps); })
            && std::none_of(m_shownTexts.cbegin(), m_shownTexts.cend(), [&](const auto& shown) { return shown.second == stamp; });
    });
}

void SaveScheduler::recordWrittenText(const std::optional<QString>& asset, const SharedText& text, qint64 stamp)
{
    if (asset && !asset->isEmpty() && stamp > m_writtenTexts.value(*asset).second)
        m_writtenTexts.insert(*asset, {text, stamp});
}

void SaveScheduler::showLandedReuse(const PendingChange& link, const LinkLanded& landed)
{
    const SaveSection section = link.relink->section;
    const auto shown = m_shownTexts.constFind(section);
    if (m_host.project().id != link.projectId || m_shownProject != link.projectId
        || linkOf(link.projectId, section) != link.linkOf(section) + 1 || shown == m_shownTexts.cend()
        || shown->second != link.relink->shownStamp || landed.stamp < shown->second)
        return;
    // Also at the stamp shown: another program that stored other words moved no stamp.
    const SharedText stored = storedText(section, *landed.stored, shown->first);
    m_shownTexts.insert(section, {stored, landed.stamp});
    m_host.editSnapshot([&](StudioSnapshot& snapshot) { putSharedText(section, stored, snapshot); });
}

void SaveScheduler::adoptStoredTime()
{
    if (m_host.isPlaceholderProject())
        return;
    const QString projectId = m_host.project().id;
    std::weak_ptr<int> alive = m_alive;
    saveQueue.async([this, alive, projectId, repository = m_host.repository()] {
        std::optional<Instant> stored;
        try {
            if (LibraryStore* library = repository ? repository->library() : nullptr)
                stored = library->projectUpdatedAt(projectId);
        } catch (...) {
            return;  // read again after the next write
        }
        if (!stored)
            return;
        runOnMainThread([this, alive, projectId, at = *stored] {
            if (alive.expired() || m_host.project().id != projectId || !(m_host.project().updatedAt < at))
                return;
            Project adopted = m_host.project();
            adopted.updatedAt = at;
            m_host.publishProject(adopted);
        });
    });
}

void SaveScheduler::updateSaveWaiting()
{
    m_host.setIsSaveWaiting(!saveWorkItems.isEmpty());
}

void SaveScheduler::cancelDebounce(SaveSection section)
{
    if (const std::shared_ptr<DeferredWork> item = saveWorkItems.take(section))
        item->cancel();
    saveWorkItemProjectIDs.remove(section);
    saveWorkItemFirstRequestedAt.remove(section);
}

void SaveScheduler::cancelDebounce(const QString& projectId)
{
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections) {
        if (saveWorkItemProjectIDs.value(section) == projectId)
            cancelDebounce(section);
    }
}

void SaveScheduler::cancelAllDebounces()
{
    const QList<SaveSection> sections = saveWorkItems.keys();
    for (SaveSection section : sections)
        cancelDebounce(section);
}

void SaveScheduler::markProjectDue(const QString& projectId)
{
    for (PendingChange& change : m_changes) {
        if (change.projectId == projectId && !change.writing)
            makeDue(change);
    }
}

void SaveScheduler::writePendingSavesOfProject(const QString& projectId)
{
    const Batch batch(m_host);
    cancelDebounce(projectId);
    markProjectDue(projectId);
    pump();
    updateSaveWaiting();
}

void SaveScheduler::discardPendingSavesOfProject(const QString& projectId)
{
    cancelDebounce(projectId);
    m_changes.removeIf([&](const PendingChange& c) { return c.projectId == projectId && !c.writing; });
    m_latest.remove(projectId);
    m_keptStale = true;
    followList();
    updateSaveWaiting();
}

QSet<SaveSection> SaveScheduler::keptOutSections(const QString& projectId) const
{
    QSet<SaveSection> sections;
    for (const PendingChange& c : m_changes) {
        for (SaveSection section : allCases<SaveSection>()) {
            if (c.keptOut && c.projectId == projectId && carries(c, section))
                sections.insert(section);
        }
    }
    return sections;
}

bool SaveScheduler::hasKeptOutChanges() const
{
    return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const PendingChange& c) { return c.keptOut; });
}

void SaveScheduler::forgetKeptOutChangesOf(const QString& projectId)
{
    if (m_changes.removeIf([&](const PendingChange& c) { return c.keptOut && c.projectId == projectId; }) == 0)
        return;
    m_keptStale = true;
    followList();
    if (m_failureShown
        && std::none_of(m_changes.cbegin(), m_changes.cend(), [](const PendingChange& c) { return c.failed || c.writing; }))
        m_host.withdrawErrorMessage(*std::exchange(m_failureShown, std::nullopt));
    updateSaveWaiting();
}

bool SaveScheduler::hasFailedChanges() const
{
    return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const PendingChange& c) { return c.failed && !c.keptOut; });
}

QSet<SaveSection> SaveScheduler::unwrittenSections(const QString& projectId) const
{
    const QList<SaveSection> all = allCases<SaveSection>();
    QSet<SaveSection> sections;
    for (const PendingChange& c : m_changes) {
        if (c.projectId == projectId) {
            for (SaveSection section : all) {
                if (carries(c, section))
                    sections.insert(section);
            }
            if (c.relink)
                sections.insert(c.relink->section);
        } else if (!isTitles(c) && projectId == m_shownProject) {
            // What the project shows of a record it shares may be another project's edit,
            // unwritten as long as that project's change is: the change carries it at its stamp.
            for (auto shown = m_shownTexts.cbegin(); shown != m_shownTexts.cend(); ++shown) {
                const auto& [text, stamp] = *shown;
                if (stamp > 0 && std::any_of(all.cbegin(), all.cend(), [&](SaveSection s) {
                        return carries(c, s) && c.textStamps.value(s) == stamp && sharedText(s, c.snapshot) == text;
                    }))
                    sections.insert(shown.key());
            }
            for (auto shown = m_rowAges.cbegin(); shown != m_rowAges.cend(); ++shown) {
                const FieldStamps made = c.artworkStamps.value(shown.key());
                const FieldStamps& ages = *shown;
                if (carries(c, SaveSection::artworks) && std::any_of(ages.keyValueBegin(), ages.keyValueEnd(), [&](const auto& age) {
                        return age.second > 0 && made.value(age.first) == age.second;
                    }))
                    sections.insert(SaveSection::artworks);
            }
        }
    }
    return sections;
}

void SaveScheduler::scheduleFailedSaveRetry()
{
    if (m_failedSaveRetry || !hasFailedChanges())
        return;
    const int delayMs = std::min(kFailedSaveRetryMs << std::min(m_failedSaveRetries, 4), kFailedSaveRetryMaxMs);
    m_failedSaveRetries += 1;
    std::weak_ptr<int> alive = m_alive;
    m_failedSaveRetry = m_host.time()->after(delayMs, [this, alive] {
        if (alive.expired())
            return;
        m_failedSaveRetry.reset();
        retryFailedSaves();
    });
}

int SaveScheduler::retryFailedSaves()
{
    const Batch batch(m_host);
    int started = 0;
    for (PendingChange& change : m_changes) {
        // A project an import writes keeps its changes until the import decides.
        if (change.failed && !change.keptOut && !isHeld(change.projectId)) {
            makeDue(change);
            ++started;
        }
    }
    pump();
    scheduleFailedSaveRetry();  // those held back
    return started;
}

// --- Imports and removals ------------------------------------------------------------------

struct SaveScheduler::ImportWrite {
    std::function<void()> write;
    std::function<void(const std::exception_ptr&)> finished;
    std::mutex mutex;
    std::exception_ptr error;  // set on the save queue
};

void SaveScheduler::writeImportedProject(const QString& projectId, std::function<void()> write,
                                         std::function<void(const std::exception_ptr&)> finished)
{
    m_importProjectID = projectId;
    m_importStartOrder = m_nextOrder;
    m_knownLinks.remove(projectId);  // the import writes its links
    m_held.insert(projectId);
    const auto job = std::make_shared<ImportWrite>();
    // Newer than every change made before it, older than those made while it runs.
    job->write = [stamp = nextWriteStamp(), write = std::move(write)] {
        const WriteStampScope scope(stamp);
        write();
    };
    watchLockWaits(m_host.repository());
    job->finished = std::move(finished);
    m_importWrite = job;
    std::weak_ptr<int> alive = m_alive;
    saveQueue.async([this, alive, job] {
        std::exception_ptr error;
        try {
            job->write();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(job->mutex);
            job->error = error;
        }
        runOnMainThread([this, alive, job] {
            if (!alive.expired())
                reportImportWrite(job);
        });
    });
}

void SaveScheduler::reportImportWrite(const std::shared_ptr<ImportWrite>& write)
{
    if (m_importWrite != write)
        return;  // handed over already
    m_importWrite.reset();
    std::exception_ptr error;
    {
        std::lock_guard lock(write->mutex);
        error = write->error;
    }
    write->finished(error);
}

void SaveScheduler::finishImportWrite(bool painting)
{
    const std::shared_ptr<ImportWrite> write = m_importWrite;
    if (!write)
        return;
    // The write is on the save queue ahead of this wait.
    waitBehindSaves([] {}, painting);
    reportImportWrite(write);
}

void SaveScheduler::endHold(bool keep)
{
    const std::optional<QString> projectId = std::exchange(m_importProjectID, std::nullopt);
    if (!projectId)
        return;
    m_held.remove(*projectId);
    if (keep) {
        // Every section title set before the import is replaced by the ones it wrote.
        m_titlesReplacedUpTo = m_importStartOrder;
        dropReplaced();
        markProjectDue(*projectId);
    } else {
        discardPendingSavesOfProject(*projectId);
    }
    pump();
}

void SaveScheduler::removeBehindSaves(const std::optional<QString>& projectId, const std::function<void()>& work)
{
    std::exception_ptr error;
    try {
        if (projectId) {
            writeEveryChangeOf(*projectId);
            m_removing = *projectId;
            waitBehindSaves(work);
        } else {  // the kept file goes with everything, and nothing kept before comes back
            m_removing = QString();
            waitBehindSaves([&] { m_keptFile.removeWith(work); });
        }
    } catch (...) {
        error = std::current_exception();
    }
    m_removing.reset();
    if (!error && projectId) {
        m_removedProjectIDs.insert(*projectId);
        discardPendingSavesOfProject(*projectId);
    } else if (!error) {
        // Everything made before the wipe went with it, also what came due while it waited.
        m_wipedUpTo = m_nextOrder;
        cancelAllDebounces();
        dropReplaced();
        m_latest.clear();
    }
    pump();
    if (error)
        std::rethrow_exception(error);
}

void SaveScheduler::writeEveryChangeOf(const QString& projectId)
{
    const auto left = [&] {
        return std::count_if(m_changes.cbegin(), m_changes.cend(), [&](const PendingChange& c) { return c.projectId == projectId; });
    };
    // What is typed after a link change waits for it and goes once its report came: round by
    // round, until nothing of the project is left or a round writes nothing more.
    for (qsizetype before = left(); before > 0;) {
        markProjectDue(projectId);
        pump();
        waitBehindSaves([] {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the writes' reports
        // One that could not be written (another program's lock, let go only since) may hold
        // what another project shares: the project stays and the change waits for its retry.
        if (std::any_of(m_changes.cbegin(), m_changes.cend(),
                        [&](const PendingChange& c) { return c.projectId == projectId && c.failed && !c.keptOut; })) {
            // Said once the kept file holds the edit it keeps: a kill after the words loses nothing.
            followList();
            waitOnQueue(m_keptFile.queue(), [] {}, true);
            std::rethrow_exception(m_lastFailure);
        }
        const qsizetype after = left();
        if (after >= before)
            break;
        before = after;
    }
}

// --- Links ---------------------------------------------------------------------------------------

void SaveScheduler::changeLink(const LinkChange& link)
{
    // The launch placeholder is kept in memory only (see isPlaceholderProject).
    if (m_host.isPlaceholderProject())
        return;
    const Batch batch(m_host);
    const QString projectId = m_host.project().id;
    const SaveSection section = link.section;
    // A whole write waiting would write the section into the new link: it goes by section.
    for (qsizetype i = 0; i < m_changes.size(); ++i) {
        if (m_changes[i].whole && !m_changes[i].writing && m_changes[i].projectId == projectId)
            splitWhole(i);
    }
    // The section's changes so far go first, into the asset linked now.
    if (saveWorkItems.contains(section) && saveWorkItemProjectIDs.value(section) == projectId)
        cancelDebounce(section);
    for (PendingChange& c : m_changes) {
        if (c.projectId == projectId && c.section == section && !c.writing && !c.failed)
            c.due = true;
    }
    const qint64 from = linkOf(projectId, section);
    m_links.insert(linkKey(projectId, section), from + 1);
    // What is made from now on goes into the text it links, also in the kept file.
    m_linkedAssets->learn(LinkedAssets::key(projectId, section, from + 1), link.assetId);
    PendingChange change;
    change.projectId = projectId;
    change.relink = link;
    change.links.insert(section, from);
    change.project = m_host.project();
    change.snapshot = m_host.snapshot();
    change.repository = m_host.repository();
    change.generation = webCVSaveGenerations.value(projectId, 0);
    change.due = true;
    record(change);
    pump();
    updateSaveWaiting();
}

bool SaveScheduler::linkWaits(const QString& projectId, SaveSection section) const
{
    return waitingLink(projectId, section) != nullptr;
}

const PendingChange* SaveScheduler::waitingLink(const QString& projectId, SaveSection section) const
{
    const auto it = std::find_if(m_changes.crbegin(), m_changes.crend(), [&](const PendingChange& c) {
        return c.relink && c.projectId == projectId && c.relink->section == section;
    });
    return it == m_changes.crend() ? nullptr : &*it;
}

bool SaveScheduler::sharesText(const QString& projectId, SaveSection section) const
{
    // The text the section links: as its link change on its way makes it, else as last read.
    TextAssetStore::Link link;
    if (const PendingChange* change = waitingLink(projectId, section)) {
        if (change->relink->creates)
            return false;
        link = {change->relink->assetId, change->relink->owner, change->relink->users};
    } else {
        const auto known = m_knownLinks.value(projectId);
        const auto read = known.constFind(section);
        if (read == known.cend())
            return false;
        link = *read;
    }
    const QString owner = trimmedText(link.ownerProjectId);
    if (owner.isEmpty() || owner == projectId)
        return false;
    // Another project's text that no other project uses any more (its owner took a copy of
    // its own) is this project's alone.
    QSet<QString> users(link.otherUsers.cbegin(), link.otherUsers.cend());
    users.remove(projectId);
    for (const PendingChange& change : m_changes) {
        if (!change.relink || change.relink->section != section || change.projectId == projectId)
            continue;
        if (change.relink->assetId == link.assetId)
            users.insert(change.projectId);
        else
            users.remove(change.projectId);
    }
    return !users.isEmpty();
}

void SaveScheduler::learnLink(const QString& projectId, SaveSection section, const TextAssetStore::Link& link)
{
    m_knownLinks[projectId].insert(section, link);
}

// --- Flush and quit ------------------------------------------------------------------------------

void SaveScheduler::flushPendingSaves(bool force)
{
    const Batch batch(m_host);
    cancelAllDebounces();
    const QString projectId = m_host.project().id;
    bool currentWaits = false;
    for (PendingChange& change : m_changes) {
        // Also one on its way, which may yet fail; not one kept out, which only a new edit sends.
        if (change.projectId == projectId && writesCurrentLink(change) && !change.keptOut)
            currentWaits = true;
        if (!change.writing)
            makeDue(change);
    }
    updateSaveWaiting();
    // The open project goes whole, in one write queued behind the changes before it; not
    // while a link of it changes (the whole write would put the section into the new link).
    const bool relinking = std::any_of(m_changes.cbegin(), m_changes.cend(), [&](const PendingChange& c) {
        return c.relink && c.projectId == projectId;
    });
    if ((force || currentWaits) && !m_host.isPlaceholderProject() && !isHeld(projectId) && !relinking) {
        // The whole write carries the content of the changes it replaces, and the stored
        // content of the rest: a kept file that holds them needs no new writing for it.
        followList();
        const bool stale = m_keptStale;
        // It writes the project's own sections, and the texts and artwork rows of the changes
        // it replaces: a text or artwork another project shares, which this one did not
        // change, stays as stored.
        PendingChange whole;
        QSet<SaveSection> sections{SaveSection::details, SaveSection::artworks};
        if (m_shownProject != projectId)
            seedShownValues();
        // A change with an edit of an artwork the project no longer shows, or shows at an older
        // value, stays: the whole write does not carry it. The whole write carries the field
        // edits of those it replaces, and no other field.
        PendingChange shown;
        shown.artworkStamps = shownRowAges(m_host.snapshot());
        QHash<QString, FieldStamps> edits;
        // As old as the newest change it replaces; replacing none, it moves no time.
        Instant changedAt = m_host.project().updatedAt;
        m_changes.removeIf([&](const PendingChange& c) {
            if (c.projectId != projectId || c.writing || !writesCurrentLink(c) || !keepsArtworkEditsOf(shown, c))
                return false;
            changedAt = std::max(changedAt, c.project.updatedAt);
            for (SaveSection section : allCases<SaveSection>()) {
                if (carries(c, section))
                    sections.insert(section);
            }
            for (auto row = c.artworkStamps.cbegin(); row != c.artworkStamps.cend(); ++row) {
                if (shown.artworkStamps.contains(row.key()))
                    keepNewestFields(edits[row.key()], *row);
            }
            return true;
        });
        whole.projectId = projectId;
        whole.whole = true;
        const QHash<SaveSection, qint64> links = currentLinks(projectId);
        for (SaveSection section : sections)
            whole.links.insert(section, links.value(section));
        whole.project = m_host.project();
        whole.project.updatedAt = changedAt;
        whole.snapshot = m_host.snapshot();
        whole.repository = m_host.repository();
        whole.generation = webCVSaveGenerations.value(projectId, 0);
        whole.due = true;
        // It carries each text with the stamp of the edit that made what the screen shows.
        stampShownTexts(whole);
        whole.artworkStamps = edits;
        record(std::move(whole));
        m_keptStale = stale;
    }
    pump();
}

void SaveScheduler::waitForImportToHandOverItsWrite()
{
    const auto waits = [this] {
        return m_host.isImportingProjectPackage() && !m_importWrite && !m_stopWaitingForOtherProgram;
    };
    if (!isMainThread() || !QCoreApplication::instance() || !waits())
        return;
    // The edits go first, beside the import's copying.
    flushPendingSaves(false);
    const WaitShown shown(m_host);
    // A termination signal ends the wait: the import is dropped, as a quit anyway drops it.
    while (waits())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void SaveScheduler::flushOnExit()
{
    if (m_quitting)
        return;  // a stop asked from inside the quit's wait: what it kept stays kept
    const QScopedValueRollback quitting(m_quitting, true);
    // What is unwritten is on disk before anything is tried, so that a kill at any moment of
    // the quit loses nothing accepted; the file keeps what is still unwritten as the writes
    // go, and goes once everything is written. No debounce ends while the keep is waited
    // for: the quit writes everything at once after it, each write waiting only briefly.
    cancelAllDebounces();
    updateSaveWaiting();
    keepUnwrittenSaves();
    // An import still reading or placing its package is not dropped: the quit waits until it
    // has ended or handed over its write, which is then taken like any other.
    waitForImportToHandOverItsWrite();
    // From the first try on, a write waits only briefly for another program's lock, so the
    // window can say at once that the quit waits for it; an import's write too. A quit told
    // not to wait (a termination signal) does not wait at all.
    if (const std::shared_ptr<SnapshotRepository>& repository = m_host.repository())
        repository->limitWaitForOtherPrograms(m_stopWaitingForOtherProgram ? 0 : kExitLockWaitMs);
    // An import's report would come after the quit: its outcome is taken here. While another
    // program holds the database its write goes again, as the other writes of a quit do.
    if (const std::shared_ptr<ImportWrite> write = std::exchange(m_importWrite, nullptr)) {
        waitBehindSaves([] {});
        const auto failure = [&] {
            const std::lock_guard lock(write->mutex);
            return write->error;
        };
        const bool waits = StorageError::isBusyError(failure()) && isMainThread();
        if (waits)
            m_host.setIsWaitingForOtherProgram(true, true);
        while (waits && StorageError::isBusyError(failure()) && !m_stopWaitingForOtherProgram) {
            const auto done = std::make_shared<std::atomic_bool>(false);
            saveQueue.async([write, done] {
                std::exception_ptr error;
                try {
                    write->write();
                } catch (...) {
                    error = std::current_exception();
                }
                const std::lock_guard lock(write->mutex);
                write->error = error;
                *done = true;
                QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::None));  // wakes the wait
            });
            // The artist's answer in the window comes in as events.
            while (!*done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (waits)
            m_host.setIsWaitingForOtherProgram(false, true);
        write->finished(failure());
    }
    writeBeforeExit();
    if (keepUnwrittenSaves()) {
        // Kept for the next start, which writes them: this run does not any more, and the
        // file is now what it holds from before.
        m_keeping = false;
        m_changes.clear();
        m_keptFile.forgetEarlier();
    }
}

void SaveScheduler::writeBeforeExit()
{
    if (!QCoreApplication::instance() || !isMainThread()) {
        // No window to answer: the writes are waited for as they are; a link change settling
        // meanwhile may record one more change, written too.
        for (int round = 0; round < 2; ++round) {
            flushPendingSaves(false);
            waitBehindSaves([] {});
        }
        return;
    }
    const auto underWay = [this] {
        return std::any_of(m_changes.cbegin(), m_changes.cend(), [](const PendingChange& c) { return c.writing; });
    };
    bool said = false;
    const auto say = [&] {
        if (!std::exchange(said, true))
            m_host.setIsWaitingForOtherProgram(true, false);
    };
    flushPendingSaves(false);
    qint64 flushedThrough = m_nextOrder;
    for (;;) {
        // The writes' reports and the artist's answer in the window come in as events. The
        // window comes with the first write that met another program's lock.
        while (underWay()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (StorageError::isBusyError(m_lastFailure) && hasFailedChanges() && !m_stopWaitingForOtherProgram)
                say();
        }
        if (m_nextOrder != flushedThrough) {
            // Recorded meanwhile (a link change settling), and kept with the list: written too.
            flushPendingSaves(false);
            flushedThrough = m_nextOrder;
            continue;
        }
        if (!hasFailedChanges() || m_stopWaitingForOtherProgram)
            break;
        if (!StorageError::isBusyError(m_lastFailure)) {
            // Kept for the next start; or, when even that failed, the artist is told that
            // quitting loses them, and the writes and the keeping go again after a pause.
            if (!m_keepFailure)
                break;
            say();
            bool paused = false;
            QTimer pause;
            pause.setSingleShot(true);
            QObject::connect(&pause, &QTimer::timeout, [&paused] { paused = true; });
            pause.start(kExitRetryPauseMs);
            while (!paused && !m_stopWaitingForOtherProgram)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (m_stopWaitingForOtherProgram || keepUnwrittenSaves())
                break;
        }
        say();
        if (m_failedSaveRetry) {
            m_failedSaveRetry->cancel();
            m_failedSaveRetry.reset();
        }
        if (retryFailedSaves() == 0)
            break;
    }
    if (said)
        m_host.setIsWaitingForOtherProgram(false, false);
}

void SaveScheduler::stopWaitingForOtherProgram()
{
    m_stopWaitingForOtherProgram = true;
    if (const std::shared_ptr<SnapshotRepository>& repository = m_host.repository())
        repository->limitWaitForOtherPrograms(0);  // the try under way gives up too
}

std::function<QList<UnwrittenSave>()> SaveScheduler::unwrittenSaves() const
{
    // As they would have been written, oldest first; the next start writes them before
    // anything else. Each section of a change with its own content and the asset its link
    // named when it was made; the rest (the project row, the documents) is the newest.
    struct Entry {
        UnwrittenSave save;
        QString link;
    };
    QList<Entry> entries;
    for (const PendingChange& change : std::as_const(m_changes)) {
        if (isTitles(change)) {
            Entry titles;
            titles.save.labels = change.labels;
            titles.save.stamp = change.stamp;
            entries.append(titles);
            continue;
        }
        const auto [project, snapshot] = latestState(change.projectId);
        if (change.relink) {
            // The link alone: what the section shows with it is in the changes after it.
            const LinkChange& link = *change.relink;
            Entry entry;
            entry.save.section = link.section;
            entry.save.project = project;
            entry.save.link = KeptLink{link.assetId, link.creates, link.title, link.content, link.json, link.time};
            entry.save.stamp = change.stamp;
            entries.append(entry);
            continue;
        }
        for (SaveSection section : allCases<SaveSection>()) {
            if (!carries(change, section))
                continue;
            Entry entry;
            entry.save.section = section;
            entry.save.project = project;
            entry.save.project.updatedAt = std::max(project.updatedAt, change.project.updatedAt);
            entry.save.snapshot = snapshot;
            takeSection(section, change.snapshot, entry.save.snapshot);
            entry.link = LinkedAssets::key(change.projectId, section, change.linkOf(section));
            if (isText(section) || section == SaveSection::artworks)
                entry.save.values = change.valueStamps();
            entry.save.stamp = change.stamp;
            entries.append(entry);
        }
    }
    return [entries, links = m_linkedAssets] {
        QList<UnwrittenSave> saves;
        for (const Entry& entry : entries) {
            UnwrittenSave save = entry.save;
            if (!entry.link.isEmpty()) {
                save.textAssetId = links->known(entry.link);
                if (save.textAssetId && save.textAssetId->isEmpty())
                    continue;  // made for a link that never came to be: nothing holds it
            }
            saves.append(save);
        }
        return saves;
    };
}

void SaveScheduler::followList()
{
    // While everything is removed the list waits: the file goes with the rest first.
    if (!m_keeping || !m_keptStale || !m_host.media() || (m_removing && m_removing->isEmpty()))
        return;
    m_keptStale = false;
    m_keptNumber = m_keptFile.keep(unwrittenSavesPath(m_host.media()->directory()), unwrittenSaves());
    // Everything is stored: the file goes (what it held from before stays). A quit keeps
    // what it records later too before it writes it.
    if (m_changes.isEmpty() && !m_quitting)
        m_keeping = false;
}

void SaveScheduler::watchLockWaits(const std::shared_ptr<SnapshotRepository>& repository)
{
    if (!repository || m_watched.lock() == repository)
        return;
    m_watched = repository;
    std::weak_ptr<int> alive = m_alive;
    repository->observeLockWaits([this, alive] {
        runOnMainThread([this, alive] {
            if (!alive.expired())
                keepWhileWaiting();
        });
    });
}

void SaveScheduler::keepWhileWaiting()
{
    // Nothing accepted waits behind the lock in memory only: with the stamps, a file kept
    // early or kept too long never undoes what the database holds.
    if (m_changes.isEmpty())
        return;
    beginKeeping();
    followList();
}

void SaveScheduler::beginKeeping()
{
    // Written again unless the file holds the list already.
    if (!std::exchange(m_keeping, true) || m_keptFile.failure())
        m_keptStale = true;
}

bool SaveScheduler::keepUnwrittenSaves()
{
    if (!m_host.media())
        return true;
    beginKeeping();
    followList();
    waitOnQueue(m_keptFile.queue(), [] {}, true);
    m_keepFailure = m_keptFile.failure();
    if (!m_keepFailure)
        return true;
    const QByteArray line = QStringLiteral("Quorvane could not keep the changes it could not save: %1\n")
                                .arg(m_host.describeError(m_keepFailure))
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    return false;
}

std::optional<QString> SaveScheduler::quitCannotKeepChanges() const
{
    if (!m_keepFailure)
        return std::nullopt;
    return m_host.describeError(m_keepFailure);
}

// --- Web CV imports ------------------------------------------------------------------------------

bool SaveScheduler::writePendingSavesBeforeWebCVImport(const QString& projectId, bool replacesCV)
{
    m_webCVImports.insert(projectId, {m_nextOrder, replacesCV});
    cancelDebounce(projectId);
    bool keptBack = false;
    if (replacesCV) {
        // The text a kept-back CV change was made for, learnt before the import may give the
        // project a copy of its own: another project's CV still gets the edit.
        saveQueue.async([assets = m_linkedAssets, repository = m_host.repository(), projectId,
                         link = linkOf(projectId, SaveSection::cv)] {
            try {
                if (TextAssetStore* texts = repository ? repository->textAssets() : nullptr)
                    assets->resolve(*texts, projectId, SaveSection::cv, link);
            } catch (...) {
                // Read again at its write.
            }
        });
    }
    for (PendingChange& change : m_changes) {
        if (change.projectId != projectId || change.writing || change.keptOut)
            continue;
        if (replacesCV && change.section == SaveSection::cv) {
            keptBack = true;
            change.due = false;
            continue;
        }
        change.due = true;
        change.failed = false;
    }
    pump();
    updateSaveWaiting();
    return keptBack;
}

qint64 SaveScheduler::beginWebCVImportSaves(const QString& projectId)
{
    webCVSaveGenerations[projectId] = webCVSaveGenerations.value(projectId, 0) + 1;
    m_held.insert(projectId);
    beginSaveOperation();
    watchLockWaits(m_host.repository());
    const qint64 stamp = nextWriteStamp();
    m_webCVImports[projectId].stamp = stamp;
    return stamp;
}

void SaveScheduler::endWebCVImportSaves(const QString& projectId, const ImportedSections* imported)
{
    const WebCVImport import = m_webCVImports.take(projectId);
    m_held.remove(projectId);
    // A CV change kept back for the import is replaced by what it wrote, unless the import gave
    // the project a copy of its own: the text another project uses keeps it.
    const auto keptBack = [&](const PendingChange& c) {
        return import.replacesCV && c.projectId == projectId && c.section == SaveSection::cv && !c.writing
            && c.order <= import.startOrder;
    };
    if (imported) {
        m_keptStale = true;
        // Also a change on its way: should it fail, its retry is made on the result.
        for (PendingChange& change : m_changes) {
            if (change.projectId != projectId || keptBack(change))
                continue;
            const std::optional<SaveSection> only = change.whole ? std::nullopt : change.section;
            if (rebase(*imported, change.snapshot, only) && change.section)
                change.fingerprint = sectionFingerprint(*change.section, change.snapshot, change.project);
        }
        if (const auto latest = m_latest.find(projectId); latest != m_latest.end())
            rebase(*imported, latest->second, std::nullopt);
        // What it stored into the CV's text: a reuse from a list read before it shows it.
        if (imported->sections.contains(SaveSection::cv))
            recordWrittenText(imported->cvAsset, sharedText(SaveSection::cv, imported->after), import.stamp);
        if (imported->sections.contains(SaveSection::cv) && !imported->cvCopied) {
            if (m_changes.removeIf(keptBack) > 0)
                m_keptStale = true;
        }
        // The import may have given the project a CV of its own: what is made on its result
        // goes into the text the project links now, read again at its write.
        if (imported->sections.contains(SaveSection::cv)) {
            const qint64 from = linkOf(projectId, SaveSection::cv);
            m_links.insert(linkKey(projectId, SaveSection::cv), from + 1);
            for (PendingChange& change : m_changes) {
                if (change.projectId == projectId && !change.writing && carries(change, SaveSection::cv)
                    && change.linkOf(SaveSection::cv) == from && !keptBack(change))
                    change.links.insert(SaveSection::cv, from + 1);
            }
        }
    }
    markProjectDue(projectId);
    pump();
    endSaveOperation();
    updateSaveWaiting();
}

void SaveScheduler::discardAllSaves(bool titles)
{
    cancelAllDebounces();
    m_changes.removeIf([&](const PendingChange& c) { return titles || !isTitles(c); });
    m_latest.clear();
    m_writtenTexts.clear();
    m_knownLinks.clear();
    m_keptStale = true;
    followList();
    if (m_failedSaveRetry) {
        m_failedSaveRetry->cancel();
        m_failedSaveRetry.reset();
    }
    lastSavedSectionFingerprints.clear();
    forgetShownValues(QString());
    clearSavingState();
}

void SaveScheduler::afterQueuedSaves(std::function<void()> work)
{
    saveQueue.async(std::move(work));
}

void SaveScheduler::drainSaveQueue()
{
    saveQueue.sync([] {});
}

void SaveScheduler::waitBehindSaves(const std::function<void()>& work, bool painting)
{
    waitOnQueue(saveQueue, work, painting);
}

void SaveScheduler::waitOnQueue(SerialQueue& queue, const std::function<void()>& work, bool painting)
{
    if (!painting || !QCoreApplication::instance() || !isMainThread()) {
        queue.sync(work);
        return;
    }
    struct Wait {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::exception_ptr error;
    };
    const auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    queue.async([wait, &work, &loop] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Under the lock: the loop exists until the waiter has seen `done`.
        std::lock_guard lock(wait->mutex);
        wait->error = error;
        wait->done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        wait->finished.notify_all();
    });

    const WaitShown shown(m_host);
    // Entered from a posted event, the loop would not look at the events posted before it
    // (a result from the save queue) until something else is posted: they go meanwhile.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    for (;;) {
        {
            std::lock_guard lock(wait->mutex);
            if (wait->done)
                break;
        }
        // A loop asked to stop with the application runs no more: wait plainly then.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) < 0) {
            std::unique_lock lock(wait->mutex);
            wait->finished.wait(lock, [&] { return wait->done; });
            break;
        }
    }
    if (wait->error)
        std::rethrow_exception(wait->error);
}

// --- Saving state and badges -----------------------------------------------------------------

void SaveScheduler::beginSaveOperation()
{
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    if (activeSaveOperations == 0)
        savingStateBeganAt = m_host.time()->now();
    activeSaveOperations += 1;
    m_host.setIsSaving(true);
}

void SaveScheduler::endSaveOperation()
{
    activeSaveOperations = std::max<qint64>(activeSaveOperations - 1, 0);
    if (activeSaveOperations > 0)
        return;
    const Instant began = savingStateBeganAt.value_or(m_host.time()->now());
    const qint64 elapsedMs = qint64((m_host.time()->now().secondsSinceReference() - began.secondsSinceReference()) * 1000.0);
    const qint64 remaining = kMinimumSavingVisibleMs - elapsedMs;
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    if (remaining > 0) {
        std::weak_ptr<int> alive = m_alive;
        savingStateResetWorkItem = m_host.time()->after(int(remaining), [this, alive] {
            if (!alive.expired())
                resetSavingStateIfIdle();
        });
    } else {
        savingStateBeganAt = std::nullopt;
        m_host.setIsSaving(false);
    }
}

void SaveScheduler::resetSavingStateIfIdle()
{
    if (activeSaveOperations != 0)
        return;
    savingStateBeganAt = std::nullopt;
    m_host.setIsSaving(false);
}

void SaveScheduler::clearSavingState()
{
    if (savingStateResetWorkItem) {
        savingStateResetWorkItem->cancel();
        savingStateResetWorkItem.reset();
    }
    activeSaveOperations = 0;
    savingStateBeganAt = std::nullopt;
    m_host.setIsSaving(false);
}

void SaveScheduler::markSectionSaved(SaveSection section)
{
    primeAutosaveBadge(section);
    QHash<SaveSection, bool> flags = m_host.savedFlags();
    flags.insert(section, true);
    m_host.setSavedFlags(flags);
    std::weak_ptr<int> alive = m_alive;
    m_host.time()->after(kSavedFlagMs, [this, alive, section] {
        if (!alive.expired())
            clearSavedFlag(section);
    });
}

void SaveScheduler::clearSavedFlag(SaveSection section)
{
    QHash<SaveSection, bool> flags = m_host.savedFlags();
    flags.insert(section, false);
    m_host.setSavedFlags(flags);
}

void SaveScheduler::primeAutosaveBadge(SaveSection section)
{
    if (m_host.autosaveBadgePrimedSections().contains(section))
        return;
    QSet<SaveSection> sections = m_host.autosaveBadgePrimedSections();
    sections.insert(section);
    m_host.setAutosaveBadgePrimedSections(sections);
    persistAutosaveBadgePrimedSections(m_host.project().id, sections);
}

QSet<SaveSection> SaveScheduler::loadAutosaveBadgePrimedSections(const QString& projectId) const
{
    QSet<SaveSection> out;
    const auto stored = m_host.defaults().stringListValue(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId);
    if (!stored)
        return out;
    for (const QString& raw : *stored) {
        if (auto s = fromRaw<SaveSection>(raw))
            out.insert(*s);
    }
    return out;
}

void SaveScheduler::seedSavedSectionFingerprints()
{
    seedSavedSectionFingerprints(m_host.project(), m_host.snapshot());
}

void SaveScheduler::seedSavedSectionFingerprints(const Project& project, const StudioSnapshot& snapshot)
{
    for (SaveSection s : allCases<SaveSection>())
        lastSavedSectionFingerprints.insert(s, sectionFingerprint(s, snapshot, project));
    if (project.id != m_shownProject)
        seedShownValues();
}

void SaveScheduler::persistAutosaveBadgePrimedSections(const QString& projectId, const QSet<SaveSection>& sections)
{
    QStringList raw;
    for (SaveSection s : sections)
        raw.append(toRaw(s));
    raw.sort();
    m_host.defaults().setStringList(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId, raw);
}

void SaveScheduler::clearAutosaveBadgePrimedSections(const QString& projectId)
{
    if (projectId == m_host.project().id)
        m_host.setAutosaveBadgePrimedSections({});
    m_host.defaults().remove(settings_keys::autosaveBadgePrimedSections + QLatin1Char('.') + projectId);
}

void SaveScheduler::clearAllAutosaveBadgePrimedSections()
{
    m_host.setAutosaveBadgePrimedSections({});
    m_host.defaults().remove(settings_keys::autosaveBadgePrimedSections);
    const QString prefix = settings_keys::autosaveBadgePrimedSections + QLatin1Char('.');
    for (const QString& key : m_host.defaults().allKeys()) {
        if (key.startsWith(prefix))
            m_host.defaults().remove(key);
    }
}

}  // namespace quorvane
