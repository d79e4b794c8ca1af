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
    m_errorToast = makeToast(text, ToastStyle::error, action);
    emitChanged(&AppStore::errorToastChanged);
}

void AppStore::showSuccessToast(const QString& key, std::optional<ToastAction> action, const QVariantList& arguments)
{
    const QString text = localizedToastText(key, arguments, currentUILanguage());
    d->m_errorToast = makeToast(text, ToastStyle::success, action);
    d->emitChanged(&AppStore::errorToastChanged);
}

void AppStore::showErrorMessage(const QString& text)
{
    d->m_lastErrorMessage = text;
    d->m_errorToast = makeToast(text, ToastStyle::error, std::nullopt);
    d->emitChanged(&AppStore::errorToastChanged);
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
