#pragma once

// The destructive question every screen asks the same way: a warning box with the title
// as its text (a window title is not shown on every desktop), the message below, Cancel as
// the default and Escape button, and the destructive action; its texts are plain text, as
// they may quote what the artist typed. The box deletes itself when closed; the caller
// reacts to how it ends (`QDialog::finished`) and compares the clicked button with `confirm`.

#include <QMessageBox>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace quorvane {

class AppStore;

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

// Before what another program kept out goes (see AppStore::hasKeptOutEdits): a quit or a
// close (`everything`), or another project opened (the open project's). `go` runs at once
// when nothing would be lost, else once the artist chose to let it go in the question asked.
void confirmLosingKeptOutEdits(QWidget* parent, AppStore& store, bool everything, std::function<void()> go);

// The window's alerts in the palette: a card, the title in semibold, kit-like buttons.
QString alertStyleSheet();

// The window that says the program waits for another program, in the alerts' look: the
// title as its text, the message below. Escape keeps waiting; the quit button, the window's
// close button and Alt+F4 end it (`QDialog::finished`), and mean quit. The retry button
// (none without `retryText`; the default, so also Return) keeps the window up and emits
// `retried`. Built, not yet shown.
class WaitingAlert final : public QMessageBox {
    Q_OBJECT
public:
    WaitingAlert(QWidget* parent, const QString& objectName, const QString& title, const QString& message,
                 const QString& quitText, const QString& retryText = {});

Q_SIGNALS:
    void retried();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorvane
