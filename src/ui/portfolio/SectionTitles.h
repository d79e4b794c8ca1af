#pragma once

// The PDF section titles a user can rename per export language: which titles a document
// offers, where each is stored (label overrides by scope, language and PDF text key), the
// text to edit, the title the PDF prints now, and the write of one title. Also the names
// and order of the export languages.

#include "store/StoreTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane {

class AppStore;

// The languages exports are offered in, in the order hosts pass them.
const QStringList& defaultExportLanguages();
// "English", "Français", "Deutsch", "Español", "Italiano"; any other code upper-cased.
QString exportLanguageDisplayName(const QString& code);
// Stable, by display name in plain code-point order.
void sortByExportLanguageDisplayName(QStringList& codes);
QStringList sortedByExportLanguageDisplayName(QStringList codes);

// One stored place of a title.
struct LabelTarget {
    QString scope;
    QString key;
    bool operator==(const LabelTarget&) const = default;
};

// One editable title: `id` keys the drafts and names the editor.
struct EditableTitleField {
    QString id;
    QString title;  // in the interface language
    QString titleKey;  // of `title`
    QList<LabelTarget> targets;
};

// The titles `section` offers now (CV: one per section that has entries).
QList<EditableTitleField> editableTitleFields(const AppStore& store, SaveSection section);
// The first stored value with at least one character, in the exact export language;
// blanks count as a value. "" when none.
QString storedTitle(const AppStore& store, const QList<LabelTarget>& targets);
// What the PDF prints for the first target now (overrides only while title editing is on).
QString effectiveTitle(const AppStore& store, const QList<LabelTarget>& targets);
// Writes `value` to every target in the current export language, all or none. False
// (the error shown by the store) when nothing was written.
bool writeTitle(AppStore& store, const QString& value, const QList<LabelTarget>& targets);

}  // namespace quorvane
