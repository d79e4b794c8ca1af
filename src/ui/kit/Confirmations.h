#pragma once

// The destructive question every screen asks the same way: a warning box with the title
// as its text (a window title is not shown on every desktop), the message below, Cancel as
// the default and Escape button, and the destructive action. The box deletes itself when
// closed; the caller reacts to how it ends (`QDialog::finished`) and compares the clicked
// button with `confirm`.

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

namespace quorvane {

struct ConfirmationSpec {
    enum class Icon { warning, danger };  // the stock warning, or the triangle in the danger colour

    QString objectName;
    QString title;
    QString message;
    QString cancelText;
    QString cancelName;
    QString confirmText;
    QString confirmName;
    Icon icon = Icon::warning;
    QString styleSheet;  // none: the stock look
};

struct Confirmation {
    QMessageBox* box = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
};

// Built, not yet shown: the caller connects and opens it.
Confirmation makeConfirmation(QWidget* parent, const ConfirmationSpec& spec);

// The window's alerts in the palette: a card, the title in semibold, kit-like buttons.
QString alertStyleSheet();

}  // namespace quorvane
