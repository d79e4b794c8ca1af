#pragma once

// Small value types of the central store. They live at namespace level (so they can be
// hashed and used by the other subsystems) and are also reachable as AppStore::<Name>.

#include "model/ArtistDetails.h"
#include "model/LocalizedStrings.h"
#include "model/RawValue.h"
#include "model/SaveSection.h"
#include "platform/Instant.h"
// The package service and its backup-reminder record (one definition, kept with the format).
#include "transfer/QuorvaneTransferService.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <optional>

namespace quorvane {

enum class ThemeMode { system, light, dark };
QString toRaw(ThemeMode value);
template <> std::optional<ThemeMode> fromRaw<ThemeMode>(const QString& raw);
template <> QList<ThemeMode> allCases<ThemeMode>();

enum class CVAddDialogMode { choices, reuse };

// An image that an artwork import session rejected because it is too large.
struct OversizedImageNotice {
    QUuid id;
    QString displayName;
    qint64 byteSize = 0;
    std::optional<QByteArray> previewData;

    bool operator==(const OversizedImageNotice&) const = default;
};

// Progress of the image finalization that follows a package import.
struct ImportFinalizationStatus {
    qint64 done = 0;
    qint64 total = 0;
    bool isPaused = false;
    std::optional<QString> message;

    bool operator==(const ImportFinalizationStatus&) const = default;
};

// One pending post-import finalization job.
struct ImportFinalizationJob {
    QString artworkId;

    bool operator==(const ImportFinalizationJob&) const = default;
};

// --- Toasts -------------------------------------------------------------------------------

enum class ToastStyle { info, error, success };
enum class ToastAction { openExportView, showOversizedImages };
enum class ToastPlacement { top, center };

// Its texts are made in the language of the moment each time it is shown.
struct ToastMessage {
    QUuid id;
    std::optional<InterfaceText> title;  // none: its style's title
    InterfaceText text;
    ToastStyle style = ToastStyle::info;
    std::optional<ToastAction> action;
    ToastPlacement placement = ToastPlacement::top;

    bool operator==(const ToastMessage&) const = default;
};

// --- Backup reminders ---------------------------------------------------------------------

enum class BackupReminderFrequency { minimal, balanced, frequent };
QString toRaw(BackupReminderFrequency value);
template <> std::optional<BackupReminderFrequency> fromRaw<BackupReminderFrequency>(const QString& raw);
template <> QList<BackupReminderFrequency> allCases<BackupReminderFrequency>();

enum class BackupReminderLevel { soft, strong, largeEdit };
QString toRaw(BackupReminderLevel value);
template <> std::optional<BackupReminderLevel> fromRaw<BackupReminderLevel>(const QString& raw);
template <> QList<BackupReminderLevel> allCases<BackupReminderLevel>();

struct BackupReminderState {
    std::optional<Instant> lastExportAt;
    qint64 changesSinceLastExport = 0;
    std::optional<Instant> lastReminderAt;
    std::optional<Instant> dismissedUntil;
    bool strongReminderShown = false;
    bool remindersEnabled = true;
    BackupReminderFrequency frequency = BackupReminderFrequency::balanced;
    bool remindBeforeLargeEdits = false;
    qint64 sessionSignificantChanges = 0;

    // JSON object keyed by field name; instants as seconds since 2001 (numbers), written
    // only when present. Decoding throws std::runtime_error on a missing required key, a
    // wrong type or an unknown frequency.
    QByteArray encoded() const;
    static BackupReminderState decoded(const QByteArray& json);

    static BackupReminderState fromDataFile(const std::optional<BackupReminderDataFileV1>& file);
    // The record a project package carries; dates as milliseconds since 1970, truncated.
    BackupReminderDataFileV1 toDataFile() const;

    bool operator==(const BackupReminderState&) const = default;
};

// Details and projects of a project-list read.
struct ProjectShellData {
    std::optional<ArtistDetails> details;
    QList<ProjectSummary> projects;
};

// --- Services the store holds for other subsystems -----------------------------------------

// --- Free helpers the store's operations share --------------------------------------------

// Lookup candidates of a locale text, most specific first; "en" last only for English.
QStringList localeCandidates(const QString& locale);
bool hasArtistIdentityContent(const ArtistDetails& details);
// A text that is not blank, a CV entry, an artwork or an artist identity.
bool sectionHasContent(const StudioSnapshot& snapshot, SaveSection section);
// Markup removed: scripts and styles dropped, br / closing p and div become line breaks,
// other tags removed, a few entities decoded, control characters filtered.
QString stripHTML(const QString& text);
// Every run of two or more consecutive occurrences of `literal` becomes one.
QString collapseRepeatedOccurrences(const QString& literal, const QString& text);
// True when the text is empty after trimming white space and line breaks.
bool isBlank(const QString& text);

}  // namespace quorvane
