#pragma once

// Where the workspace chrome hosts screens that other parts of the interface build: the
// settings page (also the settings panel's content), the settings tab, the backup reminder
// sheet, the portfolio export sheet, the section-title panel, the inspector's sections and
// the picker of artworks from other projects.
//
// Each factory returns the piece as a new widget parented to `parent`, built with the store
// and the callbacks below (named as the pieces name them), or null while the piece does not
// exist yet; the chrome then leaves its place empty. Each owner fills in only its own file
// under hosts/.

#include "app/WorkspaceTypes.h"
#include "model/Artwork.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvane {

class AppStore;

// --- Settings (hosts/SettingsHosts.cpp)

// The settings page as the settings panel shows it (z 73).
struct GlobalMenuDesktopSheetHost {
    bool showsCloseAction = true;
    std::function<void()> onClose;
    std::function<void()> onRequestDeleteData;
    std::function<void()> onRequestDevReset;
    std::function<void()> onRequestImportData;
    QStringList uiLanguages;
};
QWidget* createGlobalMenuDesktopSheet(AppStore& store, const GlobalMenuDesktopSheetHost& host, QWidget* parent);

// The settings tab's screen.
struct SettingsWorkspaceViewHost {
    std::function<void()> onRequestDeleteData;
    std::function<void()> onRequestDevReset;
};
QWidget* createSettingsWorkspaceView(AppStore& store, const SettingsWorkspaceViewHost& host, QWidget* parent);

// The backup reminder sheet. `dismiss` closes it (clears the store's sheet flag, then the
// active reminder level).
struct BackupReminderSheetHost {
    std::function<void()> dismiss;
};
QWidget* createBackupReminderSheetView(AppStore& store, const BackupReminderSheetHost& host, QWidget* parent);

// --- Portfolio export sheet and titles (hosts/PortfolioHosts.cpp)

// The portfolio export sheet (inset panel, z 90).
struct PortfolioExportSheetHost {
    std::function<void()> onClose;
    // The sheet is closed already when this runs; the workspace exports the portfolio.
    std::function<void()> onExport;
    std::function<void(SaveSection)> onRequestTitleCustomization;
    QStringList exportLanguages;
};
QWidget* createPortfolioExportSheetView(AppStore& store, const PortfolioExportSheetHost& host, QWidget* parent);

// The section-title customization panel (inset panel, z 100).
struct TitleCustomizationSheetHost {
    SaveSection section = SaveSection::bio;
    bool showsExportLanguage = true;
    std::function<void()> onClose;
    QStringList exportLanguages;
};
QWidget* createTextDocumentTitleCustomizationSheet(AppStore& store, const TitleCustomizationSheetHost& host,
                                                   QWidget* parent);

// The inspector's preview and export section on the cv, bio and statement tabs (built anew
// for each of those tabs).
struct TextDocumentInspectorPreviewSectionHost {
    TabKey selectedTab = TabKey::cv;
    std::function<void(TabKey)> onRequestPreview;
    std::function<void(TabKey)> onRequestExport;
};
QWidget* createTextDocumentInspectorPreviewSection(AppStore& store, const TextDocumentInspectorPreviewSectionHost& host,
                                                   QWidget* parent);

// --- Works inspector (hosts/ArtworkHosts.cpp)

// The inspector's section on the works tab; `onRequestPreview` previews the selected artwork.
struct WorksInspectorSectionHost {
    std::function<void()> onRequestPreview;
};
QWidget* createWorksInspectorArtworkSection(AppStore& store, const WorksInspectorSectionHost& host, QWidget* parent);
// The artworks' unit and layout; `onRequestPreview` previews the works tab.
QWidget* createWorksInspectorSettingsSection(AppStore& store, const WorksInspectorSectionHost& host, QWidget* parent);

// --- Artworks of other projects (hosts/WorksHosts.cpp)

// The picker of artworks from the user's other projects (inset panel, z 95).
struct WorksFromQuorvanePickerHost {
    QString title;
    QList<Artwork> artworks;
    UnitSystem unit = UnitSystem::cm;
    QString addLabel;
    QString cancelLabel;
    QString emptyLabel;
    std::function<void()> onCancel;
    std::function<void(const QStringList& artworkIDs)> onAdd;
};
QWidget* createWorksFromQuorvanePicker(AppStore& store, const WorksFromQuorvanePickerHost& host, QWidget* parent);

}  // namespace quorvane
