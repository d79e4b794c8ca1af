/*
 * Turns queued paths into store calls through a chain of callbacks, with one job current at a
 * time. startNext takes a job: an adding job circles through readNextFile, readAhead and
 * takeNextFile until endAdd, while a replacement makes one read and one store call. Both end in
 * finishJob, which resets the shared m_current and starts the next job from the event loop.
 * m_jobSerial ties a background read to the job that asked for it, and the import session opened
 * in runAdd is closed in endAdd.
 */
#include "ui/works/import/WorksImportQueue.h"

#include "model/LocalizedStrings.h"
#include "platform/InterfaceTime.h"
#include "platform/RegularFile.h"
#include "platform/Task.h"
#include "rendering/ImageOptimizer.h"
#include "store/AppStore.h"
#include "ui/works/import/ImageFileReading.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace quorvane {

WorksImportQueue::WorksImportQueue(AppStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_reader([](const QString& path) {
          return readRegularFile(path, works::kImageFileLimit);
      })
{
}

WorksImportQueue::~WorksImportQueue()
{
    for (Job& job : m_jobs)
        discardTemporary(job, 0);
    dropReadAhead(m_current);
    discardTemporary(m_current, m_current.next);
}

// An entry without bytes is a failed read, for which nothing was prepared, so there is nothing to
// drop.
void WorksImportQueue::dropReadAhead(Job& job)
{
    for (const std::optional<QByteArray>& bytes : std::as_const(job.read)) {
        if (bytes)
            DerivativesAhead::shared().drop(*bytes);
    }
    job.read.clear();
}

void WorksImportQueue::enqueueFiles(const QStringList& paths, const QSet<QString>& temporary)
{
    if (paths.isEmpty())
        return;
    Job job;
    job.paths = paths;
    job.temporary = temporary;
    // The project is noted now, not when the job starts: if another one opens while the job waits,
    // runAdd counts no free places and ends it.
    job.projectId = m_store.project().id;
    m_jobs.append(job);
    startNext();
}

void WorksImportQueue::enqueueReplacement(const QString& artworkId, const QString& path)
{
    Job job;
    job.isReplacement = true;
    job.artworkId = artworkId;
    job.paths = {path};
    // A first pick for an artwork gets 1 and a second gets 2; the job still carrying 1 then fails
    // the comparison in runReplacement and changes nothing.
    job.generation = ++m_replaceGenerations[artworkId];
    job.projectId = m_store.project().id;
    m_jobs.append(job);
    startNext();
}

bool WorksImportQueue::projectChanged(const Job& job) const
{
    return m_store.project().id != job.projectId;
}

void WorksImportQueue::discardTemporary(Job& job, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < job.paths.size(); ++i) {
        if (job.temporary.contains(job.paths.at(i)))
            QFile::remove(job.paths.at(i));
    }
    job.temporary.clear();
}

void WorksImportQueue::startNext()
{
    // A job enqueued between finishJob and its timer starts at once. If it is still running when
    // the timer fires, that call returns here.
    if (m_running)
        return;
    if (m_jobs.isEmpty()) {
        Q_EMIT idle();
        return;
    }
    m_running = true;
    m_current = m_jobs.takeFirst();
    if (m_current.isReplacement)
        runReplacement();
    else
        runAdd();
}

void WorksImportQueue::finishJob()
{
    m_running = false;
    ++m_jobSerial;  // a read still running belongs to no job now
    m_current = Job();
    // From the event loop, so a long queue never deepens the stack.
    QTimer::singleShot(0, this, [this] { startNext(); });
}

// --- Adding

void WorksImportQueue::runAdd()
{
    Job& job = m_current;
    const qint64 count = m_store.snapshot().artworks.images.size();
    // No value from the store means no limit, so there is room for as many files as the job has.
    const qint64 free = projectChanged(job) ? 0 : m_store.remainingArtworkSlots(count).value_or(job.paths.size());
    if (free <= 0) {
        discardTemporary(job, 0);
        return finishJob();
    }
    if (free < job.paths.size()) {
        QStringList kept = job.paths.mid(0, qsizetype(free));
        discardTemporary(job, qsizetype(free));
        job.paths = kept;
    }
    setProgress(Progress{0, job.paths.size()});
    m_store.beginArtworkImportSession();
    readNextFile();
}

// The files are read one at a time a few ahead of the one handed to the store, and the
// images read have their derivatives started, so that the store finds each one made (or
// being made) when its turn comes: the pictures are made side by side, the artworks still
// come one after another in the order picked.
void WorksImportQueue::readAhead()
{
    Job& job = m_current;
    // With four workers and next at 0, positions 0 to 3 may be read; position 4 waits until
    // takeNextFile raises next to 1. m_readingAhead outlives a job, so a new job's first read
    // waits for a leftover one to return.
    if (!m_running || job.isReplacement || m_readingAhead || job.readTo >= job.paths.size()
        || job.readTo >= job.next + derivativeWorkerCount())
        return;
    m_readingAhead = true;
    const qsizetype position = job.readTo++;
    const QString path = job.paths.at(position);
    const quint64 serial = m_jobSerial;
    // A copy, so the background task touches neither the queue nor a reader being replaced by
    // setReader.
    Reader reader = m_reader;
    Task<std::optional<QByteArray>>::run(TaskPriority::userInitiated, [reader, path](const CancellationFlag&) {
        return reader(path);
    }).then(this, [this, position, serial](const std::optional<QByteArray>& bytes) {
        m_readingAhead = false;
        if (serial != m_jobSerial)
            return readAhead();  // read for a job that ended: the next job's reads go on
        if (bytes)
            DerivativesAhead::shared().prepare(*bytes, ImageDerivativePreset::web());
        // A failed read is stored too; otherwise readNextFile would wait for this position without
        // end.
        m_current.read.insert(position, bytes);
        // next already points here while the store still works on the file before, so the position
        // alone is not enough: the flag says that readNextFile really stopped to wait.
        if (m_current.next == position && m_waitingForRead)
            takeNextFile();
        readAhead();
    });
}

void WorksImportQueue::readNextFile()
{
    Job& job = m_current;
    if (projectChanged(job))
        return endAdd(false);
    if (job.next >= job.paths.size())
        return endAdd(true);
    if (job.read.contains(job.next))
        return takeNextFile();
    m_waitingForRead = true;
    readAhead();
}

void WorksImportQueue::takeNextFile()
{
    m_waitingForRead = false;
    Job& job = m_current;
    const qsizetype position = job.next;
    // Taken out of the hash, so that dropReadAhead no longer counts these bytes among those not
    // handed on.
    const std::optional<QByteArray> bytes = job.read.take(position);
    const QString path = job.paths.at(position);
    const qint64 total = job.paths.size();
    QPointer<WorksImportQueue> self(this);
    if (job.temporary.remove(path))
        QFile::remove(path);
    job.next = position + 1;
    readAhead();
    // Runs after a failed read, a project change or the store's answer, so a skipped file counts
    // as done too. The bytes are captured by value and can be dropped even when the queue is gone.
    auto advance = [self, position, total, bytes] {
        if (bytes)
            DerivativesAhead::shared().drop(*bytes);  // not taken when the store made no artwork of it
        if (!self)
            return;
        self->setProgress(Progress{position + 1, total});
        QTimer::singleShot(0, self, [self] { self->readNextFile(); });
    };
    if (!bytes || projectChanged(job))
        return advance();
    const QFileInfo info(path);
    QString name = info.fileName();
    // "sketch.final.png" becomes "sketch.final"; ".png" has its dot at 0 and stays whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        name = localizedFormat(QStringLiteral("works.oversized_images.item_fallback"), m_store.currentUILanguage(),
                               {QString::number(position + 1)});
    QPointer<AppStore> store(&m_store);
    const QString projectId = job.projectId;
    // advance is called even when the project has changed: readNextFile then sees the change and
    // ends the job.
    m_store.addArtworkImages({AppStore::PickedImage{*bytes, name}}, true, [store, projectId, advance] {
        if (store && store->project().id == projectId)
            store->saveArtworkImportSessionAdds();
        advance();
    });
}

void WorksImportQueue::endAdd(bool projectStillOpen)
{
    // Both calls need m_current as it is, so they come before finishJob replaces it.
    dropReadAhead(m_current);
    discardTemporary(m_current, m_current.next);
    if (projectStillOpen) {
        m_store.endArtworkImportSession();
    } else {
        m_store.discardArtworkImportSession();
    }
    finishImportProgress();
    finishJob();
}

void WorksImportQueue::setProgress(const std::optional<Progress>& progress)
{
    // Raised even when the value stays the same, so that a clearing timer set earlier no longer
    // matches and cannot wipe newer progress.
    ++m_progressToken;
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT importProgressChanged();
}

void WorksImportQueue::finishImportProgress()
{
    if (m_progress && m_progress->first >= m_progress->second) {
        // The finished count stays up a moment, unless the next import replaced it.
        const qint64 token = ++m_progressToken;
        interfaceTime::singleShot(works::kProgressLingerMs, this, [this, token] {
            if (token == m_progressToken)
                setProgress(std::nullopt);
        });
        return;
    }
    setProgress(std::nullopt);
}

// --- Replacing

void WorksImportQueue::runReplacement()
{
    // A copy, because the callback below needs the job's values after this method has returned.
    const Job job = m_current;
    if (job.generation != m_replaceGenerations.value(job.artworkId) || projectChanged(job))
        return finishJob();  // a newer pick for this artwork follows
    QPointer<WorksImportQueue> self(this);
    Reader reader = m_reader;
    const QString path = job.paths.first();
    Task<std::optional<QByteArray>>::run(TaskPriority::userInitiated, [reader, path](const CancellationFlag&) {
        return reader(path);
    }).then(this, [self, job](const std::optional<QByteArray>& bytes) {
        WorksImportQueue& q = *self;
        // Checked again, since a newer pick or another project may have come during the read.
        if (!bytes || job.generation != q.m_replaceGenerations.value(job.artworkId) || q.projectChanged(job))
            return q.finishJob();
        q.m_store.replaceArtworkImage(job.artworkId, *bytes, [self] {
            if (self)
                self->finishJob();
        });
    });
}

}  // namespace quorvane
