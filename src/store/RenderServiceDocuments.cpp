// The CV, the biography and the two statements as PDFs of their own: keys, renders
// and previews.
#include "store/RenderService.h"

#include "model/SnapshotSections.h"
#include "pdf/PdfRenders.h"
#include "store/RenderKeyHasher.h"

namespace quorvane {

// Builds the cache key and the PDF of one document section, and previews it. The preview hands
// both to cachedPdfRender, so whatever a drawing reads from the snapshot or the options has to be
// fed to the key too; otherwise changed content could be answered with an older PDF. Both methods
// branch on the section's descriptor: one without a text member is drawn and hashed as the CV.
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
        // The init-captures copy the details and the CV now, so the drawing never reads the live
        // snapshot, which may be edited before it runs.
        draw = [renderer, format, details = m_host.snapshot().details, cv = m_host.snapshot().cv] {
            return renderCvPdf(renderer, format, details, cv);
        };
    } else if (section == SaveSection::bio) {
        draw = [style, labels, format, text = m_host.snapshot().*d.text] {
            return renderBiographyPdf(style, labels, format, text);
        };
    } else {
        // Both statements come here; the label scope and the title key tell them apart.
        draw = [style, labels, format, titleKey = QString::fromLatin1(d.pdfTitleKey), text = m_host.snapshot().*d.text] {
            return renderStatementPdf(style, labels, format, titleKey, text);
        };
    }
    return drawPdf(QString::fromLatin1(d.renderName), std::move(draw));
}

void RenderService::startDocumentPreviewRender(SaveSection section)
{
    // Key and render are both made inside the request, so an inactive app computes neither.
    runPdfPreview([this, section] {
        return cachedPdfRender(documentRenderKey(section), [this, section] { return renderDocumentPDF(section); });
    });
}

}  // namespace quorvane
