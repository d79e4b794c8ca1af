#pragma once

#include <QtGlobal>

#include <stdexcept>

namespace quorvane {

// A portfolio package that holds more artworks than a portfolio may; the import refuses
// it as a whole.
class ArtworkLimitError : public std::runtime_error {
public:
    ArtworkLimitError(qint64 maximum, qint64 actual)
        : std::runtime_error("ArtworkLimitError.artworkLimitExceeded"), maximum(maximum), actual(actual)
    {
    }

    qint64 maximum;
    qint64 actual;
};

}  // namespace quorvane
