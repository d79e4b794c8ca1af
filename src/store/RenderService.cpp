// The render queue and the shared render cache: eight results, least recently used
// first out, and one render per key while it is in flight.
#include "store/RenderService.h"

#include "model/SnapshotSections.h"

#include <algorithm>

namespace quorvane {

Task<PdfRenderResult> RenderService::drawOnPdfRenderQueue(const QString& /*name*/, std::function<PdfRenderResult()> draw)
{
    auto task = Task<PdfRenderResult>::pending();
    pdfRenderQueue.async([task, draw = std::move(draw)] {
        PdfRenderResult result;
        try {
            result = draw();
        } catch (...) {
            // Nothing crosses the queue: a drawing that fails yields an empty PDF.
            result = PdfRenderResult{};
        }
        runOnMainThread([task, result = std::move(result)]() mutable { task.resolve(std::move(result)); });
    });
    return task;
}

Task<PdfRenderResult> RenderService::drawPdf(const QString& name, std::function<PdfRenderResult()> draw)
{
    debugPdfWorkerRunCounts[name] += 1;
    if (pdfRenderExecutor)
        return pdfRenderExecutor(name, std::move(draw));
    return drawOnPdfRenderQueue(name, std::move(draw));
}

Task<PdfRenderResult> RenderService::cachedPdfRender(const QString& key, const PdfRenderClosure& render)
{
    if (std::optional<PdfRenderResult> hit = cachedPdfRenderResult(key))
        return Task<PdfRenderResult>::ready(std::move(*hit));
    if (auto it = inFlightPdfRenders.constFind(key); it != inFlightPdfRenders.cend())
        return *it;

    // The entry exists before the render starts, so a second request joins it.
    auto task = Task<PdfRenderResult>::pending();
    inFlightPdfRenders.insert(key, task);
    render().then(m_host.context(), [this, key, task](const PdfRenderResult& result) {
        storePdfRenderResult(result, key);
        // A render started after this one was abandoned may own the entry now.
        if (auto it = inFlightPdfRenders.constFind(key); it != inFlightPdfRenders.cend() && *it == task)
            inFlightPdfRenders.erase(it);
        task.resolve(result);
    });
    return task;
}

std::optional<PdfRenderResult> RenderService::cachedPdfRenderResult(const QString& key)
{
    auto it = pdfRenderCache.constFind(key);
    if (it == pdfRenderCache.cend())
        return std::nullopt;
    PdfRenderResult result = *it;
    touchPdfRenderCacheKey(key);
    return result;
}

void RenderService::touchPdfRenderCacheKey(const QString& key)
{
    pdfRenderCacheOrder.removeAll(key);
    pdfRenderCacheOrder.append(key);
}

void RenderService::storePdfRenderResult(const PdfRenderResult& result, const QString& key)
{
    pdfRenderCache.insert(key, result);
    touchPdfRenderCacheKey(key);
    if (pdfRenderCacheOrder.size() > pdfRenderCacheMaxEntries) {
        pdfRenderCache.remove(pdfRenderCacheOrder.constFirst());
        pdfRenderCacheOrder.removeFirst();
    }
}

void RenderService::dropPdfRenders(const QStringList& prefixes)
{
    auto matches = [&](const QString& key) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString& p) { return key.startsWith(p); });
    };
    pdfRenderCache.removeIf([&](const auto& entry) { return matches(entry.key()); });
    pdfRenderCacheOrder.removeIf(matches);
}

void RenderService::abandonPdfRendersOnResignActive()
{
    latestPreviewRequestID += 1;
    m_host.setIsPdfRendering(false);
    // Cancelling stops nothing: each render still finishes, fills the cache and answers
    // whoever already waits for it.
    for (const auto& task : std::as_const(inFlightPdfRenders))
        task.cancel();
    inFlightPdfRenders.clear();
}

void RenderService::clearPdfRenderCache()
{
    pdfRenderCache.clear();
    pdfRenderCacheOrder.clear();
}

void RenderService::invalidateSectionRenderCache(SaveSection section)
{
    if (section == SaveSection::details) {
        clearPdfRenderCache();
        return;
    }
    QStringList prefixes{QStringLiteral("portfolio:")};
    if (const char* prefix = describe(section).renderKeyPrefix)
        prefixes << QString::fromLatin1(prefix);
    dropPdfRenders(prefixes);
}

void RenderService::clearCaches()
{
    imageDataCache.clear();
    imageDataCacheKeys.clear();
    clearPdfRenderCache();
}

void RenderService::abandonAllWork()
{
    inFlightImageLoads.clear();
    abandonPdfRendersOnResignActive();
    debugPdfWorkerRunCounts.clear();
    debugImageDataLoadWorkerIsMainThread = std::nullopt;
    debugImageDataDiskReadCount = 0;
}

}  // namespace quorvane
