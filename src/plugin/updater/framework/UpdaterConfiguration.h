#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quorvane {
class Bundle;
}

namespace quorvane::updater {

// Everything the updater needs to know about the program it updates.
struct UpdaterConfiguration {
    QString hostVersion;
    QUrl feedUrl;                // empty: no update is ever found
    QByteArray publicEdKey;      // 32 raw bytes; empty: no download ever verifies
    QString defaultsFilePath;    // the program's user defaults (INI)
    QString downloadsDirectory;  // where a verified update is handed to the user
    QString temporaryDirectory;  // downloads wait here, in a private folder, until verified
    // The program file that replaces itself (a self-contained install the user can
    // write); empty for an install owned by the system's package manager.
    QString installTargetPath;
    int scheduledCheckIntervalSeconds = 24 * 60 * 60;
    int minimumScheduledCheckDelaySeconds = 60;
    int feedTimeoutMilliseconds = 30000;
    int downloadTimeoutMilliseconds = 60000;
    // Tests only: also accept file: addresses and plain HTTP to 127.0.0.1.
    bool allowLocalURLsForTesting = false;

    static inline const char* const versionKey = "CFBundleShortVersionString";
    static inline const char* const feedURLKey = "QuorvaneUpdateFeedURL";
    static inline const char* const publicKeyKey = "QuorvaneUpdatePublicEDKey";

    // The running program's configuration from its bundle information.
    static UpdaterConfiguration fromBundle(const Bundle& bundle);

    // Whether `url` may be fetched: HTTPS only (plus the local forms in tests).
    bool isAllowedURL(const QUrl& url) const;
};

}  // namespace quorvane::updater
