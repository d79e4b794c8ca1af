#include "pdf/PortfolioPdfRenderer.h"

#include "pdf/ImageLibrary.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QScopeGuard>

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace quorvane {

// ---- Description cache ------------------------------------------------------------

ArtworkDescriptionWrapCache& ArtworkDescriptionWrapCache::shared()
{
    static ArtworkDescriptionWrapCache cache;
    return cache;
}

std::optional<QList<WrappedArtworkLine>> ArtworkDescriptionWrapCache::lines(const QString& key)
{
    QMutexLocker locker(&m_lock);
    auto it = m_store.constFind(key);
    if (it == m_store.constEnd()) {
        ++m_missCount;
        return std::nullopt;
    }
    ++m_hitCount;
    return *it;
}

void ArtworkDescriptionWrapCache::insert(const QList<WrappedArtworkLine>& lines, const QString& key)
{
    // The words only: a paragraph's layout belongs to the text engine (and thread) that
    // made it.
    QList<WrappedArtworkLine> words = lines;
    for (WrappedArtworkLine& line : words)
        line.line.paragraph.reset();
    QMutexLocker locker(&m_lock);
    if (m_store.size() >= kCapacity)
        m_store.clear();
    m_store.insert(key, words);
}

int ArtworkDescriptionWrapCache::hitCount() const
{
    QMutexLocker locker(&m_lock);
    return m_hitCount;
}

int ArtworkDescriptionWrapCache::missCount() const
{
    QMutexLocker locker(&m_lock);
    return m_missCount;
}

int ArtworkDescriptionWrapCache::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_store.size());
}

void ArtworkDescriptionWrapCache::removeAll()
{
    QMutexLocker locker(&m_lock);
    m_store.clear();
}

PreparedJpegCache& PreparedJpegCache::shared()
{
    static PreparedJpegCache cache;
    return cache;
}

std::optional<QByteArray> PreparedJpegCache::jpeg(const QByteArray& source, int longEdge, int quality,
                                                 QString* fileName)
{
    const size_t hash = qHash(QByteArrayView(source));
    QString folder;
    std::optional<QByteArray> inMemory;
    QString knownName;
    {
        QMutexLocker locker(&m_lock);
        folder = m_folder;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->isFor(hash, longEdge, quality, source)) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                ++m_hitCount;
                inMemory = m_entries.front().jpeg;
                knownName = m_entries.front().fileName;
                break;
            }
        }
    }
    if (inMemory) {
        // The folder drops its least recently used files: a picture served from memory is
        // used as much as one read from its file.
        if (!folder.isEmpty())
            markUsed(folder + QLatin1Char('/') + (knownName.isEmpty() ? this->fileName(source, longEdge, quality) : knownName));
        return inMemory;
    }
    if (!folder.isEmpty()) {
        const QString name = this->fileName(source, longEdge, quality);
        if (fileName)
            *fileName = name;
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray jpeg = file.readAll();
            // Written whole through a rename: anything else is not a file of this cache.
            if (jpeg.startsWith("\xFF\xD8") && jpeg.endsWith("\xFF\xD9")) {
                file.close();
                markUsed(file.fileName());
                insertInMemory(source, longEdge, quality, jpeg, name);
                QMutexLocker locker(&m_lock);
                ++m_hitCount;
                return jpeg;
            }
        }
    }
    QMutexLocker locker(&m_lock);
    ++m_missCount;
    return std::nullopt;
}

void PreparedJpegCache::insert(const QByteArray& source, int longEdge, int quality, const QByteArray& jpeg,
                               QString fileName)
{
    QString folder;
    qint64 maximumBytes = 0;
    {
        QMutexLocker locker(&m_lock);
        folder = m_folder;
        maximumBytes = m_maximumFolderBytes;
    }
    if (!folder.isEmpty() && fileName.isEmpty())
        fileName = this->fileName(source, longEdge, quality);
    insertInMemory(source, longEdge, quality, jpeg, fileName);
    if (folder.isEmpty() || !(QFileInfo(folder).isDir() || QDir().mkdir(folder)))
        return;
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.commit())
        trimFolder(folder, maximumBytes);
}

bool PreparedJpegCache::beginMaking(const QByteArray& source, int longEdge, int quality)
{
    const size_t hash = qHash(QByteArrayView(source));
    const auto same = [&](const Entry& e) { return e.isFor(hash, longEdge, quality, source); };
    QMutexLocker locker(&m_lock);
    // Made since the caller looked: it looks again.
    if (std::any_of(m_entries.begin(), m_entries.end(), same))
        return false;
    if (std::none_of(m_making.begin(), m_making.end(), same)) {
        m_making.push_back(Entry{hash, longEdge, quality, source, {}});
        return true;
    }
    while (std::any_of(m_making.begin(), m_making.end(), same))
        m_made.wait(&m_lock);
    return false;
}

void PreparedJpegCache::endMaking(const QByteArray& source, int longEdge, int quality)
{
    const size_t hash = qHash(QByteArrayView(source));
    QMutexLocker locker(&m_lock);
    m_making.remove_if([&](const Entry& e) { return e.isFor(hash, longEdge, quality, source); });
    m_made.wakeAll();
}

void PreparedJpegCache::insertInMemory(const QByteArray& source, int longEdge, int quality, const QByteArray& jpeg,
                                       const QString& fileName)
{
    const qsizetype bytes = source.size() + jpeg.size();
    if (bytes > kMaximumBytes)
        return;
    const size_t hash = qHash(QByteArrayView(source));
    QMutexLocker locker(&m_lock);
    m_entries.remove_if([&](const Entry& e) {
        const bool same = e.isFor(hash, longEdge, quality, source);
        if (same)
            m_bytes -= e.source.size() + e.jpeg.size();
        return same;
    });
    m_entries.push_front(Entry{hash, longEdge, quality, source, jpeg, fileName});
    m_bytes += bytes;
    while (m_bytes > kMaximumBytes) {
        m_bytes -= m_entries.back().source.size() + m_entries.back().jpeg.size();
        m_entries.pop_back();
    }
}

void PreparedJpegCache::setFolder(const QString& folder, qint64 maximumFolderBytes)
{
    QMutexLocker locker(&m_lock);
    m_folder = folder;
    m_maximumFolderBytes = maximumFolderBytes;
}

QString PreparedJpegCache::fileName(const QByteArray& source, int longEdge, int quality)
{
    QCryptographicHash digest(QCryptographicHash::Blake2b_256);
    digest.addData(source);
    // Another image library, or other settings of our own, may encode the same picture differently.
    digest.addData(QStringLiteral("|%1|%2|%3|%4")
                       .arg(longEdge)
                       .arg(quality)
                       .arg(QLatin1String(vips_version_string()), QLatin1String(kEncodingSettings))
                       .toUtf8());
    return QString::fromLatin1(digest.result().toHex()) + QStringLiteral(".jpg");
}

void PreparedJpegCache::markUsed(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

void PreparedJpegCache::trimFolder(const QString& folder, qint64 maximumBytes)
{
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo& file : files) {  // most recently used first
        total += file.size();
        if (total > maximumBytes)
            QFile::remove(file.filePath());
    }
}

int PreparedJpegCache::hitCount() const
{
    QMutexLocker locker(&m_lock);
    return m_hitCount;
}

int PreparedJpegCache::missCount() const
{
    QMutexLocker locker(&m_lock);
    return m_missCount;
}

void PreparedJpegCache::removeAll()
{
    QMutexLocker locker(&m_lock);
    m_entries.clear();
    m_bytes = 0;
}

QList<WrappedArtworkLine> PortfolioPdfRenderer::wrapArtworkDescription(const QString& text, double maxWidth,
                                                                       const PdfFont& font, PdfTextEngine& engine)
{
    // The exact width: a column half a point narrower may break the lines elsewhere.
    const QString key = PdfTextEngine::fontName(font) + QLatin1Char('|') + QString::number(font.size, 'g', 17)
                        + QLatin1Char('|') + QString::number(maxWidth, 'g', 17) + QLatin1Char('|') + text;
    auto& cache = ArtworkDescriptionWrapCache::shared();
    if (auto hit = cache.lines(key))
        return *hit;
    // Measured without the lock: two threads missing on one key both compute, the later wins.
    QList<WrappedArtworkLine> lines = wrapDescriptionLines(text, maxWidth, wrapIn(engine, font));
    cache.insert(lines, key);
    return lines;
}

// ---- Image preparation ------------------------------------------------------------

namespace {

// Larger pictures than this are refused rather than decoded (a 150-megapixel medium
// format frame still passes).
constexpr double kMaxPixels = 150e6;

// Only raster picture formats; vector and document loaders (SVG, PDF) are not images
// for an artwork page.
std::optional<QString> rasterLoader(const QByteArray& data)
{
    const char* loader = vips_foreign_find_load_buffer(data.constData(), size_t(data.size()));
    if (!loader) {
        vips_error_clear();
        return std::nullopt;
    }
    const QString name = QString::fromLatin1(loader).toLower();
    // Class names such as "VipsForeignLoadJpegBuffer".
    for (const char* allowed :
         {"loadjpeg", "loadpng", "loadspng", "loadwebp", "loadtiff", "loadgif", "loadnsgif", "loadheif"}) {
        if (name.contains(QLatin1String(allowed)))
            return name;
    }
    return std::nullopt;
}

struct Blob {
    explicit Blob(const QByteArray& data) : blob(vips_blob_new(nullptr, data.constData(), size_t(data.size()))) {}
    ~Blob() { vips_area_unref(VIPS_AREA(blob)); }
    VipsBlob* blob;
};

std::optional<vips::VImage> openChecked(const QByteArray& data)
{
    if (!rasterLoader(data))
        return std::nullopt;
    vips::VImage image = vips::VImage::new_from_buffer(data.constData(), size_t(data.size()), "");
    if (double(image.width()) * double(image.height()) > kMaxPixels)
        return std::nullopt;
    return image;
}

int orientationOf(const vips::VImage& image)
{
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0)
        return 1;
    const int o = image.get_int(VIPS_META_ORIENTATION);
    return o >= 1 && o <= 8 ? o : 1;
}

// 8-bit sRGB with three bands, or four with alpha.
vips::VImage toSrgb8(vips::VImage image)
{
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() > 4)
        image = image.extract_band(0, vips::VImage::option()->set("n", 4));
    return image;
}

std::optional<PdfImage> pixelsOf(vips::VImage image)
{
    image = toSrgb8(image);
    if (image.bands() != 3 && image.bands() != 4)
        return std::nullopt;
    size_t size = 0;
    void* memory = image.write_to_memory(&size);
    std::unique_ptr<void, void (*)(void*)> owned(memory, g_free);
    if (size != size_t(image.width()) * size_t(image.height()) * size_t(image.bands()))
        return std::nullopt;
    return PdfImage::fromPixels(static_cast<const unsigned char*>(memory), image.width(), image.height(),
                                image.bands());
}

std::optional<vips::VImage> downscaled(const QByteArray& data, double maxLongEdge)
{
    if (!openChecked(data))
        return std::nullopt;
    const int edge = int(std::max(1.0, std::trunc(maxLongEdge)));
    Blob blob(data);
    return vips::VImage::thumbnail_buffer(
        blob.blob, edge, vips::VImage::option()->set("height", edge)->set("size", VIPS_SIZE_DOWN));
}

PortfolioPdfRenderer::PreparedPdfImage prepared(PdfImage image, std::optional<qint64> preparedSize, qint64 sourceSize)
{
    const int w = image.width();
    const int h = image.height();
    return {std::move(image), preparedSize, sourceSize, w, h};
}

}  // namespace

std::optional<PortfolioPdfRenderer::PreparedPdfImage> PortfolioPdfRenderer::decodedPdfImage(const QByteArray& data) const
{
    ensureImageLibrary();
    try {
        auto image = openChecked(data);
        if (!image)
            return std::nullopt;
        // A JPEG goes into the PDF as its own bytes, turned upright by the page transform.
        if (auto info = PdfImage::readJpegInfo(data);
            info && info->width == image->width() && info->height == image->height()) {
            if (auto jpeg = PdfImage::fromJpeg(data, orientationOf(*image)))
                return prepared(std::move(*jpeg), std::nullopt, data.size());
        }
        auto pixels = pixelsOf(image->autorot());
        if (!pixels)
            return std::nullopt;
        return prepared(std::move(*pixels), std::nullopt, data.size());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<QSize> PortfolioPdfRenderer::uprightHeaderSize(const QByteArray& data)
{
    ensureImageLibrary();
    try {
        // Every preparation starts with this check; the loader reads the header only.
        auto image = openChecked(data);
        if (!image)
            return std::nullopt;
        const bool turned = orientationOf(*image) >= 5;
        return turned ? QSize(image->height(), image->width()) : QSize(image->width(), image->height());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<QByteArray> PortfolioPdfRenderer::jpegReencodedData(const QByteArray& data, const JpegMaker& make) const
{
    const double maxLongEdge = imagePreparationPolicy.maxLongEdge.value_or(1600);
    const int quality = std::clamp(int(std::lround(imagePreparationPolicy.jpegQuality.value_or(0.78) * 100)), 1, 100);
    // The cache key holds the edge as downscaled() truncates it.
    const int edgeKey = int(std::max(1.0, std::trunc(std::clamp(maxLongEdge, 1.0, 1e9))));
    PreparedJpegCache& cache = PreparedJpegCache::shared();
    QString cacheFileName;
    // A picture another thread is making is waited for rather than made twice.
    do {
        if (std::optional<QByteArray> cached = cache.jpeg(data, edgeKey, quality, &cacheFileName))
            return cached;
    } while (!cache.beginMaking(data, edgeKey, quality));
    const auto making = qScopeGuard([&] { cache.endMaking(data, edgeKey, quality); });
    if (make) {
        if (std::optional<QByteArray> jpeg = make(data, edgeKey, quality); jpeg && !jpeg->isEmpty()) {
            cache.insert(data, edgeKey, quality, *jpeg, cacheFileName);
            return jpeg;
        }
    }
    ensureImageLibrary();
    try {
        auto small = downscaled(data, maxLongEdge);
        if (!small)
            return std::nullopt;
        vips::VImage image = *small;
        if (image.has_alpha())
            image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255, 255, 255}));
        image = toSrgb8(image);
        void* buffer = nullptr;
        size_t size = 0;
        image.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("Q", quality)->set("strip", true));
        QByteArray jpeg(static_cast<const char*>(buffer), qsizetype(size));
        g_free(buffer);
        if (jpeg.isEmpty())
            return std::nullopt;
        cache.insert(data, edgeKey, quality, jpeg, cacheFileName);
        return jpeg;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<PortfolioPdfRenderer::PreparedPdfImage> PortfolioPdfRenderer::preparePdfImage(const QByteArray& data) const
{
    if (!imagePreparationPolicy.maxLongEdge && !imagePreparationPolicy.jpegQuality)
        return decodedPdfImage(data);
    if (auto jpeg = jpegReencodedData(data)) {
        if (auto image = PdfImage::fromJpeg(*jpeg, 1))
            return prepared(std::move(*image), jpeg->size(), data.size());
    }
    ensureImageLibrary();
    try {
        if (auto small = downscaled(data, imagePreparationPolicy.maxLongEdge.value_or(1600))) {
            if (auto pixels = pixelsOf(*small))
                return prepared(std::move(*pixels), std::nullopt, data.size());
        }
    } catch (const vips::VError&) {
        vips_error_clear();
    }
    return decodedPdfImage(data);
}

// ---- Artwork pages ----------------------------------------------------------------

int PortfolioPdfRenderer::drawArtworkPages(PdfCanvas& context, QSizeF pageSize, const ArtworksData& artworks) const
{
    const PdfFont regular = PdfFont::regular(style.bodySize);
    const PdfFont bold = PdfFont::bold(style.bodySize);
    int pages = 0;
    const qsizetype count = artworks.images.size();
    const auto sourceOf = [&](qsizetype i) {
        return imageDataForArtwork ? imageDataForArtwork(artworks.images[i]) : std::nullopt;
    };
    // Decoding and scaling a picture takes longer than drawing its page: the next pictures
    // are read and prepared side by side while the pages before them are drawn, a few at a
    // time so that only those few are held, whatever the number of artworks. The pages come
    // out as one after another would make them.
    constexpr qsizetype kPreparedAhead = 4;
    std::vector<std::future<std::optional<PreparedPdfImage>>> prepared(static_cast<size_t>(count));
    qsizetype started = 0;
    const auto prepareUpTo = [&](qsizetype end) {
        for (; started < std::min(end, count); ++started) {
            if (std::optional<QByteArray> source = sourceOf(started))
                prepared[size_t(started)] = std::async(
                    std::launch::async, [this, bytes = std::move(*source)] { return preparePdfImage(bytes); });
        }
    };
    for (qsizetype i = 0; i < count; ++i) {
        const Artwork& artwork = artworks.images[i];
        // A layout pass only needs to know that the picture gets a page: its header says so
        // without decoding it.
        std::optional<PreparedPdfImage> image;
        QSize size;
        if (context.isLayoutOnly()) {
            const std::optional<QByteArray> data = sourceOf(i);
            const std::optional<QSize> header = data ? uprightHeaderSize(*data) : std::nullopt;
            if (!header)
                continue;
            size = *header;
        } else {
            prepareUpTo(i + kPreparedAhead);
            if (!prepared[size_t(i)].valid())
                continue;
            image = prepared[size_t(i)].get();
            if (!image)
                continue;
            size = QSize(image->image.width(), image->image.height());
        }
        context.beginPage();
        ++pages;

        struct Row {
            QString text;
            PdfFont font;
        };
        QList<Row> rows;
        for (const Row& row : {Row{artwork.title.trimmed(), bold}, Row{artwork.medium.trimmed(), regular},
                               Row{dimensionText(artwork, artworks.unit), regular},
                               Row{artwork.year.trimmed(), regular}}) {
            if (!row.text.isEmpty())
                rows.append(row);
        }
        const QString description =
            artworks.layoutMode == ArtworkLayoutMode::artworkText ? artwork.artworkText.trimmed() : QString();

        struct MetaLine {
            TextLine line;
            PdfFont font;
        };
        struct Plan {
            ArtworkPageLayout l;
            QList<MetaLine> metaLines;
            DescriptionFlow flow;
        };
        // The rows' column: from the picture's left edge to the page's right margin.
        const auto rowWidth = [&](const ArtworkPageLayout& l) { return pageSize.width() - style.margin - l.x; };
        QList<WrappedArtworkLine> lines;
        // The page with the picture at most `maxDrawnHeight` high.
        const auto planFor = [&](double maxDrawnHeight) {
            Plan plan;
            // Each row wraps within the page from the picture's left edge. When the wrapped
            // lines reach lower than the rows as one line each would (or the bottom margin),
            // the picture's area gives up the height they need.
            double metaRoom = 0;
            for (int attempt = 0; attempt < 8; ++attempt) {
                plan.l = artworkPageLayout(pageSize, size.width(), size.height(), artworks.layoutMode, style,
                                           metaTopGap, metaRoom, maxDrawnHeight);
                plan.metaLines.clear();
                for (const Row& row : rows) {
                    const double width = rowWidth(plan.l);
                    const WrappedText wrapped = context.textEngine().wrap(row.text, row.font, width, width);
                    for (const TextLine& line : wrapped.textLines())
                        plan.metaLines.append({line, row.font});
                }
                if (plan.metaLines.size() == rows.size())
                    break;
                const double floor = std::min(plan.l.firstRowY - (rows.size() - 1) * style.lineHeight, style.margin);
                const double deficit = floor - (plan.l.firstRowY - (plan.metaLines.size() - 1) * style.lineHeight);
                if (deficit <= 1e-9)
                    break;
                metaRoom += deficit;
            }
            const double ceiling = plan.metaLines.isEmpty()
                ? plan.l.lowerEdge
                : plan.l.firstRowY - (plan.metaLines.size() - 1) * style.lineHeight;
            plan.flow = flowDescriptionLines(lines, ceiling, pageSize.height(), style);
            return plan;
        };
        Plan plan = planFor(std::numeric_limits<double>::infinity());
        // The description keeps the column the whole picture gives it, however small the
        // picture becomes for it.
        const double descriptionWidth = plan.l.descriptionWidth;
        if (!description.isEmpty()) {
            // A page that is drawn wraps on its own engine: each line is drawn from the layout
            // that broke it. A layout pass only counts the lines, which the cache knows.
            lines = context.isLayoutOnly()
                ? wrapArtworkDescription(description, descriptionWidth, regular, context.textEngine())
                : wrapDescriptionLines(description, descriptionWidth, wrapIn(context.textEngine(), regular));
            plan = planFor(std::numeric_limits<double>::infinity());
        }
        if (!plan.flow.fitsFirstPage()) {
            // A description longer than its room: the picture gives up height, down to its
            // floor, until the whole text fits under it; what does not fit even then goes
            // on to the next pages.
            double fits = artworkPictureFloor(pageSize, plan.l.drawnHeight, style);
            double tooTall = plan.l.drawnHeight;
            if (fits < tooTall) {
                if (planFor(fits).flow.fitsFirstPage()) {
                    while (tooTall - fits > 0.25) {
                        const double middle = (fits + tooTall) / 2;
                        (planFor(middle).flow.fitsFirstPage() ? fits : tooTall) = middle;
                    }
                }
                plan = planFor(fits);
            }
        }

        const ArtworkPageLayout& l = plan.l;
        if (image)
            context.drawImage(image->image, QRectF(l.x, l.rectTop, l.drawnWidth, l.drawnHeight));

        double y = l.firstRowY;
        for (const MetaLine& line : plan.metaLines) {
            context.drawParagraphLine(line.line, l.x, rowWidth(l), y, line.font);
            y -= style.lineHeight;
        }
        const auto drawDescriptionLine = [&](const PlacedDescriptionLine& placed) {
            const WrappedArtworkLine& line = lines.at(placed.index);
            context.drawParagraphLine(line.line, l.x, descriptionWidth, placed.y, regular);
        };
        for (const PlacedDescriptionLine& line : plan.flow.firstPage)
            drawDescriptionLine(line);
        // The rest of the description, in the same column on pages of its own.
        for (const QList<PlacedDescriptionLine>& page : plan.flow.laterPages) {
            context.beginPage();
            ++pages;
            for (const PlacedDescriptionLine& line : page)
                drawDescriptionLine(line);
        }
    }
    return pages;
}

}  // namespace quorvane
