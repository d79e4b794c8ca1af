#pragma once

// Names and small texts the settings page and the more-menu share.

#include <QDate>
#include <QString>
#include <QStringList>

namespace quorvane {

class AppStore;

// The name of a language code: "de" Deutsch, "en" English, "es" Español, "fr" Français,
// "it" Italiano (the same in every interface language), "system" the interface text
// "common.system"; any other code upper-cased. Case is ignored when matching.
QString languageDisplayName(const AppStore& store, const QString& code);
// `codes` ordered by their display names in plain code-point order; equal names keep
// their order.
QStringList sortedByLanguageDisplayName(const AppStore& store, QStringList codes);

// "export-" + `day` as yyyy-MM-dd (ASCII digits, Gregorian) + ".quorvane".
QString projectDataFilename(const QDate& day);
// The same for the store's today in the device's time zone.
QString defaultProjectDataFilename(const AppStore& store);

// The interface languages the settings offer, in their given order.
inline const QStringList settingsUILanguages = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"),
                                               QStringLiteral("it"), QStringLiteral("es")};
// The support contact address given to the settings page.
inline const QString supportContactEmailAddress = QStringLiteral("support@quorvane.app");

}  // namespace quorvane
