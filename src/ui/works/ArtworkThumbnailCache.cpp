/*
 * Loads artwork thumbnails, keeps the decoded images in one process-wide cache, and paints them,
 * with a placeholder while there is no picture. A source builds a key from its artwork and the
 * store's state and asks the cache. On a miss, a load tries the page thumbnail first and the
 * artwork's own image second, decodes the bytes in a task, stores the result and hands it back to
 * the source, which fades it in and signals a repaint. A source loads only while it is active. The
 * cache limits both the number of images and their bytes, and drops the least recently used first.
 */
#include "ui/works/ArtworkThumbnailCache.h"

#include "rendering/ImageOptimizer.h"
#include "rendering/ScreenImages.h"
#include "store/AppStore.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>


namespace quorvane {

// Counts only the decodes that get past the checks in decodeThumbnail, so cache hits and empty
// data leave it unchanged.
std::atomic<qint64> ArtworkThumbnailCache::decodeCount{0};

ArtworkThumbnailCache& ArtworkThumbnailCache::shared()
{
    static ArtworkThumbnailCache* instance = new ArtworkThumbnailCache;  // lives to the end of the process
    return *instance;
}

// Whatever changes the pixels has to be part of this key, or an outdated picture would be found.
// An artwork with no image path, size or version, on A4 at 240 pixels, gives its id followed by
// "|none|0|a4|0|240|" and the layout signature.
QString ArtworkThumbnailCache::cacheKey(const Artwork& artwork, const AppStore& store, int maxPixel)
{
    const QString format = store.exportOptions().format == PdfFormat::letter ? QStringLiteral("letter")
                                                                             : QStringLiteral("a4");
    // The unit and layout too: projects that share the artwork lay its page out with their own.
    return QStringList{artwork.id,
                       artwork.imagePath.value_or(QStringLiteral("none")),
                       QString::number(artwork.imageByteSize.value_or(0)),
                       format,
                       QString::number(store.artworkPdfThumbVersionByID().value(artwork.id, 0)),
                       QString::number(maxPixel),
                       store.thumbnails().artworkPageLayoutSignature()}
        .join(QLatin1Char('|'));
}

// Bytes in memory, padding included: 200 by 100 pixels at 4 bytes each cost 80,000. A null image
// would come to 0 and is counted as 1.
qint64 ArtworkThumbnailCache::cost(const QImage& image)
{
    return std::max<qint64>(qint64(image.bytesPerLine()) * image.height(), 1);
}

std::optional<QImage> ArtworkThumbnailCache::object(const QString& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    // Moves the key to the front as the most recently used. Splicing relinks the list node without
    // copying it, so the iterator held in the entry stays valid.
    m_order.splice(m_order.begin(), m_order, it->order);
    return it->image;
}

void ArtworkThumbnailCache::insert(const QString& key, const QImage& image)
{
    auto it = m_entries.find(key);
    // An entry under the same key goes first, with its cost and its place in the order. Otherwise
    // its bytes would be counted twice and its key would stand in the list twice.
    if (it != m_entries.end()) {
        m_totalCost -= it->cost;
        m_order.erase(it->order);
        m_entries.erase(it);
    }
    m_order.push_front(key);
    const qint64 c = cost(image);
    // The entry keeps an iterator to its own list node, so the key has to be pushed to the front
    // before this line.
    m_entries.insert(key, Entry{image, c, m_order.begin()});
    m_totalCost += c;
    evict();
}

void ArtworkThumbnailCache::evict()
{
    // The newest image is at the front and so goes last, but it can go too: one that costs more
    // than kCostLimit by itself is dropped as soon as it is inserted.
    while (!m_order.empty() && (m_entries.size() > kCountLimit || m_totalCost > kCostLimit)) {
        const QString oldest = m_order.back();
        m_order.pop_back();
        // The cost is read from the entry, so this has to come before the entry is removed.
        m_totalCost -= m_entries.value(oldest).cost;
        m_entries.remove(oldest);
    }
}

// Loads already running are not stopped: they still insert their image when they end, and
// m_loadsInFlight is left for them to count down.
void ArtworkThumbnailCache::removeAll()
{
    m_entries.clear();
    m_order.clear();
    m_totalCost = 0;
}

Task<std::optional<QImage>> ArtworkThumbnailCache::loadImage(const Artwork& artwork, AppStore& store, int maxPixel)
{
    const QString key = cacheKey(artwork, store, maxPixel);
    // A hit returns a finished task and is not counted as a load in flight.
    if (auto hit = object(key))
        return Task<std::optional<QImage>>::ready(hit);
    auto result = Task<std::optional<QImage>>::pending();
    ++m_loadsInFlight;
    QPointer<AppStore> weak(&store);
    // The paths below end here, so that the count goes down once and the waiting task is resolved,
    // with no image when nothing could be loaded.
    auto finish = [result](const std::optional<QImage>& image) {
        --shared().m_loadsInFlight;
        result.resolve(image);
    };
    auto decodeAndFinish = [finish, maxPixel](const QString& cacheKey, const std::optional<QByteArray>& bytes) {
        Task<std::optional<QImage>>::run(TaskPriority::utility, [bytes, maxPixel](const CancellationFlag&) {
            return decodeThumbnail(bytes, maxPixel);
        }).then(nullptr, [finish, cacheKey](const std::optional<QImage>& image) {
            if (image)
                shared().insert(cacheKey, *image);
            finish(image);
        });
    };
    // The store's loader is asked every time no page thumbnail is cached: it is what starts
    // the run that makes a missing one. The image shown meanwhile is kept under a key of its
    // own, so that it never stands for the page thumbnail.
    store.thumbnails().loadArtworkThumbnailData(artwork).then(&store, [weak, artwork, key, finish, decodeAndFinish](
                                                             const std::optional<QByteArray>& thumb) {
        // Empty bytes count as a missing page thumbnail and lead on to the artwork's own image.
        if (thumb && !thumb->isEmpty())
            return decodeAndFinish(key, thumb);
        const QString imageKey = key + QStringLiteral("|image");
        if (auto hit = shared().object(imageKey))
            return finish(hit);
        if (!weak)
            return finish(std::nullopt);
        weak->renders().loadArtworkImageData(artwork).then(weak, [decodeAndFinish, imageKey](const std::optional<QByteArray>& data) {
            decodeAndFinish(imageKey, data);
        });
    });
    return result;
}

std::optional<QImage> ArtworkThumbnailCache::decodeThumbnail(const std::optional<QByteArray>& data, int maxPixel)
{
    // Missing data is a normal case here: the image loader's answer is passed on unchecked, and
    // this turns it into "no image".
    if (!data || data->isEmpty() || maxPixel <= 0)
        return std::nullopt;
    ++decodeCount;
    return decodeShrunkImage(*data, maxPixel);
}

// --- CoverThumbSource

CoverThumbSource::CoverThumbSource(AppStore& store, int maxPixel, QObject* parent)
    : QObject(parent), m_store(store), m_maxPixel(maxPixel)
{
    // An inactive source skips store changes and catches up in setActive, which compares the keys
    // again.
    auto reload = [this] {
        if (m_active)
            loadIfNeeded();
    };
    connect(&store, &AppStore::exportOptionsChanged, this, reload);
    connect(&store, &AppStore::artworkPdfThumbVersionByIDChanged, this, reload);
}

void CoverThumbSource::setArtwork(const Artwork& artwork)
{
    m_artwork = artwork;
    if (m_active)
        loadIfNeeded();
}

// Switching off neither cancels a running load nor clears the picture. It only keeps later changes
// from starting a load.
void CoverThumbSource::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        loadIfNeeded();
}

// Names the state a picture was loaded for, and is compared with m_loadedKey and m_loadingKey. It
// has to change whenever the cache key does, or loadIfNeeded would return early and keep the old
// picture. At 240 pixels it ends in "|board-240".
QString CoverThumbSource::viewKey() const
{
    const QString format = m_store.exportOptions().format == PdfFormat::letter ? QStringLiteral("letter")
                                                                               : QStringLiteral("a4");
    return QStringList{m_artwork.id, m_artwork.imagePath.value_or(QStringLiteral("none")),
                       QString::number(m_artwork.imageByteSize.value_or(0)),
                       QString::number(m_store.artworkPdfThumbVersionByID().value(m_artwork.id, 0)), format,
                       m_store.thumbnails().artworkPageLayoutSignature()}
               .join(QLatin1Char('|'))
        + QStringLiteral("|board-") + QString::number(m_maxPixel);
}

void CoverThumbSource::setOpacity(double opacity, bool animated)
{
    // The running fade has to stop first, or its next step would overwrite the value set below.
    if (m_fade)
        m_fade->stop();
    // A fade between equal values emits no value: a new picture over a shown one (the page
    // after the image, a new page) would stay unpainted.
    if (!animated || reduceMotion() || m_opacity == opacity) {
        m_opacity = opacity;
        Q_EMIT changed();
        return;
    }
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(m_opacity);
    fade->setEndValue(opacity);
    fade->setDuration(140);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    // Each step is stored, so a fade stopped at 0.4 leaves 0.4 as the start of the next one.
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        Q_EMIT changed();
    });
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void CoverThumbSource::loadIfNeeded()
{
    const QString key = viewKey();
    // The picture is checked as well as the key: a load that found nothing also sets m_loadedKey,
    // and the next call should try again.
    if (m_loadedKey == key && !m_image.isNull()) {
        if (m_opacity < 1)
            setOpacity(1, false);
        return;
    }
    // Several store signals can arrive during one load, and the same key is not requested twice.
    if (m_loadingKey == key)
        return;
    m_loadingKey = key;
    // A page laid out with another unit or layout (another project's, of an artwork both
    // share) does not stay on show while this one loads.
    const QString layout = m_store.thumbnails().artworkPageLayoutSignature();
    // With an unchanged layout the old picture stays on show until the new one replaces it, which
    // avoids a blank moment.
    if (layout != m_imageLayout)
        m_image = QImage();
    // A picture already in the cache shows at once, without a fade.
    const QString cacheKey = ArtworkThumbnailCache::cacheKey(m_artwork, m_store, m_maxPixel);
    if (auto hit = ArtworkThumbnailCache::shared().object(cacheKey)) {
        // Clearing this also makes a load that is still running fail the key check in its
        // callback, so it can't replace the picture set here.
        m_loadingKey.clear();
        m_image = *hit;
        m_imageLayout = layout;
        m_loadedKey = key;
        setOpacity(1, false);
        return;
    }
    // With nothing to show, the opacity starts at 0 so that the arriving picture fades in. If an
    // older picture is still shown at 1, the new one replaces it without a fade.
    if (m_image.isNull())
        setOpacity(0, false);
    QPointer<CoverThumbSource> self(this);
    ArtworkThumbnailCache::shared().loadImage(m_artwork, m_store, m_maxPixel)
        .then(this, [self, key, layout](const std::optional<QImage>& image) {
            if (!self || self->m_loadingKey != key)
                return;  // a newer key is loading
            self->m_loadingKey.clear();
            self->m_loadedKey = key;
            self->m_imageLayout = layout;
            self->m_image = image.value_or(QImage());
            if (image)
                self->setOpacity(1, true);
            else
                Q_EMIT self->changed();
        });
}

// --- Painting

void paintCoverThumb(QPainter& painter, const QRectF& rect, const CoverThumbSource& source, ThumbContentMode mode,
                     const QColor& background, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect, background);
    const QImage& image = source.image();
    if (!image.isNull()) {
        // A 400 by 200 image in a 100 by 100 rectangle becomes 100 by 50 with fit. In the other
        // mode it becomes 200 by 100, and the clip cuts 50 off each side.
        const QSizeF size = image.size().scaled(rect.size().toSize(), mode == ThumbContentMode::fit
                                                                           ? Qt::KeepAspectRatio
                                                                           : Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                            size.width(), size.height());
        // Only the picture fades; the background under it is already painted in full.
        painter.setOpacity(source.imageOpacity());
        painter.drawImage(target, image);
        painter.setOpacity(1);
    } else if (!source.hasImagePath()) {
        const int side = 16;
        const QPixmap icon = tintedIcon(QStringLiteral("photo.on.rectangle"), AppPalette::textSecondary(), side,
                                        painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        painter.drawPixmap(QPointF(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0), icon);
    } else {
        // The mini progress indicator: a static ring segment.
        QPen pen(AppPalette::textSecondary(), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF ring(rect.center().x() - 7, rect.center().y() - 7, 14, 14);
        // Angles are in sixteenths of a degree. The arc starts at the top and runs 270 degrees
        // clockwise, ending at the left.
        painter.drawArc(ring, 90 * 16, -270 * 16);
    }
    painter.restore();
}

// Keeps the finished frame as a pixmap and paints it anew only when its key changes, which saves
// scaling and clipping on each repaint.
void CoverThumbFrame::paint(QPainter& painter, const QRectF& rect, const CoverThumbSource& source,
                            ThumbContentMode mode, const QColor& background, double cornerRadius)
{
    const QImage& image = source.image();
    // During a fade the frame differs at each step, so it is painted directly. The key can
    // therefore leave the opacity out.
    if (!image.isNull() && source.imageOpacity() < 1) {
        paintCoverThumb(painter, rect, source, mode, background, cornerRadius);
        return;
    }
    // Whole device pixels apart from the rectangle's own fraction, so the pixmap is copied
    // as it is, never resampled.
    const QPointF origin(std::floor(rect.left()), std::floor(rect.top()));
    // A rectangle at 10.25, 4.5 has its origin at 10, 4 and starts at 0.25, 0.5 inside the pixmap.
    // Moving it by whole units keeps the key, and the pixmap is reused.
    const QRectF local = rect.translated(-origin);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Without a picture the first part is 0, and hasImagePath tells the icon from the ring. The
    // text colour is included because both are drawn in it.
    const QString key = QStringLiteral("%1|%2|%3,%4,%5,%6|%7|%8|%9|%10|%11")
                            .arg(image.isNull() ? 0 : image.cacheKey())
                            .arg(source.hasImagePath())
                            .arg(local.left()).arg(local.top()).arg(local.width()).arg(local.height())
                            .arg(ratio)
                            .arg(background.rgba())
                            .arg(AppPalette::textSecondary().rgba())
                            .arg(int(mode))
                            .arg(cornerRadius);
    if (key != m_key) {
        // Measured to the right and bottom edges, so the fraction at the left and top is covered:
        // a right edge of 100.25 at ratio 2 gives 200.5, rounded up to 201.
        const QSize size(int(std::ceil(local.right() * ratio)), int(std::ceil(local.bottom() * ratio)));
        if (m_pixmap.size() != size.expandedTo(QSize(1, 1)))
            m_pixmap = QPixmap(size.expandedTo(QSize(1, 1)));
        // Set before painting, so that the painter below works in the same logical units as the
        // rectangle. The fill then clears what a reused pixmap still holds.
        m_pixmap.setDevicePixelRatio(ratio);
        m_pixmap.fill(Qt::transparent);
        QPainter frame(&m_pixmap);
        paintCoverThumb(frame, local, source, mode, background, cornerRadius);
        m_key = key;
    }
    painter.drawPixmap(origin, m_pixmap);
}

ArtworkBoardCoverThumb::ArtworkBoardCoverThumb(AppStore& store, const Artwork& artwork, int maxPixel,
                                               ThumbContentMode mode, const QColor& background, QWidget* parent)
    : QWidget(parent), m_source(new CoverThumbSource(store, maxPixel, this)), m_mode(mode), m_background(background)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The artwork is set before showEvent activates the source, so that the first load already has
    // it.
    m_source->setArtwork(artwork);
    connect(m_source, &CoverThumbSource::changed, this, qOverload<>(&QWidget::update));
}

void ArtworkBoardCoverThumb::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_source->setActive(true);
}

void ArtworkBoardCoverThumb::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCoverThumb(painter, QRectF(rect()), *m_source, m_mode, m_background);
}

}  // namespace quorvane
