#pragma once

// The compact more-menu: one panel at a time (root rows, interface language, theme,
// project, portfolio PDF, a document's actions), each sub-panel with a back row. Its
// presenter is the export toolbar button, which no desktop screen places; the menu is
// complete all the same and uses the store as the desktop screens do.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class Spinner;
enum class ThemeMode;

// The preview and export actions of the text document a more-menu was opened for.
struct MoreMenuDocumentActions {
    QString sectionTitleKey;
    QString previewActionTitleKey;
    QString exportActionTitleKey;
    QString previewIcon;
    QString exportIcon;
    std::function<void()> onPreview;
    std::function<void()> onExport;
};

class GlobalMoreMenuSheet : public QWidget {
    Q_OBJECT

public:
    enum class MenuPanel { root, language, theme, project, portfolio, document };
    // The overlay layer of the export screen that the sheet opens over itself.
    static constexpr int exportViewLayer = 96;

    struct Callbacks {
        std::optional<MoreMenuDocumentActions> documentActions;
        std::function<void()> onRequestPortfolioExportFromMenu;
        std::function<void()> onRequestProjectImportFromMenu;
        // Closes the sheet; without it the sheet emits dismissRequested.
        std::function<void()> dismiss;
        bool showsCloseAction = false;
        QStringList languages;        // interface languages, "system" for the system's
        QStringList exportLanguages;  // PDF languages
    };

    GlobalMoreMenuSheet(AppStore& store, Callbacks callbacks, QWidget* parent = nullptr);

    MenuPanel panel() const { return m_panel; }
    void navigate(MenuPanel panel);

    // The language list's name of a code ("system" is "common.system") and its order.
    QString languageDisplayName(const QString& code) const;
    bool precedesByDisplayName(const QString& a, const QString& b) const;
    QStringList sortedLanguages(const QStringList& codes) const;

    void selectInterfaceLanguage(const QString& code);
    void selectThemeMode(ThemeMode mode);
    // Saves the project's package where the user chooses; recorded only once written.
    void exportProjectPackageFromMenu();
    // Opens the export screen over the sheet.
    void showExportView();

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    void dismiss();
    QWidget* rootPanel();
    QWidget* subPanel();
    QWidget* languageList();
    QWidget* themeList();
    QWidget* projectPanel();
    QWidget* portfolioPanel();
    QWidget* documentPanel();
    QString text(const QString& key) const;

    AppStore& m_store;
    Callbacks m_callbacks;
    MenuPanel m_panel = MenuPanel::root;
    QScrollArea* m_scroll;
    QWidget* m_column = nullptr;
    bool m_rebuildPending = false;
    // The package being written and the export row's indicator of its progress (the row
    // goes with a rebuild).
    bool m_isExportingPackage = false;
    std::optional<double> m_exportProgress;
    QPointer<Spinner> m_exportIndicator;
};

// The "ellipsis.circle" toolbar button that opens the more-menu over its window and
// carries out the menu's two outward requests.
class ExportToolbarButton : public QWidget {
    Q_OBJECT

public:
    using DocumentActions = MoreMenuDocumentActions;
    static constexpr int portfolioExportDelayMs = 200;
    static constexpr int importPickerDelayMs = 150;
    static constexpr int sheetLayer = 92;

    ExportToolbarButton(AppStore& store, std::optional<DocumentActions> documentActions, QWidget* parent = nullptr);
    ~ExportToolbarButton() override;

    bool isPresented() const { return m_sheet != nullptr; }
    GlobalMoreMenuSheet* sheet() const { return m_sheet; }
    void present();
    void dismissSheet();

    // The sheet's requests.
    void exportPortfolioFromMenu();
    void requestProjectImportFromMenu();

private:
    AppStore& m_store;
    std::optional<DocumentActions> m_documentActions;
    GlobalMoreMenuSheet* m_sheet = nullptr;
    std::function<void()> m_removeSheet;
};

}  // namespace quorvane
