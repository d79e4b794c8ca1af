#pragma once

// The tests' way into the render, thumbnail and import pipelines' state that their
// services do not publish yet: `internals(store).pdfRenderCache()`. Each entry forwards to
// the member of the same name; screens never use it. The save scheduler, the current
// project, backup reminders and the web CV import are reached through their own headers
// (`store.saves()`, `store.currentProject()`, ...).

#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"

#include <utility>

namespace quorvane {

class AppStoreTestAccess {
public:
    explicit AppStoreTestAccess(AppStore& store) : m_store(store) {}

#define QUORVANE_CALL(name)                                  \
    template <class... Args>                                 \
    decltype(auto) name(Args&&... args) const                \
    {                                                        \
        return m_store.name(std::forward<Args>(args)...);    \
    }

    using ImportFinalizationOutcome = quorvane::ImportFinalizationOutcome;
    using PreparedImportedProject = quorvane::PreparedImportedProject;

    auto& debugImageDataDiskReadCount() const { return m_store.m_renders->debugImageDataDiskReadCount; }
    auto& debugImageDataLoadWorkerIsMainThread() const { return m_store.m_renders->debugImageDataLoadWorkerIsMainThread; }
    auto& debugPdfWorkerRunCounts() const { return m_store.m_renders->debugPdfWorkerRunCounts; }
    auto& debugThumbnailFileReadCount() const { return m_store.m_thumbs->debugThumbnailFileReadCount; }
    auto& didResumePendingImportFinalization() const { return m_store.m_imports->didResumePendingImportFinalization; }
    auto& imageDataCache() const { return m_store.m_renders->imageDataCache; }
    auto& imageDataCacheKeys() const { return m_store.m_renders->imageDataCacheKeys; }
    auto& importFinalizationTask() const { return m_store.m_imports->importFinalizationTask; }
    auto& inFlightDocumentPdfThumbLoads() const { return m_store.m_thumbs->inFlightDocumentPdfThumbLoads; }
    auto& inFlightImageLoads() const { return m_store.m_renders->inFlightImageLoads; }
    auto& inFlightImportPackageData() const { return m_store.m_imports->inFlightImportPackageData; }
    auto& inFlightImportPackages() const { return m_store.m_imports->inFlightImportPackages; }
    auto& inFlightPdfRenders() const { return m_store.m_renders->inFlightPdfRenders; }
    auto& isAppActiveForFinalization() const { return m_store.m_imports->isAppActiveForFinalization; }
    auto& latestPreviewRequestID() const { return m_store.m_renders->latestPreviewRequestID; }
    auto& pdfRenderCache() const { return m_store.m_renders->pdfRenderCache; }
    auto& pdfRenderCacheOrder() const { return m_store.m_renders->pdfRenderCacheOrder; }
    auto& pdfRenderExecutor() const { return m_store.m_renders->pdfRenderExecutor; }
    auto& pendingImportFinalizationJobs() const { return m_store.m_imports->pendingImportFinalizationJobs; }
    static auto& recordThumbnailRefreshes() { return Thumbnails::recordThumbnailRefreshes; }
    auto& standaloneDocumentPdfThumbTasks() const { return m_store.m_thumbs->standaloneDocumentPdfThumbTasks; }
    auto& standalonePdfThumbLimiter() const { return m_store.m_thumbs->standalonePdfThumbLimiter; }
    auto& standalonePdfThumbTasks() const { return m_store.m_thumbs->standalonePdfThumbTasks; }
    auto& thumbnailRefreshLog() const { return m_store.m_thumbs->thumbnailRefreshLog; }

    template <class... Args>
    decltype(auto) abandonPdfRendersOnResignActive(Args&&... args) const { return m_store.m_renders->abandonPdfRendersOnResignActive(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) applyImportFinalizationResult(Args&&... args) const { return m_store.m_imports->applyImportFinalizationResult(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) artworkThumbnailRefreshPriority(Args&&... args) const { return m_store.m_thumbs->artworkThumbnailRefreshPriority(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) cachedPdfRenderResult(Args&&... args) const { return m_store.m_renders->cachedPdfRenderResult(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) currentArtworkThumbnailSignature(Args&&... args) const { return m_store.m_thumbs->currentArtworkThumbnailSignature(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) drawOnPdfRenderQueue(Args&&... args) const { return m_store.m_renders->drawOnPdfRenderQueue(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) drawPdf(Args&&... args) const { return m_store.m_renders->drawPdf(std::forward<Args>(args)...); }
    template <class... Args>
    static decltype(auto) imageCacheKey(Args&&... args) { return RenderService::imageCacheKey(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) importWebDerivativePath(Args&&... args) const { return m_store.m_imports->importWebDerivativePath(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) invalidateArtworkThumbnailCache(Args&&... args) const { return m_store.m_thumbs->invalidateArtworkThumbnailCache(std::forward<Args>(args)...); }
    QUORVANE_CALL(invalidateSectionRenderCache)
    template <class... Args>
    decltype(auto) loadReferencedImageData(Args&&... args) const { return m_store.m_renders->loadReferencedImageData(std::forward<Args>(args)...); }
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
    template <class... Args>
    decltype(auto) resumePendingImportFinalization(Args&&... args) const { return m_store.m_imports->resumePendingImportFinalization(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) runArtworkThumbnailPipeline(Args&&... args) const { return m_store.m_thumbs->runArtworkThumbnailPipeline(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) runDocumentThumbnailPipeline(Args&&... args) const { return m_store.m_thumbs->runDocumentThumbnailPipeline(std::forward<Args>(args)...); }
    template <class... Args>
    static decltype(auto) runImportFinalizationJob(Args&&... args) { return PackageImports::runImportFinalizationJob(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) selectedArtworkRenderKey(Args&&... args) const { return m_store.m_renders->selectedArtworkRenderKey(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) setArtworkGeneratedSignature(Args&&... args) const { return m_store.m_thumbs->setArtworkGeneratedSignature(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) storePdfRenderResult(Args&&... args) const { return m_store.m_renders->storePdfRenderResult(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) uniqueImportedProjectName(Args&&... args) const { return m_store.m_imports->uniqueImportedProjectName(std::forward<Args>(args)...); }

    // Spelled out: their callers pass braced lists, which a forwarding template cannot take.
    void dropPdfRenders(const QStringList& prefixes) const { m_store.m_renders->dropPdfRenders(prefixes); }
    void enqueueImportFinalization(const QStringList& artworkIDs) const
    {
        m_store.m_imports->enqueueImportFinalization(artworkIDs);
    }

#undef QUORVANE_CALL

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

}  // namespace test

}  // namespace quorvane
