#include "rendering/ImageOptimizer.h"

#include "rendering/LanczosReduce.h"

#include "pdf/PortfolioPdfRenderer.h"
#include "platform/Task.h"

#include <vips/vector.h>
#include <vips/vips8>

#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane {

namespace {

// Loaders that outside bytes may reach, by the class name libvips sniffs.
struct AcceptedLoader {
    const char* className;
    const char* mimeType;
};

constexpr AcceptedLoader kAcceptedLoaders[] = {
    {"VipsForeignLoadJpegBuffer", "image/jpeg"},
    {"VipsForeignLoadPngBuffer", "image/png"},
    {"VipsForeignLoadWebpBuffer", "image/webp"},
    {"VipsForeignLoadTiffBuffer", "image/tiff"},
    {"VipsForeignLoadNsgifBuffer", "image/gif"},
    {"VipsForeignLoadGifBuffer", "image/gif"},
    {"VipsForeignLoadHeifBuffer", "image/heic"},
};

struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};
using BlobPtr = std::unique_ptr<VipsBlob, BlobUnref>;

// The accepted loader for the bytes, or null.
const AcceptedLoader* sniffLoader(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    ensureImageLibrary();
    const char* found = vips_foreign_find_load_buffer(data.constData(), size_t(data.size()));
    if (!found) {
        vips_error_clear();
        return nullptr;
    }
    for (const AcceptedLoader& loader : kAcceptedLoaders) {
        if (std::strcmp(loader.className, found) == 0)
            return &loader;
    }
    return nullptr;
}

// Header only: nothing is decoded until pixels are asked for. `data` must outlive the image.
std::optional<vips::VImage> openHeader(const QByteArray& data)
{
    try {
        return vips::VImage::new_from_buffer(data.constData(), size_t(data.size()), "",
                                             vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

QString mimeTypeOf(const AcceptedLoader& loader, const QByteArray& data)
{
    if (std::strcmp(loader.className, "VipsForeignLoadHeifBuffer") == 0) {
        if (std::optional<vips::VImage> header = openHeader(data)) {
            const char* compression = nullptr;
            if (vips_image_get_typeof(header->get_image(), "heif-compression")
                && vips_image_get_string(header->get_image(), "heif-compression", &compression) == 0 && compression
                && std::strcmp(compression, "av1") == 0)
                return QStringLiteral("image/avif");
        }
    }
    return QString::fromLatin1(loader.mimeType);
}

int jpegQ(double quality)
{
    if (!std::isfinite(quality))
        return 75;
    return std::clamp(int(std::lround(quality * 100.0)), 1, 100);
}

// How much each axis of a `width` x `height` image shrinks to fit a `target` square, as
// libvips' thumbnail works it out (no crop; `down` never enlarges).
std::pair<double, double> fitShrinks(int width, int height, qint64 target, bool down)
{
    double h = double(width) / double(target);
    double v = double(height) / double(target);
    if (h < v)
        h = v;
    else
        v = h;
    if (down) {
        h = std::max(1.0, h);
        v = std::max(1.0, v);
    }
    return {std::min(h, double(width)), std::min(v, double(height))};
}

// The factors libvips' resize reduces each axis by (1: none) for those shrinks, each
// axis kept at one pixel at least.
std::pair<double, double> reduceFactors(int width, int height, qint64 target, bool down)
{
    const auto [h, v] = fitShrinks(width, height, target, down);
    return {1.0 / std::max(1.0 / h, 1.0 / width), 1.0 / std::max(1.0 / v, 1.0 / height)};
}

// Three 8-bit sRGB bands, as the JPEG loader gives a colour JPEG.
bool isPlainRgb(const vips::VImage& header)
{
    return header.bands() == 3 && header.format() == VIPS_FORMAT_UCHAR
        && header.interpretation() == VIPS_INTERPRETATION_sRGB && header.get_image()->Coding == VIPS_CODING_NONE;
}

// The whole factor (1 to 3) by which libvips' thumbnail would shrink an untagged, upright
// 8-bit RGB JPEG to fit a `target` square, loading it at full size; none for any other.
std::optional<int> wholeShrinkFactor(const vips::VImage& header, qint64 target, bool down, bool hasProfile)
{
    // The stream's vertical reduce is libvips' vector path, which the library may switch off.
    if (!vips_vector_isenabled() || hasProfile || vips_image_get_orientation(header.get_image()) != 1
        || !isPlainRgb(header))
        return std::nullopt;
    const auto [hFactor, vFactor] = reduceFactors(header.width(), header.height(), target, down);
    for (int factor = 1; factor <= 3; ++factor) {
        if (hFactor == factor && vFactor == factor)
            return factor;
    }
    return std::nullopt;
}

// libvips' thumbnail routine: fits the image into a `target` square, upright and in sRGB.
vips::VImage thumbnail(const QByteArray& data, qint64 target, bool down, bool hasProfile)
{
    vips::VOption* options = vips::VImage::option()
                                 ->set("height", int(target))
                                 ->set("size", down ? VIPS_SIZE_DOWN : VIPS_SIZE_BOTH)
                                 // Loaders otherwise fill a source that ends early with grey.
                                 ->set("option_string", "fail_on=truncated");
    if (hasProfile)
        options->set("export_profile", "srgb")->set("intent", VIPS_INTENT_RELATIVE);
    // The blob borrows the bytes, which outlive every image made from it here.
    BlobPtr blob(vips_blob_new(nullptr, data.constData(), size_t(data.size())));
    return vips::VImage::thumbnail_buffer(blob.get(), int(target), options);
}

// libvips' thumbnail of an 8-bit RGB JPEG that only shrinks, step by step, with the slow
// horizontal reduce replaced by reduceHorizontally: the same pixels in well under the
// time. None for any other image, which goes through the thumbnail routine itself.
std::optional<vips::VImage> shrinkJpeg(const QByteArray& data, const vips::VImage& header, qint64 target, bool down,
                                       bool hasProfile)
{
    if (!isPlainRgb(header))
        return std::nullopt;
    const auto [h0, v0] = fitShrinks(header.width(), header.height(), target, down);
    if (h0 < 1.0 || v0 < 1.0)
        return std::nullopt;
    // Shrink-on-load leaves at least a factor of two for the reduce.
    const double common = std::min(h0, v0);
    const int loadShrink = common >= 16 ? 8 : common >= 8 ? 4 : common >= 4 ? 2 : 1;
    vips::VImage in = vips::VImage::new_from_buffer(
        data.constData(), size_t(data.size()), "fail_on=truncated",
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("shrink", loadShrink));
    const auto [hFactor, vFactor] = reduceFactors(in.width(), in.height(), target, down);
    if (vFactor > 1.0)
        in = in.reducev(vFactor, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3)->set("gap", 2.0));
    if (hFactor > 1.0)
        in = reduceHorizontally(in, hFactor);
    if (hasProfile)
        in = in.icc_transform("srgb", vips::VImage::option()->set("intent", VIPS_INTENT_RELATIVE)->set("embedded", true));
    if (vips_image_get_orientation(header.get_image()) != 1)
        in = in.copy_memory().autorot();
    return in;
}

// The artwork page's picture of a web derivative, into PreparedJpegCache. A derivative is
// plain upright sRGB, which the streamed road turns into the library's very bytes.
void makePagePicture(const QByteArray& web)
{
    PortfolioPdfRenderer page;
    page.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
    page.jpegReencodedData(web, [](const QByteArray& data, int longEdge, int quality) -> std::optional<QByteArray> {
        const ImageDerivativePreset picture{ImageDerivativeKind::web, 1, double(longEdge), quality / 100.0,
                                            QStringLiteral("image/jpeg"), true};
        try {
            return ImageOptimizer().derive(data, picture, 1).data;
        } catch (const ImageDeriverException&) {
            return std::nullopt;
        }
    });
}

}  // namespace

int derivativeWorkerCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMaximumDerivativeWorkers);
}

int derivativeThreadsEach(qsizetype jobs)
{
    const qsizetype workers = std::clamp<qsizetype>(jobs, 1, derivativeWorkerCount());
    return std::max(1, int(QThread::idealThreadCount() / workers));
}

void runConcurrently(qsizetype count, int workers, const std::function<void(qsizetype)>& work)
{
    std::atomic<qsizetype> next{0};
    const auto drain = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    const qsizetype extra = std::min<qsizetype>(std::max(workers, 1), count) - 1;
    for (qsizetype i = 0; i < extra; ++i)
        helpers.emplace_back(drain);
    drain();
    for (std::thread& helper : helpers)
        helper.join();
}

ImageDerivativePreset ImageDerivativePreset::web()
{
    return ImageDerivativePreset{ImageDerivativeKind::web, 1, 2000, 0.82, QStringLiteral("image/jpeg"), true};
}

ImageDerivativePreset ImageDerivativePreset::print()
{
    return ImageDerivativePreset{ImageDerivativeKind::print, 1, 3000, 0.88, QStringLiteral("image/jpeg"), true};
}

QString toString(ImageDeriverError error)
{
    switch (error) {
    case ImageDeriverError::decodeFailed: return QStringLiteral("The image could not be decoded.");
    case ImageDeriverError::invalidSourceMetadata: return QStringLiteral("The image has no valid pixel size.");
    case ImageDeriverError::encodeFailed: return QStringLiteral("The image could not be encoded.");
    }
    return {};
}

ImageDeriverException::ImageDeriverException(ImageDeriverError error)
    : std::runtime_error(toString(error).toStdString()), m_error(error)
{
}

std::optional<QString> ImageOptimizer::mimeType(const QByteArray& imageData) const
{
    // The type comes from the signature; only HEIF needs its header to tell HEIC from AVIF.
    const AcceptedLoader* loader = sniffLoader(imageData);
    if (!loader)
        return std::nullopt;
    return mimeTypeOf(*loader, imageData);
}

QString ImageOptimizer::fileExtension(const std::optional<QString>& mimeType) const
{
    if (!mimeType || mimeType->isEmpty())
        return QStringLiteral("jpg");
    const QString lowered = mimeType->toLower();
    if (lowered == QLatin1String("image/jpeg") || lowered == QLatin1String("image/jpg"))
        return QStringLiteral("jpg");
    if (lowered == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (lowered == QLatin1String("image/heic"))
        return QStringLiteral("heic");
    if (lowered == QLatin1String("image/heif"))
        return QStringLiteral("heif");
    if (lowered == QLatin1String("image/tiff"))
        return QStringLiteral("tiff");
    if (lowered == QLatin1String("image/gif"))
        return QStringLiteral("gif");
    return QStringLiteral("jpg");
}

std::optional<std::pair<qint64, qint64>> ImageOptimizer::imageMetadata(const QByteArray& imageData) const
{
    if (!sniffLoader(imageData))
        return std::nullopt;
    std::optional<vips::VImage> header = openHeader(imageData);
    if (!header)
        return std::nullopt;
    const qint64 width = header->width();
    const qint64 height = header->height();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_pair(width, height);
}

DerivedImageResult ImageOptimizer::derive(const QByteArray& imageData, const ImageDerivativePreset& preset,
                                          int threads) const
{
    if (threads == 0) {
        if (std::optional<DerivedImageResult> ready = DerivativesAhead::shared().take(imageData, preset))
            return std::move(*ready);
    }
    return deriveNow(imageData, preset, threads);
}

DerivedImageResult ImageOptimizer::deriveNow(const QByteArray& imageData, const ImageDerivativePreset& preset,
                                             int threads) const
{
    const AcceptedLoader* loader = sniffLoader(imageData);
    if (!loader)
        throw ImageDeriverException(ImageDeriverError::decodeFailed);
    // A known format whose header gives no size.
    std::optional<vips::VImage> header = openHeader(imageData);
    if (!header)
        throw ImageDeriverException(ImageDeriverError::invalidSourceMetadata);

    const qint64 width = header->width();
    const qint64 height = header->height();
    if (width <= 0 || height <= 0)
        throw ImageDeriverException(ImageDeriverError::invalidSourceMetadata);
    // A decompression bomb is refused from its header, before any pixel is decoded.
    if (width * height > maximumSourcePixels)
        throw ImageDeriverException(ImageDeriverError::decodeFailed);

    const qint64 sourceLongEdge = std::max(width, height);
    qint64 target = std::isfinite(preset.maxLongEdge)
        ? qint64(std::clamp(preset.maxLongEdge, -1.0, double(VIPS_MAX_COORD)))
        : qint64(VIPS_MAX_COORD);
    if (preset.preventUpscaling)
        target = std::min(target, sourceLongEdge);
    target = std::max<qint64>(target, 1);

    // An embedded profile is converted to sRGB before metadata is dropped. Untagged RGB is
    // taken as sRGB already, and CMYK is converted to sRGB by the thumbnail routine itself.
    const bool hasProfile = vips_image_get_typeof(header->get_image(), VIPS_META_ICC_NAME) != 0;

    const bool isJpeg = std::strcmp(loader->className, "VipsForeignLoadJpegBuffer") == 0;
    // A caller running one derivation per core has each streamed on its own thread.
    if (isJpeg && threads == 1) {
        if (const std::optional<int> factor = wholeShrinkFactor(*header, target, preset.preventUpscaling, hasProfile)) {
            if (std::optional<ShrunkJpeg> shrunk = shrinkJpegByWholeFactor(imageData, *factor, jpegQ(preset.quality)))
                return DerivedImageResult{std::move(shrunk->data), preset.mimeType, shrunk->width, shrunk->height,
                                          preset.kind, preset.version};
        }
    }

    vips::VImage upright;
    try {
        std::optional<vips::VImage> shrunk;
        if (isJpeg)
            shrunk = shrinkJpeg(imageData, *header, target, preset.preventUpscaling, hasProfile);
        upright = shrunk ? *shrunk : thumbnail(imageData, target, preset.preventUpscaling, hasProfile);
        if (upright.has_alpha())
            upright = upright.flatten(vips::VImage::option()->set("background", std::vector<double>{255, 255, 255}));
        if (upright.interpretation() != VIPS_INTERPRETATION_sRGB || upright.format() != VIPS_FORMAT_UCHAR)
            upright = upright.colourspace(VIPS_INTERPRETATION_sRGB);
        if (upright.format() != VIPS_FORMAT_UCHAR)
            upright = upright.cast(VIPS_FORMAT_UCHAR);
        if (threads > 0) {
            upright = upright.copy();
            upright.set(VIPS_META_CONCURRENCY, threads);
        }
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ImageDeriverException(ImageDeriverError::decodeFailed);
    }

    // The source is decoded as the encoder pulls its pixels, so nothing decoded is ever
    // held whole. A failure on the way is the source's: encoding 8-bit sRGB into memory
    // has no other way to fail.
    DerivedImageResult result;
    try {
        BlobPtr encoded(upright.jpegsave_buffer(
            vips::VImage::option()->set("Q", jpegQ(preset.quality))->set("strip", true)));
        size_t length = 0;
        const void* bytes = encoded ? vips_blob_get(encoded.get(), &length) : nullptr;
        if (!bytes || length == 0)
            throw ImageDeriverException(ImageDeriverError::encodeFailed);
        result.data = QByteArray(static_cast<const char*>(bytes), qsizetype(length));
    } catch (const vips::VError&) {
        vips_error_clear();
        throw ImageDeriverException(ImageDeriverError::decodeFailed);
    }
    result.mimeType = preset.mimeType;
    result.width = upright.width();
    result.height = upright.height();
    result.kind = preset.kind;
    result.presetVersion = preset.version;
    return result;
}

// ---- Derivatives made ahead --------------------------------------------------------

struct DerivativesAhead::Entry {
    QByteArray source;
    ImageDerivativePreset preset;
    std::shared_future<std::optional<DerivedImageResult>> result;
};

DerivativesAhead::DerivativesAhead() : m_workers(std::make_unique<QThreadPool>())
{
    m_workers->setMaxThreadCount(derivativeWorkerCount());
    startPoolThreads(*m_workers);
    // Made first, so that it outlives the workers this one waits for when the program ends.
    PreparedJpegCache::shared();
}

DerivativesAhead::~DerivativesAhead()
{
    m_workers->waitForDone();
}

DerivativesAhead& DerivativesAhead::shared()
{
    static DerivativesAhead ahead;
    return ahead;
}

void DerivativesAhead::prepare(const QByteArray& source, const ImageDerivativePreset& preset)
{
    auto promise = std::make_shared<std::promise<std::optional<DerivedImageResult>>>();
    auto entry = std::make_shared<Entry>(Entry{source, preset, promise->get_future().share()});
    {
        QMutexLocker locker(&m_lock);
        m_entries.push_back(entry);
        while (qsizetype(m_entries.size()) > kMaximumEntries)
            m_entries.pop_front();
    }
    m_workers->start([source, preset, promise] {
        std::optional<DerivedImageResult> result;
        try {
            // One per worker, each on its own thread: the streamed road where the image
            // allows it, which gives the bytes the derive that wants the result would make.
            result = ImageOptimizer().deriveNow(source, preset, 1);
        } catch (...) {
            // made again by the derive that wants it, which then throws the error itself
        }
        promise->set_value(result);
        // The thumbnail run of the new artwork finds its picture made, or waits for it.
        if (result && preset == ImageDerivativePreset::web()) {
            try {
                makePagePicture(result->data);
            } catch (...) {
                // the page's render makes it then
            }
        }
    });
}

void DerivativesAhead::drop(const QByteArray& source)
{
    QMutexLocker locker(&m_lock);
    m_entries.remove_if([&](const std::shared_ptr<Entry>& e) { return e->source == source; });
}

std::optional<DerivedImageResult> DerivativesAhead::take(const QByteArray& source, const ImageDerivativePreset& preset)
{
    std::shared_ptr<Entry> entry;
    {
        QMutexLocker locker(&m_lock);
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const std::shared_ptr<Entry>& e) {
            return e->preset == preset && e->source == source;
        });
        if (it == m_entries.end())
            return std::nullopt;
        entry = *it;
        m_entries.erase(it);
    }
    return entry->result.get();
}

qsizetype DerivativesAhead::count() const
{
    QMutexLocker locker(&m_lock);
    return qsizetype(m_entries.size());
}

}  // namespace quorvane
