#pragma once

#include <QString>
#include <QUrl>

namespace quorvane {

class Bundle;

// The maker's four web pages. Each has a built-in address that a build can replace
// with a key in Info.json; read once per process.
namespace AppLinks {

inline const QString supportKey = QStringLiteral("QUORVANE_SUPPORT_URL");
inline const QString docsKey = QStringLiteral("QUORVANE_DOCS_URL");
inline const QString termsKey = QStringLiteral("QUORVANE_TERMS_URL");
inline const QString privacyKey = QStringLiteral("QUORVANE_PRIVACY_URL");

inline const QString supportDefault = QStringLiteral("https://quorvane.app/support");
inline const QString docsDefault = QStringLiteral("https://quorvane.app/docs");
inline const QString termsDefault = QStringLiteral("https://quorvane.app/terms");
inline const QString privacyDefault = QStringLiteral("https://quorvane.app/privacy");

// The bundle's text for `infoKey`, trimmed, when it is a non-empty text; else `fallback`.
QString resolvedLink(const Bundle& bundle, const QString& infoKey, const QString& fallback);
// The URL of `resolvedLink`; the fallback's when the address is no valid absolute URL.
// Only http and https addresses are valid here: a link from Info.json that names another
// scheme (file:, a custom handler) would hand the desktop something other than a web page.
QUrl resolvedURL(const Bundle& bundle, const QString& infoKey, const QString& fallback);

const QUrl& supportURL();
const QUrl& docsURL();
const QUrl& termsURL();
const QUrl& privacyURL();

// Whether `url` is a web page the program may hand to the desktop (http or https with a host).
bool isOpenableWebLink(const QUrl& url);
// Opens a web page in the user's browser; anything else is refused. True when handed over.
bool openExternalLink(const QUrl& url);

}  // namespace AppLinks

}  // namespace quorvane
