#pragma once

#include "model/Artwork.h"
#include "model/Project.h"
#include "platform/SerialQueue.h"
#include "storage/LibraryKPIOverview.h"
#include "storage/LibraryStore.h"
#include "storage/MediaBlobStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SnapshotRepository.h"
#include "storage/TextAssetStore.h"
#include "storage/WriteStamps.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvane {

class FileSyncQueue;

// The creation and change time of one section of a project's snapshot.
struct SectionTimes {
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    bool operator==(const SectionTimes&) const = default;
};

// The SQLite implementation of every storage interface.
//
// Its serial queue is the storage's only lock. The interface operations enter the queue
// themselves and block their caller. The other operations, marked "body" below, must
// already run on the queue (tests and measurements reach them through `onQueue`). A body
// never calls an entry that enters the queue (it would wait on itself); bodies call each
// other directly.
class SQLiteSnapshotRepository final : public IncrementalSnapshotRepository,
                                       public AtomicProjectImportRepository,
                                       public AtomicWebCVImportRepository,
                                       public LibraryStore,
                                       public TextAssetStore,
                                       public MediaBlobStore {
public:
    static inline const QString kQueueLabel = QStringLiteral("app.quorvane.sqlite.snapshot.repository");

    // Takes the opened database and runs the schema set-up in one immediate transaction
    // (rolled back on failure, then thrown). `mediaDirectory` is the project media folder:
    // an artwork image path that is not a "sqlite-media://" reference is read only when it
    // names a file inside it (an empty folder means no file path is ever read).
    SQLiteSnapshotRepository(std::shared_ptr<SQLiteDatabase> database, QString mediaDirectory);
    ~SQLiteSnapshotRepository() override;

    SerialQueue& dbQueue() { return m_queue; }
    // Runs `body` on the queue, blocking the caller, and hands back its result or error.
    template <class F>
    auto onQueue(F&& body) -> decltype(body())
    {
        // The stamp of the caller's write goes with it, and those of the values it carries.
        const std::optional<qint64> stamp = WriteStampScope::current();
        const std::optional<ValueStamps> values = ValueStampsScope::current();
        return m_queue.syncResult([&]() -> decltype(body()) {
            const WriteStampScope scope(stamp);
            const ValueStampsScope valueScope(values);
            return body();
        });
    }

    // --- SnapshotRepository
    std::pair<Project, StudioSnapshot> load(const QString& projectId) override;
    void save(const Project& project, const StudioSnapshot& snapshot) override;
    LibraryStore* library() override { return this; }
    TextAssetStore* textAssets() override { return this; }
    void limitWaitForOtherPrograms(int milliseconds) override { m_db->setBusyTimeout(milliseconds); }
    void beginLockWaitBudget(int milliseconds) override { m_db->beginWaitBudget(milliseconds); }
    void endLockWaitBudget() override { m_db->endWaitBudget(); }
    void observeLockWaits(std::function<void()> observer) override { m_db->observeLockWaits(std::move(observer)); }
    std::optional<qint64> storedWriteStamp(const QStringList& subjects) override;
    QHash<QString, qint64> storedWriteStamps(const QStringList& subjects) override;
    qint64 newestWriteStamp() override;
    MediaBlobStore* mediaBlobs() override { return this; }

    // --- LabelOverrideRepository
    QList<LabelOverrideEntry> allLabelOverrides() override;
    std::optional<QString> labelOverride(const QString& scope, const QString& locale, const QString& key) override;
    void upsertLabelOverride(const QString& scope, const QString& locale, const QString& key,
                             const QString& value) override;
    void replaceAllLabelOverrides(const QList<LabelOverrideEntry>& entries) override;
    QMap<QString, QString> labelOverrides(const QString& scope, const QString& locale) override;
    // In one write transaction.
    void upsertLabelOverrides(const QList<LabelOverrideEntry>& entries) override;

    // --- IncrementalSnapshotRepository
    void saveSection(SaveSection section, const Project& project, const StudioSnapshot& snapshot) override;
    void saveArtworkFields(const QList<Artwork>& artworks) override;
    void saveTextSectionInto(const QString& assetId, SaveSection section, const Project& project,
                             const StudioSnapshot& snapshot) override;
    void saveSections(const QList<SaveSection>& sections, const Project& project,
                      const StudioSnapshot& snapshot) override;

    // --- AtomicProjectImportRepository
    void importProject(const Project& project, const StudioSnapshot& snapshot,
                       const QList<LabelOverrideEntry>& labelOverrides) override;

    // --- AtomicWebCVImportRepository (defined with the web-CV persistence)
    WebCVPersistenceContext webCVPersistenceContext(const QString& projectId) override;
    WebCVPersistenceContext persistWebCVImport(const WebCVPersistenceContext& context,
                                               const WebCVImportSelection& selection) override;

    // --- LibraryStore
    std::pair<std::optional<ArtistDetails>, QList<ProjectSummary>> fetchProjectList() override;
    bool projectExists(const QString& projectId) override;
    bool projectWasDeleted(const QString& projectId) override;
    std::optional<Instant> projectUpdatedAt(const QString& projectId) override;
    void archiveProject(const QString& projectId) override;
    void deleteAllData() override;
    QHash<QString, Artwork> artworks(const QSet<QString>& ids) override;
    QList<ReusableArtworkAsset> reusableArtworkAssets(const std::optional<QString>& excludingProjectId) override;
    LibraryKPIOverview libraryKPIOverview() override;

    // --- TextAssetStore (the naming rules are its static members)
    std::optional<QString> linkedAssetID(const QString& projectId, const QString& type) override;
    std::optional<QString> linkedAssetOwnerProjectID(const QString& projectId, const QString& type) override;
    std::optional<Link> linkedAsset(const QString& projectId, const QString& type) override;
    void linkTextAsset(const QString& projectId, const QString& type, const QString& assetId) override;
    std::optional<StoredText> textAsset(const QString& id) override;
    void insertTextAsset(const QString& id, const QString& type, const QString& ownerProjectId, const QString& title,
                         const QString& content, const std::optional<QString>& json, qint64 now) override;
    QList<ReusableTextAsset> reusableBioAssets(const std::optional<QString>& excludingProjectId) override;
    QList<ReusableTextAsset> reusableStatementAssets(const std::optional<QString>& excludingProjectId) override;
    QList<ReusableTextAsset> reusableProjectStatementAssets(const std::optional<QString>& excludingProjectId) override;
    QList<ReusableCVAsset> reusableCVAssets(const std::optional<QString>& excludingProjectId) override;

    // --- MediaBlobStore
    std::optional<QByteArray> mediaBlob(const QString& artworkId) override;

    // --- Naming rules
    // "doc:" + project id + ":default".
    static QString defaultDocumentID(const QString& projectId);
    // The project's default document, with one placement per artwork in (sortIndex, id) order.
    static std::pair<QList<Document>, QList<DocumentArtworkLink>> makeDefaultDocument(const Project& project,
                                                                                      const QList<Artwork>& artworks);
    // The catalogue kind of a stored row: none unless `kind` is "catalogue"; then price for a
    // missing or unknown value.
    static std::optional<CatalogueKind> catalogueKind(const std::optional<QString>& kind,
                                                      const std::optional<QString>& rawValue);
    // Current time as whole milliseconds since 1970.
    static qint64 nowMilliseconds();

    // --- Bodies (run only on the queue) -----------------------------------------------------

    SQLiteDatabase& database() { return *m_db; }

    // The load: the project row (a stand-by project when there is none), its snapshot with
    // every gap filled, and the text assets and links the project lacks created.
    std::pair<Project, StudioSnapshot> loadBody(const QString& projectId);

    // One stored artwork by id (row and media columns), or none.
    std::optional<Artwork> fetchArtwork(const QString& id);

    // Reads shared with the other repository operations.
    std::optional<Project> fetchProject(const QString& id);
    std::optional<QString> fetchArtworkLayoutMode(const QString& projectId);
    // First column of the first row as text; no row or NULL gives none.
    std::optional<QString> fetchSingleText(const QString& sql, const QStringList& parameters);
    // First column of the first row as a 64-bit integer; no row gives none.
    std::optional<qint64> fetchSingleInteger(const QString& sql, const QStringList& parameters);
    QList<Artwork> fetchProjectArtworks(const QString& projectId);
    QList<Document> fetchDocuments(const QString& projectId);
    QList<DocumentArtworkLink> fetchDocumentArtworkLinks(const QString& projectId);
    QHash<SaveSection, SectionTimes> fetchSectionTimestamps(const QString& projectId);

    // Row writers, inside a transaction owned by the caller. Each throws on failure.
    void upsertProjectRow(const Project& project, ArtworkLayoutMode layoutMode);
    QString textAssetOwnerProjectID(const QString& projectId, const QString& type);
    QString linkedOrDefaultTextAssetID(const QString& projectId, const QString& type, const QString& ownerProjectId);
    void upsertDetails(const QString& projectId, const ArtistDetails& details);
    // The project changed at `changedAt`, unless it shows a later change already.
    void touchProject(const QString& projectId, const Instant& changedAt);
    // The section's creation and change time as the snapshot holds them; none removes the row.
    void saveSectionTimestamps(const QString& projectId, SaveSection section, const StudioSnapshot& snapshot);
    // Creates the empty asset (default title, "{}" for a CV) unless a row has the id.
    void insertTextAssetIfMissing(const QString& id, const QString& ownerProjectId, const QString& type, qint64 now);
    // Replaces every label override by the list.
    void writeAllLabelOverrides(const QList<LabelOverrideEntry>& entries, qint64 now);
    // Artworks, memberships and media of a project.
    void saveArtworks(const QString& projectId, const QList<Artwork>& artworks, qint64 now);
    // A project's documents and placements, cleaned, replacing the stored ones.
    void saveDocuments(const Project& project, const StudioSnapshot& snapshot);

    // Document cleaning, without the database.
    static std::pair<QList<Document>, QList<DocumentArtworkLink>> normalizedDocumentsAndLinks(
        const Project& project, const StudioSnapshot& snapshot);
    static Document normalizedDocument(const Document& document, const Project& project, Instant now);
    static QList<DocumentArtworkLink> renumberedLinks(const QString& documentId, QList<DocumentArtworkLink> links);

    // Whole-project write; with a list, also replaces every label override.
    void saveWholeProject(const Project& project, const StudioSnapshot& snapshot,
                          const std::optional<QList<LabelOverrideEntry>>& labelOverrides);
    // The sections, then the documents. `intoAsset`: the one text section goes into that
    // asset, its link untouched.
    void writeSections(const QList<SaveSection>& sections, const Project& project, const StudioSnapshot& snapshot,
                       qint64 now, const std::optional<QString>& intoAsset = std::nullopt);
    void writeInOneTransaction(const QList<SaveSection>& sections, const Project& project,
                               const StudioSnapshot& snapshot, const std::optional<QString>& intoAsset);

    // Runs `body` between "BEGIN IMMEDIATE TRANSACTION;" and "COMMIT;"; on any failure rolls
    // back (ignoring the rollback's own error) and rethrows the first error.
    // A transaction that met another program's lock is run again, a few times.
    void inWriteTransaction(const std::function<void()>& body);

    // The reads of a web-CV context, without a transaction of their own. Throws
    // unavailableContext when a piece is missing, JsonDecodingError for undecodable JSON.
    WebCVPersistenceContext readWebCVPersistenceContext(const QString& projectId);
    // The writes of a web-CV commit inside the caller's transaction; `current` ends as the
    // context read after the writes. Throws stalePreview before writing when stale.
    void writeWebCVImport(WebCVPersistenceContext& current, const WebCVPersistenceContext& context,
                          const WebCVImportSelection& selection);

private:
    struct LinkedText {
        QString ownerProjectId;
        QString title;
        QString content;
        std::optional<QString> json;
    };
    LinkedText loadLinkedTextAsset(const QString& projectId, const QString& type, const QString& defaultTitle);

    // Bodies of the interface entries of the same name.
    std::pair<std::optional<ArtistDetails>, QList<ProjectSummary>> fetchProjectListBody();
    void archiveProjectBody(const QString& id);
    void deleteAllDataBody();
    QList<ReusableArtworkAsset> reusableArtworkAssetsBody(const std::optional<QString>& excludingProjectId);
    LibraryKPIOverview libraryKPIOverviewBody();
    std::optional<QString> linkedAssetIDBody(const QString& projectId, const QString& type);
    std::optional<QString> linkedAssetOwnerProjectIDBody(const QString& projectId, const QString& type);
    std::optional<Link> linkedAssetBody(const QString& projectId, const QString& type);
    void linkTextAssetBody(const QString& projectId, const QString& type, const QString& assetId);
    void insertTextAssetBody(const QString& id, const QString& type, const QString& ownerProjectId,
                             const QString& title, const QString& content, const std::optional<QString>& json,
                             qint64 now);
    QList<ReusableTextAsset> reusableTextAssetsBody(const QString& type, const std::optional<QString>& excludingProjectId);
    QList<ReusableCVAsset> reusableCVAssetsBody(const std::optional<QString>& excludingProjectId);
    std::optional<QByteArray> mediaBlobBody(const QString& artworkId);

    // Every documents row (without its save time) and placement row of the project, as
    // comparable texts in row order.
    QStringList storedDocumentRows(const QString& projectId);

    // Image handling of the artworks save.
    struct StoredMedia {
        QString mediaId;
        qint64 byteSize = 0;
    };
    QHash<QString, StoredMedia> storedMediaOfProject(const QString& projectId);
    bool isInsideMediaDirectory(const QString& path) const;
    // `buffer` receives the file's bytes; one buffer serves every file of a save.
    void writeMediaFromFile(const Artwork& artwork, const QString& path, qint64 now, QByteArray& buffer);
    void writeMediaFromStored(const Artwork& artwork, const StoredMedia& stored, qint64 now);
    void upsertMedia(const QString& artworkId, const QString& mimeType, const QByteArray& data, qint64 now);
    void refreshMediaRow(const QString& artworkId, const QString& mimeType, qint64 now);
    void upsertArtworkRow(const Artwork& artwork, const QString& projectId);
    // A row stored for the first time, with the ages of the fields the write carries.
    void insertArtworkRow(const Artwork& artwork, const QString& projectId);
    // Writes the fields of a stored row that are newer than what is stored; true when the
    // image is one of them.
    bool updateArtworkFields(const Artwork& artwork, const FieldStamps& fields);
    void upsertProjectArtwork(const QString& projectId, const QString& artworkId, qint64 sortIndex);
    // Which artworks the project shows, in order: as stored, and as `artworks` would store it.
    QStringList storedArtworkOrder(const QString& projectId);
    static QStringList artworkOrder(const QList<Artwork>& artworks);
    void pruneProjectArtworks(const QString& projectId, const QStringList& keeping);

    void assertOnQueue() const;

    std::shared_ptr<SQLiteDatabase> m_db;
    QString m_mediaDirectory;  // absolute, without trailing separator; empty when none
    SerialQueue m_queue;

    // What the artworks save last wrote into each media row from a file, so an unchanged
    // file is neither read nor rewritten. Entries made inside a transaction only become
    // valid when it commits. Touched only on the queue.
    struct FileFingerprint {
        QString path;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileFingerprint&) const = default;
    };
    QHash<QString, FileFingerprint> m_writtenMedia;
    QHash<QString, FileFingerprint> m_pendingMedia;
    // Artworks with a media row of another id, found at the start of an artworks save.
    QSet<QString> m_artworksWithOtherMediaRows;
    bool m_inTransaction = false;
    // Files whose bytes this transaction wrote into media rows: synced beside it, and all
    // on the disk before it commits.
    std::unique_ptr<FileSyncQueue> m_filesToSync;
    // One attempt of inWriteTransaction; notes whether it met another program's lock.
    void runWriteTransaction(const std::function<void()>& body);
    // One write transaction, tried once.
    void inOneWriteTransaction(const std::function<void()>& body);
    // Inside a write transaction: `subject` holds what this transaction writes, with its
    // value's stamp (none: the transaction's).
    void storeWriteStamp(const QString& subject, std::optional<qint64> valueStamp = std::nullopt);
    void storeSectionStamp(const QString& projectId, const QString& rawSection);
    // Inside a write transaction: what it writes is newer than what is stored for each of
    // `subjects`: a value of that stamp, or else the transaction (a write without a stamp, of
    // an earlier version's kept file, always is).
    bool isNewerThanStored(const QStringList& subjects, std::optional<qint64> valueStamp = std::nullopt);
    // The stamp stored for each of `subjects` that has one.
    QHash<QString, qint64> stampsOf(const QStringList& subjects);
    // The newest stamp stored for any of `subjects`; 0 when none is.
    qint64 newestStampOf(const QStringList& subjects);
    // What a read showed: stamps handed out from now on are newer than every one stored for
    // `subjects`, or for a subject that begins with one of `prefixes` (each ending with the
    // separator).
    void noteStampsRead(const QStringList& subjects, const QStringList& prefixes = {});
    // What a read of the titles showed (see noteStampsRead).
    void noteTitleStampsRead();
    // Inside a write transaction: the newest stamp stored for any of `subjects` was stored by
    // another program or an earlier run, not by this repository.
    bool storedElsewhere(const QStringList& subjects);
    // Inside a write transaction that reports it: the record `subject` keeps a value another
    // program stored over the edit the write carried.
    void reportKeptOver(const QString& subject);
    // The stamp of the text of `rawSection` and of each field of the artwork row `id` a write
    // carries, when the write names it (see ValueStamps).
    std::optional<qint64> textValueStamp(const QString& rawSection) const;
    std::optional<FieldStamps> artworkFieldStamps(const QString& id) const;
    // Whether `stamp`, stored for `subject`, is one this run stored there (in a transaction
    // that went through, or in the one under way): a value of its own, whatever made it.
    bool storedByThisRun(const QString& subject, qint64 stamp) const;
    std::optional<qint64> m_transactionStamp;
    std::optional<ValueStamps> m_valueStamps;
    // The stamp this run stored for each subject, and those of the transaction under way.
    QHash<QString, qint64> m_ownStamps;
    QHash<QString, qint64> m_pendingOwnStamps;
    bool m_lastTransactionMetBusy = false;

public:
    // Bytes of image data written into media rows since construction (for measurements).
    qint64 mediaBytesWritten() const { return m_mediaBytesWritten; }

private:
    qint64 m_mediaBytesWritten = 0;
    // Image bytes written into the database file since its pages were last started on
    // their way to the disk.
    static constexpr qint64 kWritebackBytes = 16 * 1024 * 1024;
    qint64 m_unflushedMediaBytes = 0;
};

}  // namespace quorvane
