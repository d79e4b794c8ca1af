#pragma once

// Record checks of the package reader (members of QuorvaneTransferService) and the
// character counting they share.

#include "transfer/QuorvaneTransferService.h"

#include <QString>

namespace quorvane {

// Counts user-perceived characters (grapheme clusters), stopping early past `maximum`.
bool hasAtMostCharacters(const QString& text, qsizetype maximum);
bool hasCharactersBetween(const QString& text, qsizetype minimum, qsizetype maximum);

}  // namespace quorvane
