/*
 * Turns a JSON feed into update items and picks the one to offer. A document of the wrong shape
 * gives no feed at all, while a bad item is dropped and the others kept, so a feed with no items
 * is a valid result.
 */
#include "plugin/updater/framework/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

namespace quorvane::updater {

namespace {

std::optional<UpdateItem> parseItem(const QJsonObject& o)
{
    UpdateItem item;
    item.version = o.value(QStringLiteral("version")).toString().trimmed();
    if (QVersionNumber::fromString(item.version).isNull())
        return std::nullopt;
    // Relative addresses are refused because nothing here supplies a base to resolve them against.
    item.url = QUrl(o.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!item.url.isValid() || item.url.isRelative())
        return std::nullopt;
    const QJsonValue length = o.value(QStringLiteral("length"));
    const double l = length.toDouble(-1);
    // The length must be a positive whole number. A missing or textual value becomes -1, and 10.5
    // fails because casting it to 10 and back does not give the same number.
    if (!length.isDouble() || l <= 0 || l != static_cast<double>(static_cast<qint64>(l)))
        return std::nullopt;
    item.length = static_cast<qint64>(l);
    const auto sig = QByteArray::fromBase64Encoding(
        o.value(QStringLiteral("edSignature")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    // An Ed25519 signature is exactly 64 bytes, so an item with any other size could not be
    // verified after download.
    if (!sig || sig.decoded.size() != 64)
        return std::nullopt;
    item.edSignature = sig.decoded;
    item.title = o.value(QStringLiteral("title")).toString();
    item.releaseNotes = o.value(QStringLiteral("releaseNotes")).toString();
    return item;
}

}  // namespace

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue items = doc.object().value(QStringLiteral("items"));
    if (!items.isArray())
        return std::nullopt;
    UpdateFeed feed;
    for (const QJsonValue& v : items.toArray()) {
        if (!v.isObject())
            continue;
        if (auto item = parseItem(v.toObject()))
            feed.items.append(*item);
    }
    return feed;
}

std::optional<UpdateItem> UpdateFeed::bestUpdate(const QString& hostVersion,
                                                 const QString& skippedVersion) const
{
    std::optional<UpdateItem> best;
    for (const UpdateItem& item : items) {
        if (compareVersions(item.version, hostVersion) <= 0)
            continue;
        if (!skippedVersion.isEmpty() && compareVersions(item.version, skippedVersion) == 0)
            continue;
        // Strictly greater, so the first of several items with equal versions wins.
        if (!best || compareVersions(item.version, best->version) > 0)
            best = item;
    }
    return best;
}

int compareVersions(const QString& a, const QString& b)
{
    // Normalizing drops trailing zeros, which makes "1.0" equal to "1". Text after the numeric
    // part is not compared.
    const int c = QVersionNumber::compare(QVersionNumber::fromString(a).normalized(),
                                          QVersionNumber::fromString(b).normalized());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace quorvane::updater
