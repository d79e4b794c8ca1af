/*
 * Shows the stages of an update session as non-modal Qt dialogs that delete themselves on closing,
 * and passes the user's answers back through the callbacks it is given. One prompt and one
 * progress dialog are tracked through pointers that turn null when the dialog is gone; message
 * boxes are listed so that the destructor can delete them. A question closed without a button
 * press still gets an answer, unless closeAll() has cut that connection first.
 */
#include "plugin/updater/framework/StandardUserDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace quorvane::updater {

StandardUserDriver::StandardUserDriver(QObject* parent)
    : QObject(parent)
{
}

StandardUserDriver::~StandardUserDriver()
{
    closeAll();
    // The message boxes have no parent, so nothing else would delete those still open. Entries for
    // boxes already closed are null, and deleting null does nothing.
    for (const auto& w : m_messages)
        delete w.data();
}

bool StandardUserDriver::canShowWindows()
{
    // Widgets need a QApplication; a console program's QCoreApplication, or no application object
    // at all, gives false.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void StandardUserDriver::showUpdateFound(const UpdateItem& item, const UserUpdateState&,
                                         std::function<void(int choice)> reply)
{
    if (!canShowWindows()) {
        // Replying on the next event loop turn keeps the caller from being re-entered inside its
        // own call. With this as context, the reply is dropped if the driver is destroyed first.
        QTimer::singleShot(0, this, [reply] { reply(dismissChoice); });
        return;
    }
    // Deleting a prompt that is still unanswered runs its destroyed handler, so the older question
    // gets its dismiss reply before the new one appears.
    delete m_prompt.data();
    auto* box = new QMessageBox(QMessageBox::Information, tr("Software Update"),
                                tr("A new version (%1) is available.").arg(item.version));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (!item.releaseNotes.isEmpty()) {
        box->setTextFormat(Qt::PlainText);
        box->setDetailedText(item.releaseNotes);
    }
    QPushButton* install = box->addButton(tr("Install"), QMessageBox::AcceptRole);
    QPushButton* skip = box->addButton(tr("Skip This Version"), QMessageBox::DestructiveRole);
    QPushButton* later = box->addButton(tr("Remind Me Later"), QMessageBox::RejectRole);
    box->setDefaultButton(install);
    box->setEscapeButton(later);
    // Both handlers share this flag. The box is also destroyed after a button press, and without
    // the flag that would send a second, contradicting reply.
    auto answered = std::make_shared<bool>(false);
    connect(box, &QMessageBox::buttonClicked, box, [=](QAbstractButton* b) {
        *answered = true;
        reply(b == install ? installChoice : b == skip ? skipChoice : dismissChoice);
    });
    // Covers a window closed without a button. The context is this, not the box, so that
    // closeAll() can remove the connection with disconnect(this).
    connect(box, &QObject::destroyed, this, [=] {
        if (!*answered)
            reply(dismissChoice);
    });
    m_prompt = box;
    box->show();
}

void StandardUserDriver::showMessage(const QString& title, const QString& text, bool critical)
{
    if (!canShowWindows())
        return;
    auto* box = new QMessageBox(critical ? QMessageBox::Warning : QMessageBox::Information, title,
                                text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setTextFormat(Qt::PlainText);
    m_messages.append(box);
    box->show();
}

void StandardUserDriver::showUpdateNotFound(const UpdateError& error)
{
    showMessage(tr("You're up to date!"), error.localizedDescription, false);
}

void StandardUserDriver::showUpdaterError(const UpdateError& error)
{
    showMessage(tr("Update Error"), error.localizedDescription, true);
}

void StandardUserDriver::showDownloadInitiated(std::function<void()> cancellation)
{
    if (!canShowWindows())
        return;
    delete m_progress.data();
    // A range of 0 to 0 shows a busy indicator until the first progress report with a known size
    // sets a real maximum.
    auto* progress = new QProgressDialog(tr("Downloading update…"), tr("Cancel"), 0, 0);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::NonModal);
    // Reaching the maximum must not close or reset the dialog, because checking and installing
    // still follow; closeAll() takes it down.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    connect(progress, &QProgressDialog::canceled, this, [cancellation] { cancellation(); });
    m_progress = progress;
    progress->show();
}

void StandardUserDriver::showDownloadProgress(qint64 received, qint64 expected)
{
    if (!m_progress || expected <= 0)
        return;
    // The dialog counts in int; show per mille.
    m_progress->setMaximum(1000);
    // For example, 3,000,000 of 12,000,000 bytes gives 250. The cap holds the bar at 1000 if more
    // arrives than expected.
    m_progress->setValue(static_cast<int>(std::min<qint64>(1000, received * 1000 / expected)));
}

void StandardUserDriver::showDownloadedUpdate(const QString& filePath)
{
    showMessage(tr("Update Downloaded"),
                tr("The update was verified and saved as %1. Install it with your system's "
                   "software installer.")
                    .arg(filePath),
                false);
    // Opens the folder holding the file, not the file itself, so the user starts the installation.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

void StandardUserDriver::showReadyToRelaunch(std::function<void(bool relaunch)> reply)
{
    if (!canShowWindows()) {
        QTimer::singleShot(0, this, [reply] { reply(false); });
        return;
    }
    delete m_prompt.data();
    auto* box = new QMessageBox(QMessageBox::Information, tr("Software Update"),
                                tr("The update is installed. Relaunch now?"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QPushButton* relaunch = box->addButton(tr("Relaunch"), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(tr("Later"), QMessageBox::RejectRole);
    box->setEscapeButton(later);
    auto answered = std::make_shared<bool>(false);
    connect(box, &QMessageBox::buttonClicked, box, [=](QAbstractButton* b) {
        *answered = true;
        reply(b == relaunch);
    });
    connect(box, &QObject::destroyed, this, [=] {
        if (!*answered)
            reply(false);
    });
    m_prompt = box;
    box->show();
}

void StandardUserDriver::dismissUpdateInstallation()
{
    closeAll();
}

void StandardUserDriver::closeAll()
{
    if (m_progress) {
        // Closing a QProgressDialog emits canceled, which would look like the user cancelling the
        // download, so the connection goes first.
        m_progress->disconnect(this);
        m_progress->close();
    }
    // The session is over: a late answer from a prompt is ignored by the updater anyway.
    if (m_prompt) {
        m_prompt->disconnect(this);
        m_prompt->close();
    }
}

}  // namespace quorvane::updater
