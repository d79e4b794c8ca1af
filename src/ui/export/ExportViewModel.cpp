/*
 * Turns an export choice into PDF bytes with a file name, offers them to the save panel, and
 * connects the export screen to the store's options. `exportDocument` renders and resolves a
 * payload later; the offer functions then take that payload to the panel, which is given a check
 * of the bytes. The view model writes options straight to the store and keeps copies only for
 * comparison, so a setter's effect comes back through the store's signal as `changed()`.
 */
#include "ui/export/ExportViewModel.h"

#include "pdf/canvas/PdfReader.h"
#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "store/RenderService.h"
#include "ui/export/ExportView.h"
#include "ui/kit/Kit.h"
#include "ui/kit/SavePanel.h"

namespace quorvane {

namespace {

// The portfolio has its own export render, while the other kinds go through the render cache under
// a key for their section. The inner lambda copies `section`, so it stays valid after this
// function returns.
Task<PdfRenderResult> renderForExport(AppStore& store, ExportFileKind kind)
{
    RenderService& renders = store.renders();
    auto document = [&renders](SaveSection section) {
        return renders.cachedPdfRender(renders.documentRenderKey(section),
                                       [&renders, section] { return renders.renderDocumentPDF(section); });
    };
    switch (kind) {
    case ExportFileKind::portfolio: return renders.renderPortfolioForExport();
    case ExportFileKind::cv: return document(SaveSection::cv);
    case ExportFileKind::biography: return document(SaveSection::bio);
    case ExportFileKind::statement: return document(SaveSection::statement);
    case ExportFileKind::projectStatement: return document(SaveSection::projectStatement);
    }
    // A value outside the enum still gives a finished task, so the continuation in
    // `exportDocument` is not left waiting.
    return Task<PdfRenderResult>::ready({});
}

}  // namespace

Task<ExportFilePayload> exportDocument(AppStore& store, ExportFileKind kind)
{
    auto result = Task<ExportFilePayload>::pending();
    renderForExport(store, kind).then(&store, [&store, kind, result](const PdfRenderResult& rendered) {
        store.publishExportedPdf(kind, rendered);
        // The name follows the details and language as they are after the render.
        const QString filename = ExportFileNaming::fileName(kind, store.snapshot().details,
                                                            store.exportOptions().exportLocale, store.now());
        // Resolved last, so whoever waits for the payload finds the render already published to
        // the store.
        result.resolve(ExportFilePayload{QUuid::createUuid(), rendered.data, filename});
    });
    return result;
}

// Data that opens but has zero pages is refused just like empty or unreadable data.
bool isUsablePdf(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    const PdfReader reader(data);
    return reader.isOpen() && reader.pageCount() > 0;
}

bool offerExportForSaving(AppStore& store, const ExportFilePayload& payload)
{
    // The check opens the whole document: it runs with the save's other file work.
    return FileSavePanel::save(store, payload.data, payload.filename, [](const QByteArray& data) {
        return isUsablePdf(data) ? std::nullopt : std::optional<QString>(QStringLiteral("export.pdf_invalid"));
    });
}

// The note comes from the store's last render, not from `payload`, so call this before another
// render replaces it. The toast only informs: saving goes ahead with or without it.
bool offerExportForSavingWithNote(AppStore& store, const ExportFilePayload& payload)
{
    if (const std::optional<InterfaceText> note = ExportView::charactersWithoutFontNote(store))
        store.setErrorToast(ToastMessage{QUuid::createUuid(), InterfaceText::fromKey(QStringLiteral("menu.export_pdf")),
                                         *note, ToastStyle::info, std::nullopt, ToastPlacement::top});
    return offerExportForSaving(store, payload);
}

ExportViewModel::ExportViewModel(AppStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_lastOptions(store.exportOptions())
    , m_lastDetails(store.snapshot().details)
{
    connect(&store, &AppStore::exportOptionsChanged, this, [this] {
        if (m_store.exportOptions() == m_lastOptions)
            return;
        // Updated before the signal, so a slot that changes the options again is compared with the
        // new value.
        m_lastOptions = m_store.exportOptions();
        Q_EMIT changed();
    });
    connect(&store, &AppStore::pdfWarningsChanged, this, &ExportViewModel::changed);
    connect(&store, &AppStore::pdfPreviewDataChanged, this, &ExportViewModel::changed);
    connect(&store, &AppStore::snapshotChanged, this, [this] {
        // A snapshot change that leaves the details equal, such as an edit elsewhere in the
        // project, emits nothing.
        if (m_store.snapshot().details == m_lastDetails)
            return;
        m_lastDetails = m_store.snapshot().details;
        Q_EMIT changed();
    });
}

namespace {

// Changes one field on a copy of the current options and writes the whole set back, so the other
// fields keep their values.
void changeOption(AppStore& store, const std::function<void(ExportOptions&)>& change)
{
    ExportOptions options = store.exportOptions();
    change(options);
    store.setExportOptions(options);
}

}  // namespace

void ExportViewModel::setFormat(PdfFormat format)
{
    // Capturing by reference works because `changeOption` runs the lambda before it returns.
    changeOption(m_store, [&](ExportOptions& o) { o.format = format; });
}

void ExportViewModel::setExportLocale(const QString& locale)
{
    changeOption(m_store, [&](ExportOptions& o) { o.exportLocale = locale; });
}

void ExportViewModel::setIncludeCV(bool on)
{
    changeOption(m_store, [&](ExportOptions& o) { o.includeCV = on; });
}

void ExportViewModel::setIncludeBiography(bool on)
{
    changeOption(m_store, [&](ExportOptions& o) { o.includeBiography = on; });
}

void ExportViewModel::setIncludeStatement(bool on)
{
    changeOption(m_store, [&](ExportOptions& o) { o.includeStatement = on; });
}

// Passing true when the option is already true writes equal options, and the comparison in the
// constructor then holds back `changed()`.
void ExportViewModel::setIncludeProjectStatement(bool on)
{
    changeOption(m_store, [&](ExportOptions& o) { o.includeProjectStatement = on; });
}

}  // namespace quorvane
