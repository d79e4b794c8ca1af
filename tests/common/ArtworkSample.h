#pragma once

#include "model/Artwork.h"

namespace quorvane::test {

// An artwork whose every drawn field is set, for the tests that pin a stored or signed text.
inline Artwork filledArtwork()
{
    Artwork full;
    full.id = QStringLiteral("a-1");
    full.title = QStringLiteral("Tide");
    full.medium = QStringLiteral("Oil");
    full.year = QStringLiteral("2021");
    full.artworkWidth = QStringLiteral("40");
    full.artworkHeight = QStringLiteral("30.5");
    full.artworkDepth = QStringLiteral("2");
    full.artworkText = QStringLiteral("Line\nTwo");
    full.imagePath = QStringLiteral("sqlite-media://a-1");
    full.mimeType = QStringLiteral("image/png");
    full.imageByteSize = 1200;
    full.originalByteSize = 3400;
    full.width = 800;
    full.height = 600;
    full.aspect = 1.25;
    full.sizeWarning = QStringLiteral("big");
    full.priceCents = 150000;
    return full;
}

}  // namespace quorvane::test
