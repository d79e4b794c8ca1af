/*
 * Builds toasts from texts and decides which one is on screen. The public calls wrap their text
 * with makeToast and pass it to postToast, which shows one toast at a time and marks whether it is
 * an answer, as showRefusal's are. A toast that has to yield to or for an answer goes into
 * m_toastsWaiting, and dismissToast brings the list back one by one; between two toasts of the
 * same kind the newer simply replaces the older.
 */
#include "store/AppStorePrivate.h"

#include "model/LocalizedStrings.h"
#include "storage/StorageError.h"

#include <QUuid>

namespace quorvane {

namespace {

ToastMessage makeToast(const InterfaceText& text, ToastStyle style, std::optional<ToastAction> action)
{
    return ToastMessage{QUuid::createUuid(), std::nullopt, text, style, action, ToastPlacement::top};
}

}  // namespace

void AppStore::showErrorToast(const QString& key, const QVariantList& arguments)
{
    d->showErrorToastWithAction(key, std::nullopt, arguments);
}

void AppStore::Private::showErrorToastWithAction(const QString& key, std::optional<ToastAction> action,
                                        const QVariantList& arguments)
{
    const InterfaceText text = InterfaceText::fromKey(key, arguments);
    // Resolved in the language of this moment, while the toast keeps the InterfaceText itself.
    m_lastErrorMessage = text.in(currentUILanguage());
    postToast(makeToast(text, ToastStyle::error, action), false);
}

void AppStore::showSuccessToast(const QString& key, std::optional<ToastAction> action, const QVariantList& arguments)
{
    d->postToast(makeToast(InterfaceText::fromKey(key, arguments), ToastStyle::success, action), false);
}

void AppStore::showErrorMessage(const InterfaceText& text)
{
    d->m_lastErrorMessage = text.in(currentUILanguage());
    d->postToast(makeToast(text, ToastStyle::error, std::nullopt), false);
}

void AppStore::showRefusal(const InterfaceText& text)
{
    d->m_lastErrorMessage = text.in(currentUILanguage());
    d->postToast(makeToast(text, ToastStyle::error, std::nullopt), true);
}

void AppStore::Private::showRefusalToast(const QString& key)
{
    q.showRefusal(InterfaceText::fromKey(key));
}

void AppStore::Private::postToast(const ToastMessage& toast, bool answer)
{
    // Waiting toasts are unique by text, since makeToast gives even equal messages different ids.
    // The removal comes first, so the size used as the insert position is already the reduced one.
    auto wait = [this](const ToastMessage& message, bool first) {
        m_toastsWaiting.removeIf([&](const ToastMessage& waiting) { return waiting.text == message.text; });
        m_toastsWaiting.insert(first ? 0 : m_toastsWaiting.size(), message);
    };
    if (!answer && m_errorToast && m_errorToastAnswers) {
        // Work in the background must not take the place of the answer the artist reads,
        // unless it failed and the answer is a success: that shows again once it goes.
        if (toast.style != ToastStyle::error || m_errorToast->style != ToastStyle::success) {
            wait(toast, false);
            return;
        }
        wait(*m_errorToast, true);
    }
    // An answer pushes an ordinary toast to the front of the list; the id check keeps a toast
    // posted again from waiting behind itself.
    if (answer && m_errorToast && !m_errorToastAnswers && m_errorToast->id != toast.id)
        wait(*m_errorToast, true);
    m_errorToastAnswers = answer;
    assign(m_errorToast, std::optional<ToastMessage>(toast), &AppStore::errorToastChanged);
}

void AppStore::Private::dismissToast()
{
    // A toast taken from the list returns as an ordinary one, even if it was an answer before.
    m_errorToastAnswers = false;
    std::optional<ToastMessage> next;
    if (!m_toastsWaiting.isEmpty())
        next = m_toastsWaiting.takeFirst();
    assign(m_errorToast, next, &AppStore::errorToastChanged);
}

QString AppStore::describeError(const std::exception_ptr& error) const
{
    return quorvane::describeError(error, currentUILanguage());
}

InterfaceText AppStore::Private::describeRefusal(const std::exception_ptr& error) const
{
    return errorText(error, false);
}

}  // namespace quorvane
