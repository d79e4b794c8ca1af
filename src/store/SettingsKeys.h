#pragma once

// Every key the program keeps in the user's defaults, in one place, with the fallback a
// read of an absent key gets and the reset that removes it. The names are on the user's
// disk: a renamed key forgets what the user chose.

#include "model/ExportOptions.h"
#include "platform/UserDefaults.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane::settings_keys {

// A key read with a fallback when it is absent (or holds another type).
template <class T>
struct Setting {
    QString key;
    T fallback;
};

inline bool read(const UserDefaults& defaults, const Setting<bool>& setting)
{
    return defaults.boolValue(setting.key).value_or(setting.fallback);
}

inline qint64 read(const UserDefaults& defaults, const Setting<qint64>& setting)
{
    return defaults.integerValue(setting.key).value_or(setting.fallback);
}

// --- Interface and export choices: resetAllDataAndSettings removes them -------------------

inline const QString uiLanguage = QStringLiteral("quorvane.uiLanguage");  // absent: the system's
inline const QString themeMode = QStringLiteral("quorvane.themeMode");    // absent or unknown: dark
inline const Setting<bool> freeOnboardingCompleted{QStringLiteral("quorvane.freeOnboardingCompleted"), false};
// Absent or blank: the interface language.
inline const QString exportLocale = QStringLiteral("quorvane.export.locale");
// "letter"; anything else is A4.
inline const QString exportFormat = QStringLiteral("quorvane.export.format");

// The export switches stored one key each; an absent key reads as the ExportOptions
// member's initial value (the title switches stay absent until the user chooses).
struct ExportSwitch {
    QString key;
    bool ExportOptions::*member;
};
struct ExportTitleSwitch {
    QString key;
    std::optional<bool> ExportOptions::*member;
};
inline const ExportSwitch exportSwitches[] = {
    {QStringLiteral("quorvane.export.includeCV"), &ExportOptions::includeCV},
    {QStringLiteral("quorvane.export.includeBiography"), &ExportOptions::includeBiography},
    {QStringLiteral("quorvane.export.includeStatement"), &ExportOptions::includeStatement},
    {QStringLiteral("quorvane.export.includeProjectStatement"), &ExportOptions::includeProjectStatement},
    {QStringLiteral("quorvane.export.includeTableOfContents"), &ExportOptions::includeTableOfContents},
};
inline const ExportTitleSwitch exportTitleSwitches[] = {
    {QStringLiteral("quorvane.export.showBiographyTitle"), &ExportOptions::showBiographyTitle},
    {QStringLiteral("quorvane.export.showStatementTitle"), &ExportOptions::showStatementTitle},
    {QStringLiteral("quorvane.export.showProjectStatementTitle"), &ExportOptions::showProjectStatementTitle},
};

// --- The user's data and progress: resetAllData removes them -----------------------------

inline const Setting<bool> editTitlesEnabled{QStringLiteral("quorvane.editTitlesEnabled"), false};
inline const Setting<qint64> completePortfolioExportCount{QStringLiteral("quorvane.completePortfolioExportCount"), 0};
inline const QString worksGuidelinesSeen = QStringLiteral("quorvane.works.guidelinesSeen");
inline const QString projectShellCompleted = QStringLiteral("quorvane.proProjectShell.completed");
inline const QString currentProjectId = QStringLiteral("quorvane.currentProjectId");
inline const QString importFinalizationPendingIDs = QStringLiteral("quorvane.importFinalization.pendingArtworkIds");
// Seconds since 1970.
inline const QString lastProjectDataExportAt = QStringLiteral("quorvane.projectData.lastExportAt");
inline const QString lastProjectDataImportAt = QStringLiteral("quorvane.projectData.lastImportAt");
inline const QString backupReminderState = QStringLiteral("quorvane.backupReminder.state.v1");
// resetAllData removes it last, once the reset has been announced.
inline const QString firstLaunchWindowSizeApplied =
    QStringLiteral("quorvane.catalyst.firstLaunchWindowSizeApplied.v1");
// One key per project: this prefix, ".", the project's id (all removed by resetAllData).
inline const QString autosaveBadgePrimedSections = QStringLiteral("quorvane.autosaveBadgePrimedSections.v1");

// --- Kept through every reset ------------------------------------------------------------

inline const Setting<bool> desktopInspectorPresented{QStringLiteral("quorvane.desktopInspectorPresented"), true};
// "cm" or "in"; absent: chosen from the system's territory and stored.
inline const QString initialUnit = QStringLiteral("quorvane.initialUnit");
inline const QString thumbnailsRegenImportMarker = QStringLiteral("quorvane.works.thumbnailsRegenImportMarker");

// The single keys each reset removes; resetAllDataAndSettings removes both lists.
inline QStringList clearedByDataReset()
{
    return {editTitlesEnabled.key,
            completePortfolioExportCount.key,
            worksGuidelinesSeen,
            projectShellCompleted,
            currentProjectId,
            importFinalizationPendingIDs,
            lastProjectDataExportAt,
            lastProjectDataImportAt,
            backupReminderState};
}

inline QStringList clearedBySettingsReset()
{
    QStringList keys{uiLanguage, themeMode, freeOnboardingCompleted.key, exportLocale, exportFormat};
    for (const ExportSwitch& s : exportSwitches)
        keys.append(s.key);
    for (const ExportTitleSwitch& s : exportTitleSwitches)
        keys.append(s.key);
    return keys;
}

}  // namespace quorvane::settings_keys
