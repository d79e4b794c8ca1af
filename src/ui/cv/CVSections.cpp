/*
 * Defines the CV's sections and turns their keys into the strings used elsewhere: translation
 * keys, PDF label keys, row and focus keys, and titles. Two tables carry it, kNames for the
 * spellings and buildAll() for the fields, and both are indexed by the numeric value of
 * CVSectionKey. The title functions at the end choose between an override, the PDF's wording and a
 * fallback. The small width and height functions hold the editor's size limits apart from its
 * widgets.
 */
#include "ui/cv/CVSections.h"

#include "model/LocalizedStrings.h"
#include "pdf/PdfStrings.h"
#include "storage/SnapshotRepository.h"
#include "store/AppStore.h"
#include "store/StoreTypes.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorvane {

namespace {

// The two spellings are stored because one does not follow from the other: workExperiences goes
// with work_experience, in the singular.
struct SectionName {
    CVSectionKey key;
    const char* raw;
    const char* snake;
};

// nameOf() uses the key's number as the index, so the rows must stand in the enum's order, counted
// from zero. A row out of place would give a section its neighbour's name, and fromRaw(), which
// searches by text, would not show it.
constexpr SectionName kNames[] = {
    {CVSectionKey::soloExhibitions, "soloExhibitions", "solo_exhibitions"},
    {CVSectionKey::groupExhibitions, "groupExhibitions", "group_exhibitions"},
    {CVSectionKey::artFairs, "artFairs", "art_fairs"},
    {CVSectionKey::commissions, "commissions", "commissions"},
    {CVSectionKey::residencies, "residencies", "residencies"},
    {CVSectionKey::education, "education", "education"},
    {CVSectionKey::workExperiences, "workExperiences", "work_experience"},
    {CVSectionKey::collections, "collections", "collections"},
    {CVSectionKey::grantsAwards, "grantsAwards", "grants_awards"},
    {CVSectionKey::press, "press", "press"},
    {CVSectionKey::bibliography, "bibliography", "bibliography"},
    {CVSectionKey::representation, "representation", "representation"},
};

const SectionName& nameOf(CVSectionKey key)
{
    return kNames[int(key)];
}

// The list must keep the enum's order too, because CVSectionConfig::of() indexes it. The order of
// the fields is the order of the wizard's steps, and the field ids are also the keys under which
// an entry holds its values, so renaming one cuts it off from stored text.
QList<CVSectionConfig> buildAll()
{
    using F = CVFieldConfig;
    // Shared by the sections that need no example of their own; education spells out place and
    // country to offer Paris and France.
    const F place{"place", "Place", ""};
    const F country{"country", "Country", ""};
    const F year{"year", "Year", "2024"};
    auto section = [](CVSectionKey key, const char* title, const char* empty, QList<F> fields) {
        return CVSectionConfig{key, QString::fromUtf8(title), QString::fromUtf8(empty), std::move(fields)};
    };
    return {
        section(CVSectionKey::soloExhibitions, "Selected solo exhibitions", "Add solo exhibition",
                {year, {"title", "Exhibition title", ""}, {"venue", "Gallery / museum", ""}, place, country}),
        section(CVSectionKey::groupExhibitions, "Selected group exhibitions", "Add group exhibition",
                {year, {"title", "Exhibition title", ""}, {"venue", "Gallery / museum", ""}, place, country}),
        section(CVSectionKey::artFairs, "Art fairs", "Add art fair",
                {year, {"fair", "Fair", ""}, {"gallery", "Represented by gallery", ""}, place, country}),
        section(CVSectionKey::commissions, "Commissions", "Add commission",
                {year,
                 {"type", "Type of commission", ""},
                 {"title", "Title", ""},
                 {"materials", "Material(s)", ""},
                 {"location", "Location", ""}}),
        section(CVSectionKey::residencies, "Residencies", "Add residency",
                {{"period", QString::fromUtf8("Year from \u2013 year to"), QString::fromUtf8("2022\u20132023")},
                 {"name", "Residency name", ""},
                 {"institution", "Institution / location", ""},
                 place,
                 country}),
        section(CVSectionKey::education, "Education", "Add education entry",
                {year,
                 {"majorDegree", "Major / degree", "MFA"},
                 {"institution", "Institution", "School"},
                 {"place", "Place", "Paris"},
                 {"country", "Country", "France"}}),
        section(CVSectionKey::workExperiences, "Work experience", "Add work experience",
                {{"yearsEmployed", "Years employed", ""},
                 {"positionTitle", "Position title", ""},
                 {"placeOfWork", "Place of work", ""},
                 {"city", "City", ""},
                 {"state", "State", ""},
                 {"roleResponsibilities", "Responsibilities & Achievements", ""}}),
        section(CVSectionKey::collections, "Selected collections", "Add collection",
                {{"collectionName", "Collection name", ""}, place, country}),
        section(CVSectionKey::grantsAwards, "Grants & awards", "Add grant or award",
                {year, {"name", "Award / grant name", ""}, {"institution", "Institution / museum", ""}, place,
                 country}),
        section(CVSectionKey::press, "Selected press", "Add press entry",
                {{"author", "Author(s)", ""},
                 {"title", "Title", ""},
                 {"outlet", "Outlet", ""},
                 year,
                 {"url", "URL", "https://"}}),
        section(CVSectionKey::bibliography, "Bibliography", "Add bibliography entry",
                {{"author", "Author", ""}, {"bookTitle", "Book title", ""}, {"publisher", "Publisher", ""}, year}),
        section(CVSectionKey::representation, "Representation", "Edit representation",
                {{"galleryName", "Gallery name", ""},
                 {"address", "Address", ""},
                 {"website", "Website", ""},
                 {"email", "Email", ""},
                 {"phone", "Phone", ""}}),
    };
}

}  // namespace

QString toRaw(CVSectionKey key)
{
    return QString::fromLatin1(nameOf(key).raw);
}

// Matches the raw spelling exactly, including case. The snake spelling solo_exhibitions, for
// example, gives no key.
template <>
std::optional<CVSectionKey> fromRaw<CVSectionKey>(const QString& raw)
{
    for (const SectionName& name : kNames) {
        if (raw == QLatin1String(name.raw))
            return name.key;
    }
    return std::nullopt;
}

template <>
QList<CVSectionKey> allCases<CVSectionKey>()
{
    QList<CVSectionKey> keys;
    for (const SectionName& name : kNames)
        keys.append(name.key);
    return keys;
}

// Gives pdf.cv.section.work_experience for workExperiences, and has a value for each row of the
// table.
std::optional<QString> pdfTitleKey(CVSectionKey key)
{
    return QStringLiteral("pdf.cv.section.") + QLatin1String(nameOf(key).snake);
}

QStringList CVSectionConfig::fieldIDs() const
{
    QStringList ids;
    for (const CVFieldConfig& field : fields)
        ids.append(field.id);
    return ids;
}

const QList<CVSectionConfig>& CVSectionConfig::all()
{
    static const QList<CVSectionConfig> configs = buildAll();  // thread-safe one-time initialisation
    return configs;
}

// The reference stays valid for the rest of the run, as it points into the static list.
const CVSectionConfig& CVSectionConfig::of(CVSectionKey key)
{
    return all().at(int(key));
}

QString cvSectionTitleKey(CVSectionKey key)
{
    return QStringLiteral("cvcfg.section.") + toRaw(key) + QStringLiteral(".title");
}

QString cvSectionEmptyKey(CVSectionKey key)
{
    return QStringLiteral("cvcfg.section.") + toRaw(key) + QStringLiteral(".empty");
}

QString cvFieldLabelKey(const QString& fieldID)
{
    return QStringLiteral("cvcfg.field.") + fieldID + QStringLiteral(".label");
}

QString cvFieldPlaceholderKey(const QString& fieldID)
{
    return QStringLiteral("cvcfg.field.") + fieldID + QStringLiteral(".placeholder");
}

// Identifies the form and not its contents: editing the third press entry gives edit-press-2
// whatever its values are, so two such payloads also hash alike.
QString CVWizardPayload::id() const
{
    if (kind == Kind::add)
        return QStringLiteral("add-") + toRaw(section);
    return QStringLiteral("edit-") + toRaw(section) + QLatin1Char('-') + QString::number(index);
}

size_t qHash(const CVWizardPayload& payload, size_t seed)
{
    return qHash(payload.id(), seed);
}

// Gives press|a1 for an entry with the id a1 and press|idx:2 for one without an id at index 2. The
// idx: prefix keeps that apart from an entry whose id is the text 2. An id of spaces counts as
// missing.
QString entryRowKey(CVSectionKey section, const CVEntry& entry, qint64 index)
{
    const QString id = entry.value(QStringLiteral("id")).trimmed();
    return toRaw(section) + QLatin1Char('|') + (id.isEmpty() ? QStringLiteral("idx:") + QString::number(index) : id);
}

QString inlineFocusKey(CVSectionKey section, qint64 index, const QString& fieldID)
{
    return toRaw(section) + QLatin1Char('-') + QString::number(index) + QLatin1Char('-') + fieldID;
}

// Uses bars where inlineFocusKey() uses hyphens, press|2|title against press-2-title, so a key of
// one kind never equals one of the other.
QString fieldHoverKey(CVSectionKey section, qint64 index, const QString& fieldID)
{
    return toRaw(section) + QLatin1Char('|') + QString::number(index) + QLatin1Char('|') + fieldID;
}

// A height of 700 gives 640, 500 gives 468, and anything up to 32 gives 0.
int importPanelMaxHeight(int height)
{
    return std::min(std::max(height - 32, 0), 640);
}

int emptyColumnWidthLimit(int width)
{
    return std::min(std::max(width - 48, 0), 820);
}

int introWidthLimit(int width)
{
    return std::min(std::max(width - 48, 0), 680);
}

QString normalizedIntroText(const QString& text)
{
    QString result = text;
    // The doubled backslash has to go first. Replacing the single form first would turn two
    // backslashes and an n into a stray backslash and a line break.
    result.replace(QStringLiteral("\\\\n"), QStringLiteral("\n"));
    result.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Runs of breaks, including those just produced, become one, so the intro has no blank lines.
    static const QRegularExpression runs(QStringLiteral("\n{2,}"));
    result.replace(runs, QStringLiteral("\n"));
    return result;
}

QString sectionHeaderTitle(const AppStore& store, CVSectionKey key)
{
    const QString interfaceTitle = localizedString(cvSectionTitleKey(key), store.currentUILanguage());
    const std::optional<QString> titleKey = pdfTitleKey(key);
    if (!titleKey)
        return interfaceTitle;
    const QString locale = store.exportOptions().exportLocale;
    const std::optional<QString> stored = store.labelOverride(QStringLiteral("cv"), locale, *titleKey);
    // Without an override the heading follows the interface language and not the export locale.
    // Only an empty text stops here; one made of spaces goes on, fails the blank test below and is
    // settled by PdfStrings.
    if (!stored || stored->isEmpty())
        return interfaceTitle;
    // The artist's own title reads here as it was typed; only the PDF trims it.
    if (store.isEditTitlesEnabled() && !isBlank(*stored))
        return *stored;
    PdfStrings strings;
    strings.locale = locale;
    strings.scope = QStringLiteral("cv");
    strings.overrides = store.effectiveLabelOverrides(QStringLiteral("cv"), locale);
    const QString text = strings.text(*titleKey);
    // Getting the key itself back is taken to mean that no text was found.
    if (text != *titleKey)
        return text;
    return interfaceTitle.isEmpty() ? *titleKey : interfaceTitle;
}

QString cvFieldLabel(const AppStore& store, const QString& fieldID)
{
    return localizedString(cvFieldLabelKey(fieldID), store.currentUILanguage());
}

// Only a count of exactly 1 takes the singular text; 0 uses the other form.
QString entriesSavedText(const AppStore& store, qint64 count)
{
    const QString key = count == 1 ? QStringLiteral("cv.entries_saved.one") : QStringLiteral("cv.entries_saved.other");
    return localizedFormat(key, store.currentUILanguage(), {QString::number(count)});
}

// Follows the export locale throughout, so unlike the section headings it does not fall back to
// the interface language. The title in the snapshot comes next, and the bare key last.
QString cvHeaderTitle(const AppStore& store)
{
    const QString key = QStringLiteral("pdf.cv.title");
    const QString locale = store.exportOptions().exportLocale;
    PdfStrings strings;
    strings.locale = locale;
    strings.scope = QStringLiteral("cv");
    strings.overrides = store.effectiveLabelOverrides(QStringLiteral("cv"), locale);
    const QString text = strings.text(key);
    if (text != key)
        return text;
    return store.snapshot().cvTitle.isEmpty() ? key : store.snapshot().cvTitle;
}

}  // namespace quorvane
