#include "pdf/CvPdfRenderer.h"

#include "pdf/PdfLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace quorvane {

namespace {

// Between a year and the text beside it.
constexpr double kYearGap = 8;
constexpr double kWidestYearColumn = 120;

QString field(const CVEntry& entry, const QString& key)
{
    return entry.value(key).trimmed();
}

QString joinPresent(const QStringList& parts, const QString& separator)
{
    QStringList present;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(separator);
}

QStringList yearsOf(const QList<CVEntry>& entries, const QString& key)
{
    QStringList years;
    for (const CVEntry& entry : entries)
        years.append(field(entry, key));
    return years;
}

QStringList fields(const CVEntry& entry, const QStringList& keys)
{
    QStringList values;
    for (const QString& key : keys)
        values.append(field(entry, key));
    return values;
}

// The state of one CV drawing: cursor, page counter, fonts. Every drawer works on it.
class CvDrawing {
public:
    CvDrawing(const CvPdfRenderer& renderer, PdfCanvas& context, double width, double height, const CVData& cv)
        : r(renderer), s(renderer.style), ctx(context), engine(context.textEngine()), W(width), H(height), cv(cv),
          body(PdfFont::regular(s.bodySize)), name(PdfFont::semibold(s.bodySize)), italic(PdfFont::italic(s.bodySize)),
          heading(PdfFont::semibold(10.5))
    {
    }

    void run(const ArtistDetails& details, QList<PdfWarning>& warnings, bool includeContactBlock);

private:
    // Line breaks start new paragraphs, blank lines vanish; the first line is `firstWidth`
    // wide and empty when the first word fits only a whole line. The first paragraph reads
    // in `firstDirection` when one is given.
    QList<WrappedText> wrap(const QString& text, double firstWidth, double otherWidth, const PdfFont& font,
                            TextDirection firstDirection = TextDirection::automatic)
    {
        bool first = true;
        return wrapParagraphs(paragraphsOf(text), firstWidth, otherWidth,
                              [&](const QString& paragraph, double firstLine, double otherLines) {
                                  const TextDirection direction =
                                      std::exchange(first, false) ? firstDirection : TextDirection::automatic;
                                  return engine.wrap(paragraph, font, firstLine, otherLines, direction);
                              });
    }
    QList<WrappedText> wrap(const QString& text, double width, const PdfFont& font)
    {
        return wrap(text, width, width, font);
    }
    double contentWidth() const { return W - 2 * s.margin; }

    struct Cell {
        // A line of a text keeps its paragraph's direction, a right-to-left one ending at
        // the right edge of its column [x, x + width].
        TextLine line;
        double x = 0;
        PdfFont font;
        double width = 0;
    };
    using Row = QList<Cell>;
    static void appendRows(QList<Row>& rows, const QList<WrappedText>& paragraphs, double x, double width,
                           const PdfFont& font)
    {
        for (const WrappedText& paragraph : paragraphs) {
            for (const TextLine& line : paragraph.textLines())
                rows.append(Row{Cell{line, x, font, width}});
        }
    }

    // Page steps.
    void cvLineAt(const Cell& cell, double cursor)
    {
        ctx.drawParagraphLine(cell.line, cell.x, cell.width, cursor, cell.font);
        lowestLine = std::min(lowestLine, cursor);
    }
    void cvLine(const Cell& cell) { cvLineAt(cell, y); }
    void newPageOrTruncate()
    {
        ctx.beginPage();
        ++page;
        y = H - s.margin;
        lowestLine = std::numeric_limits<double>::infinity();
    }
    bool pageHasLines() const { return lowestLine != std::numeric_limits<double>::infinity(); }
    // A block that needs `lines` lines of room from the cursor starts on the next page when
    // it does not fit here. A block taller than a whole page starts on the page it meets
    // when nothing is on that page yet: a fresh one would leave this one empty. A heading
    // waiting above the block goes with it: a heading never ends a page.
    void keepTogether(int lines)
    {
        const double needed = s.margin + lines * s.lineHeight;
        const bool tallerThanPage = needed > H - s.margin;
        if (y < needed && (pageHasLines() || (!tallerThanPage && !pendingHeading))) {
            newPageOrTruncate();
            if (pendingHeading) {
                pendingHeading->y = y;
                y -= headingHeight(pendingHeading->title);
            }
        }
        placeHeading();
    }
    void ensureSpace(int lines) { keepTogether(lines + 1); }
    // Before each line of a block: a block that outgrows its page goes on at the top of
    // the next one. A block that got its room from `ensureSpace` never comes this low.
    void roomForLine()
    {
        if (y < s.margin + s.lineHeight && pageHasLines())
            newPageOrTruncate();
    }

    // Rows one line apart, the block kept on one page when it fits on one.
    void drawRows(const QList<Row>& rows)
    {
        ensureSpace(std::max<int>(int(rows.size()), 1));
        for (const Row& row : rows) {
            roomForLine();
            for (const Cell& cell : row)
                cvLine(cell);
            y -= s.lineHeight;
        }
    }
    // The lines of a year column beside the rows of its entry, one per row from the first;
    // a year wider than its column wraps within it, clear of the text beside it.
    void addYearLines(QList<Row>& rows, const QString& year, double textX)
    {
        const double columnWidth = textX - s.margin - kYearGap;
        const WrappedText lines = engine.wrap(year, body, columnWidth, columnWidth);
        while (rows.size() < lines.lines.size())
            rows.append(Row{});
        for (qsizetype i = 0; i < lines.lines.size(); ++i)
            rows[i].prepend(Cell{lines.line(i), s.margin, body, columnWidth});
    }
    // A section's year column holds its widest year whole ("2018–present"), from the
    // given width up to a limit that leaves the text its room; a longer year wraps.
    double yearColumn(const QList<CVEntry>& entries, const QString& key, double width)
    {
        double widest = 0;
        for (const CVEntry& entry : entries)
            widest = std::max(widest, engine.width(field(entry, key), body));
        return std::max(width, std::min(std::ceil(widest + kYearGap), kWidestYearColumn));
    }
    void linesBlock(const QList<WrappedText>& paragraphs, double x, double width, const PdfFont& font)
    {
        QList<Row> rows;
        appendRows(rows, paragraphs, x, width, font);
        drawRows(rows);
    }
    // Lines of one representation entry: gallery, address, website, e-mail and phone,
    // each wrapped on lines of its own.
    QList<Row> representationRows(const CVEntry& entry, double x, double width)
    {
        QList<Row> rows;
        for (const char* key : {"galleryName", "address"})
            appendRows(rows, wrap(field(entry, QString::fromLatin1(key)), width, body), x, width, body);
        for (const char* key : {"website", "email", "phone"})
            appendRows(rows, wrap(oneLineValue(entry.value(QString::fromLatin1(key))), width, body), x, width, body);
        return rows;
    }

    // Entry drawers.
    void drawCvParagraph(const QString& text, double x, const PdfFont& font);
    void drawDatedLine(const QString& year, const QString& text, double textX, const PdfFont& font);
    void drawDatedEntries(const QList<CVEntry>& entries, const QString& yearKey, const QStringList& fieldKeys,
                          double yearWidth);
    void drawExhibitionEntries(const QList<CVEntry>& entries, const QString& yearKey, const QString& titleKey,
                               const QStringList& fieldKeys, double yearWidth);
    void drawWorkEntry(const QString& years, const QString& headingText, const QString& role, double textX);

    // Sections. A section's heading is reserved at the cursor and drawn with the first
    // block under it, on the page that block starts on.
    void headingBlock(const char* key);
    double headingHeight(const WrappedText& title) const { return (title.lines.size() + 0.5) * s.lineHeight; }
    void placeHeading();
    void drawWorkExperience();
    void drawPress();
    void drawBibliography();
    void drawRepresentation();
    void drawContactBlock(const ArtistDetails& details);

    const CvPdfRenderer& r;
    const PDFStyle& s;
    PdfCanvas& ctx;
    PdfTextEngine& engine;
    const double W;
    const double H;
    const CVData& cv;
    const PdfFont body;
    const PdfFont name;
    const PdfFont italic;
    const PdfFont heading;
    double y = 0;
    int page = 0;
    struct PendingHeading {
        WrappedText title;
        double y = 0;  // cursor of its first line
    };
    std::optional<PendingHeading> pendingHeading;
    // Bottom edge of the lowest line drawn on the current page.
    double lowestLine = std::numeric_limits<double>::infinity();
};

void CvDrawing::drawCvParagraph(const QString& text, double x, const PdfFont& font)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    const double left = x == 0 ? s.margin : x;
    linesBlock(wrap(t, W - s.margin - left, font), left, W - s.margin - left, font);
}

void CvDrawing::drawDatedLine(const QString& year, const QString& text, double textX, const PdfFont& font)
{
    const double width = W - s.margin - textX;
    QList<Row> rows;
    appendRows(rows, wrap(text, width, font), textX, width, font);
    addYearLines(rows, year, textX);
    drawRows(rows);
}

void CvDrawing::drawDatedEntries(const QList<CVEntry>& entries, const QString& yearKey, const QStringList& fieldKeys,
                                 double yearWidth)
{
    const double textX = s.margin + yearColumn(entries, yearKey, yearWidth);
    for (const CVEntry& entry : entries) {
        const QString year = field(entry, yearKey);
        const QString details = joinPresent(fields(entry, fieldKeys), QStringLiteral(", "));
        if (!year.isEmpty())
            drawDatedLine(year, details, textX, body);
        else if (!details.isEmpty())
            drawCvParagraph(details, s.margin, body);
    }
    y -= s.lineHeight;
}

void CvDrawing::drawExhibitionEntries(const QList<CVEntry>& entries, const QString& yearKey, const QString& titleKey,
                                      const QStringList& fieldKeys, double yearWidth)
{
    const double textX = s.margin + yearColumn(entries, yearKey, yearWidth);
    const double textWidth = W - s.margin - textX;
    QStringList detailKeys = fieldKeys;
    detailKeys.removeAll(titleKey);
    for (const CVEntry& entry : entries) {
        const QString year = field(entry, yearKey);
        const QString title = field(entry, titleKey);
        const QString details = joinPresent(fields(entry, detailKeys), QStringLiteral(", "));
        if (year.isEmpty() && title.isEmpty() && details.isEmpty())
            continue;
        QList<Row> rows;
        appendRows(rows, wrap(title, textWidth, italic), textX, textWidth, italic);
        const double firstWidth = rows.isEmpty() ? 0 : engine.width(rows.first().first().line, italic);
        // Beside a one-line title the details go on after it, in the room the title
        // leaves; under a wrapped title, or a title that leaves no room for the comma,
        // they start a row of their own and have the whole column.
        const double room = textWidth - firstWidth;
        const bool besideTitle = rows.size() == 1 && !details.isEmpty()
            && engine.width(QStringLiteral(","), body) <= room;
        if (besideTitle) {
            // The details read on from the title, so they take its direction, and come
            // after it on its line: left of a right-to-left title.
            const Cell& titleCell = rows.first().first();
            const QList<WrappedText> detailText =
                wrap(QStringLiteral(", ") + details, room, textWidth, body, titleCell.line.direction);
            QList<Row> detailRows;
            appendRows(detailRows, detailText, textX, textWidth, body);
            Cell beside = detailRows.takeFirst().first();
            if (beside.line.direction != TextDirection::rightToLeft)
                beside.x += firstWidth;
            beside.width = room;
            rows.first().append(beside);
            rows.append(detailRows);
        } else {
            appendRows(rows, wrap(details, textWidth, body), textX, textWidth, body);
        }
        if (rows.isEmpty())
            rows.append(Row{});
        if (!year.isEmpty())
            addYearLines(rows, year, textX);
        drawRows(rows);
    }
    y -= s.lineHeight;
}

void CvDrawing::drawWorkEntry(const QString& years, const QString& headingText, const QString& role, double textX)
{
    const double width = W - s.margin - textX;
    QList<Row> rows;
    appendRows(rows, wrap(headingText, width, body), textX, width, body);
    if (rows.isEmpty())
        rows.append(Row{});
    // The role is indented from its start side: a right-to-left one from the right.
    constexpr double indent = 24;
    QList<Row> roleRows;
    appendRows(roleRows, wrap(role, width - indent, body), textX + indent, width - indent, body);
    for (Row& row : roleRows) {
        if (row.first().line.direction == TextDirection::rightToLeft)
            row.first().x = textX;
    }
    rows.append(roleRows);
    addYearLines(rows, years.trimmed(), textX);
    drawRows(rows);
}

void CvDrawing::headingBlock(const char* key)
{
    placeHeading();
    // A custom title longer than the line wraps; the section's first lines follow it.
    WrappedText title = engine.wrap(r.labels.text(QString::fromLatin1(key)), heading, contentWidth(), contentWidth());
    if (title.lines.isEmpty())
        title.lines.append(QString());
    if (y < s.margin + (title.lines.size() + 2) * s.lineHeight)
        newPageOrTruncate();
    pendingHeading = PendingHeading{title, y};
    y -= headingHeight(title);
}

void CvDrawing::placeHeading()
{
    if (!pendingHeading)
        return;
    const PendingHeading h = *std::exchange(pendingHeading, std::nullopt);
    // What the cursor moved since the heading was reserved (the gaps of a section that drew
    // nothing) stays under it.
    const double moved = h.y - headingHeight(h.title) - y;
    y = h.y;
    const QStringList& lines = h.title.lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        roomForLine();
        cvLine(Cell{h.title.line(i), s.margin, heading, contentWidth()});
        y -= i + 1 < lines.size() ? s.lineHeight : 1.5 * s.lineHeight;
    }
    y -= moved;
}

void CvDrawing::drawWorkExperience()
{
    headingBlock("pdf.cv.section.work_experience");
    const QString yearKey = QStringLiteral("yearsEmployed");
    const double textX =
        s.margin + yearColumn(cv.workExperiences, yearKey, wideYearColumn(yearsOf(cv.workExperiences, yearKey)));
    for (const CVEntry& entry : cv.workExperiences) {
        const QString yearsEmployed = field(entry, yearKey);
        const QString headingText = joinPresent(
            fields(entry, {QStringLiteral("positionTitle"), QStringLiteral("placeOfWork"), QStringLiteral("city"),
                           QStringLiteral("state")}),
            QStringLiteral(", "));
        const QString role = field(entry, QStringLiteral("roleResponsibilities"));
        if (!yearsEmployed.isEmpty()) {
            drawWorkEntry(yearsEmployed, headingText, role, textX);
        } else {
            const QString text = joinPresent({headingText, role}, QStringLiteral(" ")).trimmed();
            if (!text.isEmpty())
                drawCvParagraph(text, s.margin, body);
        }
        y -= 0.5 * s.lineHeight;
    }
    y -= s.lineHeight;
}

void CvDrawing::drawPress()
{
    headingBlock("pdf.cv.section.press");
    for (const CVEntry& entry : cv.press) {
        const QString author = field(entry, QStringLiteral("author"));
        const QString title = field(entry, QStringLiteral("title"));
        const QString outlet = field(entry, QStringLiteral("outlet"));
        const QString year = field(entry, QStringLiteral("year"));
        const QString url = oneLineValue(entry.value(QStringLiteral("url")));
        QStringList parts;
        if (!author.isEmpty())
            parts.append(author);
        if (!title.isEmpty())
            parts.append(QChar(0x201C) + title + QChar(0x201D));
        if (!outlet.isEmpty())
            parts.append(r.labels.fill(QStringLiteral("pdf.press.in_outlet"), {{QStringLiteral("outlet"), outlet}}));
        if (!year.isEmpty())
            parts.append(year);
        const QString line = parts.join(QStringLiteral(", "));
        if (!line.isEmpty())
            drawCvParagraph(line, 0, body);
        if (!url.isEmpty())
            drawCvParagraph(url, 0, body);
        y -= 0.3 * s.lineHeight;
    }
    y -= s.lineHeight;
}

void CvDrawing::drawBibliography()
{
    headingBlock("pdf.cv.section.bibliography");
    for (const CVEntry& entry : cv.bibliography) {
        const QString bookTitle = field(entry, QStringLiteral("bookTitle"));
        const QString text = joinPresent({field(entry, QStringLiteral("author")),
                                          bookTitle.isEmpty() ? QString() : bookTitle + QLatin1Char('.'),
                                          field(entry, QStringLiteral("publisher")), field(entry, QStringLiteral("year"))},
                                         QStringLiteral(" "));
        if (!text.isEmpty())
            drawCvParagraph(text, 0, body);
        y -= 0.3 * s.lineHeight;
    }
    y -= s.lineHeight;
}

void CvDrawing::drawRepresentation()
{
    headingBlock("pdf.cv.section.representation");
    const double columnWidth = (contentWidth() - 32) / 3;
    const double columnStep = columnWidth + 16;
    const QList<CVEntry>& entries = cv.representationEntries;
    for (qsizetype start = 0; start < entries.size(); start += 3) {
        QList<QList<Row>> columns;
        int rows = 1;
        for (qsizetype k = start; k < std::min<qsizetype>(start + 3, entries.size()); ++k) {
            columns.append(representationRows(entries.at(k), s.margin + (k - start) * columnStep, columnWidth));
            rows = std::max(rows, int(columns.last().size()));
        }
        // Three entries side by side. Taller than the page, they are drawn row by row so
        // that the rows left over go on to the next page.
        QList<Row> lines(rows);
        for (qsizetype k = 0; k < columns.size(); ++k) {
            for (qsizetype i = 0; i < columns.at(k).size(); ++i)
                lines[i].append(columns.at(k).at(i));
        }
        keepTogether(rows + 2);
        if (y - (rows - 1) * s.lineHeight >= s.margin + s.lineHeight) {
            for (qsizetype k = 0; k < columns.size(); ++k) {
                double cursor = y;
                for (const Row& line : columns.at(k)) {
                    cvLineAt(line.first(), cursor);
                    cursor -= s.lineHeight;
                }
            }
            y -= rows * s.lineHeight;
        } else {
            drawRows(lines);
        }
        y -= 0.7 * s.lineHeight;
    }
}

void CvDrawing::drawContactBlock(const ArtistDetails& details)
{
    // A multi-line address takes one step per line; a line wider than the page wraps.
    placeHeading();
    const PdfFont contact = PdfFont::regular(s.bodySize - 1);
    QList<Cell> lines;
    for (const QString& line : visualLines(CvPdfRenderer::contactLines(details))) {
        const WrappedText wrapped = engine.wrap(line, contact, contentWidth(), contentWidth());
        // A blank line takes its step too.
        if (wrapped.lines.isEmpty())
            lines.append(Cell{TextLine{QString(), wrapped.direction}, s.margin, contact, contentWidth()});
        for (const TextLine& part : wrapped.textLines())
            lines.append(Cell{part, s.margin, contact, contentWidth()});
    }
    if (lines.isEmpty())
        return;
    const double step = contact.size + 2;
    const double lineHeight = engine.lineHeight(contact);
    double cursor = lines.size() * step + s.margin;
    // The block sits at the foot of the last page; when the CV's own lines come down
    // that far it moves to a page of its own rather than print over them.
    const double blockTop = cursor + lineHeight;
    if (blockTop + s.lineHeight > lowestLine)
        newPageOrTruncate();
    // Taller than a page: it starts at the top and goes on to the next pages.
    if (blockTop > H - s.margin)
        cursor = H - s.margin - lineHeight;
    for (const Cell& line : lines) {
        if (cursor < s.margin - 1e-9) {
            newPageOrTruncate();
            cursor = H - s.margin - lineHeight;
        }
        cvLineAt(line, cursor);
        cursor -= step;
    }
}

void CvDrawing::run(const ArtistDetails& details, QList<PdfWarning>& warnings, bool includeContactBlock)
{
    newPageOrTruncate();
    const double width = contentWidth();

    const QString displayName = details.displayName().toUpper().trimmed();
    if (!displayName.isEmpty())
        linesBlock(wrap(displayName, width, name), s.margin, width, name);

    const QString year = oneLineValue(details.birthYear);
    // One line, whatever breaks the place and country were stored with.
    const QString location =
        joinPresent({oneLineValue(details.birthPlace), oneLineValue(details.birthCountry)}, QStringLiteral(", "));
    QString birth;
    if (year.isEmpty() && !location.isEmpty())
        birth = r.labels.fill(QStringLiteral("pdf.cv.intro.born_in"), {{QStringLiteral("place"), location}});
    else if (!year.isEmpty() && location.isEmpty())
        birth = r.labels.fill(QStringLiteral("pdf.cv.intro.born"), {{QStringLiteral("year"), year}});
    else if (!year.isEmpty())
        birth = r.labels.fill(QStringLiteral("pdf.cv.intro.born_year_dash_location"),
                              {{QStringLiteral("year"), year}, {QStringLiteral("location"), location}});
    birth = birth.trimmed();
    if (!birth.isEmpty())
        linesBlock(wrap(birth, width, body), s.margin, width, body);

    const QString residence = details.locationLine();
    if (!residence.isEmpty()) {
        const QString text = r.labels
                                 .fill(QStringLiteral("pdf.cv.intro.lives_and_works_in"),
                                       {{QStringLiteral("location"), residence}})
                                 .trimmed();
        if (!text.isEmpty())
            linesBlock(wrap(text, width, body), s.margin, width, body);
    }
    y -= s.lineHeight;

    const QStringList exhibitionFields{QStringLiteral("title"), QStringLiteral("venue"), QStringLiteral("place"),
                                       QStringLiteral("country")};
    if (!cv.soloExhibitions.isEmpty()) {
        headingBlock("pdf.cv.section.solo_exhibitions");
        drawExhibitionEntries(cv.soloExhibitions, QStringLiteral("year"), QStringLiteral("title"), exhibitionFields, 64);
    }
    if (!cv.groupExhibitions.isEmpty()) {
        headingBlock("pdf.cv.section.group_exhibitions");
        drawExhibitionEntries(cv.groupExhibitions, QStringLiteral("year"), QStringLiteral("title"), exhibitionFields,
                              64);
    }
    if (!cv.artFairs.isEmpty()) {
        headingBlock("pdf.cv.section.art_fairs");
        drawDatedEntries(cv.artFairs, QStringLiteral("year"),
                         {QStringLiteral("fair"), QStringLiteral("gallery"), QStringLiteral("place"),
                          QStringLiteral("country")},
                         64);
    }
    if (!cv.commissions.isEmpty()) {
        headingBlock("pdf.cv.section.commissions");
        drawDatedEntries(cv.commissions, QStringLiteral("year"),
                         {QStringLiteral("type"), QStringLiteral("title"), QStringLiteral("materials"),
                          QStringLiteral("location")},
                         64);
    }
    if (!cv.residencies.isEmpty()) {
        headingBlock("pdf.cv.section.residencies");
        drawDatedEntries(cv.residencies, QStringLiteral("period"),
                         {QStringLiteral("name"), QStringLiteral("institution"), QStringLiteral("place"),
                          QStringLiteral("country")},
                         wideYearColumn(yearsOf(cv.residencies, QStringLiteral("period"))));
    }
    if (!cv.education.isEmpty()) {
        headingBlock("pdf.cv.section.education");
        drawDatedEntries(cv.education, QStringLiteral("year"),
                         {QStringLiteral("majorDegree"), QStringLiteral("institution"), QStringLiteral("place"),
                          QStringLiteral("country")},
                         64);
    }
    if (!cv.workExperiences.isEmpty())
        drawWorkExperience();
    if (!cv.collections.isEmpty()) {
        headingBlock("pdf.cv.section.collections");
        drawDatedEntries(cv.collections, QString(),
                         {QStringLiteral("collectionName"), QStringLiteral("place"), QStringLiteral("country")}, 64);
    }
    if (!cv.grantsAwards.isEmpty()) {
        headingBlock("pdf.cv.section.grants_awards");
        drawDatedEntries(cv.grantsAwards, QStringLiteral("year"),
                         {QStringLiteral("name"), QStringLiteral("institution"), QStringLiteral("place"),
                          QStringLiteral("country")},
                         wideYearColumn(yearsOf(cv.grantsAwards, QStringLiteral("year"))));
    }
    if (!cv.press.isEmpty())
        drawPress();
    if (!cv.bibliography.isEmpty())
        drawBibliography();
    if (!cv.representationEntries.isEmpty())
        drawRepresentation();
    if (includeContactBlock)
        drawContactBlock(details);
    placeHeading();

    if (page >= 3 && !warnings.contains(PdfWarning::cvLongerThanTwoPages))
        warnings.append(PdfWarning::cvLongerThanTwoPages);
}

}  // namespace

void CvPdfRenderer::drawCvDocument(PdfCanvas& context, double pageWidth, double pageHeight,
                                   const ArtistDetails& details, const CVData& cv, QList<PdfWarning>& warnings,
                                   bool includeContactBlock) const
{
    CvDrawing drawing(*this, context, pageWidth, pageHeight, cv);
    drawing.run(details, warnings, includeContactBlock);
}

QStringList CvPdfRenderer::contactLines(const ArtistDetails& details)
{
    // Only the address keeps its line breaks; every other field is on one line.
    const auto field = oneLineValue;
    const QString postal = joinPresent(
        {joinPresent({field(details.zipcode), field(details.currentCity)}, QStringLiteral(" ")), field(details.country)},
        QStringLiteral(", "));
    QStringList lines;
    for (const QString& line : {details.address.trimmed(), postal, field(details.email), field(details.website),
                                field(details.phone)}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

}  // namespace quorvane
