#pragma once

// The tests' one seam into each store service: read-only views of the state a test checks
// and the program keeps to itself (pending work, caches, counts of work done). A test
// changes nothing through them but the refresh log it empties, the save queue it holds with
// a work item, the unstamped save it requests and the thumbnail permits it takes; it drives
// the service through the store.
// `probe(store.saves()).activeSaveOperations()`.

#include "common/TestSupport.h"
#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "store/Thumbnails.h"

namespace quorvane {

class SaveSchedulerProbe {
public:
    explicit SaveSchedulerProbe(SaveScheduler& s) : m_s(s) {}
    const auto& saveWorkItems() const { return m_s.saveWorkItems; }
    qint64 activeSaveOperations() const { return m_s.activeSaveOperations; }
    const auto& savingStateResetWorkItem() const { return m_s.savingStateResetWorkItem; }
    const auto& unwrittenChanges() const { return m_s.m_changes; }
    bool hasUnwrittenChange(const QString& projectId, SaveSection section) const
    {
        return std::any_of(m_s.m_changes.cbegin(), m_s.m_changes.cend(),
                           [&](const PendingChange& c) { return c.projectId == projectId && c.section == section; });
    }
    SerialQueue& saveQueue() const { return m_s.saveQueue; }
    // The kept file's own queue: a test stalls it as a folder sync that does not end would.
    SerialQueue& keptFileQueue() const { return m_s.m_keptFile.queue(); }
    // The unstamped save request the program makes when it writes a section again that an
    // import parked or held; no edit of a screen makes one.
    void requestUnstampedSave(SaveSection section) const { m_s.scheduleSave(section, false); }

private:
    SaveScheduler& m_s;
};

class RenderServiceProbe {
public:
    explicit RenderServiceProbe(RenderService& s) : m_s(s) {}
    const auto& pdfRenderCache() const { return m_s.pdfRenderCache; }
    const auto& pdfRenderCacheOrder() const { return m_s.pdfRenderCacheOrder; }
    const auto& inFlightPdfRenders() const { return m_s.inFlightPdfRenders; }
    qint64 latestPreviewRequestID() const { return m_s.latestPreviewRequestID; }
    const auto& imageDataCache() const { return m_s.imageDataCache; }
    const auto& imageDataCacheKeys() const { return m_s.imageDataCacheKeys; }
    const auto& inFlightImageLoads() const { return m_s.inFlightImageLoads; }
    const auto& debugPdfWorkerRunCounts() const { return m_s.debugPdfWorkerRunCounts; }
    const auto& debugImageDataLoadWorkerIsMainThread() const { return m_s.debugImageDataLoadWorkerIsMainThread; }
    qint64 debugImageDataDiskReadCount() const { return m_s.debugImageDataDiskReadCount; }

private:
    RenderService& m_s;
};

class ThumbnailsProbe {
public:
    explicit ThumbnailsProbe(Thumbnails& s) : m_s(s) {}
    // Stores made while this is on record the thumbnail refreshes asked of them.
    static void recordThumbnailRefreshes(bool on) { Thumbnails::recordThumbnailRefreshes = on; }
    // The recorded refreshes (null when not recorded).
    const auto& thumbnailRefreshLog() const { return m_s.thumbnailRefreshLog; }
    const auto& standalonePdfThumbLimiter() const { return m_s.standalonePdfThumbLimiter; }
    const auto& standalonePdfThumbTasks() const { return m_s.standalonePdfThumbTasks; }
    const auto& standaloneDocumentPdfThumbTasks() const { return m_s.standaloneDocumentPdfThumbTasks; }
    const auto& inFlightDocumentPdfThumbLoads() const { return m_s.inFlightDocumentPdfThumbLoads; }
    qint64 debugThumbnailFileReadCount() const { return m_s.debugThumbnailFileReadCount; }

private:
    Thumbnails& m_s;
};

class PackageImportsProbe {
public:
    explicit PackageImportsProbe(PackageImports& s) : m_s(s) {}
    const auto& inFlightImportPackages() const { return m_s.inFlightImportPackages; }
    const auto& inFlightImportPackageData() const { return m_s.inFlightImportPackageData; }
    const auto& pendingImportFinalizationJobs() const { return m_s.pendingImportFinalizationJobs; }
    const auto& importFinalizationTask() const { return m_s.importFinalizationTask; }
    bool didResumePendingImportFinalization() const { return m_s.didResumePendingImportFinalization; }

private:
    PackageImports& m_s;
};

// A snapshot that no road reaches: opening a project normalises what it loads (every
// artwork linked to the only document, a document present), and the store's own edits
// publish a change together with its save. A test of what readers make of other states,
// or of how a published change is announced, publishes it as it stands: not counted,
// stamped or saved.
class AppStoreProbe {
public:
    explicit AppStoreProbe(AppStore& s) : m_s(s) {}
    void publishSnapshot(const std::function<void(StudioSnapshot&)>& change) const
    {
        StudioSnapshot next = m_s.snapshot();
        change(next);
        m_s.setSnapshot(next);
    }
    // Published state that only the store writes, for a screen test that shows one state
    // of it without running what makes it (a save, a render, an import).
    void setProject(const Project& value) const { m_s.setProject(value); }
    void setIsSaving(const bool& value) const { m_s.setIsSaving(value); }
    void setIsSaveWaiting(const bool& value) const { m_s.setIsSaveWaiting(value); }
    void setAutosaveBadgePrimedSections(const QSet<SaveSection>& value) const { m_s.setAutosaveBadgePrimedSections(value); }
    void setWebCVImportTargetID(const std::optional<QString>& value) const { m_s.setWebCVImportTargetID(value); }
    void setImageSizeWarning(const QString& value) const { m_s.setImageSizeWarning(value); }
    void setProjectSummaries(const QList<ProjectSummary>& value) const { m_s.setProjectSummaries(value); }
    void setIsProjectShellActive(const bool& value) const { m_s.setIsProjectShellActive(value); }
    void setPendingProjectImportRequest(const bool& value) const { m_s.setPendingProjectImportRequest(value); }
    void setCompletePortfolioExportCount(const qint64& value) const { m_s.setCompletePortfolioExportCount(value); }
    void setLastProjectDataExportAt(const std::optional<Instant>& value) const { m_s.setLastProjectDataExportAt(value); }
    void setLastProjectDataImportAt(const std::optional<Instant>& value) const { m_s.setLastProjectDataImportAt(value); }
    void setBackupReminderState(const BackupReminderState& value) const { m_s.setBackupReminderState(value); }
    void setPdfPreviewData(const std::optional<QByteArray>& value) const { m_s.setPdfPreviewData(value); }
    void setIsPdfRendering(const bool& value) const { m_s.setIsPdfRendering(value); }
    void setArtworkPdfThumbGeneratedSignatureByID(const AppStore::SignatureByID& value) const { m_s.setArtworkPdfThumbGeneratedSignatureByID(value); }
    void setDocumentPdfThumbGeneratedSignatureBySection(const AppStore::SignatureBySection& value) const { m_s.setDocumentPdfThumbGeneratedSignatureBySection(value); }
    void setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& value) const { m_s.setImportFinalizationStatus(value); }
    void setIsImportingProjectPackage(const bool& value) const { m_s.setIsImportingProjectPackage(value); }

private:
    AppStore& m_s;
};

inline AppStoreProbe probe(AppStore& s) { return AppStoreProbe(s); }
inline SaveSchedulerProbe probe(SaveScheduler& s) { return SaveSchedulerProbe(s); }
inline RenderServiceProbe probe(RenderService& s) { return RenderServiceProbe(s); }
inline ThumbnailsProbe probe(Thumbnails& s) { return ThumbnailsProbe(s); }
inline PackageImportsProbe probe(PackageImports& s) { return PackageImportsProbe(s); }

namespace test {

// Asks for the project list (`force`: read anew) and waits until the store publishes the
// one it read behind the queued saves.
inline bool refreshProjectList(AppStore& store, bool force = true)
{
    auto arrived = std::make_shared<bool>(false);
    store.refreshProjectSummaries(force, [arrived] { *arrived = true; });
    return waitUntil([arrived] { return *arrived; });
}

}  // namespace test

}  // namespace quorvane
