#pragma once
// Where a portfolio is created or a saved project opened: a narrow column of actions with
// the panel of the chosen action under it. The store does the work; creating or opening a
// project through it closes the shell.

#include "model/Project.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class HomeButton;
class PopoverValueSelector;

class ProjectShellView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { dashboard, newType, newName, openExisting, openRecent };

    explicit ProjectShellView(AppStore& store, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    const QString& newProjectName() const { return m_newProjectName; }
    std::optional<QString> selectedProjectId() const { return m_selectedProjectId; }
    bool isNameFieldFocused() const { return m_isNameFieldFocused; }

    void setMode(Mode mode);
    void setSelectedProjectId(const std::optional<QString>& id);
    void create();
    void openSelected();
    void openRecent();
    // "name · date" of an id, or the id itself when no summary has it.
    QString projectRowText(const QString& id) const;
    QString dateText(const ProjectSummary& summary) const;

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void rebuildPanel();
    void repairSelection();
    void setNameFieldFocused(bool focused);
    HomeButton* primaryButton(const QString& key, QWidget* parent);
    HomeButton* backButton(QWidget* parent);

    AppStore& m_store;
    Mode m_mode = Mode::dashboard;
    QString m_newProjectName;
    std::optional<QString> m_selectedProjectId;
    // The user chose in the selector since the shell appeared: a list arriving later keeps
    // that choice while it holds it; before, the most recent project is preselected.
    bool m_selectionChosen = false;
    bool m_isNameFieldFocused = false;
    bool m_creating = false;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QWidget* m_actions = nullptr;
    QPointer<QWidget> m_panel;
    QPointer<QLineEdit> m_nameField;
    QPointer<HomeButton> m_createButton;
    QPointer<HomeButton> m_openButton;
    QPointer<PopoverValueSelector> m_selector;
};

}  // namespace quorvane
