#pragma once

// The small value types of the desktop workspace: its tabs, the destructive
// confirmations, the inspector modes, the project-menu requests and the two file
// documents handed to the exporters.

#include "model/RawValue.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace quorvane {

enum class TabKey { studio, cv, bio, statement, works, settings };
QString toRaw(TabKey value);
template <> std::optional<TabKey> fromRaw<TabKey>(const QString& raw);
template <> QList<TabKey> allCases<TabKey>();
inline size_t qHash(TabKey t, size_t seed = 0) noexcept { return ::qHash(int(t), seed); }

enum class SettingsDestructiveConfirmation { deleteData, deleteDataFinal, devReset };
QString toRaw(SettingsDestructiveConfirmation value);
template <> std::optional<SettingsDestructiveConfirmation> fromRaw<SettingsDestructiveConfirmation>(const QString& raw);
template <> QList<SettingsDestructiveConfirmation> allCases<SettingsDestructiveConfirmation>();

enum class InspectorMode { studio, artwork, settings, preview, exportPdf };
QString toRaw(InspectorMode value);
template <> std::optional<InspectorMode> fromRaw<InspectorMode>(const QString& raw);
template <> QList<InspectorMode> allCases<InspectorMode>();

// A pending request of the project menu.
enum class ProjectToolbarAction { newProject, openProject };

// A file the workspace hands to a save panel: the bytes, and the content types (MIME
// names) it is read and written as, in order.
struct InspectorExportDocument {
    QByteArray data;

    static QStringList readableContentTypes();  // PDF, then generic data
    // The regular file's contents; anything else (missing, a folder, unreadable) is empty.
    static InspectorExportDocument read(const QString& path);
    bool operator==(const InspectorExportDocument&) const = default;
};

struct ProjectDataDocument {
    QByteArray data;

    // The type the system gives ".quorvane" (generic data when it knows none), then generic data.
    static QStringList readableContentTypes();
    static ProjectDataDocument read(const QString& path);
    bool operator==(const ProjectDataDocument&) const = default;
};

}  // namespace quorvane
