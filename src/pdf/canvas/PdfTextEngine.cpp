/*
 * Shapes and measures text with Pango at 72 units per inch, so that layout sizes are points once
 * divided by PANGO_SCALE. One private font map feeds three contexts, and each layout takes its
 * font from a cache of descriptions. Single lines reuse a cached layout whose text is replaced on
 * each call, while blocks and wrapped paragraphs get layouts of their own. `wrap` returns its
 * lines together with the layout that broke them, and the `TextLine` overload of `width` measures
 * from that same layout, so measuring and drawing agree. Missing characters gather in the engine
 * as layouts are passed to `noteMissingGlyphs`.
 */
#include "pdf/canvas/PdfTextEngine.h"

#include "model/ArtistDetails.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quorvane {

void GObjectUnref::operator()(void* object) const
{
    if (object)
        g_object_unref(object);
}

namespace {

struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

using FontKey = std::pair<int, long long>;

FontKey keyOf(const PdfFont& font)
{
    // Sizes are keyed in 1/1024 point, so two doubles that differ only by rounding noise share one
    // cache entry: 10.5 becomes 10752.
    return {static_cast<int>(font.face), std::llround(font.size * 1024.0)};
}

bool isNoBreakSpace(QChar c)
{
    // `QChar::isSpace` is true for these three as well, so the collapsing below has to exempt them
    // by name.
    return c == QChar(0x00A0) || c == QChar(0x2007) || c == QChar(0x202F);
}

// Runs of breaking white space (tabs, line and paragraph separators included) as one
// space, as the words are joined on a line; no-break spaces stay as typed.
QString collapsedSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace() && !isNoBreakSpace(c)) {
            // White space at the start is dropped because `out` is still empty, and a run adds a
            // space only after a non-space: " a\t\n b " gives "a b" once the last space is
            // chopped.
            if (!out.isEmpty() && out.back() != QLatin1Char(' '))
                out.append(QLatin1Char(' '));
        } else {
            out.append(c);
        }
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// Hinting and position rounding are off so that advances stay fractional and grow in proportion to
// the font size, as a page that can be scaled needs. The context copies the font options, which is
// why they can be destroyed here.
std::unique_ptr<PangoContext, GObjectUnref> newContext(PangoFontMap* fontMap, PangoDirection direction)
{
    std::unique_ptr<PangoContext, GObjectUnref> context(pango_font_map_create_context(fontMap));
    pango_cairo_context_set_resolution(context.get(), 72.0);
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_language(context.get(), pango_language_from_string("en"));
    pango_context_set_base_dir(context.get(), direction);
    return context;
}

QByteArray utf8ForPango(const QString& text)
{
    // U+0000 is an ordinary character in a QString but ends a C string; without it the byte length
    // passed to Pango matches the text it reads.
    QString clean = text;
    clean.remove(QChar(0));
    return clean.toUtf8();
}

// A text set in lines: the line breaks pango draws as boxes (vertical tab, form feed,
// next line) are line feeds, and a tab is a space, as everywhere else a text is drawn.
QString withPangoLineBreaks(const QString& text)
{
    // Replacements are one for one. Line feeds, carriage returns and U+2029 pass unchanged, since
    // Pango starts a new line at them by itself.
    QString lines = text;
    for (QChar& c : lines) {
        if (c == u'\v' || c == u'\f' || c == QChar(0x0085))
            c = QLatin1Char('\n');
        else if (c == u'\t')
            c = QLatin1Char(' ');
    }
    return lines;
}

}  // namespace

struct PdfTextEngine::Impl {
    // Members are destroyed in reverse order, so the cached layouts go first, then the contexts,
    // and the font map last.
    std::unique_ptr<PangoFontMap, GObjectUnref> fontMap;
    std::unique_ptr<PangoContext, GObjectUnref> context;
    // A line of a paragraph keeps the paragraph's direction: its layout takes the
    // direction of one of these contexts instead of its own first strong character.
    std::unique_ptr<PangoContext, GObjectUnref> leftToRight;
    std::unique_ptr<PangoContext, GObjectUnref> rightToLeft;
    // Entries are not erased while the engine lives, and map nodes do not move, so the raw
    // pointers given out by `description` stay valid.
    std::map<FontKey, FontDescriptionPtr> descriptions;
    // One reusable layout for each pair of font and direction; only its text changes between
    // calls.
    std::map<std::pair<FontKey, TextDirection>, PangoLayoutPtr> lineLayouts;
    std::map<FontKey, PdfFontMetrics> metrics;
    // Counts UTF-16 units of the text as passed in, again for each layout made, even when the same
    // text is set twice.
    qint64 shaped = 0;
    QString missing;

    PangoFontDescription* description(const PdfFont& font)
    {
        auto key = keyOf(font);
        auto it = descriptions.find(key);
        if (it != descriptions.end())
            return it->second.get();
        FontDescriptionPtr desc(pango_font_description_new());
        pango_font_description_set_family(desc.get(), "Inter");
        switch (font.face) {
        case FontFace::regular:
            pango_font_description_set_weight(desc.get(), PANGO_WEIGHT_NORMAL);
            break;
        case FontFace::semibold:
            pango_font_description_set_weight(desc.get(), PANGO_WEIGHT_SEMIBOLD);
            break;
        case FontFace::bold:
            pango_font_description_set_weight(desc.get(), PANGO_WEIGHT_BOLD);
            break;
        case FontFace::italic:
            pango_font_description_set_weight(desc.get(), PANGO_WEIGHT_NORMAL);
            pango_font_description_set_style(desc.get(), PANGO_STYLE_ITALIC);
            break;
        }
        // At 72 units per point, an absolute size in pango units is a size in points.
        pango_font_description_set_absolute_size(desc.get(), font.size * PANGO_SCALE);
        // The pointer is taken before the move, which leaves `desc` empty.
        auto* raw = desc.get();
        descriptions.emplace(key, std::move(desc));
        return raw;
    }

    PangoLayoutPtr newLayout(const PdfFont& font, TextDirection direction = TextDirection::automatic)
    {
        // With automatic direction Pango looks for the first strong character and falls back on
        // the context's direction when there is none. For a given direction that search is turned
        // off, so the context's own direction decides.
        PangoContext* owner = direction == TextDirection::leftToRight ? leftToRight.get()
                            : direction == TextDirection::rightToLeft ? rightToLeft.get()
                                                                      : context.get();
        PangoLayoutPtr layout(pango_layout_new(owner));
        pango_layout_set_font_description(layout.get(), description(font));
        if (direction != TextDirection::automatic)
            pango_layout_set_auto_dir(layout.get(), FALSE);
        // A word broken inside gets no hyphen that is not in the text.
        PangoAttrList* attributes = pango_attr_list_new();
        // The list takes over the attribute, which covers the whole text by default; the layout
        // then holds its own reference to the list, so the local one is released.
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);
        return layout;
    }
};

PdfTextEngine::PdfTextEngine() : d(std::make_unique<Impl>())
{
    d->fontMap.reset(pango_cairo_font_map_new());
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(d->fontMap.get()), 72.0);
    // The weak direction is only a fallback: digits or punctuation alone are set left to right,
    // while a first Hebrew letter still makes the text right to left.
    d->context = newContext(d->fontMap.get(), PANGO_DIRECTION_WEAK_LTR);
    d->leftToRight = newContext(d->fontMap.get(), PANGO_DIRECTION_LTR);
    d->rightToLeft = newContext(d->fontMap.get(), PANGO_DIRECTION_RTL);
}

PdfTextEngine::~PdfTextEngine() = default;

PangoLayout* PdfTextEngine::lineLayout(const QString& text, const PdfFont& font, TextDirection direction)
{
    // `width` comes through here too, with automatic direction, so measuring between fetching a
    // layout and drawing it can replace the text in it.
    const auto key = std::make_pair(keyOf(font), direction);
    auto it = d->lineLayouts.find(key);
    if (it == d->lineLayouts.end())
        it = d->lineLayouts.emplace(key, d->newLayout(font, direction)).first;
    const QByteArray utf8 = utf8ForPango(onOneLine(text));
    d->shaped += text.size();
    pango_layout_set_text(it->second.get(), utf8.constData(), int(utf8.size()));
    return it->second.get();
}

PangoLayoutPtr PdfTextEngine::blockLayout(const QString& text, const PdfFont& font, double width, TextAlign align)
{
    PangoLayoutPtr layout = d->newLayout(font);
    // Rounded down to a whole Pango unit so that the layout is not wider than the space asked for:
    // 100.5 points are 102912 units.
    pango_layout_set_width(layout.get(), int(std::floor(width * PANGO_SCALE)));
    // Lines break at spaces; only a word wider than the line breaks inside it.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), align == TextAlign::center  ? PANGO_ALIGN_CENTER
                                             : align == TextAlign::right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
    const QByteArray utf8 = utf8ForPango(withPangoLineBreaks(text));
    d->shaped += text.size();
    pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
    return layout;
}

TextLine WrappedText::line(qsizetype i) const
{
    if (i < leadingEmptyLines || !layout)
        return TextLine{lines.value(i), direction, nullptr, -1};
    return TextLine{lines.value(i), direction, layout, int(i - leadingEmptyLines)};
}

QList<TextLine> WrappedText::textLines() const
{
    // Each entry taken from the layout shares ownership of it, so the lines can outlive this
    // `WrappedText`.
    QList<TextLine> all;
    for (qsizetype i = 0; i < lines.size(); ++i)
        all.append(line(i));
    return all;
}

WrappedText PdfTextEngine::wrap(const QString& paragraph, const PdfFont& font, double firstLineWidth,
                                double otherLinesWidth, TextDirection direction)
{
    WrappedText result;
    const QByteArray utf8 = utf8ForPango(collapsedSpaces(paragraph));
    // An empty or all-blank paragraph yields no lines, no layout and the default left-to-right
    // direction.
    if (utf8.isEmpty())
        return result;
    QList<int> softHyphens;
    // U+00AD is the bytes C2 AD in UTF-8. C2 only ever starts a character, so a match cannot begin
    // in the middle of another one.
    for (int at = utf8.indexOf("\xC2\xAD"); at >= 0; at = utf8.indexOf("\xC2\xAD", at + 2))
        softHyphens.append(at);
    // The paragraph with its first line `first` wide and the others `other` wide; the
    // indent narrows the first line, a negative one the others.
    const auto layoutAt = [&](double first, double other) {
        PangoLayoutPtr layout = d->newLayout(font, direction);
        const double widest = std::max(first, other);
        // The layout gets the larger width and the indent takes the difference from the narrower
        // lines. With 80 and 100 points the indent is 20480 units, on the first line; with 100 and
        // 80 it is -20480, which Pango applies to the lines after the first.
        pango_layout_set_width(layout.get(), int(std::floor(widest * PANGO_SCALE)));
        pango_layout_set_indent(layout.get(), int(std::lround((widest - first) * PANGO_SCALE))
                                                  - int(std::lround((widest - other) * PANGO_SCALE)));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        if (!softHyphens.isEmpty()) {
            // A break at a soft hyphen keeps the room of the hyphen it shows.
            PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(layout.get()));
            // These ranges switch hyphens back on around the soft hyphens only, over the
            // whole-text attribute that `newLayout` set. The layout owns its list, so the
            // additions go into a copy: a soft hyphen at byte 5 adds the range from 5 up to 8.
            for (int at : softHyphens) {
                PangoAttribute* hyphen = pango_attr_insert_hyphens_new(TRUE);
                hyphen->start_index = guint(at);
                hyphen->end_index = guint(at + 3);
                pango_attr_list_insert(attributes, hyphen);
            }
            pango_layout_set_attributes(layout.get(), attributes);
            pango_attr_list_unref(attributes);
        }
        d->shaped += paragraph.size();
        pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
        return layout;
    };
    // Whether a line ending at byte `end` ends where the text may break (or at its end),
    // not inside a word too wide for it.
    const auto endsAtBreak = [&](PangoLayout* layout, int end) {
        if (end >= utf8.size())
            return true;
        // Pango's break attributes are indexed by character while line ends are byte offsets,
        // hence the conversion. In "é a" the end of "é " is byte 3 but character 2, and the
        // attribute there tells whether a line may break before "a".
        int count = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
        const long offset = g_utf8_pointer_to_offset(utf8.constData(), utf8.constData() + end);
        return offset < count && attrs[offset].is_line_break;
    };

    PangoLayoutPtr layout = layoutAt(firstLineWidth, otherLinesWidth);
    GSList* lines = pango_layout_get_lines_readonly(layout.get());
    // A single line means that everything fitted, so there is nothing to reconsider.
    if (firstLineWidth < otherLinesWidth && lines && lines->next) {
        // A narrower first line shares its row with other text: a first word that fits a
        // whole line starts the next one whole.
        const auto* first = static_cast<PangoLayoutLine*>(lines->data);
        if (!endsAtBreak(layout.get(), first->start_index + first->length)) {
            PangoLayoutPtr whole = layoutAt(otherLinesWidth, otherLinesWidth);
            const auto* wholeFirst = static_cast<PangoLayoutLine*>(pango_layout_get_lines_readonly(whole.get())->data);
            // Say the first line is 30 points wide, the others 100, and the first word 60. The
            // narrow layout cuts the word, the full-width one does not, so the first line stays
            // empty and the word starts the next. A word of 150 points is cut in both, so the
            // narrow layout is kept and the first line is used.
            if (endsAtBreak(whole.get(), wholeFirst->start_index + wholeFirst->length)) {
                result.lines.append(QString());
                layout = std::move(whole);
                // The list belonged to the layout just replaced and was freed with it, so it has
                // to be fetched again from the new one.
                lines = pango_layout_get_lines_readonly(layout.get());
            }
        }
    }
    // The paragraph's direction, from its first strong character (auto direction).
    if (direction != TextDirection::automatic)
        result.direction = direction;
    else if (lines && static_cast<PangoLayoutLine*>(lines->data)->resolved_dir == PANGO_DIRECTION_RTL)
        result.direction = TextDirection::rightToLeft;
    // Either 0 or 1: the only line added so far is the empty one above.
    result.leadingEmptyLines = int(result.lines.size());
    // Each line once, in order (the list is walked, not indexed).
    for (GSList* node = lines; node; node = node->next) {
        const auto* line = static_cast<PangoLayoutLine*>(node->data);
        // Start and length are byte offsets into the UTF-8 text, not QString positions, so the
        // slice is cut from `utf8`.
        QString text = QString::fromUtf8(utf8.constData() + line->start_index, line->length);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        // The hyphen a break at a soft hyphen shows (pango draws it in the line).
        if (text.endsWith(QChar(0x00AD)))
            text.back() = QChar(0x2010);
        result.lines.append(text);
    }
    // The lines are drawn from the layout that broke them.
    result.layout = std::shared_ptr<PangoLayout>(layout.release(), GObjectUnref());
    return result;
}

qint64 PdfTextEngine::shapedCharacters() const
{
    return d->shaped;
}

namespace {

// The layout iterator gives a null run at the end of each line, so null is expected here and
// skipped.
void noteMissingIn(const PangoGlyphItem* run, QString& missing)
{
    if (!run)
        return;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
        if (!(glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            continue;
        // For a character without a glyph Pango stores the code point with a flag bit added;
        // clearing the flag gives the character back, so a flagged 4E00 is U+4E00.
        const char32_t c = glyph & ~PANGO_GLYPH_UNKNOWN_FLAG;
        // Pango draws a control character it does not hide as a box too; the artist
        // cannot type those, and the cleaners take them out.
        const QString character = QString::fromUcs4(&c, 1);
        if (QChar::category(c) != QChar::Other_Control && !missing.contains(character))
            missing += character;
    }
}

}  // namespace

void PdfTextEngine::noteMissingGlyphs(PangoLayout* layout)
{
    // The count is cheap, so a layout with nothing missing is not walked.
    if (pango_layout_get_unknown_glyphs_count(layout) == 0)
        return;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        noteMissingIn(pango_layout_iter_get_run_readonly(iter), d->missing);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

void PdfTextEngine::noteMissingGlyphs(PangoLayoutLine* line)
{
    // For a single line drawn out of a paragraph's layout; lines of that layout that are not drawn
    // add nothing.
    for (GSList* run = line->runs; run; run = run->next)
        noteMissingIn(static_cast<const PangoGlyphItem*>(run->data), d->missing);
}

QString PdfTextEngine::missingCharacters() const
{
    return d->missing;
}

double PdfTextEngine::width(const QString& text, const PdfFont& font)
{
    if (text.isEmpty())
        return 0;
    PangoRectangle logical;
    // The logical rectangle is used, which follows the glyph advances rather than the ink, so
    // spaces count: 10240 units are 10 points.
    pango_layout_get_extents(lineLayout(text, font), nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

double PdfTextEngine::width(const TextLine& line, const PdfFont& font)
{
    if (!line.paragraph)
        return width(line.text, font);
    // The line is measured where it was broken rather than shaped anew, since shaping on its own
    // could give other widths. An index the layout does not have gives null and so a width of 0.
    PangoLayoutLine* drawn = pango_layout_get_line_readonly(line.paragraph.get(), line.index);
    if (!drawn)
        return 0;
    PangoRectangle logical;
    pango_layout_line_get_extents(drawn, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

PdfFontMetrics PdfTextEngine::metrics(const PdfFont& font)
{
    auto key = keyOf(font);
    auto it = d->metrics.find(key);
    if (it != d->metrics.end())
        return it->second;
    // The null language means the language of the context. The metrics object is released once its
    // two values are converted to points and cached.
    PangoFontMetrics* m = pango_context_get_metrics(d->context.get(), d->description(font), nullptr);
    PdfFontMetrics result{double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE,
                          double(pango_font_metrics_get_descent(m)) / PANGO_SCALE};
    pango_font_metrics_unref(m);
    d->metrics.emplace(key, result);
    return result;
}

QString PdfTextEngine::fontName(const PdfFont& font)
{
    // The size is not part of the name, so a cache key that depends on it has to add it
    // separately.
    switch (font.face) {
    case FontFace::regular:
        return QStringLiteral("Inter-Regular");
    case FontFace::semibold:
        return QStringLiteral("Inter-SemiBold");
    case FontFace::bold:
        return QStringLiteral("Inter-Bold");
    case FontFace::italic:
        return QStringLiteral("Inter-Italic");
    }
    return QStringLiteral("Inter-Regular");
}

double PdfTextEngine::blockHeight(const QString& text, const PdfFont& font, double width)
{
    PangoLayoutPtr layout = blockLayout(text, font, width, TextAlign::left);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Alignment does not change the height, so left is as good as any. A height of 14336 units is
    // exactly 14 points and stays 14; 14337 units become 15.
    return std::ceil(double(logical.height) / PANGO_SCALE - 1e-9);
}

QString PdfTextEngine::resolvedFamily(const PdfFont& font)
{
    // The font map may substitute another family when the requested one is not installed, so the
    // name is read from the font it loaded, not from the request. An empty result means that no
    // font could be loaded.
    PangoFont* loaded = pango_font_map_load_font(d->fontMap.get(), d->context.get(), d->description(font));
    if (!loaded)
        return {};
    PangoFontDescription* desc = pango_font_describe(loaded);
    QString family = QString::fromUtf8(pango_font_description_get_family(desc));
    pango_font_description_free(desc);
    g_object_unref(loaded);
    return family;
}

}  // namespace quorvane
