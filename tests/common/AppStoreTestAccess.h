/*
 * Wraps a store reference in a small handle whose members reach either the store itself or the
 * save scheduler it holds in m_saves. Macros write the forwarders for the store's own members,
 * while those for the scheduler are written out because their path runs through m_saves. Fields
 * come back as references and calls pass their arguments and results through unchanged, so a test
 * works on the live state, not on a copy. The free functions at the end shorten common steps.
 */
#pragma once

// The tests' one way into the store's private part (its own state and the save pipeline;
// the render service, thumbnails and package import have public APIs):
// `internals(store).saveWorkItems()`, `internals(store).performScheduledSave(save)`,
// `AppStoreTestAccess::sectionFingerprint(...)`.
// Each entry forwards to the member of the same name; screens never use it.

#include "store/AppStore.h"
#include "store/SaveScheduler.h"

#include <utility>

namespace quorvane {

class AppStoreTestAccess {
public:
    explicit AppStoreTestAccess(AppStore& store) : m_store(store) {}

// Returns the member itself by reference, so a test can write to it as well as read it. The
// accessor can be const because the handle's constness does not extend to the store it refers to.
#define QUORVANE_FIELD(name) \
    auto& name() const { return m_store.name; }
#define QUORVANE_STATIC_FIELD(name) \
    static auto& name() { return AppStore::name; }
// decltype(auto) keeps a returned reference a reference, and the forwarding keeps lvalues and
// rvalues as the caller passed them. Arguments left out fall back to the member's own defaults.
#define QUORVANE_CALL(name)                                  \
    template <class... Args>                                 \
    decltype(auto) name(Args&&... args) const                \
    {                                                        \
        return m_store.name(std::forward<Args>(args)...);    \
    }
// Needs no handle: a test calls it on the class, as in
// AppStoreTestAccess::decodeBackupReminderState(...).
#define QUORVANE_STATIC_CALL(name)                           \
    template <class... Args>                                 \
    static decltype(auto) name(Args&&... args)               \
    {                                                        \
        return AppStore::name(std::forward<Args>(args)...);  \
    }

    // QUORVANE_FIELD only reaches members directly on m_store, so the scheduler's fields need a
    // body of their own.
    auto& activeSaveOperations() const { return m_store.m_saves->activeSaveOperations; }
    QUORVANE_FIELD(editedTitlePersistenceProjectID)
    auto& failedSaves() const { return m_store.m_saves->failedSaves; }
    QUORVANE_FIELD(labelOverrides)
    static constexpr int maximumSaveDelayMs() { return SaveScheduler::maximumSaveDelayMs; }
    QUORVANE_FIELD(projectShellCacheDirty)
    QUORVANE_FIELD(reservedArtworkSlots)
    QUORVANE_FIELD(runningImagePreparations)
    auto& saveQueue() const { return m_store.m_saves->saveQueue; }
    auto& saveWorkItems() const { return m_store.m_saves->saveWorkItems; }
    auto& savingStateResetWorkItem() const { return m_store.m_saves->savingStateResetWorkItem; }
    QUORVANE_FIELD(timeSource)
    auto& webCVDeferredSections() const { return m_store.m_saves->webCVDeferredSections; }

    QUORVANE_CALL(backfillSectionTimestamps)
    template <class... Args>
    decltype(auto) beginSaveOperation(Args&&... args) const { return m_store.m_saves->beginSaveOperation(std::forward<Args>(args)...); }
    QUORVANE_STATIC_CALL(decodeBackupReminderState)
    template <class... Args>
    decltype(auto) drainSaveQueue(Args&&... args) const { return m_store.m_saves->drainSaveQueue(std::forward<Args>(args)...); }
    template <class... Args>
    decltype(auto) endSaveOperation(Args&&... args) const { return m_store.m_saves->endSaveOperation(std::forward<Args>(args)...); }
    QUORVANE_CALL(handleApplicationWillTerminate)
    QUORVANE_CALL(hydrateEditTitlesAvailability)
    QUORVANE_CALL(lifetimeToken)
    QUORVANE_STATIC_CALL(loadLastProjectDataExportAt)
    QUORVANE_CALL(normalizeSnapshot)
    QUORVANE_CALL(rebuildDocumentArtworkLinks)
    QUORVANE_CALL(resetAllDataAndSettings)
    QUORVANE_CALL(recordSignificantChanges)
    template <class... Args>
    decltype(auto) scheduleSave(Args&&... args) const { return m_store.m_saves->scheduleSave(std::forward<Args>(args)...); }
    template <class... Args>
    static decltype(auto) sectionFingerprint(Args&&... args) { return SaveScheduler::sectionFingerprint(std::forward<Args>(args)...); }
    QUORVANE_CALL(setCvEntries)
    QUORVANE_CALL(snapshotHasContent)

    // Spelled out: their callers pass braced lists, which a forwarding template cannot take.
    static QList<Artwork> remapArtworksForCopy(const QList<Artwork>& artworks, const QHash<QString, QString>& map)
    {
        return AppStore::remapArtworksForCopy(artworks, map);
    }
    // The map is passed on by non-const reference, so entries the store changes in it are visible
    // to the caller afterwards; the two artwork remaps only read theirs.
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
    // Not owned: the store must outlive the handle and any reference obtained through it.
    AppStore& m_store;
};

// The handle may be a temporary: a reference from internals(store).saveWorkItems() points into the
// scheduler, not into the handle, and stays usable after the statement ends.
inline AppStoreTestAccess internals(AppStore& store)
{
    return AppStoreTestAccess(store);
}

namespace test {

// A test's stand-in for an edit made elsewhere: the changed snapshot is published as the
// store's own edits publish theirs.
inline void mutateSnapshot(AppStore& store, const std::function<void(StudioSnapshot&)>& change)
{
    // The change runs on a copy, so the store sees one finished snapshot rather than the steps in
    // between, and nothing is published if the change throws.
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
