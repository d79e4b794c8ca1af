#pragma once

#include "plugin/updater/framework/UserDriver.h"

#include <QObject>
#include <QPointer>

class QMessageBox;
class QProgressDialog;
class QWidget;

namespace quorvane::updater {

// The framework's own windows: plain Qt dialogs, never modal to the program, so
// nothing waits on them. Without a widget application nothing is shown, and an
// offered update is answered "remind me later".
class StandardUserDriver : public QObject, public UserDriver {
    Q_OBJECT
public:
    explicit StandardUserDriver(QObject* parent = nullptr);
    ~StandardUserDriver() override;

    void showUpdateFound(const UpdateItem& item, const UserUpdateState& state,
                         std::function<void(int choice)> reply) override;
    void showUpdateNotFound(const UpdateError& error) override;
    void showUpdaterError(const UpdateError& error) override;
    void showDownloadInitiated(std::function<void()> cancellation) override;
    void showDownloadProgress(qint64 received, qint64 expected) override;
    void showDownloadedUpdate(const QString& filePath) override;
    void showReadyToRelaunch(std::function<void(bool relaunch)> reply) override;
    void dismissUpdateInstallation() override;

private:
    static bool canShowWindows();
    void showMessage(const QString& title, const QString& text, bool critical);
    void closeAll();

    QPointer<QMessageBox> m_prompt;
    QPointer<QProgressDialog> m_progress;
    QList<QPointer<QWidget>> m_messages;
};

}  // namespace quorvane::updater
