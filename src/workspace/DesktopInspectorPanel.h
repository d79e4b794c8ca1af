#pragma once

// The inspector column of the workspace: a header for the mode of the tab (studio,
// artwork, preview) and one section below it: the project section on the studio tab, the
// artwork section on the works tab, the document preview section on the cv, bio and
// statement tabs. Blank on the settings tab and during the studio's profile flow. It owns
// the project section's drafts and the project's delete confirmation.

#include "app/WorkspaceTypes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
#include <QMessageBox>
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class IconButton;
class ModeTile;

// The edit buffer of the portfolio title.
struct InspectorProjectTitleDraft {
    std::optional<QString> projectID;
    QString text;
    bool isDirty = false;

    // Every keystroke stores the title at once; the field keeps its spaces as typed until the commit.
    void update(const QString& newText, AppStore& store);
    // A dirty draft of the current project is stored and then shows the stored title.
    void commit(AppStore& store);
    bool operator==(const InspectorProjectTitleDraft&) const = default;
};

class DesktopInspectorPanel : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(TabKey)> onRequestPreview;
        std::function<void(TabKey)> onRequestExport;
        std::function<void()> onRequestSelectedArtworkPreview;
    };

    DesktopInspectorPanel(AppStore& store, TabKey selectedTab, Callbacks callbacks, QWidget* parent = nullptr);

    static QList<InspectorMode> availableModes(TabKey tab);
    static QString modeTitleKey(InspectorMode mode);
    static QString modeSymbol(InspectorMode mode);

    void setSelectedTab(TabKey tab);
    TabKey selectedTab() const { return m_selectedTab; }
    InspectorMode mode() const { return m_mode; }
    bool isBlank() const;
    QString projectTypeLabel() const;
    QString currentProjectName() const;
    bool projectWasModified() const;

    const InspectorProjectTitleDraft& inspectorTitleDraft() const { return m_titleDraft; }
    const QString& projectNameDraft() const { return m_projectNameDraft; }
    bool isEditingProjectName() const { return m_isEditingProjectName; }
    void commitInspectorTitleDraft();
    void beginProjectNameEdit();
    void saveProjectName();
    void cancelProjectNameEdit();
    void requestDeleteProject();
    // The open delete confirmation, if any.
    QMessageBox* deleteConfirmation() const { return m_deleteConfirm; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void seedDrafts();
    void giveTitleDraft();
    void giveNameDraft(const QString& name);
    void rebuildSection();
    void refreshHeader();
    void refreshProjectSection();
    QWidget* buildProjectSection();

    AppStore& m_store;
    TabKey m_selectedTab;
    Callbacks m_callbacks;
    InspectorMode m_mode = InspectorMode::studio;
    bool m_isEditingProjectName = false;
    bool m_sectionOutdated = false;
    QString m_projectNameDraft;
    InspectorProjectTitleDraft m_titleDraft;
    QString m_seededProjectID;
    QString m_lastProjectName;
    QString m_lastProjectTitle;

    QWidget* m_header;
    ModeTile* m_modeSymbol;
    QLabel* m_modeTitle;
    QLabel* m_typeLabel;
    QScrollArea* m_scroll;
    QVBoxLayout* m_sectionColumn;
    QPointer<QWidget> m_section;
    std::optional<std::pair<TabKey, InspectorMode>> m_sectionKey;
    // The project section's parts.
    QLabel* m_projectValue = nullptr;
    QLineEdit* m_titleField = nullptr;
    QLabel* m_creationValue = nullptr;
    QLabel* m_modificationValue = nullptr;
    QWidget* m_nameEditor = nullptr;
    QLineEdit* m_nameField = nullptr;
    QList<QPair<QLabel*, QString>> m_captions;  // label, key
    QList<QPair<QWidget*, QString>> m_buttons;  // button, key
    QPointer<QMessageBox> m_deleteConfirm;
};

}  // namespace quorvane
