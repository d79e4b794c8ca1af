#pragma once

// Asks for one JSON file through the kit's file dialogs and reports the outcome once:
// success with the file, success with nothing (cancelled), or failure (no window to
// present in). Presentation waits one turn of the event loop; a second request before
// it runs shows one dialog. The dialog goes with the request: `setPresented(false)` closes
// it and reports nothing chosen, destruction closes it without a report.

#include "ui/kit/FileDialogs.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AppStore;

class WebCVJSONFilePicker : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(bool success, const std::optional<QString>& path)>;

    WebCVJSONFilePicker(QWidget* anchor, AppStore& store, Completion completion);
    ~WebCVJSONFilePicker() override;

    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented);

private:
    void present();
    void finish(bool success, const std::optional<QString>& path);

    QPointer<QWidget> m_anchor;
    AppStore& m_store;
    Completion m_completion;
    bool m_isPresented = false;
    bool m_presenting = false;
    FileDialogs::Closer m_closeDialog;  // while a dialog is up
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

}  // namespace quorvane
