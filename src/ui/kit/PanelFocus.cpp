/*
 * Moves the keyboard focus into a panel and back out again. take() remembers the opener only if
 * the focus really moved, and giveBack() uses that memory once. Both rely on focusIfShown(), which
 * refuses null, disabled and deliberately hidden widgets.
 */
#include "ui/kit/PanelFocus.h"

#include <QApplication>

#include <utility>

namespace quorvane {

namespace {

// Nothing up to its shown window was hidden on purpose.
bool isShownOrComing(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isWindow())
            return w->isVisible();
        // A child not yet shown by its layout is hidden too, but without the explicit flag, so it
        // passes.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return false;
}

}  // namespace

bool focusIfShown(QWidget* widget, Qt::FocusReason reason)
{
    if (!widget || !widget->isEnabled() || !isShownOrComing(widget))
        return false;
    widget->setFocus(reason);
    return true;
}

void PanelFocus::take(QWidget* panel, QWidget* first, QWidget* opener)
{
    if (panel->isVisible() && focusIfShown(first))
        m_opener = opener;
}

void PanelFocus::giveBack(QWidget* panel)
{
    const QPointer<QWidget> opener = std::exchange(m_opener, nullptr);
    QWidget* focus = QApplication::focusWidget();
    // If the user has already moved on to something outside the panel, the focus stays there.
    if (!focus || !panel->isAncestorOf(focus))
        return;
    if (opener && !panel->isAncestorOf(opener) && focusIfShown(opener))
        return;
    focus->clearFocus();
}

}  // namespace quorvane
