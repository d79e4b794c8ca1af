#pragma once

#include <QtGlobal>

namespace quorvane {

// How much the library holds across the live projects.
struct LibraryKPIOverview {
    qint64 cvCount = 0;
    qint64 bioCount = 0;
    qint64 statementCount = 0;
    qint64 artworksCount = 0;

    bool operator==(const LibraryKPIOverview&) const = default;
};

}  // namespace quorvane
