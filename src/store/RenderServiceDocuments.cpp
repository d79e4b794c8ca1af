// The CV, the biography and the two statements as PDFs of their own: keys, renders
// and previews.
#include "store/RenderService.h"

#include "model/SnapshotSections.h"
#include "pdf/PdfRenders.h"
#include "store/RenderKeyHasher.h"

namespace quorvane {

namespace {

// The name a render goes by in the render queue's records.
QString renderName(SaveSection section)
{
    if (section == SaveSection::cv)
        return QStringLiteral("renderCvPDF");
    if (section == SaveSection::bio)
        return QStringLiteral("renderBiographyPDF");
    return section == SaveSection::statement ? QStringLiteral("renderStatementPDF")
                                             : QStringLiteral("renderProjectStatementPDF");
}

}  // namespace

QString RenderService::documentRenderKey(SaveSection section) const
{
    const SnapshotSectionDescriptor& d = describe(section);
    const ExportOptions& options = m_host.exportOptions();
    const StudioSnapshot& s = m_host.snapshot();
    const QString kind = toRaw(section);
    RenderKeyHasher h;
    h.text(kind).text(paperWord(options.format)).text(options.exportLocale);
    h.text(pdfLabelSignature(kind, options.exportLocale));
    h.details(s.details);
    if (d.text)
        h.text(s.*d.text);
    else
        h.cv(s.cv);
    return h.key(QString::fromLatin1(d.renderKeyPrefix));
}

Task<PdfRenderResult> RenderService::renderDocumentPDF(SaveSection section)
{
    const SnapshotSectionDescriptor& d = describe(section);
    const ExportOptions& options = m_host.exportOptions();
    const QString kind = toRaw(section);
    const PdfStrings labels{options.exportLocale, kind, m_host.effectiveLabelOverrides(kind, options.exportLocale)};
    const PdfFormat format = options.format;
    const PDFStyle style = PDFStyle::standard();
    std::function<PdfRenderResult()> draw;
    if (!d.text) {
        CvPdfRenderer renderer;
        renderer.style = style;
        renderer.labels = labels;
        draw = [renderer, format, details = m_host.snapshot().details, cv = m_host.snapshot().cv] {
            return renderCvPdf(renderer, format, details, cv);
        };
    } else if (section == SaveSection::bio) {
        draw = [style, labels, format, text = m_host.snapshot().*d.text] {
            return renderBiographyPdf(style, labels, format, text);
        };
    } else {
        draw = [style, labels, format, titleKey = QString::fromLatin1(d.pdfTitleKey), text = m_host.snapshot().*d.text] {
            return renderStatementPdf(style, labels, format, titleKey, text);
        };
    }
    return drawPdf(renderName(section), std::move(draw));
}

QString RenderService::cvRenderKey() const
{
    return documentRenderKey(SaveSection::cv);
}
QString RenderService::biographyRenderKey() const
{
    return documentRenderKey(SaveSection::bio);
}
QString RenderService::statementRenderKey() const
{
    return documentRenderKey(SaveSection::statement);
}
QString RenderService::projectStatementRenderKey() const
{
    return documentRenderKey(SaveSection::projectStatement);
}

// `debugMode` names the caller only; it changes no page and no key.
Task<PdfRenderResult> RenderService::renderCvPDF(const QString&)
{
    return renderDocumentPDF(SaveSection::cv);
}
Task<PdfRenderResult> RenderService::renderBiographyPDF(const QString&)
{
    return renderDocumentPDF(SaveSection::bio);
}
Task<PdfRenderResult> RenderService::renderStatementPDF(const QString&)
{
    return renderDocumentPDF(SaveSection::statement);
}
Task<PdfRenderResult> RenderService::renderProjectStatementPDF(const QString&)
{
    return renderDocumentPDF(SaveSection::projectStatement);
}

void RenderService::startCvPreviewRender()
{
    runPdfPreview([this] {
        return cachedPdfRender(cvRenderKey(), [this] { return renderCvPDF(QStringLiteral("preview")); });
    });
}

void RenderService::startBiographyPreviewRender()
{
    runPdfPreview([this] {
        return cachedPdfRender(biographyRenderKey(), [this] { return renderBiographyPDF(QStringLiteral("preview")); });
    });
}

void RenderService::startStatementPreviewRender()
{
    runPdfPreview([this] {
        return cachedPdfRender(statementRenderKey(), [this] { return renderStatementPDF(QStringLiteral("preview")); });
    });
}

void RenderService::startProjectStatementPreviewRender()
{
    runPdfPreview([this] {
        return cachedPdfRender(projectStatementRenderKey(),
                               [this] { return renderProjectStatementPDF(QStringLiteral("preview")); });
    });
}

}  // namespace quorvane
