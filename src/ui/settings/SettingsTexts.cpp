/*
 * Turns language codes into display names, sorts codes by those names, and names the project data
 * file after a day, by default the one the store's clock gives.
 */
#include "ui/settings/SettingsTexts.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace quorvane {

QString languageDisplayName(const AppStore& store, const QString& code)
{
    const QString lower = code.toLower();
    if (lower == QLatin1String("system"))
        return uiText(store, QStringLiteral("common.system"));
    static const QStringList named = {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
                                      QStringLiteral("fr"), QStringLiteral("it")};
    // "DE" looks up settings.language_name.de, while "pt-br" is not in the list and comes out as
    // "PT-BR".
    if (named.contains(lower))
        return uiText(store, QStringLiteral("settings.language_name.") + lower);
    return code.toUpper();
}

QStringList sortedByLanguageDisplayName(const AppStore& store, QStringList codes)
{
    std::stable_sort(codes.begin(), codes.end(), [&store](const QString& a, const QString& b) {
        return languageDisplayName(store, a) < languageDisplayName(store, b);
    });
    return codes;
}

QString projectDataFilename(const QDate& day)
{
    // Zero padding keeps the width fixed: 7 March 2024 gives export-2024-03-07.quorvane.
    return QStringLiteral("export-%1-%2-%3.quorvane")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString defaultProjectDataFilename(const AppStore& store)
{
    // The zone decides the day: 23:30 UTC is already the next day at UTC+1.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(store.now().millisecondsSince1970(), QTimeZone::systemTimeZone());
    return projectDataFilename(now.date());
}

}  // namespace quorvane
