#pragma once

#include "model/Artwork.h"

#include <QString>

namespace quorvane {

// Word and character counts shown under text editors. Characters are user-perceived
// characters (grapheme clusters).
struct TextStats {
    qint64 words = 0;
    qint64 characters = 0;

    bool operator==(const TextStats&) const = default;
};

// Shared checks of texts and artworks; no state, no storage.
struct ArtworkValidationPolicy {
    // Counts of the text trimmed of white space and line breaks.
    TextStats textStats(const QString& text) const;
    // True when the artwork has an image path (even an empty one) and a title, year,
    // width and height that are not blank.
    bool isComplete(const Artwork& artwork) const;
    // Cleans a typed dimension: decimal comma to point, only number characters and the
    // first point kept. With `finalize`, a readable number is rounded to two decimals and
    // written in its shortest form ("12.5", "12"); an unreadable one is returned as cleaned.
    QString normalizedDecimalText(const QString& text, bool finalize) const;
};

}  // namespace quorvane
