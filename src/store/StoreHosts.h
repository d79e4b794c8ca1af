/*
 * Joins the store to the four host interfaces its services call. One object with one reference to
 * the store implements them all, so what an import sets through one interface is what a render or
 * an export reads through another. Data leaves by reference or as shared pointers and comes back
 * through setters that take whole values.
 */
#pragma once

// The store's side of its services: one object that answers the render service,
// thumbnails and the package import and export from the store's state. Store code only.

#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"

namespace quorvane {

// Declared and not included: a reference member needs no complete type, so users of this header do
// not pull in AppStore.h.
class AppStore;

class StoreHosts final : public RenderHost, public ThumbnailHost, public ImportHost, public ExportHost {
public:
    // Binds the reference and calls nothing on the store, so the object can be made while the
    // store itself is still being constructed.
    explicit StoreHosts(AppStore& store) : m_store(store) {}

    // Shared by the hosts.
    QObject* context() override;
    const Project& project() const override;
    const StudioSnapshot& snapshot() const override;
    const ExportOptions& exportOptions() const override;
    QMap<QString, QString> effectiveLabelOverrides(const QString& scope, const QString& locale) const override;
    // Returned by value, as are the other shared pointers: the caller shares ownership and keeps
    // the object alive even if the store lets go of its own pointer.
    std::shared_ptr<SnapshotRepository> snapshotRepository() const override;
    std::shared_ptr<LabelOverrideRepository> labelOverrides() const override;
    std::shared_ptr<FilesMediaStore> mediaStore() const override;
    void showErrorToast(const QString& key) override;

    // RenderHost.
    bool isEditTitlesEnabled() const override;
    bool isAppActive() const override;
    void setIsPdfRendering(bool rendering) override;
    // Also ends the rendering state, so a caller that publishes a result needs no
    // setIsPdfRendering(false) of its own.
    void publishPdfPreview(const PdfRenderResult& result) override;

    // ThumbnailHost.
    std::shared_ptr<Clock> timeSource() const override;
    std::optional<QString> worksInspectorArtworkID() const override;
    const QHash<QString, qint64>& artworkPdfThumbVersionByID() const override;
    void setArtworkPdfThumbVersionByID(const QHash<QString, qint64>& value) override;
    const QHash<QString, QString>& artworkPdfThumbGeneratedSignatureByID() const override;
    void setArtworkPdfThumbGeneratedSignatureByID(const QHash<QString, QString>& value) override;
    const QHash<SaveSection, qint64>& documentPdfThumbVersionBySection() const override;
    void setDocumentPdfThumbVersionBySection(const QHash<SaveSection, qint64>& value) override;
    const QHash<SaveSection, QString>& documentPdfThumbGeneratedSignatureBySection() const override;
    void setDocumentPdfThumbGeneratedSignatureBySection(const QHash<SaveSection, QString>& value) override;

    // ImportHost.
    UserDefaults& defaults() const override;
    Instant now() const override;
    QString currentUILanguage() const override;
    qint64 editingEpoch() const override;
    void setErrorToast(const std::optional<ToastMessage>& toast) override;
    void setIsImportingProjectPackage(bool importing) override;
    const std::optional<ImportFinalizationStatus>& importFinalizationStatus() const override;
    void setImportFinalizationStatus(const std::optional<ImportFinalizationStatus>& status) override;
    QList<ProjectSummary> loadProjectList() override;
    QList<Document> remapDocumentIDs(const QList<Document>& documents, QHash<QString, QString>& map,
                                     const QString& newProjectId) const override;
    // Expects the map of artwork IDs, not the one given to remapDocumentIDs. Both have the same
    // type, so the compiler does not notice a swap.
    QList<DocumentArtworkLink> remapDocumentArtworkLinks(const QList<DocumentArtworkLink>& links,
                                                         const QHash<QString, QString>& artworkMap) const override;
    void announceProjectChange() override;
    bool isPlaceholderProject() const override;
    void setIsPlaceholderProject(bool placeholder) override;
    void setProject(const Project& project) override;
    void setSnapshot(const StudioSnapshot& snapshot) override;
    // The function edits the snapshot through a reference, which spares the caller copying it out
    // and setting it whole.
    void mutateSnapshot(const std::function<void(StudioSnapshot&)>& change) override;
    void normalizeSnapshot() override;
    void scheduleSave(SaveSection section) override;
    void clearAutosaveBadgePrimedSections(const QString& projectId) override;
    // Covers the backup times, the reminder state and the project shell. It does not itself set
    // the project or the snapshot; setProject and setSnapshot do that.
    void adoptImportedPackage(const ImportedProjectPackage& package) override;

    // ExportHost.
    const std::optional<Instant>& lastProjectDataExportAt() const override;
    const std::optional<Instant>& lastProjectDataImportAt() const override;
    const BackupReminderState& backupReminderState() const override;

private:
    // Not owned: the store must outlive this object. Being a reference, it is never null and
    // cannot be pointed at another store later.
    AppStore& m_store;
};

}  // namespace quorvane
