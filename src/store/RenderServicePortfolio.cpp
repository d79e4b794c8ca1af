// The portfolio: which artworks it shows, the keys its renders are
// cached under, the image map, and the drawing on the render queue.
#include "store/RenderService.h"

#include "pdf/PdfRenders.h"
#include "rendering/PortfolioImageMaps.h"
#include "store/RenderKeyHasher.h"
#include "storage/FilesMediaStore.h"

#include <algorithm>

namespace quorvane {

namespace {

// Picks the portfolio's artworks, hashes the inputs of its renders into cache keys, loads the
// images and draws the pages. The two render keys and the two renders take their artworks from
// portfolioArtworksData(), so a key covers the rows that get drawn. A render has two stages:
// portfolioImageMap loads the images on a task, then a continuation in the host's context passes
// the drawing to drawPdf. The caller already holds a pending task by then, which forwardResult
// resolves with the drawing's result.
const QString kPortfolioScope = QStringLiteral("portfolio");

// Rows 3 to 9 of every portfolio key: options, labels, details, CV and texts.
void feedPortfolioContent(RenderKeyHasher& h, const PortfolioContent& content, const QString& labelSignature)
{
    // Three keys share these rows, so an input added here changes all of them. Each caller feeds
    // its own leading words first, which keeps the three kinds apart.
    const ExportOptions& options = content.options;
    h.flag(options.includeCV)
        .flag(options.includeBiography)
        .flag(options.includeStatement)
        .flag(options.includeProjectStatement)
        .flag(options.includeTableOfContents);
    h.optionalFlag(options.showBiographyTitle)
        .optionalFlag(options.showStatementTitle)
        .optionalFlag(options.showProjectStatementTitle);
    h.text(paperWord(options.format)).text(options.exportLocale).text(qualityWord(options.imageQuality));
    h.text(labelSignature);
    h.details(content.details);
    h.cv(content.cv);
    h.text(content.text(SaveSection::bio))
        .text(content.text(SaveSection::statement))
        .text(content.text(SaveSection::projectStatement));
}

// Passes the result of a task that starts late on to one handed out earlier. The renders need it
// because drawPdf can only be called once the images are there, long after they returned `done`.
template <class T>
void forwardResult(const Task<T>& from, const Task<T>& to, QObject* context)
{
    from.then(context, [to](const T& value) { to.resolve(value); });
}

}  // namespace

// With no documents the portfolio is every artwork, in snapshot order. Otherwise only the first
// document counts: its links choose the artworks and their order. A first document without links
// gives no artworks at all, not all of them, but still carries the unit and the layout mode.
ArtworksData RenderService::portfolioArtworksData() const
{
    const StudioSnapshot& s = m_host.snapshot();
    if (s.documents.isEmpty())
        return s.artworks;
    const QString documentID = s.documents.constFirst().id;
    QList<DocumentArtworkLink> links;
    for (const DocumentArtworkLink& link : s.documentArtworkLinks) {
        if (link.documentId == documentID)
            links.append(link);
    }
    // Stable, so links at the same position keep their snapshot order: a, b and c at positions 2,
    // 1 and 1 come out as b, c, a. The pages and the hashed rows both follow this order.
    std::stable_sort(links.begin(), links.end(),
                     [](const DocumentArtworkLink& a, const DocumentArtworkLink& b) { return a.position < b.position; });
    ArtworksData result;
    result.unit = s.artworks.unit;
    result.layoutMode = s.artworks.layoutMode;
    if (links.isEmpty())
        return result;
    // Holds pointers into the snapshot's own list, so it must not outlive this call; the chosen
    // artworks are copied into the result.
    QHash<QString, const Artwork*> byID;
    for (const Artwork& artwork : s.artworks.images)
        byID.insert(artwork.id, &artwork);  // a repeated id: the later artwork wins
    // A link to an artwork that is no longer in the snapshot is skipped, and an artwork linked
    // twice appears twice.
    for (const DocumentArtworkLink& link : links) {
        if (const Artwork* artwork = byID.value(link.artworkId, nullptr))
            result.images.append(*artwork);
    }
    return result;
}

// Reduces the label overrides to one string for the keys. Overrides b=2 and a=1 give
// "enabled|a=1|b=2" in whatever order they were set, because the map iterates by key. Titles
// switched off and titles without overrides have signatures of their own.
QString RenderService::pdfLabelSignature(const QString& scope, const QString& locale) const
{
    if (!m_host.isEditTitlesEnabled())
        return QStringLiteral("disabled");
    const QMap<QString, QString> overrides = m_host.effectiveLabelOverrides(scope, locale);
    if (overrides.isEmpty())
        return QStringLiteral("enabled|empty");
    QStringList entries;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)  // ascending keys
        entries.append(it.key() + QLatin1Char('=') + it.value());
    return QStringLiteral("enabled|") + entries.join(QLatin1Char('|'));
}

QString RenderService::portfolioRenderKey(const ExportOptions& options, bool includeOuterPages) const
{
    const PortfolioContent content = PortfolioContent::of(m_host.snapshot(), options, portfolioArtworksData());
    RenderKeyHasher h;
    // The flag keeps the full portfolio and the artworks-only preview, which may share all their
    // options, from answering for each other in the cache.
    h.text(u"portfolio").flag(includeOuterPages);
    feedPortfolioContent(h, content, pdfLabelSignature(kPortfolioScope, options.exportLocale));
    // Hashed because renderPortfolioPDF gives the title to the content it draws.
    h.text(m_host.project().projectTitle);
    h.artworks(content.artworks.unit, content.artworks.layoutMode, content.artworks.images);
    h.documents(m_host.snapshot());
    return h.key(QStringLiteral("portfolio:"));
}

// Unlike portfolioRenderKey, this hashes every artwork of the snapshot, not just those the first
// document links, so an edit to an unlinked artwork changes it too. It takes no outer-pages flag:
// one signature stands for both variants.
QString RenderService::portfolioPreviewInputSignature(const ExportOptions& options) const
{
    const PortfolioContent content = PortfolioContent::of(m_host.snapshot(), options, m_host.snapshot().artworks);
    RenderKeyHasher h;
    h.text(u"portfolio_preview_input");
    feedPortfolioContent(h, content, pdfLabelSignature(kPortfolioScope, options.exportLocale));
    h.text(m_host.project().projectTitle);
    h.artworks(content.artworks.unit, content.artworks.layoutMode, content.artworks.images);
    h.documents(m_host.snapshot());
    return h.key(QStringLiteral("portfolio_preview_input:"));
}

// Hashes only the rows of the one artwork, so edits to the other artworks' rows leave this key's
// artwork part unchanged. The project title is left out, as renderSelectedArtworkPagePreviewPDF
// does not pass it to its content either.
QString RenderService::selectedArtworkRenderKey(const QString& artworkID, const ExportOptions& options) const
{
    PortfolioContent content = PortfolioContent::of(m_host.snapshot(), options, portfolioArtworksData());
    content.artworks.images.removeIf([&](const Artwork& a) { return a.id != artworkID; });
    RenderKeyHasher h;
    // The ID is fed by itself as well: for an artwork outside the portfolio the filtered list is
    // empty, and two such IDs would otherwise hash alike.
    h.text(u"portfolio_selected_artwork").text(artworkID);
    feedPortfolioContent(h, content, pdfLabelSignature(kPortfolioScope, options.exportLocale));
    h.artworks(content.artworks.unit, content.artworks.layoutMode, content.artworks.images);
    h.documents(m_host.snapshot());
    return h.key(QStringLiteral("portfolio_selected_artwork:"));
}

Task<RenderService::PortfolioImageMap> RenderService::portfolioImageMap(const QList<Artwork>& artworks,
                                                              ExportImageQuality imageQuality)
{
    if (imageQuality == ExportImageQuality::printQuality) {
        // Copies of the shared pointers go into the task, so both stores stay alive until the load
        // ends, whatever the host does meanwhile.
        auto media = m_host.media();
        auto repository = m_host.repository();
        return Task<PortfolioImageMap>::run(TaskPriority::userInitiated,
                                            [artworks, media, repository](const CancellationFlag&) {
                                                return loadPrintImageMap(artworks, media, repository);
                                            });
    }
    return portfolioWebImageMap(artworks);
}

Task<RenderService::PortfolioImageMap> RenderService::portfolioWebImageMap(const QList<Artwork>& artworks)
{
    auto repository = m_host.repository();
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    // The web load needs only the directory, so the path is read here and the store itself does
    // not go to the worker.
    const QString mediaDirectory = mediaStore ? mediaStore->directory() : QString();
    return Task<PortfolioImageMap>::run(TaskPriority::userInitiated,
                                        [artworks, repository, mediaDirectory](const CancellationFlag&) {
                                            return loadWebImageMap(artworks, repository, mediaDirectory);
                                        });
}

Task<PdfRenderResult> RenderService::renderPortfolioPDF(const ExportOptions& options, bool includeOuterPages,
                                                   const QString& debugMode)
{
    Q_UNUSED(debugMode);  // names the request only; it changes no page
    const PdfStrings labels{options.exportLocale, kPortfolioScope,
                            m_host.effectiveLabelOverrides(kPortfolioScope, options.exportLocale)};
    const PortfolioContent content =
        PortfolioContent::of(m_host.snapshot(), options, portfolioArtworksData(), m_host.project().projectTitle);
    const ArtworksData& artworks = content.artworks;

    auto done = Task<PdfRenderResult>::pending();
    // Everything the drawing reads was copied above: edits made while the images load
    // do not reach this render.
    portfolioImageMap(artworks.images, options.imageQuality)
        .then(m_host.context(), [=, this](const PortfolioImageMap& images) {
            // Copies the image map along with the rest: `images` is a reference into the
            // callback's argument, and the drawing may run after the callback has returned.
            auto draw = [=] {
                const PortfolioPdfRenderer renderer = makePortfolioRenderer(labels, images, options.imageQuality);
                return renderPortfolioPdf(renderer, includeOuterPages, content);
            };
            forwardResult(drawPdf(QStringLiteral("renderPortfolioPDF"), draw), done, m_host.context());
        });
    return done;
}

Task<PdfRenderResult> RenderService::renderSelectedArtworkPagePreviewPDF(const QString& artworkID,
                                                                    const ExportOptions& options,
                                                                    const QString& debugMode)
{
    Q_UNUSED(debugMode);
    const PdfStrings labels{options.exportLocale, kPortfolioScope,
                            m_host.effectiveLabelOverrides(kPortfolioScope, options.exportLocale)};
    ArtworksData artworks = portfolioArtworksData();
    artworks.images.removeIf([&](const Artwork& a) { return a.id != artworkID; });
    // An artwork the portfolio does not show ends here with a default result, before any image is
    // loaded or page drawn.
    if (artworks.images.isEmpty())
        return Task<PdfRenderResult>::ready(PdfRenderResult{});

    auto done = Task<PdfRenderResult>::pending();
    // The list is already filtered, so only the images of the requested artwork are loaded.
    portfolioImageMap(artworks.images, options.imageQuality)
        .then(m_host.context(), [=, this](const PortfolioImageMap& images) {
            const PortfolioContent content = PortfolioContent::of(m_host.snapshot(), options, artworks);
            auto draw = [=] {
                const PortfolioPdfRenderer renderer = makePortfolioRenderer(labels, images, options.imageQuality);
                return renderPortfolioPdf(renderer, false, content);
            };
            forwardResult(drawPdf(QStringLiteral("renderSelectedArtworkPagePreviewPDF"), draw), done, m_host.context());
        });
    return done;
}

}  // namespace quorvane
