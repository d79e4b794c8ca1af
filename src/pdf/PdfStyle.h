#pragma once

#include "model/ExportOptions.h"

#include <QSizeF>

namespace quorvane {

// Page metrics of every render; drawers read these fields and derive other sizes from them.
struct PDFStyle {
    double margin = 60;
    double sectionTitleSize = 14;
    double bodySize = 10;
    double lineHeight = 14;

    static PDFStyle standard() { return {}; }

    bool operator==(const PDFStyle&) const = default;
};

// Portrait page size of a paper format, in points.
inline QSizeF pageSizeFor(PdfFormat format)
{
    return format == PdfFormat::letter ? QSizeF(612, 792) : QSizeF(595.28, 841.89);
}

}  // namespace quorvane
