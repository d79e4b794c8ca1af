#include "store/AppStore.h"
#include "store/CurrentProject.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include "model/LocalizedStrings.h"
#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/MediaImportTransaction.h"
#include "storage/SnapshotRepository.h"
#include "storage/StorageError.h"
#include "storage/WriteStamps.h"
#include "store/SettingsKeys.h"

#include <QDir>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace quorvane {

HydratedImportMedia PackageImports::hydrateCriticalImportedMedia(const std::shared_ptr<FilesMediaStore>& mediaStore,
                                                                     StudioSnapshot& snapshot,
                                                                     const PackageMedia& media)
{
    HydratedImportMedia result;
    if (media.isEmpty())
        return result;
    if (!mediaStore)
        throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("No media folder"));

    const ImageOptimizer optimizer;
    const QDir folder(mediaStore->directory());
    struct Placed {
        Artwork* artwork;
        std::optional<QString> mimeType;
        std::optional<std::pair<qint64, qint64>> size;  // found while the image is staged
    };
    std::vector<Placed> placed;
    for (Artwork& artwork : snapshot.artworks.images) {
        if (!media.contains(artwork.id))
            continue;
        // The reader's check found the type; images given as bytes are sniffed here.
        const QString checked = media.mimeType(artwork.id);
        placed.push_back(Placed{&artwork, checked.isEmpty() ? optimizer.mimeType(media.value(artwork.id)) : checked,
                                std::nullopt});
    }
    // Each image is read from the package, measured and written by one staging thread.
    QList<OriginalMediaImportItem> items;
    for (Placed& p : placed) {
        const QString id = p.artwork->id;
        items.append(OriginalMediaImportItem{id, QByteArray(), optimizer.fileExtension(p.mimeType), [&media, &p, id] {
                                                 QByteArray bytes = media.value(id);
                                                 p.size = ImageOptimizer().imageMetadata(bytes);
                                                 return bytes;
                                             }});
    }
    if (items.isEmpty())
        return result;

    // Staging removes its folder when it fails; a failed commit undoes its own moves.
    std::shared_ptr<OriginalMediaImportTransaction> transaction = OriginalMediaImportTransaction::stage(items, *mediaStore);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Placed& p = placed[size_t(i)];
        Artwork& artwork = *p.artwork;
        artwork.imagePath = folder.filePath(artwork.id + QStringLiteral("_orig.") + items[i].fileExtension);
        artwork.mimeType = p.mimeType.value_or(QStringLiteral("image/jpeg"));
        if (p.size) {
            artwork.width = p.size->first;
            artwork.height = p.size->second;
            artwork.aspect = double(p.size->first) / double(std::max<qint64>(p.size->second, 1));
        }
        artwork.imageByteSize = media.byteSize(artwork.id);
        artwork.originalByteSize = media.byteSize(artwork.id);
        result.pendingArtworkIDs.append(artwork.id);
    }
    transaction->commit();
    result.transaction = transaction;
    return result;
}

Task<std::exception_ptr> PackageImports::applyImportedProject(const Project& project, const StudioSnapshot& snapshot,
                                                        const QList<LabelOverrideEntry>& labelOverrides)
{
    m_host.announceProjectChange();  // before the project left behind is captured
    const StudioSnapshot previousSnapshot = m_host.snapshot();
    const Project previousProject = m_host.project();
    const bool previousWasPlaceholder = m_host.isPlaceholderProject();
    const bool takeImportedDetails =
        !hasArtistIdentityContent(previousSnapshot.details) && hasArtistIdentityContent(snapshot.details);

    const std::shared_ptr<AtomicProjectImportRepository> repository = sharedSQLiteRepository();
    if (!repository) {
        return Task<std::exception_ptr>::ready(std::make_exception_ptr(StorageError(
            StorageError::kRepositoryDomain, 0, QStringLiteral("The project cannot be written in one transaction"))));
    }

    const auto clearCaches = [this] { m_renders.clearCaches(); };
    // Nothing of the import may stay on screen or in a cache.
    const auto restore = [=, this] {
        m_host.publishSnapshot(previousSnapshot);
        m_host.publishProject(previousProject);
        m_host.setIsPlaceholderProject(previousWasPlaceholder);
        m_host.saves().seedShownValues();
        clearCaches();
    };
    clearCaches();
    try {
        m_host.publishSnapshot(snapshot);
        if (!takeImportedDetails) {
            m_host.editSnapshot([&](StudioSnapshot& s) {
                s.details = previousSnapshot.details;
                s.detailsCreatedAt = previousSnapshot.detailsCreatedAt;
                s.detailsUpdatedAt = previousSnapshot.detailsUpdatedAt;
            });
        }
        m_host.editSnapshot([](StudioSnapshot& s) {
            s.cvTitle = trimmedTitleOrDefault(s.cvTitle, QStringLiteral("CV"));
            s.statementTitle = trimmedTitleOrDefault(s.statementTitle, QStringLiteral("Artist statement"));
            s.projectStatementTitle = trimmedTitleOrDefault(s.projectStatementTitle, QStringLiteral("Project Statement"));
            s.biographyTitle = trimmedTitleOrDefault(s.biographyTitle, QStringLiteral("Biography"));
        });
        m_host.publishProject(project);
        m_host.normalizeSnapshot();
        Project withUnit = m_host.project();
        withUnit.unit = m_host.snapshot().artworks.unit;
        m_host.publishProject(withUnit);
    } catch (...) {
        restore();
        return Task<std::exception_ptr>::ready(std::current_exception());
    }

    // The transaction copies every image into the database: it runs on the save queue,
    // off the main thread, which keeps the window responsive. No save of the project
    // starts before it ends.
    const Project written = m_host.project();
    const StudioSnapshot writtenSnapshot = m_host.snapshot();
    m_host.saves().seedShownValues();
    // A stored artwork it takes in was read before the import: an edit of another project's
    // may be newer.
    QStringList artworks;
    for (const Artwork& artwork : writtenSnapshot.artworks.images)
        artworks.append(artwork.id);
    m_host.saves().showNewestArtworks(artworks);
    const Task<std::exception_ptr> done = Task<std::exception_ptr>::pending();
    m_host.saves().writeImportedProject(
        written.id,
        [repository, written, writtenSnapshot, labelOverrides] {
            // An artwork it reuses is the stored one, taken in: only a row not stored is written.
            const ValueStampsScope takenIn(ValueStamps{});
            repository->importProject(written, writtenSnapshot, labelOverrides);
        },
        [this, done, restore, clearCaches, labelOverrides, importedId = written.id,
         titlesBefore = m_host.labelOverrideEntries()](const std::exception_ptr& error) {
            // A project opened since the write began stays open, whatever its outcome.
            const bool stillOpen = m_host.project().id == importedId;
            if (error) {
                // Nothing edited meanwhile is written into the project that never was.
                m_host.saves().endHold(false);
                if (stillOpen)
                    restore();
                else
                    clearCaches();
                done.resolve(error);
                return;
            }
            // The write replaced every title, also one still to be written from before it;
            // those set while it ran are newer and stay.
            m_host.saves().endHold(true);
            QList<LabelOverrideEntry> titles = labelOverrides;
            for (const LabelOverrideEntry& entry : m_host.labelOverrideEntries()) {
                if (!titlesBefore.contains(entry))
                    titles.append(entry);
            }
            m_host.adoptStoredLabelOverrides(titles);
            if (stillOpen)
                m_host.defaults().setString(settings_keys::currentProjectId, importedId);
            m_host.clearAutosaveBadgePrimedSections(importedId);
            m_host.setErrorToast(ToastMessage{QUuid::createUuid(), std::nullopt,
                                              InterfaceText::fromKey(QStringLiteral("success.project_imported")),
                                              ToastStyle::success, std::nullopt, ToastPlacement::center});
            done.resolve(std::exception_ptr());
        });
    return done;
}

}  // namespace quorvane
