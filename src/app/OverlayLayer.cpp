#include "app/OverlayLayer.h"

#include "app/AccessibilityHiding.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {

constexpr char blockedShortcutProperty[] = "quorvaneOverlayBlocked";

// One presented panel with the backdrop under it; fills the layer.
class OverlayEntry : public QWidget {
public:
    OverlayEntry(QWidget* parent, QWidget* panel, int z, QColor backdrop, std::function<void()> onClick,
                 std::function<QRect(QSize)> placed)
        : QWidget(parent)
        , panel(panel)
        , z(z)
        , backdrop(backdrop)
        , onClick(std::move(onClick))
        , placed(std::move(placed))
    {
        panel->setParent(this);
        panel->show();
    }

    QWidget* panel;
    const int z;
    QPointer<QWidget> opener = panelOpener(parentWidget());  // had the focus when the panel came
    bool leaving = false;

    // The control after (or before) `from` in the window's Tab order that lies inside this
    // entry, round the end; null when the entry has none.
    QWidget* nextControl(QWidget* from, bool forward) const
    {
        QWidget* w = from;
        do {
            w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy()
                && (w->focusPolicy() & Qt::TabFocus))
                return w;
        } while (w != from);
        return nullptr;
    }
    // Gives the focus to the panel: its first control, or the panel itself.
    void takeFocus()
    {
        if (QWidget* first = nextControl(const_cast<OverlayEntry*>(this), true)) {
            first->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (panel->focusPolicy() == Qt::NoFocus)
            panel->setFocusPolicy(Qt::ClickFocus);
        panel->setFocus(Qt::OtherFocusReason);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (backdrop.alpha() > 0)
            QPainter(this).fillRect(rect(), backdrop);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();  // nothing below the backdrop receives it
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        if (onClick && rect().contains(e->position().toPoint()))
            onClick();
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (placed)
            panel->setGeometry(placed(size()));
    }
    // Tab and Backtab from anywhere inside come here: they go round the panel's controls.
    bool focusNextPrevChild(bool next) override
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* from = focus && isAncestorOf(focus) ? focus : this;
        if (QWidget* w = nextControl(from, next)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

private:
    QColor backdrop;
    std::function<void()> onClick;
    std::function<QRect(QSize)> placed;
};

// The presented entries back to front (the topmost last).
QList<OverlayEntry*> entries(const QWidget* layer)
{
    QList<OverlayEntry*> list;
    for (QObject* child : layer->children()) {
        if (auto* e = dynamic_cast<OverlayEntry*>(child); e && !e->leaving)
            list.append(e);
    }
    // Stable: among equal z the later presented stays above.
    std::stable_sort(list.begin(), list.end(), [](OverlayEntry* a, OverlayEntry* b) { return a->z < b->z; });
    return list;
}

OverlayEntry* topEntry(const QWidget* layer)
{
    const QList<OverlayEntry*> list = entries(layer);
    return list.isEmpty() ? nullptr : list.last();
}

void blockShortcut(QShortcut* shortcut, bool block)
{
    if (block && shortcut->isEnabled()) {
        shortcut->setEnabled(false);
        shortcut->setProperty(blockedShortcutProperty, true);
    } else if (!block && shortcut->property(blockedShortcutProperty).toBool()) {
        shortcut->setEnabled(true);
        shortcut->setProperty(blockedShortcutProperty, false);
    }
}

}  // namespace

QWidget* panelOpener(const QWidget* over)
{
    // The window keeps the widget that has its focus while another window has the keyboard.
    return over->window()->focusWidget();
}

OverlayLayer::OverlayLayer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overlay.layer"));
    hide();
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

OverlayLayer::~OverlayLayer()
{
    // The panels going with the layer move the focus on as they go.
    disconnect(m_focusWatch);
    for (const QPointer<QWidget>& e : std::as_const(m_leaving))
        delete e.data();
}

void OverlayLayer::present(QWidget* panel, int z, QColor backdrop, std::function<void()> onBackdropClick,
                           std::function<QRect(QSize)> placed)
{
    auto* entry = new OverlayEntry(this, panel, z, backdrop, std::move(onBackdropClick), std::move(placed));
    entry->setGeometry(rect());
    entry->show();
    restack();
    updateVisibility();
    // A panel presented under another one leaves the focus where it is, in the topmost.
    OverlayEntry* top = topEntry(this);
    QWidget* focus = QApplication::focusWidget();
    if (!(focus && top->isAncestorOf(focus)))
        top->takeFocus();
}

void OverlayLayer::dismiss(QWidget* panel)
{
    for (OverlayEntry* e : entries(this)) {
        if (e->panel != panel)
            continue;
        e->leaving = true;
        // The focus goes back to where it was, when that is not covered; hiding the panel
        // with the focus inside would hand it on as if Tab had been pressed.
        QWidget* focus = QApplication::focusWidget();
        if (focus && e->isAncestorOf(focus)) {
            OverlayEntry* top = topEntry(this);
            const bool openerReachable = e->opener && e->opener->isVisible() && !e->isAncestorOf(e->opener)
                                      && (!top || top->isAncestorOf(e->opener));
            if (openerReachable)
                e->opener->setFocus(Qt::OtherFocusReason);
            else if (top)
                top->takeFocus();
            else
                focus->clearFocus();
        }
        // Deleted later (the panel may be closing itself), and at the latest with the layer:
        // no panel outlives the window and the store it listens to.
        e->hide();
        e->setParent(nullptr);
        e->deleteLater();
        m_leaving.removeIf([](const QPointer<QWidget>& gone) { return gone.isNull(); });
        m_leaving.append(e);
    }
    updateVisibility();
}

int OverlayLayer::layerCount() const
{
    return int(entries(this).size());
}

QWidget* OverlayLayer::topPanel() const
{
    OverlayEntry* top = topEntry(this);
    return top ? top->panel : nullptr;
}

int OverlayLayer::topZ() const
{
    OverlayEntry* top = topEntry(this);
    return top ? top->z : std::numeric_limits<int>::min();
}

void OverlayLayer::keepAbove(QWidget* widget)
{
    m_above.append(widget);
    widget->installEventFilter(this);
    raiseKeptAbove();
    updateCover();
}

bool OverlayLayer::event(QEvent* event)
{
    // Whoever raises the layer, what is kept above it goes up again.
    if (event->type() == QEvent::ZOrderChange)
        raiseKeptAbove();
    return QWidget::event(event);
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        updateCover();
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::resizeEvent(QResizeEvent*)
{
    for (OverlayEntry* e : entries(this))
        e->setGeometry(rect());
}

void OverlayLayer::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->removed())
        updateVisibility();
}

void OverlayLayer::restack()
{
    for (OverlayEntry* e : entries(this))
        e->raise();
}

void OverlayLayer::updateVisibility()
{
    const bool any = !entries(this).isEmpty();
    setVisible(any);
    if (any)
        raise();
    updateCover();
}

void OverlayLayer::raiseKeptAbove()
{
    for (const QPointer<QWidget>& w : std::as_const(m_above)) {
        if (w && w->parentWidget() == parentWidget())
            w->raise();
    }
}

void OverlayLayer::updateCover()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    const QList<OverlayEntry*> list = entries(this);
    OverlayEntry* top = list.isEmpty() ? nullptr : list.last();
    // Screen readers see only the topmost panel (and the toasts), as under a modal sheet.
    for (QObject* child : host->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != this && !w->isWindow() && !m_above.contains(w) && (top || isHiddenFromAccessibility(w)))
            setHiddenFromAccessibility(w, top != nullptr);
    }
    bool aboveShown = false;
    for (const QPointer<QWidget>& w : std::as_const(m_above))
        aboveShown = aboveShown || (w && w->isVisible());
    const QKeySequence escape(Qt::Key_Escape);
    for (OverlayEntry* e : list) {
        setHiddenFromAccessibility(e, e != top);
        // A covered panel fires no shortcut; Escape belongs to a toast while one shows.
        for (QShortcut* s : e->findChildren<QShortcut*>())
            blockShortcut(s, e != top || (aboveShown && s->keys().contains(escape)));
    }
}

void OverlayLayer::keepFocusInside(QWidget* focus)
{
    // Only what the layer covers: the menu bar and other windows stay reachable.
    if (!focus || !isVisible() || !parentWidget()->isAncestorOf(focus))
        return;
    OverlayEntry* top = topEntry(this);
    if (!top || top->isAncestorOf(focus))
        return;
    for (const QPointer<QWidget>& w : std::as_const(m_above)) {
        if (w && (w == focus || w->isAncestorOf(focus)))
            return;
    }
    // Something covered took the focus (a screen focusing its field, Tab out of a panel
    // that does not trap it): the keyboard stays with the topmost panel.
    top->takeFocus();
}

}  // namespace quorvane
