/*
 * Ties each section's key in the "cv" object to its entries' field identifiers and to the CVData
 * list they belong in, as one constant table that callers can loop over.
 */
#include "webcv/WebCVSections.h"

namespace quorvane {

const QList<WebCVSection>& webCVSections()
{
    // The lambda runs once, on the first call, and C++ makes that initialization thread-safe;
    // later calls return a reference to the same list.
    static const QList<WebCVSection> sections = [] {
        // Keeps the order given, which is the configured field order: "year" is at index 0 for
        // "soloExhibitions" but at index 3 for "press".
        const auto fields = [](std::initializer_list<const char*> ids) {
            QStringList list;
            for (const char* id : ids)
                list.append(QString::fromLatin1(id));
            return list;
        };
        // Aggregate rows follow the member order of WebCVSection. All the member pointers have one
        // type, so a key paired with the wrong list still compiles; for "press", data.*member is
        // data.press.
        return QList<WebCVSection>{
            {QStringLiteral("soloExhibitions"), fields({"year", "title", "venue", "place", "country"}), &CVData::soloExhibitions},
            {QStringLiteral("groupExhibitions"), fields({"year", "title", "venue", "place", "country"}), &CVData::groupExhibitions},
            {QStringLiteral("artFairs"), fields({"year", "fair", "gallery", "place", "country"}), &CVData::artFairs},
            {QStringLiteral("commissions"), fields({"year", "type", "title", "materials", "location"}), &CVData::commissions},
            {QStringLiteral("residencies"), fields({"period", "name", "institution", "place", "country"}), &CVData::residencies},
            {QStringLiteral("education"), fields({"year", "majorDegree", "institution", "place", "country"}), &CVData::education},
            {QStringLiteral("workExperiences"),
             fields({"yearsEmployed", "positionTitle", "placeOfWork", "city", "state", "roleResponsibilities"}),
             &CVData::workExperiences},
            {QStringLiteral("collections"), fields({"collectionName", "place", "country"}), &CVData::collections},
            {QStringLiteral("grantsAwards"), fields({"year", "name", "institution", "place", "country"}), &CVData::grantsAwards},
            {QStringLiteral("press"), fields({"author", "title", "outlet", "year", "url"}), &CVData::press},
            {QStringLiteral("bibliography"), fields({"author", "bookTitle", "publisher", "year"}), &CVData::bibliography},
            {QStringLiteral("representationEntries"), fields({"galleryName", "address", "website", "email", "phone"}),
             &CVData::representationEntries},
        };
    }();
    return sections;
}

}  // namespace quorvane
