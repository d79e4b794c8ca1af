/*
 * Inline helpers that map a keyboard kind to Qt input hints and give the editors a common look,
 * either by returning a new value or by changing the line edit passed in.
 */
#pragma once

// The small style choices the profile editors share: input hints by keyboard, the accent
// button and the bare line edit.

#include "ui/home/HomeWidgets.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Wizard.h"

#include <QLineEdit>

namespace quorvane::profile_editors {

// The hints steer on-screen keyboards and do not filter what a hardware keyboard types.
inline Qt::InputMethodHints hintsFor(WizardKeyboard keyboard)
{
    switch (keyboard) {
    case WizardKeyboard::numberPad: return Qt::ImhDigitsOnly;
    case WizardKeyboard::phonePad: return Qt::ImhDialableCharactersOnly;
    case WizardKeyboard::emailAddress: return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case WizardKeyboard::url: return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    default: return Qt::ImhNone;
    }
}

// Returned by value, so a caller can adjust its copy, as the numeric field does for a smaller
// button.
inline HomeButton::Look accentButtonLook()
{
    HomeButton::Look look;
    look.box = BoxStyle{AppPalette::Role::accent, 1.0, std::nullopt, 1.0, 10};
    look.ink = AppPalette::Role::onAccent;
    look.height = 32;
    return look;
}

inline void styleLineEdit(QLineEdit* edit, int size)
{
    edit->setFrame(false);
    edit->setFont(kitFont(size));
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Without background, border and padding the text sits directly on whatever box surrounds the
    // field.
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
}

}  // namespace quorvane::profile_editors
