/*
 * Gathers the updater's settings from the bundle's information, the system's standard paths and
 * the environment, and decides which addresses may be fetched. Bad input raises no error: a feed
 * address, key or install target that fails its test stays empty or invalid, and isAllowedURL
 * refuses such an address.
 */
#include "plugin/updater/framework/UpdaterConfiguration.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvane::updater {

UpdaterConfiguration UpdaterConfiguration::fromBundle(const Bundle& bundle)
{
    UpdaterConfiguration c;
    c.hostVersion = bundle.stringForInfoDictionaryKey(QString::fromLatin1(versionKey))
                        .value_or(QCoreApplication::applicationVersion());
    // Catches a version entry that is present but empty as well as an unset application version;
    // value_or replaces only an absent entry.
    if (c.hostVersion.isEmpty())
        c.hostVersion = QStringLiteral("1.0");
    if (const auto feed = bundle.stringForInfoDictionaryKey(QString::fromLatin1(feedURLKey)))
        c.feedUrl = QUrl(*feed, QUrl::StrictMode);
    if (const auto key = bundle.stringForInfoDictionaryKey(QString::fromLatin1(publicKeyKey))) {
        const auto decoded = QByteArray::fromBase64Encoding(key->toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // An Ed25519 public key is 32 bytes, so 44 Base64 characters with padding; any other
        // length leaves the key empty.
        if (decoded && decoded.decoded.size() == 32)
            c.publicEdKey = decoded.decoded;
    }
    c.defaultsFilePath = UserDefaults::standardFilePath();
    c.downloadsDirectory = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    c.temporaryDirectory = QDir::tempPath();
    // Only a self-contained image can replace itself; everything else belongs to
    // the package manager and gets the verified file handed over instead.
    const QString image = qEnvironmentVariable("APPIMAGE");
    if (!image.isEmpty()) {
        const QFileInfo info(image);
        const QFileInfo folder(info.absolutePath());
        // Putting a new file in the old one's place changes the folder's entries, so the folder
        // must be writable too.
        if (info.isFile() && info.isWritable() && folder.isWritable())
            c.installTargetPath = info.absoluteFilePath();
    }
    return c;
}

bool UpdaterConfiguration::isAllowedURL(const QUrl& url) const
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (!allowLocalURLsForTesting)
        return false;
    if (scheme == QLatin1String("file"))
        return url.isLocalFile();
    // The host is compared as text, so "localhost" is refused, while any port passes.
    return scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

}  // namespace quorvane::updater
