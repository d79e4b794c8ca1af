#include "ui/kit/Accessibility.h"

#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PopoverSelectors.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

namespace quorvane {

namespace {

constexpr char kRoleProperty[] = "quorvaneAccessibleRole";
constexpr char kGroupProperty[] = "quorvaneRadioGroup";
constexpr qreal kRingRadius = 8;
constexpr char kOwnRing[] = "quorvane.ownFocusRing";
constexpr char kReturnRunsDefault[] = "quorvane.returnRunsDefaultAction";

// The platform style draws the focus of its own buttons; the kit's painted ones get ours.
bool isPaintedButton(const QObject* object)
{
    return qobject_cast<const QAbstractButton*>(object) && !qobject_cast<const QPushButton*>(object)
           && !qobject_cast<const QCheckBox*>(object) && !qobject_cast<const QRadioButton*>(object)
           && !qobject_cast<const QToolButton*>(object);
}

// A painted widget that reports a role, a state and (a value selector) a value of its own,
// and can be pressed.
class KitAccessible : public QAccessibleWidget {
public:
    explicit KitAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        const QVariant role = widget()->property(kRoleProperty);
        if (role.isValid())
            return QAccessible::Role(role.toInt());
        if (qobject_cast<const PopoverValueSelector*>(widget()))
            return QAccessible::ComboBox;
        return button() ? QAccessible::Button : QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        if (!b)
            return s;
        s.pressed = b->isDown();
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = b->isChecked();
        } else if (b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return value();
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty() && button())
            text = button()->text();
        // Screen readers read the description where they do not read a value.
        if (t == QAccessible::Description && text.isEmpty())
            text = value();
        return text;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && button() && widget()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }

    QString value() const
    {
        const auto* selector = qobject_cast<const PopoverValueSelector*>(widget());
        return selector ? selector->text() : QString();
    }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (widget->property(kRoleProperty).isValid() || qobject_cast<PopoverValueSelector*>(widget))
        return new KitAccessible(widget);
    return nullptr;
}

// The radio buttons of the group `button` belongs to, in order; empty for another button.
QList<QAbstractButton*> radioGroupOf(const QAbstractButton* button)
{
    auto* group = button->property(kGroupProperty).value<QObject*>();
    if (!group)
        return {};
    QList<QAbstractButton*> members;
    for (QAbstractButton* member : group->findChildren<QAbstractButton*>()) {
        if (member->property(kGroupProperty).value<QObject*>() == group)
            members.append(member);
    }
    return members;
}

// Whether `widget` is inside a screen whose default action Return runs.
bool returnRunsDefaultAction(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->property(kReturnRunsDefault).toBool())
            return true;
    }
    return false;
}

// Return and Enter press a focused painted button as Space does (outside a screen whose
// default action they run, where they go on to the screen); arrow keys move the
// choice of a radio group; a focused button shows the ring; unnamed scroll areas take no
// focus.
class KeyboardAccess : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            // A scroll area that nobody named is no stop for Tab: Tab goes on to its content.
            if (auto* area = qobject_cast<QScrollArea*>(watched); area && area->accessibleName().isEmpty())
                area->setFocusPolicy(Qt::NoFocus);
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            return pressOnReturn(watched, key) || moveRadioChoice(watched, key);
        }
        if (event->type() == QEvent::Paint && isPaintedButton(watched) && !watched->property(kOwnRing).toBool()) {
            auto* button = static_cast<QAbstractButton*>(watched);
            if (button->hasFocus()) {
                // The button paints itself first; the ring goes over it.
                watched->event(event);
                QPainter painter(button);
                paintFocusRing(painter, QRectF(button->rect()),
                               std::min<qreal>(kRingRadius, button->height() / 2.0));
                return true;
            }
        }
        return false;
    }

private:
    static bool pressOnReturn(QObject* watched, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !isPaintedButton(watched))
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!button->hasFocus() || !button->isEnabled() || returnRunsDefaultAction(button))
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }

    static bool moveRadioChoice(QObject* watched, QKeyEvent* key)
    {
        int step = 0;
        if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
            step = 1;
        else if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
            step = -1;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!step || key->modifiers() != Qt::NoModifier || !button || !button->hasFocus())
            return false;
        const QList<QAbstractButton*> group = radioGroupOf(button);
        const qsizetype from = group.indexOf(button);
        if (from < 0)
            return false;
        if (button->layoutDirection() == Qt::RightToLeft
            && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right))
            step = -step;
        // The next member that can take the choice, wrapping round as radio buttons do.
        for (qsizetype i = 1; i < group.size(); ++i) {
            QAbstractButton* next = group[(from + step * i + group.size() * i) % group.size()];
            if (next->isEnabled() && next->isVisibleTo(next->window())) {
                next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                if (!next->isChecked())
                    next->click();
                break;
            }
        }
        return true;
    }
};

}  // namespace

void installKeyboardAccess()
{
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    QAccessible::installFactory(kitAccessibleFactory);
    app->installEventFilter(new KeyboardAccess(app));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, int(role));
    // An interface made before (a name or state change of a new widget makes one while a
    // screen reader listens) has the stock role: the next query makes ours.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<KitAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void setReturnRunsDefaultAction(QWidget* screen)
{
    screen->setProperty(kReturnRunsDefault, true);
}

void setPaintsOwnFocusRing(QAbstractButton* button)
{
    button->setProperty(kOwnRing, true);
}

void makeRadioGroup(QWidget* group, const QList<QAbstractButton*>& buttons)
{
    setAccessibleRole(group, QAccessible::Grouping);
    for (QAbstractButton* button : buttons) {
        button->setCheckable(true);
        button->setProperty(kGroupProperty, QVariant::fromValue<QObject*>(group));
        setAccessibleRole(button, QAccessible::RadioButton);
    }
}

}  // namespace quorvane
