// The render queue and the shared render cache: eight results, least recently used
// first out, and one render per key while it is in flight.
#include "store/AppStore.h"

#include <algorithm>

namespace quorvane {

Task<PdfRenderResult> AppStore::drawOnPdfRenderQueue(const QString& /*name*/, std::function<PdfRenderResult()> draw)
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

Task<PdfRenderResult> AppStore::drawPdf(const QString& name, std::function<PdfRenderResult()> draw)
{
    debugPdfWorkerRunCounts[name] += 1;
    if (pdfRenderExecutor)
        return pdfRenderExecutor(name, std::move(draw));
    return drawOnPdfRenderQueue(name, std::move(draw));
}

Task<PdfRenderResult> AppStore::cachedPdfRender(const QString& key, const PdfRenderClosure& render)
{
    if (std::optional<PdfRenderResult> hit = cachedPdfRenderResult(key))
        return Task<PdfRenderResult>::ready(std::move(*hit));
    if (auto it = inFlightPdfRenders.constFind(key); it != inFlightPdfRenders.cend())
        return *it;

    // The entry exists before the render starts, so a second request joins it.
    auto task = Task<PdfRenderResult>::pending();
    inFlightPdfRenders.insert(key, task);
    render().then(this, [this, key, task](const PdfRenderResult& result) {
        storePdfRenderResult(result, key);
        // A render started after this one was abandoned may own the entry now.
        if (auto it = inFlightPdfRenders.constFind(key); it != inFlightPdfRenders.cend() && *it == task)
            inFlightPdfRenders.erase(it);
        task.resolve(result);
    });
    return task;
}

std::optional<PdfRenderResult> AppStore::cachedPdfRenderResult(const QString& key)
{
    auto it = pdfRenderCache.constFind(key);
    if (it == pdfRenderCache.cend())
        return std::nullopt;
    PdfRenderResult result = *it;
    touchPdfRenderCacheKey(key);
    return result;
}

void AppStore::touchPdfRenderCacheKey(const QString& key)
{
    pdfRenderCacheOrder.removeAll(key);
    pdfRenderCacheOrder.append(key);
}

void AppStore::storePdfRenderResult(const PdfRenderResult& result, const QString& key)
{
    pdfRenderCache.insert(key, result);
    touchPdfRenderCacheKey(key);
    if (pdfRenderCacheOrder.size() > pdfRenderCacheMaxEntries) {
        pdfRenderCache.remove(pdfRenderCacheOrder.constFirst());
        pdfRenderCacheOrder.removeFirst();
    }
}

void AppStore::dropPdfRenders(const QStringList& prefixes)
{
    auto matches = [&](const QString& key) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString& p) { return key.startsWith(p); });
    };
    pdfRenderCache.removeIf([&](const auto& entry) { return matches(entry.key()); });
    pdfRenderCacheOrder.removeIf(matches);
}

void AppStore::abandonPdfRendersOnResignActive()
{
    latestPreviewRequestID += 1;
    setIsPdfRendering(false);
    // Cancelling stops nothing: each render still finishes, fills the cache and answers
    // whoever already waits for it.
    for (const auto& task : std::as_const(inFlightPdfRenders))
        task.cancel();
    inFlightPdfRenders.clear();
}

void AppStore::invalidateSectionRenderCache(SaveSection section)
{
    QStringList prefixes{QStringLiteral("portfolio:")};
    switch (section) {
    case SaveSection::details: clearPdfRenderCache(); return;
    case SaveSection::artworks: break;
    case SaveSection::bio: prefixes << QStringLiteral("bio:"); break;
    case SaveSection::statement: prefixes << QStringLiteral("statement:"); break;
    case SaveSection::cv: prefixes << QStringLiteral("cv:"); break;
    case SaveSection::projectStatement: prefixes << QStringLiteral("project_statement:"); break;
    }
    dropPdfRenders(prefixes);
}

}  // namespace quorvane
