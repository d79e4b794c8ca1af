#include "ui/kit/Confirmations.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PanelFocus.h"
#include "ui/kit/Palette.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace quorvane {

namespace {

// The box's text and its informative text as written: the box's format does not reach
// the informative text's label (Qt 6.4).
void showTextsAsWritten(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

}  // namespace

Confirmation makeConfirmation(QWidget* parent, const ConfirmationSpec& spec)
{
    auto* box = new QMessageBox(QMessageBox::Warning, spec.title, spec.title, QMessageBox::NoButton, parent);
    box->setObjectName(spec.objectName);
    if (spec.icon == ConfirmationSpec::Icon::danger) {
        box->setIconPixmap(tintedIcon(QStringLiteral("exclamationmark.triangle.fill"), AppPalette::danger(), 40,
                                      parent ? parent->devicePixelRatioF() : 1.0));
    }
    box->setInformativeText(spec.message);
    showTextsAsWritten(*box);
    if (!spec.styleSheet.isEmpty())
        box->setStyleSheet(spec.styleSheet);
    Confirmation made{box, box->addButton(spec.cancelText, QMessageBox::RejectRole),
                      box->addButton(spec.confirmText, QMessageBox::DestructiveRole)};
    made.cancel->setObjectName(spec.cancelName);
    made.confirm->setObjectName(spec.confirmName);
    box->setDefaultButton(made.cancel);
    box->setEscapeButton(made.cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // However it ends, the keyboard goes back to the control that asked: the window below is
    // not always given back its focus when a dialog goes, and then it lands on its first
    // control or nowhere.
    QObject::connect(box, &QDialog::finished, box, [box, opener = QPointer<QWidget>(QApplication::focusWidget())] {
        const QWidget* focus = QApplication::focusWidget();
        if (!opener || (focus && focus->isVisible() && focus->window() != box))
            return;
        opener->window()->activateWindow();
        focusIfShown(opener);
    });
    return made;
}

void confirmLosingKeptOutEdits(QWidget* parent, AppStore& store, bool everything, std::function<void()> go)
{
    if (!(everything ? store.hasKeptOutEdits() : !store.keptOutSections().isEmpty())) {
        go();
        return;
    }
    const auto [box, stay, leave] = makeConfirmation(
        parent, {QStringLiteral("alert.keptOutEdits"), uiText(store, QStringLiteral("storage.kept_out.title")),
                 uiText(store, QStringLiteral("storage.kept_out.message")), uiText(store, QStringLiteral("storage.kept_out.stay")),
                 QStringLiteral("alert.keptOutEdits.stay"), uiText(store, QStringLiteral("storage.kept_out.leave")),
                 QStringLiteral("alert.keptOutEdits.leave"), ConfirmationSpec::Icon::warning, alertStyleSheet()});
    QObject::connect(box, &QMessageBox::finished, box, [box, leave, go = std::move(go)] {
        if (box->clickedButton() == leave)
            go();
    });
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

QString alertStyleSheet()
{
    using P = AppPalette;
    return QStringLiteral("QMessageBox { background: %1; border: 1px solid %2; }"
                          "QMessageBox QLabel { color: %3; }"
                          "QLabel#qt_msgbox_label { font-weight: 600; min-width: 320px; }"
                          "QLabel#qt_msgbox_informativelabel { color: %4; }"
                          "QMessageBox QPushButton { background: %5; color: %6; border: 1px solid %7;"
                          " border-radius: 7px; padding: 6px 16px; min-width: 64px; font-weight: 600; }"
                          "QMessageBox QPushButton:focus { border-color: %8; }")
        .arg(P::cardBackground().name(), P::cardBorder().name(), P::textPrimary().name(), P::textSecondary().name(),
             P::secondaryButtonBackground().name(), P::secondaryButtonText().name(),
             P::secondaryButtonBorder().name(), P::accent().name());
}

WaitingAlert::WaitingAlert(QWidget* parent, const QString& objectName, const QString& title, const QString& message,
                           const QString& quitText, const QString& retryText)
    : QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent)
{
    setObjectName(objectName);
    setInformativeText(message);
    showTextsAsWritten(*this);
    setStyleSheet(alertStyleSheet());
    if (!retryText.isEmpty()) {
        QPushButton* retry = addButton(retryText, QMessageBox::AcceptRole);
        setDefaultButton(retry);
        // The box would end on any of its buttons' clicks (some Qt versions without calling
        // `done()`): this one's click, and Return, only try again, and the window stays.
        if (auto* buttons = findChild<QDialogButtonBox*>())
            disconnect(retry, &QAbstractButton::clicked, buttons, nullptr);
        connect(retry, &QAbstractButton::clicked, this, &WaitingAlert::retried);
    }
    // The close button and Alt+F4 end the window only through its escape button.
    setEscapeButton(addButton(quitText, QMessageBox::RejectRole));
}

void WaitingAlert::keyPressEvent(QKeyEvent* event)
{
    // The safe answer: the wait goes on.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

}  // namespace quorvane
