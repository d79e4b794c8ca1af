/*
 * Draws a portfolio onto a PdfCanvas and works out the page numbers for its table of contents.
 * drawPages holds the one page sequence: cover, optional table of contents, text sections, CV,
 * artworks and contact page, where each section drawn is entered under the running page counter.
 * The table of contents stands before the pages it lists, so drawPortfolioWithTableOfContents
 * first runs the sequence on a layout-only canvas to learn the entries, then draws with them.
 * insertTableOfContents reaches the same order by copying the pages of a finished document.
 */
#include "pdf/PortfolioPdfRenderer.h"

#include "model/SnapshotSections.h"
#include "pdf/CvPdfRenderer.h"
#include "pdf/TextPages.h"
#include "pdf/canvas/PdfReader.h"

#include <algorithm>

namespace quorvane {

namespace {

// Whitespace alone counts as no text, so such a section gets neither a page nor an entry.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

void PortfolioPdfRenderer::drawPortfolio(PdfCanvas& context, bool includeOuterPages, const PortfolioContent& content,
                                         QSizeF pageSize, QList<TableOfContentsEntry>& entries, int& pageCounter,
                                         QList<PdfWarning>& warnings) const
{
    drawPages(context, includeOuterPages, content, pageSize, entries, pageCounter, warnings, nullptr);
}

QByteArray PortfolioPdfRenderer::drawPortfolioWithTableOfContents(const PortfolioContent& content, QSizeF pageSize,
                                                                  QList<PdfWarning>& warnings,
                                                                  QString& charactersWithoutFont) const
{
    // Layout pass: only the entries are kept.
    QList<TableOfContentsEntry> contents;
    {
        PdfCanvas layout(pageSize, PdfCanvas::Mode::layoutOnly);
        // A copy takes this pass's warnings, because the real drawing collects them again and they
        // would otherwise be reported twice.
        QList<PdfWarning> ignored = warnings;
        int counter = 1;
        drawPortfolio(layout, true, content, pageSize, contents, counter, ignored);
    }
    // One real drawing with a given table of contents. It collects the entries anew as the pages
    // come out, so that they can be compared with the ones just printed.
    auto draw = [&](const QList<TableOfContentsEntry>& toc, QList<TableOfContentsEntry>& entries,
                    QList<PdfWarning>& drawnWarnings) {
        int counter = 1;
        return PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
            drawPages(context, true, content, pageSize, entries, counter, drawnWarnings, &toc);
            // Assigned, not appended: after a second drawing only that drawing's characters are
            // reported.
            charactersWithoutFont = context.textEngine().missingCharacters();
        });
    };
    QList<TableOfContentsEntry> drawn;
    // Each drawing starts from the caller's warnings, so a repeated one does not carry along those
    // of the attempt it replaces.
    QList<PdfWarning> drawnWarnings = warnings;
    QByteArray data = draw(contents, drawn, drawnWarnings);
    // Entries compare by title and number. With three one-page artworks from page 4 on, the layout
    // pass enters the contact page as 7; if one picture gives no page, the drawing enters it as 6
    // and the lists differ.
    if (drawn != contents) {
        // A picture whose header read well did not decode and got no page: the numbers
        // after it moved. Drawn again with the entries as they came out (no header check
        // is involved any more, so they hold).
        contents = drawn;
        drawn.clear();
        drawnWarnings = warnings;
        data = draw(contents, drawn, drawnWarnings);
    }
    warnings = drawnWarnings;
    return data;
}

// `contents` has no effect without outer pages. Every entry must be appended before the counter
// moves past its section, since it names the section's first page. On return the counter holds the
// contact page's number, or the next free number without outer pages.
void PortfolioPdfRenderer::drawPages(PdfCanvas& context, bool includeOuterPages, const PortfolioContent& content,
                                     QSizeF pageSize, QList<TableOfContentsEntry>& entries, int& pageCounter,
                                     QList<PdfWarning>& warnings, const QList<TableOfContentsEntry>* contents) const
{
    const ArtistDetails& details = content.details;
    const ExportOptions& options = content.options;
    if (includeOuterPages) {
        drawCoverPage(context, pageSize, details, content.coverTitle);
        if (contents) {
            drawTableOfContentsPage(context, *contents, pageSize);
            // Each later page shows its page counter, drawn over everything else on it.
            const int firstIndex = context.pageCount();
            // Copied because pageCounter moves on while the finisher is still in use. On a fresh
            // canvas the cover and the table of contents make firstIndex 2, so with a counter
            // starting at 1 the page at index 2 shows 1 and the one at index 3 shows 2.
            const int firstNumber = pageCounter;
            context.setPageFinisher([this, pageSize, firstIndex, firstNumber](PdfCanvas& page, int index) {
                // The cover and the table of contents lie below firstIndex and stay without a
                // number.
                if (index >= firstIndex)
                    drawPageNumber(index - firstIndex + firstNumber, page, pageSize);
            });
        }
    }

    // One text section from a page of its own; returns the number of pages it took.
    auto textPages = [&](const QString& title, bool showTitle, const QString& text) {
        context.beginPage();
        // The cursor is a height above the bottom edge, so it starts one margin below the top and
        // shrinks as text is set.
        double cursor = pageSize.height() - style.margin;
        if (showTitle && !title.isEmpty()) {
            cursor = drawTitleLines(title, context, PdfFont::bold(style.sectionTitleSize), style.margin, cursor,
                                    pageSize.width() - 2 * style.margin);
            cursor -= 1.8 * style.sectionTitleSize;
        }
        // The 1 is the page begun above; drawParagraphRows contributes the further pages the text
        // runs on to.
        return 1 + drawParagraphRows(text, context, PdfFont::regular(style.bodySize), style.margin, cursor,
                                     pageSize.width() - 2 * style.margin, style.lineHeight, style.margin,
                                     pageSize.height());
    };

    for (const PortfolioContent::TextPage& page : content.textPages) {
        const SnapshotSectionDescriptor& section = describe(page.section);
        // A skipped section leaves the counter alone, so the sections after it move up without a
        // gap in the numbers.
        if (!(options.*section.includeFlag) || isBlank(page.text))
            continue;
        const QString title = labels.text(QString::fromLatin1(section.portfolioTitleKey));
        // The title is listed even when showsPortfolioTitle() keeps it off the page itself.
        entries.append({title, pageCounter});
        pageCounter += textPages(title, section.showsPortfolioTitle(options), page.text);
    }

    if (options.includeCV && cvHasEntries(content.cv)) {
        // Drawn on this canvas like the CV on its own: a page copied through a PDF
        // reader loses the widths of some glyphs (the apostrophes).
        QList<PdfWarning> cvWarnings;
        const int firstPage = context.pageCount();
        CvPdfRenderer{style, labels}.drawCvDocument(context, pageSize.width(), pageSize.height(), details, content.cv,
                                                   cvWarnings, false);
        // The CV's warnings were gathered in a list of their own so that one the caller already
        // holds is not added again.
        for (PdfWarning w : cvWarnings) {
            if (!warnings.contains(w))
                warnings.append(w);
        }
        const int count = context.pageCount() - firstPage;
        // Without this check a CV that began no page would be listed under the number of the
        // section after it.
        if (count > 0)
            entries.append({labels.text(QStringLiteral("pdf.toc.cv")), pageCounter});
        pageCounter += count;
    }

    // Drawn before its entry is made, because only the drawing tells whether any picture gave a
    // page. The counter has not moved yet, so the entry still gets the first artwork page.
    const int artworkPages = drawArtworkPages(context, pageSize, content.artworks);
    if (artworkPages > 0) {
        entries.append({labels.text(QStringLiteral("pdf.toc.artworks")), pageCounter});
        pageCounter += artworkPages;
    }

    if (includeOuterPages) {
        // The contact page comes last, so the counter need not move past it.
        entries.append({labels.text(QStringLiteral("pdf.toc.contact")), pageCounter});
        drawContactPage(context, details, pageSize);
    }
}

// Expects a document drawn with its outer pages: the first page is taken as the cover and gets no
// number.
QByteArray PortfolioPdfRenderer::insertTableOfContents(const QByteArray& data,
                                                       const QList<TableOfContentsEntry>& entries,
                                                       QSizeF pageSize) const
{
    PdfReader firstPass(data);
    if (!firstPass.isOpen() || firstPass.pageCount() == 0)
        return data;
    const int n = firstPass.pageCount();
    return PdfCanvas::render(pageSize, [&](PdfCanvas& context) {
        context.beginPage();
        context.drawPdfPage(firstPass, 0);
        // A cover alone has nothing to list, so it is copied without a table of contents.
        if (n == 1)
            return;
        drawTableOfContentsPage(context, entries, pageSize);
        // Source page i gets number i, which agrees with a page counter that started at 1 after
        // the cover; the inserted table of contents is not counted. A document of five pages gets
        // the numbers 1 to 4.
        for (int i = 1; i < n; ++i) {
            context.beginPage();
            context.drawPdfPage(firstPass, i);
            drawPageNumber(i, context, pageSize);
        }
    });
}

void PortfolioPdfRenderer::drawCoverPage(PdfCanvas& context, QSizeF pageSize, const ArtistDetails& details,
                                         const std::optional<QString>& coverTitle) const
{
    context.beginPage();
    PdfTextEngine& engine = context.textEngine();
    const PdfFont nameFont = PdfFont::regular(style.sectionTitleSize);
    const PdfFont titleFont = PdfFont::regular(style.bodySize - 1);
    const PdfFont addressFont = PdfFont::regular(style.bodySize - 2);

    QString name = details.displayName();
    if (name.isEmpty())
        name = labels.text(QStringLiteral("pdf.cover.artist_name_fallback"));
    // A cover title of nothing but spaces counts as none and gives way to the label.
    QString title = coverTitle ? coverTitle->trimmed() : QString();
    if (title.isEmpty())
        title = labels.text(QStringLiteral("pdf.cover.portfolio_title"));

    // Name and title share one column, left-to-right lines its left edge and right-to-left
    // ones its right edge; a text wider than the page's text width wraps, the name's lines
    // growing upward and the title's downward.
    const double textWidth = pageSize.width() - 2 * style.margin;
    const WrappedText nameLines = engine.wrap(name, nameFont, textWidth, textWidth);
    const WrappedText titleLines = engine.wrap(title, titleFont, textWidth, textWidth);
    // The width comes from the wrapped lines, so the column is only as wide as its longest line
    // and not the whole text width.
    const auto widest = [&](const WrappedText& text, const PdfFont& font) {
        double w = 0;
        for (const TextLine& line : text.textLines())
            w = std::max(w, engine.width(line, font));
        return w;
    };
    const double nameWidth = widest(nameLines, nameFont);
    const double titleWidth = widest(titleLines, titleFont);
    const CoverLayout layout = coverLayout(pageSize, nameWidth, titleWidth, style);
    const double columnWidth = std::max(nameWidth, titleWidth);
    const double nameStep = engine.lineHeight(nameFont);
    const qsizetype nameCount = nameLines.lines.size();
    // nameY belongs to the last line: three lines with a step of 17 stand at nameY + 34, nameY +
    // 17 and nameY.
    for (qsizetype i = 0; i < nameCount; ++i)
        context.drawParagraphLine(nameLines.line(i), layout.x, columnWidth,
                                  layout.nameY + (nameCount - 1 - i) * nameStep, nameFont);
    const double titleStep = engine.lineHeight(titleFont);
    for (qsizetype i = 0; i < titleLines.lines.size(); ++i)
        context.drawParagraphLine(titleLines.line(i), layout.x, columnWidth, layout.titleY - i * titleStep,
                                  titleFont);

    // The address keeps the line breaks typed into it: each of its lines takes a step, and
    // one wider than the page wraps into more, each centred.
    QList<TextLine> address;
    for (const QString& line : visualLines(details.postalAddressLines())) {
        const WrappedText wrapped = engine.wrap(line, addressFont, textWidth, textWidth);
        // A blank line takes its step too.
        if (wrapped.lines.isEmpty())
            address.append(TextLine{QString(), wrapped.direction});
        address.append(wrapped.textLines());
    }
    // One cursor is needed for each line after wrapping, so this has to wait until the whole
    // address is wrapped.
    const QList<double> cursors = coverAddressCursors(int(address.size()), addressFont.size, style);
    for (qsizetype i = 0; i < address.size(); ++i) {
        // Each line gets a column of just its own width, so left-to-right and right-to-left lines
        // are centred alike: 200 points on a page 595.28 wide start at 197.64.
        const double width = engine.width(address.at(i), addressFont);
        context.drawParagraphLine(address.at(i), (pageSize.width() - width) * 0.5, width, cursors.at(i), addressFont);
    }
}

void PortfolioPdfRenderer::drawContactPage(PdfCanvas& context, const ArtistDetails& details, QSizeF pageSize) const
{
    context.beginPage();
    PdfTextEngine& engine = context.textEngine();
    const PdfFont nameFont = PdfFont::bold(style.sectionTitleSize);
    const PdfFont addressFont = PdfFont::regular(style.bodySize - 1);
    const double width = pageSize.width() - 2 * style.margin;

    QString name = details.displayName();
    if (name.isEmpty())
        name = labels.text(QStringLiteral("pdf.cover.artist_name_fallback"));
    struct Row {
        QString text;
        PdfFont font;
    };
    QList<Row> rows{{name, nameFont}};
    for (const QString& line : details.postalLines())
        rows.append({line, addressFont});
    // All heights are measured first, because contactRowTops places the rows from the whole list.
    // The width must be the one used for drawing below, or a row could wrap into more lines than
    // its height allows for.
    QList<double> heights;
    for (const Row& row : rows)
        heights.append(engine.blockHeight(row.text, row.font, width));
    const QList<double> tops = contactRowTops(heights, engine.lineHeight(addressFont), pageSize, style);
    for (qsizetype i = 0; i < rows.size(); ++i)
        context.drawTextBlock(rows.at(i).text, QRectF(style.margin, tops.at(i), width, heights.at(i)),
                              rows.at(i).font, TextAlign::center);
}

void PortfolioPdfRenderer::drawTableOfContentsPage(PdfCanvas& context, const QList<TableOfContentsEntry>& entries,
                                                   QSizeF pageSize) const
{
    context.beginPage();
    PdfTextEngine& engine = context.textEngine();
    const PdfFont headingFont = PdfFont::semibold(style.sectionTitleSize);
    const PdfFont entryFont = PdfFont::regular(style.bodySize);
    double y = drawTitleLines(labels.text(QStringLiteral("pdf.toc.title")), context, headingFont, style.margin,
                              pageSize.height() - style.margin, pageSize.width() - 2 * style.margin);
    // Without entries the page keeps its heading alone.
    if (entries.isEmpty())
        return;
    y -= 2.2 * style.sectionTitleSize;
    const double right = pageSize.width() - style.margin;
    const double step = 1.55 * style.lineHeight;
    const double entryLineHeight = engine.lineHeight(entryFont);
    for (const TableOfContentsEntry& entry : entries) {
        const QString number = QString::number(entry.pageNumber);
        const double numberX = right - engine.width(number, entryFont);
        // A title too long for its row wraps short of the page number, which stands
        // beside its last line; a right-to-left title ends next to it, with no leader.
        const double titleColumn = numberX - 10 - style.margin;
        // On a page 595.28 wide with margins of 60, a number 11 points wide starts at 524.28 and
        // leaves the title 454.28, 10 points short of the number.
        const WrappedText title = engine.wrap(entry.title, entryFont, titleColumn, titleColumn);
        // An empty title still yields one empty line, so that lines.last() below has an element
        // and the number gets its row.
        const QList<TextLine> lines = title.lines.isEmpty() ? QList<TextLine>{TextLine{}} : title.textLines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            context.drawParagraphLine(lines.at(i), style.margin, titleColumn, y, entryFont);
            // y moves only between the lines of a title, so it ends on the last one, where the
            // number and the leader go.
            if (i + 1 < lines.size())
                y -= entryLineHeight;
        }
        const double titleWidth = engine.width(lines.last(), entryFont);
        context.drawTextLine(number, numberX, y, entryFont);
        const double x1 = style.margin + titleWidth + 10;
        const double x2 = numberX - 10;
        // A last line that nearly fills its column leaves no room between the two gaps of 10
        // points, and the leader is dropped.
        if (title.direction == TextDirection::leftToRight && x2 > x1) {
            // y counts up from the bottom edge while strokeLine counts down from the top, hence
            // the flip; the last term lifts the leader almost half a line above y.
            const double leaderY = pageSize.height() - y - 0.46 * entryLineHeight;
            context.strokeLine({x1, leaderY}, {x2, leaderY}, PdfColor::black(0.42), 0.8, {1, 3}, 0);
        }
        y -= step;
    }
}

void PortfolioPdfRenderer::drawPageNumber(int number, PdfCanvas& context, QSizeF pageSize) const
{
    // The floor of 9 holds up to a body size of 12: the standard 10 would give 7 and prints at 9.
    const PdfFont font = PdfFont::regular(std::max(style.bodySize - 3, 9.0));
    const QString text = QString::number(number);
    PdfTextEngine& engine = context.textEngine();
    const double width = engine.width(text, font);
    // The text's own width is taken off the right margin, so numbers of one and of several digits
    // end at the same edge.
    context.drawText(text, pageSize.width() - style.margin - width,
                     pageSize.height() - 0.45 * style.margin - engine.lineHeight(font), font);
}

}  // namespace quorvane
