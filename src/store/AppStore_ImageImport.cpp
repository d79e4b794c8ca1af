#include "store/AppStorePrivate.h"
#include "store/Thumbnails.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include "model/LocalizedStrings.h"
#include "storage/ArtworkFields.h"
#include "storage/FilesMediaStore.h"
#include "store/ImageImportFiles.h"

#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

namespace quorvane {

// --- Files ------------------------------------------------------------------------------------

StagedImageFiles stageImportedImageFiles(const QString& id, const QByteArray& data, const FilesMediaStore& media)
{
    if (!isSafeMediaNameComponent(id))
        throw FileSystemError(FileSystemError::Kind::invalidName, QStringLiteral("Invalid media file name."), id);
    const ImageOptimizer optimizer;
    StagedImageFiles staged;
    staged.id = id;
    // Decoding comes first: bytes that are no image leave no file behind.
    staged.web = optimizer.derive(data, ImageDerivativePreset::web());
    const QString extension = optimizer.fileExtension(optimizer.mimeType(data));
    const QString folder = media.directory() + QLatin1Char('/');
    const QString token = newIdentifier();
    staged.originalPath = folder + id + QStringLiteral("_orig.") + extension;
    staged.webPath = folder + id + QStringLiteral("_web_v1.jpg");
    staged.stagedOriginalPath = folder + QLatin1Char('.') + id + QStringLiteral("_orig.staging-") + token;
    staged.stagedWebPath = folder + QLatin1Char('.') + id + QStringLiteral("_web.staging-") + token;
    // Whole on the disk before they are placed; their names become lasting only when placed,
    // by one sync of the folder after the renames (syncPlacedImageFiles).
    try {
        writeNewFile(staged.stagedOriginalPath, data, true);
        writeNewFile(staged.stagedWebPath, staged.web.data, true);
    } catch (...) {
        discardStagedImageFiles(staged);
        throw;
    }
    return staged;
}

void discardStagedImageFiles(const StagedImageFiles& staged)
{
    if (!staged.stagedOriginalPath.isEmpty())
        QFile::remove(staged.stagedOriginalPath);
    if (!staged.stagedWebPath.isEmpty())
        QFile::remove(staged.stagedWebPath);
}

void commitStagedImageFiles(const StagedImageFiles& staged, const FilesMediaStore& media)
{
    auto move = [&](const QString& from, const QString& to) {
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                                std::filesystem::path(QFile::encodeName(to).toStdString()), error);
        if (error) {
            discardStagedImageFiles(staged);
            throw FileSystemError::ofSystemError(QStringLiteral("Unable to move an image to"), to, error.value());
        }
    };
    move(staged.stagedWebPath, staged.webPath);
    move(staged.stagedOriginalPath, staged.originalPath);
    for (const QString& other : media.originalFileURL(staged.id)) {
        if (other != staged.originalPath)
            QFile::remove(other);
    }
}

void syncPlacedImageFiles(const FilesMediaStore& media)
{
    syncToDisk(media.directory());
}

void removePlacedImageFiles(const StagedImageFiles& staged)
{
    QFile::remove(staged.webPath);
    QFile::remove(staged.originalPath);
}

std::pair<DerivedImageResult, QString> writeImportedImageFiles(const QString& id, const QByteArray& data,
                                                               const FilesMediaStore& media)
{
    const StagedImageFiles staged = stageImportedImageFiles(id, data, media);
    commitStagedImageFiles(staged, media);
    syncPlacedImageFiles(media);
    return {staged.web, staged.webPath};
}

// --- Preparation off the main thread -------------------------------------------------------------

namespace {

constexpr qint64 kNearLimitBytes = 15 * 1024 * 1024;  // more than this carries the size warning

struct PreparationOutcome {
    qint64 index = 0;
    qint64 sourceDataCount = 0;
    std::optional<StagedImageFiles> staged;
    std::exception_ptr failure;  // why there are no staged files
};

// Prepares the items of one batch in parallel; `done` gets the outcomes in the order in
// which they finished, on the main thread.
void prepareImportBatch(AppStore* store, const QList<AppStore::PickedImage>& batch,
                        const std::shared_ptr<FilesMediaStore>& media,
                        std::function<void(QList<PreparationOutcome>)> done)
{
    auto outcomes = std::make_shared<QList<PreparationOutcome>>();
    const qsizetype total = batch.size();
    for (qsizetype i = 0; i < total; ++i) {
        const QByteArray bytes = batch.at(i).data;
        const QString id = newIdentifier();
        auto task = Task<PreparationOutcome>::run(TaskPriority::userInitiated, [i, bytes, id, media](const CancellationFlag&) {
            PreparationOutcome outcome;
            outcome.index = i;
            outcome.sourceDataCount = bytes.size();
            try {
                if (!media)
                    throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("No media folder."));
                outcome.staged = stageImportedImageFiles(id, bytes, *media);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        });
        task.then(store, [outcomes, total, done](const PreparationOutcome& outcome) {
            outcomes->append(outcome);
            if (outcomes->size() == total)
                done(*outcomes);
        });
    }
}

// An image that could not be added or put in place: a write the system refused says its cause
// (a full disk, a file-size limit, a folder that cannot be written) in the words a database
// write uses; anything else is an image that could not be made.
void showImageFailure(AppStore& store, const std::exception_ptr& failure)
{
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const StorageError& error) {
            if (error.writeFailure() != StorageError::WriteFailure::none)
                return store.showErrorMessage(errorText(failure));
        } catch (...) {
        }
    }
    store.showErrorToast(QStringLiteral("error.image_optimize_failed"));
}

QString sizeWarningText(qint64 bytes, const QString& language)
{
    return localizedFormat(QStringLiteral("warn.image_near_limit"), language, {double(bytes) / 1048576.0});
}

}  // namespace

// --- Adding images -------------------------------------------------------------------------------

struct ImageImportRun {
    QList<AppStore::PickedImage> items;
    qsizetype next = 0;
    QList<Artwork> pending;
    QStringList created;
    QString projectId;
    qint64 epoch = 0;
    bool isArtworkImport = false;
    std::function<void()> done;
    qint64 reserved = 0;  // this run's share of d->reservedArtworkSlots
};

struct AppStore::Private::ImageImportSteps {
    static void releaseArtworkSlots(AppStore& store, ImageImportRun& run, qint64 count)
    {
        count = std::min(count, run.reserved);
        run.reserved -= count;
        const qint64 left = store.d->reservedArtworkSlots.value(run.projectId) - count;
        if (left > 0)
            store.d->reservedArtworkSlots.insert(run.projectId, left);
        else
            store.d->reservedArtworkSlots.remove(run.projectId);
    }

    static void flushPendingImportedArtworks(AppStore& store, ImageImportRun& run)
    {
        if (run.pending.isEmpty())
            return;
        releaseArtworkSlots(store, run, run.pending.size());
        store.d->mutateSnapshot([&](StudioSnapshot& s) {
            const qsizetype base = s.artworks.images.size();
            for (qsizetype i = 0; i < run.pending.size(); ++i) {
                Artwork a = run.pending.at(i);
                a.sortIndex = base + i;
                s.artworks.images.append(a);
            }
        });
        run.pending.clear();
    }

    static bool runIsCurrent(const AppStore& store, const ImageImportRun& run)
    {
        return store.project().id == run.projectId && store.d->m_editingEpoch == run.epoch;
    }

    // The run ends for a project no longer open: records not yet in the snapshot belong to
    // it, and their files go, behind the commit that placed them, before the run reports.
    static void abandonRun(AppStore& store, const std::shared_ptr<ImageImportRun>& run)
    {
        releaseArtworkSlots(store, *run, run->reserved);
        const QList<Artwork> pending = std::exchange(run->pending, {});
        QPointer<AppStore> weak(&store);
        store.d->m_saves->afterQueuedSaves([media = store.d->m_media, pending, weak, run] {
            for (const Artwork& a : pending) {
                if (a.imagePath)
                    QFile::remove(*a.imagePath);
                if (media) {
                    for (const QString& original : media->originalFileURL(a.id))
                        QFile::remove(original);
                    media->forgetPlacedOriginal(a.id);
                }
            }
            runOnMainThread([weak, run] {
                if (weak && run->done)
                    run->done();
            });
        });
    }

    // Places the staged files of a batch under their final names, then syncs the folder once
    // for all of them; an outcome whose files could not be placed, or whose names may not be
    // on the disk, loses them. Runs on the save queue: the record of an image enters the
    // snapshot, and so a save, only once its files are in place, and until that save has
    // stored it the mark lets the next start's clean-up remove them.
    static void commitBatch(const FilesMediaStore& media, QList<PreparationOutcome>& outcomes)
    {
        bool placed = false;
        for (PreparationOutcome& outcome : outcomes) {
            if (!outcome.staged)
                continue;
            try {
                media.markPlacedOriginal(outcome.staged->id);
                commitStagedImageFiles(*outcome.staged, media);
                placed = true;
            } catch (...) {
                outcome.failure = std::current_exception();
                discardStagedImageFiles(*outcome.staged);
                media.forgetPlacedOriginal(outcome.staged->id);
                outcome.staged.reset();
            }
        }
        if (!placed)
            return;
        try {
            syncPlacedImageFiles(media);
        } catch (...) {
            // New ids: nothing of an earlier image is under these names.
            for (PreparationOutcome& outcome : outcomes) {
                if (!outcome.staged)
                    continue;
                outcome.failure = std::current_exception();
                removePlacedImageFiles(*outcome.staged);
                media.forgetPlacedOriginal(outcome.staged->id);
                outcome.staged.reset();
            }
        }
    }

    // The committed batch back on the interface thread: its records join the run in order.
    static void acceptBatch(AppStore& store, ImageImportRun& run, const QList<PreparationOutcome>& outcomes)
    {
        for (const PreparationOutcome& outcome : outcomes) {
            if (!outcome.staged) {
                showImageFailure(store, outcome.failure);
                continue;
            }
            run.pending.append(store.d->importedArtworkRecord(*outcome.staged, outcome.sourceDataCount));
            run.created.append(outcome.staged->id);
            if (run.pending.size() >= 3)
                flushPendingImportedArtworks(store, run);
        }
    }
};

void AppStore::addArtworkImages(const QList<PickedImage>& items, bool isArtworkImport, std::function<void()> done)
{
    auto finishNow = [&] {
        if (done)
            done();
    };
    if (items.isEmpty())
        return finishNow();
    // Images other adds are still preparing take their places first.
    const qint64 count = d->m_snapshot.artworks.images.size() + d->reservedArtworkSlots.value(d->m_project.id);
    const std::optional<qint64> remaining = remainingArtworkSlots(count);
    const qint64 free = remaining.value_or(items.size());
    const QString language = currentUILanguage();
    if (free <= 0) {
        setImageSizeWarning(localizedString(QStringLiteral("warn.artworks_limit"), language));
        return finishNow();
    }
    auto run = std::make_shared<ImageImportRun>();
    run->items = items;
    if (free < items.size()) {
        setImageSizeWarning(localizedFormat(QStringLiteral("warn.artworks_selection_clamped"), language,
                                            {QString::number(items.size()), QString::number(free)}));
        run->items = items.mid(0, free);
    }
    run->reserved = run->items.size();
    run->projectId = d->m_project.id;
    d->reservedArtworkSlots[run->projectId] += run->reserved;
    run->epoch = d->m_editingEpoch;
    run->isArtworkImport = isArtworkImport;
    run->done = std::move(done);
    d->continueArtworkImport(run);
}

void AppStore::Private::continueArtworkImport(const std::shared_ptr<ImageImportRun>& run)
{
    if (!ImageImportSteps::runIsCurrent(q, *run))
        return ImageImportSteps::abandonRun(q, run);
    const bool full = m_project.kind == ProjectKind::portfolio
        && m_snapshot.artworks.images.size() + run->pending.size() >= 15;
    if (run->next >= run->items.size() || full) {
        finishArtworkImport(run);
        return;
    }
    const QList<PickedImage> batch = run->items.mid(run->next, 2);
    run->next += batch.size();
    runningImagePreparations += batch.size();
    QPointer<AppStore> weak(&q);
    const qint64 batchSize = batch.size();
    prepareImportBatch(&q, batch, m_media, [weak, run, batchSize](QList<PreparationOutcome> outcomes) {
        auto discardAll = [](const QList<PreparationOutcome>& prepared) {
            for (const PreparationOutcome& o : prepared) {
                if (o.staged)
                    discardStagedImageFiles(*o.staged);
            }
        };
        if (!weak) {
            QThreadPool::globalInstance()->start([outcomes, discardAll] { discardAll(outcomes); });
            return;
        }
        AppStore& store = *weak;
        std::sort(outcomes.begin(), outcomes.end(),
                  [](const PreparationOutcome& a, const PreparationOutcome& b) { return a.index < b.index; });
        auto next = [weak, run, batchSize] {
            weak->d->runningImagePreparations -= batchSize;
            // Let other main-thread work run before the next batch.
            QTimer::singleShot(0, weak.data(), [weak, run] {
                if (weak)
                    weak->d->continueArtworkImport(run);
            });
        };
        if (!ImageImportSteps::runIsCurrent(store, *run)) {
            // Prepared for a project that is no longer open (or data that were reset).
            store.d->m_saves->afterQueuedSaves([outcomes, discardAll] { discardAll(outcomes); });
            return next();
        }
        const std::shared_ptr<FilesMediaStore> media = store.d->m_media;
        if (!media) {
            for (qsizetype i = 0; i < outcomes.size(); ++i)
                store.showErrorToast(QStringLiteral("error.image_optimize_failed"));
            return next();
        }
        store.d->m_saves->afterQueuedSaves([weak, run, media, outcomes, next]() mutable {
            ImageImportSteps::commitBatch(*media, outcomes);
            // A store gone by now leaves the files marked: the next start removes them.
            runOnMainThread([weak, run, outcomes, next] {
                if (!weak)
                    return;
                AppStore& store = *weak;
                if (ImageImportSteps::runIsCurrent(store, *run)) {
                    ImageImportSteps::acceptBatch(store, *run, outcomes);
                } else {
                    // The project changed during the commit: the files go the way of the run's.
                    for (const PreparationOutcome& o : outcomes) {
                        if (o.staged)
                            run->pending.append(store.d->importedArtworkRecord(*o.staged, o.sourceDataCount));
                    }
                }
                next();
            });
        });
    });
}

Artwork AppStore::Private::importedArtworkRecord(const StagedImageFiles& staged, qint64 sourceDataCount) const
{
    Artwork a;
    a.id = staged.id;
    a.imagePath = staged.webPath;
    a.mimeType = staged.web.mimeType;
    a.imageByteSize = staged.web.data.size();
    a.originalByteSize = sourceDataCount;
    a.width = staged.web.width;
    a.height = staged.web.height;
    a.aspect = double(staged.web.width) / double(std::max<qint64>(staged.web.height, 1));
    a.nearLimit = sourceDataCount > kNearLimitBytes;
    a.sizeWarning = a.nearLimit ? sizeWarningText(sourceDataCount, currentUILanguage()) : QString();
    a.sizeWarningDismissed = false;
    return a;
}

void AppStore::Private::finishArtworkImport(const std::shared_ptr<ImageImportRun>& run)
{
    {
        // The caller's completion runs after the batch has delivered its notifications: it
        // may read published state or start an event loop of its own.
        const ChangeBatch batch(q);
        applyFinishedArtworkImport(*run);
    }
    if (run->done)
        run->done();
}

void AppStore::Private::applyFinishedArtworkImport(ImageImportRun& importRun)
{
    ImageImportRun* run = &importRun;
    ImageImportSteps::flushPendingImportedArtworks(q, *run);
    ImageImportSteps::releaseArtworkSlots(q, *run, run->reserved);  // images that failed or were not needed
    // The warning is the project's that took the images, not of one opened since.
    if (ImageImportSteps::runIsCurrent(q, *run) && !q.canAddArtwork(m_snapshot.artworks.images.size()))
        q.setImageSizeWarning(localizedString(QStringLiteral("warn.artworks_limit"), currentUILanguage()));
    if (!run->created.isEmpty()) {
        projects.rebuildDocumentArtworkLinks();
        for (const QString& id : run->created)
            m_thumbs->enqueueArtworkThumbnailRefresh(id, QStringLiteral("add_image"));
        if (run->isArtworkImport) {
            artworkImportSessionHasMutations = true;
            artworkImportSessionSignificantChangeCount += run->created.size();
            artworkImportSessionCreated += run->created;
        } else {
            recordSignificantChanges(run->created.size());
            m_saves->scheduleSave(SaveSection::artworks, true,
                                  SaveScheduler::editedNow(run->created, artworkFieldNames()));
        }
    }
}

void AppStore::addArtworkImageData(const QList<QByteArray>& images, std::function<void()> done)
{
    QList<PickedImage> items;
    for (const QByteArray& data : images)
        items.append(PickedImage{data, std::nullopt});
    addArtworkImages(items, false, std::move(done));
}

void AppStore::beginArtworkImportSession()
{
    d->artworkImportSessionHasMutations = false;
    d->artworkImportSessionSignificantChangeCount = 0;
    d->artworkImportSessionOversizedNotices.clear();
    d->artworkImportSessionCreated.clear();
}

qint64 AppStore::runningImagePreparations() const
{
    return d->runningImagePreparations;
}

bool AppStore::holdsReservedArtworkSlots() const
{
    return !d->reservedArtworkSlots.isEmpty();
}

bool AppStore::artworkImportSessionHasUnsavedAdds() const
{
    return d->artworkImportSessionHasMutations;
}

void AppStore::saveArtworkImportSessionAdds()
{
    if (d->artworkImportSessionHasMutations)
        d->m_saves->scheduleSave(SaveSection::artworks, true,
                                 SaveScheduler::editedNow(d->artworkImportSessionCreated, artworkFieldNames()));
}

void AppStore::discardArtworkImportSession()
{
    d->artworkImportSessionHasMutations = false;
    d->artworkImportSessionSignificantChangeCount = 0;
    d->artworkImportSessionCreated.clear();
}

void AppStore::endArtworkImportSession()
{
    if (!d->artworkImportSessionHasMutations)
        return;
    if (d->artworkImportSessionSignificantChangeCount > 0) {
        d->recordSignificantChanges(d->artworkImportSessionSignificantChangeCount);
        d->artworkImportSessionSignificantChangeCount = 0;
    }
    if (!canAddArtwork(d->m_snapshot.artworks.images.size()))
        setImageSizeWarning(localizedString(QStringLiteral("warn.artworks_limit"), currentUILanguage()));
    d->m_saves->scheduleSave(SaveSection::artworks, true,
                             SaveScheduler::editedNow(d->artworkImportSessionCreated, artworkFieldNames()));
    d->artworkImportSessionHasMutations = false;
    d->artworkImportSessionCreated.clear();
}

// --- Replacing an image --------------------------------------------------------------------------

void AppStore::replaceArtworkImage(const QString& idArgument, const QByteArray& data, std::function<void()> done)
{
    const QString id = idArgument;
    auto finish = [](const std::function<void()>& fn) {
        if (fn)
            fn();
    };
    const auto& images = d->m_snapshot.artworks.images;
    if (std::none_of(images.begin(), images.end(), [&](const Artwork& a) { return a.id == id; }))
        return finish(done);

    const QString projectId = d->m_project.id;
    const qint64 epoch = d->m_editingEpoch;
    auto media = d->m_media;
    d->runningImagePreparations += 1;
    auto task = Task<PreparationOutcome>::run(TaskPriority::userInitiated, [id, data, media](const CancellationFlag&) {
        PreparationOutcome outcome;
        outcome.sourceDataCount = data.size();
        try {
            if (!media)
                throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("No media folder."));
            outcome.staged = stageImportedImageFiles(id, data, *media);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    QPointer<AppStore> weak(this);
    const auto take = [weak, id, projectId, epoch, done, finish](const PreparationOutcome& outcome) {
        if (!weak) {
            if (outcome.staged)
                discardStagedImageFiles(*outcome.staged);
            return;
        }
        AppStore& store = *weak;
        store.d->runningImagePreparations -= 1;
        if (!outcome.staged) {
            showImageFailure(store, outcome.failure);
            return finish(done);
        }
        // The artwork is found again by id, in the project the replacement was asked for.
        qsizetype index = -1;
        if (store.project().id == projectId && store.d->m_editingEpoch == epoch) {
            const auto& current = store.snapshot().artworks.images;
            for (qsizetype i = 0; i < current.size(); ++i) {
                if (current.at(i).id == id) {
                    index = i;
                    break;
                }
            }
        }
        if (index < 0) {
            discardStagedImageFiles(*outcome.staged);
            return finish(done);
        }
        // The record takes the new image now; its files are put in place on the save queue,
        // ahead of every save that stores the record, and the thumbnails follow them.
        const Artwork previous = store.snapshot().artworks.images.at(index);
        store.d->applyReplacedImage(index, *outcome.staged, outcome.sourceDataCount);
        store.d->m_saves->afterQueuedSaves([weak, staged = *outcome.staged, media = store.d->m_media, previous, done,
                                            finish] {
            std::exception_ptr failure;
            try {
                // The record may never be stored (an import's artwork whose write fails):
                // until a save stores it, the mark lets the next start remove these files.
                media->markPlacedOriginal(staged.id);
                commitStagedImageFiles(staged, *media);
                media->removePrintDerivative(staged.id, 1);
                media->removePdfThumbnail(staged.id);
                syncPlacedImageFiles(*media);
            } catch (...) {
                failure = std::current_exception();
                discardStagedImageFiles(staged);
            }
            runOnMainThread([weak, previous, failure, done, finish] {
                if (weak)
                    weak->d->finishReplacedImage(previous, failure);
                finish(done);
            });
        });
    };
    // A wipe that waits for its turn decides first: gone through, the image goes with
    // everything else; refused, the replacement goes on.
    task.then(nullptr, [weak, take](const PreparationOutcome& outcome) {
        if (weak)
            weak->d->afterWipeWait([take, outcome] { take(outcome); });
        else
            take(outcome);
    });
}

void AppStore::Private::applyReplacedImage(qsizetype index, const StagedImageFiles& staged, qint64 sourceDataCount)
{
    const ChangeBatch batch(q);
    const Artwork old = m_snapshot.artworks.images.at(index);
    if (const auto key = imageDataCacheKey(old))
        m_renders->forgetImageData(*key);
    Artwork updated = old;
    const Artwork fresh = importedArtworkRecord(staged, sourceDataCount);
    updated.imagePath = fresh.imagePath;
    updated.mimeType = fresh.mimeType;
    updated.imageByteSize = fresh.imageByteSize;
    updated.originalByteSize = fresh.originalByteSize;
    updated.width = fresh.width;
    updated.height = fresh.height;
    updated.aspect = fresh.aspect;
    updated.nearLimit = fresh.nearLimit;
    updated.sizeWarning = fresh.sizeWarning;
    mutateSnapshot([&](StudioSnapshot& s) { s.artworks.images[index] = updated; });
    const QString id = updated.id;
    recordSignificantChanges(1);
    m_saves->scheduleSave(SaveSection::artworks, true, SaveScheduler::editedNow({id}, artworkImageFieldNames()));
}

void AppStore::Private::finishReplacedImage(const Artwork& previous, const std::exception_ptr& failure)
{
    const bool committed = !failure;
    const QString& id = previous.id;
    const auto& images = m_snapshot.artworks.images;
    const auto found = std::find_if(images.begin(), images.end(), [&](const Artwork& a) { return a.id == id; });
    if (!committed) {
        showImageFailure(q, failure);
        if (found == images.end())
            return;
        const qsizetype index = found - images.begin();
        mutateSnapshot([&](StudioSnapshot& s) {
            Artwork& a = s.artworks.images[index];
            a.imagePath = previous.imagePath;
            a.mimeType = previous.mimeType;
            a.imageByteSize = previous.imageByteSize;
            a.originalByteSize = previous.originalByteSize;
            a.width = previous.width;
            a.height = previous.height;
            a.aspect = previous.aspect;
            a.nearLimit = previous.nearLimit;
            a.sizeWarning = previous.sizeWarning;
        });
        m_saves->scheduleSave(SaveSection::artworks, true, SaveScheduler::editedNow({id}, artworkImageFieldNames()));
        return;
    }
    m_thumbs->invalidateArtworkThumbnailCache(id);
    m_thumbs->setArtworkGeneratedSignature(std::nullopt, id);
    m_thumbs->bumpArtworkThumbnailVersion(id);
    if (found == images.end())
        return;
    // Anything read before the files were in place showed the old image.
    if (const auto key = imageDataCacheKey(*found))
        m_renders->forgetImageData(*key);
    m_thumbs->enqueueArtworkThumbnailRefresh(id, QStringLiteral("replace_image"));
}

}  // namespace quorvane
