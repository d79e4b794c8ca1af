#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace quorvane {

// The program's own description: key/value pairs from "Info.json" beside the
// executable (version, help-link overrides, update feed and key) and where its
// built-in plug-ins live. A missing or unreadable Info.json reads as empty.
class Bundle {
public:
    Bundle() = default;
    Bundle(QString bundlePath, QJsonObject info);

    // The running program's bundle: the executable's folder. Tests point it at a
    // folder of their own through the application object's "quorvaneMainBundlePath"
    // property, which a loaded plug-in sees as well.
    static Bundle main();
    // The bundle of a folder, with that folder's "Info.json".
    static Bundle fromDirectory(const QString& directory);

    QString bundlePath() const { return m_path; }
    QJsonObject infoDictionary() const { return m_info; }
    QVariant objectForInfoDictionaryKey(const QString& key) const;
    // The value of `key` when it is a non-empty string.
    std::optional<QString> stringForInfoDictionaryKey(const QString& key) const;

    // "PlugIns" in the bundle folder, or the folder named by "QuorvanePlugInsDirectory"
    // (relative to the bundle folder, and only when it lies inside it); none for a bundle
    // without a folder.
    std::optional<QString> builtInPlugInsPath() const;

    static inline const char* const infoFileName = "Info.json";
    static inline const char* const plugInsDirectoryKey = "QuorvanePlugInsDirectory";
    static inline const char* const mainBundlePathProperty = "quorvaneMainBundlePath";

private:
    QString m_path;
    QJsonObject m_info;
};

}  // namespace quorvane
