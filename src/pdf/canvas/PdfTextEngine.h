#pragma once

#include "pdf/canvas/PdfFont.h"

#include <QString>
#include <QStringList>

#include <memory>

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoLayoutLine PangoLayoutLine;

namespace quorvane {

struct GObjectUnref {
    void operator()(void* object) const;
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

enum class TextAlign { left, center, right };

// The base direction a line is drawn in; automatic takes the line's first strong character.
enum class TextDirection { automatic, leftToRight, rightToLeft };

// One line of a paragraph: its words, its paragraph's direction and, for a line that `wrap`
// broke, the layout of the whole paragraph it is drawn from (so a neutral at its end keeps
// the direction the whole paragraph gave it). A line without one is laid out on its own.
struct TextLine {
    QString text;
    TextDirection direction = TextDirection::leftToRight;
    std::shared_ptr<PangoLayout> paragraph;
    int index = -1;
    // The same words in the same direction, whichever layout holds them.
    bool operator==(const TextLine& other) const { return text == other.text && direction == other.direction; }
};

// The lines of one paragraph and the direction they all share.
struct WrappedText {
    QStringList lines;
    TextDirection direction = TextDirection::leftToRight;
    // The layout that broke the lines, and how many empty lines come before its first.
    std::shared_ptr<PangoLayout> layout;
    int leadingEmptyLines = 0;

    // Line `i`, to be drawn from the paragraph's layout.
    TextLine line(qsizetype i) const;
    QList<TextLine> textLines() const;
    bool operator==(const WrappedText& other) const
    {
        return lines == other.lines && direction == other.direction;
    }
};

// Measures and shapes text in the document font. Each instance has a font map of its
// own, so two renders on two threads never share pango state; one instance must not be
// used by two threads at once.
class PdfTextEngine {
public:
    PdfTextEngine();
    ~PdfTextEngine();
    PdfTextEngine(const PdfTextEngine&) = delete;
    PdfTextEngine& operator=(const PdfTextEngine&) = delete;

    // Width of the text drawn on one line, as `lineLayout` sets it.
    double width(const QString& text, const PdfFont& font);
    // Width of a line as it is drawn: from its paragraph's layout when it has one.
    double width(const TextLine& line, const PdfFont& font);
    PdfFontMetrics metrics(const PdfFont& font);
    double lineHeight(const PdfFont& font) { return metrics(font).lineHeight(); }

    // A stable name of the face, for cache keys ("Inter-Bold").
    static QString fontName(const PdfFont& font);

    // Height of the text set into `width` (breaks at spaces, inside a word only when it is
    // wider than the line),
    // rounded up to a whole point.
    double blockHeight(const QString& text, const PdfFont& font, double width);

    // One paragraph set as one text: its direction from its first strong character (or the
    // one given), its breaks where the Unicode line-breaking rules allow (a word wider than
    // a whole line breaks between graphemes). Runs of white space other than no-break
    // spaces count as one space. The first line is `firstLineWidth` wide, the others
    // `otherLinesWidth`; a narrower first line whose first word fits a whole line is left
    // empty. The lines keep the layout that broke them, to be drawn from it.
    WrappedText wrap(const QString& paragraph, const PdfFont& font, double firstLineWidth, double otherLinesWidth,
                     TextDirection direction = TextDirection::automatic);

    // Characters handed to the shaping library so far: the layout work, which grows with
    // the length of a text, not its square.
    qint64 shapedCharacters() const;

    // The family actually chosen for the face, to check that the document font is there.
    QString resolvedFamily(const PdfFont& font);

    // Characters drawn so far that no installed font has (drawn as boxes), each once, in
    // the order met. `noteMissingGlyphs` adds those of a layout being drawn.
    QString missingCharacters() const;
    void noteMissingGlyphs(PangoLayout* layout);
    void noteMissingGlyphs(PangoLayoutLine* line);

    // Layouts for drawing. A line layout is owned by the engine and valid until the next
    // call; its text is one line, every line-breaking character set as a space. A block
    // layout belongs to the caller.
    PangoLayout* lineLayout(const QString& text, const PdfFont& font,
                            TextDirection direction = TextDirection::automatic);
    PangoLayoutPtr blockLayout(const QString& text, const PdfFont& font, double width, TextAlign align);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace quorvane
