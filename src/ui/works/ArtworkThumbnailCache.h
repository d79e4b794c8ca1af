#pragma once

// Cover thumbnails of artworks: one process-wide cache of decoded pictures, bounded by
// 200 entries and 64 MiB of bitmap bytes, filled through the store's thumbnail and image
// loaders and decoded off the main thread at the size asked for. `CoverThumbSource`
// follows one artwork's picture for a view; `ArtworkBoardCoverThumb` is that view.

#include "model/Artwork.h"
#include "platform/Task.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <list>
#include <optional>

class QVariantAnimation;

namespace quorvane {

class AppStore;

class ArtworkThumbnailCache {
public:
    static constexpr int kCountLimit = 200;
    static constexpr qint64 kCostLimit = 64 * 1024 * 1024;

    static ArtworkThumbnailCache& shared();

    // "id|path-or-none|size-or-0|letter-or-a4|version-or-0|maxPixel".
    static QString cacheKey(const Artwork& artwork, const AppStore& store, int maxPixel);
    // Bytes per line times height, at least 1.
    static qint64 cost(const QImage& image);

    // The picture under `key`, now the most recently used; none on a miss.
    std::optional<QImage> object(const QString& key);
    // Keeps `image` under `key`, evicting the least recently used entries beyond the limits.
    void insert(const QString& key, const QImage& image);
    void removeAll();
    int count() const { return int(m_entries.size()); }
    qint64 totalCost() const { return m_totalCost; }

    // Main thread. A cached page thumbnail finishes at once; otherwise the store's loader is
    // asked (it starts a run for a missing or stale one) and its page thumbnail, or else the
    // image, kept under the key + "|image", is decoded off the main thread.
    Task<std::optional<QImage>> loadImage(const Artwork& artwork, AppStore& store, int maxPixel);

    // Any thread: the picture with its longest side at most `maxPixel`, orientation applied,
    // decoded at that size. None for missing or undecodable bytes.
    static std::optional<QImage> decodeThumbnail(const std::optional<QByteArray>& data, int maxPixel);

    // Decodes run, and loads not finished yet (for tests and the benchmark).
    static std::atomic<qint64> decodeCount;
    int loadsInFlight() const { return m_loadsInFlight; }

private:
    ArtworkThumbnailCache() = default;
    struct Entry {
        QImage image;
        qint64 cost = 0;
        std::list<QString>::iterator order;
    };
    void evict();

    QHash<QString, Entry> m_entries;
    std::list<QString> m_order;  // most recent first
    qint64 m_totalCost = 0;
    int m_loadsInFlight = 0;
};

// One artwork's cover thumbnail for a view: loads when active and its key changes, keeps
// the last picture while the next loads, fades it in.
class CoverThumbSource : public QObject {
    Q_OBJECT

public:
    CoverThumbSource(AppStore& store, int maxPixel, QObject* parent = nullptr);

    void setArtwork(const Artwork& artwork);
    const Artwork& artwork() const { return m_artwork; }
    // Off-screen views stay inactive, so only what is seen is decoded.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // "id|path|size|version|a4|board-<maxPixel>".
    QString viewKey() const;
    const QImage& image() const { return m_image; }
    // 0 until the picture is faded in.
    double imageOpacity() const { return m_opacity; }
    bool hasImagePath() const { return m_artwork.imagePath.has_value(); }
    const std::optional<QString>& loadedKey() const { return m_loadedKey; }

Q_SIGNALS:
    void changed();

private:
    void loadIfNeeded();
    void setOpacity(double opacity, bool animated);

    AppStore& m_store;
    int m_maxPixel;
    Artwork m_artwork;
    bool m_active = false;
    QImage m_image;
    double m_opacity = 0;
    std::optional<QString> m_loadedKey;
    // The unit and layout the picture on show was laid out with.
    QString m_imageLayout;
    QString m_loadingKey;
    QPointer<QVariantAnimation> m_fade;
};

enum class ThumbContentMode { fit, fill };

// Paints a cover thumbnail into `rect`: the background, the picture (faded), or the
// placeholder ("photo" without image path, a small progress ring while loading).
void paintCoverThumb(class QPainter& painter, const QRectF& rect, const CoverThumbSource& source,
                     ThumbContentMode mode, const QColor& background, double cornerRadius = 2);

// paintCoverThumb for a view that repaints often (scrolling): what it paints is kept as a
// pixmap and made again only when something it shows changes. A picture still fading in
// is painted directly.
class CoverThumbFrame {
public:
    void paint(QPainter& painter, const QRectF& rect, const CoverThumbSource& source, ThumbContentMode mode,
               const QColor& background, double cornerRadius);

private:
    QPixmap m_pixmap;
    QString m_key;
};

class ArtworkBoardCoverThumb : public QWidget {
    Q_OBJECT

public:
    ArtworkBoardCoverThumb(AppStore& store, const Artwork& artwork, int maxPixel, ThumbContentMode mode,
                           const QColor& background, QWidget* parent = nullptr);

    void setArtwork(const Artwork& artwork) { m_source->setArtwork(artwork); }
    CoverThumbSource& source() { return *m_source; }

protected:
    void paintEvent(class QPaintEvent* event) override;
    void showEvent(class QShowEvent* event) override;

private:
    CoverThumbSource* m_source;
    ThumbContentMode m_mode;
    QColor m_background;
};

}  // namespace quorvane
