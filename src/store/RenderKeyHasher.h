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

    // The fourteen texts in field order.
    RenderKeyHasher& details(const ArtistDetails& details);
    // The twelve CV sections in field order.
    RenderKeyHasher& cv(const CVData& cv);
    // The store's fingerprint feeders (one CV section, the artworks, the documents and
    // their links), so render keys and section fingerprints read them the same way.
    RenderKeyHasher& cvSection(const QList<CVEntry>& entries);
    RenderKeyHasher& artworks(UnitSystem unit, ArtworkLayoutMode layout, const QList<Artwork>& artworks);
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
