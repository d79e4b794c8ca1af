#include "pdf/canvas/PdfTextEngine.h"

#include <pango/pangocairo.h>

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
    return {static_cast<int>(font.face), std::llround(font.size * 1024.0)};
}

QByteArray utf8ForPango(const QString& text)
{
    QString clean = text;
    clean.remove(QChar(0));
    return clean.toUtf8();
}

}  // namespace

struct PdfTextEngine::Impl {
    std::unique_ptr<PangoFontMap, GObjectUnref> fontMap;
    std::unique_ptr<PangoContext, GObjectUnref> context;
    std::map<FontKey, FontDescriptionPtr> descriptions;
    std::map<FontKey, PangoLayoutPtr> lineLayouts;
    std::map<FontKey, PdfFontMetrics> metrics;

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
        auto* raw = desc.get();
        descriptions.emplace(key, std::move(desc));
        return raw;
    }

    PangoLayoutPtr newLayout(const PdfFont& font)
    {
        PangoLayoutPtr layout(pango_layout_new(context.get()));
        pango_layout_set_font_description(layout.get(), description(font));
        return layout;
    }
};

PdfTextEngine::PdfTextEngine() : d(std::make_unique<Impl>())
{
    d->fontMap.reset(pango_cairo_font_map_new());
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(d->fontMap.get()), 72.0);
    d->context.reset(pango_font_map_create_context(d->fontMap.get()));
    pango_cairo_context_set_resolution(d->context.get(), 72.0);
    pango_context_set_round_glyph_positions(d->context.get(), FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(d->context.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_language(d->context.get(), pango_language_from_string("en"));
}

PdfTextEngine::~PdfTextEngine() = default;

PangoLayout* PdfTextEngine::lineLayout(const QString& text, const PdfFont& font)
{
    auto key = keyOf(font);
    auto it = d->lineLayouts.find(key);
    if (it == d->lineLayouts.end())
        it = d->lineLayouts.emplace(key, d->newLayout(font)).first;
    const QByteArray utf8 = utf8ForPango(text);
    pango_layout_set_text(it->second.get(), utf8.constData(), int(utf8.size()));
    return it->second.get();
}

PangoLayoutPtr PdfTextEngine::blockLayout(const QString& text, const PdfFont& font, double width, TextAlign align)
{
    PangoLayoutPtr layout = d->newLayout(font);
    pango_layout_set_width(layout.get(), int(std::floor(width * PANGO_SCALE)));
    // Lines break at spaces; only a word wider than the line breaks inside it.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), align == TextAlign::center  ? PANGO_ALIGN_CENTER
                                             : align == TextAlign::right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
    const QByteArray utf8 = utf8ForPango(text);
    pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
    return layout;
}

double PdfTextEngine::width(const QString& text, const PdfFont& font)
{
    if (text.isEmpty())
        return 0;
    PangoRectangle logical;
    pango_layout_get_extents(lineLayout(text, font), nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

PdfFontMetrics PdfTextEngine::metrics(const PdfFont& font)
{
    auto key = keyOf(font);
    auto it = d->metrics.find(key);
    if (it != d->metrics.end())
        return it->second;
    PangoFontMetrics* m = pango_context_get_metrics(d->context.get(), d->description(font), nullptr);
    PdfFontMetrics result{double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE,
                          double(pango_font_metrics_get_descent(m)) / PANGO_SCALE};
    pango_font_metrics_unref(m);
    d->metrics.emplace(key, result);
    return result;
}

QString PdfTextEngine::fontName(const PdfFont& font)
{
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
    return std::ceil(double(logical.height) / PANGO_SCALE - 1e-9);
}

QString PdfTextEngine::resolvedFamily(const PdfFont& font)
{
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
