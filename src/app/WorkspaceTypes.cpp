/*
 * Turns the workspace's enums into raw strings and back, and reads export and project documents
 * whole into memory. Parsing walks the case list and compares each toRaw result, so a new enum
 * value needs both a switch line and a list entry to survive the round trip. File reads share one
 * helper that reports failure as empty bytes, so a caller cannot tell a missing file from an empty
 * one.
 */
#include "app/WorkspaceTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quorvane {

namespace {

// The match is exact, including case: "bio" is found at the third tab, while "Bio" gives none.
template <class E>
std::optional<E> parseRaw(const QString& raw)
{
    for (E e : allCases<E>()) {
        if (toRaw(e) == raw)
            return e;
    }
    return std::nullopt;
}

QByteArray regularFileContents(const QString& path)
{
    // Follows links, so a link to a file is read, while a directory or a missing path gives empty
    // bytes.
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

const QString genericData = QStringLiteral("application/octet-stream");

}  // namespace

QString toRaw(TabKey value)
{
    switch (value) {
    case TabKey::studio: return QStringLiteral("studio");
    case TabKey::cv: return QStringLiteral("cv");
    case TabKey::bio: return QStringLiteral("bio");
    case TabKey::statement: return QStringLiteral("statement");
    case TabKey::works: return QStringLiteral("works");
    case TabKey::settings: return QStringLiteral("settings");
    }
    // Reached only by a value that matches no case above.
    return {};
}

template <> QList<TabKey> allCases<TabKey>()
{
    return {TabKey::studio, TabKey::cv, TabKey::bio, TabKey::statement, TabKey::works, TabKey::settings};
}

template <> std::optional<TabKey> fromRaw<TabKey>(const QString& raw)
{
    return parseRaw<TabKey>(raw);
}

QString toRaw(SettingsDestructiveConfirmation value)
{
    switch (value) {
    case SettingsDestructiveConfirmation::deleteData: return QStringLiteral("deleteData");
    case SettingsDestructiveConfirmation::deleteDataFinal: return QStringLiteral("deleteDataFinal");
    case SettingsDestructiveConfirmation::devReset: return QStringLiteral("devReset");
    }
    return {};
}

template <> QList<SettingsDestructiveConfirmation> allCases<SettingsDestructiveConfirmation>()
{
    return {SettingsDestructiveConfirmation::deleteData, SettingsDestructiveConfirmation::deleteDataFinal,
            SettingsDestructiveConfirmation::devReset};
}

template <> std::optional<SettingsDestructiveConfirmation> fromRaw<SettingsDestructiveConfirmation>(const QString& raw)
{
    return parseRaw<SettingsDestructiveConfirmation>(raw);
}

QString toRaw(InspectorMode value)
{
    switch (value) {
    case InspectorMode::studio: return QStringLiteral("studio");
    case InspectorMode::artwork: return QStringLiteral("artwork");
    case InspectorMode::settings: return QStringLiteral("settings");
    case InspectorMode::preview: return QStringLiteral("preview");
    case InspectorMode::exportPdf: return QStringLiteral("exportPdf");
    }
    return {};
}

template <> QList<InspectorMode> allCases<InspectorMode>()
{
    return {InspectorMode::studio, InspectorMode::artwork, InspectorMode::settings, InspectorMode::preview,
            InspectorMode::exportPdf};
}

template <> std::optional<InspectorMode> fromRaw<InspectorMode>(const QString& raw)
{
    return parseRaw<InspectorMode>(raw);
}

QStringList InspectorExportDocument::readableContentTypes()
{
    // The specific type stands first, the generic one after it as the fallback.
    return {QStringLiteral("application/pdf"), genericData};
}

InspectorExportDocument InspectorExportDocument::read(const QString& path)
{
    return {regularFileContents(path)};
}

QStringList ProjectDataDocument::readableContentTypes()
{
    // Matched by the suffix alone, so no file of this name has to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.quorvane"), QMimeDatabase::MatchExtension);
    // An unregistered suffix yields the default type, which is application/octet-stream itself;
    // the list then holds that type twice, so it has two entries either way.
    const bool known = type.isValid() && !type.isDefault() && type.inherits(genericData);
    return {known ? type.name() : genericData, genericData};
}

ProjectDataDocument ProjectDataDocument::read(const QString& path)
{
    return {regularFileContents(path)};
}

}  // namespace quorvane
