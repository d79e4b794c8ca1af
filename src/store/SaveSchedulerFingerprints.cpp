#include "store/AppStore.h"
#include "store/SaveScheduler.h"

#include "model/SnapshotSections.h"
#include "platform/SeededHasher.h"

namespace quorvane {

namespace {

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
    h.combine(QStringView(toRaw(section)));
    const SnapshotSectionDescriptor& d = describe(section);
    if (section == SaveSection::artworks) {
        hashPreviewArtworkInput(s.artworks.unit, s.artworks.layoutMode, s.artworks.images, h);
        hashPreviewDocumentInput(s, h);
    } else if (section == SaveSection::details) {
        const ArtistDetails& details = s.details;
        for (const QString* f : {&details.firstName, &details.lastName, &details.artistName, &details.nameDisplayMode,
                                 &details.address, &details.zipcode, &details.currentCity, &details.country,
                                 &details.website, &details.email, &details.phone, &details.birthYear,
                                 &details.birthPlace, &details.birthCountry})
            h.combine(QStringView(*f));
        h.combine(QStringView(p.projectTitle));
        h.combine(QStringView(toRaw(s.artworks.unit)));
        h.combine(QStringView(toRaw(p.unit)));
        h.combine(QStringView(toRaw(p.orientation)));
    } else if (d.text) {
        h.combine(QStringView(s.*d.text));
    } else {
        for (const auto cvSection : CVData::sections())
            hashEntryList(s.cv.*cvSection, h);
    }
    feedTime(h, s.*d.createdAt);
    feedTime(h, s.*d.updatedAt);
    if (d.title)
        h.combine(QStringView(s.*d.title));
    if (section == SaveSection::details) {
        // The project row written with the details.
        h.combine(QStringView(p.projectName)).combine(QStringView(p.projectYear)).combine(QStringView(p.locale));
        h.combine(QStringView(toRaw(p.kind)));
        h.combine(p.catalogueKind ? QStringView(toRaw(*p.catalogueKind)) : QStringView());
        h.combine(p.currency ? QStringView(*p.currency) : QStringView());
    }
    return h.finalize();
}

void SaveScheduler::recordSavedFingerprint(SaveSection section, const StudioSnapshot& snapshot, const Project& project)
{
    lastSavedSectionFingerprints.insert(section, sectionFingerprint(section, snapshot, project));
}

}  // namespace quorvane
