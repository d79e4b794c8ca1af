/*
 * Keeps its own copy of the store's artworks section and image-size warning, and signals when the
 * store's state no longer matches it. Notices about single artworks and about the list's order
 * gather in one pending diff; the section notice that follows takes that diff, renews the copy and
 * emits. The warning has no diff and is compared by value.
 */
#include "ui/works/WorksViewModel.h"

#include "store/AppStore.h"
#include "ui/works/import/WorksImportQueue.h"

namespace quorvane {

WorksViewModel::WorksViewModel(AppStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_queue(new WorksImportQueue(store, this)),
      m_artworks(store.snapshot().artworks), m_warning(store.imageSizeWarning())
{
    // The store names what changed in the list; its section notice ends the edit.
    connect(&store, &AppStore::artworkChanged, this, [this](const QString& id) { m_pendingDiff.changedIDs.append(id); });
    // A loop over a braced list needs both member pointers to have one type.
    for (auto listChanged : {&AppStore::artworksInserted, &AppStore::artworksRemoved})
        connect(&store, listChanged, this, [this] { m_pendingDiff.orderChanged = true; });
    connect(&store, &AppStore::artworksMoved, this, [this] { m_pendingDiff.orderChanged = true; });
    connect(&store, &AppStore::sectionChanged, this, [this](SaveSection section) {
        if (section != SaveSection::artworks)
            return;
        const ArtworksData& now = m_store.snapshot().artworks;
        const bool settings = now.unit != m_artworks.unit || now.layoutMode != m_artworks.layoutMode;
        // Emptied before the early return and the signal, so a slot that edits the store starts a
        // fresh diff.
        const works::ArtworkListDiff diff = std::exchange(m_pendingDiff, {});
        if (!settings && !diff.orderChanged && diff.changedIDs.isEmpty())
            return;
        m_artworks = now;
        Q_EMIT artworksChanged(diff, settings);
    });
    connect(&store, &AppStore::imageSizeWarningChanged, this, [this] {
        if (m_store.imageSizeWarning() == m_warning)
            return;
        m_warning = m_store.imageSizeWarning();
        Q_EMIT imageSizeWarningChanged();
    });
}

WorksViewModel& WorksViewModel::forStore(AppStore& store)
{
    const QString name = QStringLiteral("works.viewModel");
    if (auto* existing = store.findChild<WorksViewModel*>(name, Qt::FindDirectChildrenOnly))
        return *existing;
    auto* model = new WorksViewModel(store, &store);
    // The name is the key by which the next call finds this child.
    model->setObjectName(name);
    return *model;
}

}  // namespace quorvane
