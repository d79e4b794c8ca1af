/*
 * Builds the keys for finished renders by feeding their inputs to one hasher and putting a prefix
 * before the result. Each feeder returns the object so that calls can be chained, and the order of
 * the calls matters to the hash.
 */
#include "store/RenderKeyHasher.h"

#include "store/StoreEditing.h"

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

RenderKeyHasher& RenderKeyHasher::optionalFlag(const std::optional<bool>& value)
{
    // Presence goes in first, which keeps absent (false), false (true, false) and true (true,
    // true) apart.
    m_hasher.combine(value.has_value());
    if (value)
        m_hasher.combine(*value);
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
    hashEntryList(entries, m_hasher);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::cv(const CVData& c)
{
    for (const auto section : CVData::sections())
        cvSection(c.*section);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::artworks(UnitSystem unit, ArtworkLayoutMode layout, const QList<Artwork>& list)
{
    hashPreviewArtworkInput(unit, layout, list, m_hasher);
    return *this;
}

RenderKeyHasher& RenderKeyHasher::documents(const StudioSnapshot& snapshot)
{
    hashPreviewDocumentInput(snapshot, m_hasher);
    return *this;
}

QString RenderKeyHasher::key(const QString& prefix) const
{
    // The prefix stays readable because RenderService drops cached renders by how their keys
    // start.
    return prefix + QString::number(qint64(m_hasher.finalize()));
}

QString paperWord(PdfFormat format)
{
    // Every format other than letter yields "a4", so a further format would need its own word to
    // get separate keys.
    return format == PdfFormat::letter ? QStringLiteral("letter") : QStringLiteral("a4");
}

QString qualityWord(ExportImageQuality quality)
{
    return quality == ExportImageQuality::printQuality ? QStringLiteral("print") : QStringLiteral("web");
}

}  // namespace quorvane
