/*
 * Turns label overrides into JSON and back, singly or as a list. Both decoders go through
 * decodeEntry, which reads its fields with requiredString, so a lone entry and a list element meet
 * the same checks. The first fault ends decoding with a JsonDecodingError carrying the path of the
 * bad value; no partial list is returned.
 */
#include "storage/LabelOverrideEntry.h"

namespace quorvane {

namespace {

QString requiredString(const nlohmann::json& object, const char* key, const QString& path)
{
    // A lone entry has an empty path and reports "locale"; the third of a list has path "[2]" and
    // reports "[2].locale".
    const QString keyPath = path.isEmpty() ? QString::fromLatin1(key) : path + QLatin1Char('.') + QLatin1String(key);
    const auto it = object.find(key);
    if (it == object.end())
        throw JsonDecodingError(JsonDecodingError::Kind::keyNotFound, keyPath, QStringLiteral("missing key"));
    if (it->is_null())
        throw JsonDecodingError(JsonDecodingError::Kind::valueNotFound, keyPath, QStringLiteral("null value"));
    // Checked before get, which would throw the JSON library's own exception on another type.
    if (!it->is_string())
        throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, keyPath, QStringLiteral("expected a string"));
    return QString::fromStdString(it->get<std::string>());
}

LabelOverrideEntry decodeEntry(const nlohmann::json& json, const QString& path)
{
    if (!json.is_object())
        throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, path, QStringLiteral("expected an object"));
    // The order must match the struct's fields: all are QString, so a swap would still compile.
    return LabelOverrideEntry{requiredString(json, "scope", path), requiredString(json, "locale", path),
                              requiredString(json, "key", path), requiredString(json, "value", path)};
}

}  // namespace

template <>
nlohmann::json toJson<LabelOverrideEntry>(const LabelOverrideEntry& entry, DateCoding)
{
    nlohmann::json json = nlohmann::json::object();
    json["scope"] = entry.scope.toStdString();
    json["locale"] = entry.locale.toStdString();
    json["key"] = entry.key.toStdString();
    json["value"] = entry.value.toStdString();
    return json;
}

template <>
LabelOverrideEntry fromJson<LabelOverrideEntry>(const nlohmann::json& json, DateCoding)
{
    return decodeEntry(json, QString());
}

template <>
nlohmann::json toJson<QList<LabelOverrideEntry>>(const QList<LabelOverrideEntry>& entries, DateCoding dates)
{
    // An explicit array makes an empty list [] and not null, which fromJson would refuse.
    nlohmann::json json = nlohmann::json::array();
    for (const LabelOverrideEntry& entry : entries)
        json.push_back(toJson(entry, dates));
    return json;
}

template <>
QList<LabelOverrideEntry> fromJson<QList<LabelOverrideEntry>>(const nlohmann::json& json, DateCoding)
{
    if (!json.is_array())
        throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, QString(), QStringLiteral("expected an array"));
    QList<LabelOverrideEntry> entries;
    for (std::size_t i = 0; i < json.size(); ++i)
        entries.append(decodeEntry(json[i], QStringLiteral("[%1]").arg(i)));
    return entries;
}

}  // namespace quorvane
