#pragma once

// The web CV import's host on the store's side: prepares an import against the current
// project and applies it in one transaction of the repository, with the save scheduler's
// pending saves of the project written first or parked until it ends.

#include "store/ServiceHost.h"
#include "webcv/WebCVImportSession.h"

#include <future>
#include <memory>

namespace quorvane {

class SaveScheduler;
struct ImportedSections;

class WebCVImports final : public WebCVImportHost {
public:
    // What the import needs of the store: the open project and snapshot, the target field,
    // the save scheduler, and the published changes of an applied import.
    class Host : public virtual ServiceHost {
    public:
        virtual SaveScheduler& saves() = 0;
        // One notice for the changes between begin and end.
        virtual void beginChangeBatch() = 0;
        virtual void endChangeBatch() = 0;
        virtual void setWebCVImportTargetID(const std::optional<QString>& id) = 0;
        // Publishes the imported details or CV (`identity`: the details) as saved.
        virtual void adoptImportedSection(SaveSection section, const WebCVPersistenceContext& result) = 0;
        // The open project's section now shares (or no longer shares) another project's text.
        virtual void setTextShared(SaveSection section, bool shared) = 0;
    };

    explicit WebCVImports(Host& host) : m_host(host) {}

    QString currentProjectID() const override;
    ArtistDetails currentDetails() const override;
    CVData currentCV() const override;
    QString currentCVTitle() const override;
    WebCVPreparedImport prepareWebCVImport(const QByteArray& fileData) override;
    // Main thread; `done` receives null on success or the error, from the event loop
    // unless the apply ends before it waits for the save queue.
    void applyWebCVImport(const WebCVPreparedImport& prepared, WebCVImportChoice identity, WebCVImportChoice cv,
                          std::function<void(std::exception_ptr)> done) override;
    // The repository's web-CV context of the current project, for a prepare made outside the
    // store: read on the save queue behind the saves already queued, never on the interface
    // thread. The future holds StorageError (unsupportedRepository) when the repository
    // cannot import.
    std::shared_future<WebCVPersistenceContext> readWebCVPersistenceContext() const;

private:
    void finishWebCVImport(const QString& projectId, const ImportedSections* imported);

    Host& m_host;
    // Expires with the service: an apply that resumes later finds it gone and does nothing.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace quorvane
