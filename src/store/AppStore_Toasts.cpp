#include "store/AppStorePrivate.h"

#include "model/LocalizedStrings.h"
#include "storage/StorageError.h"

#include <QUuid>

namespace quorvane {

namespace {

QString localizedToastText(const QString& key, const QVariantList& arguments, const QString& language)
{
    const QString text = localizedString(key, language);
    if (arguments.isEmpty())
        return text;  // a percent sign stays literal
    return fillPlaceholders(text, arguments, language);
}

ToastMessage makeToast(const QString& text, ToastStyle style, std::optional<ToastAction> action)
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
    const QString text = localizedToastText(key, arguments, currentUILanguage());
    m_lastErrorMessage = text;
    postToast(makeToast(text, ToastStyle::error, action), false);
}

void AppStore::showSuccessToast(const QString& key, std::optional<ToastAction> action, const QVariantList& arguments)
{
    const QString text = localizedToastText(key, arguments, currentUILanguage());
    d->postToast(makeToast(text, ToastStyle::success, action), false);
}

void AppStore::showErrorMessage(const QString& text)
{
    d->m_lastErrorMessage = text;
    d->postToast(makeToast(text, ToastStyle::error, std::nullopt), false);
}

void AppStore::showRefusal(const QString& text)
{
    d->m_lastErrorMessage = text;
    d->postToast(makeToast(text, ToastStyle::error, std::nullopt), true);
}

void AppStore::Private::showRefusalToast(const QString& key)
{
    q.showRefusal(localizedToastText(key, {}, currentUILanguage()));
}

void AppStore::Private::postToast(const ToastMessage& toast, bool answer)
{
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
    if (answer && m_errorToast && !m_errorToastAnswers && m_errorToast->id != toast.id)
        wait(*m_errorToast, true);
    m_errorToastAnswers = answer;
    assign(m_errorToast, std::optional<ToastMessage>(toast), &AppStore::errorToastChanged);
}

void AppStore::Private::dismissToast()
{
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

QString AppStore::Private::describeRefusal(const std::exception_ptr& error) const
{
    return quorvane::describeError(error, q.currentUILanguage(), false);
}

}  // namespace quorvane
