/*
 * Divides the shell's area into sidebar, toolbar, content and inspector, paints the ground behind
 * them and moves keyboard focus through them. A change of size, tab, inspector wish or region
 * widgets ends in applyLayout, which has ShellGeometry work out the rectangles, keeps them in
 * m_geometry and places the widgets. paintEvent reads the same m_geometry, so backgrounds and
 * rules line up with the widgets. The Tab order is worked out separately, from where the widgets
 * lie when the key is pressed.
 */
#include "workspace/DesktopWorkspaceShell.h"

#include "ui/kit/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {

std::optional<double> ShellGeometry::inspectorLayout(double width, bool requested)
{
    const double w = (std::isnan(width) || width < 0) ? 0 : width;
    // What is left once the sidebar and the narrowest content have their place. A width of 1053
    // leaves 319, so no inspector; 1054 leaves 320 and gives 320, as 0.3 * 1054 = 316.2 is raised
    // to the minimum; 1200 gives 360; from 1400 on the cap of 420 holds.
    const double spare = w - sidebarWidth - minimumContentWidth;
    if (!requested || spare < minimumInspectorWidth)
        return std::nullopt;
    const double clamped = std::clamp(0.3 * w, double(minimumInspectorWidth), double(maximumInspectorWidth));
    return std::min(clamped, spare);
}

ShellGeometry ShellGeometry::compute(QSize size, TabKey tab, bool inspectorRequested)
{
    ShellGeometry g;
    const int w = std::max(size.width(), 0);
    const int h = std::max(size.height(), 0);
    // Whole pixels: the inspector takes the floor so the content never drops under its minimum.
    std::optional<int> inspector;
    if (const auto width = inspectorLayout(w, inspectorRequested))
        inspector = int(std::floor(*width));
    // Below 734 pixels the middle stays at 520 and runs past the right edge instead of shrinking:
    // a width of 600 still puts its end at 734.
    const int middle = std::max(w - sidebarWidth - inspector.value_or(0), minimumContentWidth);

    g.sidebar = QRect(0, 0, sidebarWidth, h);
    g.toolbar = QRect(sidebarWidth, 0, middle, toolbarHeight);
    g.contentArea = QRect(sidebarWidth, toolbarHeight, middle, std::max(h - toolbarHeight, 0));
    // The cap centres the content in a wide middle. At width 2000 with the inspector the middle is
    // 1366, so the frame is 1200 wide, starts at 214 + 83 = 297, and the content gets x 317 and
    // width 1160; on works it gets x 234 and width 1326.
    const int frameWidth = tab == TabKey::works ? middle : std::min(middle, int(contentMaximumWidth));
    const int frameX = g.contentArea.x() + (middle - frameWidth) / 2;
    g.content = QRect(frameX + paddingSide, g.contentArea.y() + paddingTop, std::max(frameWidth - 2 * paddingSide, 0),
                      std::max(g.contentArea.height() - paddingTop - paddingBottom, 0));
    if (inspector)
        g.inspector = QRect(sidebarWidth + middle, 0, *inspector, h);
    return g;
}

DesktopWorkspaceShell::DesktopWorkspaceShell(QWidget* parent)
    : QWidget(parent)
{
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void DesktopWorkspaceShell::setRegions(QWidget* sidebar, QWidget* toolbar, QWidget* content, QWidget* inspector)
{
    // Parented before the layout, because setGeometry counts from the parent's corner. A null
    // region is allowed and skipped here and in applyLayout.
    for (QWidget* w : {sidebar, toolbar, content, inspector}) {
        if (w)
            w->setParent(this);
    }
    m_sidebar = sidebar;
    m_toolbar = toolbar;
    m_content = content;
    m_inspector = inspector;
    applyLayout();
}

namespace {

// `widgets` in reading order: rows from the top (a widget whose middle lies within the
// current row's height joins it), each row from the left; ties keep the given order.
QList<QWidget*> inReadingOrder(QList<QWidget*> widgets, const QWidget* window)
{
    // Window coordinates make widgets with different parents comparable.
    const auto box = [window](const QWidget* w) { return QRect(w->mapTo(window, QPoint()), w->size()); };
    const auto byTop = [&](const QWidget* a, const QWidget* b) { return box(a).top() < box(b).top(); };
    const auto byLeft = [&](const QWidget* a, const QWidget* b) { return box(a).left() < box(b).left(); };
    std::stable_sort(widgets.begin(), widgets.end(), byTop);
    qsizetype rowStart = 0;
    int rowBottom = std::numeric_limits<int>::min();
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QRect r = box(widgets[i]);
        // With a first widget at top 10 and height 30 the row ends at 39: one at top 14 and height
        // 20 has its middle at 23 and joins, one at top 40 opens a new row. The lowest starting
        // rowBottom makes the first widget open a row.
        if (r.center().y() > rowBottom) {
            std::stable_sort(widgets.begin() + rowStart, widgets.begin() + i, byLeft);
            rowStart = i;
            rowBottom = r.bottom();
        } else {
            rowBottom = std::max(rowBottom, r.bottom());
        }
    }
    std::stable_sort(widgets.begin() + rowStart, widgets.end(), byLeft);
    return widgets;
}

}  // namespace

QList<QWidget*> DesktopWorkspaceShell::tabStops() const
{
    const QWidget* regions[] = {m_sidebar, m_toolbar, m_content, m_inspector};
    QList<QWidget*> byRegion[std::size(regions)];
    QWidget* top = window();
    // The focus chain is a ring, so the walk ends when it is back at the window. A widget with a
    // focus proxy is left out because focus given to it would land on the proxy.
    for (QWidget* w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisible() || !w->isEnabled() || w->focusProxy())
            continue;
        for (size_t i = 0; i < std::size(regions); ++i) {
            if (regions[i] && regions[i]->isAncestorOf(w)) {
                byRegion[i].append(w);
                break;
            }
        }
    }
    QList<QWidget*> stops;
    for (const QList<QWidget*>& region : byRegion)
        stops += inReadingOrder(region, top);
    return stops;
}

bool DesktopWorkspaceShell::focusNextPrevChild(bool next)
{
    const QList<QWidget*> stops = tabStops();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // Focus outside the stops, or none at all, is left to Qt. This also covers an empty list, so
    // the modulo below never divides by zero.
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    // Stepping back adds size - 1 rather than subtracting 1, so the index stays positive: from 0
    // of 5 stops it goes to 4.
    QWidget* target = stops[(at + (next ? 1 : stops.size() - 1)) % stops.size()];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // From the inside out, so that nested scroll areas each bring the target into view.
    for (QWidget* p = target->parentWidget(); p && p != this; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p))
            area->ensureWidgetVisible(target);
    }
    return true;
}

void DesktopWorkspaceShell::setSelectedTab(TabKey tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    applyLayout();
}

void DesktopWorkspaceShell::setInspectorRequested(bool requested)
{
    if (requested == m_inspectorRequested)
        return;
    m_inspectorRequested = requested;
    applyLayout();
}

void DesktopWorkspaceShell::resizeEvent(QResizeEvent*)
{
    applyLayout();
}

void DesktopWorkspaceShell::applyLayout()
{
    m_geometry = ShellGeometry::compute(size(), m_tab, m_inspectorRequested);
    if (m_sidebar)
        m_sidebar->setGeometry(m_geometry.sidebar);
    if (m_toolbar)
        m_toolbar->setGeometry(m_geometry.toolbar);
    if (m_content)
        m_content->setGeometry(m_geometry.content);
    if (m_inspector) {
        // Placed before it is shown, so it does not appear at its previous rectangle.
        if (m_geometry.inspector) {
            m_inspector->setGeometry(*m_geometry.inspector);
            m_inspector->show();
        } else {
            m_inspector->hide();
        }
    }
    // A new tab or inspector wish can move the regions without resizing the shell, so the repaint
    // is asked for here.
    update();
}

void DesktopWorkspaceShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ShellGeometry& g = m_geometry;
    p.fillRect(rect(), AppPalette::background());
    p.fillRect(g.sidebar, AppPalette::surface());
    if (g.inspector)
        p.fillRect(*g.inspector, AppPalette::cardBackground());

    QColor vertical = AppPalette::border();
    vertical.setAlphaF(vertical.alphaF() * 0.7);
    QColor horizontal = AppPalette::border();
    horizontal.setAlphaF(horizontal.alphaF() * 0.62);
    // Rules are painted inside the regions: QRect::right() is the last column, 213 for the
    // sidebar, and bottom() the last toolbar row, 55. A region widget that fills its own
    // background would cover them.
    p.fillRect(QRect(g.sidebar.right(), 0, 1, height()), vertical);
    p.fillRect(QRect(g.toolbar.x(), g.toolbar.bottom(), g.toolbar.width(), 1), horizontal);
    if (g.inspector)
        p.fillRect(QRect(g.inspector->x(), 0, 1, height()), vertical);
}

}  // namespace quorvane
