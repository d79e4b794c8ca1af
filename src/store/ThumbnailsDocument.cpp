// Page-1 thumbnails of the CV, the biography and both statements: debounced refresh jobs
// under the shared permits, a run that accepts a thumbnail only when the document did not
// change meanwhile, and a loader that shows only thumbnails confirmed for the content.
#include "store/Thumbnails.h"
#include "store/RenderService.h"

#include "model/SnapshotSections.h"

#include "store/ThumbnailRuns.h"
#include "storage/FilesMediaStore.h"
#include "store/StoreEditing.h"

namespace quorvane {

std::optional<QString> Thumbnails::documentThumbnailSignature(SaveSection section) const
{
    if (!describe(section).hasDocument())
        return std::nullopt;
    return m_renders.documentRenderKey(section);
}

void Thumbnails::enqueueDocumentThumbnailRefresh(SaveSection section, const QString& reason)
{
    if (!hasDocumentThumbnail(section))
        return;
    if (thumbnailRefreshLog)
        thumbnailRefreshLog->documents.append({section, reason});
    if (auto it = standaloneDocumentPdfThumbTasks.constFind(section); it != standaloneDocumentPdfThumbTasks.cend())
        it->cancel();  // the entry stays until the new job replaces it below
    const bool autosave =
        reason == QLatin1String("autosave_commit") || reason == QLatin1String("autosave_details_commit");
    const int delay = autosave ? kDocumentAutosaveThumbnailDelayMs : kDefaultThumbnailDelayMs;
    Task<bool> job = ThumbnailRuns::startThumbnailRefreshJob(
        *this, delay,
        [this, section, reason](const CancellationFlag& cancellation) {
            return runDocumentThumbnailPipeline(section, reason, cancellation);
        },
        [this, section](const Task<bool>& finished) {
            // Only this job's own entry goes: a newer job stays cancellable.
            if (auto it = standaloneDocumentPdfThumbTasks.constFind(section);
                it != standaloneDocumentPdfThumbTasks.cend() && *it == finished) {
                standaloneDocumentPdfThumbTasks.erase(it);
                standaloneDocumentPdfThumbTaskContent.remove(section);
            }
        });
    standaloneDocumentPdfThumbTasks.insert(section, job);
    standaloneDocumentPdfThumbTaskContent.insert(section, documentThumbnailSignature(section));
}

Task<bool> Thumbnails::runDocumentThumbnailPipeline(SaveSection section, const QString& reason,
                                                  const CancellationFlag& cancellation)
{
    Q_UNUSED(reason);  // it only decided the delay
    const std::optional<QString> start = documentThumbnailSignature(section);
    if (!start)
        return Task<bool>::ready(false);
    auto stillCurrent = [this, section, start] { return documentThumbnailSignature(section) == start; };
    auto done = Task<bool>::pending();
    documentThumbnailPdfData(section).then(
        m_host.context(), [this, section, cancellation, stillCurrent, start, done](const std::optional<QByteArray>& pdf) {
            ThumbnailRuns::finishThumbnailRun(*this, pdf, cancellation, stillCurrent, documentKey(section),
                               [this, section, start] {
                                   recordDocumentThumbnailSignature(section, *start);
                                   bumpDocumentThumbnailVersion(section);
                               },
                               done);
        });
    return done;
}

Task<std::optional<QByteArray>> Thumbnails::documentThumbnailPdfData(SaveSection section)
{
    using Result = std::optional<QByteArray>;
    std::optional<QString> key = documentThumbnailSignature(section);
    if (!key)
        return Task<Result>::ready(std::nullopt);
    const RenderService::PdfRenderClosure render = [this, section] { return m_renders.renderDocumentPDF(section); };
    // Through the render cache: a preview of the same content already made this PDF.
    auto done = Task<Result>::pending();
    m_renders.cachedPdfRender(*key, render).then(m_host.context(), [done](const PdfRenderResult& result) { done.resolve(result.data); });
    return done;
}

void Thumbnails::recordDocumentThumbnailSignature(SaveSection section, const QString& signature)
{
    QHash<SaveSection, QString> signatures = m_host.documentPdfThumbGeneratedSignatureBySection();
    signatures.insert(section, signature);
    m_host.setDocumentPdfThumbGeneratedSignatureBySection(signatures);
}

void Thumbnails::bumpDocumentThumbnailVersion(SaveSection section)
{
    QHash<SaveSection, qint64> versions = m_host.documentPdfThumbVersionBySection();
    versions.insert(section, versions.value(section, 0) + 1);
    m_host.setDocumentPdfThumbVersionBySection(versions);
}

Task<std::optional<QByteArray>> Thumbnails::loadDocumentThumbnailData(SaveSection section)
{
    using Result = std::optional<QByteArray>;
    const std::optional<QString> signature = documentThumbnailSignature(section);
    if (!signature)
        return Task<Result>::ready(std::nullopt);
    // One file serves every project: only a thumbnail confirmed for this content is read, as
    // any other file (a stale one, or one of another project) shows another page.
    const QHash<SaveSection, QString>& generated = m_host.documentPdfThumbGeneratedSignatureBySection();
    const auto it = generated.constFind(section);
    if (it == generated.cend() || *it != *signature) {
        // A job asked for other content starts again from its delay: while the artist types,
        // no page is made of a text that is already gone.
        const auto job = standaloneDocumentPdfThumbTaskContent.constFind(section);
        if (job == standaloneDocumentPdfThumbTaskContent.cend() || *job != signature)
            enqueueDocumentThumbnailRefresh(section, it == generated.cend() ? QStringLiteral("bootstrap_on_load")
                                                                            : QStringLiteral("signature_mismatch_on_load"));
        return Task<Result>::ready(std::nullopt);
    }
    const std::shared_ptr<FilesMediaStore> mediaStore = m_host.media();
    const QString path = mediaStore ? mediaStore->pdfThumbnailPath(documentKey(section)) : QString();
    if (path.isEmpty())
        return Task<Result>::ready(std::nullopt);
    const qint64 version = m_host.documentPdfThumbVersionBySection().value(section, 0);
    const QString key = QStringList{QStringLiteral("docpdfthumb"), toRaw(section), *signature,
                                    QString::number(version), path}
                            .join(QLatin1Char('|'));
    return ThumbnailRuns::readThumbnailFile(*this, inFlightDocumentPdfThumbLoads, key, path);
}

}  // namespace quorvane
