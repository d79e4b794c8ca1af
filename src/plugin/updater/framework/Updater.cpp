/*
 * Runs update sessions one at a time: fetch the feed, choose an item, ask the user, download,
 * verify the signature, then install the file or hand it over. Control passes between steps
 * through network signals and driver callbacks that carry their session's id, so a late one for an
 * earlier session is ignored. Delegate and driver calls may end the session, which is why
 * isCurrent() is asked again before going on. Sessions finish in endSession(), which clears the
 * transfer, reports the result and arms the timer for the next check. Nothing is checked before
 * startUpdater().
 */
#include "plugin/updater/framework/Updater.h"

#include "plugin/updater/framework/Ed25519.h"
#include "plugin/updater/framework/UpdateFeed.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

namespace quorvane::updater {

namespace {

// In bytes, 1,048,576. Checked while the feed arrives and once more when it is complete.
constexpr qint64 maxFeedSize = 1024 * 1024;

// Used when the program gives no delegate, so m_delegate can be called without null checks. The
// one instance is shared by all such updaters.
UpdaterDelegate& nullDelegate()
{
    static UpdaterDelegate d;
    return d;
}

StandardUserDriverDelegate& nullUserDriverDelegate()
{
    static StandardUserDriverDelegate d;
    return d;
}

UpdateError makeError(int code, const QString& description)
{
    return UpdateError{errorDomain, code, description};
}

// The file name the update is kept under: the last path segment of its address,
// reduced to harmless characters.
QString safeFileName(const UpdateItem& item)
{
    // A last segment of "My App-1.2.deb" becomes "MyApp-1.2.deb": the space is dropped, not
    // replaced.
    QString name = QFileInfo(item.url.path()).fileName();
    QString safe;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')
            || c == QLatin1Char('_'))
            safe.append(c);
    }
    // Leading dots would make the file hidden, and a name of only dots could mean a folder. Such a
    // name ends up empty here and takes the version-based name below.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = QStringLiteral("update-") + item.version;
    return safe.left(200);
}

QString uniquePath(const QDir& dir, const QString& fileName)
{
    const QFileInfo info(fileName);
    // Only the last suffix is split off, so a second "app.tar.gz" becomes "app.tar (2).gz".
    // Counting starts at 2 because the plain name is the first.
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = dir.filePath(fileName);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(base + QStringLiteral(" (%1)").arg(n) + suffix);
    return candidate;
}

// The program's defaults file, through a settings writer of the updater's own.
class FilePreferences final : public PreferencesStore {
public:
    explicit FilePreferences(const QString& path) : m_file(path) {}
    std::optional<bool> boolValue(const QString& key) const override { return m_file.boolValue(key); }
    std::optional<double> doubleValue(const QString& key) const override { return m_file.doubleValue(key); }
    std::optional<QString> stringValue(const QString& key) const override { return m_file.stringValue(key); }
    void setBool(const QString& key, bool value) override { m_file.setBool(key, value); }
    void setDouble(const QString& key, double value) override { m_file.setDouble(key, value); }
    void setString(const QString& key, const QString& value) override { m_file.setString(key, value); }

private:
    UserDefaults m_file;
};

}  // namespace

Updater::Updater(UpdaterConfiguration configuration, UserDriver& userDriver,
                 UpdaterDelegate* delegate, StandardUserDriverDelegate* userDriverDelegate,
                 QObject* parent)
    : QObject(parent)
    , m_config(std::move(configuration))
    , m_driver(userDriver)
    , m_delegate(delegate ? delegate : &nullDelegate())
    , m_userDriverDelegate(userDriverDelegate ? userDriverDelegate : &nullUserDriverDelegate())
    , m_defaults(m_config.preferences ? m_config.preferences
                                      : std::make_shared<FilePreferences>(m_config.defaultsFilePath))
    , m_network(new QNetworkAccessManager(this))
{
    // Redirects are followed, but not from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_config.allowLocalURLsForTesting)
        m_network->setProxy(QNetworkProxy::NoProxy);
    // The timer fires once per arming; scheduleNextCheck() arms it again after each session.
    m_scheduleTimer.setSingleShot(true);
    connect(&m_scheduleTimer, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
}

Updater::~Updater()
{
    // Only the transfer is dropped. The driver and the delegate are not called, so no session
    // result is reported at destruction.
    discardTransfer();
}

bool Updater::canCheckForUpdates() const
{
    return m_started && !m_session;
}

bool Updater::automaticallyChecksForUpdates() const
{
    // A setting that was never stored counts as off.
    return m_defaults->boolValue(automaticChecksKey).value_or(false);
}

void Updater::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_defaults->setBool(automaticChecksKey, enabled);
    // Applies the new setting at once: turning it on arms the timer, turning it off stops it.
    scheduleNextCheck();
}

bool Updater::automaticallyDownloadsUpdates() const
{
    return m_defaults->boolValue(automaticUpdateKey).value_or(false);
}

void Updater::setAutomaticallyDownloadsUpdates(bool enabled)
{
    m_defaults->setBool(automaticUpdateKey, enabled);
}

bool Updater::allowsAutomaticUpdates() const
{
    // Having a file to replace is what decides between the two branches of install().
    return !m_config.installTargetPath.isEmpty();
}

// Runs a change to m_started or m_session and emits a signal only for a derived property whose
// value really changed. State changes go through here so that observers do not miss one; starting
// a session, for instance, flips both properties.
template <class F>
void Updater::changeFlags(F change)
{
    const bool couldCheck = canCheckForUpdates();
    const bool wasInSession = sessionInProgress();
    change();
    if (couldCheck != canCheckForUpdates())
        Q_EMIT canCheckForUpdatesChanged();
    if (wasInSession != sessionInProgress())
        Q_EMIT sessionInProgressChanged();
}

void Updater::startUpdater()
{
    if (m_started)
        return;
    changeFlags([this] { m_started = true; });
    scheduleNextCheck();
}

void Updater::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    beginSession(UpdateCheckKind::updates);
}

void Updater::checkForUpdatesInBackground()
{
    if (!canCheckForUpdates()) {
        // While a session is running this arms nothing, and endSession() schedules the next check
        // instead.
        scheduleNextCheck();
        return;
    }
    beginSession(UpdateCheckKind::updatesInBackground);
}

void Updater::beginSession(UpdateCheckKind kind)
{
    m_scheduleTimer.stop();
    // A fresh id for each session is what lets callbacks left over from an earlier one be
    // recognised and ignored.
    changeFlags([&] { m_session = Session{kind, ++m_lastSessionId, std::nullopt}; });
    // Stored at the start, whatever the outcome, so a failed check also waits the full interval
    // before the next scheduled one.
    m_defaults->setDouble(lastCheckTimeKey,
                          static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    fetchFeed();
}

UserUpdateState Updater::userState(UserUpdateStage stage) const
{
    return UserUpdateState{stage, m_session && m_session->kind == UpdateCheckKind::updates};
}

void Updater::fetchFeed()
{
    const quint64 id = m_session->id;
    // Without a feed nothing can be checked, and without a key nothing it offers could
    // be verified: either way the check did not happen, which is no "up to date".
    // Answered on the next turn, as a fetch would.
    if (m_config.feedUrl.isEmpty() || m_config.publicEdKey.isEmpty()) {
        const QString reason = m_config.feedUrl.isEmpty()
            ? tr("Updates could not be checked: this copy has no update feed configured.")
            : tr("Updates could not be checked: this copy has no key to verify updates with.");
        QTimer::singleShot(0, this, [this, id, reason] {
            if (isCurrent(id))
                endSession(makeError(notConfiguredError, reason));
        });
        return;
    }
    if (!m_config.isAllowedURL(m_config.feedUrl)) {
        QTimer::singleShot(0, this, [this, id] {
            if (isCurrent(id))
                endSession(makeError(insecureURLError,
                                     tr("The update feed address is not a secure address.")));
        });
        return;
    }
    QNetworkRequest request(m_config.feedUrl);
    request.setTransferTimeout(m_config.feedTimeoutMilliseconds);
    // The readyRead handler appends, so the buffer must start out empty.
    m_feedData.clear();
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this, id] {
        if (!isCurrent(id) || !m_reply)
            return;
        m_feedData += m_reply->readAll();
        // abort() can run feedFinished() before it returns, and that clears m_reply; nothing may
        // use the reply after this call.
        if (m_feedData.size() > maxFeedSize)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, id] { feedFinished(id); });
}

void Updater::feedFinished(quint64 id)
{
    if (!isCurrent(id) || !m_reply)
        return;
    QNetworkReply* reply = m_reply;
    // Cleared before any endSession() call, so that discardTransfer() does not abort a finished
    // reply. Deletion is deferred because this runs inside the reply's own signal.
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError)
        m_feedData += reply->readAll();
    // Tested before the network error: the abort for an oversized feed also arrives as an error
    // and would hide the real reason.
    if (m_feedData.size() > maxFeedSize) {
        endSession(makeError(invalidFeedError, tr("The update feed is too large.")));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        endSession(makeError(feedError,
                             tr("The update feed could not be read: %1").arg(reply->errorString())));
        return;
    }
    const auto feed = UpdateFeed::parse(m_feedData);
    m_feedData.clear();
    if (!feed) {
        endSession(makeError(invalidFeedError, tr("The update feed is not valid.")));
        return;
    }
    // A skipped version is left out of checks of either kind, including those the user starts.
    const auto item = feed->bestUpdate(m_config.hostVersion,
                                       m_defaults->stringValue(skippedVersionKey).value_or(QString()));
    if (!item) {
        m_delegate->updaterDidNotFindUpdate();
        endSession(makeError(noUpdateError, tr("You're up to date.")));
        return;
    }
    offerUpdate(*item);
}

void Updater::offerUpdate(const UpdateItem& item)
{
    // Kept in the session because the later steps, from the user's choice to the installation,
    // read the item from there.
    m_session->item = item;
    const quint64 id = m_session->id;
    const UserUpdateState state = userState(UserUpdateStage::notDownloaded);
    m_delegate->updaterDidFindValidUpdate(item);
    if (!isCurrent(id))
        return;
    if (m_session->kind == UpdateCheckKind::updatesInBackground
        && m_userDriverDelegate->supportsGentleScheduledUpdateReminders()) {
        // True only in a GUI program that is the active one at this moment.
        const bool focus = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            && QGuiApplication::applicationState() == Qt::ApplicationActive;
        if (!m_userDriverDelegate->standardUserDriverShouldHandleShowingScheduledUpdate(item, focus)) {
            // The program reminds the user in its own way; a check the user starts
            // later shows the update again.
            m_userDriverDelegate->standardUserDriverWillHandleShowingUpdate(false, item, state);
            if (isCurrent(id))
                endSession(std::nullopt);
            return;
        }
    }
    m_userDriverDelegate->standardUserDriverWillHandleShowingUpdate(true, item, state);
    if (!isCurrent(id))
        return;
    // The driver may hold the callback longer than the updater lives; the guarded pointer turns a
    // late answer into nothing.
    QPointer<Updater> self(this);
    m_driver.showUpdateFound(item, state, [self, id](int choice) {
        if (self)
            self->handleChoice(id, choice);
    });
}

void Updater::handleChoice(quint64 id, int choice)
{
    // Also ignores a second answer while the download started by the first is still running.
    if (!isCurrent(id) || !m_session->item || m_reply || m_downloadFile)
        return;
    // A copy, because endSession() resets m_session and a reference into it would dangle.
    const UpdateItem item = *m_session->item;
    m_delegate->userDidMakeChoice(choice, item, userState(UserUpdateStage::notDownloaded));
    if (!isCurrent(id))
        return;
    switch (choice) {
    case skipChoice:
        // Only this exact version is passed over later: after skipping 1.3, the user is still
        // offered 1.4.
        m_defaults->setString(skippedVersionKey, item.version);
        endSession(std::nullopt);
        return;
    case installChoice:
        startDownload();
        return;
    // Dismissing, and any value not listed above, ends the session without remembering anything,
    // so the next check offers the item again.
    default:
        endSession(std::nullopt);
        return;
    }
}

void Updater::startDownload()
{
    const UpdateItem item = *m_session->item;
    const quint64 id = m_session->id;
    // The item's address comes from the feed's contents, so the earlier check of the feed address
    // says nothing about it.
    if (!m_config.isAllowedURL(item.url)) {
        endSession(makeError(insecureURLError, tr("The update's address is not a secure address.")));
        return;
    }
    // QTemporaryDir replaces the XXXXXX with random characters and deletes the folder together
    // with this object, which discardTransfer() relies on.
    m_downloadDir = std::make_unique<QTemporaryDir>(
        QDir(m_config.temporaryDirectory.isEmpty() ? QDir::tempPath() : m_config.temporaryDirectory)
            .filePath(QStringLiteral("quorvane-update-XXXXXX")));
    if (!m_downloadDir->isValid()) {
        endSession(makeError(downloadError, tr("No folder for the download could be made.")));
        return;
    }
    m_downloadFile = std::make_unique<QFile>(m_downloadDir->filePath(safeFileName(item)));
    if (!m_downloadFile->open(QIODevice::WriteOnly)) {
        endSession(makeError(downloadError, tr("The download could not be written.")));
        return;
    }
    m_downloadTooLong = false;
    QPointer<Updater> self(this);
    m_driver.showDownloadInitiated([self, id] {
        if (self)
            self->cancelDownload(id);
    });
    // The driver may have cancelled from within the call above; going on would start a request for
    // a session that is over.
    if (!isCurrent(id))
        return;
    QNetworkRequest request(item.url);
    request.setTransferTimeout(m_config.downloadTimeoutMilliseconds);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this, id] { downloadReadyRead(id); });
    connect(m_reply, &QNetworkReply::finished, this, [this, id] { downloadFinished(id); });
}

void Updater::downloadReadyRead(quint64 id)
{
    if (!isCurrent(id) || !m_reply || !m_downloadFile)
        return;
    const QByteArray chunk = m_reply->readAll();
    // Never keep more than the feed announced.
    if (m_downloadFile->size() + chunk.size() > m_session->item->length) {
        // Set before abort(), which can run downloadFinished() at once and needs the flag to tell
        // this case from a network failure. With 1000 bytes announced and 900 written, a chunk of
        // 200 ends up here without being written.
        m_downloadTooLong = true;
        m_reply->abort();
        return;
    }
    // A short write, such as on a full disk, is turned into a failed download by aborting the
    // reply.
    if (m_downloadFile->write(chunk) != chunk.size()) {
        m_reply->abort();
        return;
    }
    if (!chunk.isEmpty())
        m_driver.showDownloadProgress(m_downloadFile->size(), m_session->item->length);
}

void Updater::cancelDownload(quint64 id)
{
    // Has no effect once the download file has been released, for example after the update was
    // installed.
    if (!isCurrent(id) || !m_downloadFile)
        return;
    const UpdateItem item = *m_session->item;
    // The transfer is stopped first, so the delegate hears of the cancellation when the partial
    // file is already gone.
    discardTransfer();
    m_delegate->userDidCancelDownload(item);
    if (isCurrent(id))
        endSession(std::nullopt);
}

void Updater::downloadFinished(quint64 id)
{
    if (!isCurrent(id) || !m_reply || !m_downloadFile)
        return;
    // Fetches bytes that are still unread when the reply finishes; without this the end of the
    // file could be missing.
    downloadReadyRead(id);
    // The last chunk may have ended the session (a cancel from the progress display).
    if (!isCurrent(id) || !m_reply || !m_downloadFile)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    const UpdateItem item = *m_session->item;
    const QString path = m_downloadFile->fileName();
    // Buffered data may fail to reach the disk only now, so the result counts as part of the
    // download. The size read from disk below also depends on the flush.
    const bool written = m_downloadFile->flush();
    m_downloadFile->close();
    // Every failure below deletes what was downloaded before it is reported.
    if (m_downloadTooLong || (reply->error() == QNetworkReply::NoError && written
                              && QFileInfo(path).size() != item.length)) {
        discardTransfer();
        endSession(makeError(downloadLengthError,
                             tr("The downloaded update does not have the announced size.")));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || !written) {
        const QString reason = reply->errorString();
        discardTransfer();
        endSession(makeError(downloadError, tr("The update could not be downloaded: %1").arg(reason)));
        return;
    }
    // The only way into install() is past this check, which runs on the complete, closed file. The
    // key comes from the configuration and the signature from the feed.
    if (!verifyEd25519File(m_config.publicEdKey, item.edSignature, path)) {
        discardTransfer();
        endSession(makeError(signatureError,
                             tr("The downloaded update is not signed correctly and was deleted.")));
        return;
    }
    install(path);
}

void Updater::install(const QString& verifiedPath)
{
    const UpdateItem item = *m_session->item;
    const quint64 id = m_session->id;
    m_delegate->updaterWillInstallUpdate(item);
    if (!isCurrent(id))
        return;
    if (!allowsAutomaticUpdates()) {
        // The package manager owns the program: hand the verified file to the user.
        const QDir downloads(m_config.downloadsDirectory);
        if (m_config.downloadsDirectory.isEmpty() || !downloads.mkpath(QStringLiteral("."))) {
            discardTransfer();
            endSession(makeError(installationError, tr("The update could not be saved.")));
            return;
        }
        // A free name is chosen so that a file already in the folder is not overwritten.
        const QString target = uniquePath(downloads, QFileInfo(verifiedPath).fileName());
        // Copying is the fallback when renaming fails. It counts as moved only if the original
        // could be removed as well.
        const bool moved = QFile::rename(verifiedPath, target)
            || (QFile::copy(verifiedPath, target) && QFile::remove(verifiedPath));
        discardTransfer();
        if (!moved) {
            // Clears away a partial copy. uniquePath() chose a name that was not in use, so this
            // is not aimed at an older file.
            QFile::remove(target);
            endSession(makeError(installationError, tr("The update could not be saved.")));
            return;
        }
        m_driver.showDownloadedUpdate(target);
        if (isCurrent(id))
            endSession(std::nullopt);
        return;
    }
    // A self-contained program replaces its file in one step.
    const QString target = m_config.installTargetPath;
    QFile source(verifiedPath);
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit(), so
    // a failure midway leaves the installed program as it was.
    QSaveFile out(target);
    bool ok = source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        // Reads pieces of up to 1 MiB. An empty piece before the end means a read error and stops
        // the loop as a failure.
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    if (ok) {
        // Permissions are set before the commit so that the new file is already executable when it
        // takes over the name. The old file's permissions are kept and the owner's added.
        ok = out.setPermissions(QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner
                                | QFile::WriteOwner)
            && out.commit();
    } else {
        out.cancelWriting();
    }
    source.close();
    // The contents are copied by now, so the download and its folder can go before the user is
    // asked about relaunching.
    discardTransfer();
    if (!ok) {
        endSession(makeError(installationError, tr("The update could not be installed.")));
        return;
    }
    QPointer<Updater> self(this);
    m_driver.showReadyToRelaunch([self, id, target](bool relaunch) {
        if (!self || !self->isCurrent(id))
            return;
        if (relaunch)
            self->m_delegate->updaterWillRelaunchApplication();
        self->endSession(std::nullopt);
        // Quits only if the new process has started; otherwise the running program stays open. The
        // path is the lambda's own copy, so it does not depend on the session that just ended.
        if (relaunch && QProcess::startDetached(target, {}))
            QCoreApplication::quit();
    });
}

// Returns the transfer state to empty, whether a feed or an update was being fetched. With nothing
// in progress it changes nothing, so callers may run it before endSession(), which runs it again.
void Updater::discardTransfer()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        // Both the cleared member and the disconnect come before abort(), because abort() emits
        // finished and would otherwise lead back into the handlers.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_downloadFile) {
        m_downloadFile->close();
        m_downloadFile->remove();
        m_downloadFile.reset();
    }
    m_downloadDir.reset();  // removes the private folder and anything left in it
    m_feedData.clear();
}

void Updater::endSession(const std::optional<UpdateError>& error)
{
    if (!m_session)
        return;
    // Copied now because the session is reset before the kind is needed for reporting.
    const UpdateCheckKind kind = m_session->kind;
    discardTransfer();
    m_driver.dismissUpdateInstallation();
    // The session is cleared before the delegate hears the result, so the delegate may start a new
    // check from its callback.
    changeFlags([this] { m_session.reset(); });
    if (error) {
        m_delegate->updaterDidAbortWithError(*error);
        // Only a check the user started shows its error or "up to date" message; a background
        // check tells just the delegate.
        if (kind == UpdateCheckKind::updates) {
            if (error->domain == errorDomain && error->code == noUpdateError)
                m_driver.showUpdateNotFound(*error);
            else
                m_driver.showUpdaterError(*error);
        }
    }
    m_delegate->updaterDidFinishUpdateCycle(kind, error);
    // Arms nothing if the delegate has already begun another session, which will schedule for
    // itself when it ends.
    scheduleNextCheck();
}

void Updater::scheduleNextCheck()
{
    m_scheduleTimer.stop();
    if (!m_started || m_session || !automaticallyChecksForUpdates())
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 delay = m_config.scheduledCheckIntervalSeconds;
    // With an interval of 86,400 seconds and a last check 6,000 seconds ago, 80,400 remain. An
    // overdue check gives a negative number, which the clamp raises to the configured minimum.
    if (const auto last = m_defaults->doubleValue(lastCheckTimeKey))
        delay = static_cast<qint64>(*last) + m_config.scheduledCheckIntervalSeconds - now;
    // The upper bound of 2,147,483 seconds keeps the conversion to milliseconds below within an
    // int.
    delay = std::clamp<qint64>(delay, m_config.minimumScheduledCheckDelaySeconds,
                               std::numeric_limits<int>::max() / 1000);
    m_scheduleTimer.start(static_cast<int>(delay * 1000));
}

}  // namespace quorvane::updater
