/*
 * Gives text assets their names: a type is first reduced to one of four known ones, then made into
 * an asset id or a default title, so an unknown type ends up with the id and title of "bio".
 */
#include "storage/TextAssetStore.h"

namespace quorvane {

QString TextAssetStore::normalizedTextAssetType(const QString& type)
{
    if (type == QLatin1String("bio") || type == QLatin1String("statement") ||
        type == QLatin1String("project_statement") || type == QLatin1String("cv"))
        return type;
    return QStringLiteral("bio");
}

QString TextAssetStore::textAssetID(const QString& type, const QString& projectId)
{
    // Type "notes" and project "p1" give "asset:bio:p1".
    return QStringLiteral("asset:") + normalizedTextAssetType(type) + QLatin1Char(':') + projectId;
}

QString TextAssetStore::defaultTextAssetTitle(const QString& type)
{
    const QString normalized = normalizedTextAssetType(type);
    if (normalized == QLatin1String("statement"))
        return QStringLiteral("Artist statement");
    if (normalized == QLatin1String("project_statement"))
        return QStringLiteral("Project Statement");
    if (normalized == QLatin1String("cv"))
        return QStringLiteral("CV");
    return QStringLiteral("Biography");
}

}  // namespace quorvane
