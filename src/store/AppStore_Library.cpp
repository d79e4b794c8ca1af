#include "store/AppStorePrivate.h"
#include "store/SaveScheduler.h"
#include "storage/SnapshotRepository.h"

#include "storage/LibraryStore.h"
#include "platform/Task.h"

#include <QPointer>

#include <utility>

namespace quorvane {

Task<QList<ReusableArtworkAsset>> AppStore::libraryArtworks()
{
    // What the project shows is left out, not what is stored of it: a removal still on its
    // way to the database is offered back at once.
    QSet<QString> shown;
    for (const Artwork& artwork : d->m_snapshot.artworks.images)
        shown.insert(artwork.id);
    // A row with an edit still waiting, in any project, is listed with it.
    const QSet<QString> waiting = d->m_saves->artworksWithWaitingEdits();
    const qint64 epoch = d->m_editingEpoch;
    using Listed = std::pair<QList<ReusableArtworkAsset>, QHash<QString, FieldStamps>>;
    const auto listed = Task<QList<ReusableArtworkAsset>>::pending();
    // The repository outlives the store for as long as the read holds it.
    Task<Listed>::run(TaskPriority::userInitiated, [repository = d->m_repository, shown, waiting](const CancellationFlag&) {
        Listed out;
        LibraryStore* library = repository->library();
        if (!library)
            return out;
        QList<ReusableArtworkAsset> rows;
        try {
            rows = library->reusableArtworkAssets(std::nullopt);
        } catch (...) {
            return out;
        }
        QSet<QString> seen = shown;
        QStringList edited;
        for (const ReusableArtworkAsset& row : rows) {
            if (!row.artwork.imagePath || seen.contains(row.artwork.id))
                continue;
            seen.insert(row.artwork.id);
            out.first.append(row);
            if (waiting.contains(row.artwork.id))
                edited.append(row.artwork.id);
        }
        try {
            if (!edited.isEmpty())
                out.second = SaveScheduler::storedFieldAges(*repository, edited);
        } catch (...) {
            // Listed as stored.
        }
        return out;
    }).then(nullptr, [self = QPointer<AppStore>(this), listed, epoch](const Listed& read) {
        QList<ReusableArtworkAsset> rows = read.first;
        if (self) {
            for (ReusableArtworkAsset& row : rows) {
                self->d->m_listedArtworkEpochs.insert(row.artwork.id, epoch);
                if (FieldStamps ages = read.second.value(row.artwork.id); !ages.isEmpty())
                    self->d->m_saves->layNewestUnwrittenArtwork(row.artwork, ages);
            }
        }
        listed.resolve(rows);
    });
    return listed;
}

LibraryKPIOverview AppStore::libraryStatistics()
{
    d->readLibraryStatistics();
    if (d->m_libraryStatistics)
        return *d->m_libraryStatistics;
    // The open project's own counts until the library's are known.
    LibraryKPIOverview out;
    out.cvCount = cvHasEntries(d->m_snapshot.cv) ? 1 : 0;
    out.bioCount = isBlank(d->m_snapshot.biography) ? 0 : 1;
    out.statementCount = (isBlank(d->m_snapshot.statement) ? 0 : 1) + (isBlank(d->m_snapshot.projectStatement) ? 0 : 1);
    out.artworksCount = d->m_snapshot.artworks.images.size();
    return out;
}

void AppStore::Private::readLibraryStatistics()
{
    if (!m_repository->library())
        return;
    if (m_libraryReadRunning) {
        m_libraryReadAgain = true;
        return;
    }
    m_libraryReadRunning = true;
    const qint64 ticket = beginLibraryRead();
    // Behind the saves accepted so far: the figures count what they write.
    m_saves->afterQueuedSaves([this, ticket, alive = std::weak_ptr<int>(lifetime), repository = m_repository] {
        std::optional<LibraryKPIOverview> figures;
        try {
            figures = repository->library()->libraryKPIOverview();
        } catch (...) {
            // What is known stays.
        }
        runOnMainThread([this, ticket, alive, figures] {
            if (alive.expired())
                return;
            m_libraryReadRunning = false;
            libraryRead(ticket, figures);
            if (std::exchange(m_libraryReadAgain, false))
                readLibraryStatistics();
        });
    });
}

void AppStore::Private::libraryRead(qint64 ticket, const std::optional<LibraryKPIOverview>& figures)
{
    if (!figures || ticket <= m_libraryAnsweredTicket)
        return;
    m_libraryAnsweredTicket = ticket;
    if (m_libraryStatistics == figures)
        return;
    m_libraryStatistics = figures;
    Q_EMIT q.libraryStatisticsChanged();
}

}  // namespace quorvane
