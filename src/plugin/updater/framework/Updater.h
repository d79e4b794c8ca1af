#pragma once

#include "plugin/updater/framework/UpdaterConfiguration.h"
#include "plugin/updater/framework/UpdaterDelegate.h"
#include "plugin/updater/framework/UserDriver.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;

namespace quorvane::updater {

// Checks the feed, offers a newer signed update through the user driver, downloads
// it, verifies its length and Ed25519 signature, and only then installs it. One
// session at a time; everything happens on the main thread.
class Updater : public QObject {
    Q_OBJECT
public:
    Updater(UpdaterConfiguration configuration, UserDriver& userDriver, UpdaterDelegate* delegate,
            StandardUserDriverDelegate* userDriverDelegate, QObject* parent = nullptr);
    ~Updater() override;

    // Observable: see the two signals.
    bool canCheckForUpdates() const;
    bool sessionInProgress() const { return m_session.has_value(); }

    // Preferences, kept in the program's user defaults.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool enabled);
    // Only a program that can replace itself updates without handing a file to the user.
    bool allowsAutomaticUpdates() const;

    bool isStarted() const { return m_started; }
    void startUpdater();
    // A check the user asked for: results, also "up to date", are shown.
    void checkForUpdates();
    // A scheduled check: only a found update is shown, as the delegate allows.
    void checkForUpdatesInBackground();

    const UpdaterConfiguration& configuration() const { return m_config; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void sessionInProgressChanged();

private:
    struct Session {
        UpdateCheckKind kind = UpdateCheckKind::updates;
        quint64 id = 0;
        std::optional<UpdateItem> item;
    };

    template <class F>
    void changeFlags(F change);
    void beginSession(UpdateCheckKind kind);
    void fetchFeed();
    void feedFinished(quint64 id);
    void offerUpdate(const UpdateItem& item);
    void handleChoice(quint64 id, int choice);
    void startDownload();
    void downloadReadyRead(quint64 id);
    void downloadFinished(quint64 id);
    void cancelDownload(quint64 id);
    void install(const QString& verifiedPath);
    void endSession(const std::optional<UpdateError>& error);
    void discardTransfer();
    void scheduleNextCheck();
    bool isCurrent(quint64 id) const { return m_session && m_session->id == id; }
    UserUpdateState userState(UserUpdateStage stage) const;

    UpdaterConfiguration m_config;
    UserDriver& m_driver;
    UpdaterDelegate* m_delegate;
    StandardUserDriverDelegate* m_userDriverDelegate;
    std::shared_ptr<PreferencesStore> m_defaults;
    QNetworkAccessManager* m_network;
    QTimer m_scheduleTimer;
    bool m_started = false;
    std::optional<Session> m_session;
    quint64 m_lastSessionId = 0;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_feedData;
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    std::unique_ptr<QFile> m_downloadFile;
    bool m_downloadTooLong = false;
};

}  // namespace quorvane::updater
