#include "store/AppStore.h"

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
    const QString key = QStringLiteral("quorvane.uiLanguage");
    if (m_uiLanguage)
        userDefaults.setString(key, *m_uiLanguage);
    else
        userDefaults.remove(key);
}

void AppStore::setThemeMode(ThemeMode value)
{
    assign(m_themeMode, value, &AppStore::themeModeChanged);
    themeModeDidSet();
}

void AppStore::themeModeDidSet()
{
    userDefaults.setString(QStringLiteral("quorvane.themeMode"), toRaw(m_themeMode));
}

void AppStore::setIsEditTitlesEnabled(bool value)
{
    const bool old = m_isEditTitlesEnabled;
    assign(m_isEditTitlesEnabled, value, &AppStore::isEditTitlesEnabledChanged);
    isEditTitlesEnabledDidSet(old);
}

void AppStore::isEditTitlesEnabledDidSet(bool oldValue)
{
    userDefaults.setBool(QStringLiteral("quorvane.editTitlesEnabled"), m_isEditTitlesEnabled);
    if (oldValue && !m_isEditTitlesEnabled) {
        for (SaveSection s : kLabelSections)
            enqueueDocumentThumbnailRefresh(s, QStringLiteral("pdf_labels_changed"));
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
        enqueueDocumentThumbnailRefresh(s, reason);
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
        enqueueDocumentThumbnailRefresh(s, QStringLiteral("pdf_labels_changed"));
}

void AppStore::persistExportOptions(const ExportOptions& o)
{
    userDefaults.setString(exportLocaleDefaultsKey, o.exportLocale);
    userDefaults.setString(exportFormatDefaultsKey, o.format == PdfFormat::letter ? QStringLiteral("letter")
                                                                                   : QStringLiteral("a4"));
    userDefaults.setBool(exportIncludeCVDefaultsKey, o.includeCV);
    userDefaults.setBool(exportIncludeBiographyDefaultsKey, o.includeBiography);
    userDefaults.setBool(exportIncludeStatementDefaultsKey, o.includeStatement);
    userDefaults.setBool(exportIncludeProjectStatementDefaultsKey, o.includeProjectStatement);
    userDefaults.setBool(exportIncludeTableOfContentsDefaultsKey, o.includeTableOfContents);
    const std::pair<const QString*, const std::optional<bool>*> titles[] = {
        {&exportShowBiographyTitleDefaultsKey, &o.showBiographyTitle},
        {&exportShowStatementTitleDefaultsKey, &o.showStatementTitle},
        {&exportShowProjectStatementTitleDefaultsKey, &o.showProjectStatementTitle},
    };
    for (const auto& [key, flag] : titles) {
        if (*flag)
            userDefaults.setBool(*key, **flag);
        else
            userDefaults.remove(*key);
    }
}

}  // namespace quorvane
