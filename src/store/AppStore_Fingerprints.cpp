/*
 * Condenses what one save section would store into a single 64-bit number. One hasher takes the
 * section's name first, then the texts, lists and times its case of the switch picks from the
 * snapshot and, for the details, from the project as well; finalize turns that into the result. A
 * value that a section's write stores but its case leaves out would not affect the number, so a
 * new stored field has to be fed here too.
 */
#include "store/AppStore.h"
#include "store/SaveScheduler.h"

#include "platform/SeededHasher.h"

namespace quorvane {

namespace {

// An absent time feeds -1 instead of being skipped, so each time takes its place in the input
// whether set or not.
void feedTime(SeededHasher& h, const std::optional<Instant>& t)
{
    h.combine(t ? t->secondsSince1970() : -1.0);
}

}  // namespace

// Besides the section's content and times, the fingerprint also covers what the section's
// write stores and what may change without a new time stamp (a title of an empty text, the
// project's name), so that such an edit is never skipped as unchanged.
qint64 SaveScheduler::sectionFingerprint(SaveSection section, const StudioSnapshot& s, const Project& p)
{
    SeededHasher h;
    // The name goes in first so that two sections with equal content, such as the same text as
    // biography and statement, still give the hasher different input.
    h.combine(QStringView(toRaw(section)));
    switch (section) {
    case SaveSection::artworks:
        hashPreviewArtworkInput(s.artworks.unit, s.artworks.layoutMode, s.artworks.images, h);
        hashPreviewDocumentInput(s, h);
        feedTime(h, s.artworksCreatedAt);
        feedTime(h, s.artworksUpdatedAt);
        break;
    case SaveSection::bio:
        h.combine(QStringView(s.biography));
        feedTime(h, s.biographyCreatedAt);
        feedTime(h, s.biographyUpdatedAt);
        h.combine(QStringView(s.biographyTitle));
        break;
    case SaveSection::statement:
        h.combine(QStringView(s.statement));
        feedTime(h, s.statementCreatedAt);
        feedTime(h, s.statementUpdatedAt);
        h.combine(QStringView(s.statementTitle));
        break;
    case SaveSection::cv:
        // Inside the loop, section hides the parameter: it is a pointer to a member of CVData, and
        // s.cv.*section picks that entry list.
        for (const auto section : CVData::sections())
            hashEntryList(s.cv.*section, h);
        feedTime(h, s.cvCreatedAt);
        feedTime(h, s.cvUpdatedAt);
        h.combine(QStringView(s.cvTitle));
        break;
    case SaveSection::details: {
        const ArtistDetails& d = s.details;
        for (const QString* f : {&d.firstName, &d.lastName, &d.artistName, &d.nameDisplayMode, &d.address, &d.zipcode,
                                 &d.currentCity, &d.country, &d.website, &d.email, &d.phone, &d.birthYear,
                                 &d.birthPlace, &d.birthCountry})
            h.combine(QStringView(*f));
        h.combine(QStringView(p.projectTitle));
        // The artworks case covers this unit as well, so changing it alters the input of both
        // sections.
        h.combine(QStringView(toRaw(s.artworks.unit)));
        h.combine(QStringView(toRaw(p.unit)));
        h.combine(QStringView(toRaw(p.orientation)));
        feedTime(h, s.detailsCreatedAt);
        feedTime(h, s.detailsUpdatedAt);
        // The project row written with the details.
        h.combine(QStringView(p.projectName)).combine(QStringView(p.projectYear)).combine(QStringView(p.locale));
        h.combine(QStringView(toRaw(p.kind)));
        h.combine(p.catalogueKind ? QStringView(toRaw(*p.catalogueKind)) : QStringView());
        h.combine(p.currency ? QStringView(*p.currency) : QStringView());
        break;
    }
    case SaveSection::projectStatement:
        h.combine(QStringView(s.projectStatement));
        feedTime(h, s.projectStatementCreatedAt);
        feedTime(h, s.projectStatementUpdatedAt);
        h.combine(QStringView(s.projectStatementTitle));
        break;
    }
    return h.finalize();
}

}  // namespace quorvane
