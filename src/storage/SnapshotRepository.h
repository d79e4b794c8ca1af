#pragma once

#include "model/ArtistDetails.h"
#include "model/Project.h"
#include "storage/LabelOverrideEntry.h"
#include "model/SaveSection.h"
#include "storage/StorageError.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

// What a web-CV import replaces and where it lives: read before the preview and again at
// the commit. `hasSameContent` (the staleness test) lives with the web-CV persistence.
struct WebCVPersistenceContext {
    Project project;
    ArtistDetails details;
    CVData cv;
    QString cvTitle;
    QString assetID;
    QString ownerID;
    QStringList linkedProjects;
    std::optional<Instant> detailsCreatedAt;
    std::optional<Instant> detailsUpdatedAt;
    std::optional<Instant> cvCreatedAt;
    std::optional<Instant> cvUpdatedAt;

    // Equal in everything a preview relies on (project ignoring updatedAt, details, CV,
    // CV title, asset, owner, linked projects); section times are not compared.
    bool hasSameContent(const WebCVPersistenceContext& other) const;

    bool operator==(const WebCVPersistenceContext&) const = default;
};

// The user's choice of what a web-CV import writes.
struct WebCVImportSelection {
    ArtistDetails details;
    CVData cv;
    bool replacesIdentity = false;
    bool replacesCV = false;

    bool operator==(const WebCVImportSelection&) const = default;
};

// The repository interfaces through which the rest of the program reaches stored projects.
// Every operation blocks its caller until it has run on the repository's queue; errors are
// StorageError (or JsonDecodingError where a stored value cannot be decoded).

class LibraryStore;
class TextAssetStore;
class MediaBlobStore;
class IncrementalSnapshotRepository;
class AtomicProjectImportRepository;
class AtomicWebCVImportRepository;

class SnapshotRepository {
public:
    virtual ~SnapshotRepository() = default;
    virtual std::pair<Project, StudioSnapshot> load(const QString& projectId) = 0;
    virtual void save(const Project& project, const StudioSnapshot& snapshot) = 0;

    // From any thread: from now on a call waits at most this long for a lock that another
    // program holds on the database, a write's transaction in all its statements together
    // (0: gives up at once, also a call waiting now).
    virtual void limitWaitForOtherPrograms(int milliseconds) { Q_UNUSED(milliseconds); }
    // From any thread: until the matching end, the waits for another program's lock of every
    // call (one waiting now included) add up against `milliseconds` in all, however many
    // calls and tries there are. Budgets that overlap share the count of the first.
    virtual void beginLockWaitBudget(int milliseconds) { Q_UNUSED(milliseconds); }
    virtual void endLockWaitBudget() {}
    // From any thread: `observer` runs (on the repository's thread) once a call has waited
    // a moment for another program's lock, once per wait.
    virtual void observeLockWaits(std::function<void()> observer) { Q_UNUSED(observer); }

    // The newest stamp stored for any of `subjects` (see WriteStamps.h): 0 when none is;
    // none from a repository that stores no stamps.
    virtual std::optional<qint64> storedWriteStamp(const QStringList& subjects)
    {
        Q_UNUSED(subjects);
        return std::nullopt;
    }
    // The stamp stored for each of `subjects` that has one, read at once.
    virtual QHash<QString, qint64> storedWriteStamps(const QStringList& subjects)
    {
        QHash<QString, qint64> stamps;
        for (const QString& subject : subjects) {
            if (const qint64 stamp = storedWriteStamp({subject}).value_or(0); stamp > 0)
                stamps.insert(subject, stamp);
        }
        return stamps;
    }
    // The newest stamp stored for anything; 0 when none is.
    virtual qint64 newestWriteStamp() { return 0; }

    // The other storage interfaces this repository offers; null for those it does not.
    virtual LibraryStore* library() { return nullptr; }
    virtual TextAssetStore* textAssets() { return nullptr; }
    virtual MediaBlobStore* mediaBlobs() { return nullptr; }
    virtual IncrementalSnapshotRepository* incremental() { return nullptr; }
    virtual AtomicProjectImportRepository* projectImport() { return nullptr; }
    virtual AtomicWebCVImportRepository* webCVImport() { return nullptr; }
};

// A lock-wait budget of the repository for as long as it lives.
class LockWaitBudget {
public:
    LockWaitBudget(std::shared_ptr<SnapshotRepository> repository, int milliseconds)
        : m_repository(std::move(repository))
    {
        if (m_repository)
            m_repository->beginLockWaitBudget(milliseconds);
    }
    ~LockWaitBudget()
    {
        if (m_repository)
            m_repository->endLockWaitBudget();
    }
    LockWaitBudget(const LockWaitBudget&) = delete;
    LockWaitBudget& operator=(const LockWaitBudget&) = delete;

private:
    const std::shared_ptr<SnapshotRepository> m_repository;
};

class LabelOverrideRepository {
public:
    virtual ~LabelOverrideRepository() = default;
    // The reads never fail: a failing read gives the empty list, none or the empty map.
    virtual QList<LabelOverrideEntry> allLabelOverrides() = 0;
    virtual std::optional<QString> labelOverride(const QString& scope, const QString& locale,
                                                 const QString& key) = 0;
    virtual void upsertLabelOverride(const QString& scope, const QString& locale, const QString& key,
                                     const QString& value) = 0;
    virtual void replaceAllLabelOverrides(const QList<LabelOverrideEntry>& entries) = 0;
    virtual QMap<QString, QString> labelOverrides(const QString& scope, const QString& locale) = 0;
    // Upserts every entry, all or none: when one write fails, none is kept. This default
    // writes one by one and cannot promise that; a transactional repository overrides it.
    virtual void upsertLabelOverrides(const QList<LabelOverrideEntry>& entries)
    {
        for (const LabelOverrideEntry& e : entries)
            upsertLabelOverride(e.scope, e.locale, e.key, e.value);
    }
};

class IncrementalSnapshotRepository : public virtual SnapshotRepository {
public:
    IncrementalSnapshotRepository* incremental() override { return this; }
    // Writes the one section (and the project row and documents) in one transaction.
    virtual void saveSection(SaveSection section, const Project& project, const StudioSnapshot& snapshot) = 0;
    // Writes a text section into `assetId` whatever the project links now, and leaves the link
    // as it stands: the asset the section's edits were made in, also when it was linked
    // elsewhere since. A repository without linked texts writes it as any section.
    virtual void saveTextSectionInto(const QString& assetId, SaveSection section, const Project& project,
                                     const StudioSnapshot& snapshot)
    {
        (void)assetId;
        saveSection(section, project, snapshot);
    }
    // Writes only the field edits of stored artwork rows, each where it is newer than the stored
    // field: a kept edit of a row that a later write took out of its project.
    virtual void saveArtworkFields(const QList<Artwork>& artworks) { (void)artworks; }
    // Writes the sections (each text into what the project links now), the project row and
    // documents; the other sections stay as stored. In one transaction where the repository
    // has them.
    virtual void saveSections(const QList<SaveSection>& sections, const Project& project,
                              const StudioSnapshot& snapshot)
    {
        for (SaveSection section : sections)
            saveSection(section, project, snapshot);
    }
};

class AtomicProjectImportRepository : public virtual LabelOverrideRepository, public virtual SnapshotRepository {
public:
    AtomicProjectImportRepository* projectImport() override { return this; }
    // Writes the project and replaces every label override, in one transaction.
    virtual void importProject(const Project& project, const StudioSnapshot& snapshot,
                               const QList<LabelOverrideEntry>& labelOverrides) = 0;
};

class AtomicWebCVImportRepository : public virtual SnapshotRepository {
public:
    AtomicWebCVImportRepository* webCVImport() override { return this; }
    virtual WebCVPersistenceContext webCVPersistenceContext(const QString& projectId) = 0;
    virtual WebCVPersistenceContext persistWebCVImport(const WebCVPersistenceContext& context,
                                                       const WebCVImportSelection& selection) = 0;
};

}  // namespace quorvane
