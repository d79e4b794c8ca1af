#pragma once

// The left column of the workspace: the product name with the project's kind and title,
// the section rows (Studio, CV, Bio, the collapsible Statement group with the artist and
// the project statement, Works), the update card and the settings row. Its only state is
// the workspace state's isStatementSidebarExpanded; the highlighted row follows the tab.

#include "app/WorkspaceTypes.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLabel;

namespace quorvane {

class AppStore;
class CatalystUpdriftAdapter;
class RootTabView;

// One row of the sidebar: a symbol (indented by `indent` inside a group) and a title, shown
// whole on the lines it needs (the row grows with them); checked while its section is shown.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QStringList shownLines READ shownLines)
    Q_PROPERTY(QRectF titleRect READ titleRect)
public:
    SidebarRow(QString symbol, int indent = 0, QWidget* parent = nullptr);
    // A group header's chevron: none for a plain row, else its expansion.
    void setChevron(std::optional<bool> expanded);
    // The title in the secondary text colour instead of the primary one.
    void setSecondaryTitle(bool secondary);
    // The keyboard focus ring is drawn (focus that came by a Tab key press).
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The title's lines as drawn at the row's width, and where they are drawn.
    QStringList shownLines() const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal titleLeft() const;
    qreal titleRight(int width) const;
    QStringList linesAt(int width) const;
    QRectF titleRect(qsizetype lineCount) const;

    QString m_symbol;
    int m_indent;
    std::optional<bool> m_chevron;
    bool m_secondaryTitle = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

// Shows itself only while an update is available; its button starts the update.
class SidebarUpdateCard : public QWidget {
    Q_OBJECT
public:
    SidebarUpdateCard(CatalystUpdriftAdapter& adapter, QWidget* parent = nullptr);
    void setTexts(const QString& message, const QString& actionTitle);
    // Asks the plug-in itself (not the published state) before it checks.
    void performUpdateAction();
    QAbstractButton* actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    CatalystUpdriftAdapter& m_adapter;
    QLabel* m_message;
    QAbstractButton* m_action;
};

class WorkspaceSidebarView : public QWidget {
    Q_OBJECT
public:
    WorkspaceSidebarView(RootTabView& root, AppStore& store, QWidget* parent = nullptr);

    // "studio", "cv", "bio", "works", "settings", or on the statement tab
    // "statement.artist" / "statement.project".
    QString sidebarSelectionID() const;
    void applySidebarSelection(const std::optional<QString>& id);
    QString sidebarProjectKindLabel() const;
    QString sidebarProjectTitle() const;

private:
    void refresh();

    RootTabView& m_root;
    AppStore& m_store;
    QLabel* m_appTitle;
    QLabel* m_kind;
    QLabel* m_projectTitle;
    QList<QPair<QString, SidebarRow*>> m_rows;  // by row id
    SidebarRow* m_statementHeader;
    SidebarUpdateCard* m_updateCard;
    SidebarRow* m_settings;
};

}  // namespace quorvane
