#pragma once

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "pdf/PdfLayout.h"
#include "pdf/PortfolioContent.h"
#include "pdf/PdfStrings.h"
#include "pdf/PdfStyle.h"
#include "pdf/canvas/PdfCanvas.h"
#include "pdf/canvas/PdfImage.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QHash>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <list>
#include <optional>

namespace quorvane {

// Draws the complete portfolio (cover, statements, biography, CV pages, artwork pages,
// contact page), with or without the table of contents after the cover and the page
// numbers. Also draws artwork pages alone. A value; safe to use on any one thread.
class PortfolioPdfRenderer {
public:
    struct ImagePreparationPolicy {
        std::optional<double> maxLongEdge;  // pixels
        std::optional<double> jpegQuality;  // 0...1
        static ImagePreparationPolicy print() { return {}; }
        static ImagePreparationPolicy web() { return {1600.0, 0.78}; }
        static ImagePreparationPolicy forQuality(ExportImageQuality q)
        {
            return q == ExportImageQuality::printQuality ? print() : web();
        }
        bool operator==(const ImagePreparationPolicy&) const = default;
    };

    struct TableOfContentsEntry {
        QString title;
        int pageNumber = 0;
        bool operator==(const TableOfContentsEntry&) const = default;
    };

    struct PreparedPdfImage {
        PdfImage image;
        std::optional<qint64> preparedByteSize;  // bytes of the re-encoded JPEG, when one is used
        qint64 sourceByteSize = 0;
        int preparedPixelWidth = 0;
        int preparedPixelHeight = 0;
    };

    using ImageDataProvider = std::function<std::optional<QByteArray>(const Artwork&)>;

    PDFStyle style;
    PdfStrings labels;
    ImageDataProvider imageDataForArtwork;  // none: the artwork gets no page
    ImagePreparationPolicy imagePreparationPolicy;
    double metaTopGap = 8;

    // Every page in sequence, without table of contents or numbers, collecting the
    // entries. `pageCounter` starts at 1 and numbers the pages after the cover. On a
    // layout-only canvas pictures are only checked by their headers, not prepared.
    void drawPortfolio(PdfCanvas& context, bool includeOuterPages, const PortfolioContent& content, QSizeF pageSize,
                       QList<TableOfContentsEntry>& entries, int& pageCounter, QList<PdfWarning>& warnings) const;

    // The finished portfolio with outer pages: the cover, the table of contents, then
    // every other page with its number (the page counter of that page), which is what
    // `insertTableOfContents` makes of a `drawPortfolio` document. A layout pass on a
    // layout-only canvas finds the entries first, so every page is drawn and every
    // picture prepared once. Appends the render's warnings; `charactersWithoutFont` gets the
    // characters drawn that no installed font has.
    QByteArray drawPortfolioWithTableOfContents(const PortfolioContent& content, QSizeF pageSize,
                                                QList<PdfWarning>& warnings, QString& charactersWithoutFont) const;

    // The cover, the table of contents, then every other page of a `drawPortfolio`
    // document with its number, copied through poppler (which decodes every picture
    // again). Returns `data` unchanged when it cannot be opened or has no pages.
    QByteArray insertTableOfContents(const QByteArray& data, const QList<TableOfContentsEntry>& entries,
                                     QSizeF pageSize) const;

    void drawCoverPage(PdfCanvas& context, QSizeF pageSize, const ArtistDetails& details,
                       const std::optional<QString>& coverTitle) const;
    void drawContactPage(PdfCanvas& context, const ArtistDetails& details, QSizeF pageSize) const;
    void drawTableOfContentsPage(PdfCanvas& context, const QList<TableOfContentsEntry>& entries,
                                 QSizeF pageSize) const;
    void drawPageNumber(int number, PdfCanvas& context, QSizeF pageSize) const;

    // A page per artwork with a decodable image, and after it the pages its description
    // goes on to when the page cannot hold it; returns the number of pages begun. On a
    // layout-only canvas a readable image header stands for a decodable image.
    int drawArtworkPages(PdfCanvas& context, QSizeF pageSize, const ArtworksData& artworks) const;

    // Image preparation under `imagePreparationPolicy`: print keeps the image as it is,
    // web brings it down to the long edge and re-encodes it as JPEG. None when the bytes
    // are not a decodable image.
    std::optional<PreparedPdfImage> preparePdfImage(const QByteArray& data) const;
    std::optional<PreparedPdfImage> decodedPdfImage(const QByteArray& data) const;
    // A maker of the very bytes the library's routine gives for a picture, by another road.
    using JpegMaker = std::function<std::optional<QByteArray>(const QByteArray& data, int longEdge, int quality)>;
    // `make`, when given, makes the JPEG on a cache miss; the library's routine makes what it cannot.
    std::optional<QByteArray> jpegReencodedData(const QByteArray& data, const JpegMaker& make = {}) const;
    // Size of the upright picture read from the image header alone, nothing decoded; none
    // when no preparation would take the bytes. A picture whose pixels turn out broken
    // can still have a size here and fail its preparation.
    static std::optional<QSize> uprightHeaderSize(const QByteArray& data);

    static QString dimensionText(const Artwork& artwork, UnitSystem unit) { return quorvane::dimensionText(artwork, unit); }
    // Wrapped description lines, through the shared cache.
    static QList<WrappedArtworkLine> wrapArtworkDescription(const QString& text, double maxWidth, const PdfFont& font,
                                                            PdfTextEngine& engine);

private:
    // The page sequence of `drawPortfolio`. With `contents` (and outer pages), the table
    // of contents follows the cover and every later page gets its number.
    void drawPages(PdfCanvas& context, bool includeOuterPages, const PortfolioContent& content, QSizeF pageSize,
                   QList<TableOfContentsEntry>& entries, int& pageCounter, QList<PdfWarning>& warnings,
                   const QList<TableOfContentsEntry>* contents) const;
};

// Process-wide cache of wrapped artwork descriptions, at most 121 entries (cleared
// whole when full). Thread-safe.
class ArtworkDescriptionWrapCache {
public:
    static ArtworkDescriptionWrapCache& shared();

    std::optional<QList<WrappedArtworkLine>> lines(const QString& key);
    void insert(const QList<WrappedArtworkLine>& lines, const QString& key);

    int hitCount() const;
    int missCount() const;
    int count() const;
    void removeAll();  // for tests

    static constexpr int kCapacity = 121;

private:
    mutable QMutex m_lock;
    QHash<QString, QList<WrappedArtworkLine>> m_store;
    int m_hitCount = 0;
    int m_missCount = 0;
};

// Process-wide cache of the JPEGs the web preparation makes, keyed by everything that
// determines them (the source bytes, the long edge, the quality), so that a render after
// a text-only edit reuses them instead of decoding every picture again. A hit is checked
// against the stored source bytes. Holds at most kMaximumBytes of sources and JPEGs,
// dropping the least recently used. Thread-safe.
// With a folder, each JPEG is also kept there under a digest of its key and the image
// library's version, so that the next process reuses it; the folder holds at most its
// byte limit, the least recently used files going first.
class PreparedJpegCache {
public:
    static PreparedJpegCache& shared();

    // On a miss with a folder, `fileName` receives the name that insert() can take instead
    // of digesting the source again.
    std::optional<QByteArray> jpeg(const QByteArray& source, int longEdge, int quality, QString* fileName = nullptr);
    void insert(const QByteArray& source, int longEdge, int quality, const QByteArray& jpeg, QString fileName = {});
    // One making of a picture at a time: true when the caller is now the one making the
    // picture of these bytes (endMaking follows); false when it is in memory already, or
    // once another caller that was making it has finished: the caller looks it up again.
    bool beginMaking(const QByteArray& source, int longEdge, int quality);
    void endMaking(const QByteArray& source, int longEdge, int quality);

    // An empty folder keeps the JPEGs in memory only. The folder is created, but not its parent.
    void setFolder(const QString& folder, qint64 maximumFolderBytes = kMaximumFolderBytes);

    int hitCount() const;
    int missCount() const;
    void removeAll();  // the entries in memory; the folder's files stay

    static constexpr qsizetype kMaximumBytes = 96 * 1024 * 1024;
    static constexpr qint64 kMaximumFolderBytes = 256 * 1024 * 1024;
    // How the program makes a picture beyond its edge and quality (both makers: the web
    // preparation and the library's own encode). Any change of them must change this text,
    // so that files made before are not served.
    static constexpr const char* kEncodingSettings =
        "sRGB 8-bit, white under transparency, metadata stripped, Lanczos3 reduce, 4:2:0; revision 2";

private:
    void insertInMemory(const QByteArray& source, int longEdge, int quality, const QByteArray& jpeg,
                        const QString& fileName);
    static QString fileName(const QByteArray& source, int longEdge, int quality);
    static void trimFolder(const QString& folder, qint64 maximumBytes);
    // Makes the file the most recently used one of the folder.
    static void markUsed(const QString& path);

    struct Entry {
        size_t hash = 0;
        int longEdge = 0;
        int quality = 0;
        QByteArray source;
        QByteArray jpeg;
        QString fileName;  // in the folder, when known

        bool isFor(size_t h, int e, int q, const QByteArray& s) const
        {
            return hash == h && longEdge == e && quality == q && source == s;
        }
    };
    mutable QMutex m_lock;
    std::list<Entry> m_entries;  // most recently used first
    std::list<Entry> m_making;   // without their JPEGs
    QWaitCondition m_made;
    qsizetype m_bytes = 0;
    QString m_folder;
    qint64 m_maximumFolderBytes = kMaximumFolderBytes;
    int m_hitCount = 0;
    int m_missCount = 0;
};

}  // namespace quorvane
