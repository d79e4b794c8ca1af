#pragma once

// The plain chrome of the workspace: the sidebar's header and section rows, the
// toolbar strip, and the page a tab shows while it has no screen.

#include "app/DesktopWorkspaceShell.h"
#include "app/WorkspaceTypes.h"

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <optional>

class QLabel;

namespace quorvane {

class AppStore;

// A symbol from the icon resource, tinted to `color`, at `size` logical pixels.
QPixmap tintedSymbol(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio);

// One row of the sidebar: a symbol (indented by `indent` inside a group) and a title;
// checked while its section is shown. The interface layer's sidebar uses it too.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(QString symbol, int indent = 0, QWidget* parent = nullptr);
    void setColors(const WorkspaceColors& colors);
    // A group header's chevron: none for a plain row, else its expansion.
    void setChevron(std::optional<bool> expanded);
    // The title in the secondary text colour instead of the primary one.
    void setSecondaryTitle(bool secondary);
    // The keyboard focus ring is drawn (focus that came by a Tab key press).
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    int m_indent;
    std::optional<bool> m_chevron;
    bool m_secondaryTitle = false;
    WorkspaceColors m_colors;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

class WorkspaceSidebar : public QWidget {
    Q_OBJECT
public:
    WorkspaceSidebar(AppStore& store, QWidget* parent = nullptr);
    void setSelectedTab(TabKey tab);
    void setColors(const WorkspaceColors& colors);
    void retitle();

Q_SIGNALS:
    void tabChosen(quorvane::TabKey tab);

private:
    AppStore& m_store;
    QLabel* m_appTitle;
    QLabel* m_kind;
    QLabel* m_projectTitle;
    QList<SidebarRow*> m_rows;
};

class WorkspaceToolbarStrip : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceToolbarStrip(QWidget* parent = nullptr);
    void setInspectorPresented(bool presented, const QString& language);
    void setColors(const WorkspaceColors& colors);

Q_SIGNALS:
    void inspectorToggleClicked();

private:
    class SymbolButton* m_inspectorToggle;
};

// What a tab (or the inspector) shows while its screen does not exist: its name, when it
// has one, and a plain line saying so.
class EmptyTabPage : public QWidget {
    Q_OBJECT
public:
    EmptyTabPage(QString titleKey, QWidget* parent = nullptr);
    void retitle(const QString& language);
    void setColors(const WorkspaceColors& colors);

private:
    QString m_titleKey;
    QLabel* m_title;
    QLabel* m_message;
};

}  // namespace quorvane
