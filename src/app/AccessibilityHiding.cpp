/*
 * Takes a widget and its children out of the accessibility tree through two flags kept as dynamic
 * properties on the widget. The first call for a widget marks it, and the factory then gives
 * marked widgets an interface of their own. That interface reads the hidden flag at each query, so
 * later switches only change the property and announce it.
 */
#include "app/AccessibilityHiding.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace quorvane {
namespace {

constexpr char hiddenProperty[] = "quorvaneAccessibilityHidden";
constexpr char hideableProperty[] = "quorvaneAccessibilityHideable";

class HideableAccessibleWidget final : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (hidden())
            s.invisible = true;
        return s;
    }
    int childCount() const override { return hidden() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return hidden() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return hidden() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return hidden() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

private:
    bool hidden() const { return isHiddenFromAccessibility(widget()); }
};

// Returning null passes the object on to Qt's other factories, so unmarked widgets keep their
// usual interface.
QAccessibleInterface* hideableFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->property(hideableProperty).toBool())
        return nullptr;
    return new HideableAccessibleWidget(widget);
}

// The interface of a widget is made once and cached, so the widget must be marked before
// anything asks for it; once marked it keeps the hideable interface.
void markHideable(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(hideableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (widget->property(hideableProperty).toBool())
        return;
    // Set before the query below, which may create the interface through the factory, and the
    // factory tests this property.
    widget->setProperty(hideableProperty, true);
    if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
        cached && !dynamic_cast<HideableAccessibleWidget*>(cached)) {
        // An ordinary interface made before the marking would stay cached and ignore the flag;
        // once it is deleted, the next query builds the hideable one.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
}

}  // namespace

void setHiddenFromAccessibility(QWidget* widget, bool hidden)
{
    if (!widget)
        return;
    markHideable(widget);
    // A property never set reads as false, so showing a widget that was never hidden sends no
    // event.
    if (isHiddenFromAccessibility(widget) == hidden)
        return;
    widget->setProperty(hiddenProperty, hidden);
    QAccessible::State changed;
    // The event names the states that changed, not their new values, so the bit is set for showing
    // as well as for hiding.
    changed.invisible = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

bool isHiddenFromAccessibility(const QWidget* widget)
{
    return widget && widget->property(hiddenProperty).toBool();
}

}  // namespace quorvane
