/*
 * Changes the interface language, theme, title editing and export options, and writes them to the
 * stored settings. Each setter first assigns the member with its change signal and then calls a
 * follow-up step that reads the member back, so the two must keep this order. Where printed titles
 * or pages are affected, that step also queues thumbnail refreshes for the text documents.
 */
#include "store/AppStorePrivate.h"
#include "store/Thumbnails.h"

#include "store/SettingsKeys.h"

namespace quorvane {

namespace {
// The default set to refresh; the project statement is added only for certain label scopes.
const QList<SaveSection> kLabelSections{SaveSection::cv, SaveSection::bio, SaveSection::statement};
}

QString AppStore::currentUILanguage() const
{
    // An empty choice counts as none and falls back to the system language.
    if (d->m_uiLanguage && !d->m_uiLanguage->isEmpty())
        return *d->m_uiLanguage;
    return systemUILanguage();
}

void AppStore::setUiLanguage(const std::optional<QString>& value)
{
    d->assign(d->m_uiLanguage, value, &AppStore::uiLanguageChanged);
    d->uiLanguageDidSet();  // also when the value did not change
}

void AppStore::Private::uiLanguageDidSet()
{
    if (m_uiLanguage)
        m_defaults.setString(settings_keys::uiLanguage, *m_uiLanguage);
    else
        m_defaults.remove(settings_keys::uiLanguage);
}

void AppStore::setThemeMode(ThemeMode value)
{
    d->assign(d->m_themeMode, value, &AppStore::themeModeChanged);
    d->themeModeDidSet();
}

void AppStore::Private::themeModeDidSet()
{
    m_defaults.setString(settings_keys::themeMode, toRaw(m_themeMode));
}

void AppStore::setIsEditTitlesEnabled(bool value)
{
    // Taken before the assignment overwrites it, since the follow-up step needs to see the change
    // from on to off.
    const bool old = d->m_isEditTitlesEnabled;
    d->assign(d->m_isEditTitlesEnabled, value, &AppStore::isEditTitlesEnabledChanged);
    d->isEditTitlesEnabledDidSet(old);
}

void AppStore::Private::isEditTitlesEnabledDidSet(bool oldValue)
{
    m_defaults.setBool(settings_keys::editTitlesEnabled.key, m_isEditTitlesEnabled);
    // Turning editing on, or storing false again, saves the setting but queues nothing.
    if (oldValue && !m_isEditTitlesEnabled) {
        for (SaveSection s : kLabelSections)
            m_thumbs->enqueueDocumentThumbnailRefresh(s, QStringLiteral("pdf_labels_changed"));
    }
}

void AppStore::setExportOptions(const ExportOptions& value)
{
    const ExportOptions old = d->m_exportOptions;
    d->assign(d->m_exportOptions, value, &AppStore::exportOptionsChanged);
    d->exportOptionsDidSet(old);
}

void AppStore::Private::exportOptionsDidSet(const ExportOptions& oldValue)
{
    // Saved before the early return, so a change to a page switch alone is stored without
    // refreshing thumbnails.
    persistExportOptions(m_exportOptions);
    QString reason;
    // When locale and format change together, the locale gives the reason and each section is
    // queued once.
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
    // An absent or unknown scope keeps all three sections, "cv" narrows them to one, and
    // "portfolio" makes four.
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
        d->m_thumbs->enqueueDocumentThumbnailRefresh(s, QStringLiteral("pdf_labels_changed"));
}

void AppStore::Private::persistExportOptions(const ExportOptions& o)
{
    m_defaults.setString(settings_keys::exportLocale, o.exportLocale);
    m_defaults.setString(settings_keys::exportFormat, o.format == PdfFormat::letter ? QStringLiteral("letter")
                                                                                      : QStringLiteral("a4"));
    for (const auto& [key, member] : settings_keys::exportSwitches)
        m_defaults.setBool(key, o.*member);
    for (const auto& [key, member] : settings_keys::exportTitleSwitches) {
        // Tests whether a choice exists, not its value: an explicit false is stored, while an
        // unset switch removes its key so that the two stay distinct.
        if (o.*member)
            m_defaults.setBool(key, *(o.*member));
        else
            m_defaults.remove(key);
    }
}

}  // namespace quorvane
