#include "store/AppStore.h"
#include "store/Thumbnails.h"

#include "store/SettingsKeys.h"

namespace quorvane {

namespace {
const QList<SaveSection> kLabelSections{SaveSection::cv, SaveSection::bio, SaveSection::statement};
}

QString AppStore::currentUILanguage() const
{
    if (m_uiLanguage && !m_uiLanguage->isEmpty())
        return *m_uiLanguage;
    return systemUILanguage();
}

void AppStore::setUiLanguage(const std::optional<QString>& value)
{
    assign(m_uiLanguage, value, &AppStore::uiLanguageChanged);
    uiLanguageDidSet();  // also when the value did not change
}

void AppStore::uiLanguageDidSet()
{
    if (m_uiLanguage)
        userDefaults.setString(settings_keys::uiLanguage, *m_uiLanguage);
    else
        userDefaults.remove(settings_keys::uiLanguage);
}

void AppStore::setThemeMode(ThemeMode value)
{
    assign(m_themeMode, value, &AppStore::themeModeChanged);
    themeModeDidSet();
}

void AppStore::themeModeDidSet()
{
    userDefaults.setString(settings_keys::themeMode, toRaw(m_themeMode));
}

void AppStore::setIsEditTitlesEnabled(bool value)
{
    const bool old = m_isEditTitlesEnabled;
    assign(m_isEditTitlesEnabled, value, &AppStore::isEditTitlesEnabledChanged);
    isEditTitlesEnabledDidSet(old);
}

void AppStore::isEditTitlesEnabledDidSet(bool oldValue)
{
    userDefaults.setBool(settings_keys::editTitlesEnabled.key, m_isEditTitlesEnabled);
    if (oldValue && !m_isEditTitlesEnabled) {
        for (SaveSection s : kLabelSections)
            m_thumbs->enqueueDocumentThumbnailRefresh(s, QStringLiteral("pdf_labels_changed"));
    }
}

void AppStore::setExportOptions(const ExportOptions& value)
{
    const ExportOptions old = m_exportOptions;
    assign(m_exportOptions, value, &AppStore::exportOptionsChanged);
    exportOptionsDidSet(old);
}

void AppStore::exportOptionsDidSet(const ExportOptions& oldValue)
{
    persistExportOptions(m_exportOptions);
    QString reason;
    if (m_exportOptions.exportLocale != oldValue.exportLocale)
        reason = QStringLiteral("export_locale_changed");
    else if (m_exportOptions.format != oldValue.format)
        reason = QStringLiteral("export_format_changed");
    else
        return;
    for (SaveSection s : kLabelSections)
        m_thumbs->enqueueDocumentThumbnailRefresh(s, reason);
}

void AppStore::refreshThumbnailsForLabelScope(const std::optional<QString>& scope)
{
    QList<SaveSection> sections = kLabelSections;
    if (scope == QStringLiteral("cv"))
        sections = {SaveSection::cv};
    else if (scope == QStringLiteral("bio"))
        sections = {SaveSection::bio};
    else if (scope == QStringLiteral("statement"))
        sections = {SaveSection::statement};
    // The project statement's own page prints these titles too.
    else if (scope == QStringLiteral("project_statement") || scope == QStringLiteral("portfolio"))
        sections.append(SaveSection::projectStatement);
    for (SaveSection s : sections)
        m_thumbs->enqueueDocumentThumbnailRefresh(s, QStringLiteral("pdf_labels_changed"));
}

void AppStore::persistExportOptions(const ExportOptions& o)
{
    userDefaults.setString(settings_keys::exportLocale, o.exportLocale);
    userDefaults.setString(settings_keys::exportFormat, o.format == PdfFormat::letter ? QStringLiteral("letter")
                                                                                      : QStringLiteral("a4"));
    for (const auto& [key, member] : settings_keys::exportSwitches)
        userDefaults.setBool(key, o.*member);
    for (const auto& [key, member] : settings_keys::exportTitleSwitches) {
        if (o.*member)
            userDefaults.setBool(key, *(o.*member));
        else
            userDefaults.remove(key);
    }
}

}  // namespace quorvane
