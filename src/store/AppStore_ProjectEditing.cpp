#include "store/AppStorePrivate.h"
#include "store/CopyRemap.h"
#include "store/Thumbnails.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include "model/LocalizedStrings.h"
#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SnapshotRepository.h"
#include "storage/WriteStamps.h"
#include "store/SettingsKeys.h"

#include <QFile>

namespace quorvane {

namespace {

// What was typed into the name or title is clean already; the store lays it out.
QString cleanedProjectText(const QString& stored, const QString& text)
{
    const QString value = normalizeSingleLineEdit(stored, text, kProjectNameLimit);
    return value.isEmpty() ? QStringLiteral("Portfolio") : value;
}

// The bytes of an artwork's stored image: its original file, else its database row or
// its file in the media folder. Any thread.
std::optional<QByteArray> storedImageData(const Artwork& artwork, SnapshotRepository& repository,
                                          const FilesMediaStore& media)
{
    const QStringList originals = media.originalFileURL(artwork.id);
    if (!originals.isEmpty()) {
        if (auto bytes = FilesMediaStore::readFileData(originals.first()))
            return bytes;
    }
    if (!artwork.imagePath)
        return std::nullopt;
    if (artwork.imagePath->startsWith(MediaBlobStore::kMediaScheme)) {
        MediaBlobStore* blobs = repository.mediaBlobs();
        try {
            return blobs ? blobs->mediaBlob(artwork.id) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }
    // Only files of the media folder are read.
    const QString folder = media.directory() + QLatin1Char('/');
    const QString& path = *artwork.imagePath;
    if (path.startsWith(folder) && !path.mid(folder.size()).contains(QLatin1Char('/')))
        return FilesMediaStore::readFileData(path);
    return std::nullopt;
}

// A private copy of every artwork's stored image, under the copied artwork's id; an
// artwork whose image cannot be read or written keeps sharing the original's image reference.
// Each copy is marked as placed before it is written, its id added to `placed`: until its
// record is stored, a failure or the next start removes it.
void copyArtworkImages(const QList<Artwork>& originals, QList<Artwork>& copies, SnapshotRepository& repository,
                       const FilesMediaStore& media, QStringList& placed)
{
    const ImageOptimizer optimizer;
    for (qsizetype i = 0; i < originals.size() && i < copies.size(); ++i) {
        const std::optional<QByteArray> bytes = storedImageData(originals.at(i), repository, media);
        if (!bytes)
            continue;
        Artwork& target = copies[i];
        const std::optional<QString> mime = optimizer.mimeType(*bytes);
        const QString path = media.directory() + QLatin1Char('/') + target.id + QStringLiteral("_orig.")
            + optimizer.fileExtension(mime);
        try {
            media.markPlacedOriginal(target.id);
            placed.append(target.id);
            writeFileAtomically(path, *bytes);
        } catch (...) {
            continue;
        }
        target.imagePath = path;
        target.mimeType = mime.value_or(QStringLiteral("image/jpeg"));
        target.imageByteSize = bytes->size();
        target.originalByteSize = bytes->size();
        if (const auto size = optimizer.imageMetadata(*bytes)) {
            target.width = size->first;
            target.height = size->second;
            target.aspect = double(size->first) / double(std::max<qint64>(size->second, 1));
        }
    }
}

}  // namespace

bool AppStore::setProjectTitle(const QString& title)
{
    const ChangeBatch batch(*this);
    const QString value = cleanedProjectText(d->m_project.projectTitle, title);
    if (value == d->m_project.projectTitle)
        return true;
    Project p = d->m_project;
    p.projectTitle = value;
    setProject(p);
    d->projects.setEditedTitleProjectID(d->m_project.id);
    d->m_saves->scheduleSave(SaveSection::details, true);
    return true;
}

bool AppStore::renameProject(const QString& name)
{
    const ChangeBatch batch(*this);
    const QString value = cleanedProjectText(d->m_project.projectName, name);
    if (value == d->m_project.projectName)
        return true;
    Project p = d->m_project;
    p.projectName = value;
    setProject(p);
    d->m_saves->scheduleSave(SaveSection::details, true);
    return true;
}

bool AppStore::setPageOrientation(DocumentOrientation requested)
{
    const ChangeBatch batch(*this);
    const DocumentOrientation effective =
        requested == DocumentOrientation::landscape && d->m_project.kind == ProjectKind::catalogue
            ? DocumentOrientation::landscape
            : DocumentOrientation::portrait;
    if (d->m_project.orientation == effective)
        return true;
    Project p = d->m_project;
    p.orientation = effective;
    setProject(p);
    d->projects.normalizeDocumentOrientations();
    d->m_saves->scheduleSave(SaveSection::details, true);
    return true;
}

bool AppStore::duplicateCurrentProject()
{
    // Until the copy is stored or refused.
    auto wait = d->actionLockWait();
    if (!d->afterImportWrite())
        return false;
    const Project& source = d->m_project;
    const StudioSnapshot& snapshot = d->m_snapshot;
    const Instant time = now();

    QHash<QString, QString> artworkIds;
    for (const Artwork& a : snapshot.artworks.images)
        artworkIds.insert(a.id, newIdentifier());
    QHash<QString, QString> documentIds;
    for (const Document& d : snapshot.documents)
        documentIds.insert(d.id, newIdentifier());

    Project copy = source;
    copy.id = newIdentifier();
    copy.createdAt = time;
    copy.updatedAt = time;

    StudioSnapshot copied = snapshot;
    copied.artworks.images.clear();
    for (Artwork a : snapshot.artworks.images) {
        a.id = artworkIds.value(a.id, newIdentifier());
        copied.artworks.images.append(a);
    }
    copied.documents.clear();
    for (Document d : snapshot.documents) {
        d.id = documentIds.value(d.id, newIdentifier());
        d.projectId = copy.id;
        d.createdAt = time;
        d.updatedAt = time;
        copied.documents.append(d);
    }
    keepDocumentOrder(copied.documents);
    // Every copied link gets an id of its own and points at the copied document and
    // artwork, so the copy shares no link with the original project.
    copied.documentArtworkLinks.clear();
    for (const DocumentArtworkLink& l : snapshot.documentArtworkLinks) {
        if (!documentIds.contains(l.documentId) || !artworkIds.contains(l.artworkId))
            continue;
        copied.documentArtworkLinks.append(DocumentArtworkLink{newIdentifier(), documentIds.value(l.documentId),
                                                               artworkIds.value(l.artworkId), l.position});
    }

    // The images are copied and the copy is written off the interface thread; the toast
    // says when it is there.
    // A copy dropped because everything was deleted meanwhile has no outcome.
    Task<std::optional<std::exception_ptr>>::run(
        TaskPriority::userInitiated,
        [copy, copied, originals = snapshot.artworks.images, repository = d->m_repository, media = d->m_media,
         copies = d->m_copies, wipes = d->m_copies->wipes.load(), wait = std::move(wait),
         stamp = nextWriteStamp()](const CancellationFlag&) mutable -> std::optional<std::exception_ptr> {
            const std::lock_guard lock(copies->mutex);
            if (copies->wipes != wipes)
                return std::nullopt;
            QStringList placed;
            std::exception_ptr failure;
            try {
                if (media)
                    copyArtworkImages(originals, copied.artworks.images, *repository, *media, placed);
                // As old as the values it copied: an edit made after the click is newer.
                const WriteStampScope stamped(stamp);
                repository->save(copy, copied);
            } catch (...) {
                failure = std::current_exception();
            }
            wait.reset();
            // Stored, the records name the copies; otherwise the copies go.
            for (const QString& id : std::as_const(placed)) {
                if (failure) {
                    for (const QString& file : media->originalFileURL(id))
                        QFile::remove(file);
                }
                media->forgetPlacedOriginal(id);
            }
            return failure;
        })
        .then(this, [this, copy](const std::optional<std::exception_ptr>& outcome) {
            if (!outcome)
                return;
            if (*outcome) {
                // Nothing retries a copy: the message names why it was not made.
                showRefusal(d->describeRefusal(*outcome));
                return;
            }
            d->projects.markProjectListChanged();
            refreshProjectSummaries(true);
            showSuccessToast(QStringLiteral("inspector.project.duplicate.done"), std::nullopt,
                             {projectDisplayName(copy)});
        });
    return true;
}

bool AppStore::deleteCurrentProject()
{
    const auto wait = d->actionLockWait();
    LibraryStore* library = d->m_repository->library();
    if (!library || !d->afterImportWrite())
        return false;
    d->announceProjectChange();
    const Project deleted = d->m_project;
    // Its edits go first: what it shares with another project (a reused text, a library
    // artwork) keeps them.
    d->m_saves->writePendingSavesOfProject(deleted.id);
    // Archived behind the writes already queued, the window painting meanwhile. Nothing of
    // the deleted project may be written after it: a late write would make it live again.
    try {
        d->m_saves->removeBehindSaves(deleted.id, [library, id = deleted.id] { library->archiveProject(id); });
    } catch (...) {
        showRefusal(d->describeRefusal(std::current_exception()));
        return false;
    }
    d->m_saves->discardPendingSavesOfProject(deleted.id);

    d->m_renders->clearCaches();
    d->m_defaults.remove(settings_keys::currentProjectId);
    d->m_defaults.setBool(settings_keys::projectShellCompleted, false);

    const Instant time = now();
    const Project placeholder = placeholderProject(deleted.locale, deleted.unit, time);

    StudioSnapshot snapshot;
    snapshot.artworks.unit = deleted.unit;
    if (const auto shell = loadProjectShellData(true); shell && shell->details)
        snapshot.details = *shell->details;
    applyDefaultTitles(snapshot);

    setProject(placeholder);
    // Like the launch placeholder, it is kept in memory only until a project is opened.
    d->projects.setPlaceholder(true);
    setSnapshot(snapshot);
    d->projects.normalizeSnapshot();
    d->projects.backfillSectionTimestamps();
    d->m_saves->seedSavedSectionFingerprints();

    d->projects.markProjectListChanged();
    refreshProjectSummaries(true);
    setIsProjectShellActive(true);

    const QString kindKey = deleted.kind == ProjectKind::catalogue ? QStringLiteral("inspector.project.type.catalogue")
                                                                   : QStringLiteral("inspector.project.type.portfolio");
    showSuccessToast(QStringLiteral("inspector.project.delete.done"), std::nullopt,
                     {QVariant::fromValue(InterfaceText::fromKey(kindKey)), projectDisplayName(deleted)});
    return true;
}

}  // namespace quorvane
