/*
 * Drives one web CV import for the interface. load reads the file on a pool thread, the result
 * comes back to the session's thread, the host turns it into a prepared plan, and commit hands
 * that plan back to the host with the chosen groups. A generation counter ties a read to the load
 * that started it, so that an outdated result is dropped. The setters emit changed() at once, so
 * observers also see the states between two steps, and the order of the setter calls matters.
 */
#include "webcv/WebCVImportSession.h"

#include "webcv/WebCVFileReading.h"
#include "webcv/WebCVReader.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace quorvane {

WebCVImportSession::WebCVImportSession(WebCVImportHost& host, WebCVFileReader reader, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_reader(reader ? std::move(reader) : WebCVFileReader([](const QString& path) { return readWebCVFile(path); }))
{
}

WebCVImportSession::~WebCVImportSession() = default;

void WebCVImportSession::setPrepared(std::optional<WebCVPreparedImport> prepared)
{
    m_prepared = std::move(prepared);
    Q_EMIT changed();
}

void WebCVImportSession::setIsLoading(bool value)
{
    m_isLoading = value;
    Q_EMIT changed();
}

void WebCVImportSession::setIsCommitting(bool value)
{
    m_isCommitting = value;
    Q_EMIT changed();
}

void WebCVImportSession::setErrorKey(const std::optional<QString>& key)
{
    m_errorKey = key;
    Q_EMIT changed();
}

void WebCVImportSession::setFilename(const QString& name)
{
    m_filename = name;
    Q_EMIT changed();
}

void WebCVImportSession::setIdentity(WebCVImportChoice choice)
{
    m_identity = choice;
    Q_EMIT changed();
}

void WebCVImportSession::setCV(WebCVImportChoice choice)
{
    m_cv = choice;
    Q_EMIT changed();
}

void WebCVImportSession::load(const QUrl& url, const QString& projectID)
{
    // The callback below keeps this number. A later load or a reset raises m_generation, and
    // finishLoad then drops this result.
    const quint64 generation = ++m_generation;
    const QString filename = url.fileName();
    setIsLoading(true);
    setPrepared(std::nullopt);
    setErrorKey(std::nullopt);
    setFilename(filename);

    // The read runs on a pool thread; its result comes back through the watcher on
    // this thread, and goes nowhere once the session is gone.
    auto promise = std::make_shared<QPromise<ReadResult>>();
    auto* watcher = new QFutureWatcher<ReadResult>(this);
    // Connected before setFuture, so that a read that ends quickly cannot finish unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, projectID, filename] {
        watcher->deleteLater();
        finishLoad(generation, projectID, filename, watcher->future().result());
    });
    watcher->setFuture(promise->future());
    promise->start();

    // A URL that is not a local file yields an empty path; the outcome is then left to the reader.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // The task holds its own copies and a share of the promise, not the session, so it may go on
    // running after the session is destroyed.
    QThreadPool::globalInstance()->start([promise, path, reader = m_reader] {
        ReadResult result;
        try {
            result.bytes = reader(path);
        } catch (...) {
            // No exception may leave a pool task, so it travels back as part of the result and
            // becomes an error key in finishLoad.
            result.error = std::current_exception();
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
}

void WebCVImportSession::finishLoad(quint64 generation, const QString& projectID, const QString& filename,
                                    const ReadResult& result)
{
    // Leaves even the loading flag alone, because it may already belong to the newer load.
    if (generation != m_generation)
        return;  // a newer load or a reset took over
    if (result.error) {
        setErrorKey(localizedErrorKey(result.error));
        setIsLoading(false);
        return;
    }
    // The user may have switched projects during the read, and the plan would then be built
    // against the wrong data.
    if (m_host.currentProjectID() != projectID) {
        setErrorKey(QStringLiteral("cv.import.error.stale"));
        setIsLoading(false);
        return;
    }
    prepare(result.bytes, filename);
    // The setters in prepare emit changed(), and an observer may start another load from there;
    // the loading flag is then that load's to clear.
    if (generation == m_generation)
        setIsLoading(false);
}

void WebCVImportSession::prepare(const QByteArray& data, const QString& filename)
{
    // The choices go back to keep before a new plan appears, so a replace chosen for an earlier
    // file does not carry over.
    setPrepared(std::nullopt);
    setIdentity(WebCVImportChoice::keep);
    setCV(WebCVImportChoice::keep);
    setErrorKey(std::nullopt);
    setFilename(filename);
    try {
        setPrepared(m_host.prepareWebCVImport(data));
    } catch (...) {
        setErrorKey(localizedErrorKey(std::current_exception()));
    }
}

void WebCVImportSession::reset()
{
    if (m_isCommitting)
        return;
    // Makes a read under way outdated; it still runs to its end on the pool, but its result is
    // ignored.
    ++m_generation;
    setIsLoading(false);
    setPrepared(std::nullopt);
    setIdentity(WebCVImportChoice::keep);
    setCV(WebCVImportChoice::keep);
    setErrorKey(std::nullopt);
}

void WebCVImportSession::commit(std::function<void(bool)> done)
{
    // A refusal calls done at once and sets no error key.
    if (!canConfirm() || !m_prepared) {
        if (done)
            done(false);
        return;
    }
    setIsCommitting(true);
    setErrorKey(std::nullopt);

    // The host may report after the session is gone; in that case done is not called either.
    QPointer<WebCVImportSession> self(this);
    m_host.applyWebCVImport(*m_prepared, m_identity, m_cv, [self, done](std::exception_ptr error) {
        if (!self)
            return;
        if (!error) {
            // Cleared while the committing flag is still set, so no changed() in between shows an
            // import that could be confirmed again. After a failure the prepared import stays, and
            // the commit can be retried.
            self->setPrepared(std::nullopt);
            self->setIsCommitting(false);
        } else {
            self->setErrorKey(localizedErrorKey(error));
            self->setIsCommitting(false);
        }
        if (done)
            done(!error);
    });
}

bool WebCVImportSession::isStale() const
{
    if (!m_prepared)
        return false;
    // Compares values, so an edit that was undone again makes the import usable once more.
    return m_host.currentProjectID() != m_prepared->project.id
        || m_host.currentDetails() != m_prepared->plan.currentDetails
        || m_host.currentCV() != m_prepared->plan.currentCV || m_host.currentCVTitle() != m_prepared->cvTitle;
}

bool WebCVImportSession::isIdentityIdentical() const
{
    // A blocked identity does not count as identical, even if both sides happen to be equal.
    if (!m_prepared || !m_prepared->plan.canReplaceIdentity())
        return false;
    return m_prepared->plan.proposedDetails == m_prepared->plan.currentDetails;
}

bool WebCVImportSession::isSharedCV() const
{
    if (!m_prepared)
        return false;
    const WebCVPersistenceContext& context = m_prepared->context;
    const QString& project = context.project.id;
    // Project A sees its CV as shared if another project owns it, or if the linked projects are A
    // and B; a list holding just A is not sharing.
    if (context.ownerID != project)
        return true;
    return std::any_of(context.linkedProjects.begin(), context.linkedProjects.end(),
                       [&](const QString& id) { return id != project; });
}

bool WebCVImportSession::canConfirm() const
{
    // The stale test comes last because it fetches and compares the project's data, which the
    // cheap flags can often spare.
    if (!m_prepared || m_isLoading || m_isCommitting || isStale())
        return false;
    const bool replacesIdentity = m_identity == WebCVImportChoice::replace;
    const bool replacesCV = m_cv == WebCVImportChoice::replace;
    if (!replacesIdentity && !replacesCV)
        return false;
    if (replacesIdentity && !m_prepared->plan.canReplaceIdentity())
        return false;
    if (replacesCV && !m_prepared->plan.canReplaceCV())
        return false;
    return true;
}

std::optional<WebCVImportSelection> WebCVImportSession::selectionPreview() const
{
    if (!m_prepared)
        return std::nullopt;
    // A replace of a blocked group means no preview here, not an error to show.
    try {
        return m_prepared->plan.selection(m_identity, m_cv);
    } catch (const WebCVImportError&) {
        return std::nullopt;
    }
}

QString WebCVImportSession::localizedErrorKey(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const WebCVImportError& e) {
        return e.kind() == WebCVImportError::Kind::tooLarge ? QStringLiteral("cv.import.error.size")
                                                             : QStringLiteral("cv.import.error.invalid");
    } catch (const StorageError& e) {
        // A storage error without a web CV case leaves the switch untouched and ends at the
        // general key below, as does a null error.
        if (const auto persistence = e.webCVError()) {
            switch (*persistence) {
            case WebCVPersistenceError::unsupportedRepository:
            case WebCVPersistenceError::unavailableContext: return QStringLiteral("cv.import.error.context");
            case WebCVPersistenceError::stalePreview: return QStringLiteral("cv.import.error.stale");
            case WebCVPersistenceError::importInProgress: return QStringLiteral("cv.import.error.busy");
            }
        }
    } catch (...) {
    }
    return QStringLiteral("cv.import.error.readOrSave");
}

QStringList WebCVImportSession::orderedEntryKeys(const CVEntry& entry, const QStringList& fieldIDs)
{
    QStringList ordered;
    for (const QString& id : fieldIDs) {
        // A field configured twice is listed once.
        if (entry.contains(id) && !ordered.contains(id))
            ordered.append(id);
    }
    QStringList others;
    for (auto it = entry.keyBegin(); it != entry.keyEnd(); ++it) {
        if (*it != QLatin1String("id") && !ordered.contains(*it))
            others.append(*it);
    }
    // Fields "b" and "a" with entry keys "id", "a", "d" and "c" give "a", "c", "d": "b" is absent,
    // and the rest follow sorted.
    std::sort(others.begin(), others.end(), webCVScalarLess);
    return ordered + others;
}

}  // namespace quorvane
