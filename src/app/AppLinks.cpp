/*
 * Picks the address of each web page and hands web links to the desktop. An entry in the bundle
 * wins if it is a non-empty text and forms a web URL; otherwise the built-in address is used. The
 * four getters share this path and keep their first result, so a later change in the bundle is not
 * seen.
 */
#include "app/AppLinks.h"

#include "platform/Bundle.h"

#include <QDesktopServices>
#include <QJsonValue>

namespace quorvane::AppLinks {

QString resolvedLink(const Bundle& bundle, const QString& infoKey, const QString& fallback)
{
    const QJsonValue value = bundle.infoDictionary().value(infoKey);
    if (value.isString()) {
        const QString trimmed = value.toString().trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return fallback;
}

bool isOpenableWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QUrl resolvedURL(const Bundle& bundle, const QString& infoKey, const QString& fallback)
{
    // Strict parsing makes a malformed address invalid instead of repairing it. An entry such as
    // "example/docs" has no scheme, so it gives way to the fallback, which is not checked itself.
    const QUrl url(resolvedLink(bundle, infoKey, fallback), QUrl::StrictMode);
    return isOpenableWebLink(url) ? url : QUrl(fallback, QUrl::StrictMode);
}

namespace {
QUrl mainBundleURL(const QString& key, const QString& fallback)
{
    return resolvedURL(Bundle::main(), key, fallback);
}
}  // namespace

const QUrl& supportURL()
{
    static const QUrl url = mainBundleURL(supportKey, supportDefault);
    return url;
}

const QUrl& docsURL()
{
    static const QUrl url = mainBundleURL(docsKey, docsDefault);
    return url;
}

const QUrl& termsURL()
{
    static const QUrl url = mainBundleURL(termsKey, termsDefault);
    return url;
}

const QUrl& privacyURL()
{
    static const QUrl url = mainBundleURL(privacyKey, privacyDefault);
    return url;
}

bool openExternalLink(const QUrl& url)
{
    if (!isOpenableWebLink(url))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace quorvane::AppLinks
