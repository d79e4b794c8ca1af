/*
 * Turns a presented flag into one file dialog and one completion call. Setting the flag queues the
 * dialog for the next event loop turn, and the dialog's answer, a withdrawn request or an absent
 * window all end in the same finishing step. A separate in-progress flag, cleared there first,
 * lets later answers to that request fall away.
 */
#include "ui/cv/WebCVJSONFilePicker.h"

#include "ui/kit/Kit.h"

#include <QTimer>

#include <utility>

namespace quorvane {

WebCVJSONFilePicker::WebCVJSONFilePicker(QWidget* anchor, AppStore& store, Completion completion)
    : QObject(anchor)
    , m_anchor(anchor)
    , m_store(store)
    , m_completion(std::move(completion))
{
}

WebCVJSONFilePicker::~WebCVJSONFilePicker()
{
    *m_cancelled = true;
    if (m_closeDialog)
        m_closeDialog();
}

void WebCVJSONFilePicker::setPresented(bool presented)
{
    m_isPresented = presented;
    if (!presented && m_presenting) {
        finish(true, std::nullopt);  // the owner closed the request: a cancel
        return;
    }
    if (presented && !m_presenting) {
        m_presenting = true;
        QTimer::singleShot(0, this, &WebCVJSONFilePicker::present);
    }
}

void WebCVJSONFilePicker::present()
{
    // The request was withdrawn before this turn and has already been reported, so nothing is
    // reported here.
    if (!m_isPresented) {
        m_presenting = false;
        return;
    }
    QWidget* window = m_anchor ? m_anchor->window() : nullptr;
    if (!window || !window->isVisible()) {
        finish(false, std::nullopt);
        return;
    }
    const std::weak_ptr<bool> cancelled = m_cancelled;
    QPointer<WebCVJSONFilePicker> self(this);
    FileDialogs::Closer close = FileDialogs::current().chooseOpenFile(
        window, uiText(m_store, QStringLiteral("cv.import.picker.title")),
        {uiText(m_store, QStringLiteral("cv.import.picker.filter"))}, [self, cancelled](std::optional<QString> path) {
            const auto flag = cancelled.lock();
            if (!flag || *flag || !self)
                return;
            self->finish(true, path);
        });
    // If the callback ran inside the call above, the request is over and its closer must not be
    // kept.
    if (m_presenting)  // not answered at once
        m_closeDialog = std::move(close);
}

void WebCVJSONFilePicker::finish(bool success, const std::optional<QString>& path)
{
    if (!m_presenting)
        return;  // at most one result per request
    // Cleared before closing and reporting, since both can call back into this object.
    m_presenting = false;
    m_isPresented = false;
    // A dialog still up goes with the request; the cancel it answers as it closes finds it ended.
    if (const FileDialogs::Closer close = std::exchange(m_closeDialog, {}))
        close();
    if (!*m_cancelled && m_completion)
        m_completion(success, path);
}

}  // namespace quorvane
