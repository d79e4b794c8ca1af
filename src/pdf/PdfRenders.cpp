/*
 * Turns portfolio, CV, biography and statement content into finished PDF bytes together with the
 * warnings raised on the way. Each entry point picks the page size from the format and hands a
 * drawing function to one shared helper, which runs it on a canvas and gathers the result. The
 * portfolio with a table of contents is the exception: its renderer produces the bytes itself, and
 * only the last warning step is shared.
 */
#include "pdf/PdfRenders.h"

#include "pdf/TextPages.h"

namespace quorvane {

namespace {

// Characters drawn as boxes are named after the renderer's own warnings.
void warnOfCharactersWithoutFont(const QString& characters, PdfRenderResult& result)
{
    if (characters.isEmpty())
        return;
    result.warnings.append(PdfWarning::charactersWithoutFont);
    result.charactersWithoutFont = characters;
}

// One document drawn by `draw` on a canvas of the page size.
template <class Fn>
PdfRenderResult renderDocument(QSizeF pageSize, Fn&& draw)
{
    PdfRenderResult result;
    QString characters;
    result.data = PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        draw(context, result.warnings);
        // Read after drawing, when the engine has met all the text, and still inside the callback,
        // where the canvas is at hand.
        characters = context.textEngine().missingCharacters();
    });
    warnOfCharactersWithoutFont(characters, result);
    return result;
}

}  // namespace

PdfRenderResult renderPortfolioPdf(const PortfolioPdfRenderer& renderer, bool includeOuterPages,
                                   const PortfolioContent& content)
{
    const QSizeF pageSize = pageSizeFor(content.options.format);
    // The table of contents needs the outer pages too; without them the option has no effect and
    // the plain path below runs.
    if (includeOuterPages && content.options.includeTableOfContents) {
        PdfRenderResult result;
        QString characters;
        result.data = renderer.drawPortfolioWithTableOfContents(content, pageSize, result.warnings, characters);
        warnOfCharactersWithoutFont(characters, result);
        return result;
    }
    // drawPortfolio requires both, but nothing here reads them afterwards. They start afresh on
    // each call, with pages counted from 1.
    QList<PortfolioPdfRenderer::TableOfContentsEntry> entries;
    int pageCounter = 1;
    return renderDocument(pageSize, [&](PdfCanvas& context, QList<PdfWarning>& warnings) {
        renderer.drawPortfolio(context, includeOuterPages, content, pageSize, entries, pageCounter, warnings);
    });
}

PdfRenderResult renderCvPdf(const CvPdfRenderer& renderer, PdfFormat format, const ArtistDetails& details,
                            const CVData& cv)
{
    const QSizeF pageSize = pageSizeFor(format);
    return renderDocument(pageSize, [&](PdfCanvas& context, QList<PdfWarning>& warnings) {
        // The final argument asks for the contact block, as this CV stands on its own.
        renderer.drawCvDocument(context, pageSize.width(), pageSize.height(), details, cv, warnings, true);
    });
}

PdfRenderResult renderBiographyPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& biography)
{
    const QSizeF pageSize = pageSizeFor(format);
    // The drawer gets no warning list, so characters without a font are the only thing this result
    // can warn of.
    return renderDocument(pageSize, [&](PdfCanvas& context, QList<PdfWarning>&) {
        drawBiographyPage(context, style, labels, biography, pageSize);
    });
}

PdfRenderResult renderStatementPdf(const PDFStyle& style, const PdfStrings& labels, PdfFormat format,
                                   const QString& titleKey, const QString& statement)
{
    const QSizeF pageSize = pageSizeFor(format);
    return renderDocument(pageSize, [&](PdfCanvas& context, QList<PdfWarning>&) {
        drawStatementPage(context, style, labels, titleKey, statement, pageSize);
    });
}

}  // namespace quorvane
