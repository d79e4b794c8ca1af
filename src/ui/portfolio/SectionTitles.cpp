/*
 * Ties editable titles to the label overrides kept by the store: editableTitleFields turns a
 * section into fields that carry their storage targets, and storedTitle, effectiveTitle and
 * writeTitle take those targets to read the raw text, resolve the printed text or write a new one.
 * All three use the store's current export language, so the same targets reach other stored values
 * once that language changes.
 */
#include "ui/portfolio/SectionTitles.h"

#include "model/SnapshotSections.h"
#include "pdf/PdfStrings.h"
#include "storage/SnapshotRepository.h"
#include "store/AppStore.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/Kit.h"

#include <algorithm>

namespace quorvane {

const QStringList& defaultExportLanguages()
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"),
                                   QStringLiteral("it"), QStringLiteral("es")};
    return codes;
}

QString exportLanguageDisplayName(const QString& code)
{
    // Matching ignores case, so "FR" and "fr" both give the French name, while an unlisted "pt"
    // falls through to "PT".
    const QString lower = code.toLower();
    if (lower == QLatin1String("en"))
        return QStringLiteral("English");
    if (lower == QLatin1String("fr"))
        return QStringLiteral("Fran\u00E7ais");
    if (lower == QLatin1String("de"))
        return QStringLiteral("Deutsch");
    if (lower == QLatin1String("es"))
        return QStringLiteral("Espa\u00F1ol");
    if (lower == QLatin1String("it"))
        return QStringLiteral("Italiano");
    return code.toUpper();
}

void sortByExportLanguageDisplayName(QStringList& codes)
{
    // The default list fr, en, de, it, es comes out as de, en, es, fr, it, because the names
    // compared are Deutsch, English, Español, Français and Italiano.
    std::stable_sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        // Plain code-point order of the canonically composed names, no locale.
        return exportLanguageDisplayName(a).normalized(QString::NormalizationForm_C).toUcs4()
               < exportLanguageDisplayName(b).normalized(QString::NormalizationForm_C).toUcs4();
    });
}

QStringList sortedByExportLanguageDisplayName(QStringList codes)
{
    sortByExportLanguageDisplayName(codes);
    return codes;
}

QList<EditableTitleField> editableTitleFields(const AppStore& store, SaveSection section)
{
    const auto field = [&](const QString& id, const QString& titleKey, QList<LabelTarget> targets) {
        return EditableTitleField{id, uiText(store, titleKey), titleKey, std::move(targets)};
    };
    if (section == SaveSection::cv) {
        QList<EditableTitleField> fields;
        for (CVSectionKey key : allCases<CVSectionKey>()) {
            // A CV section without a PDF title key or without entries offers no field, so an empty
            // CV gives an empty list.
            const std::optional<QString> pdfKey = pdfTitleKey(key);
            if (!pdfKey || store.cvEntries(key).isEmpty())
                continue;
            fields.append(field(QStringLiteral("cv.") + toRaw(key), cvSectionTitleKey(key),
                                {{QStringLiteral("cv"), *pdfKey}}));
        }
        return fields;
    }
    const SnapshotSectionDescriptor& d = describe(section);
    if (!d.portfolioTitleKey)
        return {};
    // One field with two places, the section's own document first and the portfolio second. The
    // order matters: storedTitle prefers the first and effectiveTitle resolves the first alone.
    const QString scope = toRaw(section);
    return {field(scope + QStringLiteral(".title"), QString::fromLatin1(d.titleKey),
                  {{scope, QString::fromLatin1(d.pdfTitleKey)},
                   {QStringLiteral("portfolio"), QString::fromLatin1(d.portfolioTitleKey)}})};
}

QString storedTitle(const AppStore& store, const QList<LabelTarget>& targets)
{
    const QString locale = store.exportOptions().exportLocale;
    for (const LabelTarget& target : targets) {
        // An override that exists but is empty is passed over, so with "" in the first place and
        // "Works" in the second the result is "Works".
        const std::optional<QString> value = store.labelOverride(target.scope, locale, target.key);
        if (value && !value->isEmpty())
            return *value;
    }
    return QString();
}

QString effectiveTitle(const AppStore& store, const QList<LabelTarget>& targets)
{
    if (targets.isEmpty())
        return QString();
    const LabelTarget& first = targets.first();
    const QString locale = store.exportOptions().exportLocale;
    const PdfStrings strings{locale, first.scope, store.effectiveLabelOverrides(first.scope, locale)};
    return strings.text(first.key);
}

bool writeTitle(AppStore& store, const QString& value, const QList<LabelTarget>& targets)
{
    // Gathered into a single store call; one call per target could leave the document renamed and
    // the portfolio not.
    QList<std::pair<QString, QString>> places;
    for (const LabelTarget& target : targets)
        places.append({target.scope, target.key});
    return store.writeSectionTitle(places, store.exportOptions().exportLocale, value);
}

}  // namespace quorvane
