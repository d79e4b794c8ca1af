#pragma once

// The fields of an artwork row as its edits are stamped and written: each stored column but
// the row's place (which a project keeps for itself), and its image.

#include <QString>
#include <QStringList>

namespace quorvane {

struct Artwork;

QStringList artworkFieldNames();
// The fields whose values differ between the two.
QStringList differingArtworkFields(const Artwork& a, const Artwork& b);
// The fields an image sets: its file and type, and what is measured of it.
QStringList artworkImageFieldNames();
// Puts `fields` of `from` into `into`.
void takeArtworkFields(const Artwork& from, Artwork& into, const QStringList& fields);

// The image's field: its file and its type.
inline const QString kArtworkImageField = QStringLiteral("image");

}  // namespace quorvane
