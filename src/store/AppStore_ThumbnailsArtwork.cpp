// Artwork page thumbnails: the signature that says whether one is current, the debounced
// refresh under the permits, the run that renders, rasterizes and writes it, the loader
// and the regeneration of a set of them.
#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "store/RenderService.h"

#include "pdf/PdfRenders.h"
#include "rendering/PortfolioImageMaps.h"
#include "store/ThumbnailRuns.h"
#include "storage/FilesMediaStore.h"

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
    const QStringList parts{
        drawnArtworkFieldsSignature(artwork),
        toRaw(m_store.m_snapshot.artworks.unit),
        toRaw(m_store.m_snapshot.artworks.layoutMode),
        toRaw(format),
    };
    return parts.join(QLatin1Char('|'));
}

std::optional<QString> Thumbnails::currentArtworkThumbnailSignature(const QString& id, PdfFormat format) const
{
    const Artwork* artwork = findArtwork(m_store.m_snapshot, id);
    if (!artwork)
        return std::nullopt;
    return artworkThumbnailSignature(*artwork, format);
}

void AppStore::enqueueArtworkThumbnailRefresh(const QString& id, const QString& reason)
{
    if (m_thumbs->thumbnailRefreshLog)
        m_thumbs->thumbnailRefreshLog->artworks.append({id, reason});
    if (auto it = m_thumbs->standalonePdfThumbTasks.constFind(id); it != m_thumbs->standalonePdfThumbTasks.cend())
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
            const PdfFormat format = m_exportOptions.format;
            if (const std::optional<QString> signature = m_thumbs->currentArtworkThumbnailSignature(id, format))
                *startedFrom = std::pair(format, *signature);
            return m_thumbs->runArtworkThumbnailPipeline(id, reason, cancellation);
        },
        [this, id, startedFrom](const Task<bool>& finished) {
            // Only this job's own entry goes: a newer job stays cancellable and makes its own run.
            const auto it = m_thumbs->standalonePdfThumbTasks.constFind(id);
            if (it == m_thumbs->standalonePdfThumbTasks.cend() || !(*it == finished))
                return;
            m_thumbs->standalonePdfThumbTasks.erase(it);
            if (!*startedFrom)
                return;
            const auto& [format, signature] = **startedFrom;
            const Artwork* artwork = findArtwork(m_snapshot, id);
            if (artwork && artwork->imagePath && m_thumbs->artworkThumbnailSignature(*artwork, format) != signature)
                enqueueArtworkThumbnailRefresh(id, QStringLiteral("changed_during_run"));
        });
    m_thumbs->standalonePdfThumbTasks.insert(id, job);
}

TaskPriority Thumbnails::artworkThumbnailRefreshPriority(const QString& id) const
{
    return m_store.m_worksInspectorArtworkID == id ? TaskPriority::userInitiated : TaskPriority::utility;
}

Task<bool> Thumbnails::runArtworkThumbnailPipeline(const QString& id, const QString& reason,
                                                 const CancellationFlag& cancellation)
{
    Q_UNUSED(reason);  // it only decided the delay
    const Artwork* artwork = findArtwork(m_store.m_snapshot, id);
    if (!artwork)
        return Task<bool>::ready(false);
    // The start format serves every check of this run: a format change alone does not
    // make the run obsolete; the loader finds the thumbnail stale later.
    const PdfFormat format = m_store.m_exportOptions.format;
    const QString startSignature = artworkThumbnailSignature(*artwork, format);
    auto stillCurrent = [this, id, format, startSignature] {
        const std::optional<QString> now = currentArtworkThumbnailSignature(id, format);
        return now && *now == startSignature;
    };

    // The thread-pool steps of the inspector's artwork go ahead of the other artworks'.
    const TaskPriority priority = artworkThumbnailRefreshPriority(id);
    auto done = Task<bool>::pending();
    renderStandaloneArtworkPDFData(id).then(
        &m_store, [this, id, cancellation, stillCurrent, startSignature, done, priority](const std::optional<QByteArray>& pdf) {
            AppStore::ThumbnailRuns::finishThumbnailRun(m_store, pdf, cancellation, stillCurrent, id,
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
    const ExportOptions options = m_store.m_renders->pagePreviewOptions();
    const PdfStrings labels{options.exportLocale, kPortfolioScope,
                            m_store.effectiveLabelOverrides(kPortfolioScope, options.exportLocale)};
    const Artwork* found = findArtwork(m_store.m_snapshot, artworkID);
    if (!found)
        return Task<Result>::ready(std::nullopt);
    const Artwork artwork = *found;

    auto done = Task<Result>::pending();
    m_store.m_renders->portfolioImageMap({artwork}, options.imageQuality)
        .then(&m_store, [=, this](const AppStore::PortfolioImageMap& images) {
        const StudioSnapshot& snapshot = m_store.m_snapshot;
        const PortfolioContent content = PortfolioContent::of(
            snapshot, options, ArtworksData{snapshot.artworks.unit, snapshot.artworks.layoutMode, {artwork}});
        auto draw = [=] {
            const PortfolioPdfRenderer renderer = makePortfolioRenderer(labels, images, options.imageQuality);
            // The artwork's page alone: no outer pages, no title, no sections.
            return renderPortfolioPdf(renderer, false, content);
        };
        m_store.m_renders->drawPdf(QStringLiteral("renderStandaloneArtworkPDFData"), draw)
            .then(&m_store, [done](const PdfRenderResult& result) { done.resolve(result.data); });
    });
    return done;
}

void Thumbnails::bumpArtworkThumbnailVersion(const QString& id)
{
    AppStore::VersionByID versions = m_store.artworkPdfThumbVersionByID();
    versions.insert(id, versions.value(id, 0) + 1);
    m_store.setArtworkPdfThumbVersionByID(versions);
}

QString Thumbnails::artworkThumbnailCacheKey(const QString& id, PdfFormat format, const QString& signature,
                                           qint64 version, const QString& path)
{
    return QStringList{id, toRaw(format), signature, QString::number(version), path}.join(QLatin1Char('|'));
}

Task<std::optional<QByteArray>> AppStore::loadArtworkThumbnailData(const Artwork& artwork)
{
    using Result = std::optional<QByteArray>;
    if (!artwork.imagePath)
        return Task<Result>::ready(std::nullopt);
    const QString& id = artwork.id;
    const PdfFormat format = m_exportOptions.format;
    const QString signature = m_thumbs->artworkThumbnailSignature(artwork, format);
    // Another project's artwork (the vault picker shows them) has no run here: the run
    // renders from the open project and would find nothing to render.
    const bool hasJob = m_thumbs->standalonePdfThumbTasks.contains(id) || !findArtwork(m_snapshot, id);
    if (auto it = m_artworkPdfThumbGeneratedSignatureByID.constFind(id);
        it != m_artworkPdfThumbGeneratedSignatureByID.cend()) {
        if (*it != signature && !hasJob)
            enqueueArtworkThumbnailRefresh(id, QStringLiteral("signature_mismatch_on_load"));
    } else if (!hasJob) {
        enqueueArtworkThumbnailRefresh(id, QStringLiteral("bootstrap_on_load"));
    }
    // Whatever file exists now is shown; an accepted refresh raises the version and the
    // views load again under the new key.
    const QString path = mediaStore ? mediaStore->pdfThumbnailPath(id) : QString();
    if (path.isEmpty())
        return Task<Result>::ready(std::nullopt);
    const qint64 version = m_artworkPdfThumbVersionByID.value(id, 0);
    return ThumbnailRuns::readThumbnailFile(*this, m_thumbs->inFlightPdfThumbLoads,
                             m_thumbs->artworkThumbnailCacheKey(id, format, signature, version, path), path);
}

Task<bool> AppStore::regenerateArtworkThumbnails(const QStringList& ids, const QString& reason)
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
        const std::optional<QString> before = m_thumbs->currentArtworkThumbnailSignature(id, m_exportOptions.format);
        if (!before) {
            (*self)(index + 1);  // no such artwork: skipped, the flag stays
            return;
        }
        m_thumbs->runArtworkThumbnailPipeline(id, reason, CancellationFlag{})
            .then(this, [this, id, before, allCurrent, self, index](bool) {
                const auto it = m_artworkPdfThumbGeneratedSignatureByID.constFind(id);
                if (it == m_artworkPdfThumbGeneratedSignatureByID.cend() || *it != *before)
                    *allCurrent = false;
                (*self)(index + 1);
            });
    };
    // The chain keeps itself alive through the continuations that hold `self`.
    (*next)(0);
    return done;
}

void Thumbnails::invalidateArtworkThumbnailCache(const QString& id)
{
    for (const QString& key : cacheKeysWithPrefix(m_store.m_renders->imageDataCacheKeys, id + QLatin1Char('|'))) {
        m_store.m_renders->imageDataCache.remove(key);
        m_store.m_renders->imageDataCacheKeys.remove(key);
        if (auto it = inFlightPdfThumbLoads.find(key); it != inFlightPdfThumbLoads.end()) {
            it->cancel();
            inFlightPdfThumbLoads.erase(it);
        }
    }
}

}  // namespace quorvane
