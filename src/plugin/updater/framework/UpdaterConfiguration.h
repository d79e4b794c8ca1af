#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace quorvane {
class Bundle;
}

namespace quorvane::updater {

// Where the updater keeps its preferences: read from memory, written without waiting.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<bool> boolValue(const QString& key) const = 0;
    virtual std::optional<double> doubleValue(const QString& key) const = 0;
    virtual std::optional<QString> stringValue(const QString& key) const = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
};

// Everything the updater needs to know about the program it updates.
struct UpdaterConfiguration {
    QString hostVersion;
    QUrl feedUrl;                // empty: no update is ever found
    QByteArray publicEdKey;      // 32 raw bytes; empty: no download ever verifies
    // The program's own settings writer, when it lends it; otherwise the updater writes
    // the program's user defaults file (INI) at defaultsFilePath itself.
    std::shared_ptr<PreferencesStore> preferences;
    QString defaultsFilePath;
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
