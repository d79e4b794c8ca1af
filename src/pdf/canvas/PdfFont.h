#pragma once

namespace quorvane {

// The four faces of the document font (Inter) that the pages use.
enum class FontFace { regular, semibold, bold, italic };

struct PdfFont {
    FontFace face = FontFace::regular;
    double size = 10;  // points

    static PdfFont regular(double size) { return {FontFace::regular, size}; }
    static PdfFont semibold(double size) { return {FontFace::semibold, size}; }
    static PdfFont bold(double size) { return {FontFace::bold, size}; }
    static PdfFont italic(double size) { return {FontFace::italic, size}; }

    bool operator==(const PdfFont&) const = default;
};

struct PdfFontMetrics {
    double ascent = 0;
    double descent = 0;
    // The height of one line box: what a line of this font takes when drawn.
    double lineHeight() const { return ascent + descent; }
};

}  // namespace quorvane
