#pragma once

#include "model/ArtistDetails.h"
#include "model/ExportOptions.h"
#include "pdf/PdfStrings.h"
#include "pdf/PdfStyle.h"
#include "pdf/canvas/PdfCanvas.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane {

// Draws the artist's CV: name, birth and residence lines, the dated sections, press,
// bibliography, the representation grid and, for the CV on its own, the contact block.
// New pages are begun whenever a block does not fit; nothing is ever cut.
class CvPdfRenderer {
public:
    PDFStyle style;
    PdfStrings labels;

    // Begins its own first page on `context`, whose pages are pageWidth x pageHeight.
    // Appends cvLongerThanTwoPages when the CV runs to three pages or more.
    void drawCvDocument(PdfCanvas& context, double pageWidth, double pageHeight, const ArtistDetails& details,
                        const CVData& cv, QList<PdfWarning>& warnings, bool includeContactBlock) const;

    // The contact lines of the standalone CV, in order, empty ones left out.
    static QStringList contactLines(const ArtistDetails& details);
};

}  // namespace quorvane
