/*
 * Builds an import plan from the bytes of a web CV file. The envelope is read first, then the
 * details are walked through a fixed key table and the CV through the section table, with each
 * text going through the same normalize and finish pair. Bad values add issues and the walk goes
 * on, while a missing section or an entry that is not an object ends it with an exception. Issues
 * and preview rows are appended in the order of the walk.
 */
#include "webcv/WebCVImportPlanning.h"

#include "webcv/WebCVReader.h"
#include "webcv/WebCVSections.h"
#include "webcv/WebCVTextNormalization.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>

namespace quorvane {

namespace {

using Severity = WebCVImportIssue::Severity;

// Ties a key of the file to its length limit and its target. The member pointer lets one loop fill
// fields whose names differ from the key, as with "currentCountry" and country.
struct DetailKey {
    const char* key;
    int limit;
    QString ArtistDetails::*field;
};

// Recognised detail keys in ascending order, with their length limits.
const DetailKey kDetailKeys[] = {
    {"address", 500, &ArtistDetails::address},
    {"artistName", 160, &ArtistDetails::artistName},
    {"birthCountry", 120, &ArtistDetails::birthCountry},
    {"birthPlace", 120, &ArtistDetails::birthPlace},
    {"birthYear", 4, &ArtistDetails::birthYear},
    {"currentCity", 120, &ArtistDetails::currentCity},
    {"currentCountry", 120, &ArtistDetails::country},
    {"email", 200, &ArtistDetails::email},
    {"firstName", 120, &ArtistDetails::firstName},
    {"lastName", 120, &ArtistDetails::lastName},
    {"nameDisplayMode", 500, &ArtistDetails::nameDisplayMode},
    {"phone", 80, &ArtistDetails::phone},
    {"website", 500, &ArtistDetails::website},
    {"zipcode", 40, &ArtistDetails::zipcode},
};

bool isDetailKey(const QString& key)
{
    return std::any_of(std::begin(kDetailKeys), std::end(kDetailKeys),
                       [&](const DetailKey& d) { return key == QLatin1String(d.key); });
}

// More than `limit` characters; counting stops there, as a text can be very long.
bool isLongerThan(const QString& text, int limit)
{
    // Every character takes at least one UTF-16 unit.
    if (text.size() <= limit)
        return false;
    // Counts what a reader sees as characters: "e" followed by a combining accent is two UTF-16
    // units but one step here.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count > limit)
            return true;
    }
    return false;
}

bool isValidBirthYear(const QString& text, int currentYear)
{
    // Four ASCII digits cannot overflow, so the toInt below needs no check of its own.
    if (text.size() != 4 || !isASCIIDigits(text))
        return false;
    const int year = text.toInt();
    // With a current year of 2024 the range is 1850 to 2024. The max keeps 1850 acceptable when
    // the current year passed in is earlier than that.
    return year >= 1850 && year <= std::max(currentYear, 1850);
}

bool isNameDisplayMode(const QString& text)
{
    return text == QLatin1String("legal") || text == QLatin1String("artist") || text == QLatin1String("both");
}

// Writes issues and preview rows straight into the plan it refers to, so the plan must outlive it.
// For one text, normalize comes first, then rules special to the field, then finish.
class PlanBuilder {
public:
    explicit PlanBuilder(WebCVImportPlan& plan)
        : m_plan(plan)
    {
    }

    void issue(WebCVImportGroup group, const QString& path, const char* code, Severity severity)
    {
        m_plan.issues.append({group, path, QString::fromLatin1(code), severity});
    }

    void unknownField(WebCVImportGroup group, const QString& path, const WebCVValue* value)
    {
        // A field that cannot be imported blocks its group only if something would be lost: null
        // or an empty object informs, while false or 0 blocks.
        issue(group, path, "unknownBusinessField", value->hasContent() ? Severity::blocking : Severity::information);
    }

    // Length, loss and stability checks shared by details and CV fields, split
    // around the rules that only some details have.
    QString normalize(WebCVImportGroup group, const QString& path, const QString& original, int limit, bool multiline)
    {
        // This measures the text as it stands in the file; finish measures the result again, so
        // one field can raise both length issues.
        if (isLongerThan(original, limit))
            issue(group, path, "textTooLong", Severity::blocking);
        const QString normalized = webCVPlainText(original, multiline);
        if (webCVIsLossy(original))
            issue(group, path, "lossyNormalization", Severity::blocking);
        return normalized;
    }

    void finish(WebCVImportGroup group, const QString& path, const QString& original, const QString& normalized,
                int limit, bool multiline)
    {
        if (isLongerThan(normalized, limit))
            issue(group, path, "normalizedTextTooLong", Severity::blocking);
        // Normalizing the proposed text a second time must change nothing. For the website this
        // tests the host that replaced the text, not the text normalize returned.
        if (webCVPlainText(normalized, multiline) != normalized)
            issue(group, path, "unstableNormalization", Severity::blocking);
        // The row is added even when the field has a blocking issue, so the preview still shows
        // both texts.
        m_plan.fields.append({group, path, original, normalized});
        if (original != normalized)
            issue(group, path, "normalizationPreview", Severity::information);
    }

private:
    WebCVImportPlan& m_plan;
};

QString newIdentifier(QSet<QString>& used)
{
    QString id;
    do {
        // The set holds the identifiers given out during one plan, and a repeat is drawn again.
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    } while (used.contains(id));
    used.insert(id);
    return id;
}

}  // namespace

WebCVImportPlan makeWebCVImportPlan(const QByteArray& data, const ArtistDetails& currentDetails,
                                    const CVData& currentCV, int currentYear)
{
    WebCVEnvelope envelope = readWebCVEnvelope(data);

    WebCVImportPlan plan;
    plan.currentDetails = currentDetails;
    plan.currentCV = currentCV;
    // The reader's issues come first in the list; everything below appends after them.
    plan.issues = std::move(envelope.issues);
    PlanBuilder builder(plan);

    const WebCVValue& details = envelope.details;
    for (const std::size_t i : details.sortedMembers()) {
        const QString& key = details.keys[i];
        if (!isDetailKey(key))
            builder.unknownField(WebCVImportGroup::identity, QStringLiteral("details.") + key, &details.children[i]);
    }

    ArtistDetails proposed;
    for (const DetailKey& detail : kDetailKeys) {
        const QString key = QString::fromLatin1(detail.key);
        const QString path = QStringLiteral("details.") + key;
        const WebCVValue* value = details.member(key);
        const bool multiline = key == QLatin1String("address");

        // Only the zipcode falls back to the current value when its key is absent. Other absent
        // keys go on below with an empty text, or "legal" for the display mode, and do not keep
        // what the project has.
        if (key == QLatin1String("zipcode") && !value) {
            proposed.zipcode = currentDetails.zipcode;
            plan.fields.append({WebCVImportGroup::identity, path, std::nullopt, currentDetails.zipcode});
            builder.issue(WebCVImportGroup::identity, path, "existingZipcodePreserved", Severity::information);
            continue;
        }
        // JSON null is not a string either, so it blocks the group, unlike an absent key. No
        // preview row is added for such a value.
        if (value && !value->isString()) {
            builder.issue(WebCVImportGroup::identity, path, "expectedString", Severity::blocking);
            proposed.*detail.field = QString();
            continue;
        }
        QString original;
        if (value)
            original = value->string;
        else if (key == QLatin1String("nameDisplayMode"))
            original = QStringLiteral("legal");

        QString normalized = builder.normalize(WebCVImportGroup::identity, path, original, detail.limit, multiline);
        if (key == QLatin1String("website")) {
            // Must look at the text before the next step cuts it down to the host, as the lost
            // part could not be seen afterwards.
            if (webCVWebsiteWouldLoseContent(normalized))
                builder.issue(WebCVImportGroup::identity, path, "websiteWouldLoseContent", Severity::blocking);
            normalized = webCVWebsiteHost(normalized);
        } else if (key == QLatin1String("birthYear")) {
            // An empty year passes, since the birth year may be left out.
            if (!normalized.isEmpty() && !isValidBirthYear(normalized, currentYear))
                builder.issue(WebCVImportGroup::identity, path, "invalidBirthYear", Severity::blocking);
        } else if (key == QLatin1String("nameDisplayMode")) {
            // The default above covers an absent key only; a text that is present must itself come
            // out as one of the three modes.
            if (!isNameDisplayMode(normalized))
                builder.issue(WebCVImportGroup::identity, path, "invalidNameDisplayMode", Severity::blocking);
        }
        builder.finish(WebCVImportGroup::identity, path, original, normalized, detail.limit, multiline);
        proposed.*detail.field = normalized;
    }
    plan.proposedDetails = proposed;

    const WebCVValue& cv = envelope.cv;
    const auto& sections = webCVSections();
    for (const std::size_t i : cv.sortedMembers()) {
        const QString& key = cv.keys[i];
        const bool isSection = std::any_of(sections.begin(), sections.end(),
                                           [&](const WebCVSection& s) { return s.fileKey == key; });
        if (!isSection)
            builder.unknownField(WebCVImportGroup::cv, QStringLiteral("cv.") + key, &cv.children[i]);
    }

    // Shared by all sections, so no two entries of the proposed CV get the same identifier.
    QSet<QString> identifiers;
    CVData proposedCV;
    for (const WebCVSection& section : sections) {
        // Each configured section must be there as an array, if only an empty one; otherwise no
        // plan is made at all.
        const WebCVValue* list = cv.member(section.fileKey);
        if (!list || !list->isArray())
            throw WebCVImportError::invalidEnvelope(QStringLiteral("cv.") + section.fileKey);

        QList<CVEntry> entries;
        for (std::size_t i = 0; i < list->children.size(); ++i) {
            const WebCVValue& element = list->children[i];
            // The index counts from 0, so the first entry's path ends in "[0]".
            const QString entryPath = QStringLiteral("cv.%1[%2]").arg(section.fileKey).arg(i);
            if (!element.isObject())
                throw WebCVImportError::invalidEnvelope(entryPath);

            for (const std::size_t k : element.sortedMembers()) {
                const QString& key = element.keys[k];
                // An "id" in the file is passed over without an issue here; the single
                // "nativeIDsGenerated" issue at the end speaks for all entries.
                if (key != QLatin1String("id") && !section.fieldIDs.contains(key))
                    builder.unknownField(WebCVImportGroup::cv, entryPath + QLatin1Char('.') + key, &element.children[k]);
            }

            CVEntry entry;
            entry.insert(QStringLiteral("id"), newIdentifier(identifiers));
            for (const QString& field : section.fieldIDs) {
                const QString path = entryPath + QLatin1Char('.') + field;
                const WebCVFieldLimit limit = webCVFieldLimit(field);
                const WebCVValue* value = element.member(field);
                // An absent field becomes an empty text below, but a present null or number blocks
                // the CV. The field is still inserted, so the entry has a value for each
                // configured field.
                if (value && !value->isString()) {
                    builder.issue(WebCVImportGroup::cv, path, "expectedString", Severity::blocking);
                    entry.insert(field, QString());
                    continue;
                }
                const QString original = value ? value->string : QString();
                const QString normalized =
                    builder.normalize(WebCVImportGroup::cv, path, original, limit.maximumLength, limit.multiline);
                builder.finish(WebCVImportGroup::cv, path, original, normalized, limit.maximumLength, limit.multiline);
                entry.insert(field, normalized);
            }
            entries.append(entry);
        }
        // The member pointer of the section names the list to fill, so the order of the section
        // table does not matter for where entries land.
        proposedCV.*section.member = entries;
    }
    builder.issue(WebCVImportGroup::cv, QStringLiteral("cv.id"), "nativeIDsGenerated", Severity::information);
    plan.proposedCV = proposedCV;
    return plan;
}

}  // namespace quorvane
