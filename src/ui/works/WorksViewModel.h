#pragma once

#include "model/Artwork.h"
#include "ui/works/WorksLogic.h"

#include <QObject>
#include <QString>

namespace quorvane {

class AppStore;
class WorksImportQueue;

// Relays the store's artworks and image-size warning, each only when it really changed;
// owns the import queue, which outlives the screen.
class WorksViewModel : public QObject {
    Q_OBJECT

public:
    explicit WorksViewModel(AppStore& store, QObject* parent = nullptr);

    AppStore& store() const { return m_store; }
    WorksImportQueue& importQueue() const { return *m_queue; }
    const ArtworksData& artworks() const { return m_artworks; }

    // The view model kept for `store` (made on first use, lives as long as the store).
    static WorksViewModel& forStore(AppStore& store);

Q_SIGNALS:
    // The artworks section changed; `diff` tells which artworks.
    void artworksChanged(const quorvane::works::ArtworkListDiff& diff, bool settingsChanged);
    void imageSizeWarningChanged();

private:
    AppStore& m_store;
    WorksImportQueue* m_queue;
    ArtworksData m_artworks;
    works::ArtworkListDiff m_pendingDiff;  // gathered from the store's notices until its edit ends
    QString m_warning;
};

}  // namespace quorvane
