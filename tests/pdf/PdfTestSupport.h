#pragma once

#include "model/ExportOptions.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

namespace quorvane::test {

// A rendered PDF opened with poppler, independently of the code under test.
class OpenedPdf {
public:
    explicit OpenedPdf(const QByteArray& data);
    ~OpenedPdf();
    bool isOpen() const;
    int pageCount() const;
    QSizeF pageSize(int page) const;
    QString text(int page) const;
    // Lines of the page's text, trimmed, empty ones left out.
    QStringList lines(int page) const;
    // Boxes of every occurrence of `needle` on the page, in top-down page coordinates.
    QList<QRectF> find(int page, const QString& needle) const;
    // Every word of the page (a run of characters without white space) with the union of
    // its characters' boxes, top-down, as poppler lays the text out.
    struct Word {
        QString text;
        QRectF box;
    };
    QList<Word> words(int page) const;
    // Where the page's pictures are drawn, top-down.
    QList<QRectF> images(int page) const;
    // Right edge of what is drawn on the page between two heights (points, top-down), to
    // a quarter point; 0 where nothing is. Unlike poppler's text, it holds for
    // right-to-left lines.
    double inkRight(int page, double top, double bottom) const;
    // Colour (0xRRGGBB) at a point (points, top-down) of the page rendered at 1 pixel per point.
    unsigned pixel(int page, double x, double y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Pairs of words of the page whose boxes overlap (text printed over text), as
// "first / second"; none on a clean page.
QStringList overprintedWords(const OpenedPdf& pdf, int page);

// Export options with just these pages included.
ExportOptions options(bool cv, bool bio, bool statement, bool project, bool toc);

// Test images made with libvips. Colours are 0xRRGGBB.
QByteArray makeJpeg(int width, int height, unsigned color, int orientation = 1);
// A JPEG whose left half is `left` and right half `right` (to see orientation).
QByteArray makeSplitJpeg(int width, int height, unsigned left, unsigned right, int orientation = 1);
QByteArray makePng(int width, int height, unsigned color, bool alpha = false);

}  // namespace quorvane::test
