#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorvane::updater {

// The framework's own error domain and codes.
inline const QString errorDomain = QStringLiteral("app.quorvane.updater.error");
enum ErrorCode : int {
    noUpdateError = 1001,          // a check found no update
    feedError = 2001,              // the feed could not be read
    invalidFeedError = 2002,       // the feed is not a valid feed document
    insecureURLError = 2003,       // an address that is not HTTPS
    notConfiguredError = 2004,     // no feed, or no key to verify what it offers: nothing was checked
    downloadError = 3001,          // the download failed
    downloadLengthError = 3002,    // the download has another length than the feed says
    signatureError = 3003,         // the download's signature does not verify
    installationError = 4001,      // the verified update could not be put in place
};

struct UpdateError {
    QString domain = errorDomain;
    int code = 0;
    QString localizedDescription;
    bool operator==(const UpdateError&) const = default;
};

// Preference keys, stored in the program's user defaults.
inline const QString automaticChecksKey = QStringLiteral("UpdaterEnableAutomaticChecks");
inline const QString automaticUpdateKey = QStringLiteral("UpdaterAutomaticallyUpdate");
inline const QString skippedVersionKey = QStringLiteral("UpdaterSkippedVersion");
inline const QString lastCheckTimeKey = QStringLiteral("UpdaterLastCheckTime");

// One update offered by the feed.
struct UpdateItem {
    QString version;
    QString title;
    QUrl url;
    qint64 length = 0;
    QByteArray edSignature;  // 64 raw bytes
    QString releaseNotes;
    bool operator==(const UpdateItem&) const = default;
};

enum class UpdateCheckKind { updates, updatesInBackground };

// Where an update stands from the user's point of view.
enum class UserUpdateStage : int { notDownloaded = 0, downloaded = 1, installing = 2 };
struct UserUpdateState {
    UserUpdateStage stage = UserUpdateStage::notDownloaded;
    bool userInitiated = false;
};

// The user's answer to an offered update.
enum UserUpdateChoice : int { skipChoice = 0, installChoice = 1, dismissChoice = 2 };

}  // namespace quorvane::updater
