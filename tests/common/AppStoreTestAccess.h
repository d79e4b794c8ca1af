#pragma once

// The tests' one way into the store's private part (the save, render, thumbnail and
// import pipelines and their state): `internals(store).saveWorkItems()`,
// `internals(store).performScheduledSave(save)`, `AppStoreTestAccess::sectionFingerprint(...)`.
// Each entry forwards to the member of the same name; screens never use it.

#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include <utility>

namespace quorvane {

class AppStoreTestAccess {
public:
    explicit AppStoreTestAccess(AppStore& store) : m_store(store) {}

#define QUORVANE_FIELD(name) \
    auto& name() const { return m_store.name; }
#define QUORVANE_STATIC_FIELD(name) \
    static auto& name() { return AppStore::name; }
#define QUORVANE_CALL(name)                                  \
    template <class... Args>                                 \
    decltype(auto) name(Args&&... args) const                \
    {                                                        \
        return m_store.name(std::forward<Args>(args)...);    \
    }
#define QUORVANE_STATIC_CALL(name)                           \
    template <class... Args>                                 \
    static decltype(auto) name(Args&&... args)               \
    {                                                        \
        return AppStore::name(std::forward<Args>(args)...);  \
    }

    using ImportFinalizationOutcome = quorvane::ImportFinalizationOutcome;
    using PreparedImportedProject = quorvane::PreparedImportedProject;

    auto& activeSaveOperations() const { return m_store.m_saves->activeSaveOperations; }
    auto& debugImageDataDiskReadCount() const { return m_store.m_renders->debugImageDataDiskReadCount; }
    auto& debugImageDataLoadWorkerIsMainThread() const { return m_store.m_renders->debugImageDataLoadWorkerIsMainThread; }
    auto& debugPdfWorkerRunCounts() const { return m_store.m_renders->debugPdfWorkerRunCounts; }
    auto& debugThumbnailFileReadCount() const { return m_store.m_thumbs->debugThumbnailFileReadCount; }
    auto& didResumePendingImportFinalization() const { return m_store.m_imports->didResumePendingImportFinalization; }
    QUORVANE_FIELD(editedTitlePersistenceProjectID)
    auto& failedSaves() const { return m_store.m_saves->failedSaves; }
    auto& imageDataCache() const { return m_store.m_renders->imageDataCache; }
    auto& imageDataCacheKeys() const { return m_store.m_renders->imageDataCacheKeys; }
    auto& importFinalizationTask() const { return m_store.m_imports->importFinalizationTask; }
    auto& inFlightDocumentPdfThumbLoads() const { return m_store.m_thumbs->inFlightDocumentPdfThumbLoads; }
    auto& inFlightImageLoads() const { return m_store.m_renders->inFlightImageLoads; }
    auto& inFlightImportPackageData() const { return m_store.m_imports->inFlightImportPackageData; }
    auto& inFlightImportPackages() const { return m_store.m_imports->inFlightImportPackages; }
    auto& inFlightPdfRenders() const { return m_store.m_renders->inFlightPdfRenders; }
    auto& isAppActiveForFinalization() const { return m_store.m_imports->isAppActiveForFinalization; }
    QUORVANE_FIELD(labelOverrides)
    auto& latestPreviewRequestID() const { return m_store.m_renders->latestPreviewRequestID; }
    static constexpr int maximumSaveDelayMs() { return SaveScheduler::maximumSaveDelayMs; }
    auto& pdfRenderCache() const { return m_store.m_renders->pdfRenderCache; }
    auto& pdfRenderCacheOrder() const { return m_store.m_renders->pdfRenderCacheOrder; }
    auto& pdfRenderExecutor() const { return m_store.m_renders->pdfRenderExecutor; }
    auto& pendingImportFinalizationJobs() const { return m_store.m_imports->pendingImportFinalizationJobs; }
    QUORVANE_FIELD(projectShellCacheDirty)
    static auto& recordThumbnailRefreshes() { return Thumbnails::recordThumbnailRefreshes; }
    QUORVANE_FIELD(reservedArtworkSlots)
    QUORVANE_FIELD(runningImagePreparations)
    auto& saveQueue() const { return m_store.m_saves->saveQueue; }
    auto& saveWorkItems() const { return m_store.m_saves->saveWorkItems; }
    auto& savingStateResetWorkItem() const { return m_store.m_saves->savingStateResetWorkItem; }
    auto& standaloneDocumentPdfThumbTasks() const { return m_store.m_thumbs->standaloneDocumentPdfThumbTasks; }
    auto& standalonePdfThumbLimiter() const { return m_store.m_thumbs->standalonePdfThumbLimiter; }
    auto& standalonePdfThumbTasks() const { return m_store.m_thumbs->standalonePdfThumbTasks; }
    auto& thumbnailRefreshLog() const { return m_store.m_thumbs->thumbnailRefreshLog; }
    QUORVANE_FIELD(timeSource)
    auto& webCVDeferredSections() const { return m_store.m_saves->webCVDeferredSections; }

    template <class... Args>
    decltype(auto) abandonPdfRendersOnResignActive(Args&&... args) const { return m_store.m_renders->abandonPdfRendersOnResignActive(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) applyImportFinalizationResult(Args&&... args) const { return m_store.m_imports->applyImportFinalizationResult(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) artworkThumbnailRefreshPriority(Args&&... args) const { return m_store.m_thumbs->artworkThumbnailRefreshPriority(std::forward<Args>(args)...); }
    QUORVANE_CALL(backfillSectionTimestamps)
    template <class... Args>
    decltype(auto) beginSaveOperation(Args&&... args) const { return m_store.m_saves->beginSaveOperation(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) cachedPdfRenderResult(Args&&... args) const { return m_store.m_renders->cachedPdfRenderResult(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) currentArtworkThumbnailSignature(Args&&... args) const { return m_store.m_thumbs->currentArtworkThumbnailSignature(std::forward<Args>(args)...); }
    QUORVANE_STATIC_CALL(decodeBackupReminderState)
    template <class... Args>
    decltype(auto) drainSaveQueue(Args&&... args) const { return m_store.m_saves->drainSaveQueue(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) drawOnPdfRenderQueue(Args&&... args) const { return m_store.m_renders->drawOnPdfRenderQueue(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) drawPdf(Args&&... args) const { return m_store.m_renders->drawPdf(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) endSaveOperation(Args&&... args) const { return m_store.m_saves->endSaveOperation(std::forward<Args>(args)...); }
    QUORVANE_CALL(handleApplicationWillTerminate)
    QUORVANE_CALL(hydrateEditTitlesAvailability)
    template <class... Args>
    static decltype(auto) imageCacheKey(Args&&... args) { return RenderService::imageCacheKey(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) importWebDerivativePath(Args&&... args) const { return m_store.m_imports->importWebDerivativePath(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) invalidateArtworkThumbnailCache(Args&&... args) const { return m_store.m_thumbs->invalidateArtworkThumbnailCache(std::forward<Args>(args)...); }
    QUORVANE_CALL(invalidateSectionRenderCache)
    QUORVANE_CALL(lifetimeToken)
    QUORVANE_STATIC_CALL(loadLastProjectDataExportAt)
    template <class... Args>
    decltype(auto) loadReferencedImageData(Args&&... args) const { return m_store.m_renders->loadReferencedImageData(std::forward<Args>(args)...); }
    QUORVANE_CALL(normalizeSnapshot)
    template <class... Args>
    decltype(auto) pdfLabelSignature(Args&&... args) const { return m_store.m_renders->pdfLabelSignature(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) portfolioArtworksData(Args&&... args) const { return m_store.m_renders->portfolioArtworksData(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) portfolioImageMap(Args&&... args) const { return m_store.m_renders->portfolioImageMap(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) portfolioWebImageMap(Args&&... args) const { return m_store.m_renders->portfolioWebImageMap(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) prepareImportedProject(Args&&... args) const { return m_store.m_imports->prepareImportedProject(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) readImageData(Args&&... args) const { return m_store.m_renders->readImageData(std::forward<Args>(args)...); }
    QUORVANE_CALL(rebuildDocumentArtworkLinks)
    QUORVANE_CALL(resetAllDataAndSettings)
    template <class... Args>
    decltype(auto) resumePendingImportFinalization(Args&&... args) const { return m_store.m_imports->resumePendingImportFinalization(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) runArtworkThumbnailPipeline(Args&&... args) const { return m_store.m_thumbs->runArtworkThumbnailPipeline(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) runDocumentThumbnailPipeline(Args&&... args) const { return m_store.m_thumbs->runDocumentThumbnailPipeline(std::forward<Args>(args)...); }
    template <class... Args>
    static decltype(auto) runImportFinalizationJob(Args&&... args) { return PackageImports::runImportFinalizationJob(std::forward<Args>(args)...); }
    QUORVANE_CALL(recordSignificantChanges)
    template <class... Args>
    decltype(auto) scheduleSave(Args&&... args) const { return m_store.m_saves->scheduleSave(std::forward<Args>(args)...); }
    template <class... Args>
    static decltype(auto) sectionFingerprint(Args&&... args) { return SaveScheduler::sectionFingerprint(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) selectedArtworkRenderKey(Args&&... args) const { return m_store.m_renders->selectedArtworkRenderKey(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) setArtworkGeneratedSignature(Args&&... args) const { return m_store.m_thumbs->setArtworkGeneratedSignature(std::forward<Args>(args)...); }
    QUORVANE_CALL(setCvEntries)
    QUORVANE_CALL(snapshotHasContent)
    template <class... Args>
    decltype(auto) storePdfRenderResult(Args&&... args) const { return m_store.m_renders->storePdfRenderResult(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) uniqueImportedProjectName(Args&&... args) const { return m_store.m_imports->uniqueImportedProjectName(std::forward<Args>(args)...); }

    // Spelled out: their callers pass braced lists, which a forwarding template cannot take.
    void dropPdfRenders(const QStringList& prefixes) const { m_store.m_renders->dropPdfRenders(prefixes); }
    void dropCachedRenders(const QStringList& prefixes) const { m_store.dropCachedRenders(prefixes); }
    void enqueueImportFinalization(const QStringList& artworkIDs) const
    {
        m_store.m_imports->enqueueImportFinalization(artworkIDs);
    }
    static QList<Artwork> remapArtworksForCopy(const QList<Artwork>& artworks, const QHash<QString, QString>& map)
    {
        return AppStore::remapArtworksForCopy(artworks, map);
    }
    static QList<Document> remapDocumentIDs(const QList<Document>& documents, QHash<QString, QString>& map,
                                            const QString& newProjectId)
    {
        return AppStore::remapDocumentIDs(documents, map, newProjectId);
    }
    static QList<DocumentArtworkLink> remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                                const QHash<QString, QString>& artworkMap)
    {
        return AppStore::remapDocumentArtworkLinks(links, artworkMap);
    }

#undef QUORVANE_FIELD
#undef QUORVANE_STATIC_FIELD
#undef QUORVANE_CALL
#undef QUORVANE_STATIC_CALL

private:
    AppStore& m_store;
};

inline AppStoreTestAccess internals(AppStore& store)
{
    return AppStoreTestAccess(store);
}

namespace test {

// A test's stand-in for an edit made elsewhere: the changed snapshot is published as the
// store's own edits publish theirs.
inline void mutateSnapshot(AppStore& store, const std::function<void(StudioSnapshot&)>& change)
{
    StudioSnapshot next = store.snapshot();
    change(next);
    store.setSnapshot(next);
}
inline void scheduleSave(AppStore& store, SaveSection section, bool stamp = true)
{
    internals(store).scheduleSave(section, stamp);
}
inline void recordSignificantChanges(AppStore& store, qint64 count)
{
    internals(store).recordSignificantChanges(count);
}

}  // namespace test

}  // namespace quorvane
