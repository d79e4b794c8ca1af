#pragma once

// The save scheduler. Every accepted change (a section edit, a link's edits, a section
// title) is one entry of an ordered list of unwritten changes, carrying its project, its
// section, the link of its text and its content. An entry waits for its debounce, is written
// in order on the save queue off the interface thread, and leaves the list once stored; a
// failed one stays, is shown on reopening and is written again. Once a write was refused,
// and at quit, the list is kept on disk for the next start until everything is written. An
// import or a removal takes its place in the same order: while it runs, the entries of what
// it writes wait; once it went through, what it replaced of the entries before it goes, and
// what waits is made on its result. It also owns the saving indicator and the autosave
// badges.

#include "model/Project.h"
#include "platform/Instant.h"
#include "platform/SerialQueue.h"
#include "storage/LabelOverrideEntry.h"
#include "storage/TextAssetStore.h"
#include "storage/UnwrittenSaves.h"
#include "store/ServiceHost.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class Clock;
class DeferredWork;
class SnapshotRepository;
struct LinkedAssets;

// The part of a text section that its text asset holds, which projects may share.
struct SharedText {
    QString title;
    QString text;
    CVData cv;
    bool operator==(const SharedText&) const = default;
};

// A change of which text a section links: a new text, a new CV or a Detach's copy (created
// with what the section showed at the click), or another project's text (a reuse).
struct LinkChange {
    SaveSection section = SaveSection::bio;
    QString assetId;
    bool creates = false;
    // A created text's values, as its row takes them and as the section shows them.
    QString title;
    QString content;
    std::optional<QString> json;
    qint64 time = 0;
    SharedText shown;
    // A reuse: the age of the text the section showed at the click, the project whose text it
    // is, and the projects that linked it when the list was read.
    qint64 shownStamp = 0;
    QString owner;
    QStringList users;
};

// What a reuse found once it was stored: the linked text as stored, with its stamp.
struct LinkLanded {
    std::optional<TextAssetStore::StoredText> stored;
    qint64 stamp = 0;
};

// One accepted change not yet stored.
struct PendingChange {
    qint64 id = 0;     // its own, also for each part of a change split in parts
    qint64 order = 0;  // when it was last made; the list is kept in this order
    qint64 stamp = 0;  // its write stamp (see WriteStamps.h), stored with it and kept with it
    QString projectId;  // empty for section titles
    // The section; none with `whole` (every section) or for section titles.
    std::optional<SaveSection> section;
    bool whole = false;
    // For each section it carries (a whole change: the project's own sections and those it
    // changed), the link changes of the section's text before the change was made: which
    // asset it goes into.
    QHash<SaveSection, qint64> links;
    // The age of each shared value it carries: the text of each text section, with the stamp
    // of the edit that made it (0: as stored); and the artwork fields the artist's edits it
    // carries set, by row, each with its edit's stamp. A field not named is not written, and a
    // value older than the stored one is not written either.
    QHash<SaveSection, qint64> textStamps;
    QHash<QString, FieldStamps> artworkStamps;
    Project project;
    StudioSnapshot snapshot;
    QList<LabelOverrideEntry> labels;
    // A link change, written in order: the project's changes of its section made after it
    // wait for it, and go into the text it links (`links` holds the link it leaves).
    std::optional<LinkChange> relink;
    std::shared_ptr<SnapshotRepository> repository;
    qint64 generation = 0;
    qint64 fingerprint = 0;
    bool due = false;      // its delay is over
    bool writing = false;  // on the save queue
    bool failed = false;
    bool retried = false;  // written again after a failure, with no edit since
    // Failed, kept out by a newer value another program stored after it was made: written
    // again as it is it would never pass, so it is not; a later edit of the same goes.
    bool keptOut = false;

    qint64 linkOf(SaveSection s) const { return links.value(s, 0); }
    ValueStamps valueStamps() const;
};

// What a reopening weighs the unwritten changes against, read behind the queued saves: the
// text asset each text section links, the stamps stored for it and for each field of each
// artwork row the project may show, and the stored rows it does not show yet.
struct StoredValues {
    QHash<SaveSection, TextAssetStore::Link> links;
    QHash<SaveSection, qint64> textStamps;
    // The stored text of each section whose reuse is still on its way, with its stamp.
    QHash<SaveSection, std::pair<SharedText, qint64>> reusedTexts;
    QHash<QString, FieldStamps> rowStamps;
    QHash<QString, Artwork> rows;
};

// What a web CV import stored: the sections it replaced, with their content before it and
// as it wrote them, and whether the project got a CV of its own (the one it linked stays
// another project's).
struct ImportedSections {
    QList<SaveSection> sections;
    StudioSnapshot before;
    StudioSnapshot after;
    bool cvCopied = false;
    QString cvAsset;  // the text the CV was stored into
};

class SaveScheduler {
public:
    // What the scheduler needs of the store: the open project, the published save state,
    // and the reports of a write (thumbnails, render cache, errors).
    class Host : public virtual ServiceHost {
    public:
        // One notice for the changes between begin and end (nested pairs count once).
        virtual void beginChangeBatch() = 0;
        virtual void endChangeBatch() = 0;
        virtual void setIsSaving(bool saving) = 0;
        virtual const QHash<SaveSection, bool>& savedFlags() const = 0;
        virtual void setSavedFlags(const QHash<SaveSection, bool>& flags) = 0;
        virtual const QSet<SaveSection>& autosaveBadgePrimedSections() const = 0;
        virtual void setAutosaveBadgePrimedSections(const QSet<SaveSection>& sections) = 0;
        virtual void sectionWillBeWritten(SaveSection section) = 0;
        // On while a wait of the interface on the storage has lasted over a second.
        virtual void setIsWaitingForStorage(bool waiting) = 0;
        // On while the program quits and waits to save for another program that holds the
        // database; `forImport` when what waits is an import's write, which a quit anyway drops.
        virtual void setIsWaitingForOtherProgram(bool waiting, bool forImport) = 0;
        // A package import is under way, from the reading of its package to its end.
        virtual bool isImportingProjectPackage() const = 0;
        virtual void refreshDocumentThumbnail(SaveSection section, const QString& reason) = 0;
        // Takes back an error message still shown: what it said is over.
        virtual void withdrawErrorMessage(const InterfaceText& text) = 0;
    };

    explicit SaveScheduler(Host& host);
    ~SaveScheduler();
    SaveScheduler(const SaveScheduler&) = delete;
    SaveScheduler& operator=(const SaveScheduler&) = delete;

    // Stamps the section (when asked) and records the open project's change of it, written
    // after the debounce. `artworkEdits`: the artist's edits of artwork fields it carries, by
    // row, each field with the stamp its edit was given when it was made (a row the artist
    // made: every field). No other field of a row counts as edited: a row that enters or
    // leaves the project, or is shown anew, changes only which rows the project shows.
    void scheduleSave(SaveSection section, bool stamp = true, const QHash<QString, FieldStamps>& artworkEdits = {});
    // Section titles: written in order with the other changes, kept like them.
    void scheduleLabelWrite(const QList<LabelOverrideEntry>& entries);
    // The titles still to be written, oldest first: shown over what a read returns.
    QList<LabelOverrideEntry> unwrittenLabels() const;
    // Writes everything waiting now, the open project whole (`force`: also when nothing of
    // it waits). The writes run on the save queue; the saving state lasts until they are done.
    void flushPendingSaves(bool force);
    // The project left behind keeps every edit: its changes are written now.
    void writePendingSavesOfProject(const QString& projectId);
    // Drops the changes of a project that is gone.
    void discardPendingSavesOfProject(const QString& projectId);
    // What a reopening shows: the stored project with its unwritten changes laid over it,
    // and of each text and artwork row it shares the newest value, stored or unwritten,
    // whichever project made it. The project's changes wait from `beginRead` until the read
    // has been laid over: one queued behind the read would be in neither. `readStoredValues`
    // runs beside the read, behind the queued saves, with what it loaded.
    void beginRead(const QString& projectId);
    std::function<StoredValues(SnapshotRepository&, const StudioSnapshot&)> readStoredValues(const QString& projectId) const;
    void overlayUnwrittenChanges(Project& project, StudioSnapshot& snapshot, const StoredValues& stored);
    void endRead();
    // The newest unwritten value of a shared record, of any project, when there is one newer
    // than `than` (what is stored), with its stamp: what a project that takes it in (a reused
    // text) shows. A text is found by its asset, and with `linkedNow` also by a project's
    // section linked to it now.
    std::optional<std::pair<SharedText, qint64>> newestUnwrittenText(
        const QString& assetId, qint64 than,
        const std::optional<std::pair<QString, SaveSection>>& linkedNow = std::nullopt) const;
    // The newest accepted value of the text `assetId` when one is newer than `than` (what a list
    // read earlier holds), with its stamp: unwritten, or stored by a write of this run since.
    std::optional<std::pair<SharedText, qint64>> newestAcceptedText(const QString& assetId, qint64 than) const;
    // The artist's edit of `fields` of each row `ids`, made now: each field with the stamp it
    // is given now, as scheduleSave takes it.
    static QHash<QString, FieldStamps> editedNow(const QStringList& ids, const QStringList& fields);
    // The open project shows values it took in: those `work` changes were made at `stamp`,
    // no edit of its own; what it schedules changed the project at `changedAt` (the artist's
    // choice that brought them in), when given.
    void takeIn(qint64 stamp, const std::function<void()>& work, std::optional<Instant> changedAt = std::nullopt);
    // The open project shows the rows `ids` as it took them in (from a list or an import read
    // earlier): each field shows its newest accepted value, unwritten now, and stored once a
    // read behind the queued saves has it.
    void showNewestArtworks(const QStringList& ids);
    // The artworks an unwritten change of any project edits.
    QSet<QString> artworksWithWaitingEdits() const;
    // An artwork row takes each field's newest unwritten value, of any project, that is newer
    // than its age in `ages` (a field not named there: `otherwise`); `ages` follow.
    void layNewestUnwrittenArtwork(Artwork& row, FieldStamps& ages, qint64 otherwise = 0) const;
    // The stamp stored for each field of the artwork rows `ids`: its own, or the row's when
    // newer; read at once.
    static QHash<QString, FieldStamps> storedFieldAges(SnapshotRepository& repository, const QStringList& ids);
    // The open project shows values made elsewhere (an import): as stored, or as its
    // unwritten changes carry them.
    void seedShownValues();
    static SharedText sharedText(SaveSection section, const StudioSnapshot& snapshot);
    // A stored text as the section shows it: its title (or `listed`'s when blank), its text, or
    // its CV (`listed`'s when it cannot be read).
    static SharedText storedText(SaveSection section, const TextAssetStore::StoredText& stored, const SharedText& listed);
    static void putSharedText(SaveSection section, const SharedText& text, StudioSnapshot& snapshot);

    // A package import writes the project in one transaction, queued on the save queue so
    // that whatever waits behind the saves (a flush, a quit, a delete, a wipe) waits for it
    // too. The project's changes wait until the hold ends. `finished` gets the write's
    // outcome on the interface thread, once: from the write's report, or earlier from
    // finishImportWrite.
    void writeImportedProject(const QString& projectId, std::function<void()> write,
                              std::function<void(const std::exception_ptr&)> finished);
    // `keep` writes the changes made meanwhile; otherwise they go with the project, which
    // was never stored.
    void endHold(bool keep);
    // Waits for an import's write under way (`painting`: the window paints meanwhile) and
    // hands its outcome over at once, without waiting for its report: for a quit, and for
    // the operations that must not interleave with it (create, delete, wipe, links).
    void finishImportWrite(bool painting = true);
    // Runs `work` (a delete of `projectId`, or a wipe of everything when none) behind the
    // queued saves while the window paints. A delete writes every change of the project
    // first, and is refused, with the write's error, when one of them could not be written.
    // The changes of what it removes wait meanwhile, and go with it when it succeeded; its
    // error is passed on.
    void removeBehindSaves(const std::optional<QString>& projectId, const std::function<void()>& work);
    // The open project's text section links another text: a change of the ordered list like
    // every other, shown at once. The section's changes so far go into the text linked now;
    // those made after it wait for it, and go into the text it links; beside a lock it waits,
    // is kept and goes again. What the section shows is decided at the call: its landing
    // writes the link (and the text it creates) and nothing else.
    void changeLink(const LinkChange& link);
    // A link change of the project's section is on its way.
    bool linkWaits(const QString& projectId, SaveSection section) const;
    // Whether the project's section shows another project's text that another project uses
    // too, from what the store knows, never from a read that may wait behind writes: as its
    // link change on its way makes it, else as the section's link was read last (opened, or
    // `learnLink`), with the other projects' link changes on their way laid over. False when
    // nothing was read.
    bool sharesText(const QString& projectId, SaveSection section) const;
    // A read behind the queued saves found the section's link so.
    void learnLink(const QString& projectId, SaveSection section, const TextAssetStore::Link& link);
    // Blocks until the save queue has run everything submitted before.
    void drainSaveQueue();
    // Runs `work` on the save queue, behind every write queued before, and waits for it
    // in an event loop that keeps painting the window (user input waits until it is
    // done); hands back what `work` threw. For the waits the user asked for; without
    // `painting` (before the window shows) it waits plainly.
    void waitBehindSaves(const std::function<void()>& work, bool painting = true);
    // Runs `work` once everything queued for writing before it has run.
    void afterQueuedSaves(std::function<void()> work);
    // The program quits: everything unwritten is kept on disk for the next start first, then
    // written, and the kept file holds what is still unwritten (none: it goes) when this
    // returns. While another program holds the database the writes are tried again until
    // it lets go or the artist stops the wait; while nothing could be kept either, until
    // something goes through or the artist quits anyway.
    void flushOnExit();
    // The quit waits no longer for the other program.
    void stopWaitingForOtherProgram();
    // Why the quit could not keep what is unwritten; none when it could.
    std::optional<QString> quitCannotKeepChanges() const;

    // The saving indicator: on while a write runs, and at least briefly.
    void beginSaveOperation();
    void endSaveOperation();
    // Stops the saving state at once: no pending reset, no operation counted, not saving.
    void clearSavingState();

    // The autosave badges.
    void markSectionSaved(SaveSection section);
    QSet<SaveSection> loadAutosaveBadgePrimedSections(const QString& projectId) const;
    void clearAutosaveBadgePrimedSections(const QString& projectId);
    void clearAllAutosaveBadgePrimedSections();

    // What each section's last write stored, so that an unchanged section is not written.
    static qint64 sectionFingerprint(SaveSection section, const StudioSnapshot& snapshot, const Project& project);
    void seedSavedSectionFingerprints();
    void seedSavedSectionFingerprints(const Project& project, const StudioSnapshot& snapshot);
    // A section whose stored state came from elsewhere (an import) and is written as is.
    void recordSavedFingerprint(SaveSection section, const StudioSnapshot& snapshot, const Project& project);
    void forgetSavedFingerprint(SaveSection section) { lastSavedSectionFingerprints.remove(section); }

    // The clock the delays run on (a test moves a manual one).
    Clock& clock() const { return *m_host.time(); }

    // Whether a change still waits for its delay.
    bool hasPendingSaves() const { return !saveWorkItems.isEmpty(); }
    // The sections of the project with a change not stored yet: waiting for its delay, on its
    // way, or refused and waiting to be written again (a whole write counts for every section);
    // for the project shown, also those showing another project's edit not stored yet.
    QSet<SaveSection> unwrittenSections(const QString& projectId) const;
    // The sections of the project whose changes were kept out by newer values another program
    // stored: not saved, and not written again.
    QSet<SaveSection> keptOutSections(const QString& projectId) const;
    // Whether any change was kept out so.
    bool hasKeptOutChanges() const;
    // The project's kept-out changes go: the artist left them, told so.
    void forgetKeptOutChangesOf(const QString& projectId);
    // Forgets every change (section titles only with `titles`: erasing the data keeps
    // them), the saving state and what was last written (the store's reset).
    void discardAllSaves(bool titles = false);

    // --- A web CV import writes its sections itself: before it starts, the project's
    // changes are written (a CV change it replaces waits, and is said), and the project is
    // held while it runs. When it stored `imported`, the changes made before it or during
    // it are made on its result, and a CV change it superseded goes; then they are written.
    bool writePendingSavesBeforeWebCVImport(const QString& projectId, bool replacesCV);
    // Returns the stamp the import's write stores: newer than the changes made before it.
    qint64 beginWebCVImportSaves(const QString& projectId);
    void endWebCVImportSaves(const QString& projectId, const ImportedSections* imported);

private:
    friend class SaveSchedulerProbe;
    class Batch;

    // The list's entry of the same change, not on its way yet; null when none.
    PendingChange* waitingChange(const PendingChange& like);
    // Another unwritten change than `replaced` (the waiting one the section edit `edit` folds
    // into) lays a value over what is stored of the record the section shows: a change of the
    // section by its project, waiting or on its way, or another project's edit of the text or of
    // an artwork row it shows.
    bool laidOverStored(const PendingChange& edit, const PendingChange* replaced) const;
    // Appends `change` as the newest, replacing the waiting one it supersedes.
    void record(PendingChange change);
    // Queues the due changes in order: a project's changes never overtake each other, but
    // for a CV change that an import under way replaces.
    void pump();
    bool isHeld(const QString& projectId) const;
    bool awaitsWebCVImport(const PendingChange& change) const;
    // Writes every change of the project before its removal, link changes and what waits
    // behind them included; throws the write's error when one of them was refused.
    void writeEveryChangeOf(const QString& projectId);
    // Made before an import or a removal that went through and replaced it: it goes.
    bool replaced(const PendingChange& change) const;
    void dropReplaced();
    // A whole change goes by section once a link of its project changed since it was made:
    // each part goes into the text it was made for.
    void splitWhole(qsizetype index);
    QHash<SaveSection, qint64> currentLinks(const QString& projectId) const;
    void dispatch(PendingChange& change);
    // `keptOut`: the sections whose edits the write kept out (see keptOverEdit).
    void completeChange(const PendingChange& written, const std::exception_ptr& error,
                        const std::optional<LinkLanded>& landed = std::nullopt,
                        const QSet<SaveSection>& keptOut = {});
    // The failure of a write that left a record as stored over the artist's edit it carried
    // (`kept`: each text left so, by asset, with its stored stamp; `keptRecords`: each other
    // record that another program stored so), with the sections kept out in `sections`; none
    // when it stored them.
    std::exception_ptr keptOverEdit(const PendingChange& written, const QHash<QString, qint64>& kept,
                                    const QSet<QString>& keptRecords, QSet<SaveSection>& sections) const;
    // The stamps given to the artist's edits of the texts that no change carries nor any
    // section shows any more go.
    void forgetEditStamps();
    // A write stored `text` into the text `asset` at `stamp`.
    void recordWrittenText(const std::optional<QString>& asset, const SharedText& text, qint64 stamp);
    // A reuse landed on a text stored otherwise than the section shows since the click (a write
    // of this program's, or another program's, after the list was read), and no older than it:
    // the section shows it, and writes nothing. Not once anything was typed, another project
    // opened or a later link changed it.
    void showLandedReuse(const PendingChange& link, const LinkLanded& landed);
    // The newest link change of the project's section still on its way; null when none.
    const PendingChange* waitingLink(const QString& projectId, SaveSection section) const;
    void markProjectDue(const QString& projectId);
    void cancelDebounce(SaveSection section);
    void cancelDebounce(const QString& projectId);
    void cancelAllDebounces();
    void updateSaveWaiting();
    // The open project takes the modification time the database holds for it, when newer than
    // the one shown: read behind the writes queued so far.
    void adoptStoredTime();
    // The newest state of a project: the open one's, or the one its last change captured.
    std::pair<Project, StudioSnapshot> latestState(const QString& projectId) const;
    qint64 linkOf(const QString& projectId, SaveSection section) const;
    // A whole write, or a section change made for the text its section is linked to now.
    bool writesCurrentLink(const PendingChange& change) const;
    // Failed changes go again on their own, sooner after the first failures than after many.
    void scheduleFailedSaveRetry();
    int retryFailedSaves();
    bool hasFailedChanges() const;
    // At quit: the writes, waited for while the window answers; the failed ones go again
    // while another program holds the database, or while nothing could be kept.
    void writeBeforeExit();
    // The list as the next start writes it: each change with the content and the text it was
    // made for (the text's asset read when the file is written, as soon as it is learnt).
    std::function<QList<UnwrittenSave>()> unwrittenSaves() const;
    // The list is kept from now on: each write waits until the file holds it.
    void beginKeeping();
    // A write waits for another program's lock: from now on what is unwritten is on disk.
    void watchLockWaits(const std::shared_ptr<SnapshotRepository>& repository);
    void keepWhileWaiting();
    // While the list is kept, the file is given the list as it is now, when it changed.
    void followList();
    // The file holds what it held before this run, then every unwritten change, and is on
    // disk: waited for while the window paints. False when it could not be written
    // (`m_keepFailure` says why).
    bool keepUnwrittenSaves();
    // Runs `work` on `queue` behind what was queued before and waits for it (see waitBehindSaves).
    void waitOnQueue(SerialQueue& queue, const std::function<void()>& work, bool painting);
    void resetSavingStateIfIdle();
    void clearSavedFlag(SaveSection section);
    void primeAutosaveBadge(SaveSection section);
    void persistAutosaveBadgePrimedSections(const QString& projectId, const QSet<SaveSection>& sections);

    struct ImportWrite;
    void reportImportWrite(const std::shared_ptr<ImportWrite>& write);
    void waitForImportToHandOverItsWrite();

    static constexpr int maximumSaveDelayMs = 2000;
    Host& m_host;
    // The unwritten changes, oldest first.
    QList<PendingChange> m_changes;
    qint64 m_nextOrder = 0;
    qint64 m_nextId = 0;
    // The newest state of each project with changes, for those no longer open.
    QHash<QString, std::pair<Project, StudioSnapshot>> m_latest;
    // The debounce of each section of the open project, and when the oldest request behind
    // it was made: a section that keeps changing is still written once its first unsaved
    // edit is the maximum delay old.
    QHash<SaveSection, std::shared_ptr<DeferredWork>> saveWorkItems;
    QHash<SaveSection, QString> saveWorkItemProjectIDs;
    QHash<SaveSection, Instant> saveWorkItemFirstRequestedAt;
    qint64 activeSaveOperations = 0;
    std::optional<Instant> savingStateBeganAt;
    std::shared_ptr<DeferredWork> savingStateResetWorkItem;
    // The file of unwritten changes. Before the save queue, which drains first: its writes
    // may wait for the file.
    UnwrittenSavesFile m_keptFile;
    // On from a refused write (and at quit) until everything is written: the file follows the
    // list. `m_keptStale`: the list changed since the file was last given it, as list
    // `m_keptNumber`.
    bool m_keeping = false;
    bool m_keptStale = false;
    qint64 m_keptNumber = 0;
    // The repository whose waits for another program's lock start the keeping.
    std::weak_ptr<SnapshotRepository> m_watched;
    SerialQueue saveQueue{QStringLiteral("app.quorvane.snapshot-save")};
    std::shared_ptr<DeferredWork> m_failedSaveRetry;
    int m_failedSaveRetries = 0;  // in a row, without a write that went through
    // Why the last write that failed was refused.
    std::exception_ptr m_lastFailure;
    // The message of the failures under way, said once until a write goes through again.
    std::optional<InterfaceText> m_failureShown;
    bool m_stopWaitingForOtherProgram = false;
    bool m_quitting = false;
    std::exception_ptr m_keepFailure;
    QHash<SaveSection, qint64> lastSavedSectionFingerprints;
    // The open project's shared texts as shown, each with the stamp of the edit that made it:
    // a text that differs when a change is recorded was edited then. Of each artwork row it
    // shows, the age of each field's value, where newer than stored: what a later read of the
    // row does not take back. A row's ages go when it leaves the project.
    QString m_shownProject;
    QHash<SaveSection, std::pair<SharedText, qint64>> m_shownTexts;
    QHash<QString, FieldStamps> m_rowAges;
    std::optional<qint64> m_takingIn;
    std::optional<Instant> m_takenInAt;
    // Moves whenever the shown values are set anew: a read made for the older ones is stale.
    qint64 m_shownSeeding = 0;
    void forgetShownValues(const QString& projectId);
    // Each field of the shown rows `ids` takes the stored value unless it shows a newer one,
    // then the newest unwritten one.
    void layNewestArtworks(const QStringList& ids, const QHash<QString, Artwork>& stored,
                           const QHash<QString, FieldStamps>& storedAges);
    // `artwork`, its fields at `ages` (a field not named there: `otherwise`), takes the newest
    // unwritten values and is shown so; a field as old as stored (`storedAges`) carries no age.
    void showRow(Artwork& artwork, FieldStamps ages, const FieldStamps& storedAges, qint64 otherwise = 0);
    // Gives `change` (of the open project) the stamp of each shared text it carries: a text
    // that differs from the one shown before was edited now.
    void stampShownTexts(PendingChange& change);
    // The open project's artwork rows shown now, with the ages of their fields.
    QHash<QString, FieldStamps> shownRowAges(const StudioSnapshot& snapshot) const;
    // Link changes of each project's text sections so far.
    QHash<QString, qint64> m_links;
    // The link of each text section of each project read so far, by project.
    QHash<QString, QHash<SaveSection, TextAssetStore::Link>> m_knownLinks;
    // The newest text this run stored into each asset, with its stamp: newer than a list of
    // texts read before the write.
    QHash<QString, std::pair<SharedText, qint64>> m_writtenTexts;
    // The stamps of the artist's edits of the texts (not of a value taken in), while a change
    // carries one or a section shows it.
    QSet<qint64> m_editStamps;
    // The asset each link names, learnt on the save queue in queue order.
    const std::shared_ptr<LinkedAssets> m_linkedAssets;
    // Projects whose changes wait: an import writing them, a removal of them (an empty id:
    // of everything).
    QSet<QString> m_held;
    std::optional<QString> m_removing;
    // The project a reopening reads.
    std::optional<QString> m_reading;
    // Projects deleted in this run: nothing is written into them any more.
    QSet<QString> m_removedProjectIDs;
    // The newest change that a wipe erased, and the newest section title that an import
    // replaced.
    qint64 m_wipedUpTo = 0;
    qint64 m_titlesReplacedUpTo = 0;
    std::optional<QString> m_importProjectID;
    qint64 m_importStartOrder = 0;
    std::shared_ptr<ImportWrite> m_importWrite;
    // The write generation of each project, moved by a web CV import: a write started before
    // it does not count as the section's saved state.
    QHash<QString, qint64> webCVSaveGenerations;
    // The web CV imports under way: the newest change made before each, and whether it
    // replaces the CV.
    struct WebCVImport {
        qint64 startOrder = 0;
        bool replacesCV = false;
        qint64 stamp = 0;  // of its write
    };
    QHash<QString, WebCVImport> m_webCVImports;
    // Expires with the scheduler (declared last: first to go): a write's report that comes
    // back later finds no scheduler and does nothing.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace quorvane
