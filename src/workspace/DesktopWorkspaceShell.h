#pragma once

#include "app/WorkspaceTypes.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

namespace quorvane {

// Where the regions of the workspace go for one window size: a pure function, so the
// numbers can be checked without a display.
struct ShellGeometry {
    QRect sidebar;
    QRect toolbar;
    QRect contentArea;  // below the toolbar, between the sidebar and the inspector
    QRect content;      // the content inside its padding and width cap
    std::optional<QRect> inspector;

    static constexpr int sidebarWidth = 214;
    static constexpr int toolbarHeight = 56;
    static constexpr int minimumContentWidth = 520;
    static constexpr int minimumInspectorWidth = 320;
    static constexpr int maximumInspectorWidth = 420;
    static constexpr int contentMaximumWidth = 1200;  // padding included; none on works
    static constexpr int paddingTop = 18;
    static constexpr int paddingSide = 20;
    static constexpr int paddingBottom = 32;

    // The inspector's width, or none when it is not requested or does not fit.
    static std::optional<double> inspectorLayout(double width, bool requested);
    static ShellGeometry compute(QSize size, TabKey tab, bool inspectorRequested);
};

// The frame of the desktop workspace: a fixed sidebar, the toolbar over the content,
// and the inspector when asked for and wide enough. It owns no data: the four region
// widgets are its creator's; it places them on every resize (never rebuilds them) and
// paints the region backgrounds and the hairline rules between them in the palette.
class DesktopWorkspaceShell : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWorkspaceShell(QWidget* parent = nullptr);

    void setRegions(QWidget* sidebar, QWidget* toolbar, QWidget* content, QWidget* inspector);
    void setSelectedTab(TabKey tab);
    void setInspectorRequested(bool requested);

    QWidget* toolbar() const { return m_toolbar; }
    bool isInspectorShown() const { return m_geometry.inspector.has_value(); }

    // The Tab stops in the order drawn: the sidebar, the toolbar, the content, the
    // inspector, each region's own in reading order, whatever order their widgets were
    // made in.
    QList<QWidget*> tabStops() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void applyLayout();

    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_inspector;
    TabKey m_tab = TabKey::studio;
    bool m_inspectorRequested = true;
    ShellGeometry m_geometry;
};

}  // namespace quorvane
