#pragma once

// Feeding render inputs to a per-run seeded hasher. Texts carry their length (so
// neighbours cannot run together), lists their count, Booleans one byte.

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "model/Project.h"
#include "platform/SeededHasher.h"

#include <QString>

#include <optional>

namespace quorvane {

class RenderKeyHasher {
public:
    RenderKeyHasher& text(QStringView value);
    RenderKeyHasher& flag(bool value);
    RenderKeyHasher& optionalFlag(const std::optional<bool>& value);
    RenderKeyHasher& integer(qint64 value);
    RenderKeyHasher& real(double value);

    // The fourteen texts in field order.
    RenderKeyHasher& details(const ArtistDetails& details);
    // One CV section: entry count, then each entry's field identifiers in ascending
    // order, each followed by its text.
    RenderKeyHasher& cvSection(const QList<CVEntry>& entries);
    // The twelve sections in field order.
    RenderKeyHasher& cv(const CVData& cv);
    // Unit, layout, count, then every field of every artwork in list order.
    RenderKeyHasher& artworks(UnitSystem unit, ArtworkLayoutMode layout, const QList<Artwork>& artworks);
    // Documents by ascending id, then links by document, position and id.
    RenderKeyHasher& documents(const StudioSnapshot& snapshot);

    // prefix + the signed decimal of the finished hash.
    QString key(const QString& prefix) const;

private:
    SeededHasher m_hasher;
};

// "a4" / "letter" and "web" / "print", the words fed to keys.
QString paperWord(PdfFormat format);
QString qualityWord(ExportImageQuality quality);

}  // namespace quorvane
