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

    // Greedy word wrap measured in `font`; line feeds start new lines, blank lines vanish.
    static QStringList wrapLines(const QString& text, double maxWidth, const PdfFont& font, PdfTextEngine& engine);
    // The same, the first emitted line measured against its own width; it is empty when
    // the first word fits only a whole line.
    static QStringList wrapLines(const QString& text, double firstLineWidth, double otherLinesWidth,
                                 const PdfFont& font, PdfTextEngine& engine);
    // Lines of one representation entry: gallery, address, website, e-mail and phone,
    // each wrapped on lines of its own.
    static QStringList representationLines(const CVEntry& entry, double width, const PdfFont& font,
                                           PdfTextEngine& engine);
    // The contact lines of the standalone CV, in order, empty ones left out.
    static QStringList contactLines(const ArtistDetails& details);
};

}  // namespace quorvane
