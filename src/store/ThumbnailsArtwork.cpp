// Artwork page thumbnails: the signature that says whether one is current, the debounced
// refresh under the permits, the run that renders, rasterizes and writes it, the loader
// and the regeneration of a set of them.
#include "store/Thumbnails.h"
#include "store/RenderService.h"

#include "pdf/PdfRenders.h"
#include "rendering/PortfolioImageMaps.h"
#include "store/ThumbnailRuns.h"
#include "storage/FilesMediaStore.h"
#include "store/StoreEditing.h"

namespace quorvane {

namespace {

const QString kPortfolioScope = QStringLiteral("portfolio");

const Artwork* findArtwork(const StudioSnapshot& snapshot, const QString& id)
{
    for (const Artwork& artwork : snapshot.artworks.images) {
        if (artwork.id == id)
            return &artwork;  // the first match
    }
    return nullptr;
}

}  // namespace

QString Thumbnails::artworkThumbnailSignature(const Artwork& artwork, PdfFormat format) const
{
    return drawnArtworkFieldsSignature(artwork) + QLatin1Char('|') + artworkPageLayoutSignature() + QLatin1Char('|')
           + toRaw(format);
}

QString Thumbnails::artworkPageLayoutSignature() const
{
    return toRaw(m_host.snapshot().artworks.unit) + QLatin1Char('|') + toRaw(m_host.snapshot().artworks.layoutMode);
}

std::optional<QString> Thumbnails::currentArtworkThumbnailSignature(const QString& id, PdfFormat format) const
{
    const Artwork* artwork = findArtwork(m_host.snapshot(), id);
    if (!artwork)
        return std::nullopt;
    return artworkThumbnailSignature(*artwork, format);
}

void Thumbnails::enqueueArtworkThumbnailRefresh(const QString& id, const QString& reason)
{
    if (thumbnailRefreshLog)
        thumbnailRefreshLog->artworks.append({id, reason});
    if (auto it = standalonePdfThumbTasks.constFind(id); it != standalonePdfThumbTasks.cend())
        it->cancel();  // the entry stays until the new job replaces it below
    const bool metadataEdit = reason == QLatin1String("update_artwork_metadata") ||
                              reason == QLatin1String("finalize_artwork_dimensions");
    const int delay = metadataEdit ? kArtworkMetadataThumbnailDelayMs : kDefaultThumbnailDelayMs;
    // What the run started from: a change that asked for no run of its own (a finished
    // image optimization) makes the run stale, and then the job starts the next one.
    auto startedFrom = std::make_shared<std::optional<std::pair<PdfFormat, QString>>>();
    Task<bool> job = ThumbnailRuns::startThumbnailRefreshJob(
        *this, delay,
        [this, id, reason, startedFrom](const CancellationFlag& cancellation) {
            const PdfFormat format = m_host.exportOptions().format;
            if (const std::optional<QString> signature = currentArtworkThumbnailSignature(id, format))
                *startedFrom = std::pair(format, *signature);
            return runArtworkThumbnailPipeline(id, reason, cancellation);
        },
        [this, id, startedFrom](const Task<bool>& finished) {
            // Only this job's own entry goes: a newer job stays cancellable and makes its own run.
            const auto it = standalonePdfThumbTasks.constFind(id);
            if (it == standalonePdfThumbTasks.cend() || !(*it == finished))
                return;
            standalonePdfThumbTasks.erase(it);
            if (!*startedFrom)
                return;
            const auto& [format, signature] = **startedFrom;
            const Artwork* artwork = findArtwork(m_host.snapshot(), id);
            if (artwork && artwork->imagePath && artworkThumbnailSignature(*artwork, format) != signature)
                enqueueArtworkThumbnailRefresh(id, QStringLiteral("changed_during_run"));
        });
    standalonePdfThumbTasks.insert(id, job);
}

TaskPriority Thumbnails::artworkThumbnailRefreshPriority(const QString& id) const
{
    return m_host.worksInspectorArtworkID() == id ? TaskPriority::userInitiated : TaskPriority::utility;
}

Task<bool> Thumbnails::runArtworkThumbnailPipeline(const QString& id, const QString& reason,
                                                 const CancellationFlag& cancellation)
{
    Q_UNUSED(reason);  // it only decided the delay
    const Artwork* artwork = findArtwork(m_host.snapshot(), id);
    if (!artwork)
        return Task<bool>::ready(false);
    // The start format serves every check of this run: a format change alone does not
    // make the run obsolete; the loader finds the thumbnail stale later.
    const PdfFormat format = m_host.exportOptions().format;
    const QString startSignature = artworkThumbnailSignature(*artwork, format);
    auto stillCurrent = [this, id, format, startSignature] {
        const std::optional<QString> now = currentArtworkThumbnailSignature(id, format);
        return now && *now == startSignature;
    };

    // The thread-pool steps of the inspector's artwork go ahead of the other artworks'.
    const TaskPriority priority = artworkThumbnailRefreshPriority(id);
    auto done = Task<bool>::pending();
    renderStandaloneArtworkPDFData(id).then(
        m_host.context(), [this, id, cancellation, stillCurrent, startSignature, done, priority](const std::optional<QByteArray>& pdf) {
            ThumbnailRuns::finishThumbnailRun(*this, pdf, cancellation, stillCurrent, id,
                               [this, id, startSignature] {
                                   setArtworkGeneratedSignature(startSignature, id);
                                   bumpArtworkThumbnailVersion(id);
                               },
                               done, priority);
        });
    return done;
}

Task<std::optional<QByteArray>> Thumbnails::renderStandaloneArtworkPDFData(const QString& artworkID)
{
    using Result = std::optional<QByteArray>;
    const ExportOptions options = m_renders.pagePreviewOptions();
    const PdfStrings labels{options.exportLocale, kPortfolioScope,
                            m_host.effectiveLabelOverrides(kPortfolioScope, options.exportLocale)};
    const Artwork* found = findArtwork(m_host.snapshot(), artworkID);
    if (!found)
        return Task<Result>::ready(std::nullopt);
    const Artwork artwork = *found;

    auto done = Task<Result>::pending();
    m_renders.portfolioImageMap({artwork}, options.imageQuality)
        .then(m_host.context(), [=, this](const RenderService::PortfolioImageMap& images) {
        const StudioSnapshot& snapshot = m_host.snapshot();
        const PortfolioContent content = PortfolioContent::of(
            snapshot, options, ArtworksData{snapshot.artworks.unit, snapshot.artworks.layoutMode, {artwork}});
        auto draw = [=] {
            const PortfolioPdfRenderer renderer = makePortfolioRenderer(labels, images, options.imageQuality);
            // The artwork's page alone: no outer pages, no title, no sections.
            return renderPortfolioPdf(renderer, false, content);
        };
        m_renders.drawPdf(QStringLiteral("renderStandaloneArtworkPDFData"), draw)
            .then(m_host.context(), [done](const PdfRenderResult& result) { done.resolve(result.data); });
    });
    return done;
}

void Thumbnails::bumpArtworkThumbnailVersion(const QString& id)
{
    QHash<QString, qint64> versions = m_host.artworkPdfThumbVersionByID();
    versions.insert(id, versions.value(id, 0) + 1);
    m_host.setArtworkPdfThumbVersionByID(versions);
}

QString Thumbnails::artworkThumbnailCacheKey(const QString& id, PdfFormat format, const QString& signature,
                                           qint64 version, const QString& path)
{
    return QStringList{id, toRaw(format), signature, QString::number(version), path}.join(QLatin1Char('|'));
}

Task<std::optional<QByteArray>> Thumbnails::loadArtworkThumbnailData(const Artwork& artwork)
{
    using Result = std::optional<QByteArray>;
    if (!artwork.imagePath)
        return Task<Result>::ready(std::nullopt);
    const QString& id = artwork.id;
    const PdfFormat format = m_host.exportOptions().format;
    const QString signature = artworkThumbnailSignature(artwork, format);
    // Another project's artwork (the vault picker shows them) has no run here: the run
    // renders from the open project and would find nothing to render.
    const bool hasJob = standalonePdfThumbTasks.contains(id) || !findArtwork(m_host.snapshot(), id);
    const QHash<QString, QString>& generated = m_host.artworkPdfThumbGeneratedSignatureByID();
    const auto it = generated.constFind(id);
    if (it != generated.cend()) {
        if (*it != signature && !hasJob)
            enqueueArtworkThumbnailRefresh(id, QStringLiteral("signature_mismatch_on_load"));
    } else if (!hasJob) {
        enqueueArtworkThumbnailRefresh(id, QStringLiteral("bootstrap_on_load"));
    }
    // An artwork several projects share has one file: a page laid out with another unit or
    // layout is another project's page, and is not shown. Otherwise the file is shown while
    // it is stale too; an accepted refresh raises the version and the views load again.
    const QString layout = QLatin1Char('|') + artworkPageLayoutSignature() + QLatin1Char('|');
    if (it != generated.cend() && !it->left(it->lastIndexOf(QLatin1Char('|')) + 1).endsWith(layout))
        return Task<Result>::ready(std::nullopt);  // the paper, last, may differ
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    const QString path = mediaStore ? mediaStore->pdfThumbnailPath(id) : QString();
    if (path.isEmpty())
        return Task<Result>::ready(std::nullopt);
    const qint64 version = m_host.artworkPdfThumbVersionByID().value(id, 0);
    return ThumbnailRuns::readThumbnailFile(*this, inFlightPdfThumbLoads,
                             artworkThumbnailCacheKey(id, format, signature, version, path), path);
}

Task<bool> Thumbnails::regenerateArtworkThumbnails(const QStringList& ids, const QString& reason)
{
    QStringList unique;
    for (const QString& id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    if (unique.isEmpty())
        return Task<bool>::ready(false);

    // One run after another, without delay or permit, beside any pending refresh jobs.
    auto done = Task<bool>::pending();
    auto allCurrent = std::make_shared<bool>(true);
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    std::weak_ptr<std::function<void(qsizetype)>> weakNext = next;
    *next = [this, unique, reason, allCurrent, done, weakNext](qsizetype index) {
        auto self = weakNext.lock();
        if (index >= unique.size() || !self) {
            done.resolve(*allCurrent);
            return;
        }
        const QString id = unique.at(index);
        const std::optional<QString> before = currentArtworkThumbnailSignature(id, m_host.exportOptions().format);
        if (!before) {
            (*self)(index + 1);  // no such artwork: skipped, the flag stays
            return;
        }
        runArtworkThumbnailPipeline(id, reason, CancellationFlag{})
            .then(m_host.context(), [this, id, before, allCurrent, self, index](bool) {
                const QHash<QString, QString>& generated = m_host.artworkPdfThumbGeneratedSignatureByID();
                const auto it = generated.constFind(id);
                if (it == generated.cend() || *it != *before)
                    *allCurrent = false;
                (*self)(index + 1);
            });
    };
    // The chain keeps itself alive through the continuations that hold `self`.
    (*next)(0);
    return done;
}

void Thumbnails::setArtworkGeneratedSignature(const std::optional<QString>& signature, const QString& id)
{
    QHash<QString, QString> map = m_host.artworkPdfThumbGeneratedSignatureByID();
    if (signature)
        map.insert(id, *signature);
    else
        map.remove(id);
    m_host.setArtworkPdfThumbGeneratedSignatureByID(map);
}

void Thumbnails::invalidateArtworkThumbnailCache(const QString& id)
{
    for (const QString& key : m_renders.forgetImageDataWithPrefix(id + QLatin1Char('|'))) {
        if (auto it = inFlightPdfThumbLoads.find(key); it != inFlightPdfThumbLoads.end()) {
            it->cancel();
            inFlightPdfThumbLoads.erase(it);
        }
    }
}

}  // namespace quorvane
