/*
 * Locates the program's folder, reads its Info.json once and answers later lookups from the stored
 * path and JSON object. `main` only chooses the folder and leaves the reading to `fromDirectory`.
 */
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace quorvane {

namespace {
// Info.json is a few keys; anything larger is not ours.
constexpr qint64 maxInfoFileSize = 1024 * 1024;
}  // namespace

Bundle::Bundle(QString bundlePath, QJsonObject info)
    : m_path(std::move(bundlePath))
    , m_info(std::move(info))
{
}

Bundle Bundle::main()
{
    QString dir;
    // Without an application object the folder stays empty and the result is a bundle without a
    // path. A property that is set wins even when its string is empty.
    if (auto* app = QCoreApplication::instance()) {
        const QVariant overridden = app->property(mainBundlePathProperty);
        dir = overridden.isValid() ? overridden.toString() : QCoreApplication::applicationDirPath();
    }
    return fromDirectory(dir);
}

Bundle Bundle::fromDirectory(const QString& directory)
{
    if (directory.isEmpty())
        return {};
    const QString path = QDir(directory).absolutePath();
    QJsonObject info;
    QFile file(QDir(path).filePath(QString::fromLatin1(infoFileName)));
    // The size is tested before reading, so an oversized file is not loaded; on any failure the
    // bundle keeps its path with empty info.
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxInfoFileSize) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject())
            info = doc.object();
    }
    return Bundle(path, info);
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const
{
    const QJsonValue v = m_info.value(key);
    return v.isUndefined() ? QVariant() : v.toVariant();
}

std::optional<QString> Bundle::stringForInfoDictionaryKey(const QString& key) const
{
    const QJsonValue v = m_info.value(key);
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> Bundle::builtInPlugInsPath() const
{
    if (m_path.isEmpty())
        return std::nullopt;
    const QDir base(m_path);
    // The plug-in is code run in-process: an override may only name a folder inside the
    // bundle, never one elsewhere on the machine.
    if (const auto custom = stringForInfoDictionaryKey(QString::fromLatin1(plugInsDirectoryKey))) {
        const QString root = QDir::cleanPath(base.absolutePath());
        // Cleaning resolves ".." before the comparison. For "/opt/app", "../other" becomes
        // "/opt/other" and falls back to "PlugIns"; the added slash keeps "/opt/app2" from
        // matching.
        const QString path = QDir::cleanPath(base.absoluteFilePath(*custom));
        if (path.startsWith(root + QLatin1Char('/')))
            return path;
    }
    return base.filePath(QStringLiteral("PlugIns"));
}

}  // namespace quorvane
