#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

typedef struct _cairo_surface cairo_surface_t;

namespace quorvane {

// An image ready to be placed on a PDF page. A JPEG keeps its own bytes, which go into
// the PDF unchanged (its EXIF orientation is applied by the page transform, not by
// re-encoding); any other image is held as decoded pixels.
class PdfImage {
public:
    // A baseline or progressive JPEG with one or three colour components; none for
    // anything else (the caller decodes those). `orientation` is the EXIF value 1..8.
    static std::optional<PdfImage> fromJpeg(const QByteArray& bytes, int orientation = 1);
    // 8-bit pixels, upright, `bands` 3 (RGB) or 4 (RGBA, not premultiplied), rows packed.
    static std::optional<PdfImage> fromPixels(const unsigned char* pixels, int width, int height, int bands);

    // Size of the upright picture, in pixels (one pixel is one point on the page).
    int width() const;
    int height() const;
    bool isJpeg() const { return m_isJpeg; }
    int orientation() const { return m_orientation; }
    // Pixel size of the stored image before orientation.
    int storedWidth() const { return m_storedWidth; }
    int storedHeight() const { return m_storedHeight; }
    qsizetype jpegByteSize() const { return m_jpegSize; }

    cairo_surface_t* surface() const { return m_surface.get(); }
    std::shared_ptr<cairo_surface_t> sharedSurface() const { return m_surface; }

    struct JpegInfo {
        int width = 0;
        int height = 0;
        int components = 0;
    };
    // The frame header of a JPEG, read the way cairo reads it before embedding.
    static std::optional<JpegInfo> readJpegInfo(const QByteArray& bytes);

private:
    std::shared_ptr<cairo_surface_t> m_surface;
    bool m_isJpeg = false;
    int m_orientation = 1;
    int m_storedWidth = 0;
    int m_storedHeight = 0;
    qsizetype m_jpegSize = 0;
};

}  // namespace quorvane
