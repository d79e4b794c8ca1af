#pragma once

// Where the keyboard goes when a panel comes and goes. A panel takes the focus when it comes
// up for the artist and gives it back where it was when it goes; a hidden one never takes it.

#include <QPointer>
#include <QWidget>

namespace quorvane {

// Gives `widget` the focus only when it is on screen (or shows on the next turn, as a control
// just added to a shown layout does), and says whether it did. Every focus move a screen or
// panel makes on its own (as it comes up, after a rebuild, a turn later) goes through here,
// so a hidden one never takes the keyboard from where the artist types.
bool focusIfShown(QWidget* widget, Qt::FocusReason reason = Qt::OtherFocusReason);

// The keyboard of a panel that a screen shows over itself (the window's overlay layer does
// the same for the panels it holds).
class PanelFocus {
public:
    // Once `panel` is shown: the focus moves to `first`; it goes back to `opener`, where it
    // was before the panel and what it covers changed.
    void take(QWidget* panel, QWidget* first, QWidget* opener);
    // Before `panel` is hidden: a focus inside it goes back where it was (or nowhere when
    // that is gone), never on to a control of the hidden panel.
    void giveBack(QWidget* panel);

private:
    QPointer<QWidget> m_opener;
};

}  // namespace quorvane
