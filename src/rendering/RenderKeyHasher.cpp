/*
 * Feeds the inputs of a render into one running hash and returns it as decimal text behind a
 * prefix. The small methods each pass a value to the shared hasher, and the larger ones walk whole
 * records through them; each returns the object, so calls can be chained. Values carry no field
 * names, so their place in the sequence tells them apart. Adding a field or changing the order
 * therefore changes what is hashed for the same data.
 */
#include "rendering/RenderKeyHasher.h"

#include <algorithm>

namespace quorvane {

RenderKeyHasher& RenderKeyHasher::text(QStringView value)
{
    m_hasher.combine(value);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::flag(bool value)
{
    m_hasher.combine(value);
    return *this;
}

// Presence goes in before the value: unset feeds false alone, while a set false feeds true, then
// false. The two thus stay distinct.
RenderKeyHasher& RenderKeyHasher::optionalFlag(const std::optional<bool>& value)
{
    m_hasher.combine(value.has_value());
    if (value)
        m_hasher.combine(*value);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::integer(qint64 value)
{
    // qint64 and std::int64_t can be different types of equal width, so the cast settles which one
    // reaches combine.
    m_hasher.combine(std::int64_t(value));
    return *this;
}

RenderKeyHasher& RenderKeyHasher::real(double value)
{
    m_hasher.combine(value);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::details(const ArtistDetails& d)
{
    for (const QString* s : {&d.firstName, &d.lastName, &d.artistName, &d.nameDisplayMode, &d.address, &d.zipcode,
                             &d.currentCity, &d.country, &d.website, &d.email, &d.phone, &d.birthYear, &d.birthPlace,
                             &d.birthCountry})
        text(*s);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::cvSection(const QList<CVEntry>& entries)
{
    // The count goes first, so an empty section still feeds a 0 and keeps its place among the
    // sections.
    integer(entries.size());
    for (const CVEntry& entry : entries) {
        // QMap iterates its keys in ascending order.
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
            text(it.key());
            text(it.value());
        }
    }
    return *this;
}

RenderKeyHasher& RenderKeyHasher::cv(const CVData& c)
{
    for (const QList<CVEntry>* section :
         {&c.education, &c.soloExhibitions, &c.groupExhibitions, &c.artFairs, &c.commissions, &c.workExperiences,
          &c.collections, &c.grantsAwards, &c.residencies, &c.press, &c.bibliography, &c.representationEntries})
        cvSection(*section);
    return *this;
}

// Artworks are hashed in the order given, not sorted, so the list order counts as part of the
// input.
RenderKeyHasher& RenderKeyHasher::artworks(UnitSystem unit, ArtworkLayoutMode layout, const QList<Artwork>& list)
{
    text(toRaw(unit));
    text(toRaw(layout));
    integer(list.size());
    for (const Artwork& a : list) {
        text(a.id);
        text(a.title);
        text(a.medium);
        text(a.year);
        text(a.artworkWidth);
        text(a.artworkHeight);
        text(a.artworkDepth);
        text(a.artworkText);
        text(a.imagePath.value_or(QString()));
        text(a.mimeType);
        // Absent numbers are fed as -1, which keeps an absent size apart from a size of 0.
        integer(a.imageByteSize.value_or(-1));
        integer(a.originalByteSize.value_or(-1));
        integer(a.width.value_or(-1));
        integer(a.height.value_or(-1));
        real(a.aspect.value_or(-1.0));
        integer(a.sortIndex);
        text(a.status ? toRaw(*a.status) : QString());
        integer(a.priceCents.value_or(-1));
        text(a.priceCurrency.value_or(QString()));
        text(a.sizeWarning);
        flag(a.sizeWarningDismissed);
        flag(a.nearLimit);
    }
    return *this;
}

RenderKeyHasher& RenderKeyHasher::documents(const StudioSnapshot& snapshot)
{
    // Sorting a copy leaves the snapshot untouched and makes the result independent of the order
    // of documents with distinct ids.
    QList<Document> docs = snapshot.documents;
    std::stable_sort(docs.begin(), docs.end(), [](const Document& a, const Document& b) { return a.id < b.id; });
    integer(docs.size());
    for (const Document& d : docs) {
        text(d.id);
        text(d.projectId);
        text(toRaw(d.type));
        text(d.title);
        text(toRaw(d.orientation));
    }
    QList<DocumentArtworkLink> links = snapshot.documentArtworkLinks;
    std::stable_sort(links.begin(), links.end(), [](const DocumentArtworkLink& a, const DocumentArtworkLink& b) {
        // Orders by document, then position, then id: (d2, 0), (d1, 1), (d1, 0) becomes (d1, 0),
        // (d1, 1), (d2, 0).
        if (a.documentId != b.documentId)
            return a.documentId < b.documentId;
        if (a.position != b.position)
            return a.position < b.position;
        return a.id < b.id;
    });
    integer(links.size());
    for (const DocumentArtworkLink& l : links) {
        text(l.id);
        text(l.documentId);
        text(l.artworkId);
        integer(l.position);
    }
    return *this;
}

QString RenderKeyHasher::key(const QString& prefix) const
{
    // The hash is printed as a signed number, so a minus sign may follow the prefix.
    return prefix + QString::number(qint64(m_hasher.finalize()));
}

QString paperWord(PdfFormat format)
{
    // Every format other than letter yields "a4".
    return format == PdfFormat::letter ? QStringLiteral("letter") : QStringLiteral("a4");
}

QString qualityWord(ExportImageQuality quality)
{
    return quality == ExportImageQuality::printQuality ? QStringLiteral("print") : QStringLiteral("web");
}

}  // namespace quorvane
