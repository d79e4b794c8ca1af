#pragma once

// The settings page: appearance and interface language, project data (back up, restore,
// delete), backup reminders and about, as four titled cards in one scrolling column. It
// stands in the settings tab (no close action, with the page title) and in the
// workspace's settings panel (with a close action and Escape).

#include "store/StoreTypes.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace quorvane {

class AccentTextButton;
class AppStore;
class Bundle;
class DestructiveKitButton;
class ExportLanguagePopoverSelector;
class IconButton;
class KitButton;
class PopoverActionSelector;
class PopoverValueSelector;
class SettingsRow;
class SettingsSectionCard;
class SettingsSwitch;
enum class PackageExportResult;

class GlobalMenuDesktopSheet : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // The host presents the page as a closable surface (close button, Escape).
        bool showsCloseAction = false;
        // The host's close; without it the page emits dismissRequested.
        std::function<void()> onClose;
        std::function<void()> onRequestDeleteData;
        std::function<void()> onRequestDevReset;
        // The host opens its package import picker itself.
        std::function<void()> onRequestImportData;
        // The interface languages offered; empty gives the defaults.
        QStringList uiLanguages;
    };

    static constexpr int actionDelayMs = 120;
    static constexpr int importPickerDelayMs = 180;
    static constexpr int maximumColumnWidth = 900;

    GlobalMenuDesktopSheet(AppStore& store, Callbacks callbacks, QWidget* parent = nullptr);

    bool showsCloseAction() const { return m_callbacks.showsCloseAction; }
    const QStringList& uiLanguages() const { return m_uiLanguages; }

    // Closes the page when it has a close action: onClose, else dismissRequested.
    void closeSettings();

    // View state of the data card.
    bool isExportingProjectData() const { return m_isExportingProjectData; }
    bool isImportingProjectData() const { return m_isImportingProjectData; }
    bool showProjectDataExporter() const { return m_showProjectDataExporter; }
    const QString& projectDataFilename() const { return m_projectDataFilename; }

    void startProjectDataExport();
    void startProjectDataImport();

    // The code the language selector shows as chosen.
    QString selectedInterfaceLanguage() const;
    void applyInterfaceLanguage(const QString& code);

    // The caption of the back-up and restore rows.
    QString exportCaption() const;
    QString importCaption() const;
    // Medium date and short time in the interface language's locale.
    QString projectDataDateText(Instant date) const;

    // About card.
    void copyContactEmail();
    void openContactMail();
    void openLegalLink(const QUrl& url);
    // The short version string of `bundle`'s Info.json as stored; "1.0" when absent or no text.
    static QString appVersion(const Bundle& bundle);
    // "mailto:<address>?subject=Contact%20from%20MacOS%20App", the address percent-encoded
    // where a URL needs it; an invalid URL for an address that is no mail address.
    static QUrl contactMailURL(const QString& address);
    // How links leave the program; tests replace it. Returns whether the URL was handed over.
    using URLOpener = std::function<bool(const QUrl&)>;
    static void setURLOpener(URLOpener opener);

Q_SIGNALS:
    // Close without an onClose: the presenter removes the page.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildPersonalization();
    QWidget* buildData();
    QWidget* buildBackup();
    QWidget* buildAbout();
    void retranslate();
    void refreshState();
    void setExporting(bool on);
    void presentProjectDataExporter();
    void projectDataExportCompleted(PackageExportResult result);
    static bool openURL(const QUrl& url);

    AppStore& m_store;
    Callbacks m_callbacks;
    QStringList m_uiLanguages;

    QString m_projectDataFilename = QStringLiteral("export.quorvane");
    bool m_showProjectDataExporter = false;
    bool m_isExportingProjectData = false;
    bool m_isImportingProjectData = false;

    QWidget* m_anchor = nullptr;
    AccentTextButton* m_closeButton = nullptr;
    QLabel* m_pageTitle = nullptr;
    QScrollArea* m_scroll = nullptr;
    SettingsSectionCard* m_personalization = nullptr;
    SettingsSectionCard* m_data = nullptr;
    SettingsSectionCard* m_backup = nullptr;
    SettingsSectionCard* m_about = nullptr;
    SettingsRow* m_appearanceRow = nullptr;
    QList<QAbstractButton*> m_appearanceButtons;
    SettingsRow* m_languageRow = nullptr;
    ExportLanguagePopoverSelector* m_languageSelector = nullptr;
    SettingsRow* m_remindersRow = nullptr;
    SettingsSwitch* m_remindersSwitch = nullptr;
    SettingsRow* m_exportRow = nullptr;
    KitButton* m_exportButton = nullptr;
    SettingsRow* m_importRow = nullptr;
    KitButton* m_importButton = nullptr;
    SettingsRow* m_deleteRow = nullptr;
    DestructiveKitButton* m_deleteButton = nullptr;
    SettingsRow* m_frequencyRow = nullptr;
    PopoverValueSelector* m_frequencySelector = nullptr;
    SettingsRow* m_largeEditsRow = nullptr;
    SettingsSwitch* m_largeEditsSwitch = nullptr;
    SettingsRow* m_versionRow = nullptr;
    QLabel* m_versionLabel = nullptr;
    SettingsRow* m_contactRow = nullptr;
    PopoverActionSelector* m_contactSelector = nullptr;
    SettingsRow* m_termsRow = nullptr;
    IconButton* m_termsButton = nullptr;
    SettingsRow* m_privacyRow = nullptr;
    IconButton* m_privacyButton = nullptr;
};

// The settings tab: the page without a close action.
class SettingsWorkspaceView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onRequestDeleteData;
        std::function<void()> onRequestDevReset;
    };

    SettingsWorkspaceView(AppStore& store, Callbacks callbacks, QWidget* parent = nullptr);
    GlobalMenuDesktopSheet* page() const { return m_page; }

private:
    GlobalMenuDesktopSheet* m_page;
};

}  // namespace quorvane
