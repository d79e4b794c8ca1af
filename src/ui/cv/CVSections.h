#pragma once

// The CV editor's vocabulary: the twelve sections with their fields and text keys, the
// small values that address sections, entries and fields, and the pure rules of the
// editor's texts and sizes.

#include "model/ArtistDetails.h"
#include "model/RawValue.h"
#include "store/StoreEditing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

class AppStore;

QString toRaw(CVSectionKey key);
// Exact and case-sensitive: "Representation" or "representationEntries" give none.
template <>
std::optional<CVSectionKey> fromRaw<CVSectionKey>(const QString& raw);
template <>
QList<CVSectionKey> allCases<CVSectionKey>();

// "pdf.cv.section." + the section's snake-case name.
std::optional<QString> pdfTitleKey(CVSectionKey key);

struct CVFieldConfig {
    QString id;  // the key in an entry's map
    QString label;
    QString placeholder;
};

struct CVSectionConfig {
    CVSectionKey id = CVSectionKey::soloExhibitions;
    QString title;
    QString emptyLabel;
    QList<CVFieldConfig> fields;

    QStringList fieldIDs() const;

    // The twelve sections in the editor's order; built once, shared by every thread.
    static const QList<CVSectionConfig>& all();
    static const CVSectionConfig& of(CVSectionKey key);
};

// Interface text keys of the table.
QString cvSectionTitleKey(CVSectionKey key);
QString cvSectionEmptyKey(CVSectionKey key);
QString cvFieldLabelKey(const QString& fieldID);
QString cvFieldPlaceholderKey(const QString& fieldID);

// What the entry wizard works on. Two payloads are the same exactly when their ids are.
struct CVWizardPayload {
    enum class Kind { add, edit };
    Kind kind = Kind::add;
    CVSectionKey section = CVSectionKey::soloExhibitions;
    qint64 index = 0;  // edit
    CVEntry values;    // edit

    static CVWizardPayload add(CVSectionKey section) { return {Kind::add, section, 0, {}}; }
    static CVWizardPayload edit(CVSectionKey section, qint64 index, const CVEntry& values)
    {
        return {Kind::edit, section, index, values};
    }
    // "add-press", "edit-workExperiences-0".
    QString id() const;
    bool operator==(const CVWizardPayload& other) const { return id() == other.id(); }
};
size_t qHash(const CVWizardPayload& payload, size_t seed = 0);

struct InlineEditingTarget {
    CVSectionKey sectionID = CVSectionKey::soloExhibitions;
    qint64 index = 0;
    QString fieldID;
    bool operator==(const InlineEditingTarget&) const = default;
};

struct CVRowTarget {
    CVSectionKey sectionID = CVSectionKey::soloExhibitions;
    qint64 index = 0;
    bool operator==(const CVRowTarget&) const = default;
};

// Section raw value, "|", then the entry's trimmed "id", or "idx:" and the index.
QString entryRowKey(CVSectionKey section, const CVEntry& entry, qint64 index);
// Section raw value, "-", index, "-", field id.
QString inlineFocusKey(CVSectionKey section, qint64 index, const QString& fieldID);
// Section raw value, "|", index, "|", field id.
QString fieldHoverKey(CVSectionKey section, qint64 index, const QString& fieldID);

// The import panel's height limit in an overlay `height` high.
int importPanelMaxHeight(int height);
// The empty screen's column and introduction limits for an offered `width`.
int emptyColumnWidthLimit(int width);
int introWidthLimit(int width);
// "cv.intro" with escaped and repeated line breaks folded into single line breaks.
QString normalizedIntroText(const QString& text);

// The title of a section block or tile: the interface title, unless a PDF title is
// stored for the section in the export language, then the PDF title of that language.
QString sectionHeaderTitle(const AppStore& store, CVSectionKey key);
QString cvFieldLabel(const AppStore& store, const QString& fieldID);
// "1 entry saved", "3 entries saved".
QString entriesSavedText(const AppStore& store, qint64 count);
// The heading of the CV shown by the empty state.
QString cvHeaderTitle(const AppStore& store);

}  // namespace quorvane
