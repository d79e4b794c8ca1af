// The CV, the biography and the two statements as PDFs of their own: keys, renders
// and previews.
#include "store/AppStore.h"
#include "store/RenderService.h"

#include "pdf/PdfRenders.h"
#include "store/RenderKeyHasher.h"

namespace quorvane {

namespace {

enum class TextDocument { cv, biography, statement, projectStatement };

// The word serves both as the label scope and as the start of the render key. Cached renders are
// dropped by that start, for example "bio:", so changing a word here alone would leave old PDFs in
// the cache.
QString kindWord(TextDocument document)
{
    switch (document) {
    case TextDocument::cv: return QStringLiteral("cv");
    case TextDocument::biography: return QStringLiteral("bio");
    case TextDocument::statement: return QStringLiteral("statement");
    case TextDocument::projectStatement: return QStringLiteral("project_statement");
    }
    return {};
}

// Returns a reference into the snapshot, valid only as long as the snapshot is neither replaced
// nor destroyed. The CV has no single text, so it gets a shared empty string.
const QString& documentText(TextDocument document, const StudioSnapshot& s)
{
    switch (document) {
    case TextDocument::biography: return s.biography;
    case TextDocument::statement: return s.statement;
    case TextDocument::projectStatement: return s.projectStatement;
    case TextDocument::cv: break;
    }
    // Static, because a reference to a local string would dangle after the return.
    static const QString none;
    return none;
}

QString renderName(TextDocument document)
{
    switch (document) {
    case TextDocument::cv: return QStringLiteral("renderCvPDF");
    case TextDocument::biography: return QStringLiteral("renderBiographyPDF");
    case TextDocument::statement: return QStringLiteral("renderStatementPDF");
    case TextDocument::projectStatement: return QStringLiteral("renderProjectStatementPDF");
    }
    return {};
}

}  // namespace

// Holds the key and the render of one document side by side. Both read the store's current state,
// and whatever a render starts to depend on has to enter the key too, or the cache hands out a PDF
// drawn from older input. Being nested, it may use the store's private members.
struct AppStore::TextDocumentRenders {
    static QString documentRenderKey(const AppStore& store, TextDocument document)
    {
        const ExportOptions& options = store.exportOptions();
        const StudioSnapshot& snapshot = store.snapshot();
        const QString kind = kindWord(document);
        RenderKeyHasher h;
        h.text(kind).text(paperWord(options.format)).text(options.exportLocale);
        // Changed titles have to give a new key even when the text stays the same.
        h.text(store.m_renders->pdfLabelSignature(kind, options.exportLocale));
        h.details(snapshot.details);
        if (document == TextDocument::cv)
            h.cv(snapshot.cv);
        else
            h.text(documentText(document, snapshot));
        // The colon ends the word, so prefixes cannot run into each other. Dropping "statement:"
        // leaves "project_statement:" keys alone, because the match is made at the start of the
        // key.
        return h.key(kind + QLatin1Char(':'));
    }

    static Task<PdfRenderResult> renderDocument(AppStore& store, TextDocument document)
    {
        const ExportOptions& options = store.exportOptions();
        const QString kind = kindWord(document);
        const PdfStrings labels{options.exportLocale, kind, store.effectiveLabelOverrides(kind, options.exportLocale)};
        const PdfFormat format = options.format;
        const PDFStyle style = PDFStyle::standard();
        // Each branch captures copies of the style, labels, format and content, so the drawing
        // does not touch the store and an edit made after this call cannot change a page already
        // requested.
        std::function<PdfRenderResult()> draw;
        switch (document) {
        case TextDocument::cv: {
            CvPdfRenderer renderer;
            renderer.style = style;
            renderer.labels = labels;
            draw = [renderer, format, details = store.snapshot().details, cv = store.snapshot().cv] {
                return renderCvPdf(renderer, format, details, cv);
            };
            break;
        }
        case TextDocument::biography:
            draw = [style, labels, format, text = store.snapshot().biography] {
                return renderBiographyPdf(style, labels, format, text);
            };
            break;
        case TextDocument::statement:
        // Both statements use one drawing function and differ only in the title key and the text.
        case TextDocument::projectStatement: {
            const QString titleKey = document == TextDocument::statement ? QStringLiteral("pdf.statement.title")
                                                                         : QStringLiteral("pdf.project_statement.title");
            draw = [style, labels, format, titleKey, text = documentText(document, store.snapshot())] {
                return renderStatementPdf(style, labels, format, titleKey, text);
            };
            break;
        }
        }
        return store.m_renders->drawPdf(renderName(document), std::move(draw));
    }
};

// The key reflects the store at the moment of the call, so it has to be computed anew for each
// request and not kept across edits.
QString AppStore::cvRenderKey() const
{
    return TextDocumentRenders::documentRenderKey(*this, TextDocument::cv);
}
QString AppStore::biographyRenderKey() const
{
    return TextDocumentRenders::documentRenderKey(*this, TextDocument::biography);
}
QString AppStore::statementRenderKey() const
{
    return TextDocumentRenders::documentRenderKey(*this, TextDocument::statement);
}
QString AppStore::projectStatementRenderKey() const
{
    return TextDocumentRenders::documentRenderKey(*this, TextDocument::projectStatement);
}

// `debugMode` names the caller only; it changes no page and no key.
Task<PdfRenderResult> AppStore::renderCvPDF(const QString&)
{
    // Does not look in the cache or fill it; the preview methods below do that by wrapping this
    // call in cachedPdfRender.
    return TextDocumentRenders::renderDocument(*this, TextDocument::cv);
}
Task<PdfRenderResult> AppStore::renderBiographyPDF(const QString&)
{
    return TextDocumentRenders::renderDocument(*this, TextDocument::biography);
}
Task<PdfRenderResult> AppStore::renderStatementPDF(const QString&)
{
    return TextDocumentRenders::renderDocument(*this, TextDocument::statement);
}
Task<PdfRenderResult> AppStore::renderProjectStatementPDF(const QString&)
{
    return TextDocumentRenders::renderDocument(*this, TextDocument::projectStatement);
}

// The key is computed inside the request, so a preview refused while the app is inactive costs
// nothing. On a miss cachedPdfRender calls the inner closure at once, so key and drawing see the
// same state. A second request with the same key joins the running render, and a later one gets
// the stored result.
void AppStore::startCvPreviewRender()
{
    m_renders->runPdfPreview([this] {
        return cachedPdfRender(cvRenderKey(), [this] { return renderCvPDF(QStringLiteral("preview")); });
    });
}

void AppStore::startBiographyPreviewRender()
{
    m_renders->runPdfPreview([this] {
        return cachedPdfRender(biographyRenderKey(), [this] { return renderBiographyPDF(QStringLiteral("preview")); });
    });
}

void AppStore::startStatementPreviewRender()
{
    m_renders->runPdfPreview([this] {
        return cachedPdfRender(statementRenderKey(), [this] { return renderStatementPDF(QStringLiteral("preview")); });
    });
}

void AppStore::startProjectStatementPreviewRender()
{
    m_renders->runPdfPreview([this] {
        return cachedPdfRender(projectStatementRenderKey(),
                               [this] { return renderProjectStatementPDF(QStringLiteral("preview")); });
    });
}

}  // namespace quorvane
