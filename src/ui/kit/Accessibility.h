#pragma once

// What keyboard and screen-reader users get from the kit's painted controls, as the
// desktop's own controls give it: Return and Space press a focused button (Space alone on
// a screen whose default action Return runs), the focused
// button shows a ring, a button reports the role it plays (a page tab, a radio button)
// with its selected or checked state, a value selector reports its current value, and
// a scroll area without a name is no Tab stop of its own.

#include <QAccessible>
#include <QList>

class QAbstractButton;
class QWidget;

namespace quorvane {

// Installs the above on the application, once; the palette's first installation calls it.
void installKeyboardAccess();

// The role `widget` reports to screen readers.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// `buttons` (descendants of `group`) become one choice: radio buttons in a group, the
// arrow keys move the choice (and the focus) to the next or previous one. The caller
// keeps exactly one checked, as it did.
void makeRadioGroup(QWidget* group, const QList<QAbstractButton*>& buttons);

// `screen` has a default action bound to Return, which its own key handler runs (and
// nothing while the action is disabled): inside it, a focused button leaves Return to
// the screen and is pressed by Space.
void setReturnRunsDefaultAction(QWidget* screen);

// `button` draws its focus ring itself, around the shape it paints inside its bounds; the
// application-wide ring, drawn round the whole widget, leaves it alone.
void setPaintsOwnFocusRing(QAbstractButton* button);

}  // namespace quorvane
