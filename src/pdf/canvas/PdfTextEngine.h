#pragma once

#include "pdf/canvas/PdfFont.h"

#include <QString>

#include <memory>

typedef struct _PangoLayout PangoLayout;

namespace quorvane {

struct GObjectUnref {
    void operator()(void* object) const;
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

enum class TextAlign { left, center, right };

// Measures and shapes text in the document font. Each instance has a font map of its
// own, so two renders on two threads never share pango state; one instance must not be
// used by two threads at once.
class PdfTextEngine {
public:
    PdfTextEngine();
    ~PdfTextEngine();
    PdfTextEngine(const PdfTextEngine&) = delete;
    PdfTextEngine& operator=(const PdfTextEngine&) = delete;

    // Width of the text drawn on one line (a line feed starts another line; the widest
    // counts), as the string measuring of the pages needs it.
    double width(const QString& text, const PdfFont& font);
    PdfFontMetrics metrics(const PdfFont& font);
    double lineHeight(const PdfFont& font) { return metrics(font).lineHeight(); }

    // A stable name of the face, for cache keys ("Inter-Bold").
    static QString fontName(const PdfFont& font);

    // Height of the text set into `width` (breaks at spaces, inside a word only when it is
    // wider than the line),
    // rounded up to a whole point.
    double blockHeight(const QString& text, const PdfFont& font, double width);

    // The family actually chosen for the face, to check that the document font is there.
    QString resolvedFamily(const PdfFont& font);

    // Layouts for drawing. A line layout is owned by the engine and valid until the next
    // call; a block layout belongs to the caller.
    PangoLayout* lineLayout(const QString& text, const PdfFont& font);
    PangoLayoutPtr blockLayout(const QString& text, const PdfFont& font, double width, TextAlign align);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace quorvane
